// The list editor's table: showing the rows, the counter, selection, moves,
// sorting by column, renaming in place, the pop-up menu, icons, keys and
// reordering rows by dragging them.
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/filedialogs.h"
#include "platform/keys/keys.h"
#include "platform/shell/icons.h"
#include "platform/shell/properties.h"
#include "player/tools/ListEditModel.h"
#include "player/tools/TListEditForm.h"
#include "player/tools/ToolHost.h"
#include "player/units/Shortcuts.h"
#include "ui_TListEditForm.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kArtistWidth = 85;
// One caption per model column, in column order. RestoreColumnCaptions and
// ListViewForEditColumnClick index it from 0 to ColumnCount - 1, so it needs an entry for every
// column, as sortDescending_ does.
const char* const kColumnCaptions[] = {"タイトル", "種類", "アーティスト", "ファイル名"};
// Auto-scroll while dragging: the step, and how far outside the table the pointer must be.
constexpr int kScrollStep = 15;
// The two margins are measured differently. The lower one is in viewport coordinates past the
// viewport's height; the upper one is in the view's coordinates above its top edge, which includes
// the header.
constexpr int kBelowMargin = 4;
constexpr int kAboveMargin = 8;

}  // namespace

// Refreshes the model, then shows the artist column only while the rows carry artists. A width
// already above zero is kept, so a width the user set survives reloads; only a hidden column gets
// kArtistWidth back.
void TListEditForm::Reload()
{
    model_->Reload();
    TListEditView* view = ui_->ListViewForEdit;
    if (rows_.HasArtist && view->columnWidth(TListEditModel::ColumnArtist) == 0)
        view->setColumnWidth(TListEditModel::ColumnArtist, kArtistWidth);
    else if (!rows_.HasArtist)
        view->setColumnWidth(TListEditModel::ColumnArtist, 0);
    UpdateCountLabel();
}

// The counter gets the topmost selected row, or -1 when nothing is selected, with the row count;
// CountText does the formatting.
void TListEditForm::UpdateCountLabel()
{
    const std::vector<int> selected = SelectedRows();
    lblFontSize_->setText(TListEditRows::CountText(selected.empty() ? -1 : selected.front(), rows_.Count()));
}

void TListEditForm::RestoreColumnCaptions()
{
    // Clears every sort marker and direction, so the next click on any column sorts it the first
    // way again, as after a shuffle that broke the shown order.
    for (int c = 0; c < TListEditModel::ColumnCount; ++c) {
        model_->SetCaption(c, QString::fromUtf8(kColumnCaptions[c]));
        sortDescending_[c] = false;
    }
}

