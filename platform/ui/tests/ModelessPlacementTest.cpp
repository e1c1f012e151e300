/*
 * Checks how modeless windows are placed. PlaceModelessWindow takes a window size and a
 * ModelessRoom (the screen, the controller window, a band to keep clear, rectangles already taken
 * and an optional inner area) and returns the rectangle for the window. KeepModelessWindowClear
 * takes a rectangle that is already placed and pulls it back onto the screen and off the
 * kept-clear band. Each table row is built into a fresh room. Every result is checked for its
 * exact value, then for staying on the screen and never overlapping the bars.
 */
#include "platform/ui/ModelessPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print a RECT as (left,top)-(right,bottom), both in EXPECT_EQ failure messages and in
// the trace message of the second test.
inline std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace {

// A 1280 x 1024 screen: the main window fills it, its bars end at 110, and
// the controller window below them is wide or maximised.
constexpr RECT kScreen{0, 0, 1280, 1024};
// The band every result must avoid; the expected tops of 110 in the rows below come from its
// bottom edge.
constexpr RECT kBars{0, 0, 1280, 110};

// Rectangles are treated as half-open, so edges that only touch do not count as overlap. For
// example, a window with top 110 against the bars' bottom of 110 passes.
bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Several rows list the result of an earlier row as taken. For example, the stacking row takes
// {800,110,1100,230} from the first row and expects the new window directly beneath it, starting
// at 230.
TEST(ModelessPlacement, BesideTheControllerWindowElseInsideItsLowerRightCornerNeverOverTheBars)
{
    struct Row {
        const char* name;
        RECT controller;
        std::vector<RECT> taken;
        SIZE window;
        RECT expected;
        RECT inside{};  // empty: all of the controller window
    };
    // Worked cases: on the right, the controller ends at 800, so the window spans 800 to
    // 800+300=1100, and its top is the bars' 110 rather than the controller's 60. Maximised, there
    // is no room beside, so the window sits in the lower right: 1280-360=920 and 1000-130=870. Too
    // tall, 1100 exceeds the screen, so the window is cut to 110..1024 and set flush right:
    // 1280-600=680.
    const Row rows[] = {
        {"room on the right", {0, 60, 800, 700}, {}, {300, 120}, {800, 110, 1100, 230}},
        {"room on the left only", {400, 60, 1280, 700}, {}, {300, 120}, {100, 110, 400, 230}},
        {"stacked below a window already there", {0, 60, 800, 700}, {{800, 110, 1100, 230}}, {300, 400},
         {800, 230, 1100, 630}},
        {"below, from its left edge", {0, 60, 900, 600}, {{900, 110, 1200, 210}}, {500, 300}, {0, 600, 500, 900}},
        {"below, beside the one already there", {0, 60, 900, 600}, {{900, 110, 1200, 210}, {0, 600, 500, 900}},
         {560, 280}, {500, 600, 1060, 880}},
        {"maximised: inside, lower right", {0, 60, 1280, 1000}, {}, {360, 130}, {920, 870, 1280, 1000}},
        {"maximised: the next one above it", {0, 60, 1280, 1000}, {{920, 870, 1280, 1000}}, {580, 330},
         {700, 540, 1280, 870}},
        {"maximised, with its graphs as the inside: their lower right", {0, 60, 1280, 1000}, {}, {360, 130},
         {840, 770, 1200, 900}, {40, 200, 1200, 900}},
        {"the next one above it, in the graphs", {0, 60, 1280, 1000}, {{840, 770, 1200, 900}}, {360, 130},
         {840, 640, 1200, 770}, {40, 200, 1200, 900}},
        {"too tall for the screen: kept on it, below the bars", {0, 60, 1280, 1000}, {}, {600, 1100},
         {680, 110, 1280, 1024}},
    };
    // A new room per row means no taken rectangles carry over except those the row lists itself.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ModelessRoom room;
        room.screen = kScreen;
        room.controller = row.controller;
        room.keepClear = kBars;
        room.taken = row.taken;
        room.inside = row.inside;
        const RECT placed = PlaceModelessWindow(row.window, room);
        EXPECT_EQ(placed, row.expected);
        // These bounds hold for every row, including the too-tall one whose height is cut to fit.
        EXPECT_FALSE(Overlap(placed, kBars));
        EXPECT_GE(placed.left, kScreen.left);
        EXPECT_GE(placed.top, kScreen.top);
        EXPECT_LE(placed.right, kScreen.right);
        EXPECT_LE(placed.bottom, kScreen.bottom);
    }
}

TEST(ModelessPlacement, AWindowMovedOffTheScreenOrOverTheBarsComesBack)
{
    ModelessRoom room;
    room.screen = kScreen;
    room.keepClear = kBars;
    // Worked cases: over the bar, the rectangle is moved down to 110 and keeps its height of 100.
    // Past the right edge, it is shifted left to end at 1280 and keeps its width of 300. Past the
    // lower left corner, it is moved right by 50 and up by 66 to end at 1024.
    const std::pair<RECT, RECT> rows[] = {
        {{0, 0, 300, 100}, {0, 110, 300, 210}},            // over the menu bar
        {{1200, 500, 1500, 600}, {980, 500, 1280, 600}},    // past the right edge
        {{-50, 990, 250, 1090}, {0, 924, 300, 1024}},       // past the lower left corner
        {{500, 400, 800, 500}, {500, 400, 800, 500}},       // where it may stay
    };
    for (const auto& [given, expected] : rows) {
        // Uses the RECT printer above so that a failing row names the rectangle it was given.
        SCOPED_TRACE(testing::Message() << given);
        EXPECT_EQ(KeepModelessWindowClear(given, room), expected);
    }
}

}  // namespace
