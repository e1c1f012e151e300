#include "htmltip/GlyphMasks.h"

#include "htmltip/DrawManager.h"

#include "platform/ui/DcPixels.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace htmltip {

namespace {

// The toolkit draws glyphs up to 64 pixels from its glyph cache and larger
// ones as outlines; only cached glyphs are blended here, with room to spare.
constexpr qreal kMaxPixelSize = 48;
// Sets of this many fonts at most, and this many bytes of coverage a font:
// past them the toolkit draws the text again.
constexpr std::size_t kMaxSets = 64;
constexpr std::size_t kMaxSetBytes = std::size_t{8} << 20;
// Glyphs captured in one drawing.
constexpr std::size_t kPerCapture = 64;

struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<GlyphMaskSet>> sets;
    std::vector<QRawFont> fonts;
};

void ForgetSets();

Registry& TheRegistry()
{
    // Never destroyed: its fonts must go while the application still exists,
    // which the routine below sees to; afterwards it stays empty.
    static Registry* const registry = [] {
        qAddPostRoutine(ForgetSets);
        return new Registry;
    }();
    return *registry;
}

void ForgetSets()
{
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    r.sets.clear();
    r.fonts.clear();
}

// Qt's multiplication of the four bytes of x by a / 255, rounded its way.
inline std::uint32_t ByteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint64_t t = ((std::uint64_t{x} | (std::uint64_t{x} << 24)) & 0x00FF00FF00FF00FFull) * a;
    t = (t + ((t >> 8) & 0x00FF00FF00FF00FFull) + 0x0080008000800080ull) >> 8;
    t &= 0x00FF00FF00FF00FFull;
    return static_cast<std::uint32_t>(t) | static_cast<std::uint32_t>(t >> 24);
}

// One pixel of coverage c in the opaque colour over d: the colour's share
// plus what the colour's alpha leaves of d. A touched pixel keeps the bytes
// of 'keep' and gets those of 'set'.
inline std::uint32_t BlendPixel(std::uint32_t d, std::uint32_t c, std::uint32_t color, std::uint32_t keep,
                                std::uint32_t set)
{
    if (c == 0) return d;
    const std::uint32_t s = ByteMul(color, c);
    return ((s + ByteMul(d, 255 - (s >> 24))) & keep) | set;
}

// The pixels of one row from x on, four at a time and then one by one.
__attribute__((always_inline)) inline void BlendRowFrom(std::uint32_t* row, const std::uint8_t* coverage, int x,
                                                        int width, std::uint32_t color, std::uint32_t keep,
                                                        std::uint32_t set)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi16(0xFF);
    const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    // x * a / 255 in Qt's rounding, in 16-bit lanes (the products stay below 2^16).
    const auto byteMul = [half](__m128i v, __m128i a) {
        const __m128i t = _mm_mullo_epi16(v, a);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    for (; x + 4 <= width; x += 4) {
        std::uint32_t four;
        std::memcpy(&four, coverage + x, 4);
        if (four == 0) continue;
        __m128i c = _mm_cvtsi32_si128(static_cast<int>(four));
        c = _mm_unpacklo_epi8(c, c);
        c = _mm_unpacklo_epi16(c, c);  // each pixel's coverage in its four bytes
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i cLow = _mm_unpacklo_epi8(c, zero);
        const __m128i cHigh = _mm_unpackhi_epi8(c, zero);
        // The colour is opaque: its share's alpha is the coverage.
        const __m128i low =
            _mm_add_epi16(byteMul(colour, cLow), byteMul(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, cLow)));
        const __m128i high =
            _mm_add_epi16(byteMul(colour, cHigh), byteMul(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, cHigh)));
        const __m128i blended = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(low, high),
                                                           _mm_set1_epi32(static_cast<int>(keep))),
                                             _mm_set1_epi32(static_cast<int>(set)));
        const __m128i untouched = _mm_cmpeq_epi8(c, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                         _mm_or_si128(_mm_and_si128(untouched, d), _mm_andnot_si128(untouched, blended)));
    }
