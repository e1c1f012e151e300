/*
 * Draws a trace window's client area into a 32-bit pixel canvas: graph grounds and grids, channel
 * waveforms, zero marks, cursors and trigger, the time axis, the range legend or gauges, the A/B
 * details panel and the title. ComputeTraceLayout turns the client size and the model's settings
 * into rectangles. DrawTraceArea repaints one clipped area from them: background, title, graphs,
 * range text, details, then time labels. Waveform points come from TraceWaves::Update, which
 * rebuilds them only when a key of their inputs changes. Sample i sits at i x 20 / rate pixels of
 * the whole trace, minus the scroll position. Marker images, styled cursor lines and time label
 * pictures are cached across calls; the canvas either owns a DIB section (Resize) or borrows a
 * DC's pixels (DrawOn).
 */
#include "tools/trace/TraceDrawing.h"

#include "tools/tracedata/TraceScaling.h"
#include "tools/tracedata/TraceStatistics.h"
#include "tools/tracedata/TraceText.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "platform/core/ResourceModule.h"
#include "platform/ui/DcBits.h"
#include "platform/ui/ResourceImages.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr COLORREF kGridColour = 0xC0C0C0;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;
// Sample i lies i x 20 / rate pixels into the whole trace: a rate of 1 puts samples 20 pixels
// apart, a rate of 40 puts two samples on each pixel column.
constexpr int kPixelsPerStep = 20;
// Rows computed for samples far outside a graph are clamped to this many pixels beyond its top and
// bottom edges.
constexpr int kYGuard = kTraceYGuard;

COLORREF ButtonFace() { return ::GetSysColor(COLOR_BTNFACE); }

