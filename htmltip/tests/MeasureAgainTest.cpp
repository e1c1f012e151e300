// Measuring a text again: the drawer keeps its last measure pass, and what it
// gives then must be what a new drawer measuring afresh gives, whatever
// changed in between (the text, a setting, the style sheet, the canvas's
// fonts or resolution, a registered image, a resource string, the hovered
// link) or did not.
#include "htmltip/HtmlDrawer.h"
#include "htmltip/MarkupHandleTable.h"
#include "htmltip/tests/FakeCanvas.h"
#include "htmltip/tests/FakeServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace htmltip;
using namespace htmltip::test;

namespace {

// An image whose size the test changes under its registered number.
class ResizableImage : public IMarkupImage {
public:
    SIZE GetSize() const override { return size; }
    SIZE size{20, 10};
};

// Fonts of the same advances with more room above and below.
class TallerCanvas : public FakeCanvas {
public:
    MarkupFontMetrics GetFontMetrics(const MarkupFont& font) override
    {
        return MarkupFontMetrics{font.height + 6, font.height};
    }
};

struct World {
    FakeCanvas canvas{10, 96};
    FakeCanvas wideCanvas{12, 96};
    FakeCanvas finerCanvas{10, 120};
    TallerCanvas tallerCanvas;
    FakeCanvas* use = &canvas;
    FakeResources resources;
    FakeWindowServices window;
    std::shared_ptr<ResizableImage> image = std::make_shared<ResizableImage>();
    ScopedMarkupHandle handle{MarkupImageKind::Bitmap, image};
};

// With a resource string in it, or without (a measure of it is kept then).
std::u16string Markup(const World& world, bool resource)
{
    return u"<font size=20pt>K1</font> <b>speed</b>\tlimit <bmp handle=" + ToU16(std::to_string(world.handle.Number())) +
           u"> <a href=\"x\">link</a><br>" + (resource ? u"<string idres=7>" : u"") +
           u" <table border=1><tr><td>P0</td><td>P1 wide</td></tr></table>";
}

// Everything a measure gives and the draw that follows it.
struct Outcome {
    SIZE size{};
    std::u16string text;
    std::vector<LineRecord> lines;
    std::vector<TableRecord> tables;
    std::u16string drawn;
    std::vector<int> drawnX;
};

void Configure(CHtmlDrawer& drawer, World& world, int width)
{
    drawer.SetCssStyles(u"body {font-size:16px} a:hover {font-size:30px}");
    drawer.SetResources(&world.resources);
    drawer.SetWindowServices(&world.window);
    drawer.SetMaxWidth(width);
}

Outcome Measure(CHtmlDrawer& drawer, World& world, const std::u16string& markup)
{
    Outcome o;
    o.size = drawer.PrepareOutput(*world.use, CString(markup));
    o.text = drawer.GetPreparedText();
    o.lines = drawer.GetLineRecords();
    o.tables = drawer.GetTableRecords();
    world.use->Clear();
    drawer.DrawPreparedOutput(*world.use, RECT{0, 0, o.size.cx, o.size.cy});
    o.drawn = world.use->JoinedText();
    for (const DrawnText& t : world.use->texts) o.drawnX.push_back(t.x + 1000 * t.y);
    return o;
}

void ExpectSame(const Outcome& a, const Outcome& b)
{
    EXPECT_EQ(a.size.cx, b.size.cx);
    EXPECT_EQ(a.size.cy, b.size.cy);
    EXPECT_EQ(a.text, b.text);
    ASSERT_EQ(a.lines.size(), b.lines.size());
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        EXPECT_EQ(a.lines[i].width, b.lines[i].width) << "line " << i;
        EXPECT_EQ(a.lines[i].ascent, b.lines[i].ascent) << "line " << i;
        EXPECT_EQ(a.lines[i].descent, b.lines[i].descent) << "line " << i;
    }
    ASSERT_EQ(a.tables.size(), b.tables.size());
    for (std::size_t i = 0; i < a.tables.size(); ++i) {
        EXPECT_EQ(a.tables[i].columnWidths, b.tables[i].columnWidths);
        EXPECT_EQ(a.tables[i].rowHeights, b.tables[i].rowHeights);
    }
    EXPECT_EQ(a.drawn, b.drawn);
    EXPECT_EQ(a.drawnX, b.drawnX);
}

TEST(MeasureAgain, GivesWhatAFreshMeasureGivesWhateverChanged)
{
    const struct {
        const char* name;
        // Applied to both drawers between the first measure and the second.
        std::function<void(CHtmlDrawer&, World&)> change;
        bool otherText = false;
        bool resource = false;
        int width = 300;  // the drawer's wrapping width throughout
    } cases[] = {
        {"nothing", [](CHtmlDrawer&, World&) {}},
        {"the text", [](CHtmlDrawer&, World&) {}, true},
        {"the width", [](CHtmlDrawer& d, World&) { d.SetMaxWidth(90); }},
        {"no width", [](CHtmlDrawer& d, World&) { d.SetMaxWidth(0); }},
        {"the tab size", [](CHtmlDrawer& d, World&) { d.SetTabSize(70); }},
        {"a style", [](CHtmlDrawer& d, World&) { d.SetStyle(u"b", u"font-size:40px"); }},
        {"a removed style", [](CHtmlDrawer& d, World&) { d.RemoveStyle(u"a:hover"); }},
        {"the sheet", [](CHtmlDrawer& d, World&) { d.SetCssStyles(u"body {font-size:20px}"); }},
        {"the image shadow", [](CHtmlDrawer& d, World&) { d.SetImageShadow(9, 9); }},
        {"wider characters", [](CHtmlDrawer&, World& w) { w.use = &w.wideCanvas; }},
        {"wider characters, no wrapping", [](CHtmlDrawer&, World& w) { w.use = &w.wideCanvas; }, false, false, 0},
        {"taller fonts", [](CHtmlDrawer&, World& w) { w.use = &w.tallerCanvas; }},
        {"a finer resolution", [](CHtmlDrawer&, World& w) { w.use = &w.finerCanvas; }},
        {"the registered image's size", [](CHtmlDrawer&, World& w) { w.image->size = SIZE{120, 60}; }},
        {"the registered image gone", [](CHtmlDrawer&, World& w) { w.handle = ScopedMarkupHandle(); }},
        {"the resource string", [](CHtmlDrawer&, World& w) { w.resources.strings[{0, 7}] = u"a much longer string now"; },
         false, true},
        {"the hovered link",
         [](CHtmlDrawer& d, World& w) {
             // Over the link where the last draw put it.
             for (const HyperlinkArea& area : d.GetHyperlinkAreas()) d.OnSetCursor(POINT{area.rect.left, area.rect.top});
             (void)w;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.resources.strings[{0, 7}] = u"resource";
        CHtmlDrawer again;
        Configure(again, world, c.width);
        const std::u16string first = Markup(world, c.resource);
        Measure(again, world, first);
        // The measure the drawer keeps is of the same text measured twice.
        Measure(again, world, first);
        c.change(again, world);
        const std::u16string second = c.otherText ? first + u" and more" : first;
        const Outcome kept = Measure(again, world, second);

        CHtmlDrawer fresh;
        Configure(fresh, world, c.width);
        if (std::string(c.name) == "the hovered link") {
            // The fresh drawer needs a draw of its own before the pointer can hover.
            Measure(fresh, world, first);
        }
        c.change(fresh, world);
        ExpectSame(kept, Measure(fresh, world, second));
    }
}

}  // namespace
