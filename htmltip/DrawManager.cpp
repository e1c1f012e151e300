/*
 * Draws colour maths, gradient and noise fills, images, icons, shadows and frames onto MFC device
 * contexts. Image work copies pixels into 32-bit sections, edits them on the CPU after GdiFlush,
 * and copies them back. Where platform::GetDcPixels reaches the DC's own pixels, effect fills and
 * alpha blends write there directly, with sections or an 8-bit DIB as the fallback. Pattern fills
 * are built as 8-bit palette indexes by MakeEffectIndexes, which advances the member noise
 * generator, so each fill continues its sequence. DrawBitmap and DrawIcon clear m_imageHasAlpha,
 * CreateImageEffect raises it, and the flag then chooses alpha blending or mask blits.
 */
#include "htmltip/DrawManager.h"
#include "htmltip/Section32.h"

#include "platform/ui/DcPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using htmltip::kMaxEffectSize;
using htmltip::NoiseGenerator;

namespace {

// A pixel with every colour channel at 255; DrawIcon passes it as the clear colour when it draws
// from an icon's mask.
constexpr DWORD kWhitePixel = 0x00FFFFFF;

// A real product truncated towards zero, taken modulo 256; NaN and infinities give 0.
DWORD ByteOf(double v)
{
    // Casting NaN or an infinity to int is undefined, so those map to 0 before any arithmetic.
    if (!std::isfinite(v)) return 0;
    // fmod keeps the sign of its argument, so -3.7 truncates to -3 and becomes 253 below, and
    // 300.9 becomes 44.
    const double t = std::fmod(std::trunc(v), 256.0);
    const int b = static_cast<int>(t);
    return static_cast<DWORD>(b < 0 ? b + 256 : b);
}

// One byte of a packed DIB pixel, whose DWORD layout is 0x00RRGGBB: shift 16 is red, 8 green and 0
// blue.
DWORD Channel(DWORD v, int shift) { return (v >> shift) & 0xFF; }

// A COLORREF keeps red in its low byte, so red and blue swap places here: RGB(255, 0, 0) becomes
// 0x00FF0000.
DWORD PixelFromColor(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A screen DC for compatible objects; without a screen it still measures.
class ScreenDc {
public:
    ScreenDc() : m_dc(::GetDC(HWND())) {}
    ~ScreenDc()
    {
        // ReleaseDC is called only for a DC that GetDC actually returned.
        if (m_dc) ::ReleaseDC(HWND(), m_dc);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC Get() const { return m_dc; }

private:
    HDC m_dc;
};

// A memory DC with one bitmap selected, put back and deleted at the end.
class SelectedDc {
public:
    SelectedDc(HDC compatible, HBITMAP bitmap)
    {
        if (!bitmap) return;
        m_dc = ::CreateCompatibleDC(compatible);
        // The previous object is kept so that the destructor can select it back, which frees the
        // bitmap for its owner to use or delete.
        if (m_dc) m_old = ::SelectObject(m_dc, bitmap);
    }
    ~SelectedDc()
    {
        if (!m_dc) return;
        if (m_old) ::SelectObject(m_dc, m_old);
        ::DeleteDC(m_dc);
    }
    SelectedDc(const SelectedDc&) = delete;
    SelectedDc& operator=(const SelectedDc&) = delete;
    HDC Get() const { return m_dc; }
    explicit operator bool() const { return static_cast<bool>(m_dc); }

private:
    HDC m_dc;
    HGDIOBJ m_old;
};


// Owns a bitmap handle and deletes it on scope exit, unless Release hands it to the caller, as
// StretchIcon's lambda does on success.
class ScopedBitmap {
public:
    explicit ScopedBitmap(HBITMAP b = HBITMAP()) : m_bitmap(b) {}
    ~ScopedBitmap()
    {
        if (m_bitmap) ::DeleteObject(m_bitmap);
    }
    ScopedBitmap(const ScopedBitmap&) = delete;
    ScopedBitmap& operator=(const ScopedBitmap&) = delete;
    HBITMAP Get() const { return m_bitmap; }
    HBITMAP Release()
    {
        const HBITMAP b = m_bitmap;
        m_bitmap = nullptr;
        return b;
    }
    explicit operator bool() const { return static_cast<bool>(m_bitmap); }

private:
    HBITMAP m_bitmap;
};

// Owns an icon that CopyIcon or StretchIcon created and destroys it on scope exit.
class ScopedIcon {
public:
    explicit ScopedIcon(HICON icon) : m_icon(icon) {}
    ~ScopedIcon()
    {
        if (m_icon) ::DestroyIcon(m_icon);
    }
    ScopedIcon(const ScopedIcon&) = delete;
    ScopedIcon& operator=(const ScopedIcon&) = delete;
    HICON Get() const { return m_icon; }

private:
    HICON m_icon;
};

// The bitmaps GetIconInfo hands out belong to the caller.
struct IconBitmaps {
    explicit IconBitmaps(HICON icon)
    {
        if (icon && ::GetIconInfo(icon, &info)) {
            ok = true;
        } else {
            // Zeroed on failure, so that the destructor finds no handles to delete.
            info = ICONINFO();
        }
    }
    ~IconBitmaps()
    {
        if (info.hbmColor) ::DeleteObject(info.hbmColor);
        if (info.hbmMask) ::DeleteObject(info.hbmMask);
    }
    IconBitmaps(const IconBitmaps&) = delete;
    IconBitmaps& operator=(const IconBitmaps&) = delete;
    ICONINFO info;
    bool ok = false;
};

// Maps the markup's border style codes to GDI pen styles. 1, 6 (the double border) and unknown
// codes draw solid, and callers reject 0 before they get here.
UINT PenStyleOf(int style)
{
    switch (style) {
    case 2:
        return PS_DASH;
    case 3:
        return PS_DOT;
    case 4:
        return PS_DASHDOT;
    case 5:
        return PS_DASHDOTDOT;
    default:
        return PS_SOLID;
    }
}

constexpr int kDoubleBorder = 6;

// Blur windows are odd, at least 1, and leave room for one pixel of the mask.
int FitBlur(int blur, int size)
{
    if (blur < 1) blur = 1;
    if (blur % 2 == 0) ++blur;
    // With blur 4 and size 10, 4 first becomes 5, room is 9 and odd, so 5 stays. With size 4 the
    // cap is 3, and with size 2 it is 1, a window of one pixel.
    const int room = size - 1;
    const int largest = room % 2 == 1 ? room : room - 1;
    return std::min(blur, largest);
}

}  // namespace

// ------------------------------------------------------------------ colours

DWORD CDrawManager::GrayColor(DWORD pixel)
{
    // BT.601 luma weights over the 0x00RRGGBB channels. Pure red gives 76.245, truncated to 76, so
    // the result is 0x004C4C4C.
    const double y = 0.299 * Channel(pixel, 16) + 0.587 * Channel(pixel, 8) + 0.114 * Channel(pixel, 0);
    const DWORD v = ByteOf(y);
    return v | (v << 8) | (v << 16);
}

COLORREF CDrawManager::GrayMirrorColor(COLORREF color)
{
    // The same weights read in COLORREF byte order. The result is grey, so it reads the same in
    // either layout.
    const double y = 0.299 * GetRValue(color) + 0.587 * GetGValue(color) + 0.114 * GetBValue(color);
    const DWORD v = ByteOf(y);
    return v | (v << 8) | (v << 16);
}

DWORD CDrawManager::InvertColor(DWORD value)
{
    // Each channel becomes 255 minus itself and the alpha byte is dropped, so inverting twice
    // gives back the colour without its alpha.
    return (255 - Channel(value, 0)) | ((255 - Channel(value, 8)) << 8) | ((255 - Channel(value, 16)) << 16);
}

DWORD CDrawManager::DarkenColor(DWORD value, double factor)
{
    // A factor outside [0, 1), NaN included, returns the value unchanged. That is why a shadow map
    // entry of 1.0 leaves its pixel as it was.
    if (!(factor >= 0.0 && factor < 1.0)) return value;
    // Truncates, so 200 * 0.75 gives 150; the alpha byte is dropped.
    const auto scale = [factor](DWORD c) { return static_cast<DWORD>(static_cast<double>(c) * factor); };
    return scale(Channel(value, 0)) | (scale(Channel(value, 8)) << 8) | (scale(Channel(value, 16)) << 16);
}

DWORD CDrawManager::LightenColor(DWORD value, double factor)
{
    // Only factors in (0, 1] brighten. Each channel is multiplied by 1 + factor and capped at 255,
    // so with 0.25 a channel of 200 becomes 250 and one of 220 becomes 255 instead of 275.
    if (!(factor > 0.0 && factor <= 1.0)) return value;
    const auto scale = [factor](DWORD c) {
        return std::min<DWORD>(255, static_cast<DWORD>(static_cast<double>(c) * (1.0 + factor)));
    };
    return scale(Channel(value, 0)) | (scale(Channel(value, 8)) << 8) | (scale(Channel(value, 16)) << 16);
}

DWORD CDrawManager::MixColors(DWORD a, double fa, DWORD b, double fb)
{
    // The weights are not normalised, and ByteOf wraps any sum above 255: 255 * 0.6 + 255 * 0.6 =
    // 306 gives 50. Callers therefore pass weights that sum to 1. The result's alpha byte is 0.
    const auto mix = [&](int shift) {
        return ByteOf(static_cast<double>(Channel(a, shift)) * fa + static_cast<double>(Channel(b, shift)) * fb);
    };
    return mix(0) | (mix(8) << 8) | (mix(16) << 16);
}

// ------------------------------------------------------------------ sizes and icons

CSize CDrawManager::GetIconSize(HICON icon)
{
    if (!icon) return CSize(0, 0);
    IconBitmaps bitmaps(icon);
    if (!bitmaps.ok) return CSize(0, 0);
    // The size is taken as twice the hotspot, which GetIconInfo puts at an icon's centre. A null
    // or unreadable icon gives 0 x 0.
    return CSize(static_cast<int>(bitmaps.info.xHotspot * 2), static_cast<int>(bitmaps.info.yHotspot * 2));
}

CSize CDrawManager::GetBitmapSize(HBITMAP bitmap)
{
    BITMAP bm{};
    // A null handle, or one GetObject cannot read, gives 0 x 0, which callers treat as nothing to
    // draw.
    if (!bitmap || !::GetObject(bitmap, sizeof(bm), &bm)) return CSize(0, 0);
    return CSize(bm.bmWidth, bm.bmHeight);
}

HICON CDrawManager::StretchIcon(HICON icon, int cx, int cy)
{
    // Returns null on any failure; the caller owns a non-null result and must destroy it.
    if (!icon || cx <= 0 || cy <= 0) return HICON();
    IconBitmaps source(icon);
    if (!source.ok || !source.info.hbmMask) return HICON();
    const CSize size = GetIconSize(icon);
    if (size.cx <= 0 || size.cy <= 0) return HICON();
    ScreenDc screen;
    // A monochrome icon keeps its image below its mask, so its mask is twice as tall.
    const int maskRows = source.info.hbmColor ? 1 : 2;

    // Scales one of the icon's bitmaps onto a new bitmap with the same planes and depth. It
    // returns an owned bitmap or null, and both DCs deselect their bitmaps when the lambda
    // returns.
    const auto stretch = [&](HBITMAP from, int rows) -> HBITMAP {
        BITMAP bm{};
        if (!::GetObject(from, sizeof(bm), &bm)) return HBITMAP();
        ScopedBitmap to(::CreateBitmap(cx, cy * rows, bm.bmPlanes, bm.bmBitsPixel, nullptr));
        SelectedDc fromDc(screen.Get(), from);
        SelectedDc toDc(screen.Get(), to.Get());
        if (!to || !fromDc || !toDc) return HBITMAP();
        if (!::StretchBlt(toDc.Get(), 0, 0, cx, cy * rows, fromDc.Get(), 0, 0, size.cx, size.cy * rows, SRCCOPY))
            return HBITMAP();
        return to.Release();
    };
    ScopedBitmap mask(stretch(source.info.hbmMask, maskRows));
    ScopedBitmap color(source.info.hbmColor ? stretch(source.info.hbmColor, 1) : HBITMAP());
    // A colour icon needs both stretched bitmaps; a monochrome icon has only its mask.
    if (!mask || (source.info.hbmColor && !color)) return HICON();
    ICONINFO info;
    info.fIcon = TRUE;
    info.hbmMask = mask.Get();
    info.hbmColor = color.Get();
    // CreateIconIndirect copies the bitmaps, so the scoped ones can still be deleted on return.
    return ::CreateIconIndirect(&info);
}

HBITMAP CDrawManager::CreateImageEffect(HBITMAP bitmap, int cx, int cy, DWORD flags, BOOL useTransparent,
                                        DWORD transparentColor, COLORREF fillColor)
{
    if (!bitmap) return HBITMAP();
    ScreenDc screen;
    // The section is cx x cy whatever the source bitmap's size; BitBlt copies only the part they
    // share.
    htmltip::Section32 section(screen.Get(), cx, cy);
    SelectedDc source(screen.Get(), bitmap);
    if (!section || !source) return HBITMAP();
    // The batched copy must land before the CPU reads the bits, which is what GdiFlush below
    // ensures.
    if (!::BitBlt(section.Dc(), 0, 0, cx, cy, source.Get(), 0, 0, SRCCOPY)) return HBITMAP();
    ::GdiFlush();

    const DWORD fill = PixelFromColor(fillColor);
    DWORD* pixels = section.Bits();
    for (std::size_t i = 0, n = section.Count(); i < n; ++i) {
        DWORD p = pixels[i];
        const DWORD alpha = p & 0xFF000000;
        // Any nonzero alpha byte marks the image as having alpha. The flag is only set here;
        // DrawBitmap and DrawIcon clear it before they start.
        if (alpha) m_imageHasAlpha = true;
        // The whole pixel, alpha byte included, is compared with transparentColor. A match becomes
        // black and skips every effect except invert.
        if (useTransparent && p == transparentColor) {
            p = 0;
        } else {
            p &= 0x00FFFFFF;
            // Effects apply in this order: grey, darken to 75 %, lighten by 25 %. Monochrome then
            // replaces the result with the fill, so it overrides the others.
            if (flags & IMAGE_EFFECT_GRAYSCALE) p = GrayColor(p);
            if (flags & IMAGE_EFFECT_DARKEN) p = DarkenColor(p, 0.75);
            if (flags & IMAGE_EFFECT_LIGHTEN) p = LightenColor(p, 0.25);
            if (flags & IMAGE_EFFECT_MONOCHROME) p = fill;
        }
        // Invert also reaches clear pixels and turns their black into white, and DrawBitmap's mask
        // relies on that.
        if (flags & IMAGE_EFFECT_INVERT) p = InvertColor(p);
        // The pixel's original alpha byte goes back over the edited colour.
        pixels[i] = (p & 0x00FFFFFF) | alpha;
    }
    // The caller owns the detached bitmap.
    return section.Detach();
}

// ------------------------------------------------------------------ fills

void CDrawManager::FillGradient(CDC* dc, const RECT& rect, COLORREF colorBegin, COLORREF colorEnd, BOOL horizontal)
{
    if (!dc || !dc->GetSafeHdc()) return;
    // Fills with 64 bands of flat colour; every shift by 6 below divides by 64.
    constexpr int kBands = 64;
    const std::int64_t start = horizontal ? rect.left : rect.top;
    // The size is held in 64 bits so that (i + 1) * size cannot overflow on very large rectangles.
    const std::int64_t size = horizontal ? static_cast<std::int64_t>(rect.right) - rect.left
                                         : static_cast<std::int64_t>(rect.bottom) - rect.top;
    if (size <= 0) return;
    // Band i is (begin * (64 - i) + end * i) / 64. Band 0 is exactly the begin colour, and band 63
    // stops one step short of the end: a channel going from 0 to 255 ends at 251.
    const auto channel = [](int begin, int end, int i) { return (begin * (kBands - i) + end * i) >> 6; };
    for (int i = 0; i < kBands; ++i) {
        // Band edges spread the size evenly: for a size of 100, band 0 covers 0..1 and band 1
        // covers 1..3.
        const int from = static_cast<int>(start + ((i * size) >> 6));
        const int to = static_cast<int>(start + (((i + 1) * size) >> 6));
        // With fewer than 64 pixels some bands are empty and skipped, and their colour steps are
        // skipped with them.
        if (to <= from) continue;
        const COLORREF c = RGB(channel(GetRValue(colorBegin), GetRValue(colorEnd), i),
                               channel(GetGValue(colorBegin), GetGValue(colorEnd), i),
                               channel(GetBValue(colorBegin), GetBValue(colorEnd), i));
        const RECT band = horizontal ? RECT{from, rect.top, to, rect.bottom} : RECT{rect.left, from, rect.right, to};
        CBrush brush(c);
        dc->FillRect(&band, &brush);
    }
}

void CDrawManager::FillEffect(CDC* dc, int effect, const RECT& rect, COLORREF colorBegin, COLORREF colorMid,
                              COLORREF colorEnd, BYTE granularity, BYTE blend)
{
    if (!dc || !dc->GetSafeHdc()) return;
    // Halves round down, so with an odd size the right or bottom half gets the extra pixel. They
    // are computed in 64 bits so that extreme coordinates cannot overflow.
    const int halfWidth = static_cast<int>((static_cast<std::int64_t>(rect.right) - rect.left) / 2);
    const int halfHeight = static_cast<int>((static_cast<std::int64_t>(rect.bottom) - rect.top) / 2);
    const RECT left{rect.left, rect.top, rect.left + halfWidth, rect.bottom};
    const RECT right{rect.left + halfWidth, rect.top, rect.right, rect.bottom};
    const RECT top{rect.left, rect.top, rect.right, rect.top + halfHeight};
    const RECT bottom{rect.left, rect.top + halfHeight, rect.right, rect.bottom};
    switch (effect) {
    case EFFECT_HGRADIENT:
        FillGradient(dc, rect, colorBegin, colorEnd, TRUE);
        return;
    case EFFECT_VGRADIENT:
        FillGradient(dc, rect, colorBegin, colorEnd, FALSE);
        return;
    // Centre gradients go begin, end, begin and meet at the end colour in the middle.
    case EFFECT_HCGRADIENT:
        FillGradient(dc, left, colorBegin, colorEnd, TRUE);
        FillGradient(dc, right, colorEnd, colorBegin, TRUE);
        return;
    case EFFECT_VCGRADIENT:
        FillGradient(dc, top, colorBegin, colorEnd, FALSE);
        FillGradient(dc, bottom, colorEnd, colorBegin, FALSE);
        return;
    // Three-colour gradients go from begin to middle over the first half and from middle to end
    // over the second.
    case EFFECT_3HGRADIENT:
        FillGradient(dc, left, colorBegin, colorMid, TRUE);
        FillGradient(dc, right, colorMid, colorEnd, TRUE);
        return;
    case EFFECT_3VGRADIENT:
        FillGradient(dc, top, colorBegin, colorMid, FALSE);
        FillGradient(dc, bottom, colorMid, colorEnd, FALSE);
        return;
    default:
        break;
    }
    // Pattern effects try the DC's own pixels first, then an 8-bit DIB drawn through its palette.
    // Each attempt that gets as far as making indexes advances the noise generator.
    if (effect >= EFFECT_NOISE && effect <= EFFECT_METAL) {
        if (FillEffectPixels(dc, effect, rect, colorBegin, colorMid, colorEnd, granularity, blend)) return;
        if (MakeEffectDib(rect, effect, granularity, blend, colorBegin, colorMid, colorEnd)) {
            m_dib.Draw(dc, rect.left, rect.top);
            return;
        }
        // An empty rectangle has nothing to fill; an oversized one, or one
        // that finds no memory, falls back to the solid fill below.
    }
    // Any other effect code, and any pattern fill that could not be made, becomes a solid fill in
    // the begin colour.
    CBrush brush(colorBegin);
    dc->FillRect(&rect, &brush);
}

namespace {

// Effect rectangles of 1 to kMaxEffectSize pixels either way; false for others.
bool EffectSize(const RECT& rect, int& width, int& height)
{
    const std::int64_t w64 = static_cast<std::int64_t>(rect.right) - rect.left;
    const std::int64_t h64 = static_cast<std::int64_t>(rect.bottom) - rect.top;
    // Sizes are taken in 64 bits so that a rectangle spanning most of the int range cannot
    // overflow; a zero or negative size fails.
    if (w64 < 1 || h64 < 1 || w64 > kMaxEffectSize || h64 > kMaxEffectSize) return false;
    width = static_cast<int>(w64);
    height = static_cast<int>(h64);
    return true;
}

// The 256 colours of an effect: from the end colour through the middle one
// to the begin colour, then blended towards the begin colour.
void SetEffectPalette(CDib& dib, COLORREF colorBegin, COLORREF colorMid, COLORREF colorEnd, BYTE blend)
{
    // Indexes 0..128 run from the end colour to the middle one, and index 0 is exactly the end
    // colour.
    for (int i = 0; i <= 128; ++i) {
        const auto c = [i](int end, int mid) { return static_cast<BYTE>((end * (128 - i) + mid * i) / 128); };
        dib.SetPaletteColor(i, c(GetRValue(colorEnd), GetRValue(colorMid)), c(GetGValue(colorEnd), GetGValue(colorMid)),
                            c(GetBValue(colorEnd), GetBValue(colorMid)));
    }
    // Indexes 128..255 run from the middle colour to the begin colour, and 255 is exactly begin.
    // Index 128 is written twice and keeps this loop's value, (mid * 127 + begin) / 128.
    for (int i = 1; i <= 128; ++i) {
        const auto c = [i](int mid, int begin) { return static_cast<BYTE>((mid * (128 - i) + begin * i) / 128); };
        dib.SetPaletteColor(127 + i, c(GetRValue(colorMid), GetRValue(colorBegin)),
                            c(GetGValue(colorMid), GetGValue(colorBegin)), c(GetBValue(colorMid), GetBValue(colorBegin)));
    }
    dib.BlendPalette(colorBegin, blend);
}

}  // namespace

BOOL CDrawManager::MakeEffectDib(const RECT& rect, int effect, BYTE granularity, BYTE blend, COLORREF colorBegin,
                                 COLORREF colorMid, COLORREF colorEnd)
{
    // Only the pattern effects have indexes; gradient codes return FALSE.
    if (effect < EFFECT_NOISE || effect > EFFECT_METAL) return FALSE;
    int W = 0;
    int H = 0;
    // The DIB is kept in m_dib so that FillEffect can draw it after this returns. A bad size or a
    // failed Create leaves the solid fill to the caller.
    if (!EffectSize(rect, W, H) || !m_dib.Create(W, H, 8)) return FALSE;
    SetEffectPalette(m_dib, colorBegin, colorMid, colorEnd, blend);
    // DIB rows are GetLineWidth bytes apart, padded past W where needed, and MakeEffectIndexes
    // takes that as its stride.
    MakeEffectIndexes(m_dib.GetBits(), m_dib.GetLineWidth(), W, H, effect, granularity);
    return TRUE;
}

const std::uint32_t* CDrawManager::EffectColors(COLORREF colorBegin, COLORREF colorMid, COLORREF colorEnd, BYTE blend)
{
    EffectPalette& p = m_effectPalette;
    // The 256 pixel values are cached on the manager and rebuilt only when a colour or the blend
    // changes, so many equal cells cost one palette.
    if (!p.valid || p.begin != colorBegin || p.mid != colorMid || p.end != colorEnd || p.blend != blend) {
        CDib dib;
        // The 1 x 1 DIB exists only to run SetEffectPalette and read back the palette it leaves.
        // If it cannot be made, the result is null.
        if (!dib.Create(1, 1, 8)) return nullptr;
        SetEffectPalette(dib, colorBegin, colorMid, colorEnd, blend);
        const RGBQUAD* palette = dib.GetPalette();
        // Packed as 0x00RRGGBB with alpha 0, as the DC's pixels are laid out; the caller ORs in
        // the opaque bits.
        for (int i = 0; i < 256; ++i)
            p.pixels[static_cast<std::size_t>(i)] =
                palette[i].rgbBlue | (palette[i].rgbGreen << 8) | (static_cast<std::uint32_t>(palette[i].rgbRed) << 16);
        p.begin = colorBegin;
        p.mid = colorMid;
        p.end = colorEnd;
        p.blend = blend;
        p.valid = true;
    }
    return p.pixels.data();
}

QV_WIDE_VECTOR_CLONES bool CDrawManager::FillEffectPixels(CDC* dc, int effect, const RECT& rect, COLORREF colorBegin,
                                                          COLORREF colorMid, COLORREF colorEnd, BYTE granularity,
                                                          BYTE blend)
{
    // Straight into the DC's pixels where the whole rectangle may be written;
    // the same pixels as the 8-bit surface drawn through its palette.
    platform::DcPixels pixels;
    int W = 0;
    int H = 0;
    // Returns false, leaving the caller to fall back, when the size is out of range or the DC's
    // pixels cannot be reached.
    if (!EffectSize(rect, W, H) || !platform::GetDcPixels(dc->GetSafeHdc(), pixels)) return false;
    const std::int64_t left = std::int64_t{rect.left} + pixels.offset.x();
    const std::int64_t top = std::int64_t{rect.top} + pixels.offset.y();
    // The rectangle, moved by the DC's offset into pixel coordinates, must lie wholly inside the
    // pixel buffer.
    if (left < 0 || top < 0 || left + W > pixels.width || top + H > pixels.height) return false;
    const QRect target(static_cast<int>(left), static_cast<int>(top), W, H);
    // With a clip region, every target pixel must be inside it; a partly clipped fill falls back
    // instead of writing past the clip.
    if (pixels.clip && (*pixels.clip & target) != QRegion(target)) return false;
    const std::uint32_t* colors = EffectColors(colorBegin, colorMid, colorEnd, blend);
    if (!colors) return false;
    const std::size_t count = static_cast<std::size_t>(W) * static_cast<std::size_t>(H);
    // The index buffer only grows, so repeated fills reuse it. Here the indexes are packed W bytes
    // per row, without padding.
    if (m_effectIndexes.size() < count) m_effectIndexes.resize(count);
    // The metal strokes go onto zeros, as on a new surface.
    if (effect == EFFECT_METAL) std::fill_n(m_effectIndexes.begin(), count, BYTE{0});
    MakeEffectIndexes(m_effectIndexes.data(), W, W, H, effect, granularity);
    // In a local: through the pixel pointer every store could change it.
    const std::uint32_t opaque = pixels.opaque;
    for (int row = 0; row < H; ++row) {
        // Rows are made from the bottom up.
        const BYTE* in = m_effectIndexes.data() + static_cast<std::size_t>(H - 1 - row) * static_cast<std::size_t>(W);
        // Index row H - 1 - row goes to pixel row row, so the bottom-up rows come out the right
        // way up.
        std::uint32_t* out = pixels.Row(target.top() + row) + target.left();
        for (int x = 0; x < W; ++x) out[x] = colors[in[x]] | opaque;
    }
    platform::NoteDcDrawn(dc->GetSafeHdc(), target);
    return true;
}

QV_WIDE_VECTOR_CLONES void CDrawManager::MakeEffectIndexes(BYTE* bits, int line, int W, int H, int effect,
                                                           BYTE granularity)
{
    // The generator works on a copy, put back at the end: through the pixel
    // pointer every store could be its state, which would be read anew for
    // every pixel.
    htmltip::NoiseGenerator noiseState = m_noise;
    // g is the granularity. It sets the noise amplitude and the margin lo..hi that the shade terms
    // keep from 0 and 255: with g = 10, lo is 10 and hi is 245.
    const int g = granularity;
    // Noise values are divided so that kMax scales to about 2 * g, and subtracting g below centres
    // them on 0. With g = 0 the divisor is kMax itself.
    const int divisor = NoiseGenerator::kMax / (g != 0 ? 2 * g : 1);
    const int lo = g;
    const int hi = 255 - g;
    // r / divisor for r below 2^15 as a multiply and shift (exact there):
    // the division per pixel is what the effects spend most on.
    const float inverse = htmltip::NoiseInverse(divisor);
    // The noise of a row: the next W values, scaled and less the granularity.
    std::vector<int> rowNoise(static_cast<std::size_t>(W));
    // Every row draws W fresh values, so the noise depends on W and on how many rows came before.
    const auto nextRow = [&] {
        noiseState.Fill(rowNoise.data(), W);
        for (int& v : rowNoise) v = htmltip::NoiseQuotient(v, inverse) - g;
        return rowNoise.data();
    };
    // Row y counts from the bottom row as stored; every value wraps to 8 bits.
    const auto at = [&](int x, int y) -> BYTE& {
        return bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(line) + static_cast<std::size_t>(x)];
    };
    // The BYTE cast wraps: 256 is stored as 0 and -1 as 255.
    const auto put = [&](int x, int y, int value) { at(x, y) = static_cast<BYTE>(value); };
    // The cubic bump profile of a position t in -127..128.
    const auto cube = [](int t) { return t * t * t / 128 / 128; };
    // Scales the cube by factor / 128 around 128: with g = 10 the factor is 118, and t = 128 gives
    // 246.
    const auto bump = [&](int t, int factor) { return (factor * cube(t)) / 128 + 128; };
    // Rows run from t = -127 at y = 0 up to nearly 128 at the last row.
    const auto rowBump = [&](int y, int factor) { return bump((y * 255) / H - 127, factor); };
    // A term of each column, worked out once rather than on every row.
    const auto columnTerm = [W](auto term) {
        std::vector<int> column(static_cast<std::size_t>(W));
        for (int x = 0; x < W; ++x) column[static_cast<std::size_t>(x)] = term(x);
        return column;
    };
    // Columns run the other way: t = 128 at x = 0, falling towards -127 at the right edge.
    const auto columnBump = [&](int x, int factor) { return bump(((W - x) * 255) / W - 127, factor); };

    switch (effect) {
    case EFFECT_NOISE:
        // Plain noise around the middle index 128.
        for (int y = 0; y < H; ++y) {
            const int* noise = nextRow();
            for (int x = 0; x < W; ++x) put(x, y, 128 + noise[x]);
        }
        break;
    case EFFECT_DIAGSHADE: {
        // Row and column each span half the range, so before noise their sum stays within lo..hi.
        // With g = 10, d is 117 and the corner x = 0, y = H - 1 comes to about 10 + 116 + 117 =
        // 243.
        const int d = (hi - lo) / 2;
        const std::vector<int> column = columnTerm([&](int x) { return ((W - x) * d) / W; });
        for (int y = 0; y < H; ++y) {
            const int row = (d * y) / H + lo;
            const int* noise = nextRow();
            for (int x = 0; x < W; ++x) put(x, y, row + column[x] + noise[x]);
        }
        break;
    }
    // Shade that rises row by row from lo at the first stored row towards hi.
    case EFFECT_HSHADE: {
        const int d = hi - lo;
        for (int y = 0; y < H; ++y) {
            const int row = (d * y) / H + lo;
            const int* noise = nextRow();
            for (int x = 0; x < W; ++x) put(x, y, row + noise[x]);
        }
        break;
    }
    // Shade that falls column by column from hi at x = 0 towards lo.
    case EFFECT_VSHADE: {
        const int d = hi - lo;
        const std::vector<int> column = columnTerm([&](int x) { return ((W - x) * d) / W + lo; });
        for (int y = 0; y < H; ++y) {
            const int* noise = nextRow();
            for (int x = 0; x < W; ++x) put(x, y, column[x] + noise[x]);
        }
        break;
    }
    // The bump's factor shrinks as the granularity grows, which leaves room for the noise.
    case EFFECT_HBUMP:
        for (int y = 0; y < H; ++y) {
            const int value = rowBump(y, 128 - g);
            const int* noise = nextRow();
            for (int x = 0; x < W; ++x) put(x, y, value + noise[x]);
        }
        break;
    case EFFECT_VBUMP: {
        const std::vector<int> column = columnTerm([&](int x) { return columnBump(x, 128 - g); });
        for (int y = 0; y < H; ++y) {
            const int* noise = nextRow();
            for (int x = 0; x < W; ++x) put(x, y, column[x] + noise[x]);
        }
        break;
    }
    // Both profiles are summed, scaled once, and held within lo..hi before the noise is added.
    case EFFECT_SOFTBUMP: {
        const std::vector<int> column = columnTerm([&](int x) { return cube(((W - x) * 255) / W - 127); });
        for (int y = 0; y < H; ++y) {
            const int cy = cube((y * 255) / H - 127);
            const int* noise = nextRow();
            for (int x = 0; x < W; ++x) {
                int value = ((128 - g) * (cy + column[x])) / 128 + 128;
                // Not std::clamp: a granularity above 127 puts lo above hi.
                if (value < lo) value = lo;
                if (value > hi) value = hi;
                put(x, y, value + noise[x]);
            }
        }
        break;
    }
    case EFFECT_HARDBUMP: {
        for (int y = 0; y < H; ++y) {
            // The factor falls by 2 * g, twice as fast as in the other bumps.
            const int value = rowBump(y, 128 - 2 * g);
            const int* noise = nextRow();
            for (int x = 0; x < W; ++x) put(x, y, value + noise[x]);
        }
        // The bevel is W / 6 wide (at most 16). A surface narrower than 6
        // has none, and a height of 1 gives the curve a divisor of 1, so
        // neither divides by zero; 64-bit products keep tall surfaces exact.
        const int m = std::min(W / 6, 16);
        const std::int64_t d = std::max<std::int64_t>(static_cast<std::int64_t>(H) * H / 4, 1);
        if (m > 0) {
            for (int y = 0; y < H; ++y) {
                const std::int64_t dy = y - H / 2;
                // k is the half-width of the flat middle at row y. It is W / 2 - m on the centre
                // row and grows to about W / 2 at the top and bottom, which rounds the bevel. With
                // W = 60 and H = 40: m = 10, d = 400, and at y = 20 k is 20, so x > 50 gets the
                // right bevel and x < 10 the left.
                const std::int64_t k = (W / 2 - m) + (dy * dy * m) / d;
                for (int x = 0; x < W; ++x) {
                    const std::int64_t dx = x - W / 2;
                    if (dx > k) {
                        // The right bevel falls by 128 / m per pixel towards lo at the edge: with
                        // lo = 10 and m = 10, x = 55 gets 10 + 5 * 128 / 10 = 74.
                        put(x, y, lo + ((W - x) * 128) / m);
                    } else if (dx + k < 0) {
                        // The left bevel falls from hi by 128 / m per pixel away from the left
                        // edge: with hi = 245 and m = 10, x = 9 gets 130.
                        put(x, y, hi - (x * 128) / m);
                    }
                }
            }
        }
        // Noise goes on last, over the bevel as well as the bump.
        for (int y = 0; y < H; ++y) {
            const int* noise = nextRow();
            for (int x = 0; x < W; ++x) put(x, y, at(x, y) + noise[x]);
        }
        break;
    }
    case EFFECT_METAL: {
        // Strokes are at most half the shorter side long.
        const int shortest = std::min(W, H);
        // Rows counted from the top, as a surface's pixels are set.
        const auto setIndex = [&](int x, int y, BYTE value) {
            if (x >= 0 && x < W && y >= 0 && y < H) at(x, H - 1 - y) = value;
        };
        // 200 diagonal strokes, each with a random place, length and low index below about 40.
        // Each stroke has two arms: one going down and left from (x0, y0), and one starting from
        // the place mirrored across the width and going up and right.
        for (int stroke = 0; stroke < 200; ++stroke) {
            // A stroke takes four draws in this order, so reordering them changes every stroke.
            const int x0 = noiseState.Next() / (NoiseGenerator::kMax / W);
            const int y0 = noiseState.Next() / (NoiseGenerator::kMax / H);
            const int length = (noiseState.Next() / (NoiseGenerator::kMax / shortest)) / 2;
            const auto value = static_cast<BYTE>(noiseState.Next() / (NoiseGenerator::kMax / 40));
            for (int i = 0; i < length; ++i) {
                if (x0 - i > 0 && y0 + i < H) setIndex(x0 - i, y0 + i, value);
                if (x0 + i < W && y0 - i > 0) setIndex(W - x0 + i, y0 - i, value);
            }
        }
        // The two gradient terms each span half of what is left after the strokes' 40. Noise plus
        // g lies in about 0..2g, so the sum does not drop below stroke plus gradient.
        const int d = (hi - lo - 40) / 2;
        for (int y = 0; y < H; ++y) {
            const int* noise = nextRow();
            for (int x = 0; x < W; ++x) put(x, y, at(x, y) + (d * y) / H + ((W - x) * d) / W + noise[x] + g);
        }
        break;
    }
    default:
        break;
    }
    // The advanced state is written back, so the next fill continues the sequence instead of
    // repeating it.
    m_noise = noiseState;
}

void CDrawManager::MultipleCopy(CDC* dc, int x, int y, int width, int height, CDC* sourceDc, int sourceX, int sourceY,
                                int tileWidth, int tileHeight)
{
    // Empty sizes or tiles copy nothing; a zero tile would never advance the loops.
    if (!dc || !sourceDc || tileWidth <= 0 || tileHeight <= 0 || width <= 0 || height <= 0) return;
    // 64-bit counters keep the tile steps from overflowing near INT_MAX.
    for (std::int64_t ty = 0; ty < height; ty += tileHeight) {
        const int h = static_cast<int>(std::min<std::int64_t>(tileHeight, height - ty));
        for (std::int64_t tx = 0; tx < width; tx += tileWidth) {
            // Tiles at the right and bottom are cut to what remains: a width of 100 with tiles of
            // 30 copies 30, 30, 30 and 10.
            const int w = static_cast<int>(std::min<std::int64_t>(tileWidth, width - tx));
            dc->BitBlt(static_cast<int>(x + tx), static_cast<int>(y + ty), w, h, sourceDc, sourceX, sourceY, SRCCOPY);
        }
    }
}

// ------------------------------------------------------------------ images

void CDrawManager::DrawBitmap(CDC* dc, int x, int y, int cx, int cy, HBITMAP bitmap, BOOL useTransparent,
                              COLORREF transparentColor, DWORD flags, BOOL shadow, int shadowDx, int shadowDy,
                              int blurX, int blurY, COLORREF fillColor)
{
    // Cleared first so that a flag left by an earlier image cannot choose the alpha path;
    // CreateImageEffect raises it again.
    m_imageHasAlpha = false;
    if (!dc || !dc->GetSafeHdc() || !bitmap || cx <= 0 || cy <= 0) return;
    const CSize size = GetBitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0) return;
    ScreenDc screen;
    // The source is scaled, or copied when the sizes match, into a screen-compatible bitmap of the
    // target size, so every effect works on cx x cy pixels.
    ScopedBitmap scaled(::CreateCompatibleBitmap(screen.Get(), cx, cy));
    {
        SelectedDc from(screen.Get(), bitmap);
        SelectedDc to(screen.Get(), scaled.Get());
        if (!from || !to) return;
        if (size.cx != cx || size.cy != cy) {
            ::StretchBlt(to.Get(), 0, 0, cx, cy, from.Get(), 0, 0, size.cx, size.cy, SRCCOPY);
        } else {
            ::BitBlt(to.Get(), 0, 0, cx, cy, from.Get(), 0, 0, SRCCOPY);
        }
    }
    // Converted to pixel layout, because CreateImageEffect compares it with raw pixels.
    const DWORD transparent = PixelFromColor(transparentColor);
    // The mask: image pixels become the white fill and then, inverted, black; clear pixels go from
    // black to white. ANDing it keeps the background only where the image is clear.
    ScopedBitmap mask(CreateImageEffect(scaled.Get(), cx, cy, IMAGE_EFFECT_MONOCHROME | IMAGE_EFFECT_INVERT,
                                        useTransparent, transparent, RGB(255, 255, 255)));
    // The image keeps its clear pixels black, so ORing it over the masked background leaves the
    // background showing there.
    ScopedBitmap image(CreateImageEffect(scaled.Get(), cx, cy, flags, useTransparent, transparent, fillColor));
    if (!mask || !image) return;

