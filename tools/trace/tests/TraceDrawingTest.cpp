// The trace window's drawing without a window: layout, mapping, golden
// pictures of a known trace and extreme settings.
#include "tools/trace/TraceDrawing.h"

#include "tools/tracedata/TraceAcquisition.h"
#include "tools/tracedata/TraceStatistics.h"

#include "tests/support/GoldenImage.h"
#include "tests/support/ui/UiTest.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <limits>
#include <random>
#include <vector>

namespace {

// Client size of the test window; the golden pictures, the area tests and the change tests all
// draw at 800 by 520.
constexpr int kWidth = 800;
constexpr int kHeight = 520;
// Tool bar and status bar heights handed to ComputeTraceLayout; every helper passes the same pair,
// so the layouts of the tests and of Draw agree.
constexpr int kToolBar = 26;
constexpr int kStatusBar = 20;

// Four channels of 1001 samples: a sine, a triangle, a square and a ramp.
void FillKnownTrace(CTraceModel& model, int n = 1000)
{
    model.m_TraceSet.TRACE_NUM = n;
    model.m_TraceSet.wInterval = 5;
    // ASSERT_TRUE in a void helper returns only from this function, so a failed allocation ends
    // the fill but the calling test goes on.
    ASSERT_TRUE(model.AllocBuffers());
    // The loop writes indices 0 through n, which is n + 1 samples per channel, and relies on
    // AllocBuffers having made room for all of them.
    for (int i = 0; i <= n; ++i) {
        // Sine of amplitude 800 with a period of about 314 samples (2π / 0.02).
        model.m_DispData.pCh[0][i] = static_cast<std::int32_t>(std::lround(800 * std::sin(i * 0.02)));
        // Triangle of period 200 between -600 and 600. For example, i = 0 gives -600, i = 100
        // gives 100 × 12 - 600 = 600, and i = 150 gives (100 - 50) × 12 - 600 = 0.
        model.m_DispData.pCh[1][i] = (i % 200 < 100 ? i % 100 : 100 - i % 100) * 12 - 600;
        // Square wave that alternates every 50 samples, -300 on even blocks and 500 on odd ones.
        model.m_DispData.pCh[2][i] = (i / 50) % 2 ? 500 : -300;
        // Ramp of two per sample from -1000. With n = 1000 it ends at 1000; with n = 20000 it ends
        // at 39000.
        model.m_DispData.pCh[3][i] = i * 2 - 1000;
    }
    model.m_bDataPresent = 1;
    // Trigger at a fifth of the trace, sample 200 for the default n.
    model.m_nTriggerPos = n / 5;
    // Only the first two channels get units.
    model.m_GraphSet.strUnit[0] = u"mm";
    model.m_GraphSet.strUnit[1] = u"mm/s";
}

// Draws the client area of a window of the given size.
QImage Draw(const CTraceModel& model, TraceView& view, int width = kWidth, int height = kHeight,
            BOOL everySample = FALSE, int language = 1)
{
    TraceCanvas canvas;
    EXPECT_TRUE(canvas.Resize(width, height));
    // The layout is computed for the whole client rectangle, with the shared tool bar and status
    // bar heights.
    const TraceLayout layout = ComputeTraceLayout(model, CRect(0, 0, width, height), kToolBar, kStatusBar);
    // FALSE here is the case without keeping the centre (the overflow test passes TRUE for that).
    // The call sets the view's total width before drawing.
    UpdateTraceScroll(view, layout, TraceTotalWidth(model), FALSE);
    TraceFonts fonts;
    fonts.Create(language);
    DrawTraceClient(canvas, model, layout, view, fonts, everySample);
    QImage image(width, height, QImage::Format_RGB32);
    // Copies each canvas row as 4 bytes per pixel into the image; the canvas rows are 32-bit
    // pixels of the same layout.
    for (int y = 0; y < height; ++y) std::memcpy(image.scanLine(y), canvas.Row(y), static_cast<std::size_t>(width) * 4);
    return image;
}

// Golden pictures live in the "golden" folder next to this source file.
std::filesystem::path Goldens() { return qvtest::SourceFolderOf(__FILE__) / "golden"; }

void Keep(const QImage& image, const std::string& name)
{
    // Saves a PNG named after the case in the "trace" artifact folder, so a failing comparison can
    // be looked at.
    image.save(QString::fromStdString(uitest::ArtifactFolder("trace") + "/" + name + ".png"), "PNG");
}

// Checks heights of the form 10k + 1, such as 151 pixels for fifteen cells plus the closing line,
// for one to four graphs.
TEST(TraceLayoutTest, EveryGraphIsAWholeNumberOfTenPixelsHighAndTheGraphsAreApart)
{
    for (int split = 1; split <= 4; ++split) {
        SCOPED_TRACE(split);
        CTraceModel model;
        model.m_GraphSet.SPLIT_NUM = split;
        const TraceLayout layout = ComputeTraceLayout(model, CRect(0, 0, 900, 700), kToolBar, kStatusBar);
        // Each graph is a whole number of ten-pixel cells plus one pixel.
        EXPECT_EQ((layout.nGraphHeight - 1) % 10, 0) << layout.nGraphHeight;
        // The graphs, each followed by a one-pixel gap except the last, must fit inside rcGraph.
        EXPECT_LE(split * (layout.nGraphHeight + 1) - 1, layout.rcGraph.Height());
        EXPECT_GT(layout.nGraphHeight, 10);
    }
}

TEST(TraceLayoutTest, ARangeOfPlusMinusOneThousandPutsZeroInTheMiddleAndTheMaximumAtTheTop)
{
    // An odd height of 101 gives a middle row of exactly 50.
    const int h = 101;
    EXPECT_EQ(TraceSampleY(0, 1000, -1000, 6, h), h / 2);
    EXPECT_EQ(TraceSampleY(1000, 1000, -1000, 6, h), 0);
    EXPECT_EQ(TraceSampleY(-1000, 1000, -1000, 6, h), h - 1);
    // Only positions 1, 6 and 11 are checked; they put the zero line at rows 0, 50 and 100.
    EXPECT_EQ(TraceSampleY(0, 1000, -1000, 1, h), 0) << "position 1 puts zero at the top";
    EXPECT_EQ(TraceSampleY(0, 1000, -1000, 11, h), h - 1) << "position 11 at the bottom";
}

// The rows the waveforms are drawn at come by a multiplication: they are
// TraceSampleY's rows for every sample, exact quotients and the clamp at the
// guard included.
TEST(TraceLayoutTest, TheRowsOfManySamplesAreTheRowsOfEachSample)
{
    // The ranges mix equal limits, a full 32-bit span, heights of 1 and 2, and ranges lying far
    // from zero.
    constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
    const struct {
        std::int64_t max, min;
        int position, h;
    } ranges[] = {
        {1000, -1000, 6, 101}, {1, -1, 6, 101},      {7, 7, 6, 101},        {kMax32, kMin32, 6, 101},
        {3, -4, 3, 257},       {100000, 99990, 11, 1000}, {5, -1000000, 1, 37}, {2000, 0, 9, 2},
        {10, -10, 6, 1},       {kMax32, kMax32 - 3, 2, 1079}, {123457, -98765, 7, 333}, {0, -1, 6, 4000},
        // -15 x 41 / 5 is -123 exactly; the product in floating point falls short of it.
        {5, -5, 6, 83},
    };
    // A fixed seed keeps the random samples the same on every run.
    std::mt19937 random(35);
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::to_string(r.max) + " " + std::to_string(r.min) + " " + std::to_string(r.h));
        const TraceSampleRows rows(r.max, r.min, r.position, r.h);
        // The span is at least 1, so equal limits still give a usable step for the sweep below.
        const std::int64_t span = std::max<std::int64_t>(r.max - r.min, 1);
        // Fixed samples: both ends of 32 bits, zero, both limits and their midpoint.
        std::vector<std::int64_t> samples = {kMax32, kMin32, 0, r.max, r.min, (r.max + r.min) / 2};
        // Every value near the range, where quotients are exact now and then.
        for (std::int64_t s = std::max(r.min - 3 * span, kMin32); s <= std::min(r.max + 3 * span, kMax32) && samples.size() < 40000;
             s += std::max<std::int64_t>(span / 5000, 1))
            samples.push_back(s);
        // Random samples over all 32-bit values, so most of them fall far outside the range and
        // reach the clamp.
        std::uniform_int_distribution<std::int64_t> any(kMin32, kMax32);
        for (int i = 0; i < 20000; ++i) samples.push_back(any(random));
        // Only the first three mismatches are printed; the count then checks that there were none
        // at all.
        int differ = 0;
        for (const std::int64_t s : samples)
            if (rows(s) != TraceSampleY(s, r.max, r.min, r.position, r.h) && ++differ <= 3)
                ADD_FAILURE() << "sample " << s << ": " << rows(s) << " against " << TraceSampleY(s, r.max, r.min, r.position, r.h);
        EXPECT_EQ(differ, 0);
    }
}

