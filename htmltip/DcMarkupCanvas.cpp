/*
 * Draws markup text, lines, fills and images onto an MFC device context. Text is batched: DrawText
 * turns each character into a glyph index and whole-pixel advance from the per-font cache, appends
 * them to arrays shared by all waiting runs, and leaves output to Flush. Flush blends glyph masks
 * straight into the DC's pixels when every waiting run has usable masks, and otherwise paints them
 * all with one painter. Each other drawing call, and the destructor, flushes first, so waiting
 * text stays under what is drawn later. Fonts reach the DC only when it must draw or measure with
 * one itself, and the destructor restores the DC's original font, colours and background mode.
 */
#include "htmltip/DcMarkupCanvas.h"

#include "htmltip/GdiMarkupImage.h"

#include "platform/ui/DcPixels.h"
#include "platform/ui/WindowSurface.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace htmltip {

namespace {

// Passed as the last argument of every FillEffect call.
constexpr BYTE kDrawerBlend = 0;

// An image of this drawing layer; others cannot be drawn here.
const GdiMarkupImage* AsGdi(const IMarkupImage* image) { return dynamic_cast<const GdiMarkupImage*>(image); }

}  // namespace

// Linear search for an equal font; on a miss a new entry is appended, its GDI font made from the
// markup font's height, weight, styles and face, with metrics still zero so that Select reads them
// on first use.
MarkupFontCache::Entry& MarkupFontCache::Get(const MarkupFont& font)
{
    const auto it = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const Entry& e) { return e.font == font; });
    if (it != m_fonts.end()) return *it;
    LOGFONT lf;
    lf.lfHeight = font.height;
    lf.lfWeight = font.weight;
    lf.lfItalic = font.italic ? 1 : 0;
    lf.lfUnderline = font.underline ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    // The face is cut to LF_FACESIZE - 1 characters (31), so a 40-character face keeps its first
    // 31.
    const int n = std::clamp(font.face.GetLength(), 0, LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, font.face.GetString(), static_cast<std::size_t>(n) * sizeof(WCHAR));
    Entry& entry = m_fonts.emplace_back();
    entry.font = font;
    entry.gdi = std::make_unique<CFont>();
    entry.gdi->CreateFontIndirect(&lf);
    return entry;
}

// Clearing drops every entry at once; it is called only from the constructor, before this canvas
// holds any pointer into the cache.
void MarkupFontCache::Trim()
{
    if (m_fonts.size() > kMaxFonts) m_fonts.clear();
}

// The cache is the caller's when one is given, so glyphs and metrics outlive this canvas;
// otherwise it is the canvas's own. The DC's colours and mode are saved for the destructor.
DcMarkupCanvas::DcMarkupCanvas(CDC& dc, CDrawManager& manager, MarkupFontCache* fonts)
    : m_dc(dc),
      m_manager(manager),
      m_fonts(fonts ? *fonts : m_ownFonts),
      m_oldText(dc.GetTextColor()),
      m_oldBack(dc.GetBkColor()),
      m_oldMode(dc.GetBkMode())
{
    m_fonts.Trim();
}

DcMarkupCanvas::~DcMarkupCanvas()
{
    // Waiting text goes out first, while the DC still holds what the canvas set.
    Flush();
    // m_oldFont is only meaningful once a font has been selected into the DC.
    if (m_inDc) m_dc.SelectObject(m_oldFont);
    m_dc.SetTextColor(m_oldText);
    m_dc.SetBkColor(m_oldBack);
    m_dc.SetBkMode(m_oldMode);
}

MarkupFontCache::Entry& DcMarkupCanvas::Select(const MarkupFont& font)
{
    // Only the entry: a run's text mostly goes out as glyphs and its size
    // comes from the cache, so the DC gets the font only when it draws or
    // measures with it itself (SelectIntoDc).
    if (m_selected && m_selected->font == font) return *m_selected;
    MarkupFontCache::Entry& chosen = m_fonts.Get(font);
    m_selected = &chosen;
    // A height of zero marks metrics not yet read. If GetTextMetrics fails, the height stays zero
    // and the next Select of this font tries again.
    if (chosen.metrics.height == 0) {
        SelectIntoDc(chosen);
        TEXTMETRIC tm;
        if (m_dc.GetTextMetrics(&tm)) {
            chosen.metrics.height = tm.tmHeight;
            chosen.metrics.ascent = tm.tmAscent;
        }
    }
    return chosen;
}

