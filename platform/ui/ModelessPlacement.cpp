/*
 * Works out where a modeless tool window goes beside the window it serves, and moves real
 * top-level windows to such a rectangle. PlaceModelessWindow tries candidate rectangles in a fixed
 * order: right of the served window, left of it, below it, inside its lower right corner, then a
 * scan of the whole screen. It takes the first one that Free accepts. KeepModelessWindowClear is
 * the last resort, and it can also pull an existing rectangle back onto the screen. The work-area
 * helpers supply ModelessRoom's screen, and ShowWindowPlaced and MoveWindowFrame apply a result to
 * a window.
 */
#include "platform/ui/ModelessPlacement.h"

#include "platform/ui/ArrangeWindows.h"
#include "platform/ui/WidgetPeer.h"
#include "platform/ui/WindowApi.h"

#include <QRect>
#include <QScreen>

#include <algorithm>

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
// A rectangle with zero width or height counts as empty, so a default RECT{} is empty;
// PlaceModelessWindow reads an empty controller or inside as "none given".
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Overlap(const RECT& a, const RECT& b)
{
    // Edges are half-open, so windows that only share an edge do not overlap and can be stacked
    // edge to edge. An empty rectangle overlaps nothing, so an empty keepClear excludes no place.
    return !IsEmpty(a) && !IsEmpty(b) && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

RECT At(int x, int y, SIZE size) { return RECT{x, y, x + size.cx, y + size.cy}; }

bool Free(const RECT& r, const ModelessRoom& room)
{
    // A candidate must lie wholly on the screen, keep off the bars and keep off every shown
    // modeless window.
    if (!Inside(r, room.screen) || Overlap(r, room.keepClear)) return false;
    return std::none_of(room.taken.begin(), room.taken.end(), [&](const RECT& t) { return Overlap(r, t); });
}

}  // namespace

RECT KeepModelessWindowClear(const RECT& window, const ModelessRoom& room)
{
    // Capping the size to the screen keeps each clamp's upper bound at or above its lower bound.
    // For example, with the screen from 0 to 1000 and a window at left 900 and 300 wide, x =
    // clamp(900, 0, 700) = 700.
    SIZE size{std::min(Width(window), Width(room.screen)), std::min(Height(window), Height(room.screen))};
    const int x = std::clamp(static_cast<int>(window.left), static_cast<int>(room.screen.left),
                             static_cast<int>(room.screen.right - size.cx));
    int y = std::clamp(static_cast<int>(window.top), static_cast<int>(room.screen.top),
                       static_cast<int>(room.screen.bottom - size.cy));
    // The window goes just under the bars and is cut to end at the screen's bottom. For example,
    // with bars ending at 100, the screen ending at 800 and a height of 750, y becomes 100 and the
    // height becomes 700.
    if (Overlap(At(x, y, size), room.keepClear)) {
        // Below the bars; a window taller than the room left there is cut to it.
        y = static_cast<int>(room.keepClear.bottom);
        size.cy = std::min(size.cy, room.screen.bottom - y);
    }
    return At(x, y, size);
}