// Ranges may overlap or arrive unordered, so rows are sorted and de-duplicated. Callers rely on an
// ascending list: front() is the topmost row and PopupMenuPopup uses binary_search on it. The list
// is empty without a selection model.
std::vector<int> TListEditForm::SelectedRows() const
{
    std::vector<int> rows;
    const QItemSelectionModel* selection = ui_->ListViewForEdit->selectionModel();
    if (!selection) return rows;
    for (const QItemSelectionRange& range : selection->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TListEditForm::SelectRows(const std::vector<int>& rows)
{
    TListEditView* view = ui_->ListViewForEdit;
    // Runs of neighbouring rows become one range: a thousand moved rows are
    // one selection change, not a thousand.
    QItemSelection selection;
    // Example: rows {2, 3, 4, 7} give two ranges, 2–4 and 7–7, each spanning every column.
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        selection.select(model_->index(rows[i], 0), model_->index(rows[j], TListEditModel::ColumnCount - 1));
        i = j + 1;
    }
    // The current row moves to the first row with NoUpdate, so only focus moves; the
    // ClearAndSelect that follows then replaces the whole selection at once.
    if (!rows.empty())
        view->selectionModel()->setCurrentIndex(model_->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    UpdateCountLabel();
}

// ---- commands on the rows ----

void TListEditForm::AcMoveUpExecute()
{
    const std::vector<int> selected = SelectedRows();
    const std::vector<int> moved = rows_.MoveRowsUp(selected);
    // An unchanged result means nothing could move, for example the top row already at 0, and it
    // also covers an empty selection before front() is used.
    if (moved == selected) return;
    // Repaints from the new topmost row to the old bottommost one. Example: selected {3, 4} moved
    // to {2, 3} repaints rows 2 to 4, every row whose content changed.
    model_->RowsChanged(moved.front(), selected.back());
    SelectRows(moved);
    ui_->ListViewForEdit->scrollTo(model_->index(moved.front(), 0));
}

void TListEditForm::AcMoveDownExecute()
{
    const std::vector<int> selected = SelectedRows();
    const std::vector<int> moved = rows_.MoveRowsDown(selected);
    if (moved == selected) return;
    // Mirror of moving up: from the old topmost row to the new bottommost one, and the scroll
    // follows the lowest moved row.
    model_->RowsChanged(selected.front(), moved.back());
    SelectRows(moved);
    ui_->ListViewForEdit->scrollTo(model_->index(moved.back(), 0));
}

void TListEditForm::AcDeleteExecute()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty()) return;
    rows_.Delete(selected);
    Reload();
    // The row at the old first position is selected, clamped to the new end. Example: deleting
    // rows 8 and 9 of 10 leaves 8 rows and selects min(8, 7) = 7.
    if (rows_.Count() > 0) SelectRows({std::min(selected.front(), rows_.Count() - 1)});
}

void TListEditForm::AcDeleteNoFileExecute()
{
    // DeleteMissing returns how many rows it removed; the message shows that count or says none
    // were found.
    const int removed = rows_.DeleteMissing();
    Reload();
    MessageBox(this,
               removed > 0 ? QStringLiteral("%1個のリンク切れアイテムを削除しました。").arg(removed)
                           : QStringLiteral("リンク切れアイテムは見つかりませんでした。"),
               QStringLiteral("情報"), MB_ICONINFORMATION | MB_TOPMOST);
}

void TListEditForm::N3Click()
{
    const int removed = rows_.RemoveDuplicates();
    Reload();
    MessageBox(this,
               removed > 0 ? QStringLiteral("%1個の重複アイテムを削除しました。").arg(removed)
                           : QStringLiteral("重複アイテムは見つかりませんでした。"),
               QStringLiteral("情報"), MB_ICONINFORMATION | MB_TOPMOST);
}

void TListEditForm::miShuffleClick()
{
    // Only a play list is shuffled, and never while a load runs. A false LoadRows means closing
    // the window ended the load with the rows untouched, so the captions and the table are left as
    // they were.
    if (rows_.Mode() != TListEditRows::kPlayList || loader_) return;
    // Every row is read again, as a new one.
    if (!LoadRows(rows_.ShuffledPaths())) return;
    RestoreColumnCaptions();
    Reload();
}

void TListEditForm::AcSelectAllExecute()
{
    ui_->ListViewForEdit->selectAll();
    UpdateCountLabel();
}

void TListEditForm::ListViewForEditColumnClick(int column)
{
    // The other columns lose their marker and direction. The clicked column flips its direction:
    // the first click sorts with key 2*column and marks it, the next uses 2*column+1.
    if (column < 0 || column >= TListEditModel::ColumnCount) return;
    for (int c = 0; c < TListEditModel::ColumnCount; ++c) {
        if (c == column) continue;
        model_->SetCaption(c, QString::fromUtf8(kColumnCaptions[c]));
        sortDescending_[c] = false;
    }
    const bool descending = sortDescending_[column];
    model_->SetCaption(column, QString::fromUtf8(kColumnCaptions[column]) +
                                   (descending ? QStringLiteral("△") : QStringLiteral("▽")));
    sortDescending_[column] = !descending;
    // Example: column 2 sorts with key 4 on the first click and 5 on the second, then 4 again.
    rows_.Sort(2 * column + (descending ? 1 : 0));
    Reload();
}

