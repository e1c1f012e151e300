// Drawing objects and DC state: stale handles, selection and deletion, saved
// states, monochrome compatibility, icons, image lists and disabled images.
#include "DrawTestSupport.h"

#include "platform/ui/ImageList.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

namespace {

using drawtest::MemoryCanvas;

// Handles stay invalid after deletion. A second delete fails, GetObject reads nothing, and a stale
// or made-up handle is refused by SelectObject and FillRect.
TEST(Handles, StaleAndWrongHandlesFail)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    ASSERT_TRUE(pen);
    ASSERT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen)) << "deleted twice";
    LOGPEN lp;
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), 0);
    HPEN reused = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
    EXPECT_NE(reused, pen) << "a reused slot gets a new generation";
    HDC dc = CreateCompatibleDC({});
    EXPECT_FALSE(SelectObject(dc, pen)) << "a stale pen cannot be selected";
    HBRUSH fake = HBRUSH(HGDIOBJ::Make(123456, 1));
    RECT r{0, 0, 1, 1};
    EXPECT_EQ(FillRect(dc, &r, fake), 0);
    ASSERT_TRUE(DeleteDC(dc));
    // After DeleteDC, the handle is dead: a second DeleteDC fails and SetTextColor reports
    // CLR_INVALID.
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    DeleteObject(reused);
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects ignore deletion";
    // A nonzero type after the delete attempt shows the stock pen still exists.
    EXPECT_NE(GetObjectType(GetStockObject(BLACK_PEN)), 0u);
}

// DeleteObject on a selected brush succeeds but only marks it. The brush still paints (PatBlt with
// PATCOPY gives 9,8,7) until it is deselected.
TEST(Handles, ObjectDeletedWhileSelectedLivesUntilDeselected)
{
    MemoryCanvas canvas(4, 4);
    HDC dc = canvas.dc();
    HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
    const HGDIOBJ old = SelectObject(dc, brush);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_NE(GetObjectType(brush), 0u) << "still in use";
    PatBlt(dc, 0, 0, 1, 1, PATCOPY);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(9, 8, 7));
    // Selecting the old brush back releases the last use, and that is what finally frees the
    // deleted brush.
    SelectObject(dc, old);
    EXPECT_EQ(GetObjectType(brush), 0u) << "gone with its last DC";
}

// While DC a holds the bitmap, selecting it into b returns null. Once a gives it back, b can take
// it.
TEST(Handles, ABitmapLivesInOneDcAtATime)
{
    HBITMAP bmp = CreateBitmap(4, 4, 1, 32, nullptr);
    HDC a = CreateCompatibleDC({}), b = CreateCompatibleDC({});
    const HGDIOBJ oldA = SelectObject(a, bmp);
    EXPECT_TRUE(oldA);
    EXPECT_FALSE(SelectObject(b, bmp));
    SelectObject(a, oldA);
    const HGDIOBJ oldB = SelectObject(b, bmp);
    EXPECT_TRUE(oldB);
    SelectObject(b, oldB);
    DeleteDC(a);
    DeleteDC(b);
    DeleteObject(bmp);
}

// SaveDC levels grow by one per save. RestoreDC(-1) pops the latest level, and RestoreDC(level1)
// unwinds to before the red pen, text colour and origin were set.
TEST(DcState, SaveAndRestoreBringBackObjectsColoursAndOrigins)
{
    MemoryCanvas canvas(8, 8);
    CDC& dc = canvas.dc();
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    const int level1 = dc.SaveDC();
    CPen* original = dc.SelectObject(&red);
    dc.SetTextColor(RGB(1, 1, 1));
    dc.SetViewportOrg(2, 3);
    const int level2 = dc.SaveDC();
    dc.SetTextColor(RGB(2, 2, 2));
    EXPECT_EQ(level2, level1 + 1);
    ASSERT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetTextColor(), RGB(1, 1, 1));
    // SetViewportOrg returns the previous origin, so setting 2,3 again reads back the origin that
    // the second save kept.
    EXPECT_EQ(dc.SetViewportOrg(2, 3), CPoint(2, 3)) << "the origin as it was saved";
    ASSERT_TRUE(dc.RestoreDC(level1));
    CPen probe(PS_SOLID, 1, RGB(0, 0, 255));
    // SelectObject returns the pen it replaces; comparing handles shows the pen from before the
    // first save is back.
    EXPECT_EQ(dc.SelectObject(&probe)->m_hObject, original->m_hObject);
    dc.SelectObject(original);
    EXPECT_EQ(dc.SetViewportOrg(0, 0), CPoint(0, 0));
    // Restoring to a level removes that level too, so a second restore to it fails.
    EXPECT_FALSE(dc.RestoreDC(level1)) << "that level is gone";
}