    if (shadow) {
        // With a shadow effect flag, the shadow is drawn at the offset beneath the image. Without
        // one, the offset moves the image itself.
        if (flags & (IMAGE_EFFECT_SHADOW | IMAGE_EFFECT_SOFT_SHADOW)) {
            // The shadow mask is the image's shape in the fill colour on white: after inversion,
            // image pixels carry the fill and clear pixels are white, which the shadow map reads
            // as no darkening.
            ScopedBitmap shadowMask(CreateImageEffect(scaled.Get(), cx, cy, IMAGE_EFFECT_MONOCHROME | IMAGE_EFFECT_INVERT,
                                                      useTransparent, transparent, InvertColor(fillColor)));
            DrawShadow(dc, x + shadowDx, y + shadowDy, cx, cy, shadowMask.Get(),
                       (flags & IMAGE_EFFECT_SOFT_SHADOW) ? TRUE : FALSE, blurX, blurY);
        } else {
            x += shadowDx;
            y += shadowDy;
        }
    }
    SelectedDc imageDc(screen.Get(), image.Get());
    if (!imageDc) return;
    // Any alpha byte seen while the images above were made chooses per-pixel blending; otherwise
    // mask and image are combined by AND, then OR.
    if (m_imageHasAlpha) {
        AlphaChannelBitmap(dc, x, y, cx, cy, CDC::FromHandle(imageDc.Get()), 0, 0);
    } else {
        SelectedDc maskDc(screen.Get(), mask.Get());
        if (!maskDc) return;
        ::BitBlt(dc->GetSafeHdc(), x, y, cx, cy, maskDc.Get(), 0, 0, SRCAND);
        ::BitBlt(dc->GetSafeHdc(), x, y, cx, cy, imageDc.Get(), 0, 0, SRCPAINT);
    }
}