TEST(TraceLayoutTest, MappingsDoNotOverflowAtTheLargestTraceAndValues)
{
    // Equal limits divide by nothing; the sample sits on its zero line.
    EXPECT_EQ(TraceSampleY(12345, 7, 7, 6, 101), 50);
    // Raw values at the ends of 32 bits with a narrow range stay on the screen's side.
    const int top = TraceSampleY(std::numeric_limits<std::int32_t>::max(), 1, -1, 6, 101);
    // With a range of only ±1, the extreme 32-bit values map far off the 101-row graph. They must
    // stay on the correct side instead of wrapping.
    const int bottom = TraceSampleY(std::numeric_limits<std::int32_t>::min(), 1, -1, 6, 101);
    EXPECT_LT(top, 0);
    EXPECT_GT(bottom, 100);
    // A range spanning all 32 bits.
    EXPECT_EQ(TraceSampleY(std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                           std::numeric_limits<std::int32_t>::min(), 6, 101),
              0);

    // The largest trace, used to test the total width at both ends of the zoom table.
    CTraceModel model;
    model.m_TraceSet.TRACE_NUM = kMaxTraceNum;
    // Zoom 0 gives the widest total, 2,000,000 pixels, and a negative zoom clamps to that end.
    model.m_GraphSet.ZOOM = 0;
    EXPECT_EQ(TraceTotalWidth(model), 2000000);
    model.m_GraphSet.ZOOM = 99;
    EXPECT_EQ(TraceTotalWidth(model), 10000) << "a zoom outside the table takes its nearest end";
    model.m_GraphSet.ZOOM = -5;
    EXPECT_EQ(TraceTotalWidth(model), 2000000);

    // Keeping the centre multiplies two widths of 2,000,000 pixels.
    TraceLayout layout = ComputeTraceLayout(model, CRect(0, 0, 1920, 1080), kToolBar, kStatusBar);
    TraceView view;
    view.nTotalWidth = 2000000;
    view.nScrollPos = 1500000;
    // With an unchanged total width and the centre kept, the scroll position stays where it was.
    UpdateTraceScroll(view, layout, 2000000, TRUE);
    EXPECT_EQ(view.nScrollPos, 1500000);
    // Halving the total moves the centre proportionally. For a graph width w the result is
    // (1500000 + w/2) × 1000000 / 2000000 - w/2, which is 750000 - w/4.
    UpdateTraceScroll(view, layout, 1000000, TRUE);
    // The width is int64 because 1000000 × (1500000 + w/2) is about 1.5e12, far beyond 32 bits.
    const std::int64_t width = layout.rcGraph.Width();
    EXPECT_EQ(view.nScrollPos, 1000000 * (1500000 + width / 2) / 2000000 - width / 2);
    // An x as large as the total width, at rate 2, lies past the end of the trace; the lookup must
    // return the last sample, kMaxTraceNum, and no larger index.
    EXPECT_EQ(TraceSampleAt(view.nTotalWidth, 2, view.nScrollPos, kMaxTraceNum), kMaxTraceNum);
}

