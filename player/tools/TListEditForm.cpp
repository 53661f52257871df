/*
 * Edits a play list, or, in the other two modes, the library or the folder library, in a table
 * window. rows_ holds the entries and the Modified flag, model_ shows them in ListViewForEdit, and
 * each change to rows_ is followed by Reload. In play-list mode, lists are opened from and saved
 * to .zol or .m3u files at listPath_; the library modes load and save a library file at
 * libraryPath_. A list file loads through a TRowMaker that LoadRows waits on with the window's
 * commands disabled; a close during a load cancels it and closes once it ends. Other commands pass
 * the rows to the host's play list or take items from it, and are refused while the host is busy.
 */
#include "player/tools/TListEditForm.h"

#include "common/Reghelp.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/filedialogs.h"
#include "platform/paths/paths.h"
#include "player/tools/LibraryFile.h"
#include "player/tools/ListEditModel.h"
#include "player/tools/ListKeys.h"
#include "player/tools/ToolHost.h"
#include "player/tools/WindowPlacement.h"
#include "player/units/Creadlist.h"
#include "player/units/PlaylistModel.h"
#include "player/units/Settings.h"
#include "player/units/Shortcuts.h"
#include "ui_TListEditForm.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QWidgetAction>

namespace {

// Pairs of label and pattern. The M3U type is the second, which AskSavePath reads as index 2.
const QString kListFilter = QStringLiteral("Zoravel リストファイル|*.zol|M3U リストファイル|*.m3u");

// Shown for an address as for a path: a stream is handed to the player as it is.
bool IsAddress(const QString& path) { return path.contains(QLatin1String("://")); }

// The playing list is not to be taken while a disc plays or paths are being opened.
bool HostBusy(const IToolHost& host) { return host.AddingItems() || host.DvdMode() || host.CdOpen(); }

}  // namespace

