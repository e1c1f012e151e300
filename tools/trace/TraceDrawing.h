// The client area of the trace window and of the trace-file viewer: layout
// of the title, the one to four graphs, the side panel (legend or gauges),
// the A-B details panel and the time axis; the drawing of all of them into a
// device context; and the mapping between samples and pixels that the
// scrolling, zooming and cursors use.
//
// Pixel positions and widths are 64-bit: the whole trace is N x 20 / rate
// pixels wide, 2,000,000 at 100,000 samples and rate 1, and the keep-centre
// scroll multiplies two such widths. Where several samples fall on one pixel
// column only their first, lowest, highest and last value are drawn, which
// covers exactly the pixels that drawing every sample covers.
#pragma once

#include "tools/tracedata/TraceModel.h"

#include "platform/ui/DC.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// Where everything sits in the client area (pixels, client coordinates).
struct TraceLayout {
    CRect rcClient;
    CRect rcGraph;    // all graphs
    CRect rcTime;     // the time-axis strip
    CRect rcMarker;   // the marker strip above the graphs
    CRect rcDetails;  // the A-B details panel
    CRect rcTitle;
    CRect rcScroll;   // the horizontal scroll bar under the graphs
    int nTopOffset = 0;
    int nLeftMargin = CTraceModel::kLeftMargin;
    int nRightMargin = CTraceModel::kNarrowRightMargin;
    int nBottomOffset = 0;
    int nGraphHeight = 0;  // of one graph
    int nSplit = 1;
};

// The horizontal view: the scroll position and whole width in pixels.
struct TraceView {
    std::int64_t nScrollPos = 0;
    std::int64_t nTotalWidth = 0;
    bool bScrollShown = false;
    int nHoverCursor = -1;  // 0 A, 1 B: the pointer is over that cursor's line
};

inline constexpr int kTraceMarkerHeight = 14;
inline constexpr int kTraceScrollHeight = 17;

// The zoom rate of an index; an index outside the table takes the nearest end.
std::int32_t TraceZoomRate(std::int32_t nZoom);
// Total width W = N x 20 / rate.
std::int64_t TraceTotalWidth(const CTraceModel& model);
// x of sample i inside the graph (0 = the graph's left edge).
std::int64_t TraceSampleX(std::int64_t nSample, std::int32_t nRate, std::int64_t nScrollPos);
// The sample under x inside the graph, clamped to 0..N.
std::int32_t TraceSampleAt(std::int64_t nX, std::int32_t nRate, std::int64_t nScrollPos, std::int32_t nTraceNum);

// Channels drawn, and the most drawn channels on one graph.
int TraceCountDrawn(const CTraceModel& model);
int TraceMaxCountInGraph(const CTraceModel& model);

// The layout for a client rectangle between a tool bar and a status bar.
TraceLayout ComputeTraceLayout(const CTraceModel& model, const CRect& rcClient, int nToolBarHeight,
                               int nStatusBarHeight);
// The scroll position after the trace's width changed from the view's to
// nNewWidth, keeping the centre when keepCentre, clamped; 0 and hidden when
// the whole trace fits.
void UpdateTraceScroll(TraceView& view, const TraceLayout& layout, std::int64_t nNewWidth, bool keepCentre);
std::int64_t ClampTraceScroll(std::int64_t nPos, std::int64_t nTotalWidth, int nGraphWidth);

// Sample y values are kept this far around the graph so that no coordinate
// overflows the drawing layer; the clip hides them anyway.
inline constexpr int kTraceYGuard = 4096;

// The y of a raw sample in a graph of height h (64-bit arithmetic; a range
// whose limits are equal draws every sample on its zero line).
int TraceSampleY(std::int64_t nSample, std::int64_t nMax, std::int64_t nMin, int nPosition, int nGraphHeight);

// TraceSampleY of one channel's range, for many samples: a multiplication
// rather than a division per sample, the quotient it gives put right by one
// step where its rounding missed the truncated one.
class TraceSampleRows {
public:
    TraceSampleRows(std::int64_t nMax, std::int64_t nMin, int nPosition, int nGraphHeight);
    int operator()(std::int64_t nSample) const
    {
        if (m_half <= 0) return m_y0;
        const std::int64_t d = nSample - m_mid;
        const double guess = static_cast<double>(d) * m_factor;
        // Far beyond the guard either way: the clamp decides alone (and the
        // product below might not fit).
        constexpr double kFar = 1 << 30;
        if (guess > kFar) return -kTraceYGuard;
        if (guess < -kFar) return m_h + kTraceYGuard;
        const std::int64_t product = d * m_scale;
        std::int64_t q = static_cast<std::int64_t>(guess);
        const std::int64_t rest = product - q * m_half;
        if (product >= 0) {
            if (rest < 0) --q;
            else if (rest >= m_half) ++q;
        } else {
            if (rest > 0) ++q;
            else if (rest <= -m_half) --q;
        }
        return static_cast<int>(std::clamp<std::int64_t>(m_y0 - q, -kTraceYGuard, m_h + kTraceYGuard));
    }

private:
    int m_y0;
    int m_h;
    std::int64_t m_mid;
    std::int64_t m_half;
    std::int64_t m_scale;
    double m_factor;
};
// The raw range a channel is drawn over (auto or manual).
void TraceChannelRange(const CTraceModel& model, int nChannel, std::int64_t& nMax, std::int64_t& nMin);