TEST(TraceDrawingTest, ManySamplesOnAColumnDrawTheSamePictureAsEverySample)
{
    CTraceModel model;
    FillKnownTrace(model, 20000);
    // Replaces the known shapes with scattered values from -1000 to 1000. Each index has one of
    // 2001 values, and the largest product, 20000 × 7919 plus 3 × 104729, still fits in an int.
    for (int ch = 0; ch < kTraceChannelCount; ++ch)
        for (int i = 0; i <= 20000; ++i)
            model.m_DispData.pCh[ch][i] = static_cast<std::int32_t>(((i * 7919 + ch * 104729) % 2001) - 1000);
    for (int zoom : {4, 5, 6, 7}) {
        for (int width : {1, 2, 3}) {
            SCOPED_TRACE(::testing::Message() << "zoom " << zoom << ", line width " << width);
            model.m_GraphSet.ZOOM = zoom;
            // Every channel gets the same line width, from 1 to 3, so the comparison covers thick
            // lines too.
            for (int ch = 0; ch < kTraceChannelCount; ++ch) model.m_GraphSet.LINE_WIDTH_CH[ch] = width;
            TraceView fast;
            TraceView slow;
            // Both views ask for the same scroll, so both drawings start from the same state.
            // Draw's UpdateTraceScroll then treats them alike.
            fast.nScrollPos = slow.nScrollPos = 333;
            // FALSE takes the per-column span path and TRUE draws every sample. The two pictures
            // must match pixel for pixel.
            const QImage a = Draw(model, fast, kWidth, kHeight, FALSE);
            const QImage b = Draw(model, slow, kWidth, kHeight, TRUE);
            EXPECT_TRUE(a == b) << "the min-max span differs from drawing every sample";
            // Pictures are kept only when they differ, as a pair for comparison.
            if (a != b) {
                Keep(a, "minmax-fast");
                Keep(b, "minmax-every");
            }
        }
    }
}