RECT PlaceModelessWindow(SIZE window, const ModelessRoom& room)
{
    // With no served window, the whole screen plays its part; with no inside area, the whole
    // served window is used.
    const RECT& c = IsEmpty(room.controller) ? room.screen : room.controller;
    const RECT& in = IsEmpty(room.inside) ? c : room.inside;
    // The lowest of the three tops, so no downward candidate starts above the served window, the
    // bars or the screen.
    const int top = std::max({static_cast<int>(c.top), static_cast<int>(room.keepClear.bottom),
                              static_cast<int>(room.screen.top)});
    // Tops going down from below the bars, and (for the place inside the
    // served window) bottoms going up from the lower edge of its inside area,
    // each clear of the windows already there.
    std::vector<int> downward{top};
    std::vector<int> upward{static_cast<int>(in.bottom) - window.cy};
    for (const RECT& t : room.taken) {
        // Only windows ending at or below that top give another row to stack under.
        if (t.bottom >= top) downward.push_back(t.bottom);
        upward.push_back(t.top - window.cy);
    }
    // Ascending tops and descending bottoms, so the first free fit is nearest the bars or nearest
    // the inside area's lower edge.
    std::sort(downward.begin(), downward.end());
    std::sort(upward.begin(), upward.end(), std::greater<>());

    // The right side is tried first, at every row, before the left side, where the window ends at
    // the served window's left edge.
    for (int x : {static_cast<int>(c.right), static_cast<int>(c.left) - window.cx})
        for (int y : downward)
            if (const RECT r = At(x, y, window); Free(r, room)) return r;
    // Below it, from its left edge, at its right edge, or beside a window
    // already there (two wide windows side by side rather than one over it).
    std::vector<int> below{static_cast<int>(c.bottom)};
    for (const RECT& t : room.taken)
        if (t.bottom >= c.bottom) below.push_back(t.bottom);
    std::sort(below.begin(), below.end());
    // The window's left on the served window's left edge, or its right on the served window's
    // right edge, or flush beside each shown window.
    std::vector<int> across{static_cast<int>(c.left), static_cast<int>(c.right) - window.cx};
    for (const RECT& t : room.taken) {
        across.push_back(t.right);
        across.push_back(t.left - window.cx);
    }
    for (int x : across)
        for (int y : below)
            if (const RECT r = At(x, y, window); Free(r, room)) return r;
    // Inside it, at the lower right corner of its inside area, going up.
    const int inside = static_cast<int>(in.right) - window.cx;
    for (int y : upward)
        if (const RECT r = At(inside, y, window); r.top >= top && Free(r, room)) return r;
    // Any free place on the screen, the lower right first.
    constexpr int kStep = 16;
    // A 16-pixel grid from the lower right leftward, then upward. A window wider or taller than
    // the screen skips its loop entirely.
    for (int y = room.screen.bottom - window.cy; y >= room.screen.top; y -= kStep)
        for (int x = room.screen.right - window.cx; x >= room.screen.left; x -= kStep)
            if (const RECT r = At(x, y, window); Free(r, room)) return r;
    // upward.front() is the largest, that is the lowest, of the upward tops;
    // KeepModelessWindowClear then pulls that place onto the screen and under the bars.
    return KeepModelessWindowClear(At(inside, upward.front(), window), room);
}

RECT WorkAreaOfWindow(HWND window)
{
    MONITORINFO monitor{};
    if (!::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return RECT{};
    return monitor.rcWork;
}

RECT WorkAreaShowing(const RECT& rect)
{
    if (IsEmpty(rect)) return RECT{};
    // RECT's right and bottom are exclusive, while a QRect made from two points includes both,
    // hence the -1 here and the +1 below. For example, left 0 and right 100 give a QRect 100 wide.
    QScreen* screen = platform::ui::ScreenShowing(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)));
    if (!screen) return RECT{};
    const QRect area = screen->availableGeometry();
    return RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
}

void MoveWindowFrame(HWND window, const RECT& frame)
{
    RECT now{};
    // Nothing happens for a destroyed window, an empty target, a failed query, or a window already
    // at that frame.
    if (!::IsWindow(window) || IsEmpty(frame) || !::GetWindowRect(window, &now) || frame == now) return;
    const bool resized = Width(frame) != Width(now) || Height(frame) != Height(now);
    ::SetWindowPos(window, HWND(), frame.left, frame.top, Width(frame), Height(frame),
                   SWP_NOZORDER | SWP_NOACTIVATE | (resized ? 0 : SWP_NOSIZE));
}

void ShowWindowPlaced(HWND window, const std::function<RECT(SIZE frame)>& place)
{
    if (!::IsWindow(window)) return;
    // The frame size is read again on each call, because once the window is shown the window
    // manager's frame may differ from the estimate.
    const auto moveTo = [&] {
        RECT now{};
        ::GetWindowRect(window, &now);
        MoveWindowFrame(window, place(SIZE{now.right - now.left, now.bottom - now.top}));
    };
    moveTo();
    ::ShowWindow(window, SW_SHOW);
    moveTo();
}
