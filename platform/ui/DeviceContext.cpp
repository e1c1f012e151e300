// Device contexts: their table, state, object selection, coordinates, and the
// line and shape calls.
#include "platform/ui/GdiInternal.h"
#include "platform/ui/HandleTable.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::gdi {

namespace {

// LookupDc, AddDc and DestroyDc all go through this one table from handle values to contexts.
HandleTable<DeviceContext>& Dcs()
{
    static auto* table = new HandleTable<DeviceContext>();  // lives as long as the process
    return *table;
}

// Memory DCs start with this 1 x 1 monochrome bitmap, as the system's do.
HBITMAP DefaultBitmap()
{
    // Built once and marked stock, so SelectObject lets any number of memory DCs hold it at the
    // same time.
    static const HBITMAP bitmap = [] {
        auto b = std::make_shared<BitmapObject>();
        b->surface = Surface::Create(1, 1, true);
        b->stock = true;
        return HBITMAP(AddObject(b));
    }();
    return bitmap;
}

// Each DcState a DC holds, the current one and every saved copy, owns one reference to its pen,
// brush, font and bitmap. This pair keeps those counts matched. A window DC's state has no bitmap,
// hence the check.
void ReleaseState(const DcState& s)
{
    ReleaseReference(s.pen);
    ReleaseReference(s.brush);
    ReleaseReference(s.font);
    if (s.bitmap) ReleaseReference(s.bitmap);
}

void ReferenceState(const DcState& s)
{
    AddReference(s.pen);
    AddReference(s.brush);
    AddReference(s.font);
    if (s.bitmap) AddReference(s.bitmap);
}

// Only memory DCs take their surface from the selected bitmap; other DCs keep the surface they
// were given. This must run after every change to state.bitmap, or drawing would still reach the
// previous bitmap's pixels.
void UpdateSurface(DeviceContext& dc)
{
    if (!dc.memory) return;
    auto bmp = LookupBitmap(dc.state.bitmap);
    dc.surface = bmp ? bmp->surface : nullptr;
}

// Pen dash patterns of the system's 1-pixel styled pens, in pixels.
QVector<qreal> DashPattern(UINT style)
{
    // Lengths alternate dash and gap. MakePen sets a pattern only for the styles StyledThin
    // accepts, so the empty default is not used for drawing.
    switch (style) {
    case PS_DASH:
        return {18, 6};
    case PS_DOT:
        return {3, 3};
    case PS_DASHDOT:
        return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

bool StyledThin(const PenObject& pen)
{
    // Only the styles from PS_DASH to PS_DASHDOTDOT count, at width 0 or 1. Wider styled pens draw
    // solid (see MakePen).
    const UINT st = pen.log.lopnStyle;
    return st >= PS_DASH && st <= PS_DASHDOTDOT && pen.log.lopnWidth.x <= 1;
}

}  // namespace

std::shared_ptr<DeviceContext> LookupDc(HDC dc) { return Dcs().Get(dc.Value()); }

HDC AddDc(std::shared_ptr<DeviceContext> dc) { return HDC::FromValue(Dcs().Add(std::move(dc))); }

// A new DC gets the black pen, white brush and system font, and a memory DC also gets the 1 x 1
// default bitmap. The references are taken only once all handles are set.
void SelectDefaults(DeviceContext& dc)
{
    dc.state.pen = HPEN(GetStockObject(BLACK_PEN));
    dc.state.brush = HBRUSH(GetStockObject(WHITE_BRUSH));
    dc.state.font = HFONT(GetStockObject(SYSTEM_FONT));
    dc.state.bitmap = dc.memory ? DefaultBitmap() : HBITMAP();
    ReferenceState(dc.state);
    UpdateSurface(dc);
}

// Joins the visible region and the selected clip, both kept relative to the device origin, into
// surface coordinates. nullopt means no restriction at all, while an empty region means nothing
// may be drawn.
std::optional<QRegion> DeviceContext::SurfaceClip() const
{
    std::optional<QRegion> r;
    if (visible) r = visible->translated(deviceOrigin);
    if (state.clip) {
        const QRegion c = state.clip->translated(deviceOrigin);
        r = r ? (*r & c) : c;
    }
    return r;
}

// R2_NOP gives nullopt, and callers then skip the drawing. R2_COPYPEN, R2_BLACK, R2_WHITE and
// R2_NOTCOPYPEN fall to plain SourceOver; their effect on colour comes from Rop2Color instead.
std::optional<QPainter::CompositionMode> CompositionFor(int rop2)
{
    switch (rop2) {
    case R2_NOP:
        return std::nullopt;
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    case R2_MASKPEN:
        return QPainter::RasterOp_SourceAndDestination;
    case R2_MERGEPEN:
        return QPainter::RasterOp_SourceOrDestination;
    case R2_NOTMERGEPEN:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_NOTMASKPEN:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPENNOT:
        return QPainter::RasterOp_SourceAndNotDestination;
    case R2_MASKNOTPEN:
        return QPainter::RasterOp_NotSourceAndDestination;
    case R2_MERGENOTPEN:
        return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT:
        return QPainter::RasterOp_SourceOrNotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// The colour half of the modes that CompositionFor draws plainly. The inverted colour is built
// opaque, whatever alpha c had.
QColor Rop2Color(int rop2, const QColor& c)
{
    switch (rop2) {
    case R2_BLACK:
        return Qt::black;
    case R2_WHITE:
        return Qt::white;
    case R2_NOTCOPYPEN:
        return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
    default:
        return c;
    }
}

// backgroundPass makes the solid background-colour line that goes under a styled pen in OPAQUE
// mode; the dashed pass is then drawn over it. Widths 0 and 1 become a cosmetic pen, which stays
// one pixel whatever the painter's transform.
QPen MakePen(const DeviceContext& dc, const PenObject& pen, bool backgroundPass)
{
    if (pen.log.lopnStyle == PS_NULL) return QPen(Qt::NoPen);
    const QColor color = Rop2Color(dc.state.rop2, ToQColor(backgroundPass ? dc.state.bkColor : pen.log.lopnColor));
    const int width = pen.log.lopnWidth.x;
    if (width <= 1) {
        QPen p(color, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        p.setCosmetic(true);
        if (!backgroundPass && StyledThin(pen)) p.setDashPattern(DashPattern(pen.log.lopnStyle));
        return p;
    }
    // Wide pens are always solid with round ends and joins.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// origin, when asked for, is the DC's brush origin counted from the device origin, less Offset. It
// is measured in the same terms as the translated painter, so hatches and patterns line up from
// one fill to the next.
QBrush MakeBrush(const DeviceContext& dc, const BrushObject* brush, QPoint* origin)
{
    if (!brush || brush->log.lbStyle == BS_NULL) return QBrush(Qt::NoBrush);
    const int rop2 = dc.state.rop2;
    if (origin) *origin = QPoint(dc.deviceOrigin.x() + dc.state.brushOrg.x, dc.deviceOrigin.y() + dc.state.brushOrg.y) - dc.Offset();
    if (brush->log.lbStyle == BS_SOLID) return QBrush(Rop2Color(rop2, ToQColor(brush->log.lbColor)));
    if (brush->log.lbStyle == BS_HATCHED) {
        QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
        // In TRANSPARENT mode the off pixels are 0, which is fully transparent in this
        // premultiplied format, so what lies beneath shows through.
        const QRgb bg = dc.state.bkMode == OPAQUE ? Rop2Color(rop2, ToQColor(dc.state.bkColor)).rgb() : 0;
        const QRgb fg = Rop2Color(rop2, ToQColor(brush->log.lbColor)).rgb();
        const int hatch = static_cast<int>(brush->log.lbHatch);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = false;
                switch (hatch) {
                case HS_HORIZONTAL: on = y == 7; break;
                case HS_VERTICAL: on = x == 7; break;
                case HS_FDIAGONAL: on = x == y; break;
                case HS_BDIAGONAL: on = x + y == 7; break;
                case HS_CROSS: on = x == 7 || y == 7; break;
                // Any hatch value other than the five named ones draws the diagonal cross.
                default: on = x == y || x + y == 7; break;
                }
                tile.setPixel(x, y, on ? fg : bg);
            }
        return QBrush(tile);
    }
    if (brush->log.lbStyle == BS_PATTERN && brush->pattern) {
        const Surface& p = *brush->pattern;
        // A colour pattern's pixels get a full alpha byte. A BS_PATTERN brush without a pattern
        // surface falls through to no brush.
        QImage tile(p.width, p.height, QImage::Format_RGB32);
        const QRgb text = Rop2Color(rop2, ToQColor(dc.state.textColor)).rgb();
        const QRgb back = Rop2Color(rop2, ToQColor(dc.state.bkColor)).rgb();
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const std::uint32_t v = p.Get(x, y);
                // A monochrome pattern takes the DC's colours: white bits the
                // background colour, black bits the text colour.
                tile.setPixel(x, y, p.mono ? ((v & 0xFFFFFF) ? back : text) : (v | 0xFF000000));
            }
        return QBrush(tile);
    }
    return QBrush(Qt::NoBrush);
}

// Raster modes are swapped for R2_COPYPEN only while draw runs, so the pens and brushes made
// inside see copy mode. The old mode is put back afterwards. R2_XORPEN becomes copy, while
// R2_NOTCOPYPEN stays (it is SourceOver) and still inverts colours. Returns false when the page
// has no painter.
bool PaintPage(DeviceContext& dc, const std::function<void(QPainter&)>& draw)
{
    QPainter* p = dc.page ? dc.page->Painter() : nullptr;
    if (!p) return false;
    // Paper takes no raster operations: they print as plain drawing.
    const int rop2 = dc.state.rop2;
    if (const auto mode = CompositionFor(rop2); mode && *mode != QPainter::CompositionMode_SourceOver)
        dc.state.rop2 = R2_COPYPEN;
    // save and restore keep this call's clip and translation out of the next page drawing.
    p->save();
    if (const auto clip = dc.SurfaceClip()) p->setClipRegion(*clip);
    p->translate(dc.Offset());
    draw(*p);
    p->restore();
    dc.state.rop2 = rop2;
    return true;
}

// Fast path for horizontal and vertical one-pixel lines in copy mode on 32-bit colour surfaces,
// writing the pixels directly; false sends the caller to the painter. The pixel at the larger
// coordinate is left out: (2,5) to (6,5) fills x 2 to 5, and so does (6,5) to (2,5).
bool StoreThinLine(DeviceContext& dc, QPoint from, QPoint to, COLORREF color)
{
    if (dc.page || !dc.surface || dc.state.rop2 != R2_COPYPEN) return false;
    Surface& s = *dc.surface;
    if (!s.Is32() || s.mono) return false;
    const QPoint off = dc.Offset();
    // Sums in 64 bits, so a coordinate near the int limits plus the offset cannot wrap.
    const std::int64_t x1 = std::int64_t{from.x()} + off.x(), y1 = std::int64_t{from.y()} + off.y();
    const std::int64_t x2 = std::int64_t{to.x()} + off.x(), y2 = std::int64_t{to.y()} + off.y();
    if (x1 != x2 && y1 != y2) return false;
    if (x1 == x2 && y1 == y2) return true;  // the painter sets no pixel either
    // The line's pixels within the surface, as a rectangle one pixel thick;
    // cut to the surface first, so that no far end overflows.
    const auto clampTo = [](std::int64_t v, int hi) { return static_cast<int>(std::clamp<std::int64_t>(v, -1, hi)); };
    // A line from x -100 to 5000 on a surface 800 wide clamps to -1 and 800. The rectangle -1..799
    // is then cut to the bounds, giving 0..799.
    const int left = clampTo(std::min(x1, x2), s.width), top = clampTo(std::min(y1, y2), s.height);
    const int right = clampTo(x1 == x2 ? x1 + 1 : std::max(x1, x2), s.width);
    const int bottom = clampTo(y1 == y2 ? y1 + 1 : std::max(y1, y2), s.height);
    QRect line = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & s.Bounds();
    const auto clip = dc.SurfaceClip();
    const QRegion area = clip ? (*clip & line) : QRegion(line);
    // Drawn adds the surface's marker bits to the colour, after the pixel's top byte is dropped.
    const std::uint32_t value = s.Drawn(ToPixel(color) & 0x00FFFFFF);
    // A region's rectangles do not overlap, so each pixel is written once.
    for (const QRect& r : area)
        for (int y = r.top(); y <= r.bottom(); ++y) std::fill_n(s.Row32(y) + r.left(), r.width(), value);
    // What the painter's way would have noted: the line's box grown by the pen.
    QRect box = RectOf(std::min(x1, x2) - 3, std::min(y1, y2) - 3, std::max(x1, x2) + 3, std::max(y1, y2) + 3) &
                s.Bounds();
    // The noted box is cut to the clip's bounds, so it does not claim pixels the clip kept from
    // changing.
    if (clip) box &= clip->boundingRect();
    if (!box.isEmpty()) dc.NoteDrawn(box);
    return true;
}

// Takes edges in either order and clamps each to plus or minus 2^29, so QRect's width (right -
// left + 1) cannot overflow int. Edges of 3000000000 and -5 give left -5 and right 536870912.
QRect RectOf(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom)
{
    static constexpr std::int64_t kLimit = std::int64_t{1} << 29;
    const auto cut = [](std::int64_t v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); };
    return QRect(QPoint(cut(std::min(left, right)), cut(std::min(top, bottom))),
                 QPoint(cut(std::max(left, right)), cut(std::max(top, bottom))));
}

namespace {

// The copy that drawing on surfaces a painter cannot draw on directly goes
// through: kept by the thread (up to a screenful) with its image, so that a
// call costs neither fresh pages nor a new paint engine. A drawing made from
// within another drawing gets a copy of its own. A drawing that replaces the
// pixels beneath it unread starts on zeros; the kept copy is left zeroed
// after it, so that the next such drawing finds it ready.
class PaintScratch {
public:
    class Use {
    public:
        // The kept copy is used only when it is free and the size is at most a screenful.
        // Otherwise the call makes its own image, zeroed by hand when asked, since QImage leaves
        // new pixels undefined. A failed allocation leaves a null image for the caller to check.
        Use(QSize size, bool zeroed)
        {
            PaintScratch& kept = Kept();
            if (kept.m_inUse || static_cast<long long>(size.width()) * size.height() > kMaxKeptPixels) {
                m_own = QImage(size, QImage::Format_RGB32);
                if (zeroed && !m_own.isNull()) std::memset(m_own.bits(), 0, static_cast<std::size_t>(m_own.sizeInBytes()));
                m_image = &m_own;
                return;
            }
            kept.m_inUse = true;
            m_kept = &kept;
            m_image = &kept.ImageOf(size, zeroed);
        }
        // Frees the kept copy when the Use ends, even if the drawing left by an exception.
        ~Use()
        {
            if (m_kept) m_kept->m_inUse = false;
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        QImage& Image() { return *m_image; }

    private:
        PaintScratch* m_kept = nullptr;
        QImage m_own;
        QImage* m_image = nullptr;
    };

private:
    static constexpr long long kMaxKeptPixels = 1920LL * 1200;
    static PaintScratch& Kept()
    {
        // thread_local: each thread has its own kept copy and busy flag, so none is shared between
        // threads.
        thread_local PaintScratch scratch;
        return scratch;
    }
    // The image of the size over the kept pixels: zeroed, or to be
    // overwritten whole by the caller (who then leaves it anything but zero).
    QImage& ImageOf(QSize size, bool zeroed)
    {
        // Rows are exactly width pixels long, so the image is the first width * height entries of
        // the buffer, and m_zeroed counts in the same units. The buffer only grows; a smaller size
        // reuses its front.
        const std::size_t needed = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
        if (m_image.size() != size) {
            if (needed > m_capacity) {
                m_pixels = std::make_unique<std::uint32_t[]>(needed);  // zeroed
                m_capacity = needed;
                m_zeroed = needed;
            }
            // The QImage wraps m_pixels without owning it. It is rebuilt whenever the size
            // changes, including right after a larger buffer replaces the old one.
            m_image = QImage(reinterpret_cast<uchar*>(m_pixels.get()), size.width(), size.height(), size.width() * 4,
                             QImage::Format_RGB32);
        }
        // With 100 pixels known zero and 150 needed, pixels 100 to 149 are cleared and m_zeroed
        // becomes 150. A use that is not zeroed overwrites the pixels, so afterwards none is known
        // to be zero.
        if (zeroed) {
            if (m_zeroed < needed) std::fill(m_pixels.get() + m_zeroed, m_pixels.get() + needed, 0u);
            m_zeroed = std::max(m_zeroed, needed);
        } else {
            m_zeroed = 0;
        }
        return m_image;
    }

    std::unique_ptr<std::uint32_t[]> m_pixels;
    std::size_t m_capacity = 0;
    // The first pixels of the kept memory known to be zero.
    std::size_t m_zeroed = 0;
    QImage m_image;
    bool m_inUse = false;
};

// Stores what a painter drew on a zeroed copy (the pixels whose alpha it
// set) into a row of 32-bit pixels, and zeroes the copy again. Several
// pixels at a time without a branch per pixel: untouched ones cost one look,
// and where all were drawn the row's old pixels are not read.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) int StoreDrawnRowAvx2(std::uint32_t* in, std::uint32_t* out, int width,
                                                      std::uint32_t alpha)
{
    // Covers eight pixels per step and returns how far it got, leaving the rest of the row to
    // StoreDrawnRow. A pixel counts as drawn when its alpha byte is non-zero. A drawn pixel takes
    // its colour plus alpha, and an untouched one keeps out's value.
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i alphas = _mm256_set1_epi32(static_cast<int>(alpha));
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        // Lanes whose alpha byte, shifted down, is zero become all ones.
        const __m256i untouched = _mm256_cmpeq_epi32(_mm256_srli_epi32(t, 24), zero);
        const int mask = _mm256_movemask_epi8(untouched);
        // All 32 bytes untouched: in a zeroed copy these eight pixels are still zero, so neither
        // array needs writing.
        if (mask == -1) continue;
        __m256i drawn = _mm256_or_si256(_mm256_and_si256(t, colour), alphas);
        // out is read only for a mix, so a step where all eight pixels were drawn stores without
        // loading the old pixels.
        if (mask != 0)
            drawn = _mm256_blendv_epi8(drawn, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + x)), untouched);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), drawn);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(in + x), zero);
    }
    return x;
}

