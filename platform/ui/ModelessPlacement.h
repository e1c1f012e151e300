// Where a modeless tool window opens beside the window it serves (the
// manager's terminal and monitors beside a controller window, the trace
// window's tool windows beside the trace window): never over that window's
// menu bar and tool bars, never over one another when there is room, over its
// contents only when the screen has no room beside it, and always wholly on
// the screen.
#pragma once

#include "platform/core/Geometry.h"

#include <functional>
#include <vector>

struct ModelessRoom {
    RECT screen{};      // the work area of the screen
    RECT controller{};  // the window served, frame included (empty: none)
    RECT keepClear{};   // its menu bar and tool bars, with the caption above them
    RECT inside{};      // where inside it a window may go when there is no room beside it (empty: all of it)
    std::vector<RECT> taken;  // the other modeless windows that are shown
};

// The window's rectangle (size as given, frame included): to the right of the
// served window, else to its left, else below it (from its left edge, or
// beside a window already there), else inside it at the lower right corner of
// its inside area, each stacked clear of the windows already taken, else any
// free place on the screen; when there is none, inside that lower right
// corner, kept on the screen and below the bars.
RECT PlaceModelessWindow(SIZE window, const ModelessRoom& room);

// The rectangle moved (not resized unless it is larger) so that it lies
// wholly in the screen area and, where it reaches over the bars to keep
// clear, below them.
RECT KeepModelessWindowClear(const RECT& window, const ModelessRoom& room);

// The work area of the screen that shows most of the window (the nearest
// screen when none shows it); empty without screens.
RECT WorkAreaOfWindow(HWND window);
// The work area of the screen that shows most of the rectangle; empty when
// no screen shows any of it.
RECT WorkAreaShowing(const RECT& rect);

// Moves a top-level window to the frame rectangle, resized only when its
// size differs.
void MoveWindowFrame(HWND window, const RECT& frame);

// Shows a hidden top-level window at the rectangle `place` gives for its
// frame size: moved there before it shows (its frame is an estimate then)
// and again once it is shown and the window manager's frame is known.
void ShowWindowPlaced(HWND window, const std::function<RECT(SIZE frame)>& place);