// ---- font and icons ----

void TListEditForm::N4Click()
{
    // The dialog previews each change through FontDialogApply. Cancelling reapplies the font from
    // before, so a preview never sticks. The host is told a dialog is open for its whole run.
    QFont font = ui_->ListViewForEdit->font();
    const QFont before = font;
    host_.SetDialogOpen(true);
    const bool chosen = dialogs::ChooseFont(this, &font, [this](const QFont& f) { FontDialogApply(f); });
    host_.SetDialogOpen(false);
    ApplyListFont(chosen ? font : before);
}

void TListEditForm::FontDialogApply(const QFont& font) { ApplyListFont(font); }

void TListEditForm::miShowIconClick()
{
    // An empty provider turns the model's icons off; otherwise each row's icon is fetched lazily
    // through RowIcon.
    if (ui_->miShowIcon->isChecked())
        model_->SetIcons([this](int row) { return RowIcon(row); });
    else
        model_->SetIcons({});
}

QVariant TListEditForm::RowIcon(int row)
{
    // The shell icon index is looked up once per item and cached with IconFetched; a missing file
    // and an index of 0 or less give no icon.
    TFileItem& item = rows_.ItemAt(row);
    if (item.Missing) return {};
    if (!item.IconFetched) {
        item.IconIndex = shell::IconProvider::Shared().IndexForPath(item.Path);
        item.IconFetched = true;
    }
    if (item.IconIndex <= 0) return {};
    return shell::IconProvider::Shared().Icon(item.IconIndex);
}

// ---- renaming ----

void TListEditForm::SetEditingState(bool enabled)
{
    // Note the inversion: enabled == true means the commands work and editing_ is false. It is
    // called with false while a title is renamed in place.
    for (QAction* a : {ui_->MiRename, ui_->AcOpenFile, ui_->AcEditList, ui_->AcAddPlayingFile, ui_->AcAddAllFiles,
                       ui_->AcSaveList, ui_->AcMoveUp, ui_->AcMoveDown, ui_->AcDelete, ui_->AcDeleteNoFile,
                       ui_->AcShowGrid, ui_->AcSelectAll})
        a->setEnabled(enabled);
    editing_ = !enabled;
}

void TListEditForm::MiRenameClick()
{
    const std::vector<int> selected = SelectedRows();
    // Renaming is refused in play-list mode and edits the title cell of the topmost selected row.
    if (selected.empty() || rows_.Mode() == TListEditRows::kPlayList) return;
    ui_->ListViewForEdit->edit(model_->index(selected.front(), TListEditModel::ColumnTitle));
}

void TListEditForm::ListViewForEditEdited(int row, const QString& text)
{
    // Only an in-range row whose title actually changed is stored and repainted, so an unchanged
    // edit leaves the list unmodified.
    if (row >= 0 && row < rows_.Count() && text != rows_.Item(row).Title) {
        rows_.SetTitle(row, text);
        model_->RowsChanged(row, row);
    }
}

void TListEditForm::FormDeactivate()
{
    if (editing_) SetEditingState(true);
}

void TListEditForm::changeEvent(QEvent* event)
{
    // Losing activation ends the renaming state, so the commands come back even if the edit box
    // was left open.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) FormDeactivate();
    QMainWindow::changeEvent(event);
}

// ---- the pop-up menu ----

