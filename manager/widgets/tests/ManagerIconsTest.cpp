// The main window's icons are their SVGs drawn at build time: at each size
// built they must be the very pixels the window layer makes of the SVG, and
// at any other size an icon must still be had.
#include "WidgetTestSupport.h"

#include "platform/ui/WindowSurface.h"
#include "resources/manager/frame_ids.h"
#include "resources/manager/resource_ids.h"

#include <string>
#include <vector>

namespace {

struct BuiltIcon {
    UINT id;
    const char* svg;
    std::vector<int> sizes;
};

const BuiltIcon kBuiltIcons[] = {
    {IDI_TB_NEW_ONLINE, "tb_new_online.svg", {16, 24, 32}},
    {IDI_TB_OPEN, "tb_open.svg", {16, 24, 32}},
    {IDI_TB_PREVIEW, "tb_preview.svg", {16, 24, 32}},
    {IDI_TB_PASTE, "tb_paste.svg", {16, 24, 32}},
    {IDI_TRANSFER_DATA, "host_data.svg", {32}},
    {IDI_TRANSFER_CONTROLLER, "controller.svg", {32}},
};

std::string SvgOf(const char* name)
{
    return testsupport::Slurp(qvtest::SourceFolderOf(__FILE__) / "../../../resources/manager/images" / name);
}

// The icon as the module gives it at cx x cy, as its pixels; null when none.
QImage LoadedIcon(UINT id, int size)
{
    const HICON icon = HICON(::LoadImageW(HINSTANCE(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
    if (!icon) return QImage();
    QImage pixels = platform::ImageFromIcon(icon);
    ::DestroyIcon(icon);
    return pixels;
}

// The SVG made into an icon at run time, as the window layer does it.
QImage DrawnIcon(const std::string& svg, int size)
{
    const HICON icon = platform::IconFromImage(platform::RasteriseSvg(svg, size, size));
    if (!icon) return QImage();
    QImage pixels = platform::ImageFromIcon(icon);
    ::DestroyIcon(icon);
    return pixels;
}

// How much of the picture shows, 0 to 1: its mean opacity, which scaling keeps.
double Coverage(const QImage& image)
{
    double opacity = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) opacity += qAlpha(image.pixel(x, y)) / 255.0;
    return opacity / (image.width() * image.height());
}

}  // namespace

TEST(ManagerIcons, BuiltSizesAreTheSvgsPixels)
{
    for (const char* lang : {"en", "ja"}) {
        SCOPED_TRACE(lang);
        widgettest::ManagerResources resources(lang);
        ASSERT_TRUE(resources.Loaded());
        for (const BuiltIcon& row : kBuiltIcons) {
            const std::string svg = SvgOf(row.svg);
            ASSERT_FALSE(svg.empty()) << row.svg;
            for (int size : row.sizes) {
                SCOPED_TRACE(std::string(row.svg) + " at " + std::to_string(size));
                const QImage loaded = LoadedIcon(row.id, size);
                const QImage drawn = DrawnIcon(svg, size);
                ASSERT_EQ(loaded.size(), QSize(size, size));
                ASSERT_EQ(drawn.size(), QSize(size, size));
                ASSERT_EQ(loaded.format(), drawn.format());
                ASSERT_GT(Coverage(drawn), 0.0) << "the SVG draws something";
                for (int y = 0; y < size; ++y)
                    for (int x = 0; x < size; ++x)
                        ASSERT_EQ(loaded.pixel(x, y), drawn.pixel(x, y))
                            << "at (" << x << ", " << y << "): " << std::hex << loaded.pixel(x, y) << " for "
                            << drawn.pixel(x, y);
            }
        }
    }
}

// A size not built comes from the nearest built one, scaled: the same
// picture, as much of it showing.
TEST(ManagerIcons, OtherSizesAreScaledFromTheNearest)
{
    widgettest::ManagerResources resources("en");
    ASSERT_TRUE(resources.Loaded());
    const struct {
        const char* what;
        UINT id;
        const char* svg;
        int size;
    } rows[] = {
        {"between two built sizes", IDI_TB_SAVE, "tb_save.svg", 20},
        {"larger than any built", IDI_TB_CUT, "tb_cut.svg", 48},
        {"smaller than any built", IDI_TB_COPY, "tb_copy.svg", 12},
        {"an icon built at one size only", IDI_TRANSFER_CONTROLLER, "controller.svg", 16},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QImage loaded = LoadedIcon(row.id, row.size);
        ASSERT_EQ(loaded.size(), QSize(row.size, row.size));
        EXPECT_NEAR(Coverage(loaded), Coverage(DrawnIcon(SvgOf(row.svg), row.size)), 0.05);
    }
}
