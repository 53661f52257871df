/*
 * A frameless tool window that lists one of three things: the host's play list, the registered
 * media library, or the files of a registered folder. It passes the user's choice back to the host
 * as a posted LibraryRequest notice. The constructor reads display settings, takes size limits
 * from the screen under an anchor point, picks a model and fills it by kind; FitToContent then
 * resizes and moves the window after each load or deletion. Mouse and key input from the list, its
 * viewport, its scroll bar and the menu bar all passes through eventFilter. The flags
 * handingOver_, busy_ and menuShown_ are shared by the handlers: handingOver_ stops deactivation
 * from posting once a request is under way, busy_ keeps a message box's focus change from closing
 * the window, and menuShown_ makes the list ignore the next click after a menu opened.
 */
#include "player/tools/TMediaViewer.h"

#include "platform/dialogs/dialogs.h"
#include "platform/keys/keys.h"
#include "platform/paths/paths.h"
#include "platform/shell/icons.h"
#include "player/tools/LibraryFile.h"
#include "player/tools/ListKeys.h"
#include "player/tools/MediaViewerRows.h"
#include "player/tools/ToolHost.h"
#include "player/units/PlaylistModel.h"
#include "player/units/Settings.h"
#include "player/units/Shortcuts.h"
#include "ui_TMediaViewer.h"

#include <QActionGroup>
#include <QCursor>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <sys/stat.h>

