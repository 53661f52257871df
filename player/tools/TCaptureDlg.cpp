/*
 * A capture window that grabs the current video picture, previews it with brightness or
 * red/green/blue correction, and saves it as a BMP or JPEG file or copies it to the clipboard.
 * CaptureFrame prepares the host's graph: it chooses a capture method once into methodInUse_ and
 * asks the host to rebuild the graph when GraphFits says the current graph does not fit.
 * GraphNeeds tells the host what such a rebuilt graph must contain. BtnCaptureClick grabs into
 * picture_ and shows it through ShowPreview; OutputPicture resizes that picture by the chosen
 * size, then corrects it, for saving and copying. The settings go into settings_ and the widgets
 * in the constructor and back in the destructor. Brightness and red share TrackBar1, so each value
 * is kept in its own member.
 */
#include "player/tools/TCaptureDlg.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/filedialogs.h"
#include "platform/keys/keys.h"
#include "platform/media/capture.h"
#include "platform/media/graph.h"
#include "player/tools/PictureFiles.h"
#include "player/tools/ToolHost.h"
#include "player/tools/WindowPlacement.h"
#include "player/units/OpenedItem.h"
#include "player/units/Settings.h"
#include "ui_TCaptureDlg.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QWindow>

namespace {

// Client widths without and with the detail options, then the heights with correction off, with
// brightness only, and with red/green/blue. UpdateCorrectionPanel and CheckBox3Click choose among
// them.
constexpr int kNarrowWidth = 351;
constexpr int kWideWidth = 461;
constexpr int kPlainHeight = 207;
constexpr int kBrightnessHeight = 250;
constexpr int kRgbHeight = 290;

// The normal title; BtnCaptureClick restores it after a failed grab has changed it.
const QString kCaption = QStringLiteral("キャプチャ");

// ComboBox1's list: an item that does not apply to what plays is greyed.
class SizeItemDelegate : public QStyledItemDelegate {
public:
    // Greys the size list's items. Every item is grey when the host has a real control; with a
    // DVD, only item 1 is grey, so items 0 and 2 look normal. Only the colours used for painting
    // change.
    SizeItemDelegate(IToolHost& host, QObject* parent) : QStyledItemDelegate(parent), host_(host) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o(option);
        const bool grey = host_.HasRealControl() || (index.row() == 1 && host_.DvdMode());
        if (grey) {
            const QColor text = o.palette.color(QPalette::Disabled, QPalette::Text);
            // Highlighted text is greyed too, so the item under the mouse also looks unavailable.
            o.palette.setColor(QPalette::Text, text);
            o.palette.setColor(QPalette::HighlightedText, text);
        }
        QStyledItemDelegate::paint(painter, o, index);
    }

private:
    IToolHost& host_;
};

}  // namespace

