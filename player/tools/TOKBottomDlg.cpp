/*
 * Runs the player's options dialog. The constructor builds the decoder drop-downs, then the option
 * sheets that use them, gives the sheets the mixer's device names before they are constructed, and
 * connects one tab button per page and every button handler. `ui_`, `sheets_` and `decoders_` are
 * shared by all handlers. The handlers open sub-dialogs, write one registry value, delete bookmark
 * files, reset the DVD check boxes and keep dependent controls enabled or exclusive. Pressing OK
 * hands the values to the sheets before the dialog closes.
 */
#include "player/tools/TOKBottomDlg.h"

#include "common/Reghelp.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/filedialogs.h"
#include "platform/mixer/mixer.h"
#include "platform/paths/paths.h"
#include "player/tools/DecoderLists.h"
#include "player/tools/DropDownCombo.h"
#include "player/tools/OptionSheets.h"
#include "player/tools/TDlgFind.h"
#include "player/tools/THotKeyDlg.h"
#include "player/tools/ToolHost.h"
#include "player/tools/WindowPlacement.h"
#include "player/units/Zodlg.h"
#include "ui_TOKBottomDlg.h"

#include <QColorDialog>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

// The key whose EmulationOnly value btnEnableOverlayClick sets to 0.
const char kDirectDrawKey[] = "SOFTWARE\\Microsoft\\DirectDraw";

// The library object lives only for this call. The named entry is looked up as a ShowDialogProc
// and called when found; when it is missing, nothing happens.
void CallZodlg(const char* name)
{
    TZodlgLibrary library;
    if (auto show = library.Find<ShowDialogProc>(name)) show();
}

// Pairs a page with its button by name: a page whose objectName is "Sheet1" pairs with the button
// "TabSheet1". Returns null when no such button exists.
QPushButton* TabButton(QWidget* dialog, QWidget* sheet)
{
    return dialog->findChild<QPushButton*>(QStringLiteral("Tab") + sheet->objectName());
}

}  // namespace

// Looks one level deep: in each subfolder of root it removes the .rsm and .bmk files, then tries
// to remove the folder. Files lying directly in root are not touched. Returns false if any removal
// failed, including a folder that still holds other files or subfolders; returns true for a
// missing or empty root.
bool DeleteBookmarkFolders(const QString& root)
{
    bool all = true;
    const QFileInfoList folders = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& folder : folders) {
        // A link may lead anywhere: it is neither entered nor removed.
        if (folder.isSymLink()) continue;
        QDir disc(folder.absoluteFilePath());
        const QFileInfoList files = disc.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QFileInfo& file : files) {
            if (file.isSymLink()) continue;
            // Lower-cased, so "Disc.BMK" matches as well.
            const QString extension = GetFileExtension(file.fileName()).toLower();
            if (extension != QLatin1String("rsm") && extension != QLatin1String("bmk")) continue;
            if (!QFile::remove(file.absoluteFilePath())) all = false;
        }
        // rmdir removes only an empty folder, so a folder that kept any non-bookmark file stays in
        // place.
        if (!QDir().rmdir(folder.absoluteFilePath())) all = false;
    }
    return all;
}