void TListEditForm::PopupMenuPopup(const QPoint& pos)
{
    TListEditView* view = ui_->ListViewForEdit;
    host_.KeepPointerVisible();
    // MiEditList is off while a play-list editor window is already open.
    const bool editorOpen = host_.ToolWindowOpen(TToolWindow::PlayListEditor);
    ui_->MiEditList->setEnabled(!editorOpen);
    const std::vector<int> selected = SelectedRows();
    // Without rows or a selection, all four row items are disabled. With a selection but the
    // pointer off any row, the row items keep their previous state.
    if (rows_.Count() == 0 || selected.empty()) {
        for (QAction* a : {ui_->MiRename, ui_->MiEditList, ui_->pmDeleteFile, ui_->N5}) a->setEnabled(false);
    } else if (const QModelIndex at = view->indexAt(pos); at.isValid()) {
        // A binary search is valid because SelectedRows is ascending; the items act only when the
        // row under the pointer is part of the selection.
        const bool rowSelected = std::binary_search(selected.begin(), selected.end(), at.row());
        if (rows_.Mode() != TListEditRows::kPlayList) {
            if (editing_) {
                // A pending rename is cancelled before the menu shows, and the commands are
                // re-enabled.
                view->CancelEdit();
                SetEditingState(true);
            }
            ui_->MiRename->setEnabled(rowSelected);
            const QString kind = rows_.Item(at.row()).KindText;
            ui_->MiEditList->setEnabled(!editorOpen && rowSelected &&
                                        (kind == QLatin1String("zol") || kind == QLatin1String("m3u")));
        }
        ui_->pmDeleteFile->setEnabled(rowSelected);
        ui_->N5->setEnabled(rowSelected);
    }
    // pos is in viewport coordinates, hence the mapping from the viewport.
    ui_->PopupMenu->popup(view->viewport()->mapToGlobal(pos));
}

void TListEditForm::MiEditListClick()
{
    const std::vector<int> selected = SelectedRows();
    if (selected.empty()) return;
    const QString path = rows_.Item(selected.front()).Path;
    // Opens the topmost selected list file in the play-list editor. If none is open, the host's
    // list-edit command is run and the lookup retried. An open editor with a modified, non-empty
    // list asks before discarding, and any answer but yes leaves it.
    auto* editor = qobject_cast<TListEditForm*>(host_.OpenToolWindow(TToolWindow::PlayListEditor));
    if (!editor) {
        host_.MiListEditClick();
        editor = qobject_cast<TListEditForm*>(host_.OpenToolWindow(TToolWindow::PlayListEditor));
        if (!editor) return;
    } else if (editor->Modified() && editor->Rows().Count() > 0 &&
               MessageBox(this, QStringLiteral("リストを編集中です。\n編集中のリストを破棄してよろしいですか？"),
                          QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) {
        return;
    }
    editor->OpenListFile(path);
    editor->show();
    editor->raise();
    editor->activateWindow();
}

void TListEditForm::N5Click()
{
    const std::vector<int> selected = SelectedRows();
    if (!selected.empty()) shell::ShowPathProperties(this, rows_.Item(selected.front()).Path);
}

// ---- keys ----

bool TListEditForm::DispatchKey(QKeyEvent* event)
{
    // A code of 0 means the key has no shortcut form. The first action with a matching code
    // decides: if it is disabled or hidden, the key is not taken and later actions are not tried.
    const WORD code = keys::ShortCutOf(*event);
    if (code == 0) return false;
    for (QAction* a : keyActions_) {
        if (ItemShortCut(a) != code) continue;
        if (!a->isEnabled() || !a->isVisible()) return false;
        a->trigger();
        return true;
    }
    return false;
}

bool TListEditForm::ListViewForEditKeyDown(QKeyEvent* event)
{
    if (editing_) return false;   // keys belong to the edit box
    // The keypad modifier is stripped so keypad Enter counts as plain Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Enter is consumed even with nothing selected; otherwise the topmost selected row is handed
    // to the host to open.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        const std::vector<int> selected = SelectedRows();
        if (!selected.empty()) host_.OpenFileActivated(rows_.Item(selected.front()).Path);
        return true;
    }
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        close();
        return true;
    }
    if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        AcDeleteExecute();
        return true;
    }
    return DispatchKey(event);
}

void TListEditForm::keyPressEvent(QKeyEvent* event)
{
    // Keys outside the table: Escape closes the window, and unmatched keys go to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    if (!DispatchKey(event)) QMainWindow::keyPressEvent(event);
}