// The rows start in the host's edit mode and take its ID3v2 setting for reading tags.
TListEditForm::TListEditForm(IToolHost& host)
    : QMainWindow(host.HostWindow(), Qt::Window),
      host_(host),
      ui_(std::make_unique<Ui::TListEditForm>()),
      rows_(host.ListEditMode(), host.Settings().ReadID3v2)
{
    ui_->setupUi(this);
    TListEditView* view = ui_->ListViewForEdit;
    model_ = new TListEditModel(rows_, this);
    view->setModel(model_);
    SelectFirstRowOnKeys(view);
    view->setDragEnabled(true);   // a press on a selected row keeps the others selected
    view->setDragDropMode(QAbstractItemView::NoDragDrop);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->header()->setSectionsClickable(true);
    view->header()->setStretchLastSection(false);
    // A zero minimum lets a column be hidden at width 0, as ReadSettings does with the artist
    // column.
    view->header()->setMinimumSectionSize(0);
    RestoreColumnCaptions();

    lblFontSize_ = new QLabel(QStringLiteral("0/0"), this);
    lblFontSize_->setObjectName(QStringLiteral("LblFontSize"));
    lblFontSize_->setContentsMargins(8, 0, 8, 0);
    // The spacer pushes the progress bar and the count label to the tool bar's right end.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ui_->TopToolBar->addWidget(spacer);
    loadProgress_ = new QProgressBar(this);
    loadProgress_->setObjectName(QStringLiteral("LoadProgress"));
    loadProgress_->setMaximumWidth(120);
    loadProgress_->setTextVisible(false);
    loadProgressItem_ = ui_->TopToolBar->addWidget(loadProgress_);
    // The bar is shown and hidden through its tool bar action. It stays hidden until a load has
    // run for 100 ms.
    loadProgressItem_->setVisible(false);
    ui_->TopToolBar->addWidget(lblFontSize_);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer"));
    // While the timer runs, TimerTimer is called every 50 ms.
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, &TListEditForm::TimerTimer);

    // Tool bar images from the style: the same look as the rest of the desktop.
    const struct {
        QAction* action;
        QStyle::StandardPixmap image;
    } images[] = {{ui_->AcNewList, QStyle::SP_FileIcon},        {ui_->AcOpenList, QStyle::SP_DialogOpenButton},
                  {ui_->AcSaveList, QStyle::SP_DialogSaveButton}, {ui_->AcOpenFile, QStyle::SP_FileDialogNewFolder},
                  {ui_->AcEditList, QStyle::SP_FileDialogDetailedView}, {ui_->AcAddPlayingFile, QStyle::SP_MediaPlay},
                  {ui_->AcToPlayList, QStyle::SP_MediaSeekForward}, {ui_->AcMoveUp, QStyle::SP_ArrowUp},
                  {ui_->AcMoveDown, QStyle::SP_ArrowDown},       {ui_->AcDelete, QStyle::SP_TrashIcon}};
    for (const auto& image : images) image.action->setIcon(style()->standardIcon(image.image));

    const struct {
        QAction* action;
        void (TListEditForm::*handler)();
    } handlers[] = {
        {ui_->AcNewList, &TListEditForm::AcNewListExecute},
        {ui_->AcOpenList, &TListEditForm::AcOpenListExecute},
        {ui_->AcOpenFile, &TListEditForm::AcOpenFileExecute},
        {ui_->AcEditList, &TListEditForm::AcEditListExecute},
        {ui_->AcAddPlayingFile, &TListEditForm::AcAddPlayingFileExecute},
        {ui_->AcAddAllFiles, &TListEditForm::AcAddAllFilesExecute},
        {ui_->AcMoveUp, &TListEditForm::AcMoveUpExecute},
        {ui_->AcMoveDown, &TListEditForm::AcMoveDownExecute},
        {ui_->AcDelete, &TListEditForm::AcDeleteExecute},
        {ui_->AcToPlayList, &TListEditForm::AcToPlayListExecute},
        {ui_->AcDeleteNoFile, &TListEditForm::AcDeleteNoFileExecute},
        {ui_->AcShowGrid, &TListEditForm::AcShowGridExecute},
        {ui_->AcSelectAll, &TListEditForm::AcSelectAllExecute},
        {ui_->AcCapDlg, &TListEditForm::AcCapDlgExecute},
        {ui_->AcFileDlg, &TListEditForm::AcFileDlgExecute},
        {ui_->AcListDlg, &TListEditForm::AcListDlgExecute},
        {ui_->AcChangeWindow, &TListEditForm::AcChangeWindowExecute},
        {ui_->miShuffle, &TListEditForm::miShuffleClick},
        {ui_->N3, &TListEditForm::N3Click},
        {ui_->N4, &TListEditForm::N4Click},
        {ui_->miShowIcon, &TListEditForm::miShowIconClick},
        {ui_->MiRename, &TListEditForm::MiRenameClick},
        {ui_->MiEditList, &TListEditForm::MiEditListClick},
        {ui_->pmDeleteFile, &TListEditForm::AcDeleteExecute},
        {ui_->N5, &TListEditForm::N5Click},
    };
    // Each action calls its handler through the member pointer. The table entry is copied into the
    // lambda, so the table may go out of scope.
    for (const auto& h : handlers) connect(h.action, &QAction::triggered, this, [this, h] { (this->*h.handler)(); });
    // The save commands return whether they saved, so they do not fit the table of void handlers.
    connect(ui_->AcSaveList, &QAction::triggered, this, [this] { AcSaveListExecute(); });
    connect(ui_->AcSaveToNew, &QAction::triggered, this, [this] { AcSaveToNewExecute(); });

    // Keys go through our own dispatch (platform/keys' codes): hidden and
    // disabled actions never act, and the main window's keys stay its own.
    ShowItemShortCuts(this);
    // The four window commands carry the main window's keys for the same commands.
    SetItemShortCut(ui_->AcCapDlg, host_.MenuShortCut("miShowCapDlg"));
    SetItemShortCut(ui_->AcFileDlg, host_.MenuShortCut("miShowBrowser"));
    SetItemShortCut(ui_->AcListDlg, host_.MenuShortCut("miShowEditList"));
    SetItemShortCut(ui_->AcChangeWindow, host_.MenuShortCut("miChangeWindow"));
    // These are the actions the window's own key dispatch looks at.
    keyActions_ = {ui_->AcNewList,   ui_->AcOpenList, ui_->AcOpenFile,     ui_->AcEditList,  ui_->AcAddPlayingFile,
                   ui_->AcAddAllFiles, ui_->AcSaveList, ui_->AcMoveUp,     ui_->AcMoveDown,  ui_->AcDelete,
                   ui_->AcToPlayList, ui_->AcDeleteNoFile, ui_->AcSaveToNew, ui_->AcShowGrid, ui_->AcSelectAll,
                   ui_->AcCapDlg,    ui_->AcFileDlg,  ui_->AcListDlg,      ui_->AcChangeWindow, ui_->MiRename};

    // Each of the three menus makes the host keep the pointer visible before it opens.
    for (QMenu* menu : {ui_->N8, ui_->N19, ui_->N27}) connect(menu, &QMenu::aboutToShow, this, &TListEditForm::N8Click);
    connect(view, &QWidget::customContextMenuRequested, this, &TListEditForm::PopupMenuPopup);
    connect(view->header(), &QHeaderView::sectionClicked, this, &TListEditForm::ListViewForEditColumnClick);
    connect(view, &QAbstractItemView::clicked, this, [this] {
        if (editing_) SetEditingState(true);
    });
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TListEditForm::UpdateCountLabel);
    view->OnEditing = [this](bool on) { SetEditingState(!on); };
    model_->OnEdited = [this](int row, const QString& text) { ListViewForEditEdited(row, text); };
    view->SetDragHandlers({[this](const QPoint& pos) { DragStart(pos); },
                           [this](const QPoint& pos, Qt::KeyboardModifiers m) { DragOver(pos, m); },
                           [this](const QPoint& pos) { DragDrop(pos); },
                           [this] { EndDrag(); }});
    view->installEventFilter(this);
    setAcceptDrops(true);

    // Settings are read before ApplyMode, which may load a library and fills the table.
    ReadSettings();
    ApplyMode();
    UpdateCountLabel();
}