bool HaveAvx2()
{
    // The CPU is asked once. The AVX2 function is compiled for that target alone and is called
    // only when the CPU has it.
    static const bool have = __builtin_cpu_supports("avx2") != 0;
    return have;
}
#endif

// Stages in falling width: AVX2 eight pixels at a time when the CPU has it, then SSE2 four at a
// time from where that stopped, then single pixels for what remains. Each stage starts at the x
// the one before left.
void StoreDrawnRow(std::uint32_t* in, std::uint32_t* out, int width, std::uint32_t alpha)
{
    int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (HaveAvx2()) x = StoreDrawnRowAvx2(in, out, width, alpha);
#endif
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(alpha));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i untouched = _mm_cmpeq_epi32(_mm_srli_epi32(t, 24), zero);
        // 0xFFFF means all 16 bytes, that is all four pixels, untouched.
        if (_mm_movemask_epi8(untouched) == 0xFFFF) continue;
        const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
        const __m128i drawn = _mm_or_si128(_mm_and_si128(t, colour), alphas);
        // Bitwise select: untouched lanes keep o, drawn lanes take the new value.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_and_si128(untouched, o), _mm_andnot_si128(untouched, drawn)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(in + x), zero);
    }
#endif
    for (; x < width; ++x) {
        const std::uint32_t t = in[x];
        // Every pixel is zeroed, touched or not, so the copy is ready for the next Replaced
        // drawing.
        if (t >> 24) out[x] = (t & 0x00FFFFFF) | alpha;
        in[x] = 0;
    }
}

}  // namespace