#endif
    for (; x < width; ++x) row[x] = BlendPixel(row[x], coverage[x], color, keep, set);
}

void BlendRowsPlain(std::uint32_t* row, std::ptrdiff_t rowStride, const std::uint8_t* coverage, int coverageStride,
                    int width, int height, std::uint32_t color, std::uint32_t keep, std::uint32_t set)
{
    for (int y = 0; y < height; ++y, row += rowStride, coverage += coverageStride)
        BlendRowFrom(row, coverage, 0, width, color, keep, set);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) inline __m256i ByteMul8(__m256i v, __m256i a, __m256i half)
{
    const __m256i t = _mm256_mullo_epi16(v, a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), half), 8);
}

// Eight pixels at a time: a glyph row of text sizes is mostly one or two groups.
__attribute__((target("avx2"))) void BlendRowsAvx2(std::uint32_t* row, std::ptrdiff_t rowStride,
                                                   const std::uint8_t* coverage, int coverageStride, int width,
                                                   int height, std::uint32_t color, std::uint32_t keep,
                                                   std::uint32_t set)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi16(0x80);
    const __m256i full = _mm256_set1_epi16(0xFF);
    const __m256i colour = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color)), zero);
    const __m256i keeps = _mm256_set1_epi32(static_cast<int>(keep));
    const __m256i sets = _mm256_set1_epi32(static_cast<int>(set));
    // Each of eight coverage bytes into the four bytes of its pixel.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6,
                                            6, 6, 6, 7, 7, 7, 7);
    for (int y = 0; y < height; ++y, row += rowStride, coverage += coverageStride) {
        int x = 0;
        for (; x + 8 <= width; x += 8) {
            long long eight;
            std::memcpy(&eight, coverage + x, 8);
            if (eight == 0) continue;
            const __m256i c = _mm256_shuffle_epi8(_mm256_set1_epi64x(eight), spread);
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
            const __m256i cLow = _mm256_unpacklo_epi8(c, zero);
            const __m256i cHigh = _mm256_unpackhi_epi8(c, zero);
            const __m256i low = _mm256_add_epi16(
                ByteMul8(colour, cLow, half), ByteMul8(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, cLow), half));
            const __m256i high =
                _mm256_add_epi16(ByteMul8(colour, cHigh, half),
                                 ByteMul8(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, cHigh), half));
            const __m256i blended = _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(low, high), keeps), sets);
            const __m256i untouched = _mm256_cmpeq_epi8(c, zero);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), _mm256_blendv_epi8(blended, d, untouched));
        }
        BlendRowFrom(row, coverage, x, width, color, keep, set);
    }
}

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2") != 0;
    return have;
}
#endif

void BlendRows(std::uint32_t* row, std::ptrdiff_t rowStride, const std::uint8_t* coverage, int coverageStride,
               int width, int height, std::uint32_t color, std::uint32_t keep, std::uint32_t set)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (HaveAvx2()) return BlendRowsAvx2(row, rowStride, coverage, coverageStride, width, height, color, keep, set);
#endif
    BlendRowsPlain(row, rowStride, coverage, coverageStride, width, height, color, keep, set);
}

}  // namespace

std::shared_ptr<GlyphMaskSet> GlyphMaskSet::For(const QRawFont& raw)
{
    if (!raw.isValid() || raw.pixelSize() <= 0 || raw.pixelSize() > kMaxPixelSize) return nullptr;
    Registry& r = TheRegistry();
    const std::lock_guard lock(r.mutex);
    for (std::size_t i = 0; i < r.fonts.size(); ++i)
        if (r.fonts[i] == raw) return r.sets[i];
    if (r.sets.size() >= kMaxSets) {
        // Canvases keep the sets they have; new ones start afresh.
        r.sets.clear();
        r.fonts.clear();
    }
    r.sets.push_back(std::make_shared<GlyphMaskSet>(raw));
    r.fonts.push_back(raw);
    return r.sets.back();
}

