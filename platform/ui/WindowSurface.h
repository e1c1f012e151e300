// The seam between drawing and windows. The window layer installs one
// provider; window, client and paint DCs then draw into the backing image the
// provider hands out, and the provider repaints what was drawn when the DC is
// released. Also the conversions the window layer needs to show drawing
// objects in widgets.
#pragma once

#include "platform/ui/Gdi.h"

#include <QFont>
#include <QImage>
#include <QRegion>

#include <memory>
#include <string_view>

namespace platform {

enum class WindowDcKind { Client, Paint };

struct WindowSurface {
    // The backing image: 32 bits per pixel (Format_RGB32, ARGB32 or
    // ARGB32_Premultiplied), not shared with another QImage while a DC draws
    // into it.
    std::shared_ptr<QImage> image;
    // Where the DC's (0, 0) lies in the image: the client area's corner.
    QPoint origin;
    // What the DC may draw, in DC coordinates; empty = the whole image area.
    QRegion visible;
    // Paint DCs: the update area (DC coordinates) and whether the background
    // still needs erasing.
    RECT paintRect{};
    bool erase = false;
};

class WindowSurfaceProvider {
public:
    virtual ~WindowSurfaceProvider() = default;
    // A null window asks for the screen. False when there is no such window
    // (or no screen image): the DC is then refused.
    virtual bool Acquire(HWND window, WindowDcKind kind, WindowSurface& surface) = 0;
    // The DC is gone; 'drawn' is the image area drawn through it (may be
    // empty). Client DCs schedule a repaint of it; paint DCs end
    // the paint.
    virtual void Release(HWND window, WindowDcKind kind, const QRect& drawn) = 0;
};

// Installs the provider (null removes it); returns the previous one.
WindowSurfaceProvider* SetWindowSurfaceProvider(WindowSurfaceProvider* provider);

// Conversions for widgets. Each returns a null/empty value for a stale handle.
QImage ImageFromBitmap(HBITMAP bitmap);  // ARGB32; alpha 255 where the bitmap has none
QImage ImageFromIcon(HICON icon);        // ARGB32 with the mask applied
QImage ImageFromImageList(HIMAGELIST list, int index);
QRegion RegionFromHandle(HRGN region);
QFont FontFromHandle(HFONT font);
// New objects from images (resources rasterised from SVG, clipboard data).
HBITMAP BitmapFromImage(const QImage& image, bool dibSection);
// A bitmap as CreateCompatibleBitmap makes one for the screen (32-bit colour,
// no alpha yet), whose pixels are the image's memory as it is, not cleared,
// held by the bitmap for its life: for drawing code that keeps its pixel
// memory from one bitmap to the next, since memory the process touches for
// the first time costs more than drawing into it. Null for a null image or
// one of another format than RGB32 or ARGB32.
HBITMAP BitmapOverImage(QImage image);
// The image in another 32-bit format, converted on the calling thread: the
// toolkit's own conversion (its rounding), in bands of fewer than 65536
// pixels. A larger picture it hands to its pool of threads, which it starts
// for the first one: the first start of a program started two threads for
// its splash (other depths: the toolkit's conversion as it is).
QImage ConvertedOnThisThread(const QImage& image, QImage::Format format);
HICON IconFromImage(const QImage& image);
// An SVG picture drawn at the size given (1 to kMaxSvgSide pixels a side),
// straight alpha (Format_ARGB32), as resources and the pictures made from
// them at build time are; null when the picture cannot be read.
inline constexpr int kMaxSvgSide = 4096;
QImage RasteriseSvg(std::string_view svg, int width, int height);

// Lets the memory of windows' pictures (backing images, bitmaps, the
// toolkit's backing store: near a megabyte each) stay with the process when
// they are freed, for the next window to reuse: the allocator's own
// thresholds from the start, as it sets them itself once a picture of 4 MB
// has been freed. Otherwise it returns a freed picture to the system now and
// then, and the next window touches every page afresh, which costs more
// than drawing it. Once for the process; the user-interface runtime calls it.
void KeepPictureMemoryInProcess();

// The installed family a face name and character set resolve to.
CString SubstituteFontFace(const CString& face, BYTE charSet);

}  // namespace platform
