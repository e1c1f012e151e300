/*
 * Draws a progress bar in one of three forms: blocks, a row of arrows for the transfer style, or a
 * continuous gradient fill. Each form is either still (filled up to the position) or animated (a
 * chunk placed by the position that wraps from the right edge round to the left). OnPaint sets
 * m_inner, the client area less a two-pixel border, which DrawBar and the helpers under it read,
 * so they are meaningful only during a paint. Each picture is drawn off screen and then copied to
 * the window. Pictures of still bars are also kept in four process-wide slots, keyed by everything
 * that went into them, and copied back unchanged when a key matches.
 */
#include "manager/widgets/GradientProgressCtrl.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

IMPLEMENT_DYNAMIC(CGradientProgressCtrl, CProgressCtrl)

BEGIN_MESSAGE_MAP(CGradientProgressCtrl, CProgressCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

namespace {

// Example: Shift(RGB(250, 10, 100), 10) gives RGB(255, 20, 110); each channel stops at 0 and 255.
int AddClamped(int channel, int step) { return std::clamp(channel + step, 0, 255); }

COLORREF Shift(COLORREF colour, int step)
{
    return RGB(AddClamped(GetRValue(colour), step), AddClamped(GetGValue(colour), step),
               AddClamped(GetBValue(colour), step));
}

// The last pictures of still bars (neither running nor a transfer), with all
// that went into them: a wait window shows the same few states run after run
// (its first step, its end), each a few hundred fills, gradients and texts.
struct KeptPicture {
    // Empty for a slot that holds nothing usable.
    std::u16string key;
    CDC dc;
    CBitmap bitmap;
    // The bitmap stays selected into dc; old is the dc's own bitmap, put back before the dc is
    // deleted.
    CBitmap* old = nullptr;
};
constexpr int kKeptPictures = 4;

std::array<KeptPicture, kKeptPictures>& KeptPictures()
{
    // Never freed: the pictures live as long as the process.
    static auto* kept = new std::array<KeptPicture, kKeptPictures>;
    // One set shared by every instance, so two bars with equal keys reuse one picture.
    return *kept;
}

// The slot the next still picture replaces, taken in turn, so the oldest-written picture goes
// first.
int g_nextKept = 0;

void AppendKey(std::u16string& key, std::int64_t value)
{
    // Always four UTF-16 units, lowest first, so the fields of a key cannot run into one another.
    // Example: 0x00010002 adds 2, 1, 0, 0.
    for (int shift = 0; shift < 64; shift += 16) key += static_cast<char16_t>((value >> shift) & 0xFFFF);
}

}  // namespace

CGradientProgressCtrl::CGradientProgressCtrl(int nStyle, int nDirection, BOOL bAnimated, BOOL bFrame, BOOL bMirrored,
                                             BOOL bShowPercent)
    : m_nStyle(nStyle),
      m_nDirection(nDirection),
      m_bAnimated(bAnimated),
      m_bFrame(bFrame),
      m_bMirrored(bMirrored),
      m_bShowPercent(bShowPercent)
{
}

void CGradientProgressCtrl::SetColors(COLORREF textOnFill, COLORREF textOnEmpty, COLORREF fill, COLORREF shadow)
{
    m_textOnFillColour = textOnFill;
    m_textOnEmptyColour = textOnEmpty;
    m_fillColour = fill;
    m_shadowColour = shadow;
    // Invalidates without erasing; before the window exists the value is only stored, for the
    // first paint to use.
    if (m_hWnd) Invalidate(FALSE);
}

void CGradientProgressCtrl::SetBackColor(COLORREF colour)
{
    m_backColour = colour;
    if (m_hWnd) Invalidate(FALSE);
}

void CGradientProgressCtrl::SetGradientStep(BYTE step)
{
    // A step of 0 turns every gradient into a solid fill of the fill colour.
    m_gradientStep = step;
    if (m_hWnd) Invalidate(FALSE);
}

void CGradientProgressCtrl::SetBandHeight(BYTE height)
{
    // A band of no height would never advance.
    m_bandHeight = std::max<BYTE>(height, 1);
    if (m_hWnd) Invalidate(FALSE);
}

void CGradientProgressCtrl::SetRange(int nLower, int nUpper)
{
    // m_nLower is the lower bound as last set here; DrawBar and FilledBlockCount compare the
    // position with it to recognise an empty bar.
    m_nLower = nLower;
    SetRange32(nLower, nUpper);
}

void CGradientProgressCtrl::SetTextFont(const LOGFONT& font)
{
    m_font.DeleteObject();
    // If creation fails the font stays empty, and the text is drawn in the DC's current font.
    m_font.CreateFontIndirect(&font);
    if (m_hWnd) Invalidate(FALSE);
}

double CGradientProgressCtrl::Ratio() const
{
    if (!m_hWnd) return 0.0;
    int lower = 0;
    int upper = 0;
    GetRange(lower, upper);
    // An empty range reads as 0, like a missing window. Example: range 0 to 200 at position 50
    // gives 0.25; positions outside the range clamp to 0 or 1.
    if (upper == lower) return 0.0;
    const double ratio = static_cast<double>(GetPos() - lower) / static_cast<double>(upper - lower);
    return std::clamp(ratio, 0.0, 1.0);
}

int CGradientProgressCtrl::LitArrowCount() const
{
    // Rounds up unless the value is already whole, as DrawArrows does. Example: 10 arrows at 0.25
    // give 3.49, so 3 are lit; at 0 none are.
    return static_cast<int>(m_nArrowCount * Ratio() + 0.99);
}

int CGradientProgressCtrl::FilledBlockCount() const
{
    if (!m_hWnd || GetPos() == m_nLower) return 0;
    CRect client;
    GetClientRect(&client);
    const int pitch = m_nBlockWidth + m_nBlockGap;
    // Matches what a still block bar draws: the width less 4 is m_inner's width, and DrawBlocks
    // draws count plus one blocks. Example: width 104, pitch 10 and ratio 0.5 give 5 plus 1, six
    // blocks.
    return static_cast<int>(Ratio() * (client.Width() - 4) / pitch) + 1;
}

BOOL CGradientProgressCtrl::OnEraseBkgnd(CDC*)
{
    // The paint covers the whole client area.
    return TRUE;
}

std::u16string CGradientProgressCtrl::PictureKey(int width, int height) const
{
    std::u16string key;
    // Everything a still picture depends on. Direction, arrow count and chunk size are left out
    // because only animated and transfer bars use them, and those bars are never kept.
    for (const std::int64_t value :
         {std::int64_t{width}, std::int64_t{height}, std::int64_t{m_nStyle}, std::int64_t{m_bFrame},
          std::int64_t{m_bMirrored}, std::int64_t{m_bShowPercent}, std::int64_t{m_frameColour},
          std::int64_t{m_textOnFillColour}, std::int64_t{m_textOnEmptyColour}, std::int64_t{m_fillColour},
          std::int64_t{m_shadowColour}, std::int64_t{m_backColour}, std::int64_t{m_gradientStep},
          std::int64_t{m_bandHeight}, std::int64_t{m_nBlockWidth}, std::int64_t{m_nBlockGap},
          std::int64_t{m_nLower}, std::int64_t{::GetSysColor(COLOR_BTNFACE)}})
        AppendKey(key, value);
    int lower = 0;
    int upper = 0;
    GetRange(lower, upper);
    AppendKey(key, lower);
    AppendKey(key, upper);
    AppendKey(key, GetPos());
    LOGFONT font{};
    const bool hasFont = m_font.GetSafeHandle() && m_font.GetLogFont(&font);
    AppendKey(key, hasFont ? 1 : 0);
    // The LOGFONT goes in as its raw bytes, read as UTF-16 units.
    if (hasFont) key.append(reinterpret_cast<const char16_t*>(&font), sizeof font / sizeof(char16_t));
    // The window text matters only when it is shown in place of the percentage.
    if (!m_bShowPercent) {
        CString text;
        GetWindowText(text);
        key.append(text.GetString(), static_cast<std::size_t>(text.GetLength()));
    }
    return key;
}

void CGradientProgressCtrl::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int height = client.Height();
    // The CPaintDC has already validated the area, so an empty client returns without drawing.
    if (width <= 0 || height <= 0) return;
    m_inner = client;
    m_inner.DeflateRect(2, 2);

    // Animated and transfer bars are drawn afresh on every paint and never kept.
    const bool still = !m_bAnimated && m_nStyle != kTransferStyle;
    std::u16string key;
    if (still) {
        key = PictureKey(width, height);
        // Pictures of a screen of another density are not this one's.
        AppendKey(key, paint.GetDeviceCaps(LOGPIXELSX));
        AppendKey(key, paint.GetDeviceCaps(BITSPIXEL));
    }
    if (still) {
        for (KeptPicture& kept : KeptPictures()) {
            // A slot is used only with both a matching key and a live dc; the key's width and
            // height guarantee that the kept bitmap has the right size.
            if (kept.key != key || !kept.dc.GetSafeHdc()) continue;
            paint.BitBlt(0, 0, width, height, &kept.dc, 0, 0, SRCCOPY);
            return;
        }
    }

    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&paint, width, height);
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    // The face colour goes under the corners; then, except for the transfer style, a black-edged
    // rounded frame filled with the back colour.
    memory.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    if (m_nStyle != kTransferStyle) {
        CBrush back(m_backColour);
        CBrush* oldBrush = memory.SelectObject(&back);
        CGdiObject* oldPen = memory.SelectStockObject(BLACK_PEN);
        memory.RoundRect(0, 0, width, height, 5, 5);
        memory.SelectObject(oldPen);
        memory.SelectObject(oldBrush);
    }
    DrawBar(&memory);
    paint.BitBlt(0, 0, width, height, &memory, 0, 0, SRCCOPY);
    if (still) {
        // The slot's old dc and bitmap are released and its key cleared first, so a failed
        // creation or copy leaves a slot that no key can match.
        KeptPicture& kept = KeptPictures()[static_cast<std::size_t>(g_nextKept)];
        g_nextKept = (g_nextKept + 1) % kKeptPictures;
        if (kept.dc.GetSafeHdc()) {
            kept.dc.SelectObject(kept.old);
            kept.dc.DeleteDC();
        }
        kept.bitmap.DeleteObject();
        kept.key.clear();
        if (kept.dc.CreateCompatibleDC(&paint) && kept.bitmap.CreateCompatibleBitmap(&paint, width, height)) {
            kept.old = kept.dc.SelectObject(&kept.bitmap);
            // The key is set only once the picture is actually in the slot.
            if (kept.dc.BitBlt(0, 0, width, height, &memory, 0, 0, SRCCOPY)) kept.key = key;
        }
    }
    // The memory dc gets its own bitmap back before both are destroyed at the end of the scope.
    memory.SelectObject(oldBitmap);
}

