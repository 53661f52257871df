// A long session as a user has it: a running window handed 100 short items,
// one after another, by real second starts of the built program (files of
// every kind, a cue-sheet image, a DVD folder), each played before the next
// comes. What every item took it gives back: after the last, the window's
// process has the descriptors it had after the twentieth (a few more at
// most: caches that fill once) and about its memory.
#include "player/ZoMainProbe.h"
#include "support/test_util.h"
#include "window_test_util.h"

#include <QProcess>

#include <sys/resource.h>

using namespace mwtest;

namespace {

#ifdef ZORVI_PATH
// A second start with the window's environment; its exit code, or -1 when it
// did not end in time. This process's event loop serves the hand-over.
int HandOver(const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZORVI_PATH), args);
    if (!process.waitForStarted(5000)) return -1;
    if (!testutil::WaitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
        process.kill();
        process.waitForFinished(2000);
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

class LongSession : public WindowTest {};

TEST_F(LongSession, AHundredItemsHandedOverGiveBackWhatTheyTook)
{
    MW_REQUIRE_FIXTURES();
    // A disc handed over again would ask whether to resume it.
    SetMainDword("DVDResumeEnable", 0);
    // Each file in a folder of its own: a single argument brings its folder.
    const char* files[] = {"tone.wav", "clip.avi", "mpeg1.mpg", "tagged.mp3", "clip.wmv", "sound.wma", "plain.mp3",
                           "twoaudio.mkv"};
    QStringList paths;
    for (const char* file : files) {
        const QString dir = Home(QStringLiteral("m%1").arg(paths.size()));
        MakeDir(dir);
        paths << dir + "/" + file;
        ASSERT_TRUE(Link(Fixture(file), paths.last()));
    }
    Open();
    int descriptors = 0;
    long residentKb = 0;
    for (int i = 1; i <= 100; ++i) {
        SCOPED_TRACE(i);
        // Nine files, then a disc image or a DVD folder in turn.
        const int kind = i % 10;
        if (kind == 0 && i % 20 == 0) {
            ASSERT_EQ(HandOver({"/DVD", Fixture("dvd_titles")}), 0);
            ASSERT_TRUE(testutil::WaitUntil(
                [&] { return w->Probe().DvdState().Mode && w->PlayState() == psPlaying; }, 15000));
        } else if (kind == 0) {
            ASSERT_EQ(HandOver({"/CD", Fixture("cd/one.cue")}), 0);
            ASSERT_TRUE(testutil::WaitUntil([&] { return w->Probe().CdOpen() && w->PlayState() == psPlaying; }, 15000));
        } else {
            const QString path = paths[i % paths.size()];
            ASSERT_EQ(HandOver({path}), 0);
            // The hand-over replaced the list with the item's folder.
            ASSERT_EQ(Paths(), QStringList{path});
            ASSERT_TRUE(WaitPlaying(15000));
        }
        // Counted once every kind has played once (the first DVD loads its
        // libraries and decoders, the X sinks their connections).
        if (i == 20) {
            descriptors = testutil::OpenDescriptors();
            residentKb = testutil::ResidentKb();
        }
    }
    EXPECT_LE(testutil::OpenDescriptors(), descriptors + 8);
    EXPECT_LE(testutil::ResidentKb(), residentKb + 25 * 1024);
    EXPECT_TRUE(messageBoxes.isEmpty()) << messageBoxes.join("; ").toStdString();
}
#endif

// A list that stalls at the start of an item (its sinks waiting on a clock
// that does not run, the pause button shown) never hangs for good: the item
// is restarted in place after a few seconds without progress, and skipped
// when it stalls again.
TEST_F(LongSession, AnItemThatStandsStillWhilePlayingIsRestartedThenSkipped)
{
    MW_REQUIRE_FIXTURES();
    const QString first = SilentClip("first.wav", 30000);
    const QString second = SilentClip("second.wav", 30000);
    Open({first, second});
    ASSERT_TRUE(WaitPlaying());
    ASSERT_EQ(w->ListIndex(), 0);
    media::FilterGraph* graph = w->Graph();
    // The pipeline stops behind the window's back: the window still plays.
    ASSERT_EQ(graph->Pause(), S_OK);
    ASSERT_TRUE(testutil::WaitUntil([&] { return graph->State() == media::GraphState::Paused; }));
    EXPECT_EQ(w->PlayState(), psPlaying);
    // Restarted in place: running, and its position moves on.
    ASSERT_TRUE(testutil::WaitUntil([&] { return graph->State() == media::GraphState::Running; }, 10000));
    REFERENCE_TIME at = 0;
    ASSERT_EQ(graph->GetCurrentPosition(&at), S_OK);
    EXPECT_TRUE(testutil::WaitUntil([&] {
        REFERENCE_TIME now = 0;
        return graph->GetCurrentPosition(&now) == S_OK && now > at;
    }));
    EXPECT_EQ(w->ListIndex(), 0);
    // Stuck again before it got anywhere: the next entry plays.
    ASSERT_EQ(graph->Pause(), S_OK);
    ASSERT_TRUE(testutil::WaitUntil([&] { return w->ListIndex() == 1; }, 12000));
    EXPECT_TRUE(WaitPlaying());
    EXPECT_EQ(Paths(), QStringList({first, second}));
}

// A system that refuses descriptors fails the item with the Parts' notice,
// never silently; once they are given again, the next item plays.
TEST_F(LongSession, RefusedDescriptorsFailTheItemWithTheNotice)
{
    MW_REQUIRE_FIXTURES();
    const QString dir = Home("refused");
    MakeDir(dir);
    ASSERT_TRUE(Link(Fixture("tone.wav"), dir + "/tone.wav"));
    Open();
    const auto handOver = [&](std::intptr_t sender) {
        const QByteArray bytes = (dir + "/tone.wav").toUtf8() + '\0';
        COPYDATASTRUCT data{-1, static_cast<DWORD>(bytes.size()), bytes.constData()};
        w->SendMessage(WM_COPYDATA, static_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&data));
    };
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
    rlimit low = was;
    low.rlim_cur = static_cast<rlim_t>(testutil::OpenDescriptors() + 4);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    handOver(41);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &was), 0);
    EXPECT_EQ(Caption(), QStringLiteral("Zoravel 再生できません"));
    EXPECT_EQ(w->PlayState() == psPlaying, false);
    handOver(42);
    EXPECT_TRUE(WaitPlaying());
}

}  // namespace