// LoadSettings runs before PlaceWindow because the place uses settings_.CaptureWindowPosition.
// Until loading_ is cleared at the end, UpdateCorrectionPanel skips pulling the window into the
// work area.
TCaptureDlg::TCaptureDlg(IToolHost& host, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      host_(host),
      ui_(std::make_unique<Ui::TCaptureDlg>())
{
    ui_->setupUi(this);
    // A close only hides the window; the host deletes it after the CaptureClosed notice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The spin box is the edit with its up-down arrows.
    if (auto* edit = ui_->UpDownJpeg->findChild<QLineEdit*>()) edit->setObjectName(QStringLiteral("EditQuality"));
    // The delegate is a child of the list, so it is deleted together with it.
    ui_->ComboBox1->setItemDelegate(new SizeItemDelegate(host_, ui_->ComboBox1));

    connect(ui_->BtnCapture, &QPushButton::clicked, this, &TCaptureDlg::BtnCaptureClick);
    connect(ui_->BtnSavePicture, &QPushButton::clicked, this, &TCaptureDlg::BtnSavePictureClick);
    connect(ui_->BtnCopy, &QPushButton::clicked, this, &TCaptureDlg::BtnCopyClick);
    connect(ui_->ChColor, &QPushButton::clicked, this, &TCaptureDlg::ChColorClick);
    // Toggling the red/green/blue box lays out the correction panel again, just as the colour box
    // does.
    connect(ui_->CheckBox2, &QCheckBox::clicked, this, &TCaptureDlg::ChColorClick);
    connect(ui_->TrackBar1, &QSlider::valueChanged, this, &TCaptureDlg::TrackBar1Change);
    connect(ui_->TrackBar2, &QSlider::valueChanged, this, &TCaptureDlg::TrackBar2Change);
    // Both bars share one slot, which refreshes both labels and the preview.
    connect(ui_->TrackBar3, &QSlider::valueChanged, this, &TCaptureDlg::TrackBar2Change);
    connect(ui_->Button1, &QPushButton::clicked, this, &TCaptureDlg::Button1Click);
    connect(ui_->CheckBox3, &QPushButton::clicked, this, &TCaptureDlg::CheckBox3Click);
    connect(ui_->Button2, &QPushButton::clicked, this, &TCaptureDlg::Button2Click);

    // A wheel turn anywhere over the window belongs to the main window: the
    // lists, bars and the quality box would take it first and change.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    LoadSettings();
    PlaceWindow();
    loading_ = false;
}

TCaptureDlg::~TCaptureDlg()
{
    // The placeholder graph is released, DirectDraw emulation is cleared if this window set it and
    // it is still on, and the settings are saved.
    ReleaseCaptureGraph();
    if (emulationSet_ && ClearDirectDrawEmulation()) emulationSet_ = false;
    StoreSettings();
}

void TCaptureDlg::LoadSettings()
{
    settings_ = TCaptureSettings::Load();
    // An empty capture folder falls back to the pictures folder.
    if (settings_.CaptureFolder.isEmpty()) settings_.CaptureFolder = PicturesFolder();
    ui_->CbNumbering->setChecked(settings_.NumberPictures);
    ui_->CbSynchSave->setChecked(settings_.SynchronousSave);
    ui_->RadioButton1->setChecked(settings_.SaveExtension);
    ui_->RadioButton2->setChecked(!settings_.SaveExtension);
    // The stored quality is clamped into 1..100: 0 becomes 1 and 150 becomes 100.
    ui_->UpDownJpeg->setValue(int(std::clamp<DWORD>(settings_.JpegQuality, 1, 100)));
    // A stored size above 2 falls back to item 0.
    ui_->ComboBox1->setCurrentIndex(settings_.Size <= 2 ? int(settings_.Size) : 0);
    ui_->ChBicubic->setChecked(settings_.Interpolation);
    // A stored Bicubic of 0 picks item 0; any other value picks item 1.
    ui_->ComboBox2->setCurrentIndex(settings_.Bicubic == 0 ? 0 : 1);
    // Brightness and red are kept in members, because TrackBar1 shows only one of them at a time;
    // UpdateCorrectionPanel puts the right one on the bar.
    brightnessValue_ = std::clamp(settings_.Brightness, -100, 100);
    redValue_ = std::clamp(settings_.Red, -100, 100);
    ui_->TrackBar2->setValue(std::clamp(settings_.Green, -100, 100));
    ui_->TrackBar3->setValue(std::clamp(settings_.Blue, -100, 100));
    ui_->CheckBox2->setChecked(settings_.RGBAdjustment);
    ui_->ChColor->setChecked(settings_.ColorAdjustment);
    ui_->CheckBox3->setChecked(settings_.DetailOptions);
    // 0 means that no method has been chosen yet; PrepareCapture chooses one on the first capture.
    methodInUse_ = int(settings_.CaptureMethod);
    // CheckBox3Click sets the width while keeping the current height; UpdateCorrectionPanel then
    // sets both.
    CheckBox3Click();
    UpdateCorrectionPanel();
}

void TCaptureDlg::StoreSettings()
{
    settings_.NumberPictures = ui_->CbNumbering->isChecked();
    settings_.SynchronousSave = ui_->CbSynchSave->isChecked();
    settings_.SaveExtension = ui_->RadioButton1->isChecked();
    settings_.ColorAdjustment = ui_->ChColor->isChecked();
    settings_.RGBAdjustment = ui_->CheckBox2->isChecked();
    settings_.JpegQuality = DWORD(ui_->UpDownJpeg->value());
    settings_.Size = DWORD(ui_->ComboBox1->currentIndex());
    // Brightness and red come from the members, because the bar holds only one of them.
    settings_.Brightness = brightnessValue_;
    settings_.Red = redValue_;
    settings_.Green = ui_->TrackBar2->value();
    settings_.Blue = ui_->TrackBar3->value();
    settings_.DetailOptions = ui_->CheckBox3->isChecked();
    settings_.Interpolation = ui_->ChBicubic->isChecked();
    settings_.Bicubic = DWORD(ui_->ComboBox2->currentIndex());
    // The capture folder, possibly changed by Button2Click, is saved together with the rest.
    settings_.Save();
}

// A fixed size: the user cannot resize the window.
void TCaptureDlg::SetClientSize(int width, int height) { setFixedSize(width, height); }

void TCaptureDlg::PlaceWindow()
{
    const QWidget* main = host_.HostWindow();
    if (!main) return;
    const QRect frame = main->frameGeometry();
    // Before the window is first shown, its frame can be smaller than its size, so the larger of
    // the two is used.
    const QSize own = frameGeometry().size().expandedTo(size());
    TWindowPlacement::MoveInside(this, CaptureWindowPlace(settings_.CaptureWindowPosition, frame, own));
}

// ---- preparing and grabbing ----

void TCaptureDlg::CaptureFrame()
{
    // Any placeholder graph is released first. With neither a graph nor a real control, hr stays
    // S_OK and the capture goes on. On failure, emulation is cleared, the user is told, and the
    // window closes.
    ReleaseCaptureGraph();
    HRESULT hr = S_OK;
    const TOpenedItem& item = host_.Item();
    if (media::FilterGraph* graph = host_.Graph()) {
        hr = PrepareCapture(*graph, item);
    } else if (host_.HasRealControl()) {
        // The RealMedia player opens its clip again behind the hidden picture.
        hr = host_.CaptureWithoutGraph();
    }
    if (FAILED(hr)) {
        if (emulationSet_ && ClearDirectDrawEmulation()) emulationSet_ = false;
        ::MessageBox(this, QStringLiteral("キャプチャに失敗しました。"), QStringLiteral("Zoravel"),
                     MB_ICONEXCLAMATION | MB_TOPMOST);
        close();
        return;
    }
    // The save name comes from the item's path: "movie" for ".../movie.mpg".
    baseName_ = capture::SaveBaseName(host_.Item().Path);
    newItem_ = true;
}

HRESULT TCaptureDlg::PrepareCapture(media::FilterGraph& graph, const TOpenedItem& item)
{
    // Nothing to grab from: the button ignores such an item.
    if (item.AudioOnly || item.StillPicture || !graph.HasVideo()) return S_OK;
    // The method is chosen once, by the sink that draws now, and stays.
    if (methodInUse_ == 0) methodInUse_ = media::ChooseCaptureMethod(0, graph.VideoRendererValue());
    const int method = methodInUse_;
    // The windowless methods are those at or above kCaptureWindowless7.
    const bool windowlessMethod = method >= media::kCaptureWindowless7;
    // The grabber method reports to the host with both flags false before the graph is examined.
    if (method == media::kCaptureGrabber) host_.CapturePrepared(false, false);
    // A Windows Media stream that cannot seek cannot be built again where
    // it stood: only a windowless sink that already draws it will do.
    if (item.WindowsMedia && !graph.IsSeekable()) {
        const int renderer = graph.VideoRendererValue();
        const bool windowless = renderer == media::RendererWindowless7 || renderer == media::RendererWindowless9;
        return windowlessMethod && windowless ? S_OK : E_FAIL;
    }
    // The flip items for the windowless methods, where the sink can flip.
    const auto flipMenu = [&](const media::FilterGraph& built) {
        const bool wanted = method == media::kCaptureWindowless9 ||
                            (method == media::kCaptureWindowless7 && host_.Settings().UseVideoReversal);
        return wanted && built.CanFlip();
    };
    // A fitting graph is kept; the host is told that nothing was rebuilt.
    if (GraphFits(graph, item)) {
        if (windowlessMethod) host_.CapturePrepared(flipMenu(graph), false);
        return S_OK;
    }
    // The grabber's build switches emulation on and off again once it is done.
    if (method == media::kCaptureGrabber && settings_.OverlayOff && item.Mpeg) emulationSet_ = SetDirectDrawEmulation();
    HRESULT hr = host_.RebuildGraphForCapture(method);
    // Emulation is cleared whether the rebuild failed or not; emulationSet_ stays true only if
    // clearing fails, and the destructor tries again.
    if (emulationSet_ && ClearDirectDrawEmulation()) emulationSet_ = false;
    if (FAILED(hr)) return hr;
    const media::FilterGraph* built = host_.Graph();
    // The sink or branch the grab reads must have its picture.
    if (!built || !built->IsVideoRendererConnected()) return E_FAIL;
    if (method == media::kCaptureGrabber && !built->HasCaptureBranch()) return E_FAIL;
    // The second flag tells the host that the graph was rebuilt.
    host_.CapturePrepared(windowlessMethod && flipMenu(*built), true);
    return S_OK;
}

// True only for an MPEG item with a capture decoder for its splitter kind: kind 2 needs an MPEG-2
// decoder and kind 1 an MPEG-1 decoder, while any other kind takes either one. For example, kind 1
// with only an MPEG-2 decoder set gives false.
bool TCaptureDlg::WantsCaptureDecoders(const TOpenedItem& item) const
{
    if (!item.Mpeg || (settings_.MPEG1CapDecoder.isEmpty() && settings_.MPEG2CapDecoder.isEmpty())) return false;
    if (item.MpegSplitterKind == 2 && settings_.MPEG2CapDecoder.isEmpty()) return false;
    if (item.MpegSplitterKind == 1 && settings_.MPEG1CapDecoder.isEmpty()) return false;
    return true;
}

bool TCaptureDlg::GraphFits(const media::FilterGraph& graph, const TOpenedItem& item) const
{
    // The test depends on the method that was chosen, not on the method saved in the settings.
    switch (methodInUse_) {
    case media::kCaptureGrabber: return graph.HasCaptureBranch();
    case media::kCaptureWindowless7:
        // An interlaced picture wants the deinterlacer when the setting asks for it.
        return graph.VideoRendererValue() == media::RendererWindowless7 &&
               (!settings_.Deinterlace || graph.Deinterlaces() || !graph.IsVideoInterlaced());
    case media::kCaptureWindowless9: return graph.VideoRendererValue() == media::RendererWindowless9;
    default:
        // The renderer's own picture: any sink will do, but an MPEG file is
        // decoded by its capture decoder when one is set.
        return !WantsCaptureDecoders(item) || host_.CaptureDecodersInGraph();
    }
}

// The needs are empty while no method is chosen or the window is hidden, so a hidden window asks
// for nothing. Both decoders are passed on for every method.
TCaptureGraphNeeds TCaptureDlg::GraphNeeds() const
{
    TCaptureGraphNeeds needs;
    if (methodInUse_ == 0 || !isVisible()) return needs;
    needs.mpeg1Decoder = settings_.MPEG1CapDecoder;
    needs.mpeg2Decoder = settings_.MPEG2CapDecoder;
    switch (methodInUse_) {
    case media::kCaptureGrabber: needs.captureBranch = true; break;
    case media::kCaptureWindowless7:
        needs.renderer = media::RendererWindowless7;
        needs.deinterlace = settings_.Deinterlace;
        break;
    case media::kCaptureWindowless9:
        // Its flip items are shown: the painted picture can always be flipped.
        needs.renderer = media::RendererWindowless9;
        needs.flip = true;
        break;
    default: break;
    }
    return needs;
}

// Resetting the pointer frees any running placeholder graph.
void TCaptureDlg::ReleaseCaptureGraph() { placeholder_.reset(); }

// Any earlier placeholder is released first; E_FAIL when Start gives nothing.
HRESULT TCaptureDlg::RunPlaceholderGraph()
{
    ReleaseCaptureGraph();
    placeholder_ = media::PlaceholderGraph::Start(host_.ViewPanel());
    return placeholder_ ? S_OK : E_FAIL;
}

bool TCaptureDlg::PlaceholderRunning() const { return placeholder_ != nullptr; }

// A graph is grabbed with the chosen method, or with kCaptureRenderer while none is chosen, and
// with a flag for whether PlayState() is 3. Without a graph, a real control is cut from its
// picture; otherwise the DVD grab is used.
HRESULT TCaptureDlg::GrabPicture(QImage* picture)
{
    if (media::FilterGraph* graph = host_.Graph())
        return media::GrabPicture(*graph, methodInUse_ ? methodInUse_ : media::kCaptureRenderer,
                                  host_.PlayState() == 3, picture);
    if (host_.HasRealControl()) {
        // What the panel shows of the clip, cut to the video rectangle's
        // size about the panel's centre.
        const QWidget* panel = host_.ViewPanel();
        *picture = capture::CentredCut(media::AsCapturedPicture(host_.RealMediaPicture()),
                                       panel ? panel->size() : QSize(), host_.VideoRect());
        // A null cut counts as a failure.
        return picture->isNull() ? E_FAIL : S_OK;
    }
    return host_.GrabDvdPicture(picture);
}

// Audio-only items and still pictures are ignored. picture_ is cleared before the grab, so a
// failed grab leaves no old picture. The first capture after a new item clears saveFileName_, so
// the save dialog offers baseName_ again.
void TCaptureDlg::BtnCaptureClick()
{
    if (windowTitle() != kCaption) setWindowTitle(kCaption);
    const TOpenedItem& item = host_.Item();
    if (item.AudioOnly || item.StillPicture) return;
    picture_ = QImage();
    if (newItem_) {
        saveFileName_.clear();
        newItem_ = false;
    }
    QImage grabbed;
    // A grab that returns success but leaves an empty picture also counts as a failure.
    if (FAILED(GrabPicture(&grabbed)) || grabbed.isNull()) {
        picture_ = QImage();
        setWindowTitle(QStringLiteral("キャプチャ 失敗"));
        ShowPreview();
        return;
    }
    picture_ = grabbed;
    ShowPreview();
    // The simultaneous save runs after the preview has been shown.
    if (ui_->CbSynchSave->isChecked()) SimultaneousSave();
}

void TCaptureDlg::SimultaneousSave()
{
    // RadioButton1 picks ".bmp", anything else ".jpg": folder "D:/caps" and base "movie" give
    // "D:/caps/movie.bmp", or "movie(001).bmp" when numbering is on.
    const QString ext = ui_->RadioButton1->isChecked() ? QStringLiteral(".bmp") : QStringLiteral(".jpg");
    if (!WritePicture(settings_.CaptureFolder + QLatin1Char('/') + baseName_ + ext))
        host_.ShowStatusText(QStringLiteral("保存できませんでした。"));
}

// ---- writing and copying ----

capture::VideoGeometry TCaptureDlg::Geometry() const
{
    capture::VideoGeometry g;
    // A DVD counts as having a graph for the size calculation.
    g.hasGraph = host_.Graph() != nullptr || host_.DvdMode();
    g.videoWidth = int(host_.Item().VideoWidth);
    g.videoHeight = int(host_.Item().VideoHeight);
    g.videoRect = host_.VideoRect().size();
    // ViewPanel is not const on the interface, hence the cast.
    if (const QWidget* panel = const_cast<IToolHost&>(host_).ViewPanel()) g.panel = panel->size();
    g.dvdMode = host_.DvdMode();
    g.dvdStretchVideo = host_.Settings().DVDStretchVideo;
    g.unlockAspect = host_.AspectUnlocked();
    return g;
}

capture::Correction TCaptureDlg::CurrentCorrection() const
{
    // The fields are, in order: colour on, red/green/blue on, then bars 1 to 3. Bar 1 means red or
    // brightness depending on CheckBox2.
    return {ui_->ChColor->isChecked(), ui_->CheckBox2->isChecked(), ui_->TrackBar1->value(), ui_->TrackBar2->value(),
            ui_->TrackBar3->value()};
}

QImage TCaptureDlg::OutputPicture() const
{
    if (picture_.isNull()) return {};
    // The size comes from ComboBox1's item, worked out by KeptSize from the geometry and the
    // grabbed size.
    const QSize size = capture::KeptSize(ui_->ComboBox1->currentIndex(), Geometry(), picture_.size());
    // With ChBicubic off the resize is smooth; with it on, ComboBox2 item 0 picks bilinear and any
    // other item picks bicubic.
    const capture::Interpolation how = !ui_->ChBicubic->isChecked()        ? capture::Interpolation::Smooth
                                       : ui_->ComboBox2->currentIndex() == 0 ? capture::Interpolation::Bilinear
                                                                             : capture::Interpolation::Bicubic;
    QImage out = capture::ResizedCopy(picture_, size, how);
    // The correction is applied after resizing, to the output copy only.
    capture::ApplyCorrection(&out, CurrentCorrection());
    return out;
}

bool TCaptureDlg::WritePicture(const QString& path)
{
    if (picture_.isNull()) return false;
    // With numbering on, the name gets the first free "(NNN)" number; the format follows the
    // extension, and the quality is used for JPEG.
    const QString target = ui_->CbNumbering->isChecked() ? capture::NumberedName(path) : path;
    return capture::WritePictureFile(OutputPicture(), target, ui_->UpDownJpeg->value());
}

void TCaptureDlg::BtnSavePictureClick()
{
    // The folder and name are remembered across saves. saveDialog_ points at the dialog only while
    // exec runs; SaveDialogShow and SaveDialogTypeChange use it.
    if (picture_.isNull()) return;
    if (saveFolder_.isEmpty()) saveFolder_ = settings_.CaptureFolder;
    if (saveFileName_.isEmpty()) saveFileName_ = baseName_;
    QFileDialog dialog(this, QString(), saveFolder_);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    // Qt's own dialog is needed, because SaveDialogTypeChange looks up its "fileNameEdit" child.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("bmp (*.bmp)"), QStringLiteral("jpg (*.jpg)")});
    // A name typed without an extension is saved as BMP.
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.selectFile(saveFileName_);
    connect(&dialog, &QFileDialog::filterSelected, this, &TCaptureDlg::SaveDialogTypeChange);
    dialogs::FitFileDialog(&dialog);
    saveDialog_ = &dialog;
    SaveDialogShow();
    const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    SaveDialogClose();
    saveDialog_ = nullptr;
    if (!confirmed) return;
    const QString file = dialog.selectedFiles().constFirst();
    saveFileName_ = QFileInfo(file).fileName();
    saveFolder_ = QFileInfo(file).absolutePath();
    // A failed write is shown in a message box; the remembered name and folder are kept anyway.
    if (!WritePicture(file))
        ::MessageBox(this, QStringLiteral("保存できませんでした。"), QStringLiteral("Zoravel"),
                     MB_ICONINFORMATION | MB_TOPMOST);
}

void TCaptureDlg::BtnCopyClick()
{
    if (picture_.isNull()) return;
    // The clipboard gets the resized and corrected picture, the same one a save writes.
    QGuiApplication::clipboard()->setImage(OutputPicture());
}

// ---- the save dialog ----

void TCaptureDlg::SaveDialogShow()
{
    // The host is told before the null check, so the later SaveDialogClose always balances it. The
    // dialog is centred on this window: with this window 461x290 at (100,100) and the dialog
    // 600x400, it goes to (31,45).
    host_.SetDialogOpen(true);
    if (!saveDialog_) return;
    saveDialog_->adjustSize();
    const QRect own = frameGeometry();
    const QSize size = saveDialog_->frameGeometry().size().expandedTo(saveDialog_->size());
    TWindowPlacement::MoveInside(saveDialog_, QPoint(own.left() + (own.width() - size.width()) / 2,
                                                     own.top() + (own.height() - size.height()) / 2));
}

void TCaptureDlg::SaveDialogClose() { host_.SetDialogOpen(false); }

// When the file type changes, the typed name's extension, cut at its last dot, is replaced:
// "shot.bmp" becomes "shot.jpg" under the jpg filter, and "shot" becomes "shot.jpg". A name left
// empty is not touched.
void TCaptureDlg::SaveDialogTypeChange()
{
    if (!saveDialog_) return;
    auto* box = saveDialog_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!box) return;
    QString name = box->text();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    if (name.isEmpty()) return;
    // The index is 1-based; a filter that is not found gives 0, which picks ".bmp".
    const int index = saveDialog_->nameFilters().indexOf(saveDialog_->selectedNameFilter()) + 1;
    box->setText(name + (index == 2 ? QStringLiteral(".jpg") : QStringLiteral(".bmp")));
}