TEST(TraceDrawingTest, AKnownTraceAtThreeZoomsWithLegendGaugesAndCursors)
{
    struct Case {
        const char* name;
        int zoom;
        int rangeType;
        int split;
        bool cursors;
    };
    const Case cases[] = {
        {"zoom0-legend", 0, 0, 1, false},    {"zoom3-legend", 3, 0, 2, false},
        {"zoom7-legend", 7, 0, 1, false},    {"zoom3-gauges", 3, 1, 2, false},
        {"zoom3-cursors", 3, 0, 4, true},
    };
    // Every case is drawn in both languages with that language's resource library loaded for the
    // scope.
    for (const char* lang : {"en", "ja"}) {
        uitest::ScopedResources resources(u"ZeblLangLib", lang);
        ASSERT_TRUE(resources.Loaded());
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << " " << lang);
            CTraceModel model;
            FillKnownTrace(model);
            // The title is set in the language being drawn, so the golden pictures include the
            // fonts of that language.
            model.m_GraphSet.TITLE = std::string(lang) == "ja" ? CString::FromUtf8("軸 1 の試運転") : CString(u"Axis 1 test run");
            model.m_GraphSet.ZOOM = c.zoom;
            model.m_GraphSet.SPLIT_NUM = c.split;
            // Channels are spread over the graphs in turn. With two graphs, channels 0 and 2 go to
            // graph 0 and channels 1 and 3 to graph 1.
            for (int ch = 0; ch < kTraceChannelCount; ++ch) model.m_GraphSet.GRAPH_NO_CH[ch] = ch % c.split;
            model.m_Options.RANGE_TYPE = c.rangeType;
            // Channel 1 is scaled by a ratio of 0.01, so its shown values differ from its raw
            // ones.
            model.m_ScaleSet.SCL_TYPE_CH[1] = kScaleRatio;
            model.m_ScaleSet.RATIO_CH[1] = 0.01;
            if (c.cursors) {
                model.m_bCursorShown[0] = model.m_bCursorShown[1] = TRUE;
                // Cursors sit at samples 120 and 310, and the details follow channel 1.
                model.m_nCursorPos[0] = 120;
                model.m_nCursorPos[1] = 310;
                model.m_nABChannel = 1;
            }
            TraceView view;
            // Fonts use language 0 for Japanese and 1 otherwise.
            const QImage image = Draw(model, view, kWidth, kHeight, FALSE, std::string(lang) == "ja" ? 0 : 1);
            // The picture is saved before the golden comparison, so a failing case leaves its
            // picture behind.
            Keep(image, std::string("trace-") + c.name + "-" + lang);
            qvtest::ExpectMatchesGolden(image, Goldens(), std::string("trace-") + c.name + "-" + lang, 40, 60);
        }
    }
}

TEST(TraceDrawingTest, ExtremeSettingsDrawWithoutFault)
{
    struct Case {
        const char* name;
        int n;
        int split;
        std::int32_t max;
        std::int32_t min;
        int zoom;
        int width;
        int height;
    };
    const Case cases[] = {
        {"equal limits", 100, 1, 5, 5, 3, kWidth, kHeight},
        {"one graph, largest N, zoom 0", kMaxTraceNum, 1, 1000, -1000, 0, kWidth, kHeight},
        {"four graphs, largest N, zoom 7", kMaxTraceNum, 4, 1000, -1000, 7, kWidth, kHeight},
        {"range of all 32 bits", 1000, 2, std::numeric_limits<std::int32_t>::max(),
         std::numeric_limits<std::int32_t>::min(), 3, kWidth, kHeight},
        {"the smallest window", 1000, 4, 1, -1, 3, 304, 340},
        {"a window smaller than that", 10, 4, 1, -1, 3, 60, 40},
        {"one sample", 1, 1, 1000, -1000, 7, kWidth, kHeight},
        {"no graphs asked for", 100, 0, 1000, -1000, 3, kWidth, kHeight},
        {"more graphs than there are", 100, 9, 1000, -1000, 3, kWidth, kHeight},
        {"a zoom beyond the table", 1000, 2, 1000, -1000, 12, kWidth, kHeight},
    };
    // With the marker pictures, which then fall partly outside small windows.
    uitest::ScopedResources resources(u"ZeblLangLib", "en");
    ASSERT_TRUE(resources.Loaded());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTraceModel model;
        model.m_TraceSet.TRACE_NUM = c.n;
        ASSERT_TRUE(model.AllocBuffers());
        for (int ch = 0; ch < kTraceChannelCount; ++ch) {
            // Manual ranges, so each case's own max and min are the limits used.
            model.m_RangeSet.AUTO_RANGE_CH[ch] = 0;
            model.m_RangeSet.MANU_MAX_CH[ch] = c.max;
            model.m_RangeSet.MANU_MIN_CH[ch] = c.min;
            // Graph numbers are clamped to 1..kMaxGraphs so they stay valid indices. SPLIT_NUM
            // below is set unclamped, so 0 and 9 reach the drawing as they are.
            model.m_GraphSet.GRAPH_NO_CH[ch] = ch % std::clamp(c.split, 1, kMaxGraphs);
            // Samples cycle through INT32_MAX, INT32_MIN and 0, so every column meets both 32-bit
            // extremes.
            for (int i = 0; i <= c.n; ++i)
                model.m_DispData.pCh[ch][i] = i % 3 == 0 ? std::numeric_limits<std::int32_t>::max()
                                             : i % 3 == 1 ? std::numeric_limits<std::int32_t>::min()
                                                          : 0;
        }
        model.m_GraphSet.SPLIT_NUM = c.split;
        model.m_GraphSet.ZOOM = c.zoom;
        model.m_bCursorShown[0] = model.m_bCursorShown[1] = TRUE;
        // Cursor B sits on the last sample; cursor A keeps the model's default position.
        model.m_nCursorPos[1] = c.n;
        // Odd graph counts give range type 1 and even ones range type 0, so the cases cover both
        // kinds of side panel.
        model.m_Options.RANGE_TYPE = c.split % 2;
        TraceView view;
        const QImage image = Draw(model, view, c.width, c.height);
        // The only check is that drawing returns a picture; a case passes when nothing faults on
        // the way.
        EXPECT_FALSE(image.isNull());
    }
}