void CDrawManager::DrawIcon(CDC* dc, int x, int y, int cx, int cy, HICON icon, DWORD flags, BOOL shadow,
                            int shadowDx, int shadowDy, int blurX, int blurY, COLORREF fillColor)
{
    m_imageHasAlpha = false;
    if (!dc || !dc->GetSafeHdc() || !icon || cx <= 0 || cy <= 0) return;
    const CSize own = GetIconSize(icon);
    // A copy even at the same size, so that ScopedIcon always owns and destroys what it holds.
    ScopedIcon sized(own.cx == cx && own.cy == cy ? ::CopyIcon(icon) : StretchIcon(icon, cx, cy));
    if (!sized.Get()) return;
    IconBitmaps bitmaps(sized.Get());
    if (!bitmaps.ok || !bitmaps.info.hbmMask) return;
    // An icon with no colour bitmap is drawn from its mask, where white is clear; a colour icon
    // treats black as clear.
    const bool monochrome = (flags & IMAGE_EFFECT_MONOCHROME) || !bitmaps.info.hbmColor;
    ScopedBitmap image(monochrome ? CreateImageEffect(bitmaps.info.hbmMask, cx, cy, flags, TRUE, kWhitePixel, fillColor)
                                  : CreateImageEffect(bitmaps.info.hbmColor, cx, cy, flags, TRUE, 0, fillColor));
    if (!image) return;

    if (shadow) {
        if (flags & (IMAGE_EFFECT_SHADOW | IMAGE_EFFECT_SOFT_SHADOW)) {
            // Here the mask's white is clear and its black takes the fill colour after inversion.
            ScopedBitmap shadowMask(CreateImageEffect(bitmaps.info.hbmMask, cx, cy,
                                                      IMAGE_EFFECT_MONOCHROME | IMAGE_EFFECT_INVERT, TRUE, kWhitePixel,
                                                      InvertColor(fillColor)));
            DrawShadow(dc, x + shadowDx, y + shadowDy, cx, cy, shadowMask.Get(),
                       (flags & IMAGE_EFFECT_SOFT_SHADOW) ? TRUE : FALSE, blurX, blurY);
        } else {
            x += shadowDx;
            y += shadowDy;
        }
    }
    ScreenDc screen;
    SelectedDc imageDc(screen.Get(), image.Get());
    if (!imageDc) return;
    if (m_imageHasAlpha) {
        AlphaChannelBitmap(dc, x, y, cx, cy, CDC::FromHandle(imageDc.Get()), 0, 0);
        return;
    }
    // The blit uses the icon's own mask, not one made by CreateImageEffect.
    SelectedDc maskDc(screen.Get(), bitmaps.info.hbmMask);
    if (!maskDc) return;
    // The monochrome mask turns into black and white through the text and
    // background colours: both are set, so a coloured background cannot
    // tint the transparent part.
    const COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    const COLORREF oldBack = dc->SetBkColor(RGB(255, 255, 255));
    ::BitBlt(dc->GetSafeHdc(), x, y, cx, cy, maskDc.Get(), 0, 0, SRCAND);
    ::BitBlt(dc->GetSafeHdc(), x, y, cx, cy, imageDc.Get(), 0, 0, SRCPAINT);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
}