void CGradientProgressCtrl::DrawBar(CDC* pDC)
{
    if (!pDC || !m_hWnd) return;
    const double ratio = Ratio();
    const int innerWidth = m_inner.Width();
    const int chunk = innerWidth * m_nChunkPercent / 100;
    const bool atLower = GetPos() == m_nLower;
    int fillEnd = m_inner.left;

    if (m_nStyle == kBlockStyle) {
        const int pitch = m_nBlockWidth + m_nBlockGap;
        if (m_bAnimated) {
            // The start scales m_inner.right, the right edge's coordinate. Example with right 102,
            // chunk 20 and blocks 8 wide with a gap of 2: ratio 0.9 gives start 91 and end 8 + 20
            // + 91 = 119, so blocks start at 91 and the 17 pixels past the edge come back on the
            // left as blocks ending at 17 and 7.
            const int start = static_cast<int>(ratio * m_inner.right);
            const int end = m_nBlockWidth + pitch * (chunk / pitch) + start;
            const int limit = std::min(end, static_cast<int>(m_inner.right) + pitch);
            for (int x = start; x < limit; x += pitch) DrawGradientRect(pDC, RECT{x, m_inner.top, x + m_nBlockWidth, m_inner.bottom});
            if (end > m_inner.right) {
                // The chunk runs on from the left.
                const int overflow = end - m_inner.right;
                for (int x = overflow - m_nBlockWidth; x + m_nBlockWidth > m_inner.left; x -= pitch) {
                    DrawGradientRect(pDC, RECT{x, m_inner.top, x + m_nBlockWidth, m_inner.bottom});
                }
            }
        } else if (!atLower) {
            // count plus one blocks are drawn, and fillEnd is the right edge of the last of them,
            // measured from the client's left edge, which lies 2 pixels left of m_inner.
            const int count = static_cast<int>(ratio * innerWidth / pitch);
            DrawBlocks(pDC, m_inner.left, m_inner.top, m_inner.bottom, count);
            fillEnd = pitch * count + m_nBlockWidth + 2;
        }
    } else if (m_nStyle == kTransferStyle) {
        DrawArrows(pDC, ratio);
    } else if (m_bAnimated) {
        const int start = static_cast<int>(ratio * m_inner.right);
        // Example with right 102 and chunk 20: start 91 fills 91 to 102, and the 9 pixels past the
        // edge fill 2 to 11.
        DrawGradientRect(pDC, RECT{start, m_inner.top, std::min(start + chunk, static_cast<int>(m_inner.right)), m_inner.bottom});
        if (start + chunk > m_inner.right) {
            const int overflow = start + chunk - m_inner.right;
            DrawGradientRect(pDC, RECT{m_inner.left, m_inner.top, m_inner.left + overflow, m_inner.bottom});
        }
    } else if (!atLower) {
        // The still fill's right edge, which is also where the text changes colour.
        fillEnd = static_cast<int>(ratio * m_inner.right);
        DrawGradientRect(pDC, RECT{m_inner.left, m_inner.top, fillEnd, m_inner.bottom});
    }
    // DrawGradientRect leaves the inner rectangle selected as the clip; it is dropped here, before
    // the text sets its own clips.
    pDC->SelectClipRgn(nullptr);

    if (!m_bAnimated && m_nStyle != kTransferStyle) DrawText(pDC, ratio, fillEnd);
}

