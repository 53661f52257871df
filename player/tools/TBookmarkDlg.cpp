/*
 * Shows the rows of a TBookmarkEditor (bookmarks, sections or titles) in a tree list and passes
 * the user's actions to the editor, which holds the rows and makes every change. Each action that
 * changes something calls the editor first and then ShowRows, which rebuilds the list from
 * editor_.rows() and keeps the selected row by its index. SetMode and Refresh update the editor's
 * bookmark path before Fill, so the rows are read for the current item. The window's place and the
 * stay-on-top choice are read from the registry in the constructor and written back in the
 * destructor. Closing only hides the window and posts a notice to the host.
 */
#include "player/tools/TBookmarkDlg.h"

#include "common/Reghelp.h"
#include "platform/dialogs/dialogs.h"
#include "platform/keys/keys.h"
#include "player/tools/ListKeys.h"
#include "player/tools/ToolHost.h"
#include "player/tools/WindowPlacement.h"
#include "ui_TBookmarkDlg.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The rectangle given to TWindowPlacement by both Restore and Save.
const QRect kDefaultPlace(100, 100, 210, 400);   // Left, Top, client Width and Height

}  // namespace

// editor_ is built on the same host as the window. The steps run in this order so that setupUi
// creates every widget before it is touched, and SetMode, which fills the list, comes last.
TBookmarkDlg::TBookmarkDlg(IToolHost& host, bool sections)
    : QMainWindow(host.HostWindow(), Qt::Tool), host_(host), ui_(std::make_unique<Ui::TBookmarkDlg>()), editor_(host)
{
    ui_->setupUi(this);
    // Closing only hides the window; the object lives on until the host deletes it after the
    // notice from closeEvent.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The title and position columns, as wide as their captions need at least.
    QHeaderView* header = ui_->ListBkmrk->header();
    // Each width is the larger of a floor and the header's hint: with a hint of 70, column 0 gets
    // 70; with a hint of 40, it gets 55.
    ui_->ListBkmrk->setColumnWidth(0, std::max(55, header->sectionSizeHint(0)));
    ui_->ListBkmrk->setColumnWidth(1, std::max(60, header->sectionSizeHint(1)));
    ui_->ListBkmrk->addActions({ui_->ActMakeBkmrk, ui_->ActDelete, ui_->ActDeleteAll, ui_->InputNotes});
    // Lets eventFilter turn Enter and Return on the list into a double click.
    ui_->ListBkmrk->installEventFilter(this);
    SelectFirstRowOnKeys(ui_->ListBkmrk);

    connect(ui_->ActMakeBkmrk, &QAction::triggered, this, &TBookmarkDlg::ActMakeBkmrkExecute);
    connect(ui_->ActDelete, &QAction::triggered, this, &TBookmarkDlg::ActDeleteExecute);
    connect(ui_->ActDeleteAll, &QAction::triggered, this, &TBookmarkDlg::ActDeleteAllExecute);
    connect(ui_->InputNotes, &QAction::triggered, this, &TBookmarkDlg::InputNotesExecute);
    connect(ui_->ActShowTitle, &QAction::triggered, this, &TBookmarkDlg::ActShowTitleExecute);
    // The two title items share one slot, so either one switches to titles.
    connect(ui_->miTitle, &QAction::triggered, this, &TBookmarkDlg::ActShowTitleExecute);
    connect(ui_->ShowBmk, &QAction::triggered, this, &TBookmarkDlg::ShowBmkClick);
    connect(ui_->ShowRepeat, &QAction::triggered, this, &TBookmarkDlg::ShowRepeatClick);
    connect(ui_->N7, &QAction::triggered, this, &TBookmarkDlg::N7Click);
    connect(ui_->ListBkmrk, &QTreeWidget::itemDoubleClicked, this, &TBookmarkDlg::ListBkmrkDblClick);

    // The main window's make-bookmark key makes one here too.
    if (const WORD code = host_.MakeBookmarkShortCut())
        ui_->ActMakeBkmrk->setShortcut(QKeySequence::fromString(keys::ShortCutText(code)));
    // The saved place is restored before stay-on-top is applied to the window.
    TWindowPlacement(kBookmarkKey, kDefaultPlace).Restore(this);
    const RegKey key = RegKey::Open(HKEY_CURRENT_USER, kBookmarkKey, KEY_READ);
    // With no key, or no value under it, the default is true, so a first run stays on top.
    const bool stayOnTop = key ? RegReadBool(key.get(), "StayOnTop", true) : true;
    ui_->N7->setChecked(stayOnTop);
    // In full screen the check mark is still set, but the flag is not applied to the window.
    if (stayOnTop && !host_.IsFullScreen()) TWindowPlacement::SetStayOnTop(this, true);
    // The constructor opens only bookmarks or sections; titles are reached through the menu.
    SetMode(sections ? TBookmarkEditor::Mode::Sections : TBookmarkEditor::Mode::Bookmarks);
}