TListEditForm::~TListEditForm() { FormDestroy(); }

void TListEditForm::FormDestroy()
{
    // It runs once, even though the destructor calls it after any earlier call.
    if (destroyed_) return;
    destroyed_ = true;
    timer_->stop();
    WriteSettings();
    // The view lets go of the model before the window's members are destroyed.
    ui_->ListViewForEdit->setModel(nullptr);
}

void TListEditForm::ApplyMode()
{
    const int mode = rows_.Mode();
    static const char* const captions[] = {"リスト編集", "ライブラリ", "フォルダ"};
    // The caption is chosen by mode, clamped to the three known ones, so a mode of 5 shows the
    // third. insertCaption_ adds the insert note and is shown by ShowCaption(true).
    normalCaption_ = QString::fromUtf8(captions[std::clamp(mode, 0, 2)]);
    insertCaption_ = normalCaption_ + QStringLiteral(" 先頭に挿入");
    // Both library modes allow editing in place and renaming, hide the commands that only make
    // sense for play lists, and load their library file now.
    if (mode != TListEditRows::kPlayList) {
        model_->SetEditable(true);
        ui_->MiEditList->setVisible(true);
        ui_->MiRename->setVisible(true);
        for (QAction* a : {ui_->AcSaveToNew, ui_->AcNewList, ui_->AcOpenList, ui_->AcToPlayList, ui_->miShuffle})
            a->setVisible(false);
        SetItemCaption(ui_->AcEditList, QStringLiteral("再生中のリストを追加"));
        const TLibraryFile file = TLibraryFile::InListFiles(
            mode == TListEditRows::kLibrary ? TLibraryFile::kLibrary : TLibraryFile::kFolderLibrary);
        libraryPath_ = file.Path();
        rows_.LoadLibrary(file);
    }
    // The folder library also hides adding from the player, and its add command adds folders
    // instead.
    if (mode == TListEditRows::kFolderLibrary) {
        for (QAction* a : {ui_->AcEditList, ui_->AcAddPlayingFile, ui_->AcAddAllFiles}) a->setVisible(false);
        SetItemCaption(ui_->AcOpenFile, QStringLiteral("フォルダを追加"));
    }
    // A fresh load is not a change to save.
    rows_.Modified = false;
    setWindowTitle(normalCaption_);
    Reload();
}

// ---- settings ----

