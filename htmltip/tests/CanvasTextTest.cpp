// Text that the markup canvas paints in batches looks exactly like the
// drawing layer's own text output, whatever the font and background.
#include "htmltip/DcMarkupCanvas.h"
#include "htmltip/tests/GdiTestSupport.h"

#include "platform/ui/DcPixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace htmltip;
using namespace htmltip::test;

namespace {

// Only the fields a MarkupFont carries are set. The face name is copied character by character
// into lfFaceName.
LOGFONT LogFontOf(const MarkupFont& font)
{
    LOGFONT lf;
    lf.lfHeight = font.height;
    lf.lfWeight = font.weight;
    lf.lfItalic = font.italic;
    lf.lfUnderline = font.underline;
    lf.lfStrikeOut = font.strikeOut;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::copy(font.face.view().begin(), font.face.view().end(), lf.lfFaceName);
    return lf;
}

// The drawing layer's own text output of a run, the picture batched text must give.
void TextOutRun(CDC& dc, const MarkupFont& font, const MarkupTextPaint& paint, int x, int y, std::u16string_view text)
{
    // A fresh font is made for each run and the previous one is selected back afterwards, so the
    // reference DC ends in the state it started in.
    const LOGFONT lf = LogFontOf(font);
    CFont gdi;
    gdi.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&gdi);
    dc.SetTextColor(paint.textColor);
    dc.SetBkColor(paint.backgroundColor);
    // The opaque flag decides whether the background colour fills the text cell or the target
    // shows through.
    dc.SetBkMode(paint.opaque ? OPAQUE : TRANSPARENT);
    dc.TextOut(x, y, text.data(), static_cast<int>(text.size()));
    dc.SelectObject(old);
}

// Each case draws the same run twice, with plain TextOut and through the canvas, on identical
// memory DCs, then compares the whole pictures.
TEST(CanvasText, BatchedTextMatchesTheDrawingLayer)
{
    const struct {
        const char* name;
        MarkupFont font;
        bool opaque;
        std::u16string text;
    } cases[] = {
        {"plain", MarkupFont{u"Verdana", 13, 400, false, false, false}, false, u"K12 speed limit 250 mm/s"},
        {"bold", MarkupFont{u"Verdana", 16, 700, false, false, false}, false, u"Axis 1: Jog +"},
        {"italic", MarkupFont{u"Verdana", 13, 400, true, false, false}, false, u"speed limit"},
        {"underlined", MarkupFont{u"Verdana", 13, 400, false, true, false}, false, u"link to the help"},
        {"large underlined", MarkupFont{u"Verdana", 29, 700, false, true, false}, false, u"Link"},
        {"opaque background", MarkupFont{u"Verdana", 13, 400, false, false, false}, true, u"marked"},
        {"struck out", MarkupFont{u"Verdana", 13, 400, false, false, true}, false, u"old value"},
        {"Japanese", MarkupFont{u"MS UI Gothic", 12, 400, false, false, false}, false, u"速度 250 mm/s"},
        {"Japanese in a Latin face", MarkupFont{u"Verdana", 13, 400, false, false, false}, false, u"位置 12"},
    };
    // SCOPED_TRACE tags any failure with the case name, since every case shares the same
    // expectation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkupTextPaint paint;
        paint.font = c.font;
        paint.textColor = RGB(20, 40, 160);
        paint.opaque = c.opaque;
        paint.backgroundColor = RGB(255, 208, 128);

        // Both DCs start from the same size and pale background, so any difference comes from the
        // text alone.
        MemoryDc direct(260, 40, RGB(255, 255, 225));
        TextOutRun(direct.dc(), c.font, paint, 7, 9, c.text);
        MemoryDc batched(260, 40, RGB(255, 255, 225));
        CDrawManager manager;
        {
            DcMarkupCanvas canvas(batched.dc(), manager);
            canvas.DrawText(paint, 7, 9, c.text, 0);
        }
        EXPECT_TRUE(direct.Image() == batched.Image());
    }
}

