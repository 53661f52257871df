/*
 * Works out window and picture rectangles as pure arithmetic on QSize and QRect, with no window
 * involved. WindowClientSize picks a client size from a stored size, a preset or the video size.
 * It may reshape that size with ClientForShape and always ends in FitClient. PanelOf and Sensible
 * are its local helpers, and all client sizes rest on the kBorderWidth and kControlsHeight
 * margins. VideoRect uses PictureShape to place the picture in the panel, and PullInside moves a
 * window rectangle onto a work area.
 */
#include "player/units/Windowgeometry.h"

#include <algorithm>

namespace geometry {

namespace {

// A stored size within sense: at least the controls, at most the monitor.
QSize Sensible(QSize size, const QSize& limit)
{
    // Example: size 2000x50 with limit 1000x700 is first raised to 2000x60, then bounded to
    // 1000x60. The limit is itself raised to the minimum, so a tiny monitor never pushes a size
    // below the controls.
    size = size.expandedTo(QSize(kMinClientWidth, kMinClientHeight));
    if (limit.isValid() && !limit.isEmpty()) size = size.boundedTo(limit.expandedTo(QSize(kMinClientWidth, kMinClientHeight)));
    return size;
}

// Can be negative for a client smaller than the margins; callers check with isEmpty or std::max.
QSize PanelOf(const QSize& client) { return {client.width() - kBorderWidth, client.height() - kControlsHeight}; }

}  // namespace

std::optional<QSize> WindowClientSize(const SizeRequest& r)
{
    if (r.videoWidth <= 0 || r.videoHeight <= 0 || r.fullScreen || r.maximized) return std::nullopt;
    QSize client;
    if (r.keepSize && !r.force) {
        // The stored panel size is clamped to 65535 so the unsigned-to-int cast cannot turn
        // negative.
        client = Sensible(QSize(static_cast<int>(std::min(r.lastWidth, 65535u)) + kBorderWidth,
                                static_cast<int>(std::min(r.lastHeight, 65535u)) + kControlsHeight),
                          r.limit);
    } else {
        switch (r.windowSize) {
        case 0:
            // Bits 12 and up hold the width and the low 12 bits the height; for example
            // 640*4096+480 = 2621920 gives 640x480.
            client = Sensible(QSize(static_cast<int>((r.selectedSize >> 12) & 0xFFFFF),
                                    static_cast<int>(r.selectedSize & 4095)),
                              r.limit);
            break;
        // Each preset is its panel size plus the margins, for example 640+4 by 480+60.
        case 1: client = QSize(644, 540); break;
        case 2: client = QSize(324, 300); break;
        default:
            client = QSize(static_cast<int>(r.videoWidth) + kBorderWidth,
                           static_cast<int>(r.videoHeight) + kControlsHeight);
            break;
        }
    }
    const bool modeHasShape = r.aspectMode != kAspectFree;
    const bool fixedShape = r.aspectMode == kAspect43 || r.aspectMode == kAspect169;
    // The window is reshaped to the native video size, not to PictureShape. Example: a 640x480
    // panel with 720x576 video gives h = 640*576/720 = 512, so the client is 644x572.
    if ((r.followShape && modeHasShape) || (r.sourceSizeChecked && fixedShape))
        client = ClientForShape(PanelOf(client),
                                QSize(static_cast<int>(r.videoWidth), static_cast<int>(r.videoHeight)));
    // A picture larger than the monitor would put the controls and the
    // window's buttons out of reach.
    return FitClient(client, r.limit);
}

QSize FitClient(const QSize& client, const QSize& limit)
{
    if (!limit.isValid() || limit.isEmpty() || (client.width() <= limit.width() && client.height() <= limit.height()))
        return client;
    const QSize panel = PanelOf(client);
    const QSize room = PanelOf(limit);
    // When either size has no room for a panel, there is no shape to keep, so the client is only
    // clamped.
    if (panel.isEmpty() || room.isEmpty()) return client.boundedTo(limit);
    // Example: panel 1280x960 and room 1000x700 scale to 933x700, so the client becomes 937x760.
    const QSize fitted = panel.scaled(room, Qt::KeepAspectRatio);
    return {fitted.width() + kBorderWidth, fitted.height() + kControlsHeight};
}

QSize ClientForShape(const QSize& panel, const QSize& shape)
{
    long long w = panel.width();
    long long h = panel.height();
    if (shape.width() > 0 && shape.height() > 0) {
        if (shape.height() > shape.width())
            w = std::max(0LL, h) * shape.width() / shape.height();
        else
            h = std::max(0LL, w) * shape.height() / shape.width();
    }
    return {static_cast<int>(w) + kBorderWidth, static_cast<int>(h) + kControlsHeight};
}

QSize PictureShape(int mode, long videoWidth, long videoHeight, long aspectX, long aspectY)
{
    switch (mode) {
    case kAspect43: return {4, 3};
    case kAspect169: return {16, 9};
    case kAspectFree: return {};
    case kAspectSource:
        // Only the source mode uses the stream's aspect; kAspectSizeRatio and unknown modes fall
        // to the native size.
        if (aspectX > 0 && aspectY > 0) return {static_cast<int>(aspectX), static_cast<int>(aspectY)};
        [[fallthrough]];
    default:
        if (videoWidth <= 0 || videoHeight <= 0) return {};
        return {static_cast<int>(videoWidth), static_cast<int>(videoHeight)};
    }
}

QRect ViewPanelRect(const QSize& client, bool fullScreen)
{
    if (fullScreen) return QRect(QPoint(0, 0), client.expandedTo(QSize(0, 0)));
    return QRect(kPanelOffset, kPanelOffset, std::max(0, client.width() - kBorderWidth),
                 std::max(0, client.height() - kControlsHeight));
}

QRect VideoRect(const VideoLayout& l)
{
    const int aw = l.area.width();
    const int ah = l.area.height();
    const QRect whole(0, 0, std::max(0, aw), std::max(0, ah));
    if (aw <= 0 || ah <= 0) return whole;
    // A still picture that fits keeps its own size.
    if (l.stillPicture && !l.fitPicture && l.videoWidth > 0 && l.videoHeight > 0 && l.videoWidth <= aw &&
        l.videoHeight <= ah) {
        const int w = static_cast<int>(l.videoWidth);
        const int h = static_cast<int>(l.videoHeight);
        return QRect((aw - w) / 2, (ah - h) / 2, w, h);
    }
    if (l.aspectMode == kAspectFree) return whole;
    const QSize shape = PictureShape(l.aspectMode, l.videoWidth, l.videoHeight, l.aspectX, l.aspectY);
    if (shape.isEmpty()) return whole;
    // r is the picture's height per width.
    const double r = static_cast<double>(shape.height()) / shape.width();
    // An area relatively taller than the picture means full width with bars above and below.
    // Example: 800x600 with 16:9 gives r = 0.5625 and 0.75 >= r, so h = 450 and the rectangle is
    // (0, 75, 800, 450).
    bool fullWidth = static_cast<double>(ah) / aw >= r;
    // The full-screen stretches are a file's.
    if (!l.dvd && l.stretch == Stretch::Width) fullWidth = true;
    if (!l.dvd && l.stretch == Stretch::Height) fullWidth = false;
    if (fullWidth) {
        const int h = static_cast<int>(aw * r);
        return QRect(0, (ah - h) / 2, aw, h);
    }
    const int w = static_cast<int>(ah / r);
    return QRect((aw - w) / 2, 0, w, ah);
}

QRect PullInside(const QRect& rect, const std::vector<QRect>& workAreas)
{
    if (workAreas.empty()) return rect;
    const QRect* best = &workAreas.front();
    // Starting from zero with a strict greater-than means a rectangle touching no work area stays
    // with the first one, and ties keep the earlier area.
    long long bestArea = 0;
    for (const QRect& area : workAreas) {
        const QRect common = area.intersected(rect);
        const long long size = static_cast<long long>(common.width()) * common.height();
        if (size > bestArea) {
            bestArea = size;
            best = &area;
        }
    }
    const QRect& a = *best;
    // Shrinking first keeps the clamp's upper bound at or above its lower bound, which std::clamp
    // requires.
    QRect r(rect.topLeft(), rect.size().boundedTo(a.size()));
    r.moveLeft(std::clamp(r.left(), a.left(), a.left() + a.width() - r.width()));
    r.moveTop(std::clamp(r.top(), a.top(), a.top() + a.height() - r.height()));
    return r;
}

}  // namespace geometry
