// The window while something it opens or reads takes long, as the user
// meets it: an address whose server never answers, handed over by a second
// start or given on the command line, leaves the window answering until
// Stop or its closing ends the attempt, or until it gives up after its time
// with its message; a disc whose check hangs ends with Stop; the list
// editor reads a long list with its progress shown and its commands
// locked, and closing it ends the read.
#include "window_test_util.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/filedialogs.h"
#include "platform/dvd/probe.h"
#include "platform/forms/loopwait.h"
#include "player/tools/TListEditForm.h"
#include "ui_TListEditForm.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace mwtest;

namespace {

// The event loop's turns while the test waits inside the window: the
// longest gap between two of them is the longest the window did not answer.
class LoopWatch {
public:
    explicit LoopWatch(std::function<void(LoopWatch&)> onTick = {}) : onTick(std::move(onTick))
    {
        clock_.start();
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longestGap_ = std::max(longestGap_, now - last_);
            last_ = now;
            ++ticks_;
            if (this->onTick) this->onTick(*this);
        });
        timer_.start();
    }
    qint64 Elapsed() const { return clock_.elapsed(); }
    qint64 LongestGap() const { return longestGap_; }
    int Ticks() const { return ticks_; }
    std::function<void(LoopWatch&)> onTick;

private:
    QElapsedTimer clock_;
    QTimer timer_;
    qint64 last_ = 0;
    qint64 longestGap_ = 0;
    int ticks_ = 0;
};

// Ends an opening that waits, once it has waited a moment.
struct Ending {
    explicit Ending(std::function<void()> ender) : end(std::move(ender)) {}
    std::function<void()> end;
    qint64 endedAt = -1;
    QString captionWhileWaiting;
    void operator()(LoopWatch& watch, TZoMain* window)
    {
        if (endedAt >= 0 || watch.Elapsed() < 300 || !forms::WaitsRunning()) return;
        captionWhileWaiting = window->windowTitle();
        endedAt = watch.Elapsed();
        end();
    }
};

class WaitingWindow : public WindowTest {};

#ifdef ZORVI_PATH
// The program as a second start, with this process's event loop running
// (it serves the hand-over) until it ends: its exit code, -1 when it did not end in time.
int SecondStart(const QStringList& args)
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

TEST_F(WaitingWindow, AHandedOverAddressThatNeverAnswersWaitsAnsweringUntilStopOrClose)
{
    testutil::SilentServer server;
    const QString url = server.Url(QStringLiteral("stream.mp3"));
    struct Row {
        const char* what;
        std::function<void()> end;
    };
    const Row rows[] = {
        {"Stop", [this] { ui()->BtnStop->click(); }},
        {"the window closed", [this] { w->close(); }},
    };
    for (const Row& row : rows) {
        Open();
        Ending ending(row.end);
        LoopWatch watch([&](LoopWatch& watch) { ending(watch, w.get()); });
        ASSERT_EQ(SecondStart({url}), 0) << row.what;
        // The address was tried as a first start tries it, and ended at
        // once: the second start had its answer long before the build's
        // own limit of 10 s.
        EXPECT_EQ(ending.captionWhileWaiting, "Zoravel - " + url) << row.what;
        ASSERT_GE(ending.endedAt, 0) << row.what;
        EXPECT_LT(watch.Elapsed() - ending.endedAt, 2000) << row.what;
        EXPECT_LT(watch.LongestGap(), 1000) << row.what;
        EXPECT_EQ(w->Graph(), nullptr) << row.what;
        EXPECT_EQ(Paths(), QStringList{url}) << row.what;
        EXPECT_NE(Caption(), "Zoravel 再生できません") << row.what;
        EXPECT_FALSE(w->AddingItems()) << row.what;
        EXPECT_FALSE(w->Probe().IsGraphStarting()) << row.what;
        EXPECT_EQ(w->Probe().CopyDataSender(), 0u) << row.what;
    }
}

