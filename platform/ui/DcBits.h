// Straight access to the 32-bit pixels a DC draws on, for code above the
// window layer that writes pixels itself (DcPixels.h is the same for the
// window layer, in the toolkit's types). Drawing into a window's paint DC
// this way spares the copy of a memory picture the window would be shown
// from.
#pragma once

#include "platform/ui/Gdi.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// Pixels as 32-bit 0xAARRGGBB values, rows from the top; a pixel's alpha
// byte means nothing to a window DC.
struct DcBits {
    std::uint32_t* bits = nullptr;  // the top row
    std::ptrdiff_t stride = 0;      // pixels from one row to the next
    int width = 0;
    int height = 0;
    std::uint32_t opaque = 0;  // what the DC's own drawing ORs into a colour it stores
    std::uint32_t* Row(int y) const { return bits + stride * y; }
};

// The DC's pixels when every pixel of rcArea (logical coordinates) may be
// written straight: the DC has 32-bit pixels stored from the top, its
// logical origin is pixel (0, 0) and its clip leaves all of rcArea. False
// otherwise (the caller then draws as it would without). Valid while the DC
// keeps its bitmap or its paint.
bool GetDcBits(HDC dc, const RECT& rcArea, DcBits& bits);

}  // namespace platform