void TListEditForm::ReadSettings()
{
    TWindowPlacement(kListEditerKey, QRect(100, 100, 462, 324)).Restore(this);
    const RegKey key = RegKey::Open(HKEY_CURRENT_USER, kListEditerKey, KEY_READ);
    HKEY k = key ? key.get() : nullptr;
    // Each value falls back to its default when the key or the value is missing.
    auto dword = [k](const char* name, DWORD def) { return k ? RegReadDword(k, name, def) : def; };
    TListEditView* view = ui_->ListViewForEdit;
    // The title column is at least 50 wide, and the artist column is always hidden.
    view->setColumnWidth(TListEditModel::ColumnTitle, std::max<int>(50, static_cast<int>(dword("TitleWidth", 130))));
    view->setColumnWidth(TListEditModel::ColumnKind, static_cast<int>(dword("KindWidth", 50)));
    view->setColumnWidth(TListEditModel::ColumnArtist, 0);
    view->setColumnWidth(TListEditModel::ColumnPath, static_cast<int>(dword("PathWidth", 150)));

    QFont font = view->font();
    QString name;
    // At most 32 characters of the font name are read; an empty name keeps the view's family.
    if (k && RegReadString(k, "Font", &name, 32) == ERROR_SUCCESS && !name.isEmpty()) font.setFamily(name);
    // The point size is at least 1 and 9 by default. The colour defaults to 0, which is black.
    font.setPointSize(std::max<int>(1, static_cast<int>(dword("FontSize", 9))));
    fontColor_ = dword("FontColor", 0);
    fontCharset_ = dword("FontCharset", 128);
    DWORD type = 0;
    char style[64] = {};
    // One byte of the buffer stays zero, so the text read always ends.
    DWORD size = sizeof(style) - 1;
    if (k && RegQueryValueEx(k, "FontStyle", nullptr, &type, reinterpret_cast<BYTE*>(style), &size) == ERROR_SUCCESS &&
        type == REG_BINARY) {
        // The style is stored as a text of names, so "[fsBold,fsItalic]" gives a bold italic font.
        // A value that is not binary keeps the view's style.
        const QString set = QString::fromLatin1(style);
        font.setBold(set.contains(QLatin1String("fsBold")));
        font.setItalic(set.contains(QLatin1String("fsItalic")));
        font.setUnderline(set.contains(QLatin1String("fsUnderline")));
        font.setStrikeOut(set.contains(QLatin1String("fsStrikeOut")));
    }
    // Grid and icons are on when nothing is stored.
    ui_->AcShowGrid->setChecked(k ? RegReadBool(k, "Grid", true) : true);
    ui_->miShowIcon->setChecked(k ? RegReadBool(k, "ShowIcons", true) : true);
    ApplyListFont(font);
    // Applies the icon choice just read.
    miShowIconClick();
}

void TListEditForm::WriteSettings()
{
    const TListEditView* view = ui_->ListViewForEdit;
    // Placement and column widths are kept only from an unmaximized window; the font and the
    // switches are always written.
    if (!isMaximized()) {
        TWindowPlacement(kListEditerKey, QRect(100, 100, 462, 324)).Save(this);
    }
    const RegKey key = RegKey::Create(HKEY_CURRENT_USER, kListEditerKey, KEY_WRITE);
    if (!key) return;
    if (!isMaximized()) {
        RegWriteDword(key.get(), "TitleWidth", static_cast<DWORD>(view->columnWidth(TListEditModel::ColumnTitle)));
        RegWriteDword(key.get(), "KindWidth", static_cast<DWORD>(view->columnWidth(TListEditModel::ColumnKind)));
        RegWriteDword(key.get(), "PathWidth", static_cast<DWORD>(view->columnWidth(TListEditModel::ColumnPath)));
    }
    const QFont font = view->font();
    // The name is cut to 31 characters, so the 32-character read in ReadSettings takes all of it.
    RegWriteString(key.get(), "Font", font.family().left(31));
    RegWriteDword(key.get(), "FontSize", static_cast<DWORD>(std::max(1, font.pointSize())));
    RegWriteDword(key.get(), "FontColor", fontColor_);
    RegWriteDword(key.get(), "FontCharset", fontCharset_);
    QStringList set;
    if (font.bold()) set << QStringLiteral("fsBold");
    if (font.italic()) set << QStringLiteral("fsItalic");
    if (font.underline()) set << QStringLiteral("fsUnderline");
    if (font.strikeOut()) set << QStringLiteral("fsStrikeOut");
    // Bold and underline, for example, give "[fsBold,fsUnderline]" plus a zero byte, stored as
    // binary in the form ReadSettings reads. No style gives "[]".
    const QByteArray style = (QLatin1Char('[') + set.join(QLatin1Char(',')) + QLatin1Char(']')).toLatin1() + '\0';
    RegSetValueEx(key.get(), "FontStyle", 0, REG_BINARY, reinterpret_cast<const BYTE*>(style.constData()),
                  static_cast<DWORD>(style.size()));
    RegWriteBool(key.get(), "Grid", ui_->AcShowGrid->isChecked());
    RegWriteBool(key.get(), "ShowIcons", ui_->miShowIcon->isChecked());
}