void CGradientProgressCtrl::DrawBlocks(CDC* pDC, int left, int top, int bottom, int count)
{
    const int pitch = m_nBlockWidth + m_nBlockGap;
    if (m_gradientStep == 0) {
        // Without a gradient, the blocks and their gaps become one solid span, cut at m_inner's
        // right edge.
        RECT span{left, top, std::min(left + pitch * count + m_nBlockWidth, static_cast<int>(m_inner.right)), bottom};
        pDC->FillSolidRect(&span, m_fillColour);
        return;
    }
    // The blocks the bar's end does not cut are one picture on one
    // background: the first is drawn and the others are copies of it (a
    // gradient is many bands, each a fill). A framed block reaches into the
    // gap, so framed blocks are drawn each.
    const int height = bottom - top;
    const bool copies = !m_bFrame && count > 0 && left + m_nBlockWidth <= m_inner.right && height > 0;
    CDC first;
    CBitmap picture;
    CBitmap* oldPicture = nullptr;
    bool kept = false;
    // k runs up to count inclusive, so count plus one blocks are drawn. A block cut by the right
    // edge, and every block when the capture failed, is drawn in full through DrawGradientRect's
    // clip.
    for (int k = 0; k <= count; ++k) {
        const int x = left + k * pitch;
        if (kept && x + m_nBlockWidth <= m_inner.right) {
            pDC->BitBlt(x, top, m_nBlockWidth, height, &first, 0, 0, SRCCOPY);
            continue;
        }
        DrawGradientRect(pDC, RECT{x, top, x + m_nBlockWidth, bottom});
        if (k == 0 && copies && first.CreateCompatibleDC(pDC) &&
            picture.CreateCompatibleBitmap(pDC, m_nBlockWidth, height)) {
            oldPicture = first.SelectObject(&picture);
            kept = first.BitBlt(0, 0, m_nBlockWidth, height, pDC, x, top, SRCCOPY) != FALSE;
        }
    }
    // The picture's bitmap is deselected before first and picture are destroyed with the scope.
    if (oldPicture) first.SelectObject(oldPicture);
}

