// What a file graph takes it gives back: each item's pipeline, with its bus,
// its sound sink's clock and every element in it, is finalized when the next
// item replaces it and when the graph goes; its file is closed, and a run of
// items leaves this process's descriptors and its sound clocks' threads as
// they were.
#include "media_test_util.h"

#include "support/finalize_watch.h"

using namespace media;
using namespace mediatest;
using testutil::FinalizeWatch;
using testutil::WaitUntil;

namespace {

class GraphRelease : public MediaTest {
protected:
    // Builds the item, runs it until its position moves, and watches what
    // its pipeline holds by then.
    void PlayAndWatch(FilterGraph& graph, const char* file, FinalizeWatch& watch)
    {
        ASSERT_EQ(graph.RenderFile(F(file)), S_OK) << file;
        ASSERT_EQ(graph.Run(), S_OK);
        ASSERT_TRUE(WaitUntil([&] {
            REFERENCE_TIME now = 0;
            return graph.GetCurrentPosition(&now) == S_OK && now > 0;
        })) << file;
        watch.Watch(graph.Pipeline());
    }
};

TEST_F(GraphRelease, EachItemIsFinalizedWhenTheNextReplacesItAndWhenTheGraphGoes)
{
    auto graph = std::make_unique<FilterGraph>();
    graph->AddVideoRenderer(RendererWindowless9, &panel);
    const char* items[] = {"clip.avi", "tone.wav", "mpeg1.mpg", "tagged.mp3"};
    std::vector<std::unique_ptr<FinalizeWatch>> watches;
    for (const char* file : items) {
        SCOPED_TRACE(file);
        watches.push_back(std::make_unique<FinalizeWatch>());
        PlayAndWatch(*graph, file, *watches.back());
        EXPECT_GT(watches.back()->Watched(), 5);
        EXPECT_TRUE(testutil::HasOpen(F(file)));
        if (watches.size() < 2) continue;
        // The item before is gone whole, its file closed with it.
        const FinalizeWatch& before = *watches[watches.size() - 2];
        EXPECT_TRUE(before.AllFinalized()) << before.AliveText();
        EXPECT_FALSE(testutil::HasOpen(F(items[watches.size() - 2])));
    }
    graph.reset();
    EXPECT_TRUE(watches.back()->AllFinalized()) << watches.back()->AliveText();
    EXPECT_FALSE(testutil::HasOpen(F(items[std::size(items) - 1])));
}

// A graph that fails (a file of no known type) and the outputs' fallback
// rebuilds leave nothing of their attempts behind.
TEST_F(GraphRelease, AFailedBuildLeavesNothing)
{
    FinalizeWatch watch;
    FilterGraph graph;
    graph.AddVideoRenderer(RendererWindowless9, &panel);
    EXPECT_NE(graph.RenderFile(F("random.bin")), S_OK);
    EXPECT_EQ(graph.Pipeline(), nullptr);
    EXPECT_FALSE(testutil::HasOpen(F("random.bin")));
    ASSERT_EQ(graph.RenderFile(F("tone.wav")), S_OK);
    watch.Watch(graph.Pipeline());
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_NE(graph.RenderFile(F("random.bin")), S_OK);
    EXPECT_TRUE(watch.AllFinalized()) << watch.AliveText();
}

// Twenty items one after another: the process's descriptors and the threads
// of the sound clocks are what they were after the first few.
TEST_F(GraphRelease, ARunOfItemsKeepsDescriptorsAndClockThreads)
{
    FilterGraph graph;
    graph.AddVideoRenderer(RendererWindowless9, &panel);
    FinalizeWatch warmup;
    for (int i = 0; i < 3; ++i) PlayAndWatch(graph, i % 2 ? "tone.wav" : "clip.avi", warmup);
    ASSERT_EQ(graph.Stop(), S_OK);
    const int descriptors = testutil::OpenDescriptors();
    const int clockThreads = testutil::ThreadsNamed("GstSystemClock");
    for (int i = 0; i < 20; ++i) {
        FinalizeWatch watch;
        PlayAndWatch(graph, i % 2 ? "tone.wav" : "clip.avi", watch);
    }
    ASSERT_EQ(graph.Stop(), S_OK);
    EXPECT_LE(testutil::OpenDescriptors(), descriptors + 2);
    EXPECT_LE(testutil::ThreadsNamed("GstSystemClock"), clockThreads + 1);
}

}  // namespace
