// Point, size and rectangle helpers with the class library's shapes over the
// plain POINT, SIZE and RECT records. Rectangles are half open: right and
// bottom lie just outside, as the drawing and window code expects.
#pragma once

#include "platform/core/WinTypes.h"

#include <algorithm>

// The constructors from POINT copy x and y into cx and cy, so a point can serve as an extent.
class CSize : public SIZE {
public:
    constexpr CSize() : SIZE{0, 0} {}
    constexpr CSize(int x, int y) : SIZE{x, y} {}
    constexpr CSize(SIZE s) : SIZE(s) {}
    constexpr CSize(POINT p) : SIZE{p.x, p.y} {}
};

class CPoint : public POINT {
public:
    constexpr CPoint() : POINT{0, 0} {}
    constexpr CPoint(int x0, int y0) : POINT{x0, y0} {}
    constexpr CPoint(POINT p) : POINT(p) {}
    constexpr CPoint(SIZE s) : POINT{s.cx, s.cy} {}
    // A packed x (low word) and y (high word), as mouse messages carry them.
    explicit constexpr CPoint(LPARAM packed)
        : POINT{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(packed))),
                static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(packed)))} {}
    void Offset(int dx, int dy) { x += dx; y += dy; }
    void Offset(POINT p) { x += p.x; y += p.y; }
    void Offset(SIZE s) { x += s.cx; y += s.cy; }
    void SetPoint(int x0, int y0) { x = x0; y = y0; }
    constexpr CPoint operator+(SIZE s) const { return {x + s.cx, y + s.cy}; }
    constexpr CPoint operator-(SIZE s) const { return {x - s.cx, y - s.cy}; }
    constexpr CPoint operator+(POINT p) const { return {x + p.x, y + p.y}; }
    // Two points differ by a size; for example, (5, 7) - (2, 3) gives CSize(3, 4). Subtracting a
    // size from a point gives a point.
    constexpr CSize operator-(POINT p) const { return {x - p.x, y - p.y}; }
    constexpr CPoint operator-() const { return {-x, -y}; }
    CPoint& operator+=(SIZE s) { x += s.cx; y += s.cy; return *this; }
    CPoint& operator-=(SIZE s) { x -= s.cx; y -= s.cy; return *this; }
    CPoint& operator+=(POINT p) { x += p.x; y += p.y; return *this; }
    CPoint& operator-=(POINT p) { x -= p.x; y -= p.y; return *this; }
};

// Width and Height may be negative when right or bottom lies before left or top; IsRectEmpty
// counts those and zero extents alike as empty.
class CRect : public RECT {
public:
    constexpr CRect() : RECT{0, 0, 0, 0} {}
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& r) : RECT(r) {}
    // A null pointer gives (0, 0, 0, 0), so UnionRect treats a missing rectangle as an empty one.
    constexpr CRect(const RECT* r) : RECT(r ? *r : RECT{}) {}
    constexpr CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    constexpr CRect(POINT topLeft, POINT bottomRight) : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    // Integer division truncates toward zero: (0, 0, 5, 5) gives (2, 2), and (-5, -5, 0, 0) gives
    // (-2, -2).
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // Half open: (0, 0, 10, 10) contains (0, 0) and (9, 9) but not (10, 5).
    constexpr bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    void SetRectEmpty() { left = top = right = bottom = 0; }
    void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    void InflateRect(int dx, int dy) { left -= dx; top -= dy; right += dx; bottom += dy; }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    // Each side moves outward by its own amount, and a negative amount moves it inward.
    void InflateRect(int l, int t, int r, int b) { left -= l; top -= t; right += r; bottom += b; }
    // The four fields serve as amounts for each side, not as coordinates; a null pointer does
    // nothing.
    void InflateRect(const RECT* r) { if (r) InflateRect(r->left, r->top, r->right, r->bottom); }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void DeflateRect(const RECT* r) { if (r) InflateRect(-r->left, -r->top, -r->right, -r->bottom); }
    // Empty results become (0, 0, 0, 0) and report FALSE, as the system does.
    BOOL IntersectRect(const RECT* a, const RECT* b)
    {
        if (!a || !b) { SetRectEmpty(); return FALSE; }
        // For example, (0, 0, 10, 10) and (5, 5, 20, 20) give (5, 5, 10, 10), while (0, 0, 5, 5)
        // and (5, 0, 9, 5) give width 0 and fail.
        CRect r(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                std::min(a->bottom, b->bottom));
        if (r.IsRectEmpty()) { SetRectEmpty(); return FALSE; }
        *this = r;
        return TRUE;
    }
    BOOL UnionRect(const RECT* a, const RECT* b)
    {
        // Copies are taken first so that a or b may point at this rectangle itself.
        const CRect ra(a), rb(b);
        // An empty operand is ignored rather than stretched over: (0, 0, 0, 0) with (2, 2, 4, 4)
        // gives (2, 2, 4, 4), not (0, 0, 4, 4).
        if (ra.IsRectEmpty()) *this = rb;
        else if (rb.IsRectEmpty()) *this = ra;
        else SetRect(std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
                     std::max(ra.bottom, rb.bottom));
        // The result ends up empty only when both operands are empty, and it is then reset to
        // zeros.
        if (IsRectEmpty()) { SetRectEmpty(); return FALSE; }
        return TRUE;
    }

    // Lets a CRect be passed wherever the free functions below take a RECT pointer.
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }
    CRect& operator=(const RECT& r) { *static_cast<RECT*>(this) = r; return *this; }
    friend bool operator==(const CRect& a, const CRect& b)
    {
        return static_cast<const RECT&>(a) == static_cast<const RECT&>(b);
    }
};

using LPRECT = RECT*;
using LPCRECT = const RECT*;

// The free functions act like the system calls: a null rectangle pointer returns FALSE and changes
// nothing.
inline BOOL SetRect(RECT* r, int l, int t, int rt, int b)
{
    if (!r) return FALSE;
    *r = RECT{l, t, rt, b};
    return TRUE;
}
inline BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
// Unlike the other functions, a null pointer here counts as empty, so the result is TRUE.
inline BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
inline BOOL OffsetRect(RECT* r, int dx, int dy)
{
    if (!r) return FALSE;
    CRect c(*r);
    c.OffsetRect(dx, dy);
    *r = c;
    return TRUE;
}
inline BOOL InflateRect(RECT* r, int dx, int dy)
{
    if (!r) return FALSE;
    CRect c(*r);
    c.InflateRect(dx, dy);
    *r = c;
    return TRUE;
}
inline BOOL PtInRect(const RECT* r, POINT p) { return r && CRect(r).PtInRect(p); }
// When the intersection is empty, out is still written with zeros, provided it is not null.
inline BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out) return FALSE;
    CRect c;
    const BOOL ok = c.IntersectRect(a, b);
    *out = c;
    return ok;
}
// The work is done on a separate CRect that copies a and b first, so either may alias out, and out
// is written even when the result is empty.
inline BOOL UnionRect(RECT* out, const RECT* a, const RECT* b)
{
    if (!out) return FALSE;
    CRect c;
    const BOOL ok = c.UnionRect(a, b);
    *out = c;
    return ok;
}