// What DrawTraceArea writes, seen against a canvas first filled with a
// colour the drawing never uses.
constexpr std::uint32_t kUntouched = 0xFF5A0F3C;

QImage Picture(TraceCanvas& canvas)
{
    // ARGB32 keeps the alpha byte, so pixels outside an area can be compared in full with
    // kUntouched.
    QImage image(canvas.Width(), canvas.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < canvas.Height(); ++y)
        std::memcpy(image.scanLine(y), canvas.Row(y), static_cast<std::size_t>(canvas.Width()) * 4);
    return image;
}

void FillUntouched(TraceCanvas& canvas)
{
    // Every pixel is set to the marker colour, so any write from DrawTraceArea shows.
    for (int y = 0; y < canvas.Height(); ++y) std::fill(canvas.Row(y), canvas.Row(y) + canvas.Width(), kUntouched);
}

// The first pixel where the picture is not 'whole' inside 'area' and not
// untouched outside it; empty when there is none.
std::string AreaFault(const QImage& picture, const QImage& whole, const CRect& area)
{
    for (int y = 0; y < picture.height(); ++y) {
        const auto* got = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        const auto* want = reinterpret_cast<const std::uint32_t*>(whole.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const bool inside = area.PtInRect(CPoint(x, y));
            // Inside the area only the 24 colour bits must match the whole drawing. Outside it,
            // all 32 bits must still be kUntouched.
            if (inside ? (got[x] & 0xFFFFFF) != (want[x] & 0xFFFFFF) : got[x] != kUntouched) {
                // 160 characters hold the longest message; snprintf cuts anything longer.
                char text[160];
                std::snprintf(text, sizeof text, "pixel (%d, %d) %s: %08X, the whole drawing has %08X", x, y,
                              inside ? "inside" : "outside", got[x], want[x]);
                return text;
            }
        }
    }
    // An empty string means every pixel passed.
    return {};
}

// The settings of the drawing tests below: every piece of the client area.
struct Look {
    const char* name;
    int zoom;
    int split;
    int rangeType;  // -1: no side panel
    bool details;
    bool title;
    // 0 is the monitor trace that Apply gives a write-position line; 1 is used for the other
    // looks.
    int traceMode;
    int lineWidth;
};

// The four looks cover zooms 0, 3, 5 and 7, one to four graphs, the legend, the gauges and no side
// panel, with details and title on and off.
const Look kLooks[] = {
    {"zoom 0, legend, title, trigger", 0, 1, 0, false, true, 1, 2},
    {"zoom 3, four graphs, details, gauges", 3, 4, 1, true, false, 1, 1},
    {"zoom 7, two graphs, details, legend, title", 7, 2, 0, true, true, 1, 3},
    {"zoom 5, a monitor trace, no side panel", 5, 3, -1, true, false, 0, 2},
};