GlyphMaskSet::GlyphMaskSet(const QRawFont& raw) : m_raw(raw) {}

void GlyphMaskSet::Resolve(const std::vector<quint32>& glyphs, std::vector<const GlyphMask*>& masks)
{
    const std::lock_guard lock(m_mutex);
    std::vector<quint32> missing;
    for (const quint32 g : glyphs)
        if (!m_masks.count(g) && std::find(missing.begin(), missing.end(), g) == missing.end()) missing.push_back(g);
    for (std::size_t i = 0; i < missing.size(); i += kPerCapture)
        Capture(std::vector<quint32>(missing.begin() + static_cast<std::ptrdiff_t>(i),
                                     missing.begin() + static_cast<std::ptrdiff_t>(std::min(missing.size(), i + kPerCapture))));
    masks.clear();
    for (const quint32 g : glyphs) masks.push_back(&m_masks[g]);
}

void GlyphMaskSet::Capture(const std::vector<quint32>& glyphs)
{
    // Each glyph in a cell of its own with room around its outline's box: a
    // glyph whose pixels reach the cell's edge may have been cut, and stays
    // the toolkit's.
    struct Cell {
        int x = 0;
        int width = 0;
        QPoint origin;
    };
    const int margin = 4 + static_cast<int>(std::ceil(m_raw.pixelSize() / 2));
    const int limit = static_cast<int>(std::ceil(m_raw.pixelSize())) * 8 + 2 * margin;
    std::vector<Cell> cells(glyphs.size());
    std::vector<QPointF> positions(glyphs.size());
    int width = 0;
    int height = 1;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const QRectF box = m_raw.boundingRect(glyphs[i]);
        const bool sane = std::isfinite(box.left()) && std::isfinite(box.top()) && box.width() >= 0 &&
                          box.height() >= 0 && box.width() < limit && box.height() < limit &&
                          std::abs(box.left()) < limit && std::abs(box.top()) < limit;
        const QRectF outline = sane ? box : QRectF();
        Cell& cell = cells[i];
        cell.x = width;
        cell.width = static_cast<int>(std::ceil(outline.width())) + 2 * margin + 2;
        cell.origin = QPoint(margin - static_cast<int>(std::floor(outline.left())),
                             margin - static_cast<int>(std::floor(outline.top())));
        height = std::max(height, static_cast<int>(std::ceil(outline.height())) + 2 * margin + 2);
        positions[i] = QPointF(cell.x + cell.origin.x(), cell.origin.y());
        width += cell.width;
    }
    // White on black gives the coverage; black on white must give its
    // complement, or the toolkit blends this font's glyphs some other way.
    QImage onBlack(width, height, QImage::Format_RGB32);
    QImage onWhite(width, height, QImage::Format_RGB32);
    if (onBlack.isNull() || onWhite.isNull()) {
        for (const quint32 g : glyphs) m_masks[g] = GlyphMask();
        return;
    }
    const auto draw = [&](QImage& image, QRgb background, const QColor& pen) {
        image.fill(background);
        QPainter painter(&image);
        painter.setPen(pen);
        QGlyphRun run;
        run.setRawFont(m_raw);
        run.setRawData(glyphs.data(), positions.data(), static_cast<int>(glyphs.size()));
        painter.drawGlyphRun(QPointF(0, 0), run);
    };
    draw(onBlack, qRgb(0, 0, 0), QColor(255, 255, 255));
    draw(onWhite, qRgb(255, 255, 255), QColor(0, 0, 0));

    std::vector<GlyphMask> made(glyphs.size());
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const Cell& cell = cells[i];
        GlyphMask& mask = made[i];
        mask.usable = true;
        int left = cell.width, top = height, right = -1, bottom = -1;
        for (int y = 0; y < height && mask.usable; ++y) {
            const auto* black = reinterpret_cast<const QRgb*>(onBlack.constScanLine(y)) + cell.x;
            const auto* white = reinterpret_cast<const QRgb*>(onWhite.constScanLine(y)) + cell.x;
            for (int x = 0; x < cell.width; ++x) {
                const std::uint32_t c = black[x] & 0xFF;
                if (black[x] != (0xFF000000u | c * 0x010101u) || white[x] != (0xFF000000u | (255 - c) * 0x010101u)) {
                    mask.usable = false;
                    break;
                }
                if (c) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = y;
                }
            }
        }
        if (!mask.usable || right < 0) continue;
        if (left == 0 || top == 0 || right == cell.width - 1 || bottom == height - 1) {
            mask.usable = false;
            continue;
        }
        mask.left = left - cell.origin.x();
        mask.top = top - cell.origin.y();
        mask.width = right - left + 1;
        mask.height = bottom - top + 1;
        mask.stride = (mask.width + 3) & ~3;
        bytes += static_cast<std::size_t>(mask.stride) * static_cast<std::size_t>(mask.height);
    }
    if (m_bytes + bytes > kMaxSetBytes) {
        for (const quint32 g : glyphs) m_masks[g] = GlyphMask();
        return;
    }
    std::unique_ptr<std::uint8_t[]> block;
    if (bytes) block = std::make_unique<std::uint8_t[]>(bytes);
    std::uint8_t* out = block.get();
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        GlyphMask& mask = made[i];
        if (mask.usable && mask.width > 0) {
            const Cell& cell = cells[i];
            const int left = cell.x + cell.origin.x() + mask.left;
            mask.coverage = out;
            for (int y = 0; y < mask.height; ++y) {
                const auto* black =
                    reinterpret_cast<const QRgb*>(onBlack.constScanLine(cell.origin.y() + mask.top + y)) + left;
                for (int x = 0; x < mask.stride; ++x) out[x] = x < mask.width ? static_cast<std::uint8_t>(black[x]) : 0;
                out += mask.stride;
            }
        }
        m_masks[glyphs[i]] = mask;
    }
    m_bytes += bytes;
    if (block) m_blocks.push_back(std::move(block));
}