namespace {

// How near the right and bottom edges a press sizes the window.
constexpr int kSizeGrip = 4;

// Reads the integer "Tag" property; an action without one gives 0, so it matches a sort key or
// category of 0.
int Tag(const QAction* item) { return item->property("Tag").toInt(); }

// Counts decimal digits, for example 501 → 50 → 5, giving 3; zero and negative values give 1.
int Digits(int n)
{
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// Unpacks a 0x00BBGGRR value with red in the low byte; for example 0x0000FF00 gives pure green.
QColor ColourOf(unsigned colorRef)
{
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

// Checks existence with stat on the locally encoded path, so a folder counts as well as a file.
bool PathExists(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

}  // namespace

// The list runs as a Qt::Tool window parented to the host window; the measuring callback handed to
// library_ uses the list's current font, which is set below.
TMediaViewer::TMediaViewer(IToolHost& host, QWidget* callingButton)
    : QMainWindow(host.HostWindow(), Qt::Tool | Qt::FramelessWindowHint),
      host_(host),
      ui_(std::make_unique<Ui::TMediaViewer>()),
      library_(host.ViewerKind(), [this](const QString& text) {
          // Called later by library_ to measure row texts, so it sees whatever font the list has
          // at that time.
          return QFontMetrics(ui_->LibraryListView->font()).horizontalAdvance(text);
      }),
      metrics_(TViewerMetrics::Current())
{
    ui_->setupUi(this);
    const TMainSettings& settings = host_.Settings();
    QListView* list = ui_->LibraryListView;

    // A size or family of zero or empty in the settings leaves the form's default in place.
    QFont font = list->font();
    if (settings.ViewerFontSize > 0) font.setPointSize(static_cast<int>(settings.ViewerFontSize));
    if (!settings.ViewerFont.isEmpty()) font.setFamily(settings.ViewerFont);
    list->setFont(font);

    const int kind = library_.Kind();
    if (kind == TMediaLibrary::kList) {
        const int count = host_.PlayList().Count();
        // Reserves one digit more than the row count needs, in widths of '8'; for example 120 rows
        // give 4 × that width.
        library_.NumberWidth = (Digits(count) + 1) * QFontMetrics(font).horizontalAdvance(QLatin1Char('8'));
    }
    library_.LockWidth = settings.LockMLWidth;
    // The play list hides its menu bar, so only the other kinds reserve its height in every size
    // calculation.
    menuHeight_ = kind == TMediaLibrary::kList ? 0 : metrics_.MenuBar;

    // Where the window stands: the calling button for a key, else the pointer.
    if (host_.CalledByKey() && callingButton)
        anchor_ = callingButton->mapToGlobal(QPoint(0, 0));
    else
        anchor_ = QCursor::pos() - QPoint(20, kind == TMediaLibrary::kList ? 10 : metrics_.MenuBar + 10);
    // If no screen holds the anchor, the primary screen is used; only if that is missing too does
    // the fixed 350×600 area stay.
    QScreen* screen = QGuiApplication::screenAt(anchor_);
    if (!screen) screen = QGuiApplication::primaryScreen();
    // Fallback area: 350 wide and 600 high, standing above the anchor.
    area_ = QRect(anchor_.x(), anchor_.y() - 600, 350, 600);
    if (screen) {
        // Full-screen playback may use the whole screen; otherwise the task bar area is left out.
        area_ = host_.IsFullScreen() ? screen->geometry() : screen->availableGeometry();
        library_.SetLimits(area_, settings.ViewerMax, QSize(0, menuHeight_));
    } else {
        // Without a screen the low byte of ViewerMax is a percentage of 600; for example 80 gives
        // 480 minus the menu height.
        library_.MaxHeight = static_cast<int>(600 * static_cast<double>(settings.ViewerMax & 0xFF) * 0.01) - menuHeight_;
    }

    move(anchor_);
    ApplyKindMenus();

    // Icons come from the shell's shared provider; the play list of a disc has none.
    icons_ = settings.ShowLibraryIcon && !(kind == TMediaLibrary::kList && (host_.DvdMode() || host_.CdOpen()));
    // Fixed width added to the measured text: icon column, number column, scroll bar, two frame
    // edges and 10 spare pixels.
    library_.ExtraWidth = (icons_ ? metrics_.SmallIcon : 0) + library_.NumberWidth + metrics_.ScrollBar +
                          2 * metrics_.Edge + 10;

    TViewerDelegate::Style style;
    style.IconColumn = icons_ ? metrics_.SmallIcon : 0;
    style.NumberWidth = library_.NumberWidth;
    style.MarkBold = settings.IndexFontBold;
    style.MarkColour = ColourOf(settings.IndexFontColor);
    // The delegate calls back into LibraryListViewDrawItem for each row it paints, so row text,
    // number, mark and icon are decided there.
    list->setItemDelegate(
        new TViewerDelegate([this](int row) { return LibraryListViewDrawItem(row); }, style, this));
    if (kind == TMediaLibrary::kList) {
        // The play list view shows the host's own model; the other kinds own a TLibraryModel over
        // library_, and only those kinds use model_.
        list->setModel(&host_.PlayList());
    } else {
        model_ = new TLibraryModel(library_, this);
        list->setModel(model_);
    }

    SelectFirstRowOnKeys(list);
    // Mouse tracking lets moves without a button reach eventFilter, which selects the row under
    // the pointer.
    list->viewport()->setMouseTracking(true);
    list->viewport()->installEventFilter(this);
    list->installEventFilter(this);
    list->verticalScrollBar()->installEventFilter(this);
    ui_->MainMenu1->installEventFilter(this);
    ui_->MainMenu1->setMouseTracking(true);
    connect(list, &QListView::clicked, this, [this] { LibraryListViewClick(); });
    connect(list, &QWidget::customContextMenuRequested, this, &TMediaViewer::ShowPopup);
    // Any of these menus opening sets menuShown_, so the click that closes the menu does not also
    // pick a row.
    for (QMenu* menu : {ui_->N1, ui_->N7, ui_->PopupLibrary, ui_->PopupMenu1})
        connect(menu, &QMenu::aboutToShow, this, [this] { menuShown_ = true; });
    connect(ui_->PopupMenu1, &QMenu::aboutToShow, this, &TMediaViewer::PopupMenu1Popup);
    ShowItemShortCuts(this);
    ConnectCommands();

    if (kind == TMediaLibrary::kLibrary) {
        // Tags 0 to 3 follow insertion order, because each tag is the group's size before the new
        // item is added.
        for (const char* caption : {"すべて", "メディアファイル", "リスト", "フォルダ/ドライブ"})
            InsertViewItem(QString::fromUtf8(caption), viewItems_ ? viewItems_->actions().size() : 0,
                           &TMediaViewer::CategoryClick);
        // The first category, tag 0, is checked before loading, because LoadLibraryList reads the
        // checked item's tag.
        viewItems_->actions().front()->setChecked(true);
        LoadLibraryList();
    } else if (kind == TMediaLibrary::kFolders) {
        ui_->miAddFileToLib->setVisible(false);
        ui_->miAddListToLib->setVisible(false);
        LoadFolderLibrary();
    } else {
        ui_->MainMenu1->hide();
        // Pop-up menus are refused while a disc is played or open.
        popupAllowed_ = !host_.DvdMode() && !host_.CdOpen();
        FillFromPlayList();
        // Unless the width is locked, a width the host already remembers wins; otherwise the
        // measured width is stored for the next opening.
        if (!library_.LockWidth) {
            if (host_.ListViewerWidth() != 0)
                library_.ContentWidth = host_.ListViewerWidth();
            else
                host_.SetListViewerWidth(library_.ContentWidth);
        }
    }
}

// Destruction runs the same teardown as FormDestroy; destroyed_ makes a second call do nothing.
TMediaViewer::~TMediaViewer() { FormDestroy(); }

void TMediaViewer::FormDestroy()
{
    if (destroyed_) return;
    destroyed_ = true;
    // Detaches the view from the model first, since the host's play list model outlives this
    // window.
    ui_->LibraryListView->setModel(nullptr);
    host_.SetDialogOpen(false);
}

// Every item goes into the exclusive viewItems_ group, created on first use, and is placed before
// the first separator of N7, or at the end if N7 has none.
QAction* TMediaViewer::InsertViewItem(const QString& caption, int tag, void (TMediaViewer::*handler)(QAction*))
{
    if (!viewItems_) viewItems_ = new QActionGroup(this);
    QAction* item = new QAction(caption, viewItems_);
    item->setCheckable(true);
    item->setProperty("Tag", tag);
    QAction* separator = nullptr;
    for (QAction* a : ui_->N7->actions()) {
        if (a->isSeparator()) {
            separator = a;
            break;
        }
    }
    ui_->N7->insertAction(separator, item);
    // The member pointer is captured, so each item calls its own handler with itself as the
    // argument.
    connect(item, &QAction::triggered, this, [this, item, handler] { (this->*handler)(item); });
    return item;
}

// Takes the sort key from the setting for this kind, hides menu items that do not apply, and links
// the sort items into one exclusive group.
void TMediaViewer::ApplyKindMenus()
{
    const TMainSettings& s = host_.Settings();
    const int kind = library_.Kind();
    library_.SortKey = static_cast<int>(kind == TMediaLibrary::kLibrary   ? s.LibrarySort
                                        : kind == TMediaLibrary::kFolders ? s.FolderSort
                                                                          : s.ListSort);
    if (kind == TMediaLibrary::kLibrary) {
        for (QAction* item : {ui_->N38, ui_->N8, ui_->N11}) item->setVisible(false);
    } else if (kind == TMediaLibrary::kFolders) {
        for (QAction* item : {ui_->N2, ui_->N12}) {
            item->setVisible(false);
            item->setEnabled(false);
        }
    }
    // The play list sorts from N27 but borrows its captions by position from mSort1, so mSort1
    // must have at least as many actions as N27.
    QMenu* sortMenu = kind == TMediaLibrary::kList ? ui_->N27 : ui_->mSort1;
    sortItems_ = new QActionGroup(this);
    const QList<QAction*> captions = ui_->mSort1->actions();
    const QList<QAction*> items = sortMenu->actions();
    for (int i = 0; i < items.size(); ++i) {
        QAction* item = items[i];
        sortItems_->addAction(item);
        if (kind == TMediaLibrary::kList) item->setText(captions[i]->text());
        // The item whose tag equals the current sort key starts checked.
        item->setChecked(Tag(item) == library_.SortKey);
        if (item == ui_->N24)
            connect(item, &QAction::triggered, this, [this] { N24Click(); });
        else
            connect(item, &QAction::triggered, this, [this, item] { mSortClick(item); });
    }
}

// ---- loading ----

void TMediaViewer::LoadLibraryList()
{
    // The checked category's tag decides which entries the library shows.
    library_.CategoryShown = Tag(viewItems_->checkedAction());
    library_.LoadLibraryList(TLibraryFile::InListFiles(TLibraryFile::kLibrary));
    model_->Reload();
    FitToContent();
}

// Adds one menu item per registered folder; each tag is that folder's index in folderPaths_.
void TMediaViewer::LoadFolderLibrary()
{
    const std::vector<TLibraryEntry> folders =
        TMediaLibrary::RegisteredFolders(TLibraryFile::InListFiles(TLibraryFile::kFolderLibrary));
    for (const TLibraryEntry& folder : folders) {
        InsertViewItem(folder.Name, static_cast<int>(folderPaths_.size()), &TMediaViewer::FolderMenuClick);
        folderPaths_.append(folder.Path);
    }
    DWORD& last = host_.MutableSettings().LastSelectedFolder;
    // A remembered folder index past the end is reset to 0 in the settings themselves; with no
    // folders nothing is selected or listed.
    if (last >= static_cast<DWORD>(folderPaths_.size())) last = 0;
    if (folderPaths_.isEmpty()) return;
    shownFolder_ = static_cast<int>(last);
    viewItems_->actions().at(shownFolder_)->setChecked(true);
    ListFolderContents(folderPaths_.at(shownFolder_));
}

void TMediaViewer::ListFolderContents(const QString& folder)
{
    library_.ListFolderContents(folder, host_.ReadExtensionList(), host_.Settings().ShowExtension);
    model_->Reload();
    FitToContent();
}

// Only measures titles when the content width will be used, that is when it is not locked and no
// width is remembered; at most 501 titles are read.
void TMediaViewer::FillFromPlayList()
{
    if (library_.LockWidth || host_.ListViewerWidth() != 0) return;
    const TPlayListModel& list = host_.PlayList();
    std::vector<QString> titles;
    const int count = std::min(list.Count(), 501);
    titles.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) titles.push_back(list.Item(i).Title);
    library_.MeasureTitles(titles);
}

void TMediaViewer::ClearLibraryItems()
{
    library_.Clear();
    model_->Reload();
}

// Row height is taken from row 0 alone, so every row is taken to be that high; an empty list gives
// a height of 0.
void TMediaViewer::FitToContent()
{
    QListView* list = ui_->LibraryListView;
    const int count = list->model() ? list->model()->rowCount() : 0;
    const int rowHeight = count > 0 ? list->sizeHintForRow(0) : 0;
    const TMediaLibrary::Fit fit =
        library_.FitToContent(count, rowHeight, 0, QSize(0, menuHeight_), pos(), area_, metrics_);
    // library_ returns the client size without the menu bar, so its height is added back here.
    resize(fit.Client.width(), fit.Client.height() + menuHeight_);
    move(fit.TopLeft);
}

// ---- showing, closing, activation ----

void TMediaViewer::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Runs only for shows the program asks for, not those the window system sends on its own.
    if (!event->spontaneous()) FormShow();
}

void TMediaViewer::FormShow()
{
    host_.SetDialogOpen(true);
    FitToContent();
    int row = -1;
    if (library_.Kind() == TMediaLibrary::kList) {
        row = host_.ListIndex();
    } else if (library_.Kind() == TMediaLibrary::kFolders) {
        const int remembered = host_.RememberedFolderRow();
        // A remembered row of 0 is treated as none, so the top row is never restored explicitly.
        if (remembered > 0 && remembered < library_.Count()) row = remembered;
    }
    QListView* list = ui_->LibraryListView;
    if (row >= 0 && list->model() && row < list->model()->rowCount()) {
        SelectRow(row);
        // The chosen row stands second from the top, the one before it in view.
        list->scrollTo(list->model()->index(std::max(row - 1, 0), 0), QAbstractItemView::PositionAtTop);
    }
    activateWindow();
    raise();
    list->setFocus();
    // busy_ is cleared only after the window is up and focused.
    busy_ = false;
}

void TMediaViewer::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    FormClose();
}