// The model of a look, the view scrolled to scrollX and the cursors at the
// x of A and B inside the graphs; the layout of the test window.
TraceLayout Apply(const Look& look, CTraceModel& model, TraceView& view, std::int64_t scrollX, int xA, int xB)
{
    // 20000 samples, so every zoom has enough trace to scroll through.
    FillKnownTrace(model, 20000);
    model.m_GraphSet.ZOOM = look.zoom;
    model.m_GraphSet.SPLIT_NUM = look.split;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        model.m_GraphSet.GRAPH_NO_CH[ch] = ch % look.split;
        model.m_GraphSet.LINE_WIDTH_CH[ch] = look.lineWidth;
        model.m_GraphSet.POSITION_CH[ch] = 1 + 3 * ch;  // zero marks at the top, inside and below
    }
    // A range type of -1 switches RIPPLE_RANGE off and leaves RANGE_TYPE at 0.
    model.m_Options.RIPPLE_RANGE = look.rangeType >= 0;
    model.m_Options.RANGE_TYPE = std::max(look.rangeType, 0);
    model.m_Options.AB_DETAILS = look.details;
    model.m_GraphSet.TITLE = look.title ? CString(u"Axis 1 test run") : CString();
    model.m_TraceSet.TRACE_MODE = look.traceMode;
    if (look.traceMode == 0) model.m_nUpdatePointer = 1234;  // the write position's red line
    model.m_bCursorShown[0] = model.m_bCursorShown[1] = TRUE;
    model.m_nABChannel = 2;
    const TraceLayout layout = ComputeTraceLayout(model, CRect(0, 0, kWidth, kHeight), kToolBar, kStatusBar);
    UpdateTraceScroll(view, layout, TraceTotalWidth(model), FALSE);
    // The requested scroll is clamped to the total width minus the graph width, so a large scrollX
    // still gives a valid view.
    view.nScrollPos = ClampTraceScroll(scrollX, view.nTotalWidth, layout.rcGraph.Width());
    const std::int32_t rate = TraceZoomRate(look.zoom);
    // Cursor samples come from graph x positions through the zoom's rate and the scroll, capped at
    // sample 20000, so the cursors land at the x positions asked for.
    model.m_nCursorPos[0] = TraceSampleAt(xA, rate, view.nScrollPos, 20000);
    model.m_nCursorPos[1] = TraceSampleAt(xB, rate, view.nScrollPos, 20000);
    return layout;
}

TEST(TraceDrawingTest, AnAreaIsDrawnAsTheWholeDrawingDrawsItThereAndNothingOutsideIt)
{
    uitest::ScopedResources resources(u"ZeblLangLib", "en");
    ASSERT_TRUE(resources.Loaded());
    TraceFonts fonts;
    fonts.Create(1);
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        CTraceModel model;
        TraceView view;
        // Scroll 777 with cursors at x 300 and 304, only four pixels apart, so the two cursor
        // areas adjoin or overlap.
        const TraceLayout layout = Apply(look, model, view, 777, 300, 304);
        TraceCanvas canvas;
        ASSERT_TRUE(canvas.Resize(kWidth, kHeight));
        // The whole client drawing is the reference that each area's pixels must reproduce.
        DrawTraceClient(canvas, model, layout, view, fonts);
        const QImage whole = Picture(canvas);

        // Areas include each part of the layout, thin strips across the panel and graph edges, and
        // rectangles that reach past the canvas on the right and at the top left.
        std::vector<CRect> areas = {
            TraceCursorArea(model, layout, view, 0), TraceCursorArea(model, layout, view, 1), layout.rcGraph,
            layout.rcMarker, layout.rcTime, layout.rcDetails, layout.rcTitle,
            // Thin strips through everything, and the edges.
            CRect(0, 0, kWidth, 1), CRect(0, layout.rcGraph.top - 3, kWidth, layout.rcGraph.top + 2),
            CRect(layout.rcGraph.left - 12, 0, layout.rcGraph.left + 1, kHeight),
            CRect(layout.rcGraph.right - 1, 0, layout.rcGraph.right + 9, kHeight), CRect(0, kHeight - 1, kWidth, kHeight),
            CRect(0, layout.rcTime.top + 3, kWidth, layout.rcTime.top + 9), CRect(kWidth - 1, 0, kWidth + 5, kHeight),
            CRect(-20, -20, 5, 5)};
        // Each details line is also drawn on its own.
        for (const TraceDetailsLine& line : TraceDetailsLines(model, layout)) areas.push_back(line.rc);
        // Pieces of anywhere, wide and narrow.
        std::uint32_t seed = 12345;
        // Linear congruential generator with a fixed seed, so the same areas appear on every run.
        // The upper bits taken modulo range give a value from 0 to range - 1.
        auto next = [&seed](int range) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range));
        };
        for (int i = 0; i < 24; ++i) {
            const int x = next(kWidth);
            const int y = next(kHeight);
            // Sizes alternate between narrow (up to 40 wide or 30 high) and wide (up to 400 or
            // 300). Every area is at least one pixel each way.
            areas.emplace_back(x, y, x + 1 + next(i % 2 ? 40 : 400), y + 1 + next(i % 3 ? 30 : 300));
        }
        for (const CRect& area : areas) {
            SCOPED_TRACE(::testing::Message() << "area " << area.left << "," << area.top << " - " << area.right << ","
                                              << area.bottom);
            // The canvas is reset before each area, so stray writes outside it show as changed
            // pixels.
            FillUntouched(canvas);
            // A new TraceWaves for each area, so no waveform is carried over from an earlier area.
            TraceWaves waves;
            DrawTraceArea(canvas, model, layout, view, fonts, waves, area);
            const std::string fault = AreaFault(Picture(canvas), whole, area);
            EXPECT_EQ(fault, "");
            if (!fault.empty()) Keep(Picture(canvas), "area-fault");
        }
    }
}