TEST_F(WaitingWindow, StopEndsTheCheckOfADiscThatHangsIt)
{
    MW_REQUIRE_FIXTURES();
    // A check that never ends, as a disc that hangs the DVD libraries makes it.
    const QString walk = Home("walk.sh");
    ASSERT_TRUE(testutil::WriteFile(walk, "#!/bin/sh\nexec sleep 60\n"));
    QFile::setPermissions(walk, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    dvd::SetProbeProgram(walk);
    dvd::ForgetProbeVerdicts();
    Open();
    Ending ending([this] { ui()->BtnStop->click(); });
    LoopWatch watch([&](LoopWatch& watch) { ending(watch, w.get()); });
    ASSERT_EQ(SecondStart({"/DVD", Fixture("dvd_menu") + "/"}), 0);
    dvd::SetProbeProgram({});
    // Far sooner than the check's own limit of 10 s.
    ASSERT_GE(ending.endedAt, 0);
    EXPECT_LT(watch.Elapsed() - ending.endedAt, 2000);
    EXPECT_LT(watch.LongestGap(), 1000);
    // Stopped, not refused: no error is shown and no disc plays.
    EXPECT_TRUE(messageBoxes.isEmpty()) << messageBoxes;
    EXPECT_FALSE(w->DvdMode());
    EXPECT_FALSE(w->Probe().IsGraphStarting());
}
#endif

TEST_F(WaitingWindow, AnAddressThatNeverAnswersGivesUpAfterItsTimeWithItsMessage)
{
    testutil::SilentServer server;
    LoopWatch watch;
    Open({server.Url(QStringLiteral("stream.mp3"))});
    EXPECT_EQ(Caption(), "Zoravel 再生できません");
    // The build's limit is 10 s; the window answered all along.
    EXPECT_GE(watch.Elapsed(), 9500);
    EXPECT_LT(watch.LongestGap(), 1000);
    EXPECT_TRUE(w->PlayList().IsEmpty());
    EXPECT_EQ(w->Graph(), nullptr);
}

TEST_F(WaitingWindow, TheListEditorReadsALongListShowingItsProgressAndClosingEndsTheRead)
{
    MW_REQUIRE_FIXTURES();
    // Every row of the list reads its file's state and MP3 tag.
    QStringList songs;
    for (const char* name : {"a", "b", "c", "d"}) songs << Sound(QStringLiteral("long/%1.mp3").arg(name), "tagged.mp3");
    QByteArray lines;
    for (int i = 0; i < 40000; ++i) lines += songs[i % 4].toUtf8() + '\n';
    const QString list = Home("long/long.zol");
    ASSERT_TRUE(testutil::WriteFile(list, lines));
    dialogs::SetFileDialogAnswerer([&list](const dialogs::FileDialogCall&) {
        dialogs::FileDialogResult result;
        result.accepted = true;
        result.paths = {list};
        return result;
    });
    Open();
    Tap(Qt::Key_F3);
    QPointer<TListEditForm> e = qobject_cast<TListEditForm*>(w->ListEditWindow.data());
    ASSERT_NE(e, nullptr);
    Ui::TListEditForm* form = e->Form();
    bool progressShown = false, locked = true;
    LoopWatch watch([&](LoopWatch&) {
        if (!e || !e->Loading()) return;
        progressShown = progressShown || (e->LoadProgress()->isVisible() && e->LoadProgress()->value() > 0);
        locked = locked && !form->AcSaveList->isEnabled() && !form->miShuffle->isEnabled() &&
                 !form->ListViewForEdit->isEnabled();
    });

    // Ctrl+O opens the list.
    QTest::keyClick(form->ListViewForEdit, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(e->Rows().Count(), 40000);
    EXPECT_EQ(e->Rows().Item(39999).Artist, "Zoravel Artist");
    EXPECT_EQ(e->windowTitle(), "リスト編集 - long.zol");
    EXPECT_FALSE(e->Modified());
    EXPECT_TRUE(progressShown);
    EXPECT_TRUE(locked);
    EXPECT_LT(watch.LongestGap(), 1000);
    EXPECT_FALSE(e->Loading());
    EXPECT_TRUE(testutil::WaitUntil([&] { return !e->LoadProgress()->isVisible(); }));
    EXPECT_TRUE(form->AcSaveList->isEnabled());
    EXPECT_TRUE(form->ListViewForEdit->isEnabled());

    // The shuffle reads every row again the same way.
    const QStringList listed = e->Rows().Paths();
    progressShown = false;
    form->miShuffle->trigger();
    EXPECT_EQ(e->Rows().Count(), 40000);
    EXPECT_NE(e->Rows().Paths(), listed);
    EXPECT_TRUE(e->Modified());
    EXPECT_TRUE(progressShown);
    EXPECT_LT(watch.LongestGap(), 1000);

    // Closing the window while it reads ends the read; the window goes
    // without taking the rows read so far.
    const QStringList before = e->Rows().Paths();
    watch.onTick = [&](LoopWatch&) {
        if (e && e->Loading()) e->close();
    };
    QTest::keyClick(form->ListViewForEdit, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(e && e->Rows().Paths() == before);
    EXPECT_TRUE(testutil::WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return e.isNull();
    }));
    dialogs::SetFileDialogAnswerer({});
}

}  // namespace