TOKBottomDlg::TOKBottomDlg(QWidget* owner, IToolHost* host, IOptionsHost& options)
    : QDialog(owner), ui_(std::make_unique<Ui::TOKBottomDlg>()), host_(host), options_(options)
{
    ui_->setupUi(this);
    Ui::TOKBottomDlg& f = *ui_;
    // A dialog border: the sheets are laid out for this size alone.
    setFixedSize(size());
    // The array index is the decoder kind used by DropDown and Change below, so this order must
    // match TDecoderLists' kinds.
    const std::array<QComboBox*, TDecoderLists::kKinds> lists{f.CmbMpeg1V, f.CmbMpeg1A, f.CmbMpeg2V,   f.CmbMpeg2A,
                                                             f.CmbDVDVideo, f.CmbDVDAudio, f.CmbMpeg1Cap, f.CmbMpeg2Cap};
    // Made before `sheets_`, which takes `*decoders_` by reference.
    decoders_ = std::make_unique<TDecoderLists>(lists, f.CheckBox3, f.ComboAudio, this);
    sheets_ = std::make_unique<TOptionSheets>(f, options_, *decoders_, this);
    QStringList mixers;
    for (const std::string& name : mixer::AlsaBackend()->DeviceNames()) mixers << QString::fromStdString(name);
    sheets_->SetMixerNames(mixers);
    sheets_->Construct();

    // Tab i opens page i through TOptionSheet(i), so the order of the pages must follow the enum.
    // Pages without a button get no connection.
    for (int i = 0; i < f.PageControl1->count(); ++i) {
        QPushButton* tab = TabButton(this, f.PageControl1->widget(i));
        if (!tab) continue;
        // The rows of tabs share their width by the captions' lengths, as
        // the rows of a tab control do: no caption is cut.
        tab->setMinimumWidth(tab->fontMetrics().horizontalAdvance(tab->text()) + 8);
        // `i` is captured by value, so each button keeps its own page.
        connect(tab, &QPushButton::clicked, this, [this, i] { ShowSheet(TOptionSheet(i)); });
    }
    for (int kind = 0; kind < TDecoderLists::kKinds; ++kind) {
        // The cast relies on every combo in the form being a TDropDownCombo.
        auto* list = static_cast<TDropDownCombo*>(lists[kind]);
        list->onDropDown = [this, kind] { decoders_->DropDown(kind); };
        connect(list, &QComboBox::activated, this, [this, kind] { decoders_->Change(kind); });
    }
    connect(f.CheckBox3, &QCheckBox::clicked, this, [this] { decoders_->ShowAllClick(); });
    connect(f.OKBtn, &QPushButton::clicked, this, &TOKBottomDlg::OKBtnClick);
    connect(f.btnSerch, &QPushButton::clicked, this, &TOKBottomDlg::btnSerchClick);
    connect(f.btnKey, &QPushButton::clicked, this, &TOKBottomDlg::btnKeyClick);
    connect(f.BtnFile, &QPushButton::clicked, this, &TOKBottomDlg::BtnFileClick);
    connect(f.BtnColor, &QPushButton::clicked, this, &TOKBottomDlg::BtnColorClick);
    connect(f.Button6, &QPushButton::clicked, this, &TOKBottomDlg::Button6Click);
    connect(f.btnEnableOverlay, &QPushButton::clicked, this, &TOKBottomDlg::btnEnableOverlayClick);
    connect(f.BtnDelBM, &QPushButton::clicked, this, &TOKBottomDlg::BtnDelBMClick);
    connect(f.BtnDefault, &QPushButton::clicked, this, &TOKBottomDlg::BtnDefaultClick);
    connect(f.BtnSelectOpenList, &QPushButton::clicked, this, &TOKBottomDlg::BtnSelectOpenListClick);
    connect(f.BtnDecpro, &QPushButton::clicked, this, &TOKBottomDlg::BtnDecproClick);
    connect(f.Button1, &QPushButton::clicked, this, &TOKBottomDlg::Button1Click);
    connect(f.BtnCDDB, &QPushButton::clicked, this, &TOKBottomDlg::BtnCDDBClick);
    connect(f.CbResumeFile, &QCheckBox::clicked, this, &TOKBottomDlg::CbResumeFileClick);
    connect(f.CbOpenSpecificFile, &QCheckBox::clicked, this, &TOKBottomDlg::CbOpenSpecificFileClick);
    connect(f.CbDvdGraphBuilder, &QCheckBox::clicked, this, &TOKBottomDlg::CbDvdGraphBuilderClick);
    connect(f.ComboDVDRenderer, &QComboBox::activated, this, &TOKBottomDlg::ComboDVDRendererChange);
    // The renderers that are not installed read grey in the DVD list.
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    // Items 1 and 2 are the VMR-7 and VMR-9 renderers. Greying only colours them;
    // ComboDVDRendererChange undoes picking one.
    if (!sheets_->Vmr7Registered()) f.ComboDVDRenderer->setItemData(1, grey, Qt::ForegroundRole);
    if (!sheets_->Vmr9Registered()) f.ComboDVDRenderer->setItemData(2, grey, Qt::ForegroundRole);
    ShowSheet(TOptionSheet::Display);
}

TOKBottomDlg::~TOKBottomDlg() = default;