// The window's way of following a change: redraw the areas it changed, on
// the picture of before, with the waveforms kept from before.
TEST(TraceDrawingTest, TheAreasAChangeNamesBringThePictureToTheWholeDrawingOfTheNewState)
{
    uitest::ScopedResources resources(u"ZeblLangLib", "en");
    ASSERT_TRUE(resources.Loaded());
    TraceFonts fonts;
    fonts.Create(1);
    struct Change {
        const char* name;
        std::function<void(CTraceModel&, TraceView&, TraceWaves&)> apply;
        enum { kCursors, kGraphs, kAll } names;  // the cursors' areas, the graphs and time axis, everything
    };
    const Change changes[] = {
        // Cursor moves name the cursors' old and new areas and the details lines.
        {"A one sample on", [](CTraceModel& m, TraceView&, TraceWaves&) { m.m_nCursorPos[0] += 1; }, Change::kCursors},
        {"A a step of the pointer on", [](CTraceModel& m, TraceView&, TraceWaves&) { m.m_nCursorPos[0] += 37; }, Change::kCursors},
        {"A onto B", [](CTraceModel& m, TraceView&, TraceWaves&) { m.m_nCursorPos[0] = m.m_nCursorPos[1]; }, Change::kCursors},
        {"A away from B", [](CTraceModel& m, TraceView&, TraceWaves&) { m.m_nCursorPos[0] -= 500; }, Change::kCursors},
        {"B out of the view", [](CTraceModel& m, TraceView&, TraceWaves&) { m.m_nCursorPos[1] = 0; }, Change::kCursors},
        {"B back", [](CTraceModel& m, TraceView&, TraceWaves&) { m.m_nCursorPos[1] = 9000; }, Change::kCursors},
        {"A hidden", [](CTraceModel& m, TraceView&, TraceWaves&) { m.m_bCursorShown[0] = FALSE; }, Change::kCursors},
        {"A shown", [](CTraceModel& m, TraceView&, TraceWaves&) { m.m_bCursorShown[0] = TRUE; }, Change::kCursors},
        {"the details' channel", [](CTraceModel& m, TraceView&, TraceWaves&) { m.m_nABChannel = 1; }, Change::kCursors},
        // A scroll or a zoom names the graphs and the time axis; the waveforms see
        // by themselves that the view changed.
        {"a scroll", [](CTraceModel&, TraceView& v, TraceWaves&) { v.nScrollPos += 131; }, Change::kGraphs},
        {"a zoom", [](CTraceModel& m, TraceView&, TraceWaves&) { m.m_GraphSet.ZOOM = 6; }, Change::kGraphs},
        // A channel's position moves its legend or gauge too: the whole window.
        {"a channel's position", [](CTraceModel& m, TraceView&, TraceWaves&) { m.m_GraphSet.POSITION_CH[1] = 2; },
         Change::kAll},
        {"new samples, told",
         [](CTraceModel& m, TraceView&, TraceWaves& w) {
             // Channel 0 is negated and halved in place; SamplesChanged then tells the kept
             // waveforms that their samples are stale.
             for (auto& sample : m.m_DispData.pCh[0]) sample = -sample / 2;
             w.SamplesChanged();
         },
         Change::kGraphs},
    };
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        CTraceModel model;
        TraceView view;
        // Scroll 4000 with cursors at x 200 and 600, well apart inside the graphs.
        const TraceLayout layout = Apply(look, model, view, 4000, 200, 600);
        TraceCanvas canvas;
        ASSERT_TRUE(canvas.Resize(kWidth, kHeight));
        TraceWaves waves;
        // A first full draw fills the canvas and the waveforms that the changes below reuse.
        DrawTraceArea(canvas, model, layout, view, fonts, waves, CRect(0, 0, kWidth, kHeight));
        // Changes apply one after another to the same model and view. For example, "B back" starts
        // from B out of view, and "A shown" starts from A hidden.
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            std::vector<CRect> areas;
            // Run before and after the change, so both the old and the new cursor areas and
            // details lines are redrawn. The old cursor is erased and the new one drawn.
            auto cursorsAndDetails = [&] {
                areas.push_back(TraceCursorArea(model, layout, view, 0));
                areas.push_back(TraceCursorArea(model, layout, view, 1));
                if (model.m_Options.AB_DETAILS)
                    for (const TraceDetailsLine& line : TraceDetailsLines(model, layout)) areas.push_back(line.rc);
            };
            cursorsAndDetails();
            change.apply(model, view, waves);
            cursorsAndDetails();
            // Graph changes redraw the graphs together with the marker strip, widened 12 pixels to
            // the left, and the time axis.
            if (change.names == Change::kGraphs) {
                CRect graphs = layout.rcGraph;
                graphs.UnionRect(&graphs, &layout.rcMarker);
                graphs.left -= 12;
                areas.push_back(graphs);
                areas.push_back(layout.rcTime);
            } else if (change.names == Change::kAll) {
                areas.push_back(CRect(0, 0, kWidth, kHeight));
            }
            // Each named area is drawn over the picture of before, with the waveforms kept from
            // before.
            for (const CRect& area : areas) DrawTraceArea(canvas, model, layout, view, fonts, waves, area);
            TraceCanvas fresh;
            ASSERT_TRUE(fresh.Resize(kWidth, kHeight));
            DrawTraceClient(fresh, model, layout, view, fonts);
            const QImage want = Picture(fresh);
            // The whole window is treated as inside, so only colours are compared.
            const std::string fault = AreaFault(Picture(canvas), want, CRect(0, 0, kWidth, kHeight));
            EXPECT_EQ(fault, "");
            if (!fault.empty()) {
                Keep(Picture(canvas), "change-fault");
                Keep(want, "change-want");
                // After a fault the whole canvas is redrawn, so later changes start from a correct
                // picture and one fault does not spread into the rest.
                DrawTraceArea(canvas, model, layout, view, fonts, waves, CRect(0, 0, kWidth, kHeight));
            }
        }
    }
}

