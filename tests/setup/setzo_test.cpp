// The setup tool as a user meets it: its start-up beside the player, a second
// start, and the dialog's confirmation with the desktop following it.
#include "setup/SetZoApp.h"
#include "setup/SetZoDlg.h"

#include "platform/dialogs/dialogs.h"
#include "platform/shell/mimeapps.h"
#include "support/test_util.h"
#include "press_ok.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>

// Texts in the failure messages.
inline std::ostream& operator<<(std::ostream& out, const QString& text) { return out << text.toStdString(); }

// The tool's icons live in its library's resources (outside any namespace).
static void InitToolResources() { Q_INIT_RESOURCE(Zoset); }

namespace {

using testutil::ReadFile;
using testutil::WriteFile;

// Each test gets an isolated home whose share folder is XDG_DATA_HOME and a bin folder holding a
// Zorvi script. Every message box is recorded as "caption: text" and answered with IDOK, so a test
// can compare exactly what the user would have been told.
class SetupTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resources are registered before any dialog is built, because the dialog takes its icons
        // from them.
        InitToolResources();
        // Pointing XDG_DATA_HOME into the isolated home keeps the entries, icons and MIME packages
        // the dialog writes under share out of the real user's folders.
        qputenv("XDG_DATA_HOME", home.File("share").toUtf8());
        folder = home.File("bin") + "/";
        // The tool refuses to start when the player file is missing, as the next test shows, so
        // the folder must hold one.
        ASSERT_TRUE(WriteFile(folder + "Zorvi", "#!/bin/sh\n"));
        dialogs::SetMessageBoxAnswerer([this](const dialogs::MessageBoxCall& call) {
            messages << call.caption + ": " + call.text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The answerer captures this fixture, so it is cleared before the fixture is destroyed.
        dialogs::SetMessageBoxAnswerer({});
        qunsetenv("XDG_DATA_HOME");
    }
    // One run of the dialog: `change` sets the boxes, then OK is pressed.
    void Confirm(const std::function<void(CSetZoDlg&)>& change)
    {
        // Each run builds a fresh dialog, so its boxes start from the desktop as it stands now.
        CSetZoDlg dialog(folder);
        change(dialog);
        PressOk(dialog);
        // A run still ends Accepted when registration fails, as the unwritable-folder test shows.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Reads the default handler for a type from the mimeapps file on disk, and gives "-" when
    // there is none, so a removed default compares as a plain string.
    QString DefaultOf(const QString& type) const
    {
        QString value;
        return shell::FindDefaultApplication(QString::fromUtf8(ReadFile(shell::MimeAppsPath())), type, &value)
                   ? value
                   : QStringLiteral("-");
    }
    QString Share(const QString& path) const { return home.File("share/" + path); }

    testutil::IsolatedHome home;
    QString folder;
    QStringList messages;
};

TEST_F(SetupTool, StartsOnlyBesideThePlayer)
{
    CSetZoApp tool;
    // An empty path and a folder without Zorvi both return 1, each with its own box, in that
    // order.
    EXPECT_EQ(tool.InitInstance(QString()), 1);
    EXPECT_EQ(tool.InitInstance(home.File("empty/Zoset")), 1);
    EXPECT_EQ(messages, QStringList({"エラー: 起動できません。", "メッセージ: Zorvi がありません。"}));
}

TEST_F(SetupTool, SecondStartBringsTheRunningDialogForward)
{
    // secondExit starts at -1, so a second process that never finishes fails the exit-code check.
    int broughtForward = 0, secondExit = -1;
    QProcess second;
    // A zero-delay timer fires only once InitInstance is running the dialog's event loop, so the
    // first dialog already exists when the second copy starts.
    QTimer::singleShot(0, [&] {
        CSetZoDlg* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CSetZoDlg*>(w)) dialog = d;
        ASSERT_NE(dialog, nullptr);
        QObject::connect(dialog, &CSetZoDlg::broughtForward, [&] { ++broughtForward; });
        // The dialog pointer is captured by value. Rejecting the dialog when the second copy exits
        // ends InitInstance, so the checks below can run.
        QObject::connect(&second, &QProcess::finished, [&, dialog](int code) {
            secondExit = code;
            dialog->reject();
        });
        second.start(ZOSET_PATH, {});
    });
    CSetZoApp tool;
    // Blocks until the dialog is rejected, then returns 0.
    EXPECT_EQ(tool.InitInstance(folder + "Zoset"), 0);
    EXPECT_EQ(secondExit, 0);
    EXPECT_EQ(broughtForward, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(SetupTool, ConfirmationRegistersAndTheDesktopFollows)
{
    // The name comes from the MIME database, so an alias resolves to the same canonical name the
    // tool writes.
    const QString mp3 = QMimeDatabase().mimeTypeForName("audio/mpeg").name();
    // Another application starts out as the default, so the test can check that it is replaced and
    // later given back.
    WriteFile(shell::MimeAppsPath(), ("[Default Applications]\n" + mp3 + "=rhythmbox.desktop\n").toUtf8());

    // Cancel applies nothing.
    {
        CSetZoDlg dialog(folder);
        dialog.Control(1010)->setChecked(true);
        // Cancel with a box checked leaves the previous default in place.
        dialog.Control(2)->click();
    }
    EXPECT_EQ(DefaultOf(mp3), "rhythmbox.desktop");

    Confirm([](CSetZoDlg& d) {
        d.Control(1010)->setChecked(true);
        d.Control(1022)->setChecked(true);
        d.Control(1020)->setChecked(true);
    });
    EXPECT_EQ(DefaultOf(mp3), "zoravel.desktop");
    EXPECT_TRUE(QFile::exists(Share("applications/zoravel.desktop")));
    EXPECT_TRUE(QFile::exists(Share("icons/hicolor/48x48/mimetypes/zoravel-media.png")));
    const QString package = QString::fromUtf8(ReadFile(Share("mime/packages/Zoravel.xml")));
    EXPECT_TRUE(package.contains("application/x-zoravel-list") && package.contains("zoravel-media")) << package.toStdString();
    {
        // A new dialog reads its boxes back from the desktop, so the three checked boxes reappear
        // and unrelated ones stay clear.
        CSetZoDlg dialog(folder);
        EXPECT_TRUE(dialog.Control(1010)->isChecked() && dialog.Control(1022)->isChecked());
        EXPECT_TRUE(dialog.Control(1020)->isChecked());
        EXPECT_FALSE(dialog.Control(1031)->isChecked() || dialog.Control(1005)->isChecked());
    }

    Confirm([](CSetZoDlg& d) {
        d.Control(1010)->setChecked(false);
        d.Control(1022)->setChecked(false);
        d.Control(1020)->setChecked(false);
    });
    // Unregistering gives the default back to the earlier handler.
    EXPECT_EQ(DefaultOf(mp3), "rhythmbox.desktop");
    EXPECT_FALSE(QFile::exists(Share("applications/zoravel.desktop")));
    EXPECT_FALSE(QFile::exists(Share("mime/packages/Zoravel.xml")));
    EXPECT_FALSE(QFile::exists(Share("icons/hicolor/48x48/mimetypes/zoravel-media.png")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(SetupTool, DvdHandlerFollowsItsVerb)
{
    // The DVD handler is registered for an x-content type, so the test cannot run without one.
    if (!QMimeDatabase().mimeTypeForName("x-content/video-dvd").isValid()) GTEST_SKIP() << "no x-content types";
    {
        CSetZoDlg dialog(folder);
        QAbstractButton* verb = dialog.Control(1033);
        QAbstractButton* autoPlay = dialog.Control(1034);
        EXPECT_TRUE(verb->isEnabled());
        // The auto-play box stays disabled until its verb box is checked, so the clicks must come
        // in this order.
        EXPECT_FALSE(autoPlay->isEnabled());
        verb->click();
        EXPECT_TRUE(autoPlay->isEnabled());
        autoPlay->click();
        PressOk(dialog);
    }
    EXPECT_EQ(DefaultOf("x-content/video-dvd"), "zoravel-dvd.desktop");
    const QString entry = QString::fromUtf8(ReadFile(Share("applications/zoravel-dvd.desktop")));
    // The Exec line runs the player from the tool's folder with /DVD and the file argument.
    EXPECT_TRUE(entry.contains("Exec=" + folder + "Zorvi /DVD %f\n")) << entry.toStdString();
    {
        CSetZoDlg dialog(folder);
        EXPECT_TRUE(dialog.Control(1033)->isChecked() && dialog.Control(1034)->isChecked());
        // Without the verb the handler goes too.
        dialog.Control(1033)->click();
        // Clearing the verb also clears and disables the auto-play box, so after OK both the
        // default and the entry are gone.
        EXPECT_FALSE(dialog.Control(1034)->isChecked() || dialog.Control(1034)->isEnabled());
        PressOk(dialog);
    }
    EXPECT_EQ(DefaultOf("x-content/video-dvd"), "-");
    EXPECT_FALSE(QFile::exists(Share("applications/zoravel-dvd.desktop")));
}

}  // namespace

namespace {

TEST_F(SetupTool, IconBoxesToggleAnywhereAndSayWhoseIconTheySet)
{
    CSetZoDlg dialog(folder);
    // The dialog is shown and exposed so mouse clicks land on real geometry.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPoint placed = dialog.pos();
    QStringList names;
    for (const CSetZoDlg::AssociationRow& row : CSetZoDlg::kAssociationRows) {
        QAbstractButton* icon = dialog.Control(row.iconBox);
        // One box is skipped, so twelve names are gathered.
        if (!icon->text().isEmpty()) continue;   // the RealMedia box has its own text
        names << icon->accessibleName();
        // Its rectangle reaches well past the indicator; a click at its far
        // end toggles it, and leaves the dialog where it stood.
        ASSERT_GT(icon->width(), 2 * icon->height()) << row.iconBox;
        const bool before = icon->isChecked();
        // The click lands two pixels short of the right edge, far from the indicator. The width
        // check above guarantees that point is outside it.
        QTest::mouseClick(icon, Qt::LeftButton, {}, QPoint(icon->width() - 2, icon->height() / 2));
        EXPECT_NE(icon->isChecked(), before) << row.iconBox;
        // An unchanged position shows the click did not start a drag of the dialog.
        EXPECT_EQ(dialog.pos(), placed);
    }
    EXPECT_EQ(names, QStringList({"MPEG アイコン", "M2P アイコン", "AVI アイコン", "ASF アイコン", "WMV アイコン",
                                  "MP3 アイコン", "WMA アイコン", "WAV アイコン", "MIDI アイコン", "AIFF アイコン",
                                  "M3U アイコン", "ZOL アイコン"}));
    dialog.reject();
}

TEST_F(SetupTool, UnwritableApplicationsFolderChangesNothingAndIsToldOnce)
{
    const QString mp3 = QMimeDatabase().mimeTypeForName("audio/mpeg").name();
    const QByteArray mimeapps = ("[Default Applications]\n" + mp3 + "=rhythmbox.desktop\nvideo/mpeg=mpv.desktop\n").toUtf8();
    WriteFile(shell::MimeAppsPath(), mimeapps);
    // Read-only; where permissions bind no one (root), a file stands in its place.
    const QString apps = Share("applications");
    QDir().mkpath(apps);
    // Read and execute only: no file can be created inside.
    QFile::setPermissions(apps, QFile::ReadOwner | QFile::ExeOwner);
    // If the probe write still succeeds, permissions do not bind this user, so a plain file
    // replaces the folder and writing entries into it fails either way.
    if (WriteFile(apps + "/probe", "x")) {
        QFile::setPermissions(apps, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(apps).removeRecursively();
        WriteFile(apps, "not a folder");
    }
    const QList<int> boxes{1010, 1005, 1033, 1034};
    {
        CSetZoDlg dialog(folder);
        // 1034 is enabled only after 1033 is clicked, so the list order matters.
        for (int id : boxes) dialog.Control(id)->click();
        PressOk(dialog);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // A single box names both failed entries.
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].startsWith("Zoset: デスクトップへの登録に失敗しました。")) << messages[0];
    EXPECT_TRUE(messages[0].contains(apps + "/zoravel.desktop") && messages[0].contains(apps + "/zoravel-dvd.desktop"))
        << messages[0];
    // The mimeapps file must be byte for byte as before.
    EXPECT_EQ(ReadFile(shell::MimeAppsPath()), mimeapps);
    // The registrations were taken back: the boxes read as the desktop is.
    CSetZoDlg again(folder);
    for (int id : boxes) EXPECT_FALSE(again.Control(id)->isChecked()) << id;
    // Write permission is given back so the folder's contents can be deleted later.
    QFile::setPermissions(apps, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(SetupTool, DialogAnswersWhileTheDesktopsToolsRunAndTellsTheirFailure)
{
    // A slow stand-in for the entries' cache tool that fails with a message.
    const QString tools = home.File("tools");
    // The script sleeps one second, writes to stderr and exits with 2. Putting its folder first on
    // PATH makes the dialog run it ahead of any system copy.
    WriteFile(tools + "/update-desktop-database", "#!/bin/sh\nsleep 1\necho 'cache: cannot be written' >&2\nexit 2\n");
    QFile::setPermissions(tools + "/update-desktop-database", QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.toUtf8() + ":" + path);

    CSetZoDlg dialog(folder);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    bool closed = false;
    QObject::connect(&dialog, &QDialog::finished, [&closed] { closed = true; });
    QTest::mouseClick(dialog.Control(1010), Qt::LeftButton);
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(dialog.Control(1), Qt::LeftButton);
    // While the tool runs, the loop turns: a timer's ticks come on time.
    qint64 last = clock.elapsed(), longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start(20);
    // The dialog stays, closed to input, and Escape does not cut it short.
    EXPECT_FALSE(closed);
    // The dialog is disabled while the tools run.
    EXPECT_FALSE(dialog.isEnabled());
    // Escape during the wait must not reject the dialog: the result below is still Accepted.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(testutil::WaitUntil([&] { return closed; }, 20000));
    tick.stop();
    qputenv("PATH", path);
    // At least 900 ms shows the dialog waited out the one-second sleep before closing.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(longestGap, 200);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The message names the tool and carries its stderr text.
    EXPECT_EQ(messages, QStringList({"Zoset: update-desktop-database が失敗しました。\ncache: cannot be written"}));
    // The entry remains, so a failing tool does not undo the registration.
    EXPECT_TRUE(QFile::exists(Share("applications/zoravel.desktop")));
}

}  // namespace
