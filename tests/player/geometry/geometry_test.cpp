/*
 * Table-driven checks of the window geometry helpers. WindowClientSize turns a SizeRequest into an
 * optional client size. VideoRect places the picture inside a VideoLayout's area. ViewPanelRect,
 * ClientForShape/PictureShape and PullInside cover the panel inset, the fit to the picture's shape
 * and bringing a saved rectangle back onto a monitor. Each case carries a label that is streamed
 * into the failure message, and the two stream operators let gtest print QRect and QSize values.
 */
#include "player/units/Windowgeometry.h"

#include <gtest/gtest.h>

#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const QRect& r)
{
    // Prints a rectangle as "x,y wxh", so a failed EXPECT_EQ shows both rectangles readably.
    return os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
inline std::ostream& operator<<(std::ostream& os, const QSize& s) { return os << s.width() << "x" << s.height(); }

using namespace geometry;

namespace {

// Every request built here shares the 1596x1140 limit, so clamping cases can be checked against
// one work area.
SizeRequest Video(long w, long h)
{
    SizeRequest r;
    r.videoWidth = w;
    r.videoHeight = h;
    r.limit = QSize(1596, 1140);
    return r;
}

}  // namespace

TEST(WindowClientSize, PresetsKeepSizeAndShape)
{
    struct Case {
        const char* what;
        SizeRequest request;
        std::optional<QSize> client;
    };
    // Takes the request by value and returns the changed copy, so the shared wide and portrait
    // bases stay untouched between cases.
    auto with = [](SizeRequest r, auto change) {
        change(r);
        return r;
    };
    const SizeRequest wide = Video(720, 480);
    const SizeRequest portrait = Video(480, 720);
    // The expected sizes are the video panel plus 4 pixels of width and 60 of height, e.g. 720x480
    // gives 724x540. Oversized pictures are scaled with truncation: 3840x2160 fits a 1592-wide
    // panel as 1592x895, giving 1596x955, and 1080x1920 fits a 1080-high panel as 607x1080, giving
    // 611x1140.
    const Case cases[] = {
        {"selected size, shape free", with(wide, [](SizeRequest& r) { r.windowSize = 0; r.aspectMode = 4; r.sourceSizeChecked = false; }), QSize(324, 300)},
        {"640 preset, shape followed", with(wide, [](SizeRequest& r) { r.windowSize = 1; r.sourceSizeChecked = false; }), QSize(644, 486)},
        {"320 preset, shape followed", with(wide, [](SizeRequest& r) { r.windowSize = 2; r.sourceSizeChecked = false; }), QSize(324, 273)},
        {"video size", with(wide, [](SizeRequest& r) { r.followShape = false; }), QSize(724, 540)},
        {"portrait keeps the preset height", with(portrait, [](SizeRequest& r) { r.windowSize = 1; r.sourceSizeChecked = false; }), QSize(324, 540)},
        {"16:9 with the source preset follows the shape", with(wide, [](SizeRequest& r) { r.windowSize = 1; r.followShape = false; r.aspectMode = 3; }), QSize(644, 486)},
        {"free mode, no shape", with(wide, [](SizeRequest& r) { r.windowSize = 1; r.aspectMode = 4; }), QSize(644, 540)},
        {"keep size", with(wide, [](SizeRequest& r) { r.keepSize = true; r.followShape = false; r.lastWidth = 500; r.lastHeight = 400; }), QSize(504, 460)},
        {"a preset forces past keep size", with(wide, [](SizeRequest& r) { r.keepSize = true; r.force = true; r.windowSize = 2; r.followShape = false; r.sourceSizeChecked = false; }), QSize(324, 300)},
        {"kept size at least the controls", with(wide, [](SizeRequest& r) { r.keepSize = true; r.followShape = false; r.lastWidth = 0; r.lastHeight = 0; }), QSize(290, 60)},
        {"kept size at most the work area", with(wide, [](SizeRequest& r) { r.keepSize = true; r.followShape = false; r.lastWidth = 60000; r.lastHeight = 60000; }), QSize(1596, 1140)},
        {"selected size 0 at least the controls", with(wide, [](SizeRequest& r) { r.windowSize = 0; r.selectedSize = 0; r.followShape = false; }), QSize(290, 60)},
        {"selected size at most the work area", with(wide, [](SizeRequest& r) { r.windowSize = 0; r.selectedSize = 4000u * 4096 + 4000; r.followShape = false; }), QSize(1596, 1140)},
        // Larger than the work area: the panel shrinks to it, keeping its shape.
        {"a 3840x2160 picture by its width", Video(3840, 2160), QSize(1596, 955)},
        {"a portrait picture by its height", Video(1080, 1920), QSize(611, 1140)},
        {"the 640 preset on a small work area", with(wide, [](SizeRequest& r) { r.windowSize = 1; r.sourceSizeChecked = false; r.limit = QSize(600, 400); }), QSize(514, 400)},
        {"the video size unshaped", with(Video(2000, 500), [](SizeRequest& r) { r.followShape = false; r.sourceSizeChecked = false; }), QSize(1596, 458)},
        {"maximised", with(wide, [](SizeRequest& r) { r.maximized = true; }), std::nullopt},
        {"full screen", with(wide, [](SizeRequest& r) { r.fullScreen = true; }), std::nullopt},
        {"no picture", Video(0, 480), std::nullopt},
        {"no height", Video(720, 0), std::nullopt},
    };
    // A nullopt expectation means no client size is produced: maximised, full screen, or a zero
    // video dimension.
    for (const Case& c : cases) EXPECT_EQ(WindowClientSize(c.request), c.client) << c.what;
}

TEST(VideoRect, ModesBoxesAndStills)
{
    struct Case {
        const char* what;
        VideoLayout layout;
        QRect rect;
    };
    // Builds a layout from the area, video size and aspect mode only; every other field keeps its
    // default unless a case changes it through with.
    auto layout = [](QSize area, long w, long h, int mode) {
        VideoLayout l;
        l.area = area;
        l.videoWidth = w;
        l.videoHeight = h;
        l.aspectMode = mode;
        return l;
    };
    auto with = [](VideoLayout l, auto change) {
        change(l);
        return l;
    };
    // Boxed rectangles are centred. A 320x240 picture in 640x640 becomes 640x480 at
    // y=(640-480)/2=80. A 480x720 picture in 600x400 becomes 266 wide at x=(600-266)/2=167.
    // Stretching 480x720 to a 1600 width gives 2400 high at y=-600, cropping top and bottom.
    const Case cases[] = {
        {"source shape in a tall panel: letterbox", layout({640, 640}, 320, 240, 0), QRect(0, 80, 640, 480)},
        {"source shape in a wide panel: pillarbox", layout({800, 300}, 320, 240, 0), QRect(200, 0, 400, 300)},
        {"picture aspect beats the size", with(layout({640, 480}, 720, 480, 0), [](VideoLayout& l) { l.aspectX = 16; l.aspectY = 9; }), QRect(0, 60, 640, 360)},
        {"size ratio ignores the picture aspect", with(layout({720, 600}, 720, 480, 1), [](VideoLayout& l) { l.aspectX = 16; l.aspectY = 9; }), QRect(0, 60, 720, 480)},
        {"4:3 in a wide panel", layout({1000, 300}, 720, 480, 2), QRect(300, 0, 400, 300)},
        {"16:9 in a square panel", layout({640, 640}, 320, 240, 3), QRect(0, 140, 640, 360)},
        {"free fills", layout({500, 100}, 320, 240, 4), QRect(0, 0, 500, 100)},
        {"a 16:9 DVD in a 4:3 panel: letterbox", with(layout({640, 480}, 853, 480, 1), [](VideoLayout& l) { l.dvd = true; }), QRect(0, 60, 640, 360)},
        {"a DVD's panel of its own shape is filled", with(layout({853, 480}, 853, 480, 1), [](VideoLayout& l) { l.dvd = true; }), QRect(0, 0, 853, 480)},
        {"a stretching DVD renderer fills", with(layout({640, 480}, 853, 480, 4), [](VideoLayout& l) { l.dvd = true; }), QRect(0, 0, 640, 480)},
        {"a DVD takes no full-screen stretch", with(layout({1600, 1200}, 853, 480, 1), [](VideoLayout& l) { l.dvd = true; l.stretch = Stretch::Height; }), QRect(0, 150, 1600, 900)},
        {"portrait in a wide panel", layout({600, 400}, 480, 720, 0), QRect(167, 0, 266, 400)},
        {"still picture that fits keeps its size", with(layout({640, 480}, 160, 120, 0), [](VideoLayout& l) { l.stillPicture = true; }), QRect(240, 180, 160, 120)},
        {"still picture fitted on request", with(layout({640, 480}, 160, 120, 0), [](VideoLayout& l) { l.stillPicture = true; l.fitPicture = true; }), QRect(0, 0, 640, 480)},
        {"still picture too large is boxed", with(layout({320, 320}, 640, 480, 0), [](VideoLayout& l) { l.stillPicture = true; }), QRect(0, 40, 320, 240)},
        {"stretch to the width cuts the height", with(layout({1600, 1200}, 480, 720, 0), [](VideoLayout& l) { l.stretch = Stretch::Width; }), QRect(0, -600, 1600, 2400)},
        {"stretch to the height cuts the width", with(layout({1600, 1200}, 1920, 800, 0), [](VideoLayout& l) { l.stretch = Stretch::Height; }), QRect(-640, 0, 2880, 1200)},
        {"zero area while minimised", layout({0, 0}, 320, 240, 0), QRect(0, 0, 0, 0)},
        {"zero width area", layout({0, 300}, 320, 240, 0), QRect(0, 0, 0, 300)},
        {"no video size", layout({400, 300}, 0, 0, 0), QRect(0, 0, 400, 300)},
    };
    // Compares the whole rectangle, offset included, so a wrong centring fails even when the size
    // is right.
    for (const Case& c : cases) EXPECT_EQ(VideoRect(c.layout), c.rect) << c.what;
}

TEST(WindowGeometry, PanelShapeAndPlacement)
{
    // A 324x300 client loses a 2-pixel inset on each side and 60 pixels of height, leaving 320x240
    // at (2,2). In full screen the panel covers the whole client.
    EXPECT_EQ(ViewPanelRect({324, 300}, false), QRect(2, 2, 320, 240));
    EXPECT_EQ(ViewPanelRect({1600, 1200}, true), QRect(0, 0, 1600, 1200));
    // A client smaller than the chrome yields a zero-sized panel, not a negative one.
    EXPECT_EQ(ViewPanelRect({3, 40}, false), QRect(2, 2, 0, 0));

    // The fit to the picture's shape: landscape keeps the width, portrait the height.
    EXPECT_EQ(ClientForShape({640, 640}, PictureShape(2, 720, 480, 0, 0)), QSize(644, 540));
    // With a 16:9 picture aspect the 640 width is kept: 640*9/16=360 high, plus chrome, gives
    // 644x420.
    EXPECT_EQ(ClientForShape({640, 640}, PictureShape(0, 720, 576, 16, 9)), QSize(644, 420));
    // A portrait picture keeps the 480 height: 480*480/720=320 wide, giving 324x540.
    EXPECT_EQ(ClientForShape({640, 480}, PictureShape(1, 480, 720, 0, 0)), QSize(324, 540));
    EXPECT_EQ(ClientForShape({640, 480}, PictureShape(4, 720, 480, 0, 0)), QSize(644, 540));
    // An empty panel leaves only the chrome, 4x60.
    EXPECT_EQ(ClientForShape({0, 0}, PictureShape(0, 720, 480, 0, 0)), QSize(4, 60));

    // A saved rectangle comes back inside the monitor that holds most of it.
    const std::vector<QRect> areas = {QRect(0, 30, 1600, 1170), QRect(1600, 0, 1280, 1024)};
    EXPECT_EQ(PullInside(QRect(100, 100, 400, 300), areas), QRect(100, 100, 400, 300));
    // This rectangle lies mostly in the first area, so it is shifted to that area's left and top
    // edges at (0,30).
    EXPECT_EQ(PullInside(QRect(-50, 0, 400, 300), areas), QRect(0, 30, 400, 300));
    // Mostly on the second monitor, whose right edge is 2880 and bottom 1024, so the rectangle
    // moves to x=2880-400 and y=1024-300.
    EXPECT_EQ(PullInside(QRect(2700, 900, 400, 300), areas), QRect(2480, 724, 400, 300));
    // Touching no area, the rectangle lands at the bottom-right of the first listed area, 1600-400
    // by 1200-300.
    EXPECT_EQ(PullInside(QRect(5000, 5000, 400, 300), areas), QRect(1200, 900, 400, 300));
    // A rectangle larger than the only area is cut down to that area.
    EXPECT_EQ(PullInside(QRect(0, 0, 3000, 3000), {QRect(0, 30, 1600, 1170)}), QRect(0, 30, 1600, 1170));
    // With no areas the rectangle comes back unchanged.
    EXPECT_EQ(PullInside(QRect(7, 8, 9, 10), {}), QRect(7, 8, 9, 10));
}