void BlendGlyph(const platform::DcPixels& pixels, const QRect& clip, int x, int y, const GlyphMask& mask,
                std::uint32_t rgb)
{
    if (!mask.usable || mask.width == 0) return;
    const QRect glyph(x + mask.left, y + mask.top, mask.width, mask.height);
    const QRect area = glyph & clip & pixels.Bounds();
    if (area.isEmpty()) return;
    // Rows run over the glyph's width up to its stride where the clip lets
    // them (the extra coverage is zero), so that they go in whole groups.
    const int right = std::min({glyph.left() + mask.stride, clip.right() + 1, pixels.width});
    const bool direct = pixels.stride > 0 && pixels.opaque == 0xFF000000u;
    BlendRows(pixels.Row(area.top()) + area.left(), pixels.stride,
              mask.coverage + static_cast<std::ptrdiff_t>(area.top() - glyph.top()) * mask.stride +
                  (area.left() - glyph.left()),
              mask.stride, right - area.left(), area.height(), 0xFF000000u | rgb, direct ? 0xFFFFFFFFu : 0x00FFFFFFu,
              direct ? 0u : pixels.opaque);
}

void FillPixels(const platform::DcPixels& pixels, const QRect& rect, std::uint32_t rgb)
{
    const QRect area = rect & pixels.Bounds();
    const std::uint32_t value = (rgb & 0x00FFFFFFu) | pixels.opaque;
    for (int y = area.top(); y <= area.bottom(); ++y) std::fill_n(pixels.Row(y) + area.left(), area.width(), value);
}

}  // namespace htmltip
