// The address dialog: what a paste takes from the clipboard, and the
// command that opens the address, a pasted long one whole.
#include "player/tools/TDlgInputURL.h"
#include "window_test_util.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

using namespace mwtest;

namespace {

// PastedAddress reads MIME data as a paste would. Each row gives clipboard text, or a picture when
// `text` is null, and the address expected back: the first line that is not blank, trimmed. A
// one-line text comes back whole, however long.
TEST(PastedAddress, FirstLineWholeOrNothing)
{
    // 19 characters of prefix, 400 of 'a' and ".asf" make a 423-character address. It checks that
    // a single line is never shortened.
    const QString longAddress = QStringLiteral("http://example.com/") + QString(400, QLatin1Char('a')) + ".asf";
    struct Row {
        QString text;   // null: a picture only
        QString want;
    };
    const Row rows[] = {
        {longAddress, longAddress},
        {"  http://a/b.wmv  \nhttp://c/d.wmv\n", "http://a/b.wmv"},
        {"\r\n\r\n mms://host/live \r\nnotes", "mms://host/live"},
        {"", ""},
        {" \n\t ", ""},
        {QString(), ""},
    };
    for (const Row& row : rows) {
        // A fresh QMimeData for each row, so it holds only that row's text or picture.
        QMimeData data;
        if (row.text.isNull())
            data.setImageData(QImage(4, 4, QImage::Format_RGB32));
        else
            data.setText(row.text);
        // Only the first 40 characters go into the failure message, so the long row stays
        // readable.
        EXPECT_EQ(PastedAddress(&data), row.want) << row.text.left(40);
    }
    // With no MIME data at all, the paste gives an empty address.
    EXPECT_EQ(PastedAddress(nullptr), QString());
}

// WindowTest supplies the isolated home, the answered message boxes and Open/Close.
class AddressDialog : public WindowTest {};

// trigger() blocks in the modal dialog's own loop. The 5 ms timer ticks inside that loop and
// drives the dialog from there.
TEST_F(AddressDialog, APastedLongPathOpensWholeAndAPictureLeavesTheTextAlone)
{
    Open();
    // Longer than the 259 characters a paste once took.
    const QString folder = QStringLiteral("%1/%2/%3").arg(QString(100, 'x'), QString(100, 'y'), QString(100, 'z'));
    const QString clip = SilentClip(folder + "/clip.wav", 2000);
    ASSERT_GT(clip.size(), 300);

    QStringList pasted;
    // Set inside the dialog's loop, so it proves DialogOpen() is true while the dialog is up.
    bool dialogFlagSet = false;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        // Ticks before the dialog is the active modal widget do nothing.
        auto* dialog = qobject_cast<TDlgInputURL*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialogFlagSet = w->DialogOpen();
        auto* paste = dialog->findChild<QPushButton*>(QStringLiteral("Button1"));
        auto* image = new QMimeData;
        image->setImageData(QImage(4, 4, QImage::Format_RGB32));
        QGuiApplication::clipboard()->setMimeData(image);
        // With only a picture on the clipboard, the paste must leave "typed" in the field.
        dialog->Edit1()->setText(QStringLiteral("typed"));
        paste->click();
        pasted << dialog->Edit1()->text();
        // Two lines: only the first, the long clip path, may land in the field, and it must land
        // whole.
        QGuiApplication::clipboard()->setText(clip + QStringLiteral("\nsecond line"));
        paste->click();
        pasted << dialog->Edit1()->text();
        // OK ends the modal loop, so trigger() returns. Any later tick finds no dialog and
        // returns.
        dialog->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    });
    answer.start();
    ui()->InputURL1->trigger();
    answer.stop();
    EXPECT_TRUE(dialogFlagSet);
    EXPECT_FALSE(w->DialogOpen());
    EXPECT_EQ(pasted, QStringList({"typed", clip}));
    ASSERT_TRUE(WaitPlaying());
    EXPECT_EQ(w->Item().Path, clip);
}

// Blanks typed around an address are no part of it, and an address of
// blanks is none: OK then leaves the playing clip alone.
TEST_F(AddressDialog, BlanksAreTrimmedAndBlanksAloneOpenNothing)
{
    Open();
    const QString first = SilentClip("first.wav", 4000);
    const QString second = SilentClip("second.wav", 4000);
    w->AddPathOrPlayList(first);
    w->PlayListItem(false, false);
    ASSERT_TRUE(WaitPlaying());
    const auto typeAndOk = [&](const QString& typed) {
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TDlgInputURL*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // The timer stops on the first tick that finds the dialog, so the text is typed and OK
            // clicked once. `answer` outlives the tick because trigger() only returns after the
            // dialog has closed.
            answer.stop();
            dialog->Edit1()->setText(typed);
            dialog->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
        });
        answer.start();
        ui()->InputURL1->trigger();
    };
    // The caption before the blank OK; an unchanged caption shows nothing new was opened.
    const QString caption = Caption();
    typeAndOk(QStringLiteral("   \t "));
    // Lets anything the blank OK posted run before the checks.
    Spin();
    EXPECT_EQ(w->Item().Path, first);
    EXPECT_EQ(w->PlayState(), psPlaying);
    EXPECT_EQ(Caption(), caption);

    // The padded path must open as `second` itself.
    typeAndOk(QStringLiteral("  ") + second + QStringLiteral(" "));
    ASSERT_TRUE(testutil::WaitUntil([&] { return w->Item().Path == second && w->PlayState() == psPlaying; }));
}

}  // namespace
