// Window, client and paint DCs through the window layer's provider, window
// shapes, and conversions of drawing objects for widgets.
#include "platform/ui/WindowSurface.h"

#include "platform/ui/GdiInternal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <malloc.h>

using namespace platform::gdi;

namespace {

// The installed provider, held as an atomic pointer that SetWindowSurfaceProvider swaps; the DC
// code loads it once per call and never deletes it.
std::atomic<platform::WindowSurfaceProvider*> g_provider{nullptr};

// Builds a window DC. With a provider that accepts the window, the DC draws into the provider's
// backing image, offset by its origin and clipped to its visible region. For the screen (null
// window) with no provider or screen image, it becomes an information DC with no pixels. Any other
// refusal returns a null handle. For paint DCs the PAINTSTRUCT gets the update rectangle, the
// erase flag and the new handle.
HDC MakeWindowDc(HWND window, platform::WindowDcKind kind, PAINTSTRUCT* paint)
{
    platform::WindowSurfaceProvider* provider = g_provider.load();
    platform::WindowSurface ws;
    // Acquire is only asked when a provider is installed; otherwise ws keeps its defaults (no
    // image, empty regions, erase false).
    const bool acquired = provider && provider->Acquire(window, kind, ws);
    auto dc = std::make_shared<DeviceContext>();
    dc->window = window;
    dc->kind = kind;
    if (acquired) {
        dc->surface = Surface::Wrap(ws.image);
        if (!dc->surface) {
            // A backing image that cannot be wrapped is handed straight back with an empty drawn
            // area, so each acquire the provider granted still gets its release.
            provider->Release(window, kind, QRect());
            return {};
        }
        dc->deviceOrigin = ws.origin;
        // An empty visible region means the whole image, so the DC's own default is kept then.
        if (!ws.visible.isEmpty()) dc->visible = ws.visible;
    } else if (!window) {
        // The screen without a screen image: a DC that measures but has no
        // pixels.
        dc->info = true;
    } else {
        return {};
    }
    SelectDefaults(*dc);
    if (paint) {
        paint->fErase = ws.erase ? TRUE : FALSE;
        paint->rcPaint = ws.paintRect;
    }
    // The handle exists only once AddDc has taken the DC, so hdc is written into the paint
    // structure last.
    const HDC h = AddDc(std::move(dc));
    if (paint) paint->hdc = h;
    return h;
}

}  // namespace

namespace platform {

// Returns the provider installed before, so a caller can put it back later. With null installed,
// later window DCs are refused, except the screen's information DC.
WindowSurfaceProvider* SetWindowSurfaceProvider(WindowSurfaceProvider* provider) { return g_provider.exchange(provider); }

// Alpha is read only for surfaces marked Exact and not packed, and only when some pixel has a
// nonzero top byte. A bitmap whose alpha bytes are all zero is read as opaque instead of fully
// transparent. The break leaves the row loop; the !alpha test then ends the outer loop.
QImage ImageFromBitmap(HBITMAP bitmap)
{
    auto bmp = LookupBitmap(bitmap);
    if (!bmp) return {};
    const Surface& s = *bmp->surface;
    bool alpha = false;
    if (s.alpha == Surface::Alpha::Exact && !s.packed)
        for (int y = 0; y < s.height && !alpha; ++y)
            for (int x = 0; x < s.width; ++x)
                if (s.Row32(y)[x] >> 24) {
                    alpha = true;
                    break;
                }
    QImage img = SurfaceToImage(s, alpha);
    return img.convertToFormat(QImage::Format_ARGB32);
}

QRegion RegionFromHandle(HRGN region)
{
    auto r = LookupRegion(region);
    return r ? r->region : QRegion();
}

QFont FontFromHandle(HFONT font)
{
    auto f = LookupFont(font);
    if (!f) return {};
    const FontInfo* info = f->Info();
    return info ? info->font : QFont();
}

// Null images and images already in the target format come back as they are. Between 32-bit
// formats, each band is a QImage over the source rows; it is converted, and its rows are copied
// into out. Other depths go whole to the toolkit's conversion.
QImage ConvertedOnThisThread(const QImage& image, QImage::Format format)
{
    const int width = image.width();
    const int height = image.height();
    if (image.isNull() || image.format() == format) return image;
    QImage out(width, height, format);
    if (out.isNull() || out.depth() != 32 || image.depth() != 32) return image.convertToFormat(format);
    // A band holds at most 65535 pixels. For a width of 1000 this is 65 rows (65000 pixels); a row
    // wider than 65535 pixels still gets a band of one row.
    const int bandRows = std::max(1, 65535 / width);
    // Both images use 32 bits per pixel, so a row is width × 4 bytes, e.g. 4000 bytes for 1000
    // pixels; the padding at the end of each row is not copied.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int top = 0; top < height; top += bandRows) {
        const int rows = std::min(bandRows, height - top);
        const QImage band(image.constScanLine(top), width, rows, image.bytesPerLine(), image.format());
        const QImage converted = band.convertToFormat(format);
        for (int y = 0; y < rows; ++y) std::memcpy(out.scanLine(top + y), converted.constScanLine(y), rowBytes);
    }
    return out;
}