void CDrawManager::DrawImageList(CDC* dc, int x, int y, int cx, int cy, HBITMAP stripBitmap, int index,
                                 int cellWidth, int cellHeight, BOOL useTransparent, COLORREF transparentColor,
                                 DWORD flags, BOOL shadow, int shadowDx, int shadowDy, int blurX, int blurY,
                                 COLORREF fillColor)
{
    // The index counts cells left to right, then top to bottom. A partial last column or row of
    // the strip is ignored.
    if (!dc || !stripBitmap || cellWidth <= 0 || cellHeight <= 0 || index < 0) return;
    const CSize size = GetBitmapSize(stripBitmap);
    const int columns = size.cx / cellWidth;
    const int rows = size.cy / cellHeight;
    // A 64-bit product keeps a huge grid from overflowing; an index past the last whole cell draws
    // nothing.
    if (columns == 0 || rows == 0 || static_cast<std::int64_t>(index) >= static_cast<std::int64_t>(columns) * rows)
        return;
    ScreenDc screen;
    // With 16-pixel cells in a 64 x 32 strip there are 4 columns and 2 rows, so index 5 is copied
    // from (16, 16).
    ScopedBitmap cell(::CreateCompatibleBitmap(screen.Get(), cellWidth, cellHeight));
    {
        SelectedDc from(screen.Get(), stripBitmap);
        SelectedDc to(screen.Get(), cell.Get());
        if (!from || !to) return;
        ::BitBlt(to.Get(), 0, 0, cellWidth, cellHeight, from.Get(), (index % columns) * cellWidth,
                 (index / columns) * cellHeight, SRCCOPY);
    }
    // The cell is then drawn like any bitmap, scaled to cx x cy.
    DrawBitmap(dc, x, y, cx, cy, cell.Get(), useTransparent, transparentColor, flags, shadow, shadowDx, shadowDy, blurX,
               blurY, fillColor);
}

