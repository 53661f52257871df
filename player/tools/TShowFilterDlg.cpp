/*
 * Shows the elements of the playing pipeline in a modal list. FilterListItems picks the rows, and
 * the delegate draws rows with nothing to set in grey. Double-clicking a row finds its element by
 * name and runs a property dialog for it. Two labels show the video's size and aspect. `rows_` is
 * kept row-for-row with the list so that a row index leads back to its element.
 */
#include "player/tools/TShowFilterDlg.h"

#include "player/tools/ListKeys.h"
#include "player/tools/ToolHost.h"
#include "player/tools/WindowPlacement.h"
#include "player/units/OpenedItem.h"
#include "ui_TShowFilterDlg.h"

#include <gst/gst.h>

#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Whether a row's element has something to set; its text is its title alone.
constexpr int kSettableRole = Qt::UserRole;

// Draws an item grey when the element has nothing to set, highlighted only
// when selected and settable.
class FilterItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints without the base class, so no focus frame or icon is drawn. Text is indented 4 pixels
    // and top-aligned, and a selected row with nothing to set looks unselected.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data().toString();
        const bool settable = index.data(kSettableRole).toBool();
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        QColor back = pal.color(QPalette::Base);
        QColor fore = settable ? pal.color(QPalette::Text) : pal.color(QPalette::Disabled, QPalette::Text);
        if (selected && settable) {
            back = pal.color(QPalette::Highlight);
            fore = pal.color(QPalette::HighlightedText);
        }
        painter->fillRect(option.rect, back);
        painter->setPen(fore);
        painter->drawText(option.rect.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Keeps the base width but sets the height to the font's height, at least 12 pixels.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), std::max(12, option.fontMetrics.height()));
    }
};

}  // namespace

// Unknown elements are always dropped and the order is kept. Example: with 3 stream items and 3
// known audio renderers, `count` goes 3→2 (skip), 2→1 (skip), 1→0 (keep), so only the last
// renderer is listed. With 2 renderers for 3 streams, `pickOne` is false and both are listed.
std::vector<media::GraphElement> FilterListItems(const std::vector<media::GraphElement>& elements,
                                                 int audioStreamItems)
{
    const auto renderers = std::count_if(elements.begin(), elements.end(),
                                         [](const media::GraphElement& e) { return e.known && e.audioRenderer; });
    const bool pickOne = audioStreamItems > 0 && renderers == audioStreamItems;
    int count = audioStreamItems;
    std::vector<media::GraphElement> rows;
    for (const media::GraphElement& e : elements) {
        if (!e.known) continue;
        // `count` is decremented only when `pickOne` holds and the element is an audio renderer.
        if (pickOne && e.audioRenderer && --count != 0) continue;
        rows.push_back(e);
    }
    return rows;
}

// The item delegate is parented to the list, which owns it. The list is filled only while a
// pipeline plays, and the labels are set only for items that are not audio-only.
TShowFilterDlg::TShowFilterDlg(IToolHost& host)
    : QDialog(host.HostWindow()), host_(host), ui_(std::make_unique<Ui::TShowFilterDlg>())
{
    ui_->setupUi(this);
    setFixedSize(size());
    ui_->ListBoxFilter->setItemDelegate(new FilterItemDelegate(ui_->ListBoxFilter));
    SelectFirstRowOnKeys(ui_->ListBoxFilter);
    connect(ui_->ListBoxFilter, &QListWidget::itemDoubleClicked, this, &TShowFilterDlg::ListBoxFilterDblClick);
    // OK closes through reject: the dialog has no values to hand back.
    connect(ui_->OKBtn, &QPushButton::clicked, this, &QDialog::reject);
    if (host_.PlayingPipeline()) FillList();
    if (!host_.Item().AudioOnly) ShowVideoLabels();
    TWindowPlacement::CentreOver(this, host_.HostWindow());
}

TShowFilterDlg::~TShowFilterDlg() = default;

QListWidget* TShowFilterDlg::ListBoxFilter() const { return ui_->ListBoxFilter; }

void TShowFilterDlg::FillList()
{
    // The list rows are created in `rows_` order, which ListBoxFilterDblClick relies on when it
    // indexes `rows_` by the current row.
    rows_ = FilterListItems(media::LeafElements(host_.PlayingPipeline()), host_.AudioStreamItems());
    for (const media::GraphElement& row : rows_) {
        auto* item = new QListWidgetItem(row.title, ui_->ListBoxFilter);
        item->setData(kSettableRole, row.offersPages);
    }
}

void TShowFilterDlg::ShowVideoLabels()
{
    int width = 0, height = 0, aspectX = 0, aspectY = 0;
    // When VideoFormatSize fails, both labels keep their design text, and a zero pair is skipped.
    // For example, 720, 480, 16, 9 gives "720 x 480" and "16 : 9".
    if (!host_.VideoFormatSize(&width, &height, &aspectX, &aspectY)) return;
    if (width != 0 && height != 0) ui_->Label1->setText(QString::asprintf("%d x %d", width, height));
    if (aspectX != 0 && aspectY != 0) ui_->Label2->setText(QString::asprintf("%d : %d", aspectX, aspectY));
}

void TShowFilterDlg::ListBoxFilterDblClick()
{
    GstElement* pipeline = host_.PlayingPipeline();
    const int row = ui_->ListBoxFilter->currentRow();
    // Guards a stale selection or a pipeline that has stopped since the list was filled.
    if (!pipeline || row < 0 || row >= int(rows_.size())) return;
    // Two elements of one name: the first found, walked as the list was.
    GstElement* element = media::FindElementByName(pipeline, rows_[size_t(row)].name);
    if (!element) return;
    properties_ = media::CreatePropertyDialog(element, this);
    // The reference on the found element is dropped once the dialog has been made.
    gst_object_unref(element);
    if (!properties_) return;
    properties_->setWindowTitle(rows_[size_t(row)].title);
    // The previous property dialog is replaced and the new one stays held after exec, so
    // PropertyDialog() still returns it. It opens at the top-left corner of the screen.
    properties_->move(0, 0);
    properties_->exec();
}
