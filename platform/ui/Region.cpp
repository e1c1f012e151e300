// Regions, their drawing, and clipping of device contexts.
#include "platform/ui/GdiInternal.h"

#include <QPainterPath>

#include <algorithm>

using namespace platform::gdi;

namespace {

// Frames are at most this thick; thicker asks are drawn this thick.
constexpr int kMaxFrameWidth = 64;
// Stands for "no clip" when a clip has to be combined with something.
const QRect kEverywhere(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25);

// Maps a region to the three-way result that every region and clip call here returns: NULLREGION
// when empty, SIMPLEREGION when a single rectangle covers it, COMPLEXREGION otherwise.
int RegionType(const QRegion& r)
{
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Turns a rectangle whose right and bottom are exclusive into a QRect, whose right() and bottom()
// are inclusive. Reversed corners are swapped first, so (10,5,0,0) and (0,0,10,5) both give (0,0)
// to (9,4), 10 by 5. A zero width or height gives an empty QRect.
QRect HalfOpen(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (left == right || top == bottom) return QRect();
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QPolygon Points(const POINT* points, int count)
{
    QPolygon p(count);
    for (int i = 0; i < count; ++i) p[i] = QPoint(points[i].x, points[i].y);
    return p;
}

// Keeps only the points whose every neighbour within w columns and h rows is also in r, by
// intersecting r with each shifted copy. For w = h = 1 that is 8 copies. FrameRgn caps both at
// kMaxFrameWidth, which bounds this to 129 by 129 shifts. The loops stop as soon as the result is
// empty.
QRegion Erode(const QRegion& r, int w, int h)
{
    QRegion e = r;
    for (int dy = -h; dy <= h && !e.isEmpty(); ++dy)
        for (int dx = -w; dx <= w && !e.isEmpty(); ++dx)
            if (dx || dy) e &= r.translated(dx, dy);
    return e;
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) { return AddRegion(QRegion(HalfOpen(left, top, right, bottom))); }

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    // A null rect gives an empty handle, not an empty region.
    if (!rect) return {};
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
    const QRect box = HalfOpen(left, top, right, bottom);
    if (box.isEmpty()) return AddRegion(QRegion());
    // Each radius is half the given corner size, capped at the box's side. For example, width 20
    // on a 100-wide box gives rx 10. The sign of width and height is ignored.
    const double rx = std::min(std::abs(width), box.width()) / 2.0;
    const double ry = std::min(std::abs(height), box.height()) / 2.0;
    // Below one pixel of radius the corners are dropped and the plain box is used.
    if (rx < 1 || ry < 1) return AddRegion(QRegion(box));
    QPainterPath path;
    path.addRoundedRect(QRectF(box.left(), box.top(), box.width(), box.height()), rx, ry);
    // The curve is flattened to an integer polygon, so rounded corners are approximations.
    return AddRegion(QRegion(path.toFillPolygon().toPolygon(), Qt::WindingFill));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    const QRect box = HalfOpen(left, top, right, bottom);
    // An empty box still yields a valid handle, to an empty region.
    return AddRegion(box.isEmpty() ? QRegion() : QRegion(box, QRegion::Ellipse));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    // A null array, fewer than two points or an unknown fill mode gives no handle. ALTERNATE maps
    // to odd-even filling.
    if (!points || count < 2 || (fillMode != ALTERNATE && fillMode != WINDING)) return {};
    return AddRegion(QRegion(Points(points, count), fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    auto d = LookupRegion(dest);
    auto a = LookupRegion(src1);
    if (!d || !a) return ERROR;
    // RGN_COPY reads only src1, so src2 may be invalid here. Every other mode needs both sources.
    if (mode == RGN_COPY) {
        d->region = a->region;
        return RegionType(d->region);
    }
    auto b = LookupRegion(src2);
    if (!b) return ERROR;
    switch (mode) {
    // Each result is built before it is assigned, so dest may be the same handle as src1 or src2.
    case RGN_AND: d->region = a->region & b->region; break;
    case RGN_OR: d->region = a->region | b->region; break;
    case RGN_XOR: d->region = a->region ^ b->region; break;
    case RGN_DIFF: d->region = a->region - b->region; break;
    default: return ERROR;
    }
    return RegionType(d->region);
}

int OffsetRgn(HRGN region, int dx, int dy)
{
    auto r = LookupRegion(region);
    if (!r) return ERROR;
    r->region.translate(dx, dy);
    return RegionType(r->region);
}

int GetRgnBox(HRGN region, RECT* box)
{
    auto r = LookupRegion(region);
    if (!r || !box) return ERROR;
    const QRect b = r->region.boundingRect();
    *box = r->region.isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return RegionType(r->region);
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    auto r = LookupRegion(region);
    return r && r->region.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN region, const RECT* rect)
{
    auto r = LookupRegion(region);
    if (!r || !rect) return FALSE;
    const QRect q = HalfOpen(rect->left, rect->top, rect->right, rect->bottom);
    // A degenerate rect never counts as inside.
    return !q.isEmpty() && r->region.intersects(q);
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    auto ra = LookupRegion(a);
    auto rb = LookupRegion(b);
    return ra && rb && ra->region == rb->region;
}

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush)
{
    auto dc = LookupDc(hdc);
    auto r = LookupRegion(region);
    auto b = LookupBrush(brush);
    if (!dc || !r || !b) return FALSE;
    // Region coordinates are moved by the DC's offset before the surface is filled.
    FillSurfaceRegion(*dc, r->region.translated(dc->Offset()), *b);
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height)
{
    auto dc = LookupDc(hdc);
    auto r = LookupRegion(region);
    auto b = LookupBrush(brush);
    if (!dc || !r || !b || width <= 0 || height <= 0) return FALSE;
    // The frame is the region minus its eroded interior: a band w wide on the left and right edges
    // and h tall on the top and bottom edges.
    const QRegion frame = r->region - Erode(r->region, std::min(width, kMaxFrameWidth), std::min(height, kMaxFrameWidth));
    FillSurfaceRegion(*dc, frame.translated(dc->Offset()), *b);
    return TRUE;
}

int SelectClipRgn(HDC hdc, HRGN region) { return ExtSelectClipRgn(hdc, region, RGN_COPY); }

int ExtSelectClipRgn(HDC hdc, HRGN region, int mode)
{
    auto dc = LookupDc(hdc);
    if (!dc) return ERROR;
    auto& clip = dc->state.clip;
    // A null region removes the clip, but only in RGN_COPY mode; any other mode with a null region
    // fails.
    if (!region) {
        if (mode != RGN_COPY) return ERROR;
        clip.reset();
        return SIMPLEREGION;
    }
    auto r = LookupRegion(region);
    if (!r) return ERROR;
    // With no clip set, kEverywhere stands in for it. So RGN_DIFF on an unclipped DC yields that
    // huge square minus the region.
    const QRegion current = clip ? *clip : QRegion(kEverywhere);
    switch (mode) {
    case RGN_COPY: clip = r->region; break;
    case RGN_AND: clip = current & r->region; break;
    case RGN_OR: clip = current | r->region; break;
    case RGN_XOR: clip = current ^ r->region; break;
    case RGN_DIFF: clip = current - r->region; break;
    default: return ERROR;
    }
    return RegionType(*clip);
}

namespace {

QRect DeviceRect(const DeviceContext& dc, int left, int top, int right, int bottom)
{
    // Only origins are applied, with no scaling. With window origin (10,0) and viewport origin
    // (0,0), a rect at x 20 lands at device x 10.
    const QPoint shift(dc.state.viewportOrg.x - dc.state.windowOrg.x, dc.state.viewportOrg.y - dc.state.windowOrg.y);
    return HalfOpen(left, top, right, bottom).translated(shift);
}

}  // namespace

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = LookupDc(hdc);
    if (!dc) return ERROR;
    // Unlike ExtSelectClipRgn, which stores the region as given, these rectangles are first mapped
    // through the origins.
    const QRegion current = dc->state.clip ? *dc->state.clip : QRegion(kEverywhere);
    dc->state.clip = current & QRegion(DeviceRect(*dc, left, top, right, bottom));
    return RegionType(*dc->state.clip);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = LookupDc(hdc);
    if (!dc) return ERROR;
    const QRegion current = dc->state.clip ? *dc->state.clip : QRegion(kEverywhere);
    dc->state.clip = current - QRegion(DeviceRect(*dc, left, top, right, bottom));
    return RegionType(*dc->state.clip);
}

int GetClipBox(HDC hdc, RECT* rect)
{
    auto dc = LookupDc(hdc);
    if (!dc || !rect) return ERROR;
    // Empty device bounds count as unbounded. The visible area is then cut by the surface clip and
    // moved back by the negative offset.
    const QRect bounds = dc->DeviceBounds();
    QRegion visible = bounds.isEmpty() ? QRegion(kEverywhere) : QRegion(bounds);
    if (auto clip = dc->SurfaceClip()) visible &= *clip;
    const QRect b = visible.boundingRect().translated(-dc->Offset());
    *rect = visible.isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return RegionType(visible);
}
