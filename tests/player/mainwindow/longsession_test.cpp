// A long session as a user has it: a running window handed 100 short items,
// one after another, by real second starts of the built program (files of
// every kind, a cue-sheet image, a DVD folder), each played before the next
// comes. What every item took it gives back: after the last, the window's
// process has the descriptors it had after the tenth (a few more at most:
// caches that fill once) and about its memory.
#include "player/ZoMainProbe.h"
#include "support/test_util.h"
#include "window_test_util.h"

#include <QProcess>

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
        if (i == 10) {
            descriptors = testutil::OpenDescriptors();
            residentKb = testutil::ResidentKb();
        }
    }
    EXPECT_LE(testutil::OpenDescriptors(), descriptors + 8);
    EXPECT_LE(testutil::ResidentKb(), residentKb + 25 * 1024);
    EXPECT_TRUE(messageBoxes.isEmpty()) << messageBoxes.join("; ").toStdString();
}
#endif

}  // namespace