// For callers whose drawing is in logical coordinates: the shift becomes a painter translation
// before draw runs.
bool Paint(DeviceContext& dc, const QRect& logicalBounds, const std::function<void(QPainter&)>& draw, Beneath beneath)
{
    return PaintShifted(
        dc, logicalBounds,
        [&](QPainter& p, QPoint shift) {
            p.translate(shift);
            draw(p);
        },
        beneath);
}

// draw receives the shift from logical coordinates to the painter's pixels and applies it itself.
// Page DCs go through PaintPage with no shift, and a DC without a surface draws nothing and
// returns its info flag. A Direct surface is painted in place. Otherwise the painter draws on a
// copy and the changed pixels are stored back.
bool PaintShifted(DeviceContext& dc, const QRect& logicalBounds,
                  const std::function<void(QPainter&, QPoint)>& draw, Beneath beneath)
{
    if (dc.page) return PaintPage(dc, [&](QPainter& p) { draw(p, QPoint()); });
    if (!dc.surface) return dc.info;
    Surface& s = *dc.surface;
    const QPoint off = dc.Offset();
    // Where the drawing reaches on the surface, and the part the clip lets through.
    const QRect reach =
        RectOf(std::int64_t{logicalBounds.left()} + off.x(), std::int64_t{logicalBounds.top()} + off.y(),
               std::int64_t{logicalBounds.right()} + off.x(), std::int64_t{logicalBounds.bottom()} + off.y()) &
        s.Bounds();
    QRect box = reach;
    const auto clip = dc.SurfaceClip();
    if (clip) box &= clip->boundingRect();
    // Nothing can show, so this succeeds without calling draw.
    if (box.isEmpty()) return true;

    if (s.Direct()) {
        QImage spare;
        QPainter p(s.PaintView(spare));
        if (clip) p.setClipRegion(*clip);
        draw(p, off);
    } else {
        // Draw on a copy whose alpha bytes are 0: whatever the painter
        // touched has a non-zero alpha (or another colour) afterwards. A
        // drawing that replaces what lies beneath needs only zeros there.
        // The copy holds all the drawing reaches, not only the clip's box:
        // the painter cuts a line at the edges of its image in a way that
        // can move the line's pixels by one, so an edge within the drawing
        // would set other pixels than the same drawing on another surface.
        const bool replaced = beneath == Beneath::Replaced;
        const QRect& copy = reach;
        PaintScratch::Use scratch(copy.size(), replaced);
        QImage& tmp = scratch.Image();
        // No image could be made: failure, with nothing drawn.
        if (tmp.isNull()) return false;
        // The width in a local: stores through the pixel pointers could
        // otherwise be the rectangle's, and no loop would run in vectors.
        const int width = copy.width();
        for (int y = 0; y < copy.height() && !replaced; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(tmp.scanLine(y));
            if (s.Is32()) {
                const std::uint32_t* in = s.Row32(copy.y() + y) + copy.x();
                for (int x = 0; x < width; ++x) out[x] = in[x] & 0x00FFFFFF;
            } else {
                // Surfaces other than 32-bit are read one pixel at a time through Get.
                for (int x = 0; x < copy.width(); ++x) out[x] = s.Get(copy.x() + x, copy.y() + y) & 0x00FFFFFF;
            }
        }
        {
            QPainter p(&tmp);
            // Clip and drawing move into the copy's coordinates, whose origin is reach's top left.
            if (clip) p.setClipRegion(clip->translated(-copy.topLeft()));
            draw(p, off - copy.topLeft());
        }
        ClearWideVectorState();
        // Replaced drawing on 32-bit colour: only pixels whose alpha the painter set are stored,
        // and each row of the copy is zeroed again as it is read.
        if (s.Is32() && !s.mono && replaced) {
            const std::uint32_t alpha = s.Drawn(0);
            // Rows in the order of the surface's memory (a bottom-up
            // bitmap's last first): its pixels, which are the ones not in the
            // cache, then come as one stream.
            const int rows = copy.height();
            for (int i = 0; i < rows; ++i) {
                // With 3 rows on a bottom-up surface, y runs 2, 1, 0.
                const int y = s.bottomUp ? rows - 1 - i : i;
                StoreDrawnRow(reinterpret_cast<std::uint32_t*>(tmp.scanLine(y)), s.Row32(copy.y() + y) + copy.x(), width,
                              alpha);
            }
        } else if (s.Is32() && !s.mono) {
            // Rows of plain 32-bit pixels: what Put stores, without a call
            // per pixel, and without a branch, so that it runs in vectors.
            const std::uint32_t alpha = s.Drawn(0);
            for (int y = 0; y < copy.height(); ++y) {
                const auto* in = reinterpret_cast<const std::uint32_t*>(tmp.constScanLine(y));
                std::uint32_t* out = s.Row32(copy.y() + y) + copy.x();
                for (int x = 0; x < width; ++x) {
                    const std::uint32_t t = in[x];
                    const std::uint32_t o = out[x];
                    // A raster mode can change a pixel's colour while its alpha stays 0, so a
                    // changed colour also counts as drawn. Only a pixel whose alpha is 0 and whose
                    // colour is unchanged keeps o.
                    const bool untouched = (t >> 24) == 0 && (t & 0x00FFFFFF) == (o & 0x00FFFFFF);
                    out[x] = untouched ? o : ((t & 0x00FFFFFF) | alpha);
                }
            }
        } else {
            // Mono and non-32-bit surfaces: one pixel at a time through Put, with colours reduced
            // by MonoThreshold on mono.
            for (int y = 0; y < copy.height(); ++y) {
                auto* in = reinterpret_cast<std::uint32_t*>(tmp.scanLine(y));
                for (int x = 0; x < copy.width(); ++x) {
                    const std::uint32_t t = in[x];
                    const int sx = copy.x() + x, sy = copy.y() + y;
                    if (replaced) {
                        // The zeroed copy goes back to zeros as it is read.
                        in[x] = 0;
                        if ((t >> 24) == 0) continue;
                    } else {
                        const std::uint32_t old =
                            s.Is32() ? (s.Row32(sy)[sx] & 0x00FFFFFF) : (s.Get(sx, sy) & 0x00FFFFFF);
                        if ((t >> 24) == 0 && (t & 0x00FFFFFF) == old) continue;
                    }
                    const std::uint32_t rgb = s.mono ? MonoThreshold(t) : (t & 0x00FFFFFF);
                    s.Put(sx, sy, s.Drawn(rgb));
                }
            }
        }
    }
    ClearWideVectorState();
    // Notes the clipped reach of the drawing, not the pixels that actually changed.
    dc.NoteDrawn(box);
    return true;
}