// ------------------------------------------------------------------ shadows and blending

void CDrawManager::DrawShadow(CDC* dc, int x, int y, int cx, int cy, HBITMAP maskBitmap, BOOL blurred, int blurX,
                              int blurY)
{
    std::vector<double> map;
    // The map holds one darkening factor per pixel, from 0 (black) to 1 (unchanged). Nothing is
    // drawn if it cannot be made.
    if (MakeShadowMap(dc, cx, cy, maskBitmap, map, blurred, blurX, blurY)) ApplyShadowMap(dc, x, y, cx, cy, map);
}

BOOL CDrawManager::MakeShadowMap(CDC* dc, int cx, int cy, HBITMAP maskBitmap, std::vector<double>& map, BOOL blurred,
                                 int blurX, int blurY)
{
    (void)dc;
    if (!maskBitmap || cx <= 0 || cy <= 0) return FALSE;
    const CSize maskSize = GetBitmapSize(maskBitmap);
    if (maskSize.cx <= 0 || maskSize.cy <= 0) return FALSE;
    ScreenDc screen;
    // The whole mask is copied into a 32-bit section, and only each pixel's low (blue) byte is
    // used as its value.
    htmltip::Section32 maskPixels(screen.Get(), maskSize.cx, maskSize.cy);
    SelectedDc mask(screen.Get(), maskBitmap);
    if (!maskPixels || !mask) return FALSE;
    ::BitBlt(maskPixels.Dc(), 0, 0, maskSize.cx, maskSize.cy, mask.Get(), 0, 0, SRCCOPY);
    ::GdiFlush();
    // Kept per thread and reused between shadows, resized each time to the mask's pixel count.
    thread_local std::vector<BYTE> low;
    low.resize(maskPixels.Count());
    const DWORD* source = maskPixels.Bits();
    for (std::size_t i = 0; i < low.size(); ++i) low[i] = static_cast<BYTE>(source[i] & 0xFF);
    // The map is sized to the shadow, not to the mask; MakeShadowSums covers any difference.
    map.resize(static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy));
    return MakeShadowSums(cx, cy, low.data(), maskSize.cx, maskSize.cy, blurred, blurX, blurY,
                          [&](int y, const std::int64_t* sums, std::int64_t divisor, bool) {
                              double* out = map.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(cx);
                              const auto scale = static_cast<double>(divisor);
                              // Each sum is divided by the total of an all-white window, so all
                              // white gives 1.0 and all black gives 0.
                              for (int x = 0; x < cx; ++x) out[x] = static_cast<double>(sums[x]) / scale;
                          });
}