void KeepPictureMemoryInProcess()
{
    // Setting either threshold ends the allocator's own raising of them.
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 8 << 20);
}

// Converts to straight-alpha ARGB32 first and scans it for translucency. It then copies the pixels
// into a new DIB section or plain bitmap and registers that as a handle; a null image or a failed
// surface gives a null handle.
HBITMAP BitmapFromImage(const QImage& image, bool dibSection)
{
    if (image.isNull()) return {};
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    // The sizes in locals: asked of the image in the loops, they would be
    // a call for every pixel.
    const int width = src.width();
    const int height = src.height();
    bool translucent = false;
    // The AND over a row keeps a top-byte bit only if every pixel has it: one pixel of 0x80FFFFFF
    // leaves 0x80000000, so the picture counts as translucent and the scan stops after that row.
    for (int y = 0; y < height && !translucent; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
        std::uint32_t alpha = 0xFF000000;
        for (int x = 0; x < width; ++x) alpha &= in[x];
        translucent = alpha != 0xFF000000;
    }
    std::shared_ptr<Surface> s;
    if (dibSection) {
        BITMAPINFO info{};
        info.bmiHeader.biWidth = width;
        // A negative height asks for a top-down DIB, as in the system's BITMAPINFO, so surface row
        // 0 is the image's top row, matching the copy loop below.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biBitCount = 32;
        s = Surface::CreateDib(&info, DIB_RGB_COLORS);
    } else {
        s = Surface::Create(width, height, false);
        // Only translucent pictures mark a plain bitmap's alpha as exact; on the DIB path the
        // alpha setting stays as CreateDib made it.
        if (s && translucent) s->alpha = Surface::Alpha::Exact;
    }
    if (!s) return {};
    // Opaque pictures carry no alpha, as pictures loaded by the system do.
    const std::uint32_t keep = translucent ? 0xFFFFFFFF : 0x00FFFFFF;
    // With the opaque mask, a pixel 0xFF336699 is stored as 0x00336699; translucent pictures keep
    // every pixel unchanged, in straight alpha.
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
        std::uint32_t* out = s->Row32(y);
        for (int x = 0; x < width; ++x) out[x] = in[x] & keep;
    }
    return AddBitmap(std::move(s));
}

// The surface borrows the image's pixel memory and stride. The QImage is moved into a shared
// pointer held in the surface's external slot, so the memory stays alive while the surface holds
// it. Only RGB32 and ARGB32 are accepted, the 32-bit rows the surface reads.
HBITMAP BitmapOverImage(QImage image)
{
    if (image.isNull() || (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32))
        return {};
    auto held = std::make_shared<QImage>(std::move(image));
    auto s = std::make_shared<Surface>();
    s->width = held->width();
    s->height = held->height();
    s->stride = static_cast<int>(held->bytesPerLine());
    s->bits = held->bits();
    s->external = std::move(held);
    return AddBitmap(std::move(s));
}

}  // namespace platform

// A client DC for the window, or for the screen when the window is null; it is given back through
// ReleaseDC.
HDC GetDC(HWND window) { return MakeWindowDc(window, platform::WindowDcKind::Client, nullptr); }


// The window argument is not consulted: the DC records its own window and kind. Memory and page
// DCs are refused with 0. Information DCs have nothing to hand back to the provider. Every other
// DC gives the provider the area drawn through it, and then the DC is destroyed.
int ReleaseDC(HWND, HDC hdc)
{
    auto dc = LookupDc(hdc);
    if (!dc || dc->memory || dc->page) return 0;
    platform::WindowSurfaceProvider* provider = g_provider.load();
    if (provider && !dc->info) provider->Release(dc->window, dc->kind, dc->dirty);
    DestroyDc(hdc);
    return 1;
}

// The paint structure is cleared before the DC is made, so a refusal leaves no stale handle in it.
// A null window is refused, so a paint DC never becomes an information DC.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (!paint || !window) return {};
    *paint = PAINTSTRUCT{};
    return MakeWindowDc(window, platform::WindowDcKind::Paint, paint);
}

// Ends the paint by releasing the DC recorded in the structure; it returns TRUE whether or not
// that DC was still known.
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (!paint) return FALSE;
    ReleaseDC(window, paint->hdc);
    return TRUE;
}

