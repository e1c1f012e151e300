// Text blended straight into a DC's pixels. The coverage of each glyph is
// taken once from the toolkit's own raster text (drawn white on black, and
// black on white as a check), kept per font, and blended with the toolkit's
// arithmetic: the same pixels as a painter's glyph run, without a painter and
// the toolkit's work per glyph, which cost a tip more than its text's pixels.
#pragma once

#include <QRawFont>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {
struct DcPixels;
}

namespace htmltip {

struct GlyphMask {
    // False when the toolkit must draw the glyph itself: its coverage did
    // not come out as plain coverage (a colour glyph, sub-pixel or
    // gamma-corrected text) or reached beyond the room it was drawn in.
    bool usable = false;
    // The coverage rectangle from the glyph's origin on the baseline.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    // Bytes from one row of coverage to the next: the width rounded up to
    // whole groups of four, the extra bytes zero.
    int stride = 0;
    const std::uint8_t* coverage = nullptr;
};

// The masks of one font's glyphs, shared by every canvas of the process.
// Masks never move or change once made; making them is locked.
class GlyphMaskSet {
public:
    // The set of the font; null when its text is left to the toolkit (a
    // size the toolkit draws as outlines rather than from its glyph cache).
    static std::shared_ptr<GlyphMaskSet> For(const QRawFont& raw);

    explicit GlyphMaskSet(const QRawFont& raw);
    // The masks of the glyphs, in order; those not yet made are made from one
    // drawing of them all.
    void Resolve(const std::vector<quint32>& glyphs, std::vector<const GlyphMask*>& masks);

private:
    void Capture(const std::vector<quint32>& glyphs);

    std::mutex m_mutex;
    QRawFont m_raw;
    std::unordered_map<quint32, GlyphMask> m_masks;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_blocks;
    std::size_t m_bytes = 0;
};

// Blends a glyph's coverage in an opaque colour (0xRRGGBB) at (x, y) (the
// glyph's origin, in pixels) into the pixels inside 'clip', as the toolkit
// blends glyphs into a 32-bit image. On a surface the painter draws on
// directly every byte follows the toolkit's arithmetic; on others (sections
// with alpha of their own, bottom-up bitmaps) the colour bytes do and a
// touched pixel's alpha byte is the one ordinary drawing stores.
void BlendGlyph(const platform::DcPixels& pixels, const QRect& clip, int x, int y, const GlyphMask& mask,
                std::uint32_t rgb);
// A rectangle filled with an opaque colour, as the painter fills it.
void FillPixels(const platform::DcPixels& pixels, const QRect& rect, std::uint32_t rgb);

}  // namespace htmltip