// With origin (4,5), logical (0,0) is drawn at device (4,5). The read is done after resetting the
// origin, so it uses device coordinates.
TEST(DcState, ViewportOriginMovesDrawing)
{
    MemoryCanvas canvas(10, 10);
    CDC& dc = canvas.dc();
    dc.SetViewportOrg(4, 5);
    dc.SetPixelV(0, 0, RGB(0, 0, 255));
    dc.SetViewportOrg(0, 0);
    EXPECT_EQ(dc.GetPixel(4, 5), RGB(0, 0, 255));
}

// CreateCompatibleBitmap follows the bitmap currently in the DC. A new memory DC gives 1 bit per
// pixel; with a 32-bit bitmap selected, it gives 32 bits, and a row of 8 pixels is 8×4=32 bytes.
TEST(Bitmaps, FreshMemoryDcMakesMonochromeCompatibleBitmaps)
{
    HDC mem = CreateCompatibleDC({});
    HBITMAP mono = CreateCompatibleBitmap(mem, 8, 8);
    BITMAP bm{};
    ASSERT_TRUE(GetObject(mono, sizeof bm, &bm));
    EXPECT_EQ(bm.bmBitsPixel, 1) << "its 1 x 1 bitmap is monochrome, as on the system";
    HBITMAP colour = CreateBitmap(8, 8, 1, 32, nullptr);
    const HGDIOBJ old = SelectObject(mem, colour);
    HBITMAP compatible = CreateCompatibleBitmap(mem, 8, 8);
    GetObject(compatible, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidthBytes, 32);
    SelectObject(mem, old);
    DeleteDC(mem);
    for (HBITMAP b : {mono, colour, compatible}) DeleteObject(b);
    // A null DC, a negative width and 65536×65536 pixels (2^34 bytes at 4 per pixel) each give a
    // null bitmap.
    EXPECT_FALSE(CreateCompatibleBitmap({}, 8, 8));
    EXPECT_FALSE(CreateBitmap(-1, 8, 1, 32, nullptr));
    EXPECT_FALSE(CreateBitmap(1 << 16, 1 << 16, 1, 32, nullptr)) << "too big is refused, not a crash";
}

// A bitmap over an image's memory is a compatible bitmap in all but where its
// pixels live: the same drawing gives the same pixels and the same alpha
// rules, the pixels are the image's memory as it was (not cleared), and that
// memory lives as long as the bitmap, whoever else lets it go.
TEST(Bitmaps, ABitmapOverAnImageDrawsAsACompatibleOneInTheImagesMemory)
{
    constexpr int kW = 24, kH = 10;
    HDC screen = CreateCompatibleDC({});
    // The 1×1 32-bit bitmap makes the screen DC produce 32-bit compatible bitmaps, the reference
    // for the bitmap over the image.
    HBITMAP colour = CreateBitmap(1, 1, 1, 32, nullptr);
    const HGDIOBJ screenOld = SelectObject(screen, colour);
    HBITMAP compatible = CreateCompatibleBitmap(screen, kW, kH);

    std::vector<std::uint32_t> memory(static_cast<std::size_t>(kW) * kH, 0);
    memory[5] = 0x00123456;  // left as it is
    bool released = false;
    // The QImage has a cleanup function that sets released. The QImage is a temporary gone after
    // this statement, so released staying false shows the bitmap keeps the buffer.
    HBITMAP over = platform::BitmapOverImage(QImage(
        reinterpret_cast<uchar*>(memory.data()), kW, kH, kW * 4, QImage::Format_ARGB32,
        [](void* flag) { *static_cast<bool*>(flag) = true; }, &released));
    ASSERT_TRUE(over);
    EXPECT_FALSE(released) << "the bitmap holds the memory, not the image given";
    BITMAP a{}, b{};
    ASSERT_TRUE(GetObject(compatible, sizeof a, &a));
    ASSERT_TRUE(GetObject(over, sizeof b, &b));
    EXPECT_EQ(std::tie(a.bmWidth, a.bmHeight, a.bmWidthBytes, a.bmBitsPixel),
              std::tie(b.bmWidth, b.bmHeight, b.bmWidthBytes, b.bmBitsPixel));

    HDC dc = CreateCompatibleDC({});
    const HGDIOBJ old = SelectObject(dc, over);
    // Pixel 5 of row 0 reads as the value written into the buffer, showing the bitmap starts from
    // the buffer's contents.
    EXPECT_EQ(GetPixel(dc, 5, 0), RGB(0x12, 0x34, 0x56));
    SelectObject(dc, old);
    // Zeroing it lets both bitmaps start alike, so after the same drawing their pixels must match.
    memory[5] = 0;
    std::vector<std::uint32_t> pixels[2];
    HBITMAP both[2] = {compatible, over};
    // Both bitmaps go through the same fill, transparent text, bottom line and blit with alpha, in
    // the same order.
    for (int i = 0; i < 2; ++i) {
        SelectObject(dc, both[i]);
        HBRUSH brush = CreateSolidBrush(RGB(200, 30, 40));
        const RECT r{2, 1, 20, 8};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 90, 0));
        TextOut(dc, 1, 0, u"Ax", 2);
        MoveToEx(dc, 0, 9, nullptr);
        LineTo(dc, 23, 9);
        // A copy with alpha of its own switches the rules of both alike.
        QImage translucent(2, 2, QImage::Format_ARGB32);
        translucent.fill(qRgba(0x40, 0x20, 0x10, 0x80));
        HBITMAP withAlpha = platform::BitmapFromImage(translucent, false);
        HDC source = CreateCompatibleDC({});
        const HGDIOBJ sourceOld = SelectObject(source, withAlpha);
        // The 2×2 translucent copy lands in columns 20–21 of rows 0–1.
        BitBlt(dc, 20, 0, 2, 2, source, 0, 0, SRCCOPY);
        SelectObject(source, sourceOld);
        DeleteDC(source);
        DeleteObject(withAlpha);
        SelectObject(dc, old);
        pixels[i].resize(memory.size());
        // 24×10 pixels at 4 bytes is 960 bytes, the whole bitmap; the call returns the count
        // copied.
        EXPECT_EQ(GetBitmapBits(both[i], kW * kH * 4, pixels[i].data()), kW * kH * 4);
    }
    EXPECT_EQ(pixels[0], pixels[1]);
    EXPECT_EQ(pixels[1], memory) << "drawn straight into the image's memory";
    DeleteDC(dc);

    // Deleting the bitmap is the moment the image's cleanup runs.
    DeleteObject(over);
    EXPECT_TRUE(released) << "with the bitmap";
    // An empty image and a 24-bit RGB888 image are both refused with a null bitmap.
    EXPECT_FALSE(platform::BitmapOverImage(QImage()));
    EXPECT_FALSE(platform::BitmapOverImage(QImage(4, 4, QImage::Format_RGB888))) << "not 32 bits";
    SelectObject(screen, screenOld);
    DeleteDC(screen);
    DeleteObject(colour);
    DeleteObject(compatible);
}