// region is in surface coordinates. A page is filled in logical coordinates. On a surface the area
// is cut to the bounds and the clip, and a solid brush is stored directly as the marked colour.
// Hatches and patterns go through Paint.
void FillSurfaceRegion(DeviceContext& dc, const QRegion& region, const BrushObject& brush)
{
    if (dc.page && brush.log.lbStyle != BS_NULL) {
        const QRegion logical = region.translated(-dc.Offset());
        const int rop2 = dc.state.rop2;
        // The brush is made under R2_COPYPEN so its colours are not altered, and the mode is
        // restored before painting.
        dc.state.rop2 = R2_COPYPEN;
        QPoint origin;
        const QBrush qb = MakeBrush(dc, &brush, &origin);
        dc.state.rop2 = rop2;
        PaintPage(dc, [&](QPainter& p) {
            p.setBrushOrigin(origin);
            for (const QRect& r : logical) p.fillRect(r, qb);
        });
        return;
    }
    if (!dc.surface || brush.log.lbStyle == BS_NULL) return;
    Surface& s = *dc.surface;
    QRegion area = region & QRegion(s.Bounds());
    if (auto clip = dc.SurfaceClip()) area &= *clip;
    if (area.isEmpty()) return;
    if (brush.log.lbStyle == BS_SOLID) {
        std::uint32_t rgb = ToPixel(brush.log.lbColor);
        // A mono surface stores the colour reduced by MonoThreshold.
        if (s.mono) rgb = MonoThreshold(rgb);
        const std::uint32_t v = s.Drawn(rgb);
        if (s.Direct()) {
            // The painter's fill is the fastest there is for plain pixels.
            QImage spare;
            QPainter p(s.PaintView(spare));
            p.setCompositionMode(QPainter::CompositionMode_Source);
            // Alpha is forced full, so the Source fill writes an opaque colour.
            const QColor c = QColor::fromRgb(v | 0xFF000000);
            for (const QRect& r : area) p.fillRect(r, c);
            p.end();
            ClearWideVectorState();
            dc.NoteDrawn(area.boundingRect());
            return;
        }
        for (const QRect& r : area) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                if (s.Is32()) {
                    std::uint32_t* row = s.Row32(y);
                    // right() is inclusive, hence the + 1.
                    std::fill(row + r.left(), row + r.right() + 1, v);
                } else {
                    for (int x = r.left(); x <= r.right(); ++x) s.Put(x, y, v);
                }
            }
        }
        dc.NoteDrawn(area.boundingRect());
        return;
    }
    // Patterns: the painter fills; the drawing mode does not apply.
    const int savedRop = dc.state.rop2;
    dc.state.rop2 = R2_COPYPEN;
    const QPoint off = dc.Offset();
    const QRegion logical = area.translated(-off);
    QPoint origin;
    const QBrush qb = MakeBrush(dc, &brush, &origin);
    // Paint is given the bounding box. IntersectClip narrows the fill back to the region, on top
    // of the clip Paint has already set.
    Paint(dc, logical.boundingRect(), [&](QPainter& p) {
        p.setClipRegion(logical, Qt::IntersectClip);
        p.setBrushOrigin(origin);
        p.fillRect(logical.boundingRect(), qb);
    });
    // The DC's drawing mode comes back after the pattern fill.
    dc.state.rop2 = savedRop;
}

}  // namespace platform::gdi

using namespace platform::gdi;