// The picture the client area is drawn into: a 32-bit top-down DIB section
// selected into a memory DC, or the pixels of a window's own DC. The graphs
// are written straight into its pixels (grid and waveforms are most of the
// work); text and markers go through the DC.
class TraceCanvas {
public:
    TraceCanvas() = default;
    ~TraceCanvas();
    TraceCanvas(const TraceCanvas&) = delete;
    TraceCanvas& operator=(const TraceCanvas&) = delete;

    // A picture of this size (kept when it already has it); false without memory.
    bool Resize(int nWidth, int nHeight);
    // Draws on the pixels of another DC (a window's paint DC, which then
    // needs no copy of a picture), until the next Resize; the DC must live
    // that long. False, with the canvas unchanged, when they cannot be
    // written straight inside rcArea: they are not 32-bit rows from the top
    // at the DC's origin, or its clip cuts the area.
    bool DrawOn(CDC& dc, const CRect& rcArea);
    CDC& DC() { return m_pTarget ? *m_pTarget : m_dc; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    std::ptrdiff_t Stride() const { return m_nStride; }
    // What the DC's own drawing ORs into a colour it stores (the alpha byte).
    std::uint32_t Opaque() const { return m_nOpaque; }
    std::uint32_t* Row(int y) { return m_pBits + static_cast<std::ptrdiff_t>(y) * m_nStride; }

private:
    CDC m_dc;
    CDC* m_pTarget = nullptr;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    std::uint32_t* m_pBits = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::ptrdiff_t m_nStride = 0;
    std::uint32_t m_nOpaque = 0;  // a DIB section's DC stores no alpha
};

// A marker picture of the language library (cursor flags, trigger, zero
// marks): 32-bit pixels whose alpha is the picture's coverage.
struct TraceMarkerImage {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<std::uint32_t> pixels;
};
// The marker bitmap of that id, loaded once; empty (0 x 0) when the current
// resource module has none.
const TraceMarkerImage& TraceMarker(UINT nId);
// Mixes the picture into the canvas with its top-left corner at (x, y);
// with a colour, the picture is a mask filled with that colour. Only the
// pixels inside pClip change when one is given.
void StampTraceMarker(TraceCanvas& canvas, const TraceMarkerImage& image, int x, int y, const COLORREF* pColour,
                      const CRect* pClip = nullptr);

struct TraceLabelPictures;

// Fonts of the client area: the screen font and the title font of the
// window language (0 Japanese, else English); and the time axis's labels as
// they were drawn in the screen font, kept for the next drawings.
struct TraceFonts {
    CFont screen;
    CFont title;
    std::shared_ptr<TraceLabelPictures> labels;
    void Create(int nLanguage);
};

// The waveforms' points of one view (per pixel column of many samples its
// first, lowest, highest and last value), kept between drawings: a repaint
// of a strip of the graphs, or of the cursors alone, draws from them without
// reading the samples again. They are worked out again when the view, the
// layout or a channel's settings differ from those they were made for, and
// after SamplesChanged: the samples themselves carry no mark of a change.
class TraceWaves {
public:
    // everySample: a point for every sample even where several share a
    // pixel column (for comparing the two pictures).
    explicit TraceWaves(bool everySample = false) : m_everySample(everySample) {}
    void SamplesChanged() { m_stale = true; }
    // Points for this model and view (kept when they are still right).
    void Update(const CTraceModel& model, const TraceLayout& layout, const TraceView& view);
    // The points of a channel, in client coordinates, x never decreasing;
    // empty for a channel not drawn.
    const std::vector<POINT>& Points(int nChannel) const { return m_points[nChannel]; }

private:
    std::vector<std::int64_t> m_key;
    std::vector<POINT> m_points[kTraceChannelCount];
    bool m_everySample;
    bool m_stale = true;
};

// Draws the whole client area. everySample draws every sample even where
// several share a pixel column (for comparing the two pictures).
void DrawTraceClient(TraceCanvas& canvas, const CTraceModel& model, const TraceLayout& layout, const TraceView& view,
                     TraceFonts& fonts, bool everySample = false);
// Draws the part of the client area inside rcArea exactly as the whole
// drawing draws it there, and nothing outside it; the waveforms come from
// waves (brought up to date first when the area reaches a graph).
void DrawTraceArea(TraceCanvas& canvas, const CTraceModel& model, const TraceLayout& layout, const TraceView& view,
                   TraceFonts& fonts, TraceWaves& waves, const CRect& rcArea);

// Where a shown cursor is drawn: its line down the graphs and its marker in
// the marker strip; empty when it is hidden or outside the view.
CRect TraceCursorArea(const CTraceModel& model, const TraceLayout& layout, const TraceView& view, int nCursor);

// The lines of the A-B details panel and where each is written.
struct TraceDetailsLine {
    CString text;
    CRect rc;
};
std::vector<TraceDetailsLine> TraceDetailsLines(const CTraceModel& model, const TraceLayout& layout);
