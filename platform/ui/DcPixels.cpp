/*
 * Hands a DC's pixels to code that writes them itself. GetDcPixels describes the whole 32-bit
 * colour surface with its offset, clip and drawn marker. GetDcBits narrows that to the case where
 * a rectangle can be written with no offset or clip to honour. The other calls pass straight to
 * the DC's own record of drawn areas, its thin-line store and its paint path.
 */
#include "platform/ui/DcPixels.h"

#include "platform/ui/DcBits.h"
#include "platform/ui/GdiInternal.h"

namespace platform {

using namespace platform::gdi;

bool GetDcPixels(HDC hdc, DcPixels& pixels)
{
    const auto dc = LookupDc(hdc);
    if (!dc || !dc->surface || dc->page) return false;
    const Surface& s = *dc->surface;
    if (!s.Is32() || s.mono || s.width <= 0 || s.height <= 0) return false;
    pixels.bits = s.Row32(0);
    // Row32(0) is taken as the top row. A bottom-up surface gets a negative stride, so growing y
    // still walks down the picture; the byte stride divided by 4 gives pixels.
    pixels.stride = (s.bottomUp ? -1 : 1) * static_cast<std::ptrdiff_t>(s.stride / 4);
    pixels.width = s.width;
    pixels.height = s.height;
    pixels.offset = dc->Offset();
    pixels.clip = dc->SurfaceClip();
    pixels.opaque = s.Drawn(0);
    return true;
}

bool GetDcBits(HDC hdc, const RECT& rcArea, DcBits& bits)
{
    DcPixels pixels;
    // DcBits carries no offset and expects rows from the top, so bottom-up surfaces (negative
    // stride) and any non-zero offset are refused.
    if (!GetDcPixels(hdc, pixels) || pixels.stride <= 0 || !pixels.offset.isNull()) return false;
    // RECT's right and bottom are exclusive, hence the -1. The whole area must lie in the surface
    // and be writable under the clip.
    const QRect area(QPoint(rcArea.left, rcArea.top), QPoint(rcArea.right - 1, rcArea.bottom - 1));
    if (area.isEmpty() || !pixels.Bounds().contains(area) || pixels.Writable(area) != QRegion(area)) return false;
    bits.bits = pixels.bits;
    bits.stride = pixels.stride;
    bits.width = pixels.width;
    bits.height = pixels.height;
    bits.opaque = pixels.opaque;
    return true;
}

void NoteDcDrawn(HDC hdc, const QRect& area)
{
    if (const auto dc = LookupDc(hdc)) dc->NoteDrawn(area);
}

bool StoreThinLine(HDC hdc, int x1, int y1, int x2, int y2, COLORREF color)
{
    const auto dc = LookupDc(hdc);
    return dc && gdi::StoreThinLine(*dc, QPoint(x1, y1), QPoint(x2, y2), color);
}

bool PaintOnDc(HDC hdc, const QRect& logicalBounds, const std::function<void(QPainter&)>& draw)
{
    const auto dc = LookupDc(hdc);
    return dc && Paint(*dc, logicalBounds, draw);
}

}  // namespace platform