namespace {

// Bounds of a shape's box grown by the pen, for the painter.
QRect ShapeBounds(const DeviceContext& dc, QRect box)
{
    // A box from (10,10) to (20,20) with a pen of width 3 grows by 5, to (5,5) to (25,25). A
    // handle with no pen grows by 2.
    std::int64_t grow = 2;
    if (auto pen = LookupPen(dc.state.pen)) grow += pen->log.lopnWidth.x;
    // In 64 bits: shapes may reach the ends of the coordinate range.
    const std::int64_t x1 = box.left(), x2 = box.right(), y1 = box.top(), y2 = box.bottom();
    return RectOf(std::min(x1, x2) - grow, std::min(y1, y2) - grow, std::max(x1, x2) + grow, std::max(y1, y2) + grow);
}

// Orders the edges and treats right and bottom as exclusive: (10,10,0,0) and (0,0,10,10) both give
// pixels 0 to 9.
QRect BoxOf(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Draws an outline with the selected pen: in OPAQUE mode a styled thin pen
// first paints its gaps in the background colour.
void StrokeWithPen(DeviceContext& dc, QPainter& p, const std::function<void(QPainter&)>& stroke)
{
    // R2_NOP or a null pen draws nothing. The composition is set once for both passes. The
    // background pass draws the whole line undashed, because MakePen gives it no pattern.
    auto pen = LookupPen(dc.state.pen);
    if (!pen || pen->log.lopnStyle == PS_NULL) return;
    const auto mode = CompositionFor(dc.state.rop2);
    if (!mode) return;
    p.setCompositionMode(*mode);
    p.setBrush(Qt::NoBrush);
    if (dc.state.bkMode == OPAQUE && StyledThin(*pen)) {
        p.setPen(MakePen(dc, *pen, true));
        stroke(p);
    }
    p.setPen(MakePen(dc, *pen, false));
    stroke(p);
}

// Fills with no pen, so the outline comes only from StrokeWithPen, which callers run afterwards.
// R2_NOP or a null brush leaves the shape unfilled.
void FillWithBrush(DeviceContext& dc, QPainter& p, const std::function<void(QPainter&)>& fill)
{
    auto brush = LookupBrush(dc.state.brush);
    if (!brush || brush->log.lbStyle == BS_NULL) return;
    const auto mode = CompositionFor(dc.state.rop2);
    if (!mode) return;
    p.setCompositionMode(*mode);
    QPoint origin;
    p.setBrush(MakeBrush(dc, brush.get(), &origin));
    p.setBrushOrigin(origin);
    p.setPen(Qt::NoPen);
    fill(p);
}

// The box a shape's outline follows: inside-frame pens keep within the box.
QRect PenBox(const DeviceContext& dc, QRect box)
{
    // Pulls the box in so the centred wide pen stays inside it. Width 5 moves each side in by 2;
    // width 4 moves left and top in by 2, and right and bottom by 1.
    auto pen = LookupPen(dc.state.pen);
    if (pen && pen->log.lopnStyle == PS_INSIDEFRAME && pen->log.lopnWidth.x > 1) {
        const int w = pen->log.lopnWidth.x;
        box.adjust(w / 2, w / 2, -(w - 1) / 2, -(w - 1) / 2);
    }
    return box;
}

// The angle (1/16 degree, counter-clockwise) of the radial through (x, y),
// in the terms of the ellipse's parameter.
int RadialAngle16(const QRectF& box, int x, int y)
{
    // Dividing by the radii gives the ellipse's parameter rather than the plain angle. Radii under
    // half a pixel are raised to 0.5 so the division stays finite, and y is negated because it
    // grows downward. A point straight right of centre gives 0; one straight above gives 1440.
    const double cx = box.center().x(), cy = box.center().y();
    const double rx = std::max(box.width() / 2, 0.5), ry = std::max(box.height() / 2, 0.5);
    const double a = std::atan2(-(y - cy) / ry, (x - cx) / rx) * 180.0 / M_PI;
    return static_cast<int>(std::lround(a * 16));
}

template <class F>
BOOL WithDc(HDC hdc, F&& f)
{
    // An unknown handle gives FALSE before f runs.
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    return f(*dc) ? TRUE : FALSE;
}

}  // namespace

// A given DC need only exist; a null one is accepted. The new memory DC starts on the default
// bitmap and takes nothing from the given DC.
HDC CreateCompatibleDC(HDC dc)
{
    if (dc && !LookupDc(dc)) return {};
    auto m = std::make_shared<DeviceContext>();
    m->memory = true;
    SelectDefaults(*m);
    return AddDc(std::move(m));
}

BOOL DeleteDC(HDC hdc)
{
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    // A page DC closes its page before the handle goes.
    if (dc->page) {
        dc->page->Close();
        return DestroyDc(hdc) ? TRUE : FALSE;
    }
    // A window's DC goes back to its window.
    if (!dc->memory) return ReleaseDC(dc->window, hdc) ? TRUE : FALSE;
    return DestroyDc(hdc) ? TRUE : FALSE;
}

namespace platform::gdi {

// Ends a DC made for a window (no provider involvement).
bool DestroyDc(HDC hdc)
{
    auto dc = LookupDc(hdc);
    if (!dc) return false;
    for (const DcState& s : dc->saved) ReleaseState(s);
    ReleaseState(dc->state);
    dc->saved.clear();
    dc->surface.reset();
    return Dcs().Remove(hdc.Value());
}

}  // namespace platform::gdi

// For pens, brushes and fonts the DC's reference moves from the old object to the new, and the old
// handle is returned for reselecting. A region does not become state: it goes to SelectClipRgn,
// whose result is returned in the handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    auto dc = LookupDc(hdc);
    auto o = LookupObject(object);
    if (!dc || !o) return {};
    DcState& st = dc->state;
    HGDIOBJ old;
    switch (o->type) {
    case OBJ_PEN:
        old = st.pen;
        st.pen = HPEN(object);
        break;
    case OBJ_BRUSH:
        old = st.brush;
        st.brush = HBRUSH(object);
        break;
    case OBJ_FONT:
        old = st.font;
        st.font = HFONT(object);
        break;
    case OBJ_BITMAP: {
        // Only memory DCs take bitmaps.
        if (!dc->memory) return {};
        // Reselecting the current bitmap leaves the counts untouched.
        if (object == st.bitmap) return object;
        // A bitmap lives in one DC at a time (the shared default excepted).
        const bool inOwnSaved = std::any_of(dc->saved.begin(), dc->saved.end(),
                                            [&](const DcState& s) { return s.bitmap == HBITMAP(object); });
        // A non-stock bitmap that has any reference is refused, unless one of this DC's saved
        // states holds it. That exception lets a bitmap selected before SaveDC be selected again.
        if (!o->stock && ReferenceCount(object) > 0 && !inOwnSaved) return {};
        old = st.bitmap;
        st.bitmap = HBITMAP(object);
        AddReference(object);
        ReleaseReference(old);
        // The surface follows the newly selected bitmap.
        UpdateSurface(*dc);
        return old;
    }
    case OBJ_REGION:
        return HGDIOBJ::FromValue(static_cast<std::uint64_t>(SelectClipRgn(hdc, HRGN(object))));
    default:
        return {};
    }
    AddReference(object);
    ReleaseReference(old);
    return old;
}

// The saved copy shares the handles, so each gets one more reference. The result is the new depth,
// 1 after the first save.
int SaveDC(HDC hdc)
{
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    ReferenceState(dc->state);
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved)
{
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    const int depth = static_cast<int>(dc->saved.size());
    // Negative levels count back from the newest save: with depth 3, -1 means 3 and -3 means 1.
    // Zero, or a level beyond the depth, fails.
    const int level = saved < 0 ? depth + saved + 1 : saved;
    if (level < 1 || level > depth) return FALSE;
    // The current state's references are dropped, and the chosen copy takes over the references it
    // already holds. Every newer saved state is released and removed.
    ReleaseState(dc->state);
    dc->state = dc->saved[static_cast<std::size_t>(level - 1)];
    for (int i = depth - 1; i >= level; --i) ReleaseState(dc->saved[static_cast<std::size_t>(i)]);
    dc->saved.resize(static_cast<std::size_t>(level - 1));
    // The restored state may hold another bitmap.
    UpdateSurface(*dc);
    return TRUE;
}