void DcMarkupCanvas::SelectIntoDc(MarkupFontCache::Entry& entry)
{
    if (m_inDc == &entry) return;
    CFont* previous = m_dc.SelectObject(entry.gdi.get());
    // Only the first selection records the DC's own font, so switching between cache fonts never
    // overwrites the one the destructor puts back.
    if (!m_inDc) m_oldFont = previous;
    m_inDc = &entry;
}

MarkupFontMetrics DcMarkupCanvas::GetFontMetrics(const MarkupFont& font) { return Select(font).metrics; }

// Example: "ab" with cached advances 7 and 6 gives {13, font height}. A failed Prepare, or any
// character the cache cannot give (a surrogate half), sends the whole text to the DC instead.
SIZE DcMarkupCanvas::GetTextExtent(const MarkupFont& font, std::u16string_view text)
{
    MarkupFontCache::Entry& entry = Select(font);
    // The sum of the characters' advances, as the drawing layer measures
    // (no kerning); worked out from the cache where it can be.
    if (Prepare(entry)) {
        int width = 0;
        bool known = true;
        for (const char16_t ch : text) {
            const MarkupFontCache::Glyph* glyph = Glyph(entry, ch);
            if (!glyph) {
                known = false;
                break;
            }
            width += glyph->advance;
        }
        if (known) return SIZE{width, entry.metrics.height};
    }
    SelectIntoDc(entry);
    return m_dc.GetTextExtent(text.data(), static_cast<int>(text.size()));
}

// extents[i] is the width of text[0..i]. With advances 7 and 6 and then a surrogate, the result is
// 7, 13, then the DC's measure of all three characters.
void DcMarkupCanvas::GetPartialExtents(const MarkupFont& font, std::u16string_view text, std::vector<int>& extents)
{
    // Adds up the cached advances as GetTextExtent does, in one pass; from a
    // character the cache cannot give on, every prefix is measured whole.
    extents.resize(text.size());
    MarkupFontCache::Entry& entry = Select(font);
    std::size_t i = 0;
    if (Prepare(entry)) {
        int width = 0;
        for (; i < text.size(); ++i) {
            const MarkupFontCache::Glyph* glyph = Glyph(entry, text[i]);
            if (!glyph) break;
            width += glyph->advance;
            extents[i] = width;
        }
    }
    for (; i < text.size(); ++i) extents[i] = GetTextExtent(font, text.substr(0, i + 1)).cx;
}

// Done once per entry even when it fails: an entry whose raw font is invalid stays on the DC paths
// for good.
bool DcMarkupCanvas::Prepare(MarkupFontCache::Entry& entry)
{
    if (!entry.prepared) {
        entry.prepared = true;
        entry.qfont = platform::FontFromHandle(*entry.gdi);
        entry.raw = QRawFont::fromFont(entry.qfont);
        entry.masks = GlyphMaskSet::For(entry.raw);
    }
    return entry.raw.isValid();
}

MarkupFontCache::Glyph* DcMarkupCanvas::Glyph(MarkupFontCache::Entry& entry, char16_t ch)
{
    // Surrogate halves get no glyph, so callers fall back to the DC, which measures and draws the
    // pair together.
    if (ch >= 0xD800 && ch <= 0xDFFF) return nullptr;
    // The first characters, which most text is made of, by index.
    const bool low = ch < MarkupFontCache::kLowCharacters;
    if (low && entry.lowKnown[ch]) return &entry.low[ch];
    if (!low) {
        const auto found = entry.glyphs.find(ch);
        if (found != entry.glyphs.end()) return &found->second;
    }
    // Index 0 stands for no single glyph for this character; Batch treats it as missing unless the
    // character is a space.
    const QVector<quint32> glyph = entry.raw.glyphIndexesForString(QString(QChar(ch)));
    MarkupFontCache::Glyph made;
    made.index = glyph.size() == 1 ? glyph.front() : 0;
    made.advance = QFontMetrics(entry.qfont).horizontalAdvance(QChar(ch));
    if (!low) return &entry.glyphs.emplace(ch, made).first->second;
    entry.low[ch] = made;
    entry.lowKnown[ch] = true;
    return &entry.low[ch];
}

int DcMarkupCanvas::GetLogPixelsY()
{
    // Asked at every size in points; the DC's resolution stays while the canvas does.
    if (m_logPixelsY == 0) {
        // A zero or negative answer falls back to 96 pixels per inch.
        const int v = m_dc.GetDeviceCaps(LOGPIXELSY);
        m_logPixelsY = v > 0 ? v : 96;
    }
    return m_logPixelsY;
}