// A 4 x 4 icon: red with a transparent right half.
HICON RedHalfIcon()
{
    HBITMAP colour = CreateBitmap(4, 4, 1, 32, nullptr);
    const BYTE maskRows[8] = {0x30, 0, 0x30, 0, 0x30, 0, 0x30, 0};
    // The mask rows pad each 4-pixel row to two bytes, as 1-bit bitmaps need.
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, maskRows);
    HDC dc = CreateCompatibleDC({});
    const HGDIOBJ old = SelectObject(dc, colour);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Only the left two columns are filled red.
    RECT r{0, 0, 2, 4};
    FillRect(dc, &r, red);
    SelectObject(dc, old);
    DeleteDC(dc);
    ICONINFO info;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    // The brush and source bitmaps are deleted once the icon exists; the drawing test below still
    // draws the icon after that.
    DeleteObject(red);
    DeleteObject(colour);
    DeleteObject(mask);
    return icon;
}

// The icon is drawn at (1,1) on blue. Canvas (1,1) is icon pixel (0,0), which is red. Canvas (3,1)
// is icon pixel (2,0), which is in the masked half. Sizes of 0 with DI_NORMAL use the icon's own
// size.
TEST(Icons, DrawThroughTheMask)
{
    HICON icon = RedHalfIcon();
    ASSERT_TRUE(icon);
    MemoryCanvas canvas(6, 6, RGB(0, 0, 255));
    ASSERT_TRUE(DrawIconEx(canvas.dc(), 1, 1, icon, 0, 0, 0, {}, DI_NORMAL));
    EXPECT_EQ(canvas.dc().GetPixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(canvas.dc().GetPixel(3, 1), RGB(0, 0, 255)) << "the mask lets the background through";
    // The copy must be taken before DestroyIcon, since it is then drawn after the original is
    // gone.
    HICON copy = CopyIcon(icon);
    ASSERT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DrawIconEx(canvas.dc(), 0, 0, icon, 0, 0, 0, {}, DI_NORMAL)) << "destroyed";
    EXPECT_TRUE(DrawIconEx(canvas.dc(), 0, 0, copy, 0, 0, 0, {}, DI_NORMAL)) << "the copy stays";
    DestroyIcon(copy);
}