// Switches the page by its enum index, marks that page's tab button checked when there is one,
// then tells the sheets which sheet is shown.
void TOKBottomDlg::ShowSheet(TOptionSheet sheet)
{
    QWidget* page = ui_->PageControl1->widget(int(sheet));
    ui_->PageControl1->setCurrentWidget(page);
    if (QPushButton* tab = TabButton(this, page)) tab->setChecked(true);
    sheets_->Show(sheet);
}

// The sheets store their values before accept(). Any other way of closing skips Ok.
void TOKBottomDlg::OKBtnClick()
{
    sheets_->Ok();
    accept();
}

void TOKBottomDlg::btnSerchClick()
{
    TDlgFind dialog(this);
    dialog.exec();
}

// Does nothing without a host. The shortcut keys are reloaded only when the dialog was accepted
// and reports changed keys.
void TOKBottomDlg::btnKeyClick()
{
    if (!host_) return;
    THotKeyDlg dialog(*host_, this);
    if (dialog.exec() == QDialog::Accepted && dialog.KeysChanged()) host_->LoadShortcutKeys();
}

// The extension list cache of the options host is cleared only when ShowExtDlg exists and returns
// true.
void TOKBottomDlg::BtnFileClick()
{
    TZodlgLibrary library;
    auto show = library.Find<ShowExtDlgProc>("ShowExtDlg");
    if (show && show()) options_.ClearExtensionListCache();
}