BOOL CDrawManager::MakeShadowSums(int cx, int cy, const BYTE* mask, int maskWidth, int maskHeight, BOOL blurred,
                                  int blurX, int blurY, const ShadowRow& giveRow)
{
    if (!mask || cx <= 0 || cy <= 0 || maskWidth <= 0 || maskHeight <= 0) return FALSE;
    const std::size_t count = static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy);
    // A: the mask, shrunk by the blur window onto white when blurred
    // (nearest pixel, sampled at pixel centres).
    // Work buffers stay with the thread: a tip's shadow is made at every
    // showing, and fresh megabytes would cost more in page faults than the sums.
    thread_local std::vector<BYTE> a;
    thread_local std::vector<std::int32_t> across;
    thread_local std::vector<std::size_t> columns;
    // An image too small for the blur gets a smaller window; one pixel across
    // has no room for any and takes the plain shadow.
    if (blurred && (cx < 2 || cy < 2)) blurred = FALSE;
    thread_local std::vector<std::int64_t> down;
    // Without blur, the mask goes through row by row at divisor 255, cropped to the shadow size.
    // Columns and rows the mask does not reach give 0.
    if (!blurred) {
        down.assign(static_cast<std::size_t>(cx), 0);
        for (int y = 0; y < cy; ++y) {
            if (y < maskHeight) {
                const BYTE* in = mask + static_cast<std::size_t>(y) * static_cast<std::size_t>(maskWidth);
                for (int x = 0; x < std::min(cx, maskWidth); ++x) down[static_cast<std::size_t>(x)] = in[x];
            } else {
                std::fill(down.begin(), down.end(), 0);
            }
            // Without blur, no row is reported as equal to the one before.
            giveRow(y, down.data(), 255, false);
        }
        return TRUE;
    }
    blurX = FitBlur(blurX, cx);
    blurY = FitBlur(blurY, cy);
    // The blurred image starts all white. A border of about blurX / 2 and blurY / 2 pixels stays
    // white and the mask is shrunk into the w x h middle, so the shadow fades at its edges.
    a.assign(count, 255);
    const int w = cx - blurX;
    const int h = cy - blurY;
    columns.resize(static_cast<std::size_t>(std::max(w, 0)));
    // Each target column takes its source column sampled at its centre: a mask 10 wide shrunk to w
    // = 5 uses columns 1, 3, 5, 7 and 9.
    for (int i = 0; i < w; ++i)
        columns[static_cast<std::size_t>(i)] = static_cast<std::size_t>(((2LL * i + 1) * maskWidth) / (2LL * w));
    // A shape's rows are mostly alike (the body between its corners): a row
    // like the one before takes a copy of what was made for that one.
    const BYTE* lastIn = nullptr;
    for (int j = 0; j < h; ++j) {
        // Rows are sampled the same way as columns.
        const auto sy = static_cast<std::size_t>(((2LL * j + 1) * maskHeight) / (2LL * h));
        BYTE* row = a.data() + static_cast<std::size_t>(j + blurY / 2) * static_cast<std::size_t>(cx) + blurX / 2;
        const BYTE* in = mask + sy * static_cast<std::size_t>(maskWidth);
        // The previous target row lies cx bytes back in a, because the j rows are consecutive.
        if (lastIn && (in == lastIn || std::memcmp(in, lastIn, static_cast<std::size_t>(maskWidth)) == 0)) {
            std::memcpy(row, row - cx, static_cast<std::size_t>(std::max(w, 0)));
        } else {
            for (int i = 0; i < w; ++i) row[i] = in[columns[static_cast<std::size_t>(i)]];
        }
        lastIn = in;
    }

    // Box sums with 255 outside the image, by running sums so the cost does
    // not grow with the window; first along the rows, then down the columns,
    // a row at a time so that memory is read in order.
    const int ox = blurX / 2;
    const int oy = blurY / 2;
    // There are ph padded rows: blurY / 2 white rows above the image and blurY - 1 - blurY / 2
    // below, so every output row has a full window.
    const int ph = cy + blurY - 1;
    // Horizontal sums: padded row r (image row r - oy), columns x .. x + blurX - 1
    // of the padded row (image columns x - ox ..). A row sum is at most blurX * 255.
    across.resize(static_cast<std::size_t>(cx) * static_cast<std::size_t>(ph));
    // The padded row: white, the image row at ox, white again (one more
    // than the last window needs, so the running sum needs no test).
    thread_local std::vector<BYTE> padded;
    padded.assign(static_cast<std::size_t>(cx) + static_cast<std::size_t>(blurX), 255);
    // Rows alike in content share a class (runs of equal rows only), so that
    // equal classes mean equal rows and everything between them equal too.
    thread_local std::vector<int> rowClass;
    rowClass.resize(static_cast<std::size_t>(ph));
    thread_local std::vector<BYTE> white;
    white.assign(static_cast<std::size_t>(cx), 255);
    const BYTE* lastRow = nullptr;
    for (int r = 0; r < ph; ++r) {
        std::int32_t* out = across.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(cx);
        const int y = r - oy;
        const BYTE* image =
            y < 0 || y >= cy ? white.data() : a.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(cx);
        // A row equal to the one before copies its sums and inherits its class, so the white rows
        // above and below collapse into one class each.
        if (lastRow && (image == lastRow || std::memcmp(image, lastRow, static_cast<std::size_t>(cx)) == 0)) {
            std::memcpy(out, out - cx, static_cast<std::size_t>(cx) * sizeof(std::int32_t));
            rowClass[static_cast<std::size_t>(r)] = rowClass[static_cast<std::size_t>(r) - 1];
            lastRow = image;
            continue;
        }
        // A new class is named by its first padded row, so class numbers grow with r.
        rowClass[static_cast<std::size_t>(r)] = r;
        lastRow = image;
        if (y < 0 || y >= cy) {
            // All-white rows need no running sum.
            std::fill(out, out + cx, blurX * 255);
            continue;
        }
        std::memcpy(padded.data() + ox, image, static_cast<std::size_t>(cx));
        const BYTE* in = padded.data();
        std::int32_t sum = 0;
        // A running sum over the window gives out[x] = in[x] + ... + in[x + blurX - 1]. With blurX
        // 3 on a row 255, 0, 0, padded by one white on each side, the sums are 510, 255, 255.
        for (int i = 0; i < blurX; ++i) sum += in[i];
        for (int x = 0; x < cx; ++x) {
            out[x] = sum;
            sum += in[x + blurX] - in[x];
        }
    }
    // The largest possible sum is a window of white, so dividing by it gives 0..1.
    const std::int64_t divisor = static_cast<std::int64_t>(blurX) * blurY * 255;
    down.assign(static_cast<std::size_t>(cx), 0);
    // The first window covers padded rows 0..blurY - 1, centred on image row 0.
    for (int i = 0; i < blurY; ++i) {
        const std::int32_t* row = across.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(cx);
        for (int x = 0; x < cx; ++x) down[static_cast<std::size_t>(x)] += row[x];
    }
    bool same = false;
    for (int y = 0; y < cy; ++y) {
        giveRow(y, down.data(), divisor, same);
        // Where the row entering the window equals the one leaving it the
        // sums stay as they are.
        same = y + blurY < ph && rowClass[static_cast<std::size_t>(y + blurY)] == rowClass[static_cast<std::size_t>(y)];
        // Equal classes at both ends mean every row between them is equal, so the leaving row
        // matches the entering one and the sums carry over unchanged; the callback learns this
        // through same.
        if (y + blurY < ph && !same) {
            const std::int32_t* enter = across.data() + static_cast<std::size_t>(y + blurY) * static_cast<std::size_t>(cx);
            const std::int32_t* leave = across.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(cx);
            for (int x = 0; x < cx; ++x) down[static_cast<std::size_t>(x)] += enter[x] - leave[x];
        }
    }
    return TRUE;
}