TEST(ImageLists, MaskColourCellsAndDrawing)
{
    // A strip of two 2 x 2 cells: green with one magenta (mask colour) pixel.
    HBITMAP strip = CreateBitmap(4, 2, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC({});
    const HGDIOBJ old = SelectObject(dc, strip);
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    RECT all{0, 0, 4, 2};
    FillRect(dc, &all, green);
    // Magenta at strip (1,0) falls in cell 0, and magenta at strip (2,1) is pixel (0,1) of cell 1.
    SetPixelV(dc, 1, 0, RGB(255, 0, 255));
    SetPixelV(dc, 2, 1, RGB(255, 0, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(green);

    CImageList list;
    ASSERT_TRUE(list.Create(2, 2, ILC_COLOR32 | ILC_MASK, 2, 1));
    CBitmap* bmp = CBitmap::FromHandle(strip);
    // The 4-wide strip is split into 2-wide cells, giving two images; Add returns the index of the
    // first one.
    EXPECT_EQ(list.Add(bmp, RGB(255, 0, 255)), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    MemoryCanvas canvas(4, 4, RGB(255, 255, 255));
    // Cell 1 is drawn at the origin, so canvas (0,1) is its magenta pixel and shows the white
    // background.
    EXPECT_TRUE(list.Draw(&canvas.dc(), 1, CPoint(0, 0), ILD_TRANSPARENT));
    EXPECT_EQ(canvas.dc().GetPixel(0, 1), RGB(255, 255, 255)) << "mask colour is transparent";
    EXPECT_EQ(canvas.dc().GetPixel(1, 1), RGB(0, 200, 0));
    // Index 2 is one past the two images.
    EXPECT_FALSE(list.Draw(&canvas.dc(), 2, CPoint(0, 0), ILD_NORMAL)) << "no such image";
    // In the icon taken from image 0, the magenta pixel becomes alpha 0 in the QImage, and the
    // other pixels stay opaque green.
    HICON icon = ImageList_GetIcon(list.m_hImageList, 0, 0);
    ASSERT_TRUE(icon);
    const QImage img = platform::ImageFromIcon(icon);
    EXPECT_EQ(qAlpha(img.pixel(1, 0)), 0);
    EXPECT_EQ(img.pixel(0, 0), qRgba(0, 200, 0, 255));
    DestroyIcon(icon);
    EXPECT_EQ(platform::ImageFromImageList(list, 1).size(), QSize(2, 2));
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetImageCount(), 1);
    DeleteObject(strip);
}

// The ring is the pixels whose squared distance from (8,8) is between 16 and 49 (radius 4 to 7).
// It is drawn three times, 20 pixels apart: normal, disabled, and mono with a red brush. A size of
// 0,0 takes the icon's own size. The whole canvas is then compared with the stored golden image
// "draw_state".
TEST(DisabledImages, GoldenDrawState)
{
    MemoryCanvas canvas(64, 24, GetSysColor(COLOR_BTNFACE));
    CDC& dc = canvas.dc();
    // A black ring icon drawn normal, disabled and monochrome.
    QImage ring(16, 16, QImage::Format_ARGB32);
    ring.fill(Qt::transparent);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int d = (x - 8) * (x - 8) + (y - 8) * (y - 8);
            if (d <= 49 && d >= 16) ring.setPixel(x, y, qRgb(0, 0, 120));
        }
    HICON icon = platform::IconFromImage(ring);
    ASSERT_TRUE(dc.DrawState(CPoint(2, 4), CSize(0, 0), icon, DSS_NORMAL));
    ASSERT_TRUE(dc.DrawState(CPoint(22, 4), CSize(0, 0), icon, DSS_DISABLED));
    CBrush red(RGB(200, 0, 0));
    ASSERT_TRUE(dc.DrawState(CPoint(42, 4), CSize(0, 0), icon, DSS_MONO, red));
    DestroyIcon(icon);
    drawtest::ExpectMatchesGolden(canvas.Image(), "draw_state");
}

TEST(SystemColours, ClassicSchemeAndBrushes)
{
    struct Case {
        int index;
        COLORREF colour;
    };
    const Case cases[] = {{COLOR_BTNFACE, RGB(212, 208, 200)}, {COLOR_BTNSHADOW, RGB(128, 128, 128)},
                          {COLOR_WINDOW, RGB(255, 255, 255)},   {COLOR_HIGHLIGHT, RGB(10, 36, 106)},
                          {COLOR_INFOBK, RGB(255, 255, 225)},   {COLOR_3DDKSHADOW, RGB(64, 64, 64)}};
    // Each colour must also be the colour of the matching system brush.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetSysColor(c.index), c.colour);
        LOGBRUSH lb;
        ASSERT_TRUE(GetObject(GetSysColorBrush(c.index), sizeof lb, &lb));
        EXPECT_EQ(lb.lbColor, c.colour);
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    // An index outside the scheme gives 0.
    EXPECT_EQ(GetSysColor(999), 0u);
}

}  // namespace