void CGradientProgressCtrl::DrawGradientRect(CDC* pDC, const RECT& rect)
{
    if (!pDC) return;
    const int l = rect.left;
    const int t = rect.top;
    const int r = rect.right;
    const int b = rect.bottom;
    if (m_gradientStep == 0) {
        pDC->FillSolidRect(&rect, m_fillColour);
        return;
    }
    const int step = m_gradientStep;
    const int band = m_bandHeight;
    // Example: height 16, band 2 and step 10 give k = 40, so the bands run from 30 below the fill
    // colour at the top to 40 above it at the bottom, each channel clamped.
    const int k = step * ((b - t) / 2 / band);
    COLORREF colour = Shift(m_fillColour, -k);

    // The fill is clipped to a rounded region no wider than m_inner and reaching no lower than its
    // bottom.
    const RECT clip{std::max(l, static_cast<int>(m_inner.left)), t, std::min(r, static_cast<int>(m_inner.right)) + 1,
                    std::min(b, static_cast<int>(m_inner.bottom)) + 1};
    CRgn rounded;
    rounded.CreateRoundRectRgn(clip.left, clip.top, clip.right, clip.bottom, 2, 2);
    pDC->SelectClipRgn(&rounded);

    if (!m_bMirrored) {
        for (int y = t; y < b; y += band) {
            colour = Shift(colour, step);
            pDC->FillSolidRect(l, y, r - l, std::min(band, b - y), colour);
        }
    } else {
        // Mirrored, the bands darken by step down to the middle and lighten by step after it.
        const int middle = t + (b - t) / 2;
        for (int i = 0; i < middle / band; ++i) colour = Shift(colour, step);
        for (int y = t; y < b; y += band) {
            colour = Shift(colour, y < middle ? -step : step);
            pDC->FillSolidRect(l, y, r - l, std::min(band, b - y), colour);
        }
    }

    CRgn inner;
    inner.CreateRectRgnIndirect(&m_inner);
    // The inner rectangle stays selected as the clip when this returns; DrawBar clears it.
    pDC->SelectClipRgn(&inner);
    if (m_bFrame) {
        CPen pen(PS_SOLID, 1, m_frameColour);
        CPen* oldPen = pDC->SelectObject(&pen);
        // A hollow brush, so the frame is drawn as an outline only.
        CGdiObject* oldBrush = pDC->SelectStockObject(HOLLOW_BRUSH);
        pDC->RoundRect(clip.left, clip.top, clip.right, clip.bottom, 2, 2);
        pDC->SelectObject(oldBrush);
        pDC->SelectObject(oldPen);
    }
}