void CDrawManager::ApplyShadowMap(CDC* dc, int x, int y, int cx, int cy, const std::vector<double>& map)
{
    if (!dc || !dc->GetSafeHdc() || cx <= 0 || cy <= 0) return;
    // A map shorter than the area draws nothing rather than reading past its end.
    if (map.size() < static_cast<std::size_t>(cx) * static_cast<std::size_t>(cy)) return;
    // The DC's pixels under the area are copied out, each darkened by its map factor, and copied
    // back.
    htmltip::Section32 b(dc->GetSafeHdc(), cx, cy);
    if (!b) return;
    ::BitBlt(b.Dc(), 0, 0, cx, cy, dc->GetSafeHdc(), x, y, SRCCOPY);
    ::GdiFlush();
    DWORD* pixels = b.Bits();
    for (std::size_t i = 0, n = b.Count(); i < n; ++i) pixels[i] = DarkenColor(pixels[i], map[i]);
    ::BitBlt(dc->GetSafeHdc(), x, y, cx, cy, b.Dc(), 0, 0, SRCCOPY);
}

void CDrawManager::AlphaBlendBitmap(CDC* dc, int x, int y, int cx, int cy, CDC* sourceDc, int sourceX, int sourceY,
                                    int percent)
{
    if (!dc || !sourceDc || !dc->GetSafeHdc() || !sourceDc->GetSafeHdc() || cx <= 0 || cy <= 0) return;
    // Full strength is a plain copy and zero draws nothing; neither needs sections.
    if (percent >= 100) {
        dc->BitBlt(x, y, cx, cy, sourceDc, sourceX, sourceY, SRCCOPY);
        return;
    }
    if (percent <= 0) return;
    htmltip::Section32 source(dc->GetSafeHdc(), cx, cy);
    htmltip::Section32 target(dc->GetSafeHdc(), cx, cy);
    if (!source || !target) return;
    ::BitBlt(source.Dc(), 0, 0, cx, cy, sourceDc->GetSafeHdc(), sourceX, sourceY, SRCCOPY);
    ::BitBlt(target.Dc(), 0, 0, cx, cy, dc->GetSafeHdc(), x, y, SRCCOPY);
    ::GdiFlush();
    // A real fraction: in integers every percent below 100 would be 0.
    const double f = percent / 100.0;
    const DWORD* s = source.Bits();
    DWORD* t = target.Bits();
    // With percent 30, f is 0.3: a source channel of 200 over a target of 100 gives 60 + 70 = 130.
    for (std::size_t i = 0, n = target.Count(); i < n; ++i) t[i] = MixColors(s[i], f, t[i], 1.0 - f);
    ::BitBlt(dc->GetSafeHdc(), x, y, cx, cy, target.Dc(), 0, 0, SRCCOPY);
}