void DcMarkupCanvas::DrawText(const MarkupTextPaint& paint, int x, int y, std::u16string_view text, int justifyExtra)
{
    if (text.empty()) return;
    MarkupFontCache::Entry& entry = Select(paint.font);
    const int blanks = static_cast<int>(std::count(text.begin(), text.end(), u' '));
    // Justified text needs the DC's spacing of blanks, which fixed glyph positions cannot give, so
    // it always goes through TextOut.
    const bool justify = justifyExtra > 0 && blanks > 0;
    if (!justify && Batch(entry, paint, x, y, text)) return;
    // Earlier runs must go out before this direct output, or they would land on top of it.
    Flush();
    SelectIntoDc(entry);
    m_dc.SetTextColor(paint.textColor);
    m_dc.SetBkColor(paint.backgroundColor);
    m_dc.SetBkMode(paint.opaque ? OPAQUE : TRANSPARENT);
    if (justify) m_dc.SetTextJustification(justifyExtra, blanks);
    m_dc.TextOut(x, y, text.data(), static_cast<int>(text.size()));
    // Reset so later TextOut calls on this DC are not spread.
    if (justify) m_dc.SetTextJustification(0, 0);
}

bool DcMarkupCanvas::Batch(MarkupFontCache::Entry& entry, const MarkupTextPaint& paint, int x, int y,
                           std::u16string_view text)
{
    // Struck-out text keeps the drawing layer's own line.
    if (!Prepare(entry) || entry.qfont.strikeOut()) return false;
    // The glyphs of every waiting run share these arrays, kept from flush to
    // flush: a run costs no memory of its own.
    const std::size_t first = m_glyphIndexes.size();
    // One glyph per character at whole-pixel advances, the way the drawing
    // layer places text, so the pixels are the same.
    int advance = 0;
    // Glyphs are placed on the baseline; the y given is the top of the cell.
    const int baseline = y + entry.metrics.ascent;
    for (const char16_t ch : text) {
        MarkupFontCache::Glyph* glyph = Glyph(entry, ch);
        // A character the font lacks comes from another font there.
        if (!glyph || (glyph->index == 0 && ch != u' ')) {
            // Truncating back to where this run began leaves no part of a rejected run in the
            // shared arrays.
            m_glyphIndexes.resize(first);
            m_glyphPositions.resize(first);
            m_glyphEntries.resize(first);
            return false;
        }
        m_glyphIndexes.push_back(glyph->index);
        m_glyphPositions.emplace_back(x + advance, baseline);
        m_glyphEntries.push_back(glyph);
        advance += glyph->advance;
    }
    PendingText& pending = m_pending.emplace_back();
    pending.entry = &entry;
    pending.first = first;
    pending.count = m_glyphIndexes.size() - first;
    pending.color = QColor(GetRValue(paint.textColor), GetGValue(paint.textColor), GetBValue(paint.textColor));
    pending.opaque = paint.opaque;
    pending.background =
        QColor(GetRValue(paint.backgroundColor), GetGValue(paint.backgroundColor), GetBValue(paint.backgroundColor));
    // The cell spans the run's summed advances and the font height; an opaque run fills it, and
    // Flush bounds its drawing by it.
    pending.cell = QRect(x, y, advance, entry.metrics.height);
    if (entry.qfont.underline()) {
        // Where the toolkit puts it under characters drawn one by one.
        const QFontMetricsF decoration(entry.qfont);
        // Example: baseline 30 with underline position 1.4 puts the line's top at 32, one pixel
        // thick when the line width rounds below one.
        const int top = baseline + static_cast<int>(std::ceil(decoration.underlinePos()));
        const int thickness = std::max(1, static_cast<int>(std::lround(decoration.lineWidth())));
        pending.underline = QRect(x, top, advance, thickness);
    }
    // A run with any unusable mask marks the whole flush for the painter path.
    pending.blendable = ResolveMasks(entry, first);
    return true;
}

