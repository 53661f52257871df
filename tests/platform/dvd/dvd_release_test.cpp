// What a DVD player takes it gives back: each disc's pipeline (rsndvdbin and
// its decoders, the sinks, the bus, the sound clock) is finalized when the
// player goes, its command thread ends, and a run of discs leaves this
// process's descriptors and threads as they were.
#include "platform/dvd/player.h"
#include "support/finalize_watch.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

using namespace dvd;

namespace {

class DvdRelease : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZORAVEL_AUDIO_SINK", "fakesink");
        if (!QFileInfo::exists(testutil::Fixture("dvd_titles"))) GTEST_SKIP() << "fixtures not made";
    }
    void TearDown() override { qunsetenv("ZORAVEL_AUDIO_SINK"); }

    // Opens the disc, plays it into its first title and watches what its
    // pipeline holds by then.
    std::unique_ptr<DvdPlayer> PlayAndWatch(const char* fixture, testutil::FinalizeWatch& watch)
    {
        DvdPlayer::ManualOptions options;
        options.path = testutil::Fixture(fixture) + "/VIDEO_TS";
        std::unique_ptr<DvdPlayer> player;
        EXPECT_EQ(DvdPlayer::CreateManual(options, &player), S_OK) << fixture;
        if (!player) return nullptr;
        EXPECT_EQ(player->Run(), S_OK);
        EXPECT_TRUE(WaitForDomain(*player, DVD_DOMAIN_Title)) << fixture;
        watch.Watch(player->Pipeline());
        return player;
    }
    static bool WaitForDomain(DvdPlayer& player, Domain domain)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 15000) {
            long code;
            LPARAM p1, p2;
            if (player.GetEvent(&code, &p1, &p2, 100) != S_OK) continue;
            if (code == EC_DVD_DOMAIN_CHANGE && p1 == domain) return true;
        }
        return false;
    }
};

TEST_F(DvdRelease, EachDiscIsFinalizedWhenItsPlayerGoes)
{
    for (const char* fixture : {"dvd_titles", "dvd_chapters", "dvd_titles"}) {
        SCOPED_TRACE(fixture);
        testutil::FinalizeWatch watch;
        std::unique_ptr<DvdPlayer> player = PlayAndWatch(fixture, watch);
        ASSERT_TRUE(player);
        EXPECT_GT(watch.Watched(), 10);
        player.reset();
        EXPECT_TRUE(watch.AllFinalized()) << watch.AliveText();
    }
}

// Eight discs one after another: descriptors and threads (the command
// thread, the streaming threads, a sound clock's thread) are what they were
// after the first.
TEST_F(DvdRelease, ARunOfDiscsKeepsDescriptorsAndThreads)
{
    {
        testutil::FinalizeWatch watch;
        PlayAndWatch("dvd_titles", watch).reset();
        ASSERT_TRUE(watch.AllFinalized());
    }
    const int descriptors = testutil::OpenDescriptors();
    const int threads = testutil::ThreadsNamed("GstSystemClock");
    for (int i = 0; i < 8; ++i) {
        testutil::FinalizeWatch watch;
        PlayAndWatch(i % 2 ? "dvd_chapters" : "dvd_titles", watch).reset();
        EXPECT_TRUE(watch.AllFinalized()) << watch.AliveText();
    }
    EXPECT_LE(testutil::OpenDescriptors(), descriptors + 2);
    // The process's one system clock may start its own thread once.
    EXPECT_LE(testutil::ThreadsNamed("GstSystemClock"), threads + 1);
}

}  // namespace