// A DIB pixel (blue, green, red, alpha from the low byte) of a GDI colour.
std::uint32_t PixelOf(COLORREF c)
{
    // A COLORREF holds red in its low byte and a DIB pixel holds blue there, so red and blue swap
    // and alpha becomes 0xFF: kRed 0x0000FF gives 0xFFFF0000.
    return 0xFF000000u | (static_cast<std::uint32_t>(c & 0xFF) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// Writes into the canvas inside one clip rectangle.
class PixelPainter {
public:
    // The clip is cut down to the canvas, so every later Fill may be handed a rectangle that
    // reaches past the canvas or the clip.
    PixelPainter(TraceCanvas& canvas, const CRect& clip) : m_canvas(canvas)
    {
        m_left = std::max<int>(clip.left, 0);
        m_top = std::max<int>(clip.top, 0);
        m_right = std::min<int>(clip.right, canvas.Width());
        m_bottom = std::min<int>(clip.bottom, canvas.Height());
    }
    bool Empty() const { return m_left >= m_right || m_top >= m_bottom; }
    int Left() const { return m_left; }
    int Right() const { return m_right; }
    // Right and bottom are exclusive; a rectangle empty after clipping writes nothing.
    void Fill(int l, int t, int r, int b, std::uint32_t pixel)
    {
        l = std::max(l, m_left);
        t = std::max(t, m_top);
        r = std::min(r, m_right);
        b = std::min(b, m_bottom);
        if (l >= r || t >= b) return;
        // The stride counts 32-bit pixels, so adding it to a row pointer moves exactly one row
        // down.
        std::uint32_t* row = m_canvas.Row(t) + l;
        const std::ptrdiff_t stride = m_canvas.Stride();
        const int n = r - l;
        for (int y = t; y < b; ++y, row += stride) {
            // Waveform lines are 1 to 3 pixels wide, so most fills are this narrow and skip
            // std::fill.
            if (n <= 3) {
                // A waveform's column: as many pixels as the line is wide.
                row[0] = pixel;
                if (n > 1) row[1] = pixel;
                if (n > 2) row[2] = pixel;
            } else {
                std::fill(row, row + n, pixel);
            }
        }
    }
    // A line w pixels wide: every pixel of the thin line stamped as a w x w
    // square. Squares on one column (a steep line) or one row (a flat one)
    // are filled together as the rectangle they make.
    void Line(int x0, int y0, int x1, int y1, int w, std::uint32_t pixel)
    {
        // o centres the square on the thin line's pixel: w = 3 gives o = 1 and a square from x - 1
        // to x + 1; w = 2 gives o = 0 and a square from x to x + 1.
        const int o = (w - 1) / 2;
        // A line whose stamped bounding box misses the clip is dropped before any stepping.
        if (std::max(x0, x1) - o + w <= m_left || std::min(x0, x1) - o >= m_right ||
            std::max(y0, y1) - o + w <= m_top || std::min(y0, y1) - o >= m_bottom)
            return;
        // Bresenham's all-octant form: dy is kept negative and error starts at dx + dy.
        const int dx = std::abs(x1 - x0);
        const int dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1;
        const int sy = y0 < y1 ? 1 : -1;
        // The squares of the run from (x, ya) to (x, yb) or (xa, y) to (xb, y).
        const auto column = [&](int x, int ya, int yb) {
            Fill(x - o, std::min(ya, yb) - o, x - o + w, std::max(ya, yb) - o + w, pixel);
        };
        // A horizontal or vertical line is a single rectangle of squares.
        if (dx == 0 || dy == 0) {
            Fill(std::min(x0, x1) - o, std::min(y0, y1) - o, std::max(x0, x1) - o + w, std::max(y0, y1) - o + w, pixel);
            return;
        }
        int error = dx + dy;
        // More rows than columns. Worked: (0,0) to (1,5) gives dx 1, dy -5, error -4; the first
        // pass takes 2 plain steps, filling column 0 over rows 0 to 2, then the diagonal step
        // lands on (1,3), and the final run fills column 1 over rows 3 to 5, as stepping pixel by
        // pixel would.
        if (-dy > dx) {
            // Steep: every step goes one row on; it goes one column on once
            // 2 x error reaches dy, which takes ceil((dy - 2 error) / 2 dx)
            // steps of error + dx.
            int runY = y0;
            while (x0 != x1) {
                // Zero steps when 2 x error already reaches dy: the very next step goes one column
                // on.
                const int steps = 2 * error >= dy ? 0 : (dy - 2 * error + 2 * dx - 1) / (2 * dx);
                y0 += steps * sy;
                error += steps * dx;
                // The run on this column, from the row where it began to the row before the
                // diagonal step.
                column(x0, runY, y0);
                // The step that goes one column on goes one row on too.
                error += dy + dx;
                x0 += sx;
                y0 += sy;
                runY = y0;
            }
            // The last column's run reaches the end point.
            column(x0, runY, y1);
            return;
        }
        // Flat or diagonal lines: pixels are gathered into horizontal runs and a run is filled
        // each time the row changes.
        int runX = x0;
        int runY = y0;
        int endX = x0;
        int endY = y0;
        while (x0 != x1 || y0 != y1) {
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y0 += sy;
            }
            // Still on the run's row: the run grows to the new x.
            if (y0 == runY) {
                endX = x0;
            } else {
                // The row changed: the finished run is filled and a new one starts at the current
                // pixel.
                Fill(std::min(runX, endX) - o, runY - o, std::max(runX, endX) - o + w, runY - o + w, pixel);
                runX = endX = x0;
                runY = endY = y0;
            }
        }
        // The run that holds the end point is still open when the loop ends.
        Fill(std::min(runX, endX) - o, runY - o, std::max(runX, endX) - o + w, runY - o + w, pixel);
        (void)endY;
    }

private:
    TraceCanvas& m_canvas;
    int m_left, m_top, m_right, m_bottom;
};

// The face name is a string resource; when it does not load or is empty a fixed face is used.
CString FontFace()
{
    CString face;
    // Both checks are needed: a resource that loads but holds no text also falls back.
    if (!face.LoadString(IDS_TRACE_FONT_FACE) || face.IsEmpty()) face = u"Tahoma";
    return face;
}

// Graphs are stacked with one blank row between them: with a height of 211, graph 1 starts 212
// rows below rcGraph.top.
int GraphTop(const TraceLayout& layout, int k) { return layout.rcGraph.top + k * (layout.nGraphHeight + 1); }

// The zero row moves by tenths of the height. With h = 101 (tenths of 10) and position 6, it is
// 101 - 5 x 10 - 1 = 50, the graph's middle row.
int ZeroLineY(int nPosition, int h)
{
    const int pos = std::clamp(nPosition, kMinPosition, kMaxPosition);
    return h - (11 - pos) * (h / 10) - 1;
}

// A graph's white ground and its grid, row by row: every grid pixel has the
// one grid colour, so each row is a copy of one of five patterns.
void DrawGraphGround(TraceCanvas& canvas, const CTraceModel& model, const TraceLayout& layout, const TraceView& view,
                     int top, const CRect& rcClip)
{
    // Only the part of the graph inside both the clip and the canvas is painted.
    const int h = layout.nGraphHeight;
    const int left = layout.rcGraph.left;
    const int width = layout.rcGraph.Width();
    CRect rc(left, top, left + width, top + h);
    rc.IntersectRect(&rc, &rcClip);
    rc.IntersectRect(&rc, CRect(0, 0, canvas.Width(), canvas.Height()));
    if (rc.IsRectEmpty()) return;
    const std::int32_t rate = TraceZoomRate(model.m_GraphSet.ZOOM);
    const std::uint32_t white = PixelOf(kWhite);
    const std::uint32_t grid = PixelOf(kGridColour);
    // Solid lines every 100 pixels fall on the trigger position.
    const std::int64_t triggerX = static_cast<std::int64_t>(model.m_nTriggerPos) * kPixelsPerStep / rate;
    std::int64_t phase = (triggerX - view.nScrollPos) % 100;
    // The remainder keeps the sign of the dividend in C++, so a trigger left of the view gives a
    // negative phase that is moved into 0..99.
    if (phase < 0) phase += 100;
    // Even rows carry the 20-pixel dotted columns and the solid ones; odd rows carry only the
    // solid columns, which makes the dotted columns dotted. The dotted-row patterns add a dot on
    // every even x, and kSolid is a full grid row.
    enum { kEven, kOdd, kDottedEven, kDottedOdd, kSolid, kPatterns };
    const int n = rc.Width();
    std::vector<std::uint32_t> patterns(static_cast<std::size_t>(n) * kPatterns, white);
    auto pattern = [&](int k) { return patterns.data() + static_cast<std::size_t>(k) * n; };
    for (int i = 0; i < n; ++i) {
        const std::int64_t x = rc.left + i - left;
        // Dotted columns every 20 pixels (a dot on every other row), solid ones every 100.
        const bool column = x >= phase % 20 && (x - phase % 20) % 20 == 0;
        const bool solid = column && (x - phase) % 100 == 0;
        const bool dotted = x % 2 == 0;  // the dotted rows' dots
        if (solid || column) pattern(kEven)[i] = grid;
        if (solid) pattern(kOdd)[i] = grid;
        pattern(kDottedEven)[i] = pattern(kEven)[i] == grid || dotted ? grid : white;
        pattern(kDottedOdd)[i] = pattern(kOdd)[i] == grid || dotted ? grid : white;
        pattern(kSolid)[i] = grid;
    }
    // A graph height under 10 gives no tenths and so no dotted rows.
    const int tenth = h / 10;
    for (int y = rc.top; y < rc.bottom; ++y) {
        const int r = y - top;
        bool dottedRow = false;
        if (tenth > 0 && r % tenth == 0) {
            const int j = r / tenth;
            // Tenth 5 is the middle row, which the next lines draw solid instead.
            dottedRow = j >= 1 && j <= 9 && j != 5;
        }
        int k = r % 2 == 0 ? kEven : kOdd;
        if (dottedRow) k = r % 2 == 0 ? kDottedEven : kDottedOdd;
        // The top, bottom and middle rows override any other pattern.
        if (r == 0 || r == h - 1 || r == h / 2) k = kSolid;
        std::copy(pattern(k), pattern(k) + n, canvas.Row(y) + rc.left);
    }
}

// Adds the points of one channel's waveform in graph coordinates.
void WavePoints(const CTraceModel& model, int ch, const TraceLayout& layout, const TraceView& view, int top,
                bool everySample, std::vector<POINT>& points)
{
    // The points start empty, and a channel without data keeps them empty, so DrawWaves skips it
    // (it needs two points).
    points.clear();
    // Samples are indexed 0..n, so the buffer is read over n + 1 slots.
    const std::int32_t n = model.m_nAllocatedNum;
    if (n < 0 || !model.m_DispData.IsAllocated()) return;
    const int h = layout.nGraphHeight;
    const int left = layout.rcGraph.left;
    const int width = layout.rcGraph.Width();
    const std::int32_t rate = TraceZoomRate(model.m_GraphSet.ZOOM);
    std::int64_t nMax = 0;
    std::int64_t nMin = 0;
    TraceChannelRange(model, ch, nMax, nMin);
    const int position = model.m_GraphSet.POSITION_CH[ch];
    const std::int32_t* samples = model.m_DispData.pCh[ch].data();
    // In the ring view, once the write pointer has wrapped, the oldest sample is shown first: with
    // n = 9 (10 slots) and pointer 7, display position 0 reads slot 7 and position 3 reads slot 0.
    const bool ring = model.m_Options.GRAPH_DISP_MODE && model.m_nUpdatePointer != -1 && model.m_bPtrLooped;
    // Display position i of a ring shows slot (update + i) mod (n + 1).
    const std::int64_t slots = static_cast<std::int64_t>(n) + 1;
    // The pointer is brought into 0..n even if it is negative or past the end.
    const std::int64_t turn = ((model.m_nUpdatePointer % slots) + slots) % slots;
    auto sample = [&](std::int64_t i) {
        std::int64_t slot = i;
        if (ring) {
            slot += turn;
            if (slot >= slots) slot -= slots;
        }
        return samples[slot];
    };
    const TraceSampleRows rows(nMax, nMin, position, h);
    auto yOf = [&](std::int32_t s) { return top + rows(s); };

    // First sample whose x is at least -(20 / rate), last one past the right edge.
    const std::int64_t step = kPixelsPerStep / rate;
    std::int64_t first = std::clamp<std::int64_t>((view.nScrollPos - step) * rate / kPixelsPerStep - 1, 0, n);
    while (first < n && TraceSampleX(first, rate, view.nScrollPos) < -step) ++first;
    // last runs a sample past the right edge, so the line leaving the graph is drawn; it is
    // clamped to n and to at least first.
    std::int64_t last = ((view.nScrollPos + width + step + 1) * rate) / kPixelsPerStep + 1;
    last = std::clamp<std::int64_t>(last, first, n);

    // At 20 or fewer samples per 20 pixels each sample gets a point of its own.
    if (everySample || rate <= kPixelsPerStep) {
        points.resize(static_cast<std::size_t>(last - first + 1));
        POINT* out = points.data();
        // The rates of whole pixels per sample place samples by a multiplication.
        const bool whole = kPixelsPerStep % rate == 0;
        for (std::int64_t i = first; i <= last; ++i, ++out) {
            const std::int64_t x = whole ? i * step - view.nScrollPos : TraceSampleX(i, rate, view.nScrollPos);
            *out = POINT{left + static_cast<LONG>(x), yOf(sample(i))};
        }
        return;
    }
    // Several samples per pixel column: first, lowest, highest, last. Column X
    // (whole-trace pixels) holds the samples i with i x 20 / rate == X, from
    // ceil(X x rate / 20) on; that start is carried from column to column as
    // 20 x start - rest, rest in 0..19, without a division.
    points.reserve(static_cast<std::size_t>((width + 4) * 4));
    // rate = whole x 20 + part, so each column holds whole or whole + 1 samples. At rate 50 (whole
    // 2, part 10) column 0 holds samples 0 to 2 and column 1 holds samples 3 and 4, matching i x
    // 20 / 50.
    const std::int64_t whole = rate / kPixelsPerStep;
    const std::int64_t part = rate % kPixelsPerStep;
    // The column is counted in whole-trace pixels (no scroll) so that its sample range follows
    // from the rate alone.
    std::int64_t column = TraceSampleX(first, rate, 0);
    // start is the first sample of the column, ceil(column x rate / 20); rest is how far 20 x
    // start overshoots column x rate.
    std::int64_t start = (column * rate + kPixelsPerStep - 1) / kPixelsPerStep;
    std::int64_t rest = start * kPixelsPerStep - column * rate;
    for (;; ++column) {
        // The start of the next column.
        std::int64_t next = start + whole;
        // When rest falls below zero the next column starts one sample later than whole alone
        // would give.
        rest -= part;
        if (rest < 0) {
            rest += kPixelsPerStep;
            ++next;
        }
        const std::int64_t i0 = std::max(start, first);
        const std::int64_t i1 = std::min(next - 1, last);
        start = next;
        // Columns past the last sample end the walk; a column with no sample inside first..last is
        // skipped.
        if (i0 > last) break;
        if (i1 < i0) continue;
        const std::int32_t firstValue = sample(i0);
        const std::int32_t lastValue = sample(i1);
        std::int32_t lo = firstValue;
        std::int32_t hi = firstValue;
        // Without the ring the samples are contiguous and scanned by pointer; the ring maps each
        // index through the slot rotation.
        if (!ring) {
            for (const std::int32_t* p = samples + i0 + 1; p <= samples + i1; ++p) {
                lo = std::min(lo, *p);
                hi = std::max(hi, *p);
            }
        } else {
            for (std::int64_t j = i0 + 1; j <= i1; ++j) {
                lo = std::min(lo, sample(j));
                hi = std::max(hi, sample(j));
            }
        }
        // The column is turned back into a graph pixel by taking off the scroll position.
        const LONG px = left + static_cast<LONG>(column - view.nScrollPos);
        points.push_back(POINT{px, yOf(firstValue)});
        // A column of one sample gets a single point; a wider one gets up to four, all on the same
        // x.
        if (i1 > i0) {
            // Visit the span in the direction that ends nearest the last value.
            const bool down = firstValue >= lastValue;
            points.push_back(POINT{px, yOf(down ? hi : lo)});
            points.push_back(POINT{px, yOf(down ? lo : hi)});
            points.push_back(POINT{px, yOf(lastValue)});
        }
    }
}

// Draws the lines between points whose x never decreases, from the line
// that ends at point 'from' on, while they may reach x <= right. Lines of
// one colour make one span of squares on each pixel column they pass: the
// lines up and down a column and the parts of the steep lines to its two
// neighbours that fall on it are filled together. (Of a steep line from
// (x, y) to (x + 1, y + k), k >= 2, (k - 1) / 2 rows after y stay on x.)
template <class Painter>
void DrawPolyline(Painter& paint, const POINT* p, std::size_t n, std::size_t from, int right, int w, std::uint32_t pixel)
{
    // One pending vertical span (column cx, rows lo..hi) gathers every piece that falls on that
    // column until a piece on another column flushes it.
    bool open = false;
    int cx = 0;
    int lo = 0;
    int hi = 0;
    const auto flush = [&] {
        if (open) paint.Line(cx, lo, cx, hi, w, pixel);
        open = false;
    };
    const auto take = [&](int x, int y0, int y1) {
        if (open && x == cx) {
            lo = std::min({lo, y0, y1});
            hi = std::max({hi, y0, y1});
            return;
        }
        flush();
        open = true;
        cx = x;
        lo = std::min(y0, y1);
        hi = std::max(y0, y1);
    };
    // Starting at index 1 keeps p[i - 1] inside the array; the loop stops once a line would start
    // right of 'right'.
    for (std::size_t i = std::max<std::size_t>(from, 1); i < n && p[i - 1].x <= right; ++i) {
        const int ax = p[i - 1].x;
        const int ay = p[i - 1].y;
        const int bx = p[i].x;
        const int by = p[i].y;
        const int k = std::abs(by - ay);
        if (ax == bx) {
            take(ax, ay, by);
        } else if (std::abs(bx - ax) == 1 && k >= 2) {
            const int sy = by > ay ? 1 : -1;
            const int stay = (k - 1) / 2;
            take(ax, ay, ay + stay * sy);
            take(bx, ay + (stay + 1) * sy, by);
        } else {
            // The pending span is drawn first, so lines are laid down in point order.
            flush();
            paint.Line(ax, ay, bx, by, w, pixel);
        }
    }
    flush();
}

void DrawWaves(PixelPainter& paint, const CTraceModel& model, const TraceWaves& waves, int graph)
{
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        if (!model.m_GraphSet.DRAW_CH[ch] || model.m_GraphSet.GRAPH_NO_CH[ch] != graph) continue;
        const std::vector<POINT>& points = waves.Points(ch);
        if (points.size() < 2) continue;
        // The width is kept to 1..3, the widths Fill's narrow path is written for.
        const int width = std::clamp(model.m_GraphSet.LINE_WIDTH_CH[ch], 1, 3);
        // Only the lines that reach the clip.
        const auto from = std::lower_bound(points.begin(), points.end(), paint.Left() - width - 1,
                                           [](const POINT& p, int x) { return p.x < x; });
        DrawPolyline(paint, points.data(), points.size(), static_cast<std::size_t>(from - points.begin()),
                     paint.Right() + width, width, PixelOf(model.m_GraphSet.crChannel[ch]));
    }
}