bool DcMarkupCanvas::ResolveMasks(MarkupFontCache::Entry& entry, std::size_t first)
{
    // m_glyphMasks is kept index-for-index with the glyph arrays: entry i holds the mask of glyph
    // i. When the font has no mask set it stays short, and the run is not blendable.
    m_glyphMasks.resize(first);
    if (!entry.masks) return false;
    // Characters met for the first time get their glyphs' coverage in one go.
    m_unresolved.clear();
    m_unresolvedEntries.clear();
    for (std::size_t i = first; i < m_glyphEntries.size(); ++i) {
        MarkupFontCache::Glyph* glyph = m_glyphEntries[i];
        // Each maskless glyph is queued once, even when it repeats in the run, so Resolve sees
        // each index one time.
        if (glyph->mask || std::find(m_unresolvedEntries.begin(), m_unresolvedEntries.end(), glyph) !=
                               m_unresolvedEntries.end())
            continue;
        m_unresolvedEntries.push_back(glyph);
        m_unresolved.push_back(glyph->index);
    }
    if (!m_unresolved.empty()) {
        entry.masks->Resolve(m_unresolved, m_resolved);
        // m_resolved[i] answers m_unresolved[i], and the mask is stored on the cached glyph for
        // later runs.
        for (std::size_t i = 0; i < m_unresolvedEntries.size(); ++i) m_unresolvedEntries[i]->mask = m_resolved[i];
    }
    bool usable = true;
    for (std::size_t i = first; i < m_glyphEntries.size(); ++i) {
        m_glyphMasks.push_back(m_glyphEntries[i]->mask);
        usable = usable && m_glyphEntries[i]->mask->usable;
    }
    return usable;
}

void DcMarkupCanvas::Flush()
{
    if (m_pending.empty()) return;
    QRect box;
    bool blendable = true;
    for (const PendingText& p : m_pending) {
        // Room for slanted and decorated glyphs beyond the cell.
        const int h = p.cell.height();
        // Example: a cell of height 16 at (10,20) 40 wide widens to left 0, top 18, right 60,
        // bottom 44.
        box |= p.cell.adjusted(-h / 2 - 2, -2, h / 2 + 2, h / 4 + 4);
        blendable = blendable && p.blendable;
    }
    RECT clip{};
    // The box is cut to the clip only when the clip box is read and non-empty; otherwise the box
    // stands as it is.
    if (m_dc.GetClipBox(&clip) != ERROR && clip.right > clip.left && clip.bottom > clip.top)
        box &= QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    // When blending into the pixels fails, the painter draws instead, so the text is not lost.
    if (!box.isEmpty() && !(blendable && FlushIntoPixels(box))) {
        // One painter for all the text since the last other drawing, on the
        // DC's own pixels; the box bounds it as it bounds the text's cells.
        platform::PaintOnDc(m_dc.GetSafeHdc(), box, [&](QPainter& painter) {
            painter.setClipRect(box, Qt::IntersectClip);
            QGlyphRun run;
            QColor pen;
            for (const PendingText& p : m_pending) {
                if (p.opaque) painter.fillRect(p.cell, p.background);
                // A new pen only for a new colour: the painter's state work
                // for each costs more than a short run's glyphs.
                if (!pen.isValid() || pen != p.color) {
                    pen = p.color;
                    painter.setPen(pen);
                }
                run.setRawFont(p.entry->raw);
                run.setRawData(m_glyphIndexes.data() + p.first, m_glyphPositions.data() + p.first,
                               static_cast<int>(p.count));
                painter.drawGlyphRun(QPointF(0, 0), run);
                if (!p.underline.isEmpty()) painter.fillRect(p.underline, p.color);
            }
        });
    }
    // The arrays are emptied on every path, an empty box included, so the next run starts at index
    // 0.
    m_pending.clear();
    m_glyphIndexes.clear();
    m_glyphPositions.clear();
    m_glyphEntries.clear();
    m_glyphMasks.clear();
}

bool DcMarkupCanvas::FlushIntoPixels(const QRect& box)
{
    platform::DcPixels pixels;
    if (!platform::GetDcPixels(m_dc.GetSafeHdc(), pixels)) return false;
    // Run coordinates are the DC's; the offset moves them onto the pixel surface.
    const QPoint shift = pixels.offset;
    // What the painter's clip would let through: the box, the DC's clip and the surface.
    const QRegion writable = pixels.Writable(box.translated(shift));
    // The alpha byte is dropped, leaving 0x00RRGGBB.
    const auto rgb = [](const QColor& c) { return static_cast<std::uint32_t>(c.rgb()) & 0x00FFFFFFu; };
    for (const PendingText& p : m_pending) {
        const std::uint32_t color = rgb(p.color);
        for (const QRect& clip : writable) {
            // Per clip rectangle, each run's background, then its glyphs, then its underline, so
            // later runs cover earlier ones as the painter would.
            if (p.opaque) FillPixels(pixels, p.cell.translated(shift) & clip, rgb(p.background));
            for (std::size_t i = p.first; i < p.first + p.count; ++i) {
                const QPointF& at = m_glyphPositions[i];
                BlendGlyph(pixels, clip, static_cast<int>(at.x()) + shift.x(), static_cast<int>(at.y()) + shift.y(),
                           *m_glyphMasks[i], color);
            }
            if (!p.underline.isEmpty()) FillPixels(pixels, p.underline.translated(shift) & clip, color);
        }
    }
    // The bounding rectangle of all writable parts is reported as drawn.
    platform::NoteDcDrawn(m_dc.GetSafeHdc(), writable.boundingRect());
    return true;
}

