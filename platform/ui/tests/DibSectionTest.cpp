// DIB sections: the byte layout the drawing code reads through the pixel
// pointer, and the alpha byte left by ordinary drawing.
#include "DrawTestSupport.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Owns a DIB section selected into its own memory DC, so a test can draw with GDI and read the
// bytes through bits at the same time.
struct Section {
    HBITMAP bitmap;
    // Pixel pointer that CreateDIBSection writes into p; it stays null when the section is
    // refused, which the tests check before touching it.
    std::uint8_t* bits = nullptr;
    HDC dc;
    // Object that was selected in dc before the bitmap; the destructor selects it back.
    HGDIOBJ old;
    // A negative h gives a top-down section; for 8 bpp the caller passes the colour table and its
    // entry count, copied right after the header.
    Section(int w, int h, int bpp = 32, const RGBQUAD* palette = nullptr, int colors = 0)
    {
        // Room for the header plus 256 colour entries, the most an 8-bit table needs, so a palette
        // of up to 256 entries fits.
        std::vector<std::uint8_t> buffer(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
        info->bmiHeader = BITMAPINFOHEADER{};
        info->bmiHeader.biWidth = w;
        info->bmiHeader.biHeight = h;  // bottom-up, as the drawing code makes them
        info->bmiHeader.biBitCount = static_cast<WORD>(bpp);
        // Only colors entries are copied; the rest of the table stays zero from the vector's
        // initialisation.
        if (palette) std::memcpy(buffer.data() + sizeof(BITMAPINFOHEADER), palette, sizeof(RGBQUAD) * colors);
        void* p = nullptr;
        bitmap = CreateDIBSection({}, info, DIB_RGB_COLORS, &p, {}, 0);
        bits = static_cast<std::uint8_t*>(p);
        // The bitmap is selected into a memory DC so that ordinary GDI calls on dc draw straight
        // into bits.
        dc = CreateCompatibleDC({});
        old = SelectObject(dc, bitmap);
    }
    ~Section()
    {
        // The bitmap is deselected before the DC and bitmap are deleted, so neither is still
        // selected when it is freed.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

// Checks the layout the drawing code relies on: B, G, R, alpha bytes per pixel, the last row
// stored first, and the DC and pointer sharing one buffer.
TEST(DibSection, BytesAreBlueGreenRedAlphaInBottomUpRows)
{
    Section s(3, 2);
    ASSERT_NE(s.bits, nullptr);
    ASSERT_TRUE(SetPixelV(s.dc, 0, 0, RGB(0x11, 0x22, 0x33)));  // top-left
    ASSERT_TRUE(SetPixelV(s.dc, 2, 1, RGB(0xAA, 0xBB, 0xCC)));  // bottom-right
    // Three pixels of four bytes is 12 bytes, already a multiple of 4, so rows carry no padding.
    const int stride = 3 * 4;
    const std::uint8_t* topRow = s.bits + 1 * stride;  // rows are stored bottom first
    EXPECT_EQ(topRow[0], 0x33);
    EXPECT_EQ(topRow[1], 0x22);
    EXPECT_EQ(topRow[2], 0x11);
    // SetPixelV writes alpha 0, the same rule the alpha test below checks for every drawing call.
    EXPECT_EQ(topRow[3], 0x00);
    // Bottom-right is (2, 1); with height 2 the bottom row is memory row 0, so it sits at byte 2 *
    // 4 of the buffer.
    const std::uint8_t* bottomRight = s.bits + 2 * 4;
    EXPECT_EQ(bottomRight[0], 0xCC);
    EXPECT_EQ(bottomRight[1], 0xBB);
    EXPECT_EQ(bottomRight[2], 0xAA);

    // Bytes written through the pointer are what the DC reads.
    std::uint8_t* p = s.bits + 1 * stride + 4;  // (1, 0)
    // Byte 0 is blue and byte 2 red, so 01 02 03 reads back as RGB(0x03, 0x02, 0x01).
    p[0] = 0x01;
    p[1] = 0x02;
    p[2] = 0x03;
    EXPECT_EQ(GetPixel(s.dc, 1, 0), RGB(0x03, 0x02, 0x01));

    DIBSECTION ds{};
    // The full DIBSECTION size comes back only for a DIB section, which proves the bitmap is one
    // and fills dsBm and dsBmih.
    ASSERT_EQ(GetObject(s.bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, s.bits);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, stride);
    // The stored height stays positive, confirming the section is bottom-up.
    EXPECT_EQ(ds.dsBmih.biHeight, 2);
    EXPECT_EQ(ds.dsBmih.biBitCount, 32);
}

// Every pixel starts with alpha 0x7F; after one drawing call, the pixels the
// call drew have alpha 0 and all others still 0x7F.
struct AlphaCase {
    // Label shown through SCOPED_TRACE when a case fails.
    const char* name;
    // One drawing call made on a fresh 12 by 9 section.
    std::function<void(CDC&)> draw;
};

TEST(DibSection, OrdinaryDrawingLeavesAlphaZeroWhereItDraws)
{
    // Each shape stays partly inside and partly away from the 12 by 9 area, so both drawn and
    // untouched pixels exist; TextOut at y -4 is partly clipped above the top.
    const AlphaCase cases[] = {
        {"FillRect", [](CDC& dc) { RECT r{2, 2, 6, 5}; CBrush b(RGB(200, 0, 0)); dc.FillRect(&r, &b); }},
        {"LineTo", [](CDC& dc) { dc.MoveTo(1, 1); dc.LineTo(10, 7); }},
        {"Ellipse with hatch", [](CDC& dc) {
             CBrush b(HS_DIAGCROSS, RGB(0, 0, 255));
             CBrush* old = dc.SelectObject(&b);
             dc.Ellipse(1, 1, 11, 8);
             dc.SelectObject(old);
         }},
        {"TextOut", [](CDC& dc) { dc.SetBkMode(TRANSPARENT); dc.TextOut(0, -4, CString(u"Ag")); }},
        {"FillSolidRect", [](CDC& dc) { dc.FillSolidRect(3, 3, 2, 2, RGB(1, 2, 3)); }},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.name);
        Section s(12, 9);
        // 108 pixels; rows are 48 bytes with no padding, so i * 4 walks every pixel of both rows
        // in order.
        const int n = 12 * 9;
        for (int i = 0; i < n; ++i) {
            s.bits[i * 4 + 0] = 0x40;
            s.bits[i * 4 + 1] = 0x50;
            s.bits[i * 4 + 2] = 0x60;
            s.bits[i * 4 + 3] = 0x7F;
        }
        CDC* dc = CDC::FromHandle(s.dc);
        c.draw(*dc);
        int drawn = 0, kept = 0;
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* px = s.bits + i * 4;
            // Drawn is judged by colour bytes only; every colour used differs from the 40 50 60
            // background.
            const bool changed = px[0] != 0x40 || px[1] != 0x50 || px[2] != 0x60;
            if (changed) {
                ++drawn;
                EXPECT_EQ(px[3], 0) << "pixel " << i << " drawn but alpha kept";
            } else if (px[3] == 0x7F) {
                ++kept;
            }
        }
        // Guards against a case that drew nothing, which would pass the per-pixel check vacuously.
        EXPECT_GT(drawn, 0);
        EXPECT_GT(kept, 0) << "untouched pixels must keep their alpha";
    }
}

// Lines on sections and monochrome bitmaps, which the painter cannot draw on
// directly: every pixel as on a device bitmap, and the alpha byte of a
// 32-bit section 0 exactly where a line drew (kept elsewhere).
TEST(DibSection, LinesDrawTheDeviceBitmapsPixels)
{
    // Odd sizes, so 24-bit rows need padding: 61 * 3 = 183 bytes rounds up to 184.
    constexpr int kW = 61;
    constexpr int kH = 47;
    // Under the luma rule below, 96, 80, 64 gives 82, so the background maps to black on the
    // monochrome target.
    constexpr COLORREF kBack = RGB(0x60, 0x50, 0x40);
    struct PenCase {
        const char* name;
        int style;
        int width;
        int bkMode;
    };
    // Styled pens exercise background mode: OPAQUE fills gaps with the background colour,
    // TRANSPARENT leaves them.
    const PenCase pens[] = {{"thin solid", PS_SOLID, 1, OPAQUE},
                            {"dashed, transparent gaps", PS_DASH, 1, TRANSPARENT},
                            {"dash-dot, opaque gaps", PS_DASHDOT, 1, OPAQUE},
                            {"wide", PS_SOLID, 4, OPAQUE},
                            {"null", PS_NULL, 1, OPAQUE}};
    struct ModeCase {
        const char* name;
        int rop2;
    };
    const ModeCase modes[] = {{"copy", R2_COPYPEN}, {"inverted copy", R2_NOTCOPYPEN}, {"white", R2_WHITE},
                              {"xor", R2_XORPEN}};
    struct Setup {
        const char* name;
        bool clip;
        POINT viewport;
    };
    // The moved-origin setup shifts drawing by -4, 3 while the clip region stays in device pixels.
    const Setup setups[] = {{"plain", false, {0, 0}}, {"clipped", true, {0, 0}}, {"moved origin", true, {-4, 3}}};
    enum class Kind { TopDown32, BottomUp32, BottomUp24, Mono };
    struct Target {
        const char* name;
        Kind kind;
    };
    const Target targets[] = {{"top-down section", Kind::TopDown32},
                              {"bottom-up section", Kind::BottomUp32},
                              {"24-bit section", Kind::BottomUp24},
                              {"monochrome bitmap", Kind::Mono}};

    // Slanted runs of every steepness, points beyond the edges, a joint
    // turning back on itself, then the other line calls.
    const auto draw = [](CDC& dc, const PenCase& pen, const ModeCase& mode, const Setup& setup) {
        // Two rectangles with a gap in columns 29 to 32, so lines crossing the gap must break.
        if (setup.clip) {
            CRgn a, b;
            a.CreateRectRgn(3, 2, 29, 40);
            b.CreateRectRgn(33, 9, 58, 45);
            a.CombineRgn(&a, &b, RGN_OR);
            dc.SelectClipRgn(&a);
        }
        // The origin is set after the clip, which SelectClipRgn takes in device coordinates.
        dc.SetViewportOrg(setup.viewport.x, setup.viewport.y);
        dc.SetBkMode(pen.bkMode);
        // Yellow fills the gaps of styled pens in OPAQUE mode; it is white on the monochrome
        // target (luma 225).
        dc.SetBkColor(RGB(255, 255, 0));
        dc.SetROP2(mode.rop2);
        CPen p(pen.style, pen.width, RGB(255, 230, 10));
        CPen* old = dc.SelectObject(&p);
        std::vector<POINT> points;
        // The seed is reset on every call, so the reference and each target get the same 90
        // points.
        unsigned seed = 12345;
        for (int i = 0; i < 90; ++i) {
            // A linear congruential step; x = (seed >> 8) % 75 - 7 spans -7 to 67 and y spans -7
            // to 53, both past the 61 by 47 edges.
            seed = seed * 1103515245u + 12345u;
            points.push_back(POINT{static_cast<LONG>((seed >> 8) % 75) - 7, static_cast<LONG>((seed >> 20) % 61) - 7});
        }
        dc.Polyline(points.data(), static_cast<int>(points.size()));
        dc.MoveTo(2, 44);
        dc.LineTo(57, 5);
        // Starts at the point the LineTo ended on, then reverses direction sharply at each joint.
        const POINT back[] = {{57, 5}, {40, 40}, {12, 30}, {40, 20}, {13, 21}};
        dc.Polyline(back, 5);
        // Drawn as two polylines of 3 and 2 points, so no segment joins 50,3 to 2,30.
        const POINT pair[] = {{1, 1}, {30, 12}, {50, 3}, {2, 30}, {20, 46}};
        dc.Polyline(pair, 3);
        dc.Polyline(pair + 3, 2);
        // Pen, mix mode, origin and clip are restored so the DC ends in the state it started in.
        dc.SelectObject(old);
        dc.SetROP2(R2_COPYPEN);
        dc.SetViewportOrg(0, 0);
        dc.SelectClipRgn(nullptr);
    };

    for (const PenCase& pen : pens)
        for (const ModeCase& mode : modes)
            for (const Setup& setup : setups) {
                // The reference is drawn on a device bitmap; every target must match it pixel for
                // pixel.
                drawtest::MemoryCanvas reference(kW, kH, kBack);
                draw(reference.dc(), pen, mode, setup);
                const QImage expected = reference.Image();
                for (const Target& target : targets) {
                    // A monochrome bitmap takes the copy modes only: the
                    // others combine black and white, not colours.
                    if (target.kind == Kind::Mono && mode.rop2 == R2_XORPEN) continue;
                    // Names all four loop variables so a failing pixel can be traced to its
                    // combination.
                    SCOPED_TRACE(std::string(pen.name) + ", " + mode.name + ", " + setup.name + ", " + target.name);
                    const int bpp = target.kind == Kind::BottomUp24 ? 24 : 32;
                    // Rows are padded to 4 bytes: 61 * 3 = 183 becomes 184, and 61 * 4 = 244
                    // stays.
                    const int stride = (kW * bpp / 8 + 3) & ~3;
                    // Only non-monochrome targets own a Section; it is freed when the pointer goes
                    // out of scope at the end of the iteration.
                    std::unique_ptr<Section> section;
                    HBITMAP mono{};
                    HDC dc{};
                    HGDIOBJ oldMono{};
                    if (target.kind == Kind::Mono) {
                        // One plane at one bit per pixel; the contents are undefined until filled
                        // below.
                        mono = CreateBitmap(kW, kH, 1, 1, nullptr);
                        dc = CreateCompatibleDC({});
                        oldMono = SelectObject(dc, mono);
                        CBrush back(kBack);
                        const RECT all{0, 0, kW, kH};
                        ::FillRect(dc, &all, back);
                    } else {
                        // A negative height makes the section top-down.
                        section = std::make_unique<Section>(kW, target.kind == Kind::TopDown32 ? -kH : kH, bpp);
                        ASSERT_NE(section->bits, nullptr);
                        for (int y = 0; y < kH; ++y)
                            for (int x = 0; x < kW; ++x) {
                                std::uint8_t* px = section->bits + y * stride + x * bpp / 8;
                                px[0] = GetBValue(kBack);
                                px[1] = GetGValue(kBack);
                                px[2] = GetRValue(kBack);
                                // 24-bit pixels have no alpha byte; 0x7F marks every 32-bit pixel
                                // as not yet drawn.
                                if (bpp == 32) px[3] = 0x7F;
                            }
                        dc = section->dc;
                    }
                    // The same lambda, with seed and state reset, draws on the target.
                    draw(*CDC::FromHandle(dc), pen, mode, setup);
                    ::GdiFlush();
                    // Loops stop after 5 wrong pixels to keep failure output short.
                    int wrong = 0, drawn = 0;
                    for (int y = 0; y < kH && wrong < 5; ++y)
                        for (int x = 0; x < kW && wrong < 5; ++x) {
                            // Alpha is masked off; only the reference colour matters.
                            const QRgb want = expected.pixel(x, y) & 0x00FFFFFF;
                            // A pixel counts as drawn when the reference differs from the
                            // background.
                            const bool changed = want != (qRgb(GetRValue(kBack), GetGValue(kBack), GetBValue(kBack)) & 0x00FFFFFF);
                            drawn += changed ? 1 : 0;
                            if (target.kind == Kind::Mono) {
                                const int r = qRed(want), g = qGreen(want), b = qBlue(want);
                                // Monochrome pixels follow the 299/587/114 luma weights: the pen
                                // colour 255, 230, 10 gives 212, so white.
                                const COLORREF mono = (r * 299 + g * 587 + b * 114) / 1000 >= 128 ? RGB(255, 255, 255)
                                                                                                 : RGB(0, 0, 0);
                                if (::GetPixel(dc, x, y) != mono) {
                                    ++wrong;
                                    ADD_FAILURE() << "pixel " << x << "," << y;
                                }
                                continue;
                            }
                            // Bottom-up sections store the last row first: y = 0 reads memory row
                            // 46.
                            const int row = target.kind == Kind::TopDown32 ? y : kH - 1 - y;
                            const std::uint8_t* px = section->bits + row * stride + x * bpp / 8;
                            // Bytes are stored B, G, R, so they are reversed into a QRgb.
                            const QRgb got = qRgb(px[2], px[1], px[0]) & 0x00FFFFFF;
                            // Colour must match first; the branches below add the alpha condition
                            // for 32-bit targets.
                            bool ok = got == want;
                            // Copy modes replace every pixel they touch with
                            // another colour; xor may touch one twice.
                            if (bpp == 32 && mode.rop2 == R2_XORPEN)
                                ok = ok && (!changed || px[3] == 0) && (px[3] == 0 || px[3] == 0x7F);
                            else if (bpp == 32)
                                ok = ok && px[3] == (changed ? 0 : 0x7F);
                            // Failures report the read colour and alpha in hex next to the
                            // expected colour.
                            if (!ok) {
                                ++wrong;
                                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " alpha "
                                              << int(bpp == 32 ? px[3] : 0) << ", want " << want;
                            }
                        }
                    // A null pen draws nothing, so only the other pens must change some pixel.
                    if (pen.style != PS_NULL) EXPECT_GT(drawn, 0);
                    // Only the monochrome target needs manual cleanup here; for a section,
                    // Section's destructor handles it.
                    if (mono) {
                        SelectObject(dc, oldMono);
                        DeleteDC(dc);
                        DeleteObject(mono);
                    }
                }
            }
}

TEST(DibSection, PaletteSectionBlitsThroughItsColourTable)
{
    // RGBQUAD is blue, green, red, reserved, so entry 1 reads back as RGB(0x10, 0x20, 0x30).
    const RGBQUAD palette[] = {{0, 0, 0, 0}, {0x30, 0x20, 0x10, 0}, {0xFF, 0xFF, 0xFF, 0}};
    // 8 bits per pixel, so each byte of bits is a colour-table index.
    Section pal(4, 1, 8, palette, 3);
    ASSERT_NE(pal.bits, nullptr);
    pal.bits[0] = 1;
    pal.bits[1] = 2;
    pal.bits[2] = 0;
    Section out(4, 1);
    // Copying into a 32-bit section replaces each index by its table colour.
    ASSERT_TRUE(BitBlt(out.dc, 0, 0, 4, 1, pal.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(out.dc, 0, 0), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(GetPixel(out.dc, 1, 0), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(GetPixel(out.dc, 2, 0), RGB(0, 0, 0));
    // Drawing into the palette section picks the nearest entry.
    SetPixelV(pal.dc, 3, 0, RGB(0x12, 0x1F, 0x2F));
    // 12, 1F, 2F lies closest to entry 1, so index 1 is stored.
    EXPECT_EQ(pal.bits[3], 1);
}

TEST(DibSection, BadHeadersAreRefused)
{
    struct BadCase {
        const char* name;
        LONG width;
        LONG height;
        WORD bpp;
        DWORD compression;
    };
    // Too big asks for 2^20 by 2^20 pixels at 4 bytes, 2^42 bytes.
    const BadCase cases[] = {
        {"zero width", 0, 4, 32, BI_RGB},
        {"zero height", 4, 0, 32, BI_RGB},
        {"negative width", -4, 4, 32, BI_RGB},
        {"odd bit count", 4, 4, 7, BI_RGB},
        {"compressed", 4, 4, 8, BI_RLE8},
        {"far too big", 1 << 20, 1 << 20, 32, BI_RGB},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> buffer(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
        info->bmiHeader = BITMAPINFOHEADER{};
        info->bmiHeader.biWidth = c.width;
        info->bmiHeader.biHeight = c.height;
        info->bmiHeader.biBitCount = c.bpp;
        info->bmiHeader.biCompression = c.compression;
        // The pointer starts non-null so the test sees a refused call clear it.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_FALSE(CreateDIBSection({}, info, DIB_RGB_COLORS, &bits, {}, 0));
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(DibSection, GetDIBitsReadsADeviceBitmap)
{
    drawtest::MemoryCanvas canvas(3, 2, RGB(1, 2, 3));
    SetPixelV(canvas.dc(), 0, 0, RGB(0x44, 0x55, 0x66));
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 3;
    // A negative height asks for rows top-down, so pixels[0] is (0, 0).
    info.bmiHeader.biHeight = -2;  // top-down
    info.bmiHeader.biBitCount = 32;
    std::uint32_t pixels[6] = {};
    // The return value counts scan lines copied, here both.
    ASSERT_EQ(GetDIBits(canvas.dc(), canvas.bitmap(), 0, 2, pixels, &info, DIB_RGB_COLORS), 2);
    // Read as a little-endian 32-bit value, bytes B, G, R, A give 0xAARRGGBB.
    EXPECT_EQ(pixels[0], 0x00445566u) << "device bitmaps read back with alpha 0";
    // pixels[5] is (2, 1), still the background.
    EXPECT_EQ(pixels[5], 0x00010203u);
}

// GetBitmapBits gives rows from the top, 32-bit pixels with alpha only
// where the bitmap carries it, monochrome rows packed to words.
TEST(DibSection, GetBitmapBitsGivesTopDownRows)
{
    drawtest::MemoryCanvas canvas(3, 2, RGB(1, 2, 3));
    SetPixelV(canvas.dc(), 2, 1, RGB(0x44, 0x55, 0x66));
    std::uint32_t plain[6] = {};
    // The return is the byte count copied: 3 * 2 pixels * 4 bytes = 24.
    ASSERT_EQ(GetBitmapBits(canvas.bitmap(), sizeof plain, plain), static_cast<LONG>(sizeof plain));
    EXPECT_EQ(plain[0], 0x00010203u) << "a device bitmap reads back with alpha 0";
    EXPECT_EQ(plain[5], 0x00445566u);

    // A bottom-up section with alpha: its top row comes first, alpha kept.
    Section s(2, 2);
    // In a bottom-up section the first two values are the bottom row, so GetBitmapBits returns
    // stored[2], stored[3], then stored[0], stored[1].
    std::uint32_t stored[4] = {0x80112233u, 0x00445566u, 0xFF778899u, 0x01AABBCCu};  // bottom row first
    std::memcpy(s.bits, stored, sizeof stored);
    std::uint32_t alpha[4] = {};
    ASSERT_EQ(GetBitmapBits(s.bitmap, sizeof alpha, alpha), static_cast<LONG>(sizeof alpha));
    EXPECT_EQ(alpha[0], 0xFF778899u);
    EXPECT_EQ(alpha[1], 0x01AABBCCu);
    EXPECT_EQ(alpha[2], 0x80112233u);
    EXPECT_EQ(alpha[3], 0x00445566u);
    // Room for one row only: one row.
    std::uint32_t row[3] = {};
    // A row is 2 * 4 = 8 bytes; 12 bytes hold only one whole row, so 8 bytes come back and row[2]
    // stays 0.
    EXPECT_EQ(GetBitmapBits(s.bitmap, 12, row), 8);
    EXPECT_EQ(row[1], 0x01AABBCCu);
    EXPECT_EQ(row[2], 0u);

    // Three pixels at one bit each, each row padded to 16 bits, so two rows take 4 bytes.
    const std::uint8_t monoBits[4] = {0xA0, 0x00, 0x40, 0x00};  // rows of 16 bits
    HBITMAP mono = CreateBitmap(3, 2, 1, 1, monoBits);
    // Prefilled so an unwritten byte would still read 0xEE.
    std::uint8_t packed[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(GetBitmapBits(mono, sizeof packed, packed), 4);
    EXPECT_EQ(packed[0], 0xA0);
    EXPECT_EQ(packed[1], 0x00);
    EXPECT_EQ(packed[2], 0x40);
    DeleteObject(mono);
}

}  // namespace