namespace {

// The pixels of a w x h area at a logical point, when every one of them may
// be written; null otherwise.
std::uint32_t* WritableArea(const platform::DcPixels& pixels, int x, int y, int w, int h, QRect& area)
{
    const std::int64_t left = std::int64_t{x} + pixels.offset.x();
    const std::int64_t top = std::int64_t{y} + pixels.offset.y();
    if (left < 0 || top < 0 || left + w > pixels.width || top + h > pixels.height) return nullptr;
    area = QRect(static_cast<int>(left), static_cast<int>(top), w, h);
    if (pixels.clip && (*pixels.clip & area) != QRegion(area)) return nullptr;
    // area is in pixel coordinates; the returned pointer is its first pixel, with rows stride
    // apart.
    return pixels.Row(area.top()) + area.left();
}

}  // namespace

bool CDrawManager::AlphaChannelInPlace(CDC* dc, int x, int y, int cx, int cy, CDC* sourceDc, int sourceX, int sourceY)
{
    // Source and target read and written where they lie: the same pixels as
    // copying both out, mixing and copying the result back. Only a source
    // whose alpha bytes are its own (a section) can be read so.
    platform::DcPixels target;
    platform::DcPixels source;
    if (!platform::GetDcPixels(dc->GetSafeHdc(), target) || !platform::GetDcPixels(sourceDc->GetSafeHdc(), source) ||
        source.opaque != 0 || source.clip)
        return false;
    QRect area;
    QRect from;
    std::uint32_t* out = WritableArea(target, x, y, cx, cy, area);
    const std::uint32_t* in = WritableArea(source, sourceX, sourceY, cx, cy, from);
    // Both areas must be wholly inside their buffers and unclipped, or the caller falls back to
    // sections.
    if (!out || !in) return false;
    for (int row = 0; row < cy; ++row) {
        const std::uint32_t* s = in + source.stride * row;
        std::uint32_t* t = out + target.stride * row;
        for (int col = 0; col < cx; ++col) {
            const std::uint32_t alpha = s[col] >> 24;
            // Wholly opaque and wholly clear pixels are most; the mix gives
            // them the source or the target exactly.
            std::uint32_t mixed;
            if (alpha == 255) {
                mixed = s[col] & 0x00FFFFFF;
            } else if (alpha == 0) {
                mixed = t[col] & 0x00FFFFFF;
            } else {
                // Alpha 128 weighs the source by about 0.502 and the target by the rest.
                const double a = static_cast<double>(alpha) / 255.0;
                mixed = MixColors(s[col], a, t[col], 1.0 - a);
            }
            // The target's opaque bits go back over the mixed colour.
            t[col] = mixed | target.opaque;
        }
    }
    platform::NoteDcDrawn(dc->GetSafeHdc(), area);
    return true;
}

void CDrawManager::AlphaChannelBitmap(CDC* dc, int x, int y, int cx, int cy, CDC* sourceDc, int sourceX, int sourceY)
{
    if (!dc || !sourceDc || !dc->GetSafeHdc() || !sourceDc->GetSafeHdc() || cx <= 0 || cy <= 0) return;
    if (AlphaChannelInPlace(dc, x, y, cx, cy, sourceDc, sourceX, sourceY)) return;
    htmltip::Section32 source(dc->GetSafeHdc(), cx, cy);
    htmltip::Section32 target(dc->GetSafeHdc(), cx, cy);
    if (!source || !target) return;
    ::BitBlt(source.Dc(), 0, 0, cx, cy, sourceDc->GetSafeHdc(), sourceX, sourceY, SRCCOPY);
    ::BitBlt(target.Dc(), 0, 0, cx, cy, dc->GetSafeHdc(), x, y, SRCCOPY);
    ::GdiFlush();
    const DWORD* s = source.Bits();
    DWORD* t = target.Bits();
    for (std::size_t i = 0, n = target.Count(); i < n; ++i) {
        // Each pixel's own alpha weighs source against target: 0 keeps the target and 255 takes
        // the source.
        const double a = static_cast<double>(s[i] >> 24) / 255.0;
        t[i] = MixColors(s[i], a, t[i], 1.0 - a);
    }
    ::BitBlt(dc->GetSafeHdc(), x, y, cx, cy, target.Dc(), 0, 0, SRCCOPY);
}

// ------------------------------------------------------------------ frames and lines

void CDrawManager::DrawRectangle(CDC* dc, const RECT& rect, COLORREF colorTopLeft, COLORREF colorBottomRight,
                                 int style, int width)
{
    DrawRectangle(dc, rect.left, rect.top, rect.right, rect.bottom, colorTopLeft, colorBottomRight, style, width);
}

bool CDrawManager::StoreFrame(CDC* dc, int left, int top, int right, int bottom, COLORREF colorTopLeft,
                              COLORREF colorBottomRight)
{
    // The four lines a thin solid pen draws below, in their order. Whether
    // the DC takes lines so is the same for all four: the first one tells.
    const HDC hdc = dc->GetSafeHdc();
    if (!platform::StoreThinLine(hdc, left, bottom, left, top, colorTopLeft)) return false;
    platform::StoreThinLine(hdc, left, top, right, top, colorTopLeft);
    platform::StoreThinLine(hdc, right, top, right, bottom, colorBottomRight);
    platform::StoreThinLine(hdc, right, bottom, left, bottom, colorBottomRight);
    dc->MoveTo(left, bottom);  // where the last line would have left the pen
    return true;
}

void CDrawManager::DrawRectangle(CDC* dc, int left, int top, int right, int bottom, COLORREF colorTopLeft,
                                 COLORREF colorBottomRight, int style, int width)
{
    // Style 0 means no frame, and so does a width below 1.
    if (!dc || !dc->GetSafeHdc() || style == 0 || width < 1) return;
    // Thin solid frames (a table has one per cell) without pens and their lines.
    if (width == 1 && style != kDoubleBorder && PenStyleOf(style) == PS_SOLID &&
        StoreFrame(dc, left, top, right, bottom, colorTopLeft, colorBottomRight))
        return;
    // Pen lines are centred on their path, so the path is inset by half the width: width 3 on
    // 0..10 draws along 1 and 9.
    const int h = width / 2;
    const int l = left + h;
    const int t = top + h;
    const int r = right - h;
    const int b = bottom - h;
    // A double border draws a second frame 2 * width further in.
    const int inset = 2 * width;
    const UINT penStyle = PenStyleOf(style);

    CPen pen(static_cast<int>(penStyle), width, colorTopLeft);
    CPen* old = dc->SelectObject(&pen);
    // The top-left pen goes from the bottom-left corner up and then right; the bottom-right pen
    // then goes down and back left.
    dc->MoveTo(l, b);
    dc->LineTo(l, t);
    dc->LineTo(r, t);
    if (style == kDoubleBorder) {
        dc->MoveTo(l + inset, b - inset);
        dc->LineTo(l + inset, t + inset);
        dc->LineTo(r - inset, t + inset);
    }
    // Destroyed only at function end, after the old pen is back in the DC, so neither pen is
    // selected when it is deleted.
    CPen other;
    // A second pen is made only when the colours differ; otherwise the first stays selected.
    if (colorBottomRight != colorTopLeft) {
        other.CreatePen(static_cast<int>(penStyle), width, colorBottomRight);
        dc->SelectObject(&other);
    }
    dc->MoveTo(r, t);
    dc->LineTo(r, b);
    dc->LineTo(l, b);
    if (style == kDoubleBorder) {
        dc->MoveTo(r - inset, t + inset);
        dc->LineTo(r - inset, b - inset);
        dc->LineTo(l + inset, b - inset);
    }
    dc->SelectObject(old);
}

void CDrawManager::DrawLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF color, int style, int width)
{
    if (!dc || !dc->GetSafeHdc() || style == 0 || width < 1) return;
    CPen pen(static_cast<int>(PenStyleOf(style)), width, color);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    if (style == kDoubleBorder) {
        // The second line of a double border is offset across the line: a horizontal line moves
        // down 2 * width, a vertical one moves right, and a diagonal moves both ways. Width 1 at y
        // = 5 adds a line at y = 7.
        const int dy = x1 == x2 ? 0 : 2 * width;
        const int dx = y1 == y2 ? 0 : 2 * width;
        dc->MoveTo(x1 + dx, y1 + dy);
        dc->LineTo(x2 + dx, y2 + dy);
    }
    dc->SelectObject(old);
}