void TListEditForm::ApplyListFont(const QFont& font)
{
    TListEditView* view = ui_->ListViewForEdit;
    view->setFont(font);
    QPalette palette = view->palette();
    // fontColor_ is kept as 0x00BBGGRR, with red in the low byte, so 0x0000FF draws red text.
    palette.setColor(QPalette::Text,
                     QColor(fontColor_ & 0xFF, (fontColor_ >> 8) & 0xFF, (fontColor_ >> 16) & 0xFF));
    view->setPalette(palette);
    // The grid style sheet is set again after the font and palette change.
    AcShowGridExecute();
}

void TListEditForm::AcShowGridExecute()
{
    // The table draws no lines of its own: the cells get a right and a bottom
    // border. A style sheet on the items needs the selection's colours said
    // too, or selected text is drawn in the unselected colour.
    QString sheet = QStringLiteral(
        "QTreeView::item:selected { background: palette(highlight); color: palette(highlighted-text); }");
    if (ui_->AcShowGrid->isChecked())
        sheet += QStringLiteral(" QTreeView::item { border-right: 1px solid palette(midlight);"
                                " border-bottom: 1px solid palette(midlight); }");
    ui_->ListViewForEdit->setStyleSheet(sheet);
}

// ---- closing ----

void TListEditForm::closeEvent(QCloseEvent* event)
{
    // A load that runs ends first (its rows are not taken); the window
    // closes once it has.
    if (loader_) {
        closeAfterLoad_ = true;
        loader_->Cancel();
        event->ignore();
        return;
    }
    // closing_ is set while FormClose's question is open, so a second close in the meantime is
    // refused.
    if (closing_ || !FormClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool TListEditForm::FormClose()
{
    // An empty play list that was never saved closes without asking, even when it has changed.
    const bool neverSavedEmpty =
        rows_.Mode() == TListEditRows::kPlayList && listPath_.isEmpty() && rows_.Count() == 0;
    if (rows_.Modified && !neverSavedEmpty) {
        closing_ = true;
        const int answer = MessageBox(this, QStringLiteral("変更を保存しますか?"), QStringLiteral("確認"),
                                      MB_YESNOCANCEL | MB_ICONQUESTION | MB_TOPMOST);
        // The edits are never lost: a save that did not happen keeps the window.
        const bool stay = answer == IDCANCEL || (answer == IDYES && !AcSaveListExecute());
        closing_ = false;
        if (stay) return false;
    }
    // Any drag in progress ends before the notice tells the host which editor closed.
    EndDrag();
    host_.PostToolNotice(ToolNotice::ListEditorClosed,
                         rows_.Mode() == TListEditRows::kPlayList ? kPlayListEditor : kLibraryEditor);
    return true;
}

void TListEditForm::Warn(const QString& text, unsigned icon)
{
    MessageBox(this, text, QStringLiteral("情報"), icon | MB_TOPMOST);
}

// ---- opening and saving ----

void TListEditForm::OpenListFile(const QString& path)
{
    // Nothing opens while a load runs.
    if (loader_) return;
    const int kind = ListKindForExtension(GetFileExtension(path));
    // Only kinds 0 and 1 from ListKindForExtension count as list files here.
    if (kind != 0 && kind != 1) {
        Warn(QStringLiteral("リストファイルではありません"), MB_ICONEXCLAMATION);
        return;
    }
    if (rows_.Mode() == TListEditRows::kLibrary) {
        // The library takes the list as one entry; that is a change to save.
        rows_.AddListItem(path);
        rows_.Modified = true;
        Reload();
        return;
    }
    // A failed or cancelled load keeps the rows, the path and the caption as they were. Otherwise
    // the columns get their captions back, and the file becomes the list's path with no changes
    // pending.
    if (!LoadRows(TListEditRows::ListFileEntries(path))) return;
    RestoreColumnCaptions();
    listPath_ = path;
    rows_.Modified = false;
    ShowCaption(false);
    Reload();
}

void TListEditForm::ShowCaption(bool insert)
{
    if (insert)
        setWindowTitle(insertCaption_);
    else if (!listPath_.isEmpty())
        setWindowTitle(normalCaption_ + QStringLiteral(" - ") + QFileInfo(listPath_).fileName());
    else
        setWindowTitle(normalCaption_);
}

bool TListEditForm::AcSaveListExecute()
{
    // The library modes save to their own file without asking. The result is true only when the
    // file was written, which FormClose relies on.
    if (rows_.Mode() != TListEditRows::kPlayList) {
        if (!rows_.SaveLibrary(TLibraryFile(libraryPath_))) {
            Warn(QStringLiteral("保存できませんでした。"), MB_ICONEXCLAMATION);
            return false;
        }
        rows_.Modified = false;
        return true;
    }
    // An empty play list is never written.
    if (rows_.Count() == 0) {
        Warn(QStringLiteral("リストが空です"), MB_ICONEXCLAMATION);
        return false;
    }
    // A list that was never saved asks for a path; an empty answer saves nothing.
    const QString path = listPath_.isEmpty() ? AskSavePath() : listPath_;
    return !path.isEmpty() && SaveTo(path);
}

bool TListEditForm::AcSaveToNewExecute()
{
    if (rows_.Count() == 0) {
        Warn(QStringLiteral("リストが空です"), MB_ICONEXCLAMATION);
        return false;
    }
    // This always asks, even when the list already has a path.
    const QString path = AskSavePath();
    return !path.isEmpty() && SaveTo(path);
}

bool TListEditForm::SaveTo(const QString& path)
{
    if (!rows_.WriteListFile(path)) {
        Warn(QStringLiteral("保存できませんでした。"), MB_ICONEXCLAMATION);
        return false;
    }
    // Only a file that was written becomes the list's path and shows in the caption.
    listPath_ = path;
    rows_.Modified = false;
    ShowCaption(false);
    return true;
}

QString TListEditForm::AskSavePath()
{
    dialogs::FileDialogCall call;
    call.kind = dialogs::FileDialogCall::Save;
    call.filter = kListFilter;
    call.defaultExtension = QStringLiteral("zol");
    call.overwritePrompt = true;
    // The dialog starts in the current list's folder.
    if (!listPath_.isEmpty()) call.directory = QFileInfo(listPath_).absolutePath();
    // SaveDialogTypeChange: the default extension follows the chosen type.
    call.onTypeChange = [](int index) { return index == 2 ? QStringLiteral("m3u") : QStringLiteral("zol"); };
    call.onShow = [this](QWidget* dialog) { OpenDialogShow(dialog); };
    // The host is told about the dialog for as long as it is open, as the other file dialogs here
    // do.
    host_.SetDialogOpen(true);
    const dialogs::FileDialogResult result = dialogs::RunFileDialog(this, call);
    host_.SetDialogOpen(false);
    if (!result.accepted || result.paths.isEmpty()) return QString();
    QString path = result.paths.first();
    // A name without an extension gets the chosen type's: "mylist" with the M3U type (index 2)
    // becomes "mylist.m3u", and with any other type "mylist.zol".
    if (GetFileExtension(path).isEmpty()) path += result.filterIndex == 2 ? QStringLiteral(".m3u") : QStringLiteral(".zol");
    return path;
}

void TListEditForm::OpenDialogShow(QWidget* dialog) { TWindowPlacement::CentreOver(dialog, this); }

void TListEditForm::AcNewListExecute()
{
    // The rows and the path are cleared, and the caption goes back to the plain one.
    rows_.ResetRows();
    listPath_.clear();
    RestoreColumnCaptions();
    ShowCaption(false);
    Reload();
}

void TListEditForm::AcOpenListExecute()
{
    dialogs::FileDialogCall call;
    call.kind = dialogs::FileDialogCall::Open;
    // The first type holds both patterns, followed by each one on its own.
    call.filter = QStringLiteral("リストファイル|*.zol;*.m3u|") + kListFilter;
    call.onShow = [this](QWidget* dialog) { OpenDialogShow(dialog); };
    host_.SetDialogOpen(true);
    const dialogs::FileDialogResult result = dialogs::RunFileDialog(this, call);
    host_.SetDialogOpen(false);
    if (result.accepted && !result.paths.isEmpty()) OpenListFile(result.paths.first());
}

void TListEditForm::AcOpenFileExecute()
{
    // The folder library adds folders, one at a time.
    if (rows_.Mode() == TListEditRows::kFolderLibrary) {
        ChooseFolderRow();
        return;
    }
    dialogs::FileDialogCall call;
    call.kind = dialogs::FileDialogCall::OpenMany;
    call.title = QStringLiteral("ファイルを追加");
    // The media type's pattern is the host's extension list.
    call.filter = QStringLiteral("メディア ファイル|") + host_.ReadExtensionList() + QStringLiteral("|すべてのファイル|*");
    call.onShow = [this](QWidget* dialog) { OpenDialogShow(dialog); };
    host_.SetDialogOpen(true);
    const dialogs::FileDialogResult result = dialogs::RunFileDialog(this, call);
    host_.SetDialogOpen(false);
    if (!result.accepted || result.paths.isEmpty()) return;
    // Each path is added as its type decides. A cancel adds nothing and leaves Modified as it was.
    for (const QString& path : result.paths) rows_.AddPathByType(path);
    rows_.Modified = true;
    Reload();
}

void TListEditForm::ChooseFolderRow()
{
    dialogs::FileDialogCall call;
    call.kind = dialogs::FileDialogCall::Folder;
    call.title = QStringLiteral("追加するフォルダを選択してください。");
    call.onShow = [this](QWidget* dialog) { OpenDialogShow(dialog); };
    host_.SetDialogOpen(true);
    const dialogs::FileDialogResult result = dialogs::RunFileDialog(this, call);
    host_.SetDialogOpen(false);
    // A cancel, or a folder that does not exist, adds nothing.
    if (!result.accepted || result.paths.isEmpty() || !IsExistingFolder(result.paths.first())) return;
    const QString path = result.paths.first();
    const QString name = QFileInfo(path).fileName();
    // A folder with no last name, such as the root "/", is named by its path.
    rows_.AddFolderRow(path, name.isEmpty() ? path : name);
    rows_.Modified = true;
    Reload();
}

void TListEditForm::AddDroppedPaths(const QStringList& paths)
{
    // Drops are ignored while a load runs.
    if (paths.isEmpty() || loader_) return;
    for (QString path : paths) {
        // A shortcut (a symbolic link or a link file) brings its target, when that exists.
        QString target;
        if (ResolveShortcut(path, &target)) {
            // A shortcut whose target is gone is skipped.
            if (!IsExistingFile(target) && !IsExistingFolder(target)) continue;
            path = target;
        }
        // Files are added in every mode and folders only in the library modes; anything else is
        // skipped.
        if (IsExistingFile(path)) {
            rows_.AddPathByType(path);
        } else if (rows_.Mode() != TListEditRows::kPlayList && IsExistingFolder(path)) {
            const QString name = QFileInfo(path).fileName();
            rows_.AddFolderRow(path, name.isEmpty() ? path : name);
        }
    }
    // Modified is set even when nothing was added.
    rows_.Modified = true;
    Reload();
}

bool TListEditForm::LoadRows(const QStringList& paths)
{
    TRowMaker maker(paths, rows_.ReadsId3v2());
    // loader_ points at the maker only while Wait runs; closeEvent and OpenListFile check it.
    loader_ = &maker;
    LockForLoad(true);
    // The bar shows once the load has taken a moment: a short list does not flash it.
    QTimer progress;
    progress.setInterval(100);
    connect(&progress, &QTimer::timeout, this, [this, &maker] {
        // The maximum is at least 1, so a total of 0 gives the range 0–1 rather than 0–0.
        loadProgress_->setRange(0, std::max(maker.Total(), 1));
        loadProgress_->setValue(maker.Made());
        loadProgressItem_->setVisible(true);
    });
    progress.start();
    const bool made = maker.Wait();
    progress.stop();
    LockForLoad(false);
    loader_ = nullptr;
    // Only a finished load replaces the rows; a cancelled one leaves the old rows in place.
    if (made) rows_.ReplaceRows(maker.TakeItems());
    if (closeAfterLoad_) {
        closeAfterLoad_ = false;
        // Once the command that loaded has returned.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    return made;
}

void TListEditForm::LockForLoad(bool locked)
{
    if (locked) {
        // Every command waits; the table keeps showing the rows it had.
        lockedActions_.clear();
        for (QAction* a : findChildren<QAction*>()) {
            // Widget actions and actions that are already disabled are passed over, so unlocking
            // enables exactly the ones locking disabled.
            if (qobject_cast<QWidgetAction*>(a) || !a->isEnabled()) continue;
            a->setEnabled(false);
            lockedActions_ << a;
        }
        ui_->ListViewForEdit->setEnabled(false);
        setCursor(Qt::BusyCursor);
        return;
    }
    for (QAction* a : lockedActions_) a->setEnabled(true);
    lockedActions_.clear();
    ui_->ListViewForEdit->setEnabled(true);
    unsetCursor();
    // The progress bar is hidden again whether or not it showed.
    loadProgressItem_->setVisible(false);
}

// ---- handing over to the player ----

void TListEditForm::AcToPlayListExecute()
{
    if (rows_.Count() == 0) {
        Warn(QStringLiteral("ファイルがありません。"), MB_ICONEXCLAMATION);
        return;
    }
    host_.CloseMedia();
    host_.UpdateControlsForMedia(false);
    for (const TFileItem& item : rows_.Items()) {
        // Addresses, existing files and existing folders go to the host; missing entries are
        // passed over silently.
        if (IsAddress(item.Path) || IsExistingFile(item.Path) || IsExistingFolder(item.Path))
            host_.AddPathOrPlayList(item.Path);
    }
    // The opened path is the list file's path, which is empty for a list that was never saved.
    host_.SetOpenedPath(listPath_);
    host_.SetListIndex(0);
    // Playback starts from the first item when anything was added; otherwise the host shows its
    // notice.
    if (!host_.PlayList().IsEmpty())
        host_.PlayListItem(true, false);
    else
        host_.ShowNoFileNotice();
}

void TListEditForm::AcEditListExecute()
{
    // Opens the list file the host has open. In library mode, that file becomes one entry.
    if (host_.PlayList().IsEmpty() || HostBusy(host_)) return;
    OpenListFile(host_.OpenedPath());
}

void TListEditForm::AcAddPlayingFileExecute()
{
    // A valid current index in the host's list is required.
    if (HostBusy(host_) || !host_.PlayList().IsValidIndex(host_.ListIndex())) return;
    rows_.AddListItem(host_.PlayList().Item(host_.ListIndex()).Path);
    rows_.Modified = true;
    Reload();
}

void TListEditForm::AcAddAllFilesExecute()
{
    if (HostBusy(host_) || host_.PlayList().IsEmpty()) return;
    const TPlayListModel& list = host_.PlayList();
    // Every item of the host's list is added, in order.
    for (int i = 0; i < list.Count(); ++i) rows_.AddListItem(list.Item(i).Path);
    rows_.Modified = true;
    Reload();
}

// ---- the other windows ----

void TListEditForm::AcCapDlgExecute()
{
    // Nothing happens while Alt, Ctrl or Shift is held.
    if (QGuiApplication::queryKeyboardModifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)) return;
    host_.MiCaptureClick();
}

void TListEditForm::AcFileDlgExecute() { host_.MiFileBrowserClick(); }

// This window's own command closes it.
void TListEditForm::AcListDlgExecute() { close(); }

void TListEditForm::AcChangeWindowExecute()
{
    // The capture window takes the focus when it can; otherwise the main window does.
    if (!host_.FocusToolWindow(TToolWindow::Capture)) host_.FocusMainWindow();
}

void TListEditForm::N8Click() { host_.KeepPointerVisible(); }