// ---- corrections and the preview ----

void TCaptureDlg::ChColorClick() { UpdateCorrectionPanel(); }

// Shows the controls for the correction state and sets the window height: plain when colour is
// off, taller for brightness, tallest for red/green/blue.
void TCaptureDlg::UpdateCorrectionPanel()
{
    const bool on = ui_->ChColor->isChecked();
    const bool rgb = ui_->CheckBox2->isChecked();
    ui_->TrackBar1->setVisible(on);
    ui_->Label1->setVisible(on);
    ui_->Label2->setVisible(on);
    ui_->CheckBox2->setVisible(on);
    ui_->Button1->setVisible(on);
    for (QWidget* w : {static_cast<QWidget*>(ui_->TrackBar2), static_cast<QWidget*>(ui_->TrackBar3),
                       static_cast<QWidget*>(ui_->Label3), static_cast<QWidget*>(ui_->Label4),
                       static_cast<QWidget*>(ui_->LblGreen), static_cast<QWidget*>(ui_->LblBlue)})
        w->setVisible(on && rgb);
    const int width = ui_->CheckBox3->isChecked() ? kWideWidth : kNarrowWidth;
    if (!on) {
        SetClientSize(width, kPlainHeight);
        ShowPreview();
        return;
    }
    ui_->Label2->setText(rgb ? QStringLiteral("赤:") : QStringLiteral("明るさ:"));
    {
        // The bar takes the mode's own value without counting as the user's move.
        const QSignalBlocker block(ui_->TrackBar1);
        // Without the blocker, TrackBar1Change would write this value into the member of the
        // current mode.
        ui_->TrackBar1->setValue(rgb ? redValue_ : brightnessValue_);
    }
    // The label is set here because the blocked bar sent no signal.
    ui_->Label1->setText(QString::number(ui_->TrackBar1->value()));
    SetClientSize(width, rgb ? kRgbHeight : kBrightnessHeight);
    ShowPreview();
    // During loading the window has not been placed yet.
    if (loading_) return;
    // Taller now: its bottom edge is pulled up into the work area.
    const std::vector<QRect> areas = TWindowPlacement::WorkAreas();
    const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
    QRect area = areas.empty() ? QRect() : areas.front();
    // The screen under the window's centre is preferred; the first work area is used only when no
    // screen is found there.
    if (screen) area = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (area.isValid() && frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
    // The top is pulled back after the bottom, so a window taller than the area ends with its top
    // at 0.
    if (frame.top() < 0) frame.moveTop(0);
    if (frame.topLeft() != frameGeometry().topLeft()) move(frame.topLeft());
}

// The label always follows the bar. The value is stored only while correction is on, into red or
// brightness depending on CheckBox2.
void TCaptureDlg::TrackBar1Change()
{
    ui_->Label1->setText(QString::number(ui_->TrackBar1->value()));
    if (!ui_->ChColor->isChecked()) return;
    if (ui_->CheckBox2->isChecked())
        redValue_ = ui_->TrackBar1->value();
    else
        brightnessValue_ = ui_->TrackBar1->value();
    ShowPreview();
}

// Both labels are refreshed, whichever of the two bars moved.
void TCaptureDlg::TrackBar2Change()
{
    ui_->Label3->setText(QString::number(ui_->TrackBar2->value()));
    ui_->Label4->setText(QString::number(ui_->TrackBar3->value()));
    ShowPreview();
}

// Each setValue fires its own change slot, so the labels, the member of the current mode and the
// preview all follow; the other mode's member keeps its value.
void TCaptureDlg::Button1Click()
{
    ui_->TrackBar1->setValue(0);
    ui_->TrackBar2->setValue(0);
    ui_->TrackBar3->setValue(0);
}

// The correction is applied to a copy at full size, which is then scaled to fit the label with its
// aspect kept; the size choice is not shown in the preview.
void TCaptureDlg::ShowPreview()
{
    if (picture_.isNull()) {
        ui_->CaptureImage->clear();
        return;
    }
    QImage shown = picture_.copy();
    capture::ApplyCorrection(&shown, CurrentCorrection());
    const QSize room = ui_->CaptureImage->size();
    ui_->CaptureImage->setPixmap(
        QPixmap::fromImage(shown.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Only the width changes here; the detail controls are usable only while the box is checked.
void TCaptureDlg::CheckBox3Click()
{
    const bool detail = ui_->CheckBox3->isChecked();
    SetClientSize(detail ? kWideWidth : kNarrowWidth, height());
    for (QWidget* w : {static_cast<QWidget*>(ui_->ComboBox1), static_cast<QWidget*>(ui_->RadioButton1),
                       static_cast<QWidget*>(ui_->RadioButton2), static_cast<QWidget*>(ui_->Button2),
                       static_cast<QWidget*>(ui_->UpDownJpeg), static_cast<QWidget*>(ui_->ChBicubic),
                       static_cast<QWidget*>(ui_->ComboBox2)})
        w->setEnabled(detail);
    // The interpolation list reaches left under the narrow window's edge to
    // show "バイキュービック" whole: in the narrow window it is not there.
    ui_->ComboBox2->setVisible(detail);
}

// The chosen folder goes only into settings_, which is saved in the destructor; saveFolder_ is
// left unchanged, so the save dialog keeps its own remembered folder.
void TCaptureDlg::Button2Click()
{
    QFileDialog dialog(this, QStringLiteral("保存先のフォルダを選択してください。"), settings_.CaptureFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialogs::FitFileDialog(&dialog);
    host_.SetDialogOpen(true);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    host_.SetDialogOpen(false);
    if (chosen) settings_.CaptureFolder = dialog.selectedFiles().constFirst();
}

// ---- the window ----

void TCaptureDlg::keyPressEvent(QKeyEvent* e)
{
    // Escape goes through close(), so closeEvent posts the notice.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        close();
        return;
    }
    // The four actions take the main window's keys for its menu items.
    const WORD code = keys::ShortCutOf(*e);
    if (code != 0) {
        if (code == host_.MenuShortCut("miShowBrowser")) return host_.MiFileBrowserClick();
        if (code == host_.MenuShortCut("miShowEditList")) return host_.MiListEditClick();
        if (code == host_.MenuShortCut("miShowCapDlg")) {
            close();
            return;
        }
        // Focuses the file browser, or the playlist editor when the file browser cannot be
        // focused.
        if (code == host_.MenuShortCut("miChangeWindow")) {
            if (!host_.FocusToolWindow(TToolWindow::FileBrowser)) host_.FocusToolWindow(TToolWindow::PlayListEditor);
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

void TCaptureDlg::wheelEvent(QWheelEvent* e)
{
    // Focus moves to the main window; the turn itself is consumed and not passed on.
    host_.FocusMainWindow();
    e->accept();
}

bool TCaptureDlg::eventFilter(QObject* watched, QEvent* e)
{
    // Every wheel turn on a filtered child is consumed, whichever child it was.
    if (e->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(e));
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TCaptureDlg::mousePressEvent(QMouseEvent* e)
{
    // A press on the form's own surface drags the window.
    if (e->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void TCaptureDlg::closeEvent(QCloseEvent* e)
{
    // The main window deletes this window when the notice arrives.
    host_.PostToolNotice(ToolNotice::CaptureClosed, 0);
    // The base handler accepts the close; the window is hidden until the host deletes it.
    QWidget::closeEvent(e);
}