void CGradientProgressCtrl::DrawArrows(CDC* pDC, double ratio)
{
    const int count = m_nArrowCount;
    if (count <= 0) return;
    const int lit = static_cast<int>(count * ratio + 0.99);
    const int innerWidth = m_inner.Width();
    // Example: inner width 100 and 7 arrows give slots of 14 and a margin of 1, with arrows 8 wide
    // set 2 into their slots.
    const int d = innerWidth / count;
    const int margin = (innerWidth - d * count) / 2;
    const int size = static_cast<int>(0.6 * d);
    const int inset = static_cast<int>(0.2 * d);
    const int middle = (m_inner.bottom - m_inner.top) / 2;
    const int top = middle - size / 2;
    const int bottom = top + size;

    CBrush litBrush(m_fillColour);
    CPen litPen(PS_SOLID, 1, m_frameColour);
    CBrush darkBrush(RGB(0, 0, 0));
    CPen darkPen(PS_SOLID, 1, RGB(0, 0, 0));
    // Selecting the dark objects first keeps the DC's own brush and pen for the restore at the
    // end, so no local object is left selected when it is destroyed.
    CBrush* oldBrush = pDC->SelectObject(&darkBrush);
    CPen* oldPen = pDC->SelectObject(&darkPen);
    for (int i = 0; i < count; ++i) {
        const int left = m_inner.left + margin + i * d + inset;
        const int right = left + size;
        // Toward the right, the lit ones first; toward the left, the lit ones last.
        const bool on = m_nDirection == 0 ? i < lit : i >= count - lit;
        // Example: with 5 arrows, 2 lit and pointing left, arrows 3 and 4 are lit.
        pDC->SelectObject(on ? &litBrush : &darkBrush);
        pDC->SelectObject(on ? &litPen : &darkPen);
        POINT points[3];
        // Direction 0 points each arrow right; any other value points it left.
        if (m_nDirection == 0) {
            points[0] = POINT{left, top};
            points[1] = POINT{right, middle};
            points[2] = POINT{left, bottom};
        } else {
            points[0] = POINT{right, top};
            points[1] = POINT{left, middle};
            points[2] = POINT{right, bottom};
        }
        pDC->Polygon(points, 3);
    }
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
}

void CGradientProgressCtrl::DrawText(CDC* pDC, double ratio, int fillEnd)
{
    CString text;
    if (m_bShowPercent) {
        // Example: 0.5 gives a space, 50 and a percent sign; the number is padded to three
        // characters.
        text.Format(u"%3.0f%%", ratio * 100.0);
    } else {
        GetWindowText(text);
    }
    // An empty text returns before any font or background mode is changed.
    if (text.IsEmpty()) return;
    CFont* oldFont = m_font.GetSafeHandle() ? pDC->SelectObject(&m_font) : nullptr;
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

    RECT shadow = m_inner;
    ::OffsetRect(&shadow, 1, 1);
    pDC->SetTextColor(m_shadowColour);
    pDC->DrawText(text, &shadow, kFormat);

    RECT area = m_inner;
    // The same text in the same rectangle is drawn twice, under clips that split at fillEnd, so a
    // character crossing the fill's edge shows both colours; each SaveDC and RestoreDC(-1) pair
    // drops its clip.
    pDC->SaveDC();
    pDC->IntersectClipRect(m_inner.left, m_inner.top, fillEnd, m_inner.bottom);
    pDC->SetTextColor(m_textOnFillColour);
    pDC->DrawText(text, &area, kFormat);
    pDC->RestoreDC(-1);

    pDC->SaveDC();
    pDC->IntersectClipRect(fillEnd, m_inner.top, m_inner.right, m_inner.bottom);
    pDC->SetTextColor(m_textOnEmptyColour);
    pDC->DrawText(text, &area, kFormat);
    pDC->RestoreDC(-1);

    pDC->SetBkMode(oldMode);
    if (oldFont) pDC->SelectObject(oldFont);
}