// A monitor trace drawn, and its cursor values read, between the reads of a
// stream that does not stop, each read ending anywhere in a line: every
// value shown is one sample whole, and once the trace has stopped its
// samples stay as they are.
TEST(TraceDrawingTest, AMonitorTraceIsDrawnWhileItIsRecorded)
{
    CTraceModel model;
    // 200 samples at interval 1. The 700 lines below wrap the write position around the buffer
    // several times.
    model.m_TraceSet.TRACE_NUM = 200;
    model.m_TraceSet.wInterval = 1;
    ASSERT_TRUE(model.AllocBuffers());
    model.m_Options.GRAPH_DISP_MODE = 1;
    model.m_bCursorShown[0] = TRUE;
    // Cursor A on sample 100, whose value is read back after each piece.
    model.m_nCursorPos[0] = 100;
    CTraceAcquisition acquisition(model);
    acquisition.StartMonitorTrace();

    // Sample k carries k, -k, 2k and 3k.
    std::u16string stream;
    for (int k = 0; k < 700; ++k) {
        CString line;
        // Each line has five fields: k, then the four channel values k, -k, 2k and 3k.
        line.Format(u"%d,%d,%d,%d,%d\r\n", k, k, -k, 2 * k, 3 * k);
        stream += line.view();
    }
    TraceView view;
    int readouts = 0;
    std::size_t at = 0;
    // Piece sizes go 1, 14, 27, 40, and so on through piece % 97 + 13, staying between 13 and 109
    // after the first. Reads therefore end at many places inside a line. substr clamps the last
    // piece to the end of the stream.
    for (std::size_t piece = 1; at < stream.size(); piece = piece % 97 + 13) {
        acquisition.TakeText(std::u16string_view(stream).substr(at, piece));
        at += piece;
        EXPECT_FALSE(Draw(model, view, 400, 300).isNull());
        // One readout row per channel, taken between reads.
        const CursorReadout readout = ReadTraceCursors(&model);
        ASSERT_EQ(readout.rows.size(), 4u);
        // Channel 0 gives k, and the other three rows must show the values of that same k.
        const int k = _wtoi(readout.rows[0].strA);
        ASSERT_EQ(_wtoi(readout.rows[1].strA), -k) << "a sample shown half-written";
        ASSERT_EQ(_wtoi(readout.rows[2].strA), 2 * k) << "a sample shown half-written";
        ASSERT_EQ(_wtoi(readout.rows[3].strA), 3 * k) << "a sample shown half-written";
        ++readouts;
    }
    EXPECT_GT(readouts, 1);
    // The write position wrapped around the buffer at least once.
    EXPECT_EQ(model.GetPtrLoopedFlag(), 1);

    acquisition.StopMonitorTrace();
    // The write position and channel 0 are copied at the stop, so they can be compared after more
    // text arrives.
    const std::int32_t update = model.GetUpdatePointer();
    const std::vector<std::int32_t> stopped = model.m_DispData.pCh[0];
    // Two further lines arrive after the stop; neither the write position nor the samples may
    // change.
    acquisition.TakeText(u"700,700,-700,1400,2100\r\n701,701,-701,1402,2103\r\n");
    EXPECT_EQ(model.GetUpdatePointer(), update) << "recorded after the stop";
    EXPECT_EQ(model.m_DispData.pCh[0], stopped) << "recorded after the stop";
}

}  // namespace