// A window DC reports its surface's size, while memory DCs and DCs without a surface report the
// screen's. Sizes in millimetres assume 96 pixels per inch: 1920 pixels give 1920 * 254 / 960 =
// 508.
int GetDeviceCaps(HDC hdc, int index)
{
    auto dc = LookupDc(hdc);
    if (!dc) return 0;
    if (dc->page) return dc->page->Caps(index);
    const bool mono = dc->surface && dc->surface->mono;
    const int w = dc->surface && !dc->memory ? dc->surface->width : GetSystemMetrics(SM_CXSCREEN);
    const int h = dc->surface && !dc->memory ? dc->surface->height : GetSystemMetrics(SM_CYSCREEN);
    switch (index) {
    case BITSPIXEL: return mono ? 1 : 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: return w;
    case VERTRES: return h;
    case HORZSIZE: return MulDiv(w, 254, 960);
    case VERTSIZE: return MulDiv(h, 254, 960);
    case NUMCOLORS: return mono ? 2 : -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
    case SIZEPALETTE: return 0;
    default: return 0;
    }
}

// Each use defines a setter that returns the previous value (or invalid for an unknown DC) and a
// getter beside it. Any value is stored unchecked.
#define DC_SETTER(Name, Getter, field, Type, invalid)                     \
    Type Name(HDC hdc, Type value)                                        \
    {                                                                     \
        auto dc = LookupDc(hdc);                                          \
        if (!dc) return invalid;                                          \
        const Type old = static_cast<Type>(dc->state.field);              \
        dc->state.field = value;                                          \
        return old;                                                       \
    }                                                                     \
    Type Getter(HDC hdc)                                                  \
    {                                                                     \
        auto dc = LookupDc(hdc);                                          \
        return dc ? static_cast<Type>(dc->state.field) : invalid;         \
    }

DC_SETTER(SetTextColor, GetTextColor, textColor, COLORREF, CLR_INVALID)
DC_SETTER(SetBkColor, GetBkColor, bkColor, COLORREF, CLR_INVALID)
DC_SETTER(SetTextAlign, GetTextAlign, textAlign, UINT, GDI_ERROR)
DC_SETTER(SetTextCharacterExtra, GetTextCharacterExtra, charExtra, int, 0x80000000)
#undef DC_SETTER

namespace {

// Stores the value only when the DC exists and the value is valid, returning the old value; either
// failure returns 0.
template <class T>
int SetChecked(HDC hdc, int DcState::*field, int value, bool valid)
{
    auto dc = LookupDc(hdc);
    if (!dc || !valid) return 0;
    const int old = dc->state.*field;
    dc->state.*field = value;
    return old;
}

int GetField(HDC hdc, int DcState::*field)
{
    auto dc = LookupDc(hdc);
    return dc ? dc->state.*field : 0;
}

}  // namespace

int SetBkMode(HDC hdc, int mode) { return SetChecked<int>(hdc, &DcState::bkMode, mode, mode == OPAQUE || mode == TRANSPARENT); }
int GetBkMode(HDC hdc) { return GetField(hdc, &DcState::bkMode); }
// Accepts each mode from R2_BLACK to R2_WHITE.
int SetROP2(HDC hdc, int mode) { return SetChecked<int>(hdc, &DcState::rop2, mode, mode >= R2_BLACK && mode <= R2_WHITE); }
int SetPolyFillMode(HDC hdc, int mode)
{
    return SetChecked<int>(hdc, &DcState::polyFillMode, mode, mode == ALTERNATE || mode == WINDING);
}

namespace {

// old receives the origin as it was before the change; relative adds to the origin instead of
// replacing it.
BOOL SetOrigin(HDC hdc, POINT DcState::*field, int x, int y, POINT* old, bool relative)
{
    auto dc = LookupDc(hdc);
    if (!dc) return FALSE;
    POINT& p = dc->state.*field;
    if (old) *old = p;
    if (relative) {
        p.x += x;
        p.y += y;
    } else {
        p = POINT{x, y};
    }
    return TRUE;
}

}  // namespace

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old) { return SetOrigin(hdc, &DcState::viewportOrg, x, y, old, false); }
BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, POINT* old)
{
    return SetOrigin(hdc, &DcState::viewportOrg, dx, dy, old, true);
}

// Translation only, with no scaling: subtracts the viewport origin and adds the window origin.
// With the viewport at (10,0) and the window at (0,0), device (15,5) becomes (5,5). A null array
// is allowed only with a count of 0 or less.
BOOL DPtoLP(HDC hdc, POINT* points, int count)
{
    auto dc = LookupDc(hdc);
    if (!dc || (count > 0 && !points)) return FALSE;
    for (int i = 0; i < count; ++i) {
        points[i].x -= dc->state.viewportOrg.x - dc->state.windowOrg.x;
        points[i].y -= dc->state.viewportOrg.y - dc->state.windowOrg.y;
    }
    return TRUE;
}

BOOL MoveToEx(HDC hdc, int x, int y, POINT* old)
{
    return WithDc(hdc, [&](DeviceContext& dc) {
        if (old) *old = dc.state.position;
        dc.state.position = POINT{x, y};
        return true;
    });
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* pos)
{
    return WithDc(hdc, [&](DeviceContext& dc) {
        // With no pos this fails and nothing is written.
        if (!pos) return false;
        *pos = dc.state.position;
        return true;
    });
}

namespace {

// A solid thin pen's line along an axis: the pen's checks, then the store.
bool StoreAxisLine(DeviceContext& dc, QPoint from, QPoint to)
{
    // Only solid pens of width 0 or 1 qualify. StoreThinLine then adds its own conditions: copy
    // mode, a 32-bit colour surface and a line along one axis.
    const auto pen = LookupPen(dc.state.pen);
    if (!pen || pen->log.lopnStyle != PS_SOLID || pen->log.lopnWidth.x > 1) return false;
    return StoreThinLine(dc, from, to, pen->log.lopnColor);
}

// The points of a polyline as the caller has them: the current position
// first for the calls that draw from it, then the given points. The
// painter's points are made from them once, already moved to the pixels.
struct PolylinePoints {
    std::optional<QPoint> lead;
    const POINT* points = nullptr;
    int count = 0;