bool TListEditForm::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses on the table are tried here first; those not consumed reach the table normally.
    if (watched == ui_->ListViewForEdit && event->type() == QEvent::KeyPress &&
        ListViewForEditKeyDown(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// ---- dragging rows ----

void TListEditForm::DragStart(const QPoint&)
{
    TListEditView* view = ui_->ListViewForEdit;
    // The dragged row is the current row. The timer then drives the auto-scroll until the drag
    // ends.
    draggedRow_ = view->currentIndex().row();
    dropTarget_ = -1;
    insertAtTop_ = false;
    timer_->start();
}

void TListEditForm::DragOver(const QPoint& pos, Qt::KeyboardModifiers modifiers)
{
    TListEditView* view = ui_->ListViewForEdit;
    dragPos_ = pos;
    dragModifiers_ = modifiers;
    // Holding Shift makes the auto-scroll tick every 20 ms instead of every 50 ms.
    timer_->setInterval(modifiers & Qt::ShiftModifier ? 20 : 50);
    // Over the table's head (less than a line's height from its top) the
    // rows go to the top of the list.
    const int fromTop = view->viewport()->mapTo(view, pos).y();
    const bool insert = fromTop < QFontMetrics(view->font()).height();
    // The caption is redrawn on entering or leaving the top zone, and on every move inside it.
    if (insert != insertAtTop_ || insert) ShowCaption(insert);
    insertAtTop_ = insert;
    const int row = view->indexAt(pos).row();
    // -1 means no target: the pointer is over no row, or over the dragged row itself.
    dropTarget_ = row >= 0 && row != draggedRow_ ? row : -1;
}

void TListEditForm::TimerTimer()
{
    TListEditView* view = ui_->ListViewForEdit;
    // The timer stops itself once the table no longer drags.
    if (!view->Dragging()) {
        timer_->stop();
        return;
    }
    QScrollBar* bar = view->verticalScrollBar();
    const int fromTop = view->viewport()->mapTo(view, dragPos_).y();
    if (dragPos_.y() > view->viewport()->height() + kBelowMargin)
        bar->setValue(bar->value() + kScrollStep);
    else if (fromTop < -kAboveMargin)
        bar->setValue(bar->value() - kScrollStep);
}

void TListEditForm::DragDrop(const QPoint& pos)
{
    // The final position refreshes insertAtTop_ and dropTarget_, keeping the last modifiers seen.
    DragOver(pos, dragModifiers_);
    const std::vector<int> selected = SelectedRows();
    std::vector<int> moved;
    if (!selected.empty() && (insertAtTop_ || dropTarget_ >= 0))
        moved = rows_.MoveRowsTo(selected, insertAtTop_ ? -1 : dropTarget_);
    EndDrag();
    if (moved.empty()) return;
    // The whole table is repainted because a move can shift any row between the old and new
    // places.
    model_->RowsChanged(0, rows_.Count() - 1);
    SelectRows(moved);
}

void TListEditForm::EndDrag()
{
    // Resets the state DragOver and TimerTimer share, and puts the normal caption back.
    ui_->ListViewForEdit->CancelDrag();
    timer_->stop();
    draggedRow_ = -1;
    dropTarget_ = -1;
    insertAtTop_ = false;
    ShowCaption(false);
}

// ---- files dropped from elsewhere ----

void TListEditForm::dragEnterEvent(QDragEnterEvent* event)
{
    // While a list loads, nothing lands on the rows it will replace.
    if (loader_) return;
    // A row drag that wandered off the table ends without a drop.
    if (ui_->ListViewForEdit->Dragging()) EndDrag();
    // Only drags carrying URLs are accepted. Returning early during a load leaves the drag
    // unaccepted, so it cannot drop.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TListEditForm::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TListEditForm::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // Non-local URLs are skipped without notice, so the list passed on may be empty.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    AddDroppedPaths(paths);
}