// Closing always posts a Nothing request so the host frees the window; handingOver_ then stops the
// deactivation that follows from posting again.
void TMediaViewer::FormClose()
{
    handingOver_ = true;
    host_.PostToolNotice(ToolNotice::LibraryRequest, static_cast<LPARAM>(LibraryRequest::Nothing));
}

void TMediaViewer::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only losing activation matters here; gaining it is passed by.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) WndProcDeactivate();
}

void TMediaViewer::WndProcDeactivate()
{
    // Skipped while a request is already on its way or while a message box owned by this window
    // holds focus.
    if (handingOver_ || busy_) return;
    // One notice: the main window frees the window, nothing more is asked.
    handingOver_ = true;
    host_.PostToolNotice(ToolNotice::LibraryRequest, static_cast<LPARAM>(LibraryRequest::Nothing));
}

// ---- the list ----

int TMediaViewer::SelectedRow() const
{
    const QModelIndexList rows = ui_->LibraryListView->selectionModel()
                                     ? ui_->LibraryListView->selectionModel()->selectedIndexes()
                                     : QModelIndexList();
    // The first selected index, or -1 when nothing is selected or there is no selection model.
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TMediaViewer::SelectRow(int row)
{
    QListView* list = ui_->LibraryListView;
    // Sets the current index, which under the view's selection mode also selects that row.
    list->setCurrentIndex(list->model()->index(row, 0));
}

// For play list rows, gives text, a 1-based number and a mark on the host's current index. For
// library rows, marks the item whose path is the playing item's path, or in the library a drive
// matching the open disc.
TRowLook TMediaViewer::LibraryListViewDrawItem(int row)
{
    TRowLook look;
    shell::IconProvider& icons = shell::IconProvider::Shared();
    if (library_.Kind() == TMediaLibrary::kList) {
        const TPlayListModel& list = host_.PlayList();
        if (!list.IsValidIndex(row)) return look;
        const TPlayListItem& entry = list.Item(row);
        look.Text = entry.Title;
        look.Number = QString::number(row + 1);
        look.Marked = row == host_.ListIndex();
        // Play list icons come from the file extension and are looked up again on every paint.
        if (icons_) look.Icon = icons.Icon(icons.IndexForExtension(GetFileExtension(entry.Path)));
        return look;
    }
    if (row < 0 || row >= library_.Count()) return look;
    TLibraryItem& item = library_.Item(row);
    look.Text = item.Name;
    const TPlayListModel& list = host_.PlayList();
    look.Marked = !list.IsEmpty() && list.Current() && list.Current()->Path == item.Path;
    if (!look.Marked && library_.Kind() == TMediaLibrary::kLibrary &&
        (host_.CdOpen() || (host_.DvdPlaying() && item.Kind == TMediaLibrary::kDrive)))
        look.Marked = TMediaLibrary::SameDrive(item.Path, host_.OpenDriveLetter());
    if (icons_) {
        // Library icons are looked up once per item and cached; a cached index of 0 means no icon
        // is drawn.
        if (!item.IconLoaded) {
            item.IconIndex = library_.Kind() == TMediaLibrary::kLibrary
                                 ? icons.IndexForPath(item.Path)
                                 : icons.IndexForExtension(GetFileExtension(item.Path));
            item.IconLoaded = 1;
        }
        if (item.IconIndex != 0) look.Icon = icons.Icon(item.IconIndex);
    }
    return look;
}

void TMediaViewer::LibraryListViewClick()
{
    // The first click after a menu opened is swallowed, unless a mouse move has cleared the flag.
    if (menuShown_) {
        menuShown_ = false;
        return;
    }
    const int row = SelectedRow();
    if (host_.AddingItems() || busy_ || row < 0) return;
    // Set before any dialog, so losing focus to it does not post a second request.
    handingOver_ = true;
    if (library_.Kind() == TMediaLibrary::kList) {
        host_.SetListIndex(row);
        host_.PostToolNotice(ToolNotice::LibraryRequest, static_cast<LPARAM>(LibraryRequest::PlayListIndex));
        return;
    }
    // Held by value, so it stays valid after the row is deleted below.
    const TLibraryItem item = library_.Items()[static_cast<size_t>(row)];
    // Drives skip the existence check; a missing file or folder offers to remove the entry, and
    // the window then stays open.
    if (item.Kind != TMediaLibrary::kDrive && !PathExists(item.Path)) {
        busy_ = true;
        if (MessageBox(this, QStringLiteral("ファイルまたはフォルダが見つかりません。\nライブラリから削除しますか？"),
                       QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDYES)
            DeleteLibraryEntry(row);
        busy_ = false;
        handingOver_ = false;
        activateWindow();
        return;
    }
    // Choosing a library entry while a DVD plays asks first; a No keeps the window open and
    // active.
    if (host_.DvdPlaying()) {
        busy_ = true;
        const int answer = MessageBox(this, QStringLiteral("DVDを再生中です。\n停止してよろしいですか？"),
                                      QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
        busy_ = false;
        if (answer != IDYES) {
            handingOver_ = false;
            activateWindow();
            return;
        }
    }
    const TLibraryChoice choice =
        TMediaLibrary::ChoiceFor(item, {host_.DvdPlaying(), host_.CdOpen(), host_.OpenDriveLetter()});
    // Only the folder viewer remembers its row, which FormShow restores on the next opening.
    if (library_.Kind() == TMediaLibrary::kFolders) host_.SetRememberedFolderRow(row);
    host_.SetViewerPath(choice.Path);
    host_.PostToolNotice(ToolNotice::LibraryRequest, static_cast<LPARAM>(choice.Request));
}

void TMediaViewer::DeleteLibraryEntry(int index)
{
    if (index < 0 || index >= library_.Count()) return;
    const TLibraryItem& item = library_.Items()[static_cast<size_t>(index)];
    if (library_.Kind() == TMediaLibrary::kLibrary) {
        // The registration goes first; the row only when its line was found.
        const TLibraryFile file = TLibraryFile::InListFiles(TLibraryFile::kLibrary);
        // Library entries with a kind above kMediaFile, or whose line is not found in the file,
        // keep their row.
        if (item.Kind > TMediaLibrary::kMediaFile || !file.Remove({item.Name, item.Path})) return;
    }
    // The folder viewer lists a folder's files, not registrations: the row alone goes.
    DeleteItem(index);
    FitToContent();
}

void TMediaViewer::DeleteItem(int index)
{
    // BeginRemove and EndRemove bracket the removal so the view drops exactly that row; an index
    // out of range or a missing model only repaints.
    if (index >= 0 && model_ && index < library_.Count()) {
        model_->BeginRemove(index);
        library_.DeleteItem(index);
        model_->EndRemove();
    }
    ui_->LibraryListView->viewport()->update();
}

bool TMediaViewer::LibraryListViewKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is consumed even when no row is selected.
        if (SelectedRow() >= 0) LibraryListViewClick();
        return true;
    case Qt::Key_Escape:
        // A held mouse grab is released first, so closing does not leave input captured.
        if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
        handingOver_ = true;
        close();
        return true;
    default:
        break;
    }
    // The pop-up and registration menus' keys (Ctrl+O, Ctrl+R, Delete).
    if (library_.Kind() == TMediaLibrary::kList) return false;
    QMenu* const menus[] = {ui_->PopupLibrary, ui_->N1};
    return DispatchShortCut(menus, keys::ShortCutOf(*event));
}

void TMediaViewer::LibraryListViewMouseMove(const QPoint& pos)
{
    menuShown_ = false;
    QListView* list = ui_->LibraryListView;
    const QModelIndex index = list->indexAt(pos);
    // Hovering moves the current row, so the selection follows the pointer.
    if (index.isValid() && list->currentIndex() != index) list->setCurrentIndex(index);
}

// Treats the outer 4 pixels at the right and bottom as sizing edges; for example with a width of
// 350, x from 346 upward is the right edge. Returns true when the press was taken over.
bool TMediaViewer::OnNcHitTest(QWidget* widget, QMouseEvent* event)
{
    const QPoint at = mapFromGlobal(event->globalPosition().toPoint());
    const bool right = at.x() >= width() - kSizeGrip;
    const bool bottom = at.y() >= height() - kSizeGrip;
    if (event->type() == QEvent::MouseMove) {
        menuShown_ = false;
        widget->setCursor(right && bottom ? Qt::SizeFDiagCursor
                          : right         ? Qt::SizeHorCursor
                          : bottom        ? Qt::SizeVerCursor
                                          : Qt::ArrowCursor);
        return false;
    }
    // Only a left-button press can start sizing or moving; other events pass on.
    if (event->type() != QEvent::MouseButtonPress || event->button() != Qt::LeftButton) return false;
    QWindow* window = windowHandle();
    if (right || bottom) {
        if (window) window->startSystemResize(right && bottom ? Qt::RightEdge | Qt::BottomEdge
                                              : right         ? Qt::RightEdge
                                                              : Qt::BottomEdge);
        return true;
    }
    if (widget == ui_->MainMenu1) {
        // The free part of the menu bar, right of its last title, or any of it with Ctrl.
        int menuSplitX = 0;
        for (QAction* title : ui_->MainMenu1->actions())
            if (title->isVisible()) menuSplitX = std::max(menuSplitX, ui_->MainMenu1->actionGeometry(title).right() + 1);
        if (event->position().x() > menuSplitX || (event->modifiers() & Qt::ControlModifier)) {
            if (window) window->startSystemMove();
            return true;
        }
    }
    return false;
}

// Every watched object is a widget, so the mouse cast holds. Edge sizing and dragging come first,
// then hover selection for the viewport; keys are handled only for the list itself.
bool TMediaViewer::eventFilter(QObject* watched, QEvent* event)
{
    QListView* list = ui_->LibraryListView;
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        if (OnNcHitTest(widget, mouse)) return true;
        if (type == QEvent::MouseMove && watched == list->viewport()) LibraryListViewMouseMove(mouse->position().toPoint());
    } else if (type == QEvent::KeyPress && watched == list) {
        if (LibraryListViewKeyDown(static_cast<QKeyEvent*>(event))) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