// FormDestroy: the place and the stay-on-top choice are kept for the next time.
TBookmarkDlg::~TBookmarkDlg()
{
    // A maximized window saves nothing: neither its place nor the StayOnTop value.
    if (isMaximized()) return;
    TWindowPlacement(kBookmarkKey, kDefaultPlace).Save(this);
    const RegKey key = RegKey::Create(HKEY_CURRENT_USER, kBookmarkKey, KEY_WRITE);
    if (key) RegWriteBool(key.get(), "StayOnTop", ui_->N7->isChecked());
}

QTreeWidget* TBookmarkDlg::ListBkmrk() const { return ui_->ListBkmrk; }

// The notice is posted before the close is accepted; the window is hidden, not deleted.
void TBookmarkDlg::closeEvent(QCloseEvent* e)
{
    // The main window deletes the editor when the notice arrives.
    host_.PostToolNotice(ToolNotice::BookmarksClosed, 0);
    e->accept();
}

void TBookmarkDlg::keyPressEvent(QKeyEvent* e)
{
    // Escape goes through close(), so closeEvent posts the notice as with any other close.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

bool TBookmarkDlg::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui_->ListBkmrk && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter acts like a double click; returning true keeps the tree from handling the key as
        // well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ListBkmrkDblClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// Exactly one of the three mode items ends up checked, whichever item the user clicked.
void TBookmarkDlg::SetMode(TBookmarkEditor::Mode mode)
{
    editor_.SetMode(mode);
    ui_->ShowBmk->setChecked(mode == TBookmarkEditor::Mode::Bookmarks);
    ui_->ShowRepeat->setChecked(mode == TBookmarkEditor::Mode::Sections);
    ui_->miTitle->setChecked(mode == TBookmarkEditor::Mode::Titles);
    editor_.UpdateBookmarkPath();
    editor_.Fill();
    ShowRows();
}

void TBookmarkDlg::Refresh()
{
    // The title list is not rebuilt by a refresh; only bookmarks and sections are.
    if (editor_.mode() == TBookmarkEditor::Mode::Titles) return;
    editor_.UpdateBookmarkPath();
    editor_.Fill();
    ShowRows();
}

void TBookmarkDlg::ShowRows()
{
    // The index is taken before clear() deletes the items. It is restored only while it is still
    // in range: with row 5 selected and 4 rows left, nothing is selected.
    const int selected = SelectedRow();
    ui_->ListBkmrk->clear();
    for (const TBookmarkEditor::Row& row : editor_.rows())
        ui_->ListBkmrk->addTopLevelItem(new QTreeWidgetItem({row.title, row.position, row.note}));
    if (selected >= 0 && selected < ui_->ListBkmrk->topLevelItemCount())
        ui_->ListBkmrk->setCurrentItem(ui_->ListBkmrk->topLevelItem(selected));
    // The notes action follows the editor's answer for the mode that is now shown.
    ui_->InputNotes->setEnabled(editor_.CanEditNotes());
}

int TBookmarkDlg::SelectedRow() const
{
    QTreeWidgetItem* item = ui_->ListBkmrk->currentItem();
    // -1 when there is no current item, or when the current item is not selected.
    return item && item->isSelected() ? ui_->ListBkmrk->indexOfTopLevelItem(item) : -1;
}

int TBookmarkDlg::Ask(const QString& text)
{
    // The question shows above the windows that stay on top.
    const bool lower = !host_.IsFullScreen() && ui_->N7->isChecked();
    if (lower) TWindowPlacement::SetStayOnTop(this, false);
    const int answer = MessageBox(this, text, QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
    if (lower) TWindowPlacement::SetStayOnTop(this, true);
    return answer;
}

void TBookmarkDlg::ActMakeBkmrkExecute()
{
    // The list is rebuilt only when the editor reports that it made a bookmark.
    if (editor_.MakeBookmark()) ShowRows();
}

void TBookmarkDlg::ActDeleteExecute()
{
    const int row = SelectedRow();
    // With nothing selected, no question is asked.
    if (row < 0 || Ask(QStringLiteral("削除してよろしいですか？")) != IDYES) return;
    editor_.Delete(row);
    ShowRows();
}

void TBookmarkDlg::ActDeleteAllExecute()
{
    // With no rows, or no bookmark path, nothing is asked or deleted.
    if (editor_.rows().empty() || editor_.BookmarkPath().isEmpty()) return;
    if (Ask(QStringLiteral("すべて削除してよろしいですか？")) != IDYES) return;
    editor_.DeleteAll();
    ShowRows();
}

void TBookmarkDlg::InputNotesExecute()
{
    const int row = SelectedRow();
    if (row < 0 || !editor_.CanEditNotes()) return;
    // The note is copied before the dialog, so a cancelled input leaves the row as it was.
    QString note = editor_.rows()[row].note;
    const QString before = note;
    if (!InputQuery(this, QStringLiteral("ブックマーク"), QStringLiteral("備考を入力してください。(半角で30文字まで)"),
                    &note))
        return;
    // Only the case where both the old and the new note are empty is skipped; clearing an existing
    // note still goes to SetNote.
    if (note.isEmpty() && before.isEmpty()) return;
    const UINT info = MB_OK | MB_ICONINFORMATION | MB_TOPMOST;
    // The list is rebuilt only on Changed; a refused slash and a taken name are reported to the
    // user, and the other answers do nothing.
    switch (editor_.SetNote(row, note)) {
    case TBookmarkEditor::NoteAnswer::SlashRefused:
        MessageBox(this, QStringLiteral("\"/\" は使えません。"), QStringLiteral("情報"), info);
        return;
    case TBookmarkEditor::NoteAnswer::NameTaken:
        MessageBox(this,
                   QStringLiteral("同じポジションのブックマークがあるため備考を変更できません。\n"
                                  "どちらかを削除するか、違った備考にしてください。"),
                   QStringLiteral("情報"), info);
        return;
    case TBookmarkEditor::NoteAnswer::Changed: ShowRows(); return;
    case TBookmarkEditor::NoteAnswer::Unchanged:
    case TBookmarkEditor::NoteAnswer::Failed: return;
    }
}

void TBookmarkDlg::ActShowTitleExecute()
{
    // A click on the item that is already checked unchecks it; the mark is set again and the list
    // is left as it is.
    if (editor_.mode() == TBookmarkEditor::Mode::Titles) {
        ui_->miTitle->setChecked(true);
        return;
    }
    SetMode(TBookmarkEditor::Mode::Titles);
}

void TBookmarkDlg::ShowBmkClick() { SetMode(TBookmarkEditor::Mode::Bookmarks); }

void TBookmarkDlg::ShowRepeatClick() { SetMode(TBookmarkEditor::Mode::Sections); }

void TBookmarkDlg::N7Click()
{
    // In full screen the check state changes but is not applied; it is still saved in the
    // destructor.
    if (host_.IsFullScreen()) return;
    TWindowPlacement::SetStayOnTop(this, ui_->N7->isChecked());
    // The capture window is worked beside the editor: whichever way the
    // editor went, the capture window stays on top and comes above it, so
    // the editor never covers it. Raised, not activated: the user is in the
    // editor.
    if (QWidget* capture = host_.OpenToolWindow(TToolWindow::Capture)) {
        TWindowPlacement::SetStayOnTop(capture, true);
        capture->raise();
    }
}

void TBookmarkDlg::ListBkmrkDblClick()
{
    // Plays the selected row; nothing happens when no row is selected.
    const int row = SelectedRow();
    if (row >= 0) editor_.Play(row);
}