// Text blended straight into the pixels (the usual fonts) is the toolkit's
// to the byte on every kind of target, over any pixels (alpha bytes
// included), in any colour, cut by clips and the target's edges, and moved
// by the DC's origin.
TEST(CanvasText, BlendedTextIsTheToolkitsOnEveryTarget)
{
    const MarkupFont plain{u"Verdana", 13, 400, false, false, false};
    const MarkupFont italic{u"Verdana", 15, 700, true, true, false};
    const MarkupFont japanese{u"MS UI Gothic", 12, 400, false, false, false};
    // The fonts of the cases are ones the canvas blends itself, so that the
    // cases test that and not the toolkit against itself.
    for (const MarkupFont& font : {plain, italic, japanese}) {
        const LOGFONT lf = LogFontOf(font);
        CFont gdi;
        gdi.CreateFontIndirect(&lf);
        const QRawFont raw = QRawFont::fromFont(platform::FontFromHandle(gdi));
        const std::shared_ptr<GlyphMaskSet> masks = GlyphMaskSet::For(raw);
        ASSERT_TRUE(masks);
        std::vector<const GlyphMask*> found;
        const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("Kg速"));
        masks->Resolve(std::vector<quint32>(glyphs.begin(), glyphs.end()), found);
        for (const GlyphMask* mask : found) EXPECT_TRUE(mask->usable);
    }
    const struct {
        const char* name;
        COLORREF color;
        bool opaque;
        bool noise;  // random pixels, alpha bytes too, rather than one colour
        int x, y;
        POINT origin;  // the viewport origin
        std::vector<RECT> clip;
    } cases[] = {
        {"dark on light", RGB(20, 40, 160), false, false, 7, 9, {}, {}},
        {"light on noise", RGB(250, 250, 250), false, true, 7, 9, {}, {}},
        {"mid grey on noise", RGB(128, 127, 129), false, true, 3, 2, {}, {}},
        {"black on noise, opaque", RGB(0, 0, 0), true, true, 5, 6, {}, {}},
        {"cut by the target's edges", RGB(200, 30, 60), false, true, -6, 22, {}, {}},
        {"cut by a clip through the glyphs", RGB(10, 120, 40), false, true, 7, 9, {}, {{20, 12, 90, 19}}},
        {"a clip of two rectangles", RGB(90, 10, 200), true, true, 7, 9, {}, {{0, 0, 40, 40}, {60, 14, 150, 40}}},
        {"moved by the origin", RGB(250, 200, 0), false, true, 7, 9, {-5, 4}, {{0, 0, 120, 17}}},
    };
    const std::u16string text = u"Kg speed 12.5 mm/s 速度 fiftyWAVE";
    // Every case runs on every target kind from kEveryTarget, so each depth and layout is tested.
    for (const TargetKind kind : kEveryTarget) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(NameOf(kind)) + ", " + c.name);
            TargetDc reference(kind, 230, 34, RGB(255, 255, 225));
            TargetDc blended(kind, 230, 34, RGB(255, 255, 225));
            // The reference and blended targets get identical preparation: the same noise, origin
            // and clip.
            for (TargetDc* target : {&reference, &blended}) {
                if (c.noise) {
                    platform::DcPixels pixels;
                    ASSERT_TRUE(platform::GetDcPixels(target->dc().GetSafeHdc(), pixels));
                    // The generator is reseeded with 7 for each target, so both receive the same
                    // random pixels, alpha bytes included.
                    std::mt19937 random(7);
                    for (int y = 0; y < pixels.height; ++y)
                        for (int x = 0; x < pixels.width; ++x) pixels.Row(y)[x] = random();
                }
                target->dc().SetViewportOrg(c.origin.x, c.origin.y);
                if (!c.clip.empty()) {
                    CRgn region;
                    // The clip starts as an empty region and each rectangle is ORed in, so a case
                    // with two rectangles clips to their union.
                    region.CreateRectRgn(0, 0, 0, 0);
                    for (const RECT& r : c.clip) {
                        CRgn part;
                        part.CreateRectRgn(r.left, r.top, r.right, r.bottom);
                        region.CombineRgn(&region, &part, RGN_OR);
                    }
                    target->dc().SelectClipRgn(&region);
                }
            }
            // Three fonts one after another, as a line of markup gives them.
            const MarkupFont* fonts[] = {&plain, &italic, &japanese};
            // The cuts give "Kg speed " (9 units) in the plain font, "12.5 mm/s " (10 units) in
            // the bold italic underlined font, and "速度 fiftyWAVE" in the Japanese face. Each
            // character is one UTF-16 unit.
            const std::size_t pieces[] = {0, 9, 19, text.size()};
            {
                CDrawManager manager;
                DcMarkupCanvas canvas(blended.dc(), manager);
                int x = c.x;
                for (int i = 0; i < 3; ++i) {
                    MarkupTextPaint paint;
                    paint.font = *fonts[i];
                    paint.textColor = c.color;
                    paint.opaque = c.opaque;
                    paint.backgroundColor = RGB(255, 208, 128);
                    const std::u16string_view piece =
                        std::u16string_view(text).substr(pieces[i], pieces[i + 1] - pieces[i]);
                    canvas.DrawText(paint, x, c.y, piece, 0);
                    TextOutRun(reference.dc(), *fonts[i], paint, x, c.y, piece);
                    // Both targets place the next piece at the canvas's own measured width, so a
                    // width error shows up as shifted pixels and not as a changed start position.
                    x += canvas.GetTextExtent(*fonts[i], piece).cx;
                }
            }
            const std::vector<DWORD> expected = reference.Stored();
            const std::vector<DWORD> actual = blended.Stored();
            std::size_t differing = 0;
            // Counting the differing pixels puts the number of bad pixels in the failure message,
            // not just a mismatch.
            for (std::size_t i = 0; i < expected.size(); ++i) differing += expected[i] != actual[i];
            EXPECT_EQ(differing, 0u);
        }
    }
}