// The colour lives in Shape1's dynamic "color" property. The style sheet only displays it, and a
// cancelled dialog leaves both unchanged.
void TOKBottomDlg::BtnColorClick()
{
    QColorDialog dialog(ui_->Shape1->property("color").value<QColor>(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    const QColor c = dialog.selectedColor();
    ui_->Shape1->setProperty("color", c);
    ui_->Shape1->setStyleSheet(QStringLiteral("background: %1;").arg(c.name()));
}

// The folder picker starts at the edit's path. Separators are converted to Qt's form going in and
// back to native form coming out.
void TOKBottomDlg::Button6Click()
{
    dialogs::FileDialogCall call;
    call.kind = dialogs::FileDialogCall::Folder;
    call.title = QStringLiteral("保存先のフォルダを選択してください。");
    call.directory = QDir::fromNativeSeparators(ui_->EdtPictureFolder->text());
    const dialogs::FileDialogResult result = dialogs::RunFileDialog(this, call);
    if (result.accepted && !result.paths.isEmpty()) ui_->EdtPictureFolder->setText(QDir::toNativeSeparators(result.paths.first()));
}

// Sets EmulationOnly to 0 under HKEY_LOCAL_MACHINE, which needs write access to that key. The
// warning and this button are hidden only on success, and a message reports either outcome.
void TOKBottomDlg::btnEnableOverlayClick()
{
    bool done = false;
    if (const RegKey key = RegKey::Open(HKEY_LOCAL_MACHINE, kDirectDrawKey, KEY_WRITE))
        done = RegWriteDword(key.get(), "EmulationOnly", 0);
    if (done) {
        ui_->WarningText->hide();
        ui_->btnEnableOverlay->hide();
    }
    MessageBox(this, done ? QStringLiteral("Overlay を有効にしました。") : QStringLiteral("Overlay を有効に出来ませんでした。"),
               QStringLiteral("情報"), MB_ICONINFORMATION | MB_TOPMOST);
}

// Asks first and gives up unless the answer is Yes. An empty user data path also stops here.
// BookmarksDeleted is called even when some deletions failed; only then is the extra message
// shown.
void TOKBottomDlg::BtnDelBMClick()
{
    if (MessageBox(this, QStringLiteral("すべてのブックマークとレジューム用ファイルを削除します。\nよろしいですか?"),
                   QStringLiteral("確認"), MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
        return;
    const QString data = UserDataFolderPath();
    if (data.isEmpty()) return;
    const bool all = DeleteBookmarkFolders(data + QStringLiteral("Bookmark/"));
    options_.BookmarksDeleted();
    if (!all)
        MessageBox(this, QStringLiteral("削除できないファイルまたはフォルダがありました。"), QStringLiteral("情報"),
                   MB_ICONINFORMATION | MB_TOPMOST);
}

// setChecked does not emit clicked, so CbDvdGraphBuilderClick is called at the end to bring the
// renderer options' enabled state in line with the reset box.
void TOKBottomDlg::BtnDefaultClick()
{
    Ui::TOKBottomDlg& f = *ui_;
    f.CBAutoresize->setChecked(true);
    f.ChDVDResume->setChecked(true);
    f.CbDVDStretch->setChecked(false);
    f.CbDvdGraphBuilder->setChecked(false);
    f.CbVMR7Color->setChecked(true);
    f.ChVMR9Windowed->setChecked(false);
    f.ChbVMRSupported->setChecked(true);
    f.ChDVDAudioFfRw->setChecked(false);
    CbDvdGraphBuilderClick();
}

// The filter uses the "name|patterns|name|patterns" form, with the media extensions read from the
// options host. The picker is centred over this dialog when it shows.
void TOKBottomDlg::BtnSelectOpenListClick()
{
    dialogs::FileDialogCall call;
    call.kind = dialogs::FileDialogCall::Open;
    call.title = QStringLiteral("復元するファイルの選択");
    call.filter = QStringLiteral("メディア ファイル|") + options_.ReadExtensionList() +
                  QStringLiteral("|リスト ファイル|*.zol;*.m3u|すべてのファイル|*.*");
    // OpenDialogShow: over the options dialog, inside its monitor's work area.
    call.onShow = [this](QWidget* dialog) { TWindowPlacement::CentreOver(dialog, this); };
    const dialogs::FileDialogResult result = dialogs::RunFileDialog(this, call);
    if (result.accepted && !result.paths.isEmpty()) ui_->EdtOpenFileName->setText(result.paths.first());
}

// The menu pops up at the mouse position, not under the button.
void TOKBottomDlg::BtnDecproClick() { decoders_->PropertyMenu()->popup(QCursor::pos()); }

void TOKBottomDlg::Button1Click() { CallZodlg("ShowParentalCtlDlg"); }

void TOKBottomDlg::BtnCDDBClick() { CallZodlg("ShowCDDBDlg"); }

// Keeps this box and CbOpenSpecificFile exclusive, and enables CbResumePosition while either is
// checked. Unchecking the other box with setChecked emits no clicked signal, so its handler does
// not run. Unchecking this box while the other is also off disables the position box.
void TOKBottomDlg::CbResumeFileClick()
{
    if (ui_->CbResumeFile->isChecked()) {
        ui_->CbResumePosition->setEnabled(true);
        ui_->CbOpenSpecificFile->setChecked(false);
    } else if (!ui_->CbOpenSpecificFile->isChecked()) {
        ui_->CbResumePosition->setEnabled(false);
    }
}

// The mirror of CbResumeFileClick, with the two boxes swapped.
void TOKBottomDlg::CbOpenSpecificFileClick()
{
    if (ui_->CbOpenSpecificFile->isChecked()) {
        ui_->CbResumePosition->setEnabled(true);
        ui_->CbResumeFile->setChecked(false);
    } else if (!ui_->CbResumeFile->isChecked()) {
        ui_->CbResumePosition->setEnabled(false);
    }
}

// The three renderer options are enabled only while CbDvdGraphBuilder is unchecked.
void TOKBottomDlg::CbDvdGraphBuilderClick()
{
    const bool own = !ui_->CbDvdGraphBuilder->isChecked();
    ui_->ChVMR9Windowed->setEnabled(own);
    ui_->CbVMR7Color->setEnabled(own);
    ui_->ChbVMRSupported->setEnabled(own);
}

// Picking a greyed renderer snaps back to item 0. For example, index 2 with VMR-9 unregistered
// becomes 0.
void TOKBottomDlg::ComboDVDRendererChange()
{
    const int index = ui_->ComboDVDRenderer->currentIndex();
    if ((index == 1 && !sheets_->Vmr7Registered()) || (index == 2 && !sheets_->Vmr9Registered()))
        ui_->ComboDVDRenderer->setCurrentIndex(0);
}

// The base event runs first; the dialog is then re-centred over its parent each time it is shown.
void TOKBottomDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    TWindowPlacement::CentreOver(this, parentWidget());
}