// A zero mark left of the graph at a channel's zero value, or an arrow at
// the top or bottom edge when that value lies outside the graph.
void DrawZeroMarks(TraceCanvas& canvas, const CTraceModel& model, const TraceLayout& layout, int graph, const CRect& rcClip)
{
    const int top = GraphTop(layout, graph);
    const int h = layout.nGraphHeight;
    const int right = layout.rcGraph.left - 1;
    const TraceMarkerImage& notch = TraceMarker(IDB_KXW_MARK_ZERO);
    const TraceMarkerImage& up = TraceMarker(IDB_KXW_MARK_ZERO_UP);
    const TraceMarkerImage& down = TraceMarker(IDB_KXW_MARK_ZERO_DOWN);
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        if (!model.m_GraphSet.DRAW_CH[ch] || model.m_GraphSet.GRAPH_NO_CH[ch] != graph) continue;
        std::int64_t nMax = 0;
        std::int64_t nMin = 0;
        TraceChannelRange(model, ch, nMax, nMin);
        // TraceSampleY clamps its row to the guard band, so a zero far off the graph still tests
        // below 0 or at h or more.
        const int y = TraceSampleY(0, nMax, nMin, model.m_GraphSet.POSITION_CH[ch], h);
        const COLORREF colour = model.m_GraphSet.crChannel[ch];
        // An up arrow at the graph's top-left when zero lies above the graph, a down arrow at its
        // bottom-left when below, otherwise a notch centred on the zero row; each is tinted with
        // the channel colour and ends at the column just left of the graph.
        if (y < 0) StampTraceMarker(canvas, up, right - up.nWidth, top, &colour, &rcClip);
        else if (y >= h) StampTraceMarker(canvas, down, right - down.nWidth, top + h - down.nHeight, &colour, &rcClip);
        else StampTraceMarker(canvas, notch, right - notch.nWidth + 1, top + y - notch.nHeight / 2, &colour, &rcClip);
    }
}

// A marker of the marker strip with its point on column px.
void StampStripMarker(TraceCanvas& canvas, const TraceLayout& layout, UINT nId, int px, const CRect& rcClip)
{
    const TraceMarkerImage& image = TraceMarker(nId);
    // Centred on px and standing on the bottom of the marker strip, in the image's own colours.
    StampTraceMarker(canvas, image, px - image.nWidth / 2, layout.rcMarker.bottom - image.nHeight, nullptr, &rcClip);
}

// A line of a pen's style from (0, 0) to (0, h) as the DC draws it: which
// of its pixels are drawn, and with what. The DC's dashes start anew where
// a clip cuts a line, so a line drawn in pieces is copied from this one.
struct ColumnLine {
    // Both vectors have h + 1 entries, one for each row from 0 to h.
    std::vector<std::uint32_t> pixels;
    std::vector<bool> drawn;
};

// Cached by style, colour and height; a returned reference holds only until a later call clears
// the cache.
const ColumnLine& StyledColumn(int nStyle, COLORREF colour, int h)
{
    static std::map<std::tuple<int, COLORREF, int>, ColumnLine> made;
    const auto key = std::make_tuple(nStyle, colour, h);
    if (const auto found = made.find(key); found != made.end()) return found->second;
    // With more than 32 lines cached the whole cache is emptied before adding the new one.
    if (made.size() > 32) made.clear();  // heights of sizes gone by
    ColumnLine line;
    line.pixels.assign(static_cast<std::size_t>(h) + 1, 0);
    line.drawn.assign(static_cast<std::size_t>(h) + 1, false);
    TraceCanvas column;
    // The canvas is three pixels wide so the line on column 1 has blank pixels either side; a
    // negative height or a failed Resize leaves every row undrawn.
    if (h >= 0 && column.Resize(3, h + 1)) {
        // Drawn on two grounds: a pixel the pen leaves alone keeps each.
        std::vector<std::uint32_t> first;
        // A pixel counts as drawn only when it reads the same after both passes and differs from
        // the ground; a pixel the pen skips shows each ground and so differs between passes.
        for (const std::uint32_t ground : {0x12345678u, 0x87654321u}) {
            for (int y = 0; y <= h; ++y) std::fill(column.Row(y), column.Row(y) + 3, ground);
            CDC& dc = column.DC();
            CPen pen(nStyle, 1, colour);
            CPen* old = dc.SelectObject(&pen);
            dc.SetBkMode(TRANSPARENT);
            dc.MoveTo(1, 0);
            dc.LineTo(1, h);
            dc.SelectObject(old);
            for (int y = 0; y <= h; ++y) {
                const std::uint32_t value = column.Row(y)[1];
                // The first pass only records what each row reads; the second compares against it.
                if (first.size() <= static_cast<std::size_t>(y)) {
                    first.push_back(value);
                } else if (value == first[static_cast<std::size_t>(y)] && value != ground) {
                    line.drawn[static_cast<std::size_t>(y)] = true;
                    line.pixels[static_cast<std::size_t>(y)] = value;
                }
            }
        }
    }
    return made.emplace(key, std::move(line)).first->second;
}