    int Size() const { return count + (lead ? 1 : 0); }
    QPoint At(int i) const
    {
        if (lead) {
            if (i == 0) return *lead;
            --i;
        }
        return QPoint(points[i].x, points[i].y);
    }
    // The smallest rectangle holding every point, as QPolygon gives it.
    QRect Bounds() const
    {
        // With no points at all the starting values give left above right, an empty rectangle.
        int left = std::numeric_limits<int>::max(), top = left;
        int right = std::numeric_limits<int>::min(), bottom = right;
        if (lead) {
            left = right = lead->x();
            top = bottom = lead->y();
        }
        for (int i = 0; i < count; ++i) {
            left = std::min<int>(left, points[i].x);
            right = std::max<int>(right, points[i].x);
            top = std::min<int>(top, points[i].y);
            bottom = std::max<int>(bottom, points[i].y);
        }
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }
    // The shift is added as each point is written, with no separate pass over the polygon.
    QPolygon Moved(QPoint shift) const
    {
        QPolygon poly(Size());
        QPoint* out = poly.data();
        if (lead) *out++ = *lead + shift;
        const int dx = shift.x(), dy = shift.y();
        for (int i = 0; i < count; ++i) out[i] = QPoint(points[i].x + dx, points[i].y + dy);
        return poly;
    }
};

bool StrokePolyline(DeviceContext& dc, const PolylinePoints& points)
{
    // A line of two points, from LineTo or a two-point Polyline, tries the direct store first.
    if (points.Size() == 2 && StoreAxisLine(dc, points.At(0), points.At(1))) return true;
    // A pen's colours are opaque and its lines aliased: in the plain
    // composition they replace the pixels beneath unread.
    const Beneath beneath =
        CompositionFor(dc.state.rop2) == QPainter::CompositionMode_SourceOver ? Beneath::Replaced : Beneath::Read;
    // Bounds are taken in logical coordinates, before any shift.
    const QRect bounds = points.Bounds();
    return PaintShifted(
        dc, ShapeBounds(dc, bounds),
        [&](QPainter& p, QPoint shift) {
            // The points moved here as they are made, not by the painter,
            // whose transform maps every point again (a tenth of a long
            // line's time); a move by whole pixels gives the same pixels.
            // Points so far out that the move could overflow go the
            // painter's way.
            constexpr std::int64_t kReach = std::int64_t{1} << 30;
            const auto within = [&](std::int64_t v) { return v > -kReach && v < kReach; };
            const bool movable = within(bounds.left()) && within(bounds.right()) && within(bounds.top()) &&
                                 within(bounds.bottom()) && within(shift.x()) && within(shift.y());
            const QPolygon poly = points.Moved(movable ? shift : QPoint());
            if (!movable) p.translate(shift);
            StrokeWithPen(dc, p, [&](QPainter& q) { q.drawPolyline(poly); });
        },
        beneath);
}

QPolygon ToPolygon(const POINT* points, int count)
{
    QPolygon poly(count);
    for (int i = 0; i < count; ++i) poly[i] = QPoint(points[i].x, points[i].y);
    return poly;
}

}  // namespace

// The current position moves to the end before drawing and stays moved even when drawing fails.
BOOL LineTo(HDC hdc, int x, int y)
{
    return WithDc(hdc, [&](DeviceContext& dc) {
        const POINT to{x, y};
        const QPoint from(dc.state.position.x, dc.state.position.y);
        dc.state.position = to;
        return StrokePolyline(dc, PolylinePoints{from, &to, 1});
    });
}

// Neither uses nor moves the current position; fewer than two points fail.
BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2) return FALSE;
    return WithDc(hdc, [&](DeviceContext& dc) { return StrokePolyline(dc, PolylinePoints{std::nullopt, points, count}); });
}

namespace {

// Every polygon becomes a closed subpath of one path, so the fill rule (ALTERNATE or WINDING)
// applies across all of them together. Each outline is drawn on its own with its first point
// repeated, which closes it.
bool FillAndStrokePolygons(DeviceContext& dc, const std::vector<QPolygon>& polys)
{
    QRect bounds;
    QPainterPath path;
    path.setFillRule(dc.state.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    for (const QPolygon& poly : polys) {
        bounds |= poly.boundingRect();
        path.addPolygon(poly);
        path.closeSubpath();
    }
    return Paint(dc, ShapeBounds(dc, bounds), [&](QPainter& p) {
        FillWithBrush(dc, p, [&](QPainter& q) { q.drawPath(path); });
        StrokeWithPen(dc, p, [&](QPainter& q) {
            for (const QPolygon& poly : polys) {
                QPolygon closed = poly;
                closed << poly.first();
                q.drawPolyline(closed);
            }
        });
    });
}

}  // namespace

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    // Fewer than two points fail, as with Polyline.
    if (!points || count < 2) return FALSE;
    return WithDc(hdc, [&](DeviceContext& dc) { return FillAndStrokePolygons(dc, {ToPolygon(points, count)}); });
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    // A box with no width or height draws nothing and still succeeds.
    return WithDc(hdc, [&](DeviceContext& dc) {
        const QRect box = BoxOf(left, top, right, bottom);
        if (box.width() < 1 || box.height() < 1) return true;
        return Paint(dc, ShapeBounds(dc, box), [&](QPainter& p) {
            // The interior excludes the right and bottom edge, so a shape
            // drawn without a pen is one pixel smaller, as the system draws it.
            FillWithBrush(dc, p, [&](QPainter& q) {
                q.drawRect(QRect(box.left(), box.top(), box.width() - 1, box.height() - 1));
            });
            // drawRect with a size of width - 1 by height - 1 under a one-pixel pen lines the
            // box's outermost pixels.
            const QRect pb = PenBox(dc, box);
            StrokeWithPen(dc, p, [&](QPainter& q) {
                q.drawRect(QRect(pb.left(), pb.top(), pb.width() - 1, pb.height() - 1));
            });
        });
    });
}

// The corner width and height are halved into radii after being capped at the box, and negative
// sizes count by their magnitude. In a box 100 wide, 30 gives a radius of 15 and 300 gives 50.
// Fill and outline share one shape, with no PenBox adjustment.
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    return WithDc(hdc, [&](DeviceContext& dc) {
        const QRect box = BoxOf(left, top, right, bottom);
        if (box.width() < 1 || box.height() < 1) return true;
        const QRectF shape(box.left(), box.top(), box.width() - 1, box.height() - 1);
        const double rx = std::min<double>(std::abs(width), box.width()) / 2.0;
        const double ry = std::min<double>(std::abs(height), box.height()) / 2.0;
        return Paint(dc, ShapeBounds(dc, box), [&](QPainter& p) {
            FillWithBrush(dc, p, [&](QPainter& q) { q.drawRoundedRect(shape, rx, ry); });
            StrokeWithPen(dc, p, [&](QPainter& q) { q.drawRoundedRect(shape, rx, ry); });
        });
    });
}

// The fill follows the box and the outline follows PenBox, so a wide inside-frame pen stays within
// the box.
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    return WithDc(hdc, [&](DeviceContext& dc) {
        const QRect box = BoxOf(left, top, right, bottom);
        if (box.width() < 1 || box.height() < 1) return true;
        const QRect shape(box.left(), box.top(), box.width() - 1, box.height() - 1);
        return Paint(dc, ShapeBounds(dc, box), [&](QPainter& p) {
            FillWithBrush(dc, p, [&](QPainter& q) { q.drawEllipse(shape); });
            const QRect pb = PenBox(dc, box);
            StrokeWithPen(dc, p, [&](QPainter& q) {
                q.drawEllipse(QRect(pb.left(), pb.top(), pb.width() - 1, pb.height() - 1));
            });
        });
    });
}

// Start and end come from the radials through the two points. The span runs counter-clockwise and
// is made positive: start 0 and end -1440 give 4320, and equal points give the full 5760.
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2)
{
    return WithDc(hdc, [&](DeviceContext& dc) {
        const QRect box = BoxOf(left, top, right, bottom);
        if (box.width() < 1 || box.height() < 1) return true;
        const QRect shape(box.left(), box.top(), box.width() - 1, box.height() - 1);
        const QRectF fshape(shape);
        int start = RadialAngle16(fshape, x1, y1);
        int end = RadialAngle16(fshape, x2, y2);
        int span = end - start;
        while (span <= 0) span += 360 * 16;
        return Paint(dc, ShapeBounds(dc, box), [&](QPainter& p) {
            FillWithBrush(dc, p, [&](QPainter& q) { q.drawPie(shape, start, span); });
            StrokeWithPen(dc, p, [&](QPainter& q) { q.drawPie(shape, start, span); });
        });
    });
}