void DcMarkupCanvas::DrawLine(int x1, int y1, int x2, int y2, COLORREF color, int style, int width)
{
    // Text batched before this line is drawn first, so it stays beneath it.
    Flush();
    m_manager.DrawLine(&m_dc, x1, y1, x2, y2, color, style, width);
}

void DcMarkupCanvas::DrawRectangle(const RECT& rect, COLORREF topLeft, COLORREF bottomRight, int style, int width)
{
    Flush();
    // RECT's right and bottom are exclusive; the manager gets the last pixel inside, e.g. right
    // 100 becomes 99.
    m_manager.DrawRectangle(&m_dc, rect.left, rect.top, rect.right - 1, rect.bottom - 1, topLeft, bottomRight, style,
                            width);
}

void DcMarkupCanvas::FillEffect(int effect, const RECT& rect, COLORREF begin, COLORREF middle, COLORREF end,
                                int granularity)
{
    Flush();
    // Granularity is clamped to fit a BYTE: 300 becomes 255 and -5 becomes 0.
    m_manager.FillEffect(&m_dc, effect, rect, begin, middle, end, static_cast<BYTE>(std::clamp(granularity, 0, 255)),
                         kDrawerBlend);
}

void DcMarkupCanvas::TileImage(const IMarkupImage& image, const RECT& rect)
{
    Flush();
    const GdiMarkupImage* gdi = AsGdi(&image);
    // Icons and images of another drawing layer are not tiled.
    if (!gdi || gdi->IsIcon()) return;
    const SIZE size = gdi->GetSize();
    CDC source;
    if (!source.CreateCompatibleDC(&m_dc)) return;
    CBitmap* old = source.SelectObject(CBitmap::FromHandle(gdi->Bitmap()));
    m_manager.MultipleCopy(&m_dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, &source, 0, 0,
                           size.cx, size.cy);
    // The old bitmap goes back before the memory DC is destroyed.
    source.SelectObject(old);
}

void DcMarkupCanvas::DrawImage(const MarkupImageDraw& draw)
{
    Flush();
    const GdiMarkupImage* gdi = AsGdi(draw.image);
    if (!gdi) return;
    const int x = draw.rect.left;
    const int y = draw.rect.top;
    const int cx = draw.rect.right - draw.rect.left;
    const int cy = draw.rect.bottom - draw.rect.top;
    const BOOL shadow = draw.shadow ? TRUE : FALSE;
    // Three ways: an icon whole, one cell of an image list when both cell sides are positive, or
    // else the whole bitmap.
    if (gdi->IsIcon()) {
        m_manager.DrawIcon(&m_dc, x, y, cx, cy, gdi->Icon(), draw.effects, shadow, draw.shadowDx, draw.shadowDy,
                           draw.blurX, draw.blurY, draw.shadowColor);
    } else if (draw.cellSize.cx > 0 && draw.cellSize.cy > 0) {
        m_manager.DrawImageList(&m_dc, x, y, cx, cy, gdi->Bitmap(), draw.cellIndex, draw.cellSize.cx, draw.cellSize.cy,
                                draw.useMask ? TRUE : FALSE, draw.maskColor, draw.effects, shadow, draw.shadowDx,
                                draw.shadowDy, draw.blurX, draw.blurY, draw.shadowColor);
    } else {
        m_manager.DrawBitmap(&m_dc, x, y, cx, cy, gdi->Bitmap(), draw.useMask ? TRUE : FALSE, draw.maskColor,
                             draw.effects, shadow, draw.shadowDx, draw.shadowDy, draw.blurX, draw.blurY,
                             draw.shadowColor);
    }
}

}  // namespace htmltip
