// A graph's build waits for its first frame with the event loop running: on
// an address whose server takes the connection and never answers, the loop
// turns all along, the graph takes no commands and no second build
// meanwhile, and the build ends at once when the window's handlers end the
// wait or destroy the graph under it.
#include "media_test_util.h"

#include "platform/forms/loopwait.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

using namespace media;
using namespace mediatest;

namespace {

TEST_F(MediaTest, BuildOnASilentServerKeepsTheLoopTurningUntilItIsEnded)
{
    testutil::SilentServer server;
    const QString url = server.Url(QStringLiteral("stream.mp3"));
    struct Row {
        const char* what;
        std::function<void(std::unique_ptr<FilterGraph>&)> end;
    };
    const Row rows[] = {
        {"the user's Stop", [](std::unique_ptr<FilterGraph>&) { forms::CancelWaits(); }},
        {"the graph destroyed", [](std::unique_ptr<FilterGraph>& graph) { graph.reset(); }},
    };
    for (const Row& row : rows) {
        auto graph = std::make_unique<FilterGraph>();
        int ticks = 0;
        bool ended = false;
        HRESULT run = S_OK, again = S_OK;
        QElapsedTimer clock;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            if (ended || clock.elapsed() < 300 || !forms::WaitsRunning()) return;
            run = graph->Run();
            again = graph->RenderFile(url);
            ended = true;
            row.end(graph);
        });
        clock.start();
        ticker.start();
        FilterGraph* building = graph.get();
        const HRESULT hr = building->RenderFile(url);
        ticker.stop();
        EXPECT_EQ(hr, E_ABORT) << row.what;
        EXPECT_TRUE(ended) << row.what;
        // Far sooner than the build's own limit of 10 s.
        EXPECT_LT(clock.elapsed(), 3000) << row.what;
        EXPECT_GE(ticks, 20) << row.what;
        EXPECT_EQ(run, VFW_E_WRONG_STATE) << row.what;
        EXPECT_EQ(again, E_UNEXPECTED) << row.what;
        EXPECT_FALSE(forms::WaitsRunning()) << row.what;
        if (graph) {
            EXPECT_EQ(graph->Pipeline(), nullptr) << row.what;
        }
    }
}

}  // namespace