// The write position, the cursors and the trigger.
void DrawMarkers(TraceCanvas& canvas, const CTraceModel& model, const TraceLayout& layout, const TraceView& view,
                 const CRect& rcClip)
{
    const std::int32_t rate = TraceZoomRate(model.m_GraphSet.ZOOM);
    const int left = layout.rcGraph.left;
    const int width = layout.rcGraph.Width();
    // A negative sample count is treated as zero.
    const std::int32_t n = std::max(model.m_nAllocatedNum, 0);
    CRect bounds(0, 0, canvas.Width(), canvas.Height());
    bounds.IntersectRect(&bounds, &rcClip);
    // Only x in 0..width - 1 is over the graph; markers elsewhere are not drawn.
    auto inside = [&](std::int64_t x) { return x >= 0 && x < width; };
    // The cached full-height line is copied into each graph, so dashes start at each graph's top
    // however the clip cuts the column; rows outside the clip are left alone.
    auto allGraphs = [&](int x, int nStyle, COLORREF colour) {
        if (x < bounds.left || x >= bounds.right) return;
        const ColumnLine& line = StyledColumn(nStyle, colour, layout.nGraphHeight);
        for (int k = 0; k < layout.nSplit; ++k) {
            const int top = GraphTop(layout, k);
            for (int y = std::max<int>(top, bounds.top); y < std::min<int>(top + layout.nGraphHeight + 1, bounds.bottom); ++y)
                if (line.drawn[static_cast<std::size_t>(y - top)]) canvas.Row(y)[x] = line.pixels[static_cast<std::size_t>(y - top)];
        }
    };
    // The write position of a monitor trace.
    if (model.m_TraceSet.TRACE_MODE == 0 && !model.IsFileShown() && model.m_nUpdatePointer != -1) {
        std::int64_t display = model.m_nUpdatePointer;
        // Once the ring view has wrapped, the newest sample sits at the right end, position n.
        if (model.m_Options.GRAPH_DISP_MODE && model.m_bPtrLooped) display = n;
        const std::int64_t x = TraceSampleX(display, rate, view.nScrollPos);
        if (inside(x)) allGraphs(left + static_cast<int>(x), PS_SOLID, kRed);
    }
    // B first, then A on top of it.
    for (int c : {1, 0}) {
        if (!model.m_bCursorShown[c]) continue;
        const std::int64_t x = TraceSampleX(model.m_nCursorPos[c], rate, view.nScrollPos);
        if (!inside(x)) continue;
        const int px = left + static_cast<int>(x);
        // A is dash-dot and B dash-dot-dot, both black, each with its flag in the marker strip.
        allGraphs(px, c == 0 ? PS_DASHDOT : PS_DASHDOTDOT, kBlack);
        StampStripMarker(canvas, layout, c == 0 ? IDB_KXW_MARK_A : IDB_KXW_MARK_B, px, rcClip);
    }
    // The trigger of a trigger trace.
    if (model.m_TraceSet.TRACE_MODE == 1 && model.m_bDataPresent) {
        const std::int64_t x = TraceSampleX(model.m_nTriggerPos, rate, view.nScrollPos);
        if (inside(x)) StampStripMarker(canvas, layout, IDB_KXW_MARK_TRIGGER, left + static_cast<int>(x), rcClip);
    }
}

double EngineeringOf(const CTraceModel& model, int ch, std::int64_t raw)
{
    // The channel's scale settings convert a raw value to engineering units.
    return ScaleToEngineering(model.m_ScaleSet, ch, static_cast<double>(raw));
}

CString RangeEndText(const CTraceModel& model, int ch, double engineering, std::int64_t raw)
{
    CString text;
    // Scaled channels show the engineering value with four decimals passed through TrimNumberText;
    // unscaled ones show the raw integer.
    if (IsScaledChannel(model.m_ScaleSet, ch)) text = TrimNumberText([&] {
        CString t;
        t.Format(u"%.4f", engineering);
        return t;
    }());
    else text.Format(u"%I64d", static_cast<long long>(raw));
    return text;
}

void DrawLegend(CDC& dc, const CTraceModel& model, const TraceLayout& layout, TraceFonts& fonts)
{
    // One row per drawn channel, 15 pixels apart, starting 4 pixels under the scroll bar: a colour
    // swatch, then the label, range and division.
    CFont* oldFont = dc.SelectObject(&fonts.screen);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    int y = layout.rcScroll.bottom + 4;
    const int x0 = layout.rcClient.left + 3;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        if (!model.m_GraphSet.DRAW_CH[ch]) continue;
        dc.FillSolidRect(x0, y + 1, 12, 12, model.m_GraphSet.crChannel[ch]);
        std::int64_t nMax = 0;
        std::int64_t nMin = 0;
        TraceChannelRange(model, ch, nMax, nMin);
        const double engMax = EngineeringOf(model, ch, nMax);
        const double engMin = EngineeringOf(model, ch, nMin);
        const double division = (engMax - engMin) / 10.0;
        // The visible range follows the zero line.
        const int shift = 6 - std::clamp(model.m_GraphSet.POSITION_CH[ch], kMinPosition, kMaxPosition);
        const double lowEng = engMin - shift * division;
        const double highEng = engMax - shift * division;
        const std::int64_t rawDivision = (nMax - nMin) / 10;
        const std::int64_t lowRaw = nMin - shift * rawDivision;
        const std::int64_t highRaw = nMax - shift * rawDivision;
        CString divisionText;
        // The division of an unscaled channel is the raw range over 10 in floating point, not the
        // truncated rawDivision.
        divisionText.Format(u"%.4f", IsScaledChannel(model.m_ScaleSet, ch) ? division : (nMax - nMin) / 10.0);
        CString line;
        // The unit is shown in brackets only when it is set.
        const CString unit = model.m_GraphSet.strUnit[ch].IsEmpty() ? CString() : u" [" + model.m_GraphSet.strUnit[ch] + u"]";
        line.Format(u"%s%s   %s - %s   [ %s/div ]", model.m_GraphSet.strLabel[ch].GetString(), unit.GetString(), RangeEndText(model, ch, lowEng, lowRaw).GetString(),
                    RangeEndText(model, ch, highEng, highRaw).GetString(), TrimNumberText(divisionText).GetString());
        dc.TextOut(x0 + 17, y, line);
        y += 15;
    }
    dc.SelectObject(oldFont);
}