namespace {

// The surface pixel for a logical point, when it lies inside the surface and
// the clip.
bool SurfacePoint(const DeviceContext& dc, int x, int y, QPoint& out)
{
    if (!dc.surface) return false;
    out = QPoint(x, y) + dc.Offset();
    if (!dc.surface->Bounds().contains(out)) return false;
    if (auto clip = dc.SurfaceClip(); clip && !clip->contains(out)) return false;
    return true;
}

}  // namespace

// On a page the colour is painted as given. On a surface it is stored with the marker and read
// back, so the result is the colour as stored, which on a mono surface is the one MonoThreshold
// chose.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    auto dc = LookupDc(hdc);
    if (dc && dc->page) {
        const QColor c = ToQColor(color);
        return PaintPage(*dc, [&](QPainter& p) { p.fillRect(QRect(x, y, 1, 1), c); }) ? color : CLR_INVALID;
    }
    QPoint pt;
    // A point outside the surface or the clip fails with CLR_INVALID.
    if (!dc || !SurfacePoint(*dc, x, y, pt)) return CLR_INVALID;
    Surface& s = *dc->surface;
    std::uint32_t rgb = ToPixel(color);
    if (s.mono) rgb = MonoThreshold(rgb);
    s.Put(pt.x(), pt.y(), s.Drawn(rgb));
    dc->NoteDrawn(QRect(pt, QSize(1, 1)));
    return ToColorRef(s.Get(pt.x(), pt.y()));
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y)
{
    auto dc = LookupDc(hdc);
    QPoint pt;
    // A point outside the surface or the clip gives CLR_INVALID.
    if (!dc || !SurfacePoint(*dc, x, y, pt)) return CLR_INVALID;
    return ToColorRef(dc->surface->Get(pt.x(), pt.y()));
}

// right and bottom are exclusive, and an empty rectangle succeeds without drawing. The rectangle
// is moved to surface coordinates, which FillSurfaceRegion expects, and the DC's selected brush
// plays no part.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    auto dc = LookupDc(hdc);
    auto b = LookupBrush(brush);
    if (!dc || !b || !rect) return 0;
    const QRect r = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    if (r.isEmpty()) return 1;
    FillSurfaceRegion(*dc, QRegion(r.translated(dc->Offset())), *b);
    return 1;
}

// The frame is the rectangle minus its one-pixel inset, so a rectangle two pixels wide or narrower
// is filled whole.
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    auto dc = LookupDc(hdc);
    auto b = LookupBrush(brush);
    if (!dc || !b || !rect) return 0;
    const QRect r = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    if (r.isEmpty()) return 1;
    const QRegion frame = QRegion(r) - QRegion(r.adjusted(1, 1, -1, -1));
    FillSurfaceRegion(*dc, frame.translated(dc->Offset()), *b);
    return 1;
}

// Works on surface pixels only. A DC without a surface succeeds with nothing drawn. The checker
// runs in surface coordinates, so the same rectangle at an odd offset inverts the other half of
// its pixels.
BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    auto dc = LookupDc(hdc);
    if (!dc || !rect) return FALSE;
    if (!dc->surface) return TRUE;
    const QRect r = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)).translated(dc->Offset());
    if (r.isEmpty()) return TRUE;
    Surface& s = *dc->surface;
    QRegion frame = QRegion(r) - QRegion(r.adjusted(1, 1, -1, -1));
    frame &= QRegion(s.Bounds());
    if (auto clip = dc->SurfaceClip()) frame &= *clip;
    // Every other pixel of the frame is inverted, so drawing it twice removes it.
    for (const QRect& fr : frame)
        for (int y = fr.top(); y <= fr.bottom(); ++y)
            for (int x = fr.left(); x <= fr.right(); ++x)
                if (((x + y) & 1) == 0) s.Put(x, y, s.Drawn(~s.Get(x, y) & 0x00FFFFFF));
    if (!frame.isEmpty()) dc->NoteDrawn(frame.boundingRect());
    return TRUE;
}

namespace {

// A temporary solid brush that is never entered in the object table, used by the edge helpers.
void FillSolid(DeviceContext& dc, const QRect& logical, COLORREF color)
{
    if (logical.isEmpty()) return;
    BrushObject b;
    b.log.lbStyle = BS_SOLID;
    b.log.lbColor = color;
    FillSurfaceRegion(dc, QRegion(logical.translated(dc.Offset())), b);
}

// One ring of an edge: top-left colour along the top and left, bottom-right
// colour along the right and bottom (it owns the two far corners).
void EdgeRing(DeviceContext& dc, QRect& r, UINT sides, COLORREF topLeft, COLORREF bottomRight)
{
    // For r at 0,0, 10 by 4, with every side: the top is row 0, x 0 to 8; the left is column 0,
    // rows 0 to 2. The right is column 9, rows 0 to 3, and the bottom is row 3, x 0 to 9. r then
    // shrinks to 1,1, 8 by 2 for the next ring.
    const int l = r.left(), t = r.top(), w = r.width(), h = r.height();
    if (w <= 0 || h <= 0) return;
    if (sides & BF_TOP) FillSolid(dc, QRect(l, t, w - 1, 1), topLeft);
    if (sides & BF_LEFT) FillSolid(dc, QRect(l, t, 1, h - 1), topLeft);
    if (sides & BF_RIGHT) FillSolid(dc, QRect(l + w - 1, t, 1, h), bottomRight);
    if (sides & BF_BOTTOM) FillSolid(dc, QRect(l, t + h - 1, w, 1), bottomRight);
    r.adjust((sides & BF_LEFT) ? 1 : 0, (sides & BF_TOP) ? 1 : 0, (sides & BF_RIGHT) ? -1 : 0,
             (sides & BF_BOTTOM) ? -1 : 0);
}

}  // namespace

// Up to two rings, from the outside in, each taking a pixel off the sides it draws. Then comes the
// middle fill and, with BF_ADJUST, the shrunk rectangle handed back. When both bits are set,
// raised wins over sunken, for the outer ring and the inner alike.
BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags)
{
    auto dc = LookupDc(hdc);
    if (!dc || !rect) return FALSE;
    QRect r(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    const UINT sides = flags & BF_RECT;
    if (flags & BF_MONO) {
        if (edge & BDR_OUTER) EdgeRing(*dc, r, sides, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
        if (edge & BDR_INNER) EdgeRing(*dc, r, sides, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW));
    } else if (flags & BF_FLAT) {
        if (edge & BDR_OUTER) EdgeRing(*dc, r, sides, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW));
        if (edge & BDR_INNER) EdgeRing(*dc, r, sides, GetSysColor(COLOR_3DFACE), GetSysColor(COLOR_3DFACE));
    } else {
        const bool soft = (flags & BF_SOFT) != 0;
        if (edge & BDR_RAISEDOUTER)
            EdgeRing(*dc, r, sides, GetSysColor(soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        else if (edge & BDR_SUNKENOUTER)
            EdgeRing(*dc, r, sides, GetSysColor(soft ? COLOR_3DDKSHADOW : COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
        if (edge & BDR_RAISEDINNER)
            EdgeRing(*dc, r, sides, GetSysColor(soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
        else if (edge & BDR_SUNKENINNER)
            EdgeRing(*dc, r, sides, GetSysColor(soft ? COLOR_3DSHADOW : COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    }
    if (flags & BF_MIDDLE) FillSolid(*dc, r, GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
    // right = left + width turns the inclusive QRect edge back into RECT's exclusive one.
    if (flags & BF_ADJUST) *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

// Every drawing call here writes its pixels as it runs, so there is nothing left to flush.
BOOL GdiFlush() { return TRUE; }