// Line breaking reads the widths of all prefixes in one call; they must be the
// widths the canvas gives each prefix measured alone.
TEST(CanvasText, PartialExtentsAreThePrefixWidths)
{
    const struct {
        const char* name;
        MarkupFont font;
        std::u16string text;
    } cases[] = {
        {"plain", MarkupFont{u"Verdana", 13, 400, false, false, false}, u"K12 speed limit 250 mm/s"},
        {"bold", MarkupFont{u"Verdana", 16, 700, false, false, false}, u"Axis 1: Jog +"},
        {"Japanese", MarkupFont{u"MS UI Gothic", 12, 400, false, false, false}, u"速度 250 mm/s"},
        {"a character outside the basic plane", MarkupFont{u"Verdana", 13, 400, false, false, false},
         u"ab\U0001D11Ecd ef"},
        {"empty", MarkupFont{u"Verdana", 13, 400, false, false, false}, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDc memory(260, 40, RGB(255, 255, 225));
        CDrawManager manager;
        DcMarkupCanvas canvas(memory.dc(), manager);
        // The vector starts non-empty, so the size check below proves that GetPartialExtents
        // replaces its contents. For the empty text it must end with no entries.
        std::vector<int> extents{1, 2, 3};
        canvas.GetPartialExtents(c.font, c.text, extents);
        // There is one extent per UTF-16 unit. For the case with a character outside the basic
        // plane, a prefix can end between the two halves of a surrogate pair, and that prefix must
        // still match a separate measurement.
        ASSERT_EQ(extents.size(), c.text.size());
        for (std::size_t i = 0; i < c.text.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(extents[i], canvas.GetTextExtent(c.font, std::u16string_view(c.text).substr(0, i + 1)).cx);
        }
    }
}

}  // namespace