// For each graph, its drawn channels get columns 23 pixels apart from the client's left: a bracket
// in the channel colour along the graph's height, a tick at the zero row, and the values at the
// top and bottom edges.
void DrawGauges(CDC& dc, const CTraceModel& model, const TraceLayout& layout, TraceFonts& fonts)
{
    CFont* oldFont = dc.SelectObject(&fonts.screen);
    dc.SetBkMode(TRANSPARENT);
    const int h = layout.nGraphHeight;
    for (int k = 0; k < layout.nSplit; ++k) {
        const int top = GraphTop(layout, k);
        int column = 0;
        for (int ch = 0; ch < kTraceChannelCount; ++ch) {
            if (!model.m_GraphSet.DRAW_CH[ch] || model.m_GraphSet.GRAPH_NO_CH[ch] != k) continue;
            const int x = layout.rcClient.left + column * 23;
            ++column;
            CPen pen(PS_SOLID, 1, model.m_GraphSet.crChannel[ch]);
            CPen* old = dc.SelectObject(&pen);
            // LineTo leaves out its end pixel, so the bracket runs from x + 15 to x + 21 at the
            // top.
            dc.MoveTo(x + 15, top);
            dc.LineTo(x + 22, top);
            dc.LineTo(x + 22, top + h - 1);
            dc.LineTo(x + 14, top + h - 1);
            std::int64_t nMax = 0;
            std::int64_t nMin = 0;
            TraceChannelRange(model, ch, nMax, nMin);
            const int position = model.m_GraphSet.POSITION_CH[ch];
            const int y0 = TraceSampleY(0, nMax, nMin, position, h);
            // The zero tick is drawn only when the zero row lies inside the graph.
            if (y0 >= 0 && y0 < h) {
                dc.MoveTo(x + 18, top + y0);
                dc.LineTo(x + 22, top + y0);
            }
            dc.SelectObject(old);
            // The values at the top and bottom edge of the graph.
            const std::int64_t half = std::max<std::int64_t>((nMax - nMin) / 2, 1);
            const std::int64_t mid = (nMax + nMin) / 2;
            const int zero = ZeroLineY(position, h);
            // The inverse of the row mapping: with mid 0, half 1000, h 101 and the zero row at 70
            // (position 8), row 0 gives 1400 and row 100 gives -600.
            auto rawAt = [&](int y) { return mid + static_cast<std::int64_t>(zero - y) * half / std::max(h / 2, 1); };
            const std::int64_t topRaw = rawAt(0);
            const std::int64_t bottomRaw = rawAt(h - 1);
            // Each channel's values on rows of their own, right-aligned at the
            // panel's edge, so that wide numbers never cover each other.
            dc.SetTextColor(model.m_GraphSet.crChannel[ch]);
            const int right = layout.rcGraph.left - 10;
            // Each channel's numbers move 13 pixels further in per column, down at the top and up
            // at the bottom, so channels of one graph never share a row.
            const int row = (column - 1) * 13;
            CRect rcTop(layout.rcClient.left, top + 1 + row, right, top + 14 + row);
            CRect rcBottom(layout.rcClient.left, top + h - 14 - row, right, top + h - 1 - row);
            dc.DrawText(RangeEndText(model, ch, EngineeringOf(model, ch, topRaw), topRaw), &rcTop,
                        DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
            dc.DrawText(RangeEndText(model, ch, EngineeringOf(model, ch, bottomRaw), bottomRaw), &rcBottom,
                        DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    dc.SelectObject(oldFont);
}

void DrawTitle(CDC& dc, const CTraceModel& model, const TraceLayout& layout, TraceFonts& fonts)
{
    CRect rc = layout.rcTitle;
    // The title strip is filled first, so the old title never shows through.
    dc.FillSolidRect(&rc, ButtonFace());
    CFont* old = dc.SelectObject(&fonts.title);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    // A title too long for the strip ends in an ellipsis.
    dc.DrawText(model.m_GraphSet.TITLE, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc.SelectObject(old);
    if (model.m_GraphSet.bTitleFrame) {
        CBrush frame(model.m_GraphSet.crTitleFrame);
        dc.FrameRect(&rc, &frame);
    }
}

}  // namespace

std::int32_t TraceZoomRate(std::int32_t nZoom)
{
    // The zoom level is clamped into the table, so any level gives a rate.
    return CTraceModel::m_nZoomRate[std::clamp(nZoom, 0, kZoomLevels - 1)];
}

std::int64_t TraceTotalWidth(const CTraceModel& model)
{
    const std::int64_t n = std::max(model.m_TraceSet.TRACE_NUM, 0);
    // The trace's width in pixels at the current zoom: 1000 samples at rate 4 give 5000; a
    // negative count gives 0.
    return n * kPixelsPerStep / TraceZoomRate(model.m_GraphSet.ZOOM);
}

std::int64_t TraceSampleX(std::int64_t nSample, std::int32_t nRate, std::int64_t nScrollPos)
{
    // A rate below 1 is treated as 1, so no division by zero.
    return nSample * kPixelsPerStep / std::max(nRate, 1) - nScrollPos;
}

std::int32_t TraceSampleAt(std::int64_t nX, std::int32_t nRate, std::int64_t nScrollPos, std::int32_t nTraceNum)
{
    // The sample under pixel nX of the graph: at rate 1 and scroll 400, x 30 gives (430 x 1) / 20
    // = 21; the result is clamped to 0..nTraceNum.
    const std::int64_t i = (nScrollPos + nX) * std::max(nRate, 1) / kPixelsPerStep;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(i, 0, std::max(nTraceNum, 0)));
}

int TraceCountDrawn(const CTraceModel& model)
{
    int count = 0;
    for (int ch = 0; ch < kTraceChannelCount; ++ch)
        if (model.m_GraphSet.DRAW_CH[ch]) ++count;
    return count;
}

int TraceMaxCountInGraph(const CTraceModel& model)
{
    int most = 0;
    // The largest number of drawn channels in any one graph, which sets the gauge panel's width.
    for (int k = 0; k < kMaxGraphs; ++k) {
        int count = 0;
        for (int ch = 0; ch < kTraceChannelCount; ++ch)
            if (model.m_GraphSet.DRAW_CH[ch] && model.m_GraphSet.GRAPH_NO_CH[ch] == k) ++count;
        most = std::max(most, count);
    }
    return most;
}

TraceLayout ComputeTraceLayout(const CTraceModel& model, const CRect& rcClient, int nToolBarHeight,
                               int nStatusBarHeight)
{
    TraceLayout l;
    l.rcClient = rcClient;
    // One to kMaxGraphs graphs, whatever the setting holds.
    l.nSplit = std::clamp(model.m_GraphSet.SPLIT_NUM, 1, kMaxGraphs);
    const TraceOptions& options = model.m_Options;
    l.nLeftMargin = CTraceModel::kLeftMargin;
    l.nBottomOffset = nStatusBarHeight + 3;
    // The legend (range type 0) needs 15 pixels per drawn channel below the graphs; the gauges
    // need 23 pixels per channel of the fullest graph, plus 22, on the left.
    if (options.RIPPLE_RANGE) {
        if (options.RANGE_TYPE == 0) {
            const int drawn = TraceCountDrawn(model);
            l.nBottomOffset = nStatusBarHeight + (drawn ? drawn * 15 + 6 : 3);
        } else {
            const int g = TraceMaxCountInGraph(model);
            l.nLeftMargin = g ? g * 23 + 22 : CTraceModel::kLeftMargin;
        }
    }
    l.nRightMargin = model.GetRightMargin();
    // A title needs 50 pixels above the graphs, no title 19.
    l.nTopOffset = nToolBarHeight + (model.m_GraphSet.TITLE.IsEmpty() ? 19 : 50);
    // The usable height is cut down to a multiple of 10 x nSplit (at least that much), so each
    // graph divides into exact tenths.
    const int available = rcClient.Height() - l.nBottomOffset - l.nTopOffset - 50;
    const int unit = l.nSplit * 10;
    const int whole = std::max(available - available % unit, unit);
    // Worked: two graphs with 437 pixels available give 420, an area of 423 and a graph height of
    // 211, so graph 0 fills rows 0 to 210, row 211 is the gap, and graph 1 fills rows 212 to 422.
    const int areaHeight = whole + 2 * l.nSplit - 1;
    // The graphs stay at least 20 pixels wide however small the client.
    l.rcGraph = CRect(rcClient.left + l.nLeftMargin, rcClient.top + l.nTopOffset,
                      std::max(rcClient.right - l.nRightMargin, rcClient.left + l.nLeftMargin + 20),
                      rcClient.top + l.nTopOffset + areaHeight);
    l.nGraphHeight = (areaHeight - 2 * l.nSplit + 1) / l.nSplit + 1;
    // The time strip lies under the graphs and 33 pixels wider each side for the end labels; the
    // marker strip ends one row above the graphs.
    l.rcTime = CRect(l.rcGraph.left - 33, l.rcGraph.bottom + 6, l.rcGraph.right + 33, l.rcGraph.bottom + 22);
    l.rcMarker = CRect(l.rcGraph.left - 8, l.rcGraph.top - kTraceMarkerHeight - 1, l.rcGraph.right + 8, l.rcGraph.top - 1);
    // The details panel sits right of the graphs, lower down when GRAPH_POS_SEL is set.
    l.rcDetails = CRect(l.rcGraph.right + 8, l.rcGraph.top + (options.GRAPH_POS_SEL ? 81 : 27), l.rcGraph.right + 81,
                        l.rcGraph.bottom);
    l.rcTitle = CRect(l.rcGraph.left, rcClient.top + nToolBarHeight + 6, l.rcGraph.right,
                      rcClient.top + nToolBarHeight + 34);
    l.rcScroll = CRect(l.rcGraph.left, l.rcTime.bottom + 2, l.rcGraph.right, l.rcTime.bottom + 2 + kTraceScrollHeight);
    return l;
}

std::int64_t ClampTraceScroll(std::int64_t nPos, std::int64_t nTotalWidth, int nGraphWidth)
{
    // The last position shows the trace's end at the graph's right edge: a 5000-pixel trace in an
    // 800-pixel graph scrolls up to 4201.
    const std::int64_t most = std::max<std::int64_t>(nTotalWidth - nGraphWidth + 1, 0);
    return std::clamp<std::int64_t>(nPos, 0, most);
}

void UpdateTraceScroll(TraceView& view, const TraceLayout& layout, std::int64_t nNewWidth, bool keepCentre)
{
    const int width = layout.rcGraph.Width();
    const std::int64_t oldWidth = view.nTotalWidth;
    view.nTotalWidth = nNewWidth;
    // A trace that fits hides the scroll bar and goes back to position 0.
    if (nNewWidth + 1 <= width) {
        view.nScrollPos = 0;
        view.bScrollShown = false;
        return;
    }
    view.bScrollShown = true;
    // Keeps the trace point at the graph's centre on a zoom: 5000 to 10000 pixels at scroll 1000
    // and width 800 moves the centre from 1400 to 2800, so the scroll becomes 2400 before
    // clamping.
    if (keepCentre && oldWidth > 0) view.nScrollPos = nNewWidth * (view.nScrollPos + width / 2) / oldWidth - width / 2;
    view.nScrollPos = ClampTraceScroll(view.nScrollPos, nNewWidth, width);
}

// The terms TraceSampleY works out for every call, worked out once per channel; a flat or inverted
// range gives a factor of 0.
TraceSampleRows::TraceSampleRows(std::int64_t nMax, std::int64_t nMin, int nPosition, int nGraphHeight)
    : m_y0(ZeroLineY(nPosition, nGraphHeight)),
      m_h(nGraphHeight),
      m_mid((nMax + nMin) / 2),
      m_half((nMax - nMin) / 2),
      m_scale(nGraphHeight / 2),
      m_factor(m_half > 0 ? static_cast<double>(m_scale) / static_cast<double>(m_half) : 0.0)
{
}

int TraceSampleY(std::int64_t nSample, std::int64_t nMax, std::int64_t nMin, int nPosition, int nGraphHeight)
{
    const int h = nGraphHeight;
    const std::int64_t y0 = ZeroLineY(nPosition, h);
    const std::int64_t mid = (nMax + nMin) / 2;
    const std::int64_t half = (nMax - nMin) / 2;
    // A flat or inverted range puts every sample on the zero row.
    if (half <= 0) return static_cast<int>(y0);
    // |s - mid| < 2^33 and h / 2 < 2^31: the product fits 64 bits.
    const std::int64_t y = y0 - (nSample - mid) * (h / 2) / half;
    return static_cast<int>(std::clamp<std::int64_t>(y, -kYGuard, h + kYGuard));
}

void TraceChannelRange(const CTraceModel& model, int nChannel, std::int64_t& nMax, std::int64_t& nMin)
{
    const TraceRangeSettings& range = model.m_RangeSet;
    // Automatic range uses the limits in the range settings; otherwise the manual maximum and
    // minimum are used.
    if (range.AUTO_RANGE_CH[nChannel]) {
        nMax = range.nUpperLimit[nChannel];
        nMin = range.nLowerLimit[nChannel];
    } else {
        nMax = range.MANU_MAX_CH[nChannel];
        nMin = range.MANU_MIN_CH[nChannel];
    }
}

void TraceFonts::Create(int nLanguage)
{
    // Fonts already made are kept; the label pictures are dropped on creation because they hold
    // text drawn in the old font.
    if (screen.GetSafeHandle()) return;
    labels.reset();
    const CString face = FontFace();
    // Language 0 gets the Shift-JIS character set and smaller heights; negative GDI heights ask
    // for the character height in pixels.
    const bool japanese = nLanguage == 0;
    screen.CreateFont(japanese ? -12 : -13, 0, 0, 0, FW_NORMAL, 0, 0, 0, japanese ? SHIFTJIS_CHARSET : DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
    title.CreateFont(japanese ? -16 : -18, 0, 0, 0, FW_BOLD, 0, 0, 0, japanese ? SHIFTJIS_CHARSET : DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

const TraceMarkerImage& TraceMarker(UINT nId)
{
    // Loaded once from the language library; a picture that is missing is
    // looked for again next time (another module may carry it).
    static std::map<UINT, TraceMarkerImage> loaded;
    // An image of width 0, returned for anything that does not load; it stamps nothing.
    static const TraceMarkerImage none;
    const auto it = loaded.find(nId);
    if (it != loaded.end()) return it->second;
    // A DIB section keeps the bitmap's own pixels, alpha byte included, for GetDIBits to copy.
    const HBITMAP bitmap = ::LoadImageW(HINSTANCE(), MAKEINTRESOURCEW(nId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!bitmap) return none;
    BITMAP info{};
    TraceMarkerImage image;
    if (::GetObject(bitmap, sizeof(info), &info) && info.bmWidth > 0 && info.bmHeight > 0) {
        BITMAPINFO header{};
        header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        header.bmiHeader.biWidth = info.bmWidth;
        // A negative height asks GetDIBits for rows top-down, so pixel (x, y) sits at y x width +
        // x.
        header.bmiHeader.biHeight = -info.bmHeight;
        header.bmiHeader.biPlanes = 1;
        header.bmiHeader.biBitCount = 32;
        header.bmiHeader.biCompression = BI_RGB;
        image.pixels.assign(static_cast<std::size_t>(info.bmWidth) * info.bmHeight, 0);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        // The size is kept only when every row was copied; otherwise the image stays empty and is
        // not cached.
        if (::GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), image.pixels.data(), &header, DIB_RGB_COLORS) ==
            info.bmHeight) {
            image.nWidth = info.bmWidth;
            image.nHeight = info.bmHeight;
        }
    }
    ::DeleteObject(bitmap);
    if (!image.nWidth) return none;
    // Entries are never removed, so references to cached images stay valid.
    return loaded.emplace(nId, std::move(image)).first->second;
}

void StampTraceMarker(TraceCanvas& canvas, const TraceMarkerImage& image, int x, int y, const COLORREF* pColour,
                      const CRect* pClip)
{
    // A tint replaces each pixel's colour but keeps its coverage, so one shape serves every
    // channel colour.
    const std::uint32_t tint = pColour ? PixelOf(*pColour) : 0;
    CRect bounds(0, 0, canvas.Width(), canvas.Height());
    if (pClip) bounds.IntersectRect(&bounds, pClip);
    for (int row = 0; row < image.nHeight; ++row) {
        const int cy = y + row;
        if (cy < bounds.top || cy >= bounds.bottom) continue;
        std::uint32_t* out = canvas.Row(cy);
        const std::uint32_t* in = image.pixels.data() + static_cast<std::size_t>(row) * image.nWidth;
        for (int col = 0; col < image.nWidth; ++col) {
            const int cx = x + col;
            if (cx < bounds.left || cx >= bounds.right) continue;
            const std::uint32_t alpha = in[col] >> 24;
            // Pixels with no coverage leave the canvas as it is.
            if (alpha == 0) continue;
            // The picture's coverage mixes its colour (or the tint) over what is there.
            const std::uint32_t src = pColour ? tint : in[col];
            const std::uint32_t dst = out[cx];
            std::uint32_t mixed = 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const std::uint32_t a = (src >> shift) & 0xFF;
                const std::uint32_t b = (dst >> shift) & 0xFF;
                // Rounded mix per colour byte: alpha 128 over black with a source of 255 gives
                // (32640 + 127) / 255 = 128; the result's alpha is always 0xFF.
                mixed |= ((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
            }
            out[cx] = mixed;
        }
    }
}

TraceCanvas::~TraceCanvas()
{
    if (m_hBitmap) {
        // GDI does not delete a bitmap still selected into a DC, so the old one is put back first.
        m_dc.SelectObject(m_hOld);
        ::DeleteObject(m_hBitmap);
    }
}

// Points the canvas at the pixels GetDcBits finds for rcArea of an outside DC, giving up any
// bitmap of its own; on failure the canvas is left as it was.
bool TraceCanvas::DrawOn(CDC& dc, const CRect& rcArea)
{
    platform::DcBits pixels;
    if (!dc.GetSafeHdc() || !platform::GetDcBits(dc.GetSafeHdc(), rcArea, pixels)) return false;
    if (m_hBitmap) {
        m_dc.SelectObject(m_hOld);
        ::DeleteObject(m_hBitmap);
        m_hBitmap = HBITMAP();
    }
    m_pTarget = &dc;
    m_pBits = pixels.bits;
    m_nWidth = pixels.width;
    m_nHeight = pixels.height;
    m_nStride = pixels.stride;
    // The value DrawTime ORs into copied label pixels as their alpha.
    m_nOpaque = pixels.opaque;
    return true;
}

bool TraceCanvas::Resize(int nWidth, int nHeight)
{
    nWidth = std::max(nWidth, 1);
    nHeight = std::max(nHeight, 1);
    // A canvas borrowing a DC's pixels leaves that mode and gets its own bitmap.
    if (m_pTarget) {
        m_pTarget = nullptr;
        m_pBits = nullptr;
        m_nWidth = m_nHeight = 0;
        m_nOpaque = 0;
    }
    // The same size keeps the bitmap and what is drawn in it.
    if (m_hBitmap && nWidth == m_nWidth && nHeight == m_nHeight) return true;
    if (!m_dc.GetSafeHdc() && !m_dc.CreateCompatibleDC(nullptr)) return false;
    if (m_hBitmap) {
        m_dc.SelectObject(m_hOld);
        ::DeleteObject(m_hBitmap);
        m_hBitmap = HBITMAP();
        m_pBits = nullptr;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = nWidth;
    info.bmiHeader.biHeight = -nHeight;  // top-down: row y at y
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_hBitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, HANDLE(), 0);
    // On failure the canvas reports a size of 0, so later drawing writes nothing.
    if (!m_hBitmap || !bits) {
        m_hBitmap = HBITMAP();
        m_nWidth = m_nHeight = 0;
        return false;
    }
    m_pBits = static_cast<std::uint32_t*>(bits);
    m_hOld = m_dc.SelectObject(HGDIOBJ(m_hBitmap));
    // The bitmap's rows are exactly width pixels (32 bits each), so the stride is the width.
    m_nStride = nWidth;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    return true;
}

namespace {

// Fills a rectangle as the DC's solid fill does, its pixels' value (alpha
// byte and all) taken from the DC, but straight into the pixels: the DC
// fills a tall rectangle through the toolkit, which hands it to its thread
// pool and waits for it.
void FillAsDc(TraceCanvas& canvas, const CRect& rc, COLORREF colour, const CRect& rcClip)
{
    CRect area;
    if (!area.IntersectRect(&rc, &rcClip) || !area.IntersectRect(&area, CRect(0, 0, canvas.Width(), canvas.Height())))
        return;
    // One pixel filled through the DC gives the exact value, alpha byte included, that the DC
    // writes for this colour; the rest of the area is copied from it directly.
    canvas.DC().FillSolidRect(area.left, area.top, 1, 1, colour);
    PixelPainter(canvas, area).Fill(area.left, area.top, area.right, area.bottom, canvas.Row(area.top)[area.left]);
}

// The graphs inside the clip: ground, grid and waveforms, the strips beside
// them, the zero marks and the markers.
void DrawGraphs(TraceCanvas& canvas, const CTraceModel& model, const TraceLayout& layout, const TraceView& view,
                const TraceWaves& waves, const CRect& rcClip)
{
    // Each graph's ground and waves are drawn only inside the clip; the waves sit on the ground
    // just laid.
    CDC& dc = canvas.DC();
    for (int k = 0; k < layout.nSplit; ++k) {
        const int top = GraphTop(layout, k);
        CRect rc(layout.rcGraph.left, top, layout.rcGraph.right, top + layout.nGraphHeight);
        rc.IntersectRect(&rc, &rcClip);
        if (rc.IsRectEmpty()) continue;
        DrawGraphGround(canvas, model, layout, view, top, rc);
        PixelPainter paint(canvas, rc);
        if (!paint.Empty()) DrawWaves(paint, model, waves, k);
    }
    // Gaps between graphs and the marker strip.
    CRect strip = layout.rcMarker;
    dc.FillSolidRect(&strip, ButtonFace());
    const int left = layout.rcGraph.left;
    // The 10-pixel band left of the graphs, under the zero marks, is filled before the marks are
    // stamped.
    FillAsDc(canvas, CRect(left - 10, layout.rcGraph.top, left, layout.rcGraph.bottom), ButtonFace(), rcClip);
    for (int k = 0; k < layout.nSplit; ++k) DrawZeroMarks(canvas, model, layout, k, rcClip);
    // Markers come last, so cursors and the write position lie over the waves.
    DrawMarkers(canvas, model, layout, view, rcClip);
}

// Where the graphs and what goes with them are drawn: the marker strip above
// them, the zero marks left of them (which may stand out half their height).
CRect GraphsReach(const TraceLayout& layout)
{
    // The largest marker in each direction sets how far past the graphs a marker may reach.
    int wide = 0;
    int high = 0;
    for (UINT id : {IDB_KXW_MARK_ZERO, IDB_KXW_MARK_ZERO_UP, IDB_KXW_MARK_ZERO_DOWN, IDB_KXW_MARK_A, IDB_KXW_MARK_B,
                    IDB_KXW_MARK_TRIGGER}) {
        wide = std::max(wide, TraceMarker(id).nWidth);
        high = std::max(high, TraceMarker(id).nHeight);
    }
    CRect reach = layout.rcGraph;
    reach.UnionRect(&reach, &layout.rcMarker);
    // The left takes 12 more pixels for the band and the zero marks that end left of the graphs.
    reach.InflateRect(wide + 12, high, wide, high);
    return reach;
}

// Whether a piece drawn inside rcPiece has anything inside the clip.
bool Reaches(const CRect& rcPiece, const CRect& rcClip)
{
    CRect common;
    return common.IntersectRect(&rcPiece, &rcClip) != FALSE;
}

// Time labels are centred on their x and may be wider than the strip's
// share of them: a label this far from the clip leaves it untouched.
constexpr int kTimeLabelReach = 200;

}  // namespace

// A time label as DrawText writes it on the time axis's ground: the pixels
// it changes, from the left of its box and the strip's top. Drawn once for
// each text and then copied: the text layout of a drawing call costs many
// times the copy, and a zoom or a scroll draws every label anew.
struct TraceLabelPictures {
    struct Picture {
        // Kept only when no changed pixel touches the scratch picture's left, right or bottom
        // edge.
        bool fits = false;  // false: the label reaches past the scratch picture; draw it
        // Each changed pixel as an offset from the label box's left and the strip's top, with its
        // colour without alpha.
        std::vector<std::int16_t> x;
        std::vector<std::int16_t> y;
        std::vector<std::uint32_t> rgb;
    };
    // Keyed by text, ink, ground and strip height, every input that changes the picture.
    std::map<std::tuple<std::u16string, COLORREF, COLORREF, int>, Picture> made;
};

namespace {

constexpr UINT kTimeLabelFormat = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP;
constexpr int kTimeLabelBox = 80;

const TraceLabelPictures::Picture& TimeLabelPicture(TraceFonts& fonts, const CString& text, int nStripHeight)
{
    // The cache lives with the fonts, so TraceFonts::Create can drop it along with the fonts it
    // was drawn in.
    if (!fonts.labels) fonts.labels = std::make_shared<TraceLabelPictures>();
    auto& made = fonts.labels->made;
    const COLORREF ink = ::GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF ground = ButtonFace();
    const auto key = std::make_tuple(std::u16string(text.GetString()), ink, ground, nStripHeight);
    if (const auto found = made.find(key); found != made.end()) return found->second;
    // More than 512 cached labels empty the whole cache before the new one is added.
    if (made.size() > 512) made.clear();  // labels of views gone by
    TraceLabelPictures::Picture picture;
    // The label's box in the middle of room for as far as a label reaches.
    const int width = 2 * kTimeLabelReach;
    const int height = nStripHeight + 32;
    const int left = kTimeLabelReach - kTimeLabelBox / 2;
    TraceCanvas scratch;
    // A strip with no height, or a scratch canvas that cannot be made, leaves the picture marked
    // not fitting, so DrawTime draws the text itself.
    if (nStripHeight > 0 && scratch.Resize(width, height)) {
        CDC& dc = scratch.DC();
        dc.FillSolidRect(0, 0, width, height, ground);
        CFont* old = dc.SelectObject(&fonts.screen);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(ink);
        CRect rc(left, 0, left + kTimeLabelBox, nStripHeight);
        dc.DrawText(text, &rc, kTimeLabelFormat);
        dc.SelectObject(old);
        // The bottom-right corner lies beyond any label that fits, so its value is the ground as
        // the DC filled it.
        const std::uint32_t plain = scratch.Row(height - 1)[width - 1];
        picture.fits = true;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t value = scratch.Row(y)[x];
                if (value == plain) continue;
                if (x == 0 || x == width - 1 || y == height - 1) picture.fits = false;
                picture.x.push_back(static_cast<std::int16_t>(x - left));
                picture.y.push_back(static_cast<std::int16_t>(y));
                picture.rgb.push_back(value & 0x00FFFFFF);
            }
        }
    }
    return made.emplace(key, std::move(picture)).first->second;
}

void DrawTime(TraceCanvas& canvas, const CTraceModel& model, const TraceLayout& layout, const TraceView& view,
              TraceFonts& fonts, const CRect& rcClip)
{
    CDC& dc = canvas.DC();
    CRect strip = layout.rcTime;
    dc.FillSolidRect(&strip, ButtonFace());
    CFont* old = dc.SelectObject(&fonts.screen);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    const std::int32_t rate = TraceZoomRate(model.m_GraphSet.ZOOM);
    const std::int64_t zeroX = TraceSampleX(model.m_nTriggerPos, rate, view.nScrollPos);
    const int width = layout.rcGraph.Width();
    // 100 pixels hold 5 x rate samples, so labels are 5 x rate x wInterval apart in time: at rate
    // 2, label k = 3 reads 30 intervals.
    const double step = 5.0 * rate * model.m_TraceSet.wInterval;
    CRect bounds(0, 0, canvas.Width(), canvas.Height());
    bounds.IntersectRect(&bounds, &rcClip);
    // Labels every 100 pixels either side of time zero, only those over the graph.
    std::int64_t kFirst = (-zeroX) / 100 - 1;
    const std::int64_t kLast = (width - zeroX) / 100 + 1;
    for (std::int64_t k = kFirst; k <= kLast; ++k) {
        const std::int64_t x = zeroX + k * 100;
        if (x < 0 || x > width) continue;
        const int px = layout.rcGraph.left + static_cast<int>(x);
        // Labels whose reach misses the clip are not drawn.
        if (px + kTimeLabelReach <= rcClip.left || px - kTimeLabelReach >= rcClip.right) continue;
        const CString text = k == 0 ? CString(u"0s") : FormatTraceTime(static_cast<double>(k) * step);
        CRect rc(px - kTimeLabelBox / 2, strip.top, px + kTimeLabelBox / 2, strip.bottom);
        const TraceLabelPictures::Picture& picture = TimeLabelPicture(fonts, text, strip.Height());
        // A label that did not fit the scratch picture is drawn through the DC.
        if (!picture.fits) {
            dc.DrawText(text, &rc, kTimeLabelFormat);
            continue;
        }
        for (std::size_t i = 0; i < picture.rgb.size(); ++i) {
            const int cx = rc.left + picture.x[i];
            const int cy = rc.top + picture.y[i];
            if (cx >= bounds.left && cx < bounds.right && cy >= bounds.top && cy < bounds.bottom)
                canvas.Row(cy)[cx] = picture.rgb[i] | canvas.Opaque();
        }
    }
    dc.SelectObject(old);
}

void DrawDetails(TraceCanvas& canvas, const CTraceModel& model, const TraceLayout& layout, TraceFonts& fonts,
                 const CRect& rcClip)
{
    CDC& dc = canvas.DC();
    CRect rc = layout.rcDetails;
    // A panel with no width or height draws nothing.
    if (rc.Width() <= 0 || rc.Height() <= 0) return;
    FillAsDc(canvas, rc, ButtonFace(), rcClip);
    CFont* old = dc.SelectObject(&fonts.screen);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    for (TraceDetailsLine& line : TraceDetailsLines(model, layout)) {
        // Only lines whose box meets the clip are drawn.
        if (!Reaches(line.rc, rcClip)) continue;
        dc.DrawText(line.text, &line.rc, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    dc.SelectObject(old);
}

// Fills the clip with the button face, except where the graphs' ground goes.
void FillBackground(TraceCanvas& canvas, const TraceLayout& layout, const CRect& rcClip)
{
    PixelPainter paint(canvas, rcClip);
    if (paint.Empty()) return;
    const std::uint32_t face = PixelOf(ButtonFace());
    int y = rcClip.top;
    // Walking the graphs top to bottom: the band above each graph (including the gap row between
    // graphs) and the strips left and right of it get the button face, while the graph's interior
    // is left for its ground.
    for (int k = 0; k < layout.nSplit && y < rcClip.bottom; ++k) {
        const int top = std::max(GraphTop(layout, k), y);
        const int bottom = std::min(GraphTop(layout, k) + layout.nGraphHeight, static_cast<int>(rcClip.bottom));
        if (top >= bottom) continue;
        paint.Fill(rcClip.left, y, rcClip.right, top, face);
        paint.Fill(rcClip.left, top, layout.rcGraph.left, bottom, face);
        paint.Fill(layout.rcGraph.right, top, rcClip.right, bottom, face);
        y = bottom;
    }
    // Whatever lies below the last graph in the clip.
    paint.Fill(rcClip.left, y, rcClip.right, rcClip.bottom, face);
}

}  // namespace

void TraceWaves::Update(const CTraceModel& model, const TraceLayout& layout, const TraceView& view)
{
    // Everything the points are worked out from, except the sample values, goes into the key: a
    // change of values alone is picked up only when m_stale is set.
    const bool everySample = m_everySample;
    // Everything the points are worked out from, but the samples' values.
    std::vector<std::int64_t> key = {layout.rcGraph.left, layout.rcGraph.top, layout.rcGraph.right,
                                     layout.nGraphHeight, layout.nSplit, view.nScrollPos,
                                     TraceZoomRate(model.m_GraphSet.ZOOM), everySample, model.m_nAllocatedNum,
                                     model.m_Options.GRAPH_DISP_MODE, model.m_nUpdatePointer, model.m_bPtrLooped};
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        std::int64_t nMax = 0;
        std::int64_t nMin = 0;
        TraceChannelRange(model, ch, nMax, nMin);
        // The buffer's address and size are in the key, so a buffer reallocated or resized
        // rebuilds the points.
        key.insert(key.end(), {model.m_GraphSet.DRAW_CH[ch], model.m_GraphSet.GRAPH_NO_CH[ch],
                               model.m_GraphSet.POSITION_CH[ch], nMax, nMin,
                               static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(model.m_DispData.pCh[ch].data())),
                               static_cast<std::int64_t>(model.m_DispData.pCh[ch].size())});
    }
    if (!m_stale && key == m_key) return;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        const int graph = model.m_GraphSet.GRAPH_NO_CH[ch];
        // A channel hidden or placed on a graph outside 0..nSplit - 1 keeps no points.
        if (!model.m_GraphSet.DRAW_CH[ch] || graph < 0 || graph >= layout.nSplit) {
            m_points[ch].clear();
            continue;
        }
        WavePoints(model, ch, layout, view, GraphTop(layout, graph), everySample, m_points[ch]);
    }
    m_key = std::move(key);
    m_stale = false;
}

void DrawTraceArea(TraceCanvas& canvas, const CTraceModel& model, const TraceLayout& layout, const TraceView& view,
                   TraceFonts& fonts, TraceWaves& waves, const CRect& rcArea)
{
    CRect area;
    // An area outside the canvas draws nothing.
    if (!area.IntersectRect(&rcArea, CRect(0, 0, canvas.Width(), canvas.Height()))) return;
    // Far enough to take any text drawn from a point (it is never wider).
    constexpr int kFar = 1 << 20;
    CDC& dc = canvas.DC();
    // DC drawing is clipped to the area, so text drawn through the DC stays inside it; the clip is
    // removed again at the end.
    dc.SelectClipRgn(nullptr);
    dc.IntersectClipRect(&area);
    CRect client;
    // The background goes first, since every later step draws over it.
    if (client.IntersectRect(&area, &layout.rcClient)) FillBackground(canvas, layout, client);
    if (!model.m_GraphSet.TITLE.IsEmpty() && Reaches(layout.rcTitle, area)) DrawTitle(dc, model, layout, fonts);
    if (Reaches(GraphsReach(layout), area)) {
        // Points are rebuilt only when the graphs themselves are in the area; marker-strip
        // repaints reuse the old ones.
        if (Reaches(layout.rcGraph, area)) waves.Update(model, layout, view);
        DrawGraphs(canvas, model, layout, view, waves, area);
    }
    if (model.m_Options.RIPPLE_RANGE) {
        if (model.m_Options.RANGE_TYPE == 0) {
            // Rows of text from under the scroll bar on.
            if (Reaches(CRect(-kFar, layout.rcScroll.bottom, kFar, kFar), area)) DrawLegend(dc, model, layout, fonts);
        } else {
            // Columns left of the graphs; with little height the values stand out above and below.
            const CRect beside(-kFar, layout.rcGraph.top - 60, layout.rcGraph.left - 10, layout.rcGraph.bottom + 60);
            if (Reaches(beside, area)) DrawGauges(dc, model, layout, fonts);
        }
    }
    if (model.m_Options.AB_DETAILS && Reaches(layout.rcDetails, area)) DrawDetails(canvas, model, layout, fonts, area);
    CRect time = layout.rcTime;
    // The time strip is widened by the label reach and 16 pixels down, as far as a label may draw.
    time.InflateRect(kTimeLabelReach, 0, kTimeLabelReach, 16);
    if (Reaches(time, area)) DrawTime(canvas, model, layout, view, fonts, area);
    dc.SelectClipRgn(nullptr);
}

void DrawTraceClient(TraceCanvas& canvas, const CTraceModel& model, const TraceLayout& layout, const TraceView& view,
                     TraceFonts& fonts, bool everySample)
{
    // A fresh TraceWaves, so the points are worked out anew for this drawing.
    TraceWaves waves(everySample);
    DrawTraceArea(canvas, model, layout, view, fonts, waves, CRect(0, 0, canvas.Width(), canvas.Height()));
}

CRect TraceCursorArea(const CTraceModel& model, const TraceLayout& layout, const TraceView& view, int nCursor)
{
    // An empty rectangle for a cursor index other than 0 or 1, a hidden cursor, or one outside the
    // graph.
    if (nCursor < 0 || nCursor > 1 || !model.m_bCursorShown[nCursor]) return CRect();
    const std::int64_t x = TraceSampleX(model.m_nCursorPos[nCursor], TraceZoomRate(model.m_GraphSet.ZOOM), view.nScrollPos);
    if (x < 0 || x >= layout.rcGraph.Width()) return CRect();
    const int px = layout.rcGraph.left + static_cast<int>(x);
    // The cursor's one-pixel column over the graphs, joined with its flag's rectangle when the
    // flag image loaded: what must be repainted when the cursor moves.
    CRect area(px, layout.rcGraph.top, px + 1, layout.rcGraph.bottom);
    const TraceMarkerImage& marker = TraceMarker(nCursor == 0 ? IDB_KXW_MARK_A : IDB_KXW_MARK_B);
    if (marker.nWidth > 0) {
        const CRect flag(px - marker.nWidth / 2, layout.rcMarker.bottom - marker.nHeight,
                         px - marker.nWidth / 2 + marker.nWidth, layout.rcMarker.bottom);
        area.UnionRect(&area, &flag);
    }
    return area;
}

std::vector<TraceDetailsLine> TraceDetailsLines(const CTraceModel& model, const TraceLayout& layout)
{
    std::vector<TraceDetailsLine> lines;
    const CRect rc = layout.rcDetails;
    if (rc.Width() <= 0 || rc.Height() <= 0) return lines;
    // The channel is clamped into range; without data every value shows as dashes.
    const int ch = std::clamp(model.m_nABChannel, 0, kTraceChannelCount - 1);
    const bool data = model.m_DispData.IsAllocated() && model.m_nAllocatedNum >= 0;
    const double interval = model.m_TraceSet.wInterval;
    std::int32_t value[2] = {0, 0};
    for (int c = 0; c < 2; ++c)
        if (data) value[c] = model.m_DispData.pCh[ch][TraceSlotOf(model, model.m_nCursorPos[c])];
    auto timeOf = [&](int c) {
        // Cursor times are counted from the trigger sample.
        return FormatTraceTime(static_cast<double>(model.m_nCursorPos[c] - model.m_nTriggerPos) * interval);
    };
    const CString none = u"-----";
    const CString texts[] = {
        u"A:",
        model.m_bCursorShown[0] && data ? TraceValueText(model, ch, value[0]) : none,
        u"t= " + (model.m_bCursorShown[0] ? timeOf(0) : none),
        u"B:",
        model.m_bCursorShown[1] && data ? TraceValueText(model, ch, value[1]) : none,
        u"t= " + (model.m_bCursorShown[1] ? timeOf(1) : none),
        u"B - A:",
        model.m_bCursorShown[0] && model.m_bCursorShown[1] && data
            ? TraceValueDifferenceText(model, ch, value[0], value[1])
            : none,
        u"t= " + (model.m_bCursorShown[0] && model.m_bCursorShown[1]
                      ? FormatTraceTime(static_cast<double>(model.m_nCursorPos[1] - model.m_nCursorPos[0]) * interval)
                      : none),
    };
    int y = rc.top + 2;
    for (int i = 0; i < 9; ++i) {
        lines.push_back(TraceDetailsLine{texts[i], CRect(rc.left + 2, y, rc.right - 1, y + 14)});
        y += (i % 3 == 2) ? 20 : 15;
        // Lines stop once the next one would pass the panel's bottom.
        if (y + 14 > rc.bottom) break;
    }
    return lines;
}
