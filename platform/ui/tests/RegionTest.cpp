// Regions: building, combining, drawing, clipping, and shaping a window
// through the window layer's provider.
#include "DrawTestSupport.h"

#include "platform/core/Wnd.h"

#include <optional>

namespace {

using drawtest::MemoryCanvas;

// A region handle deleted at the end of the scope.
struct Rgn {
    // Owns the region handle; the destructor passes it to DeleteObject, so each loop pass in the
    // tests below frees its regions before the next one creates new ones.
    HRGN h;
    explicit Rgn(HRGN r) : h(r) {}
    ~Rgn() { DeleteObject(h); }
    // The implicit conversion lets an Rgn go straight into CombineRgn, PtInRegion, OffsetRgn and
    // the other region calls without spelling out .h.
    operator HRGN() const { return h; }
};

TEST(Regions, CombineReportsTheResultKind)
{
    // One combine mode: mode is the RGN_ operation, kind the result CombineRgn must return, and
    // box the bounding box GetRgnBox must then report.
    struct Case {
        const char* name;
        int mode;
        int kind;
        RECT box;
    };
    // Every case combines a = (0,0,10,10) with b = (5,5,15,15). AND keeps only the 5..10 overlap,
    // a plain rectangle, so SIMPLEREGION. OR and XOR span 0..15 but are not rectangles, so
    // COMPLEXREGION. DIFF leaves an L inside 0..10. COPY ignores b and reproduces a.
    const Case cases[] = {
        {"and of overlapping squares", RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},
        {"or of overlapping squares", RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
        {"xor", RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}},
        {"diff", RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
        {"copy", RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The regions are rebuilt in each pass because CombineRgn overwrites out. out starts
        // empty, since the destination must already be a region before it is combined into.
        Rgn a(CreateRectRgn(0, 0, 10, 10)), b(CreateRectRgn(5, 5, 15, 15)), out(CreateRectRgn(0, 0, 0, 0));
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind);
        RECT box{};
        GetRgnBox(out, &box);
        EXPECT_EQ(CRect(box), CRect(c.box));
    }
    // These squares do not touch, so AND leaves nothing, and the kind is NULLREGION rather than an
    // empty box.
    Rgn a(CreateRectRgn(0, 0, 4, 4)), b(CreateRectRgn(10, 10, 14, 14)), out(CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(CombineRgn(out, a, b, RGN_AND), NULLREGION);
    // A null handle as the second operand makes CombineRgn return ERROR for a mode that needs both
    // operands.
    EXPECT_EQ(CombineRgn(out, a, HRGN(), RGN_OR), ERROR) << "a missing operand fails";
}

TEST(Regions, PointsRectanglesAndOffsets)
{
    Rgn r(CreateRectRgn(10, 20, 30, 40));
    // The left and top edges belong to the region, while the right and bottom edges do not:
    // (10,20) is inside, but x = 30 on the right edge is outside.
    EXPECT_TRUE(PtInRegion(r, 10, 20));
    EXPECT_FALSE(PtInRegion(r, 30, 20)) << "right edge lies outside";
    // After the shift by (-10,-20) the region is (0,0,20,20), so (0,0) becomes its top-left
    // corner.
    EXPECT_EQ(OffsetRgn(r, -10, -20), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(r, 0, 0));
    // RectInRegion asks about overlap, not containment. inside runs past the right edge yet
    // overlaps at 15..20. outside starts at 20, which is the excluded edge, so it shares no pixel.
    RECT inside{15, 15, 25, 25}, outside{20, 20, 25, 25};
    EXPECT_TRUE(RectInRegion(r, &inside));
    EXPECT_FALSE(RectInRegion(r, &outside));
    // The ellipse fills the box 20 wide and 10 high, centred at (10,5). Its bounding corner (0,0)
    // lies outside the curve.
    Rgn e(CreateEllipticRgn(0, 0, 20, 10));
    EXPECT_TRUE(PtInRegion(e, 10, 5));
    EXPECT_FALSE(PtInRegion(e, 0, 0));
    // This is a right triangle whose hypotenuse is x + y = 10. At (2,2) the sum is 4, so it is
    // inside; at (8,8) the sum is 16, so it is outside.
    const POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
    Rgn p(CreatePolygonRgn(tri, 3, ALTERNATE));
    EXPECT_TRUE(PtInRegion(p, 2, 2));
    EXPECT_FALSE(PtInRegion(p, 8, 8));
    // With one point there is no polygon, and CreatePolygonRgn returns a null handle instead of a
    // region.
    EXPECT_FALSE(CreatePolygonRgn(tri, 1, ALTERNATE)) << "one point is no polygon";
}

// The balloon of a tip: a rounded body and a triangular anchor, united, with
// a shadow copy moved by the shadow offset; filled and framed.
QImage BalloonImage()
{
    // The canvas is 120x80, big enough for the body (right edge 101) plus the 6-pixel shadow
    // shift.
    MemoryCanvas canvas(120, 80);
    CDC& dc = canvas.dc();
    CRgn body, anchor, shape, shadow;
    // The body spans (10,20)-(101,61) with 16x16 corner ellipses.
    body.CreateRoundRectRgn(10, 20, 101, 61, 16, 16);
    // The anchor's point is at (20,4). Its base lies on the body's top edge y = 20, from x 26 to
    // 38, so the union forms one joined outline.
    const POINT tip[] = {{20, 4}, {26, 20}, {38, 20}};
    anchor.CreatePolygonRgn(tip, 3, ALTERNATE);
    // CombineRgn writes into an existing region, so shape and shadow are first created as empty
    // rectangles.
    shape.CreateRectRgn(0, 0, 0, 0);
    shape.CombineRgn(&body, &anchor, RGN_OR);
    shadow.CreateRectRgn(0, 0, 0, 0);
    // RGN_COPY uses only the first source, so no second region is given.
    shadow.CombineRgn(&shape, nullptr, RGN_COPY);
    shadow.OffsetRgn(6, 6);
    CBrush grey(RGB(160, 160, 160)), face(RGB(255, 255, 225)), border(RGB(0, 0, 0));
    // The shadow is filled first, so the face painted over it hides the overlap. Grey remains only
    // where the shape moved by (6,6) sticks out below and to the right.
    dc.FillRgn(&shadow, &grey);
    dc.FillRgn(&shape, &face);
    dc.FrameRgn(&shape, &border, 1, 1);
    // Clipped drawing stays inside the body.
    dc.SelectClipRgn(&body);
    CBrush hatch(HS_BDIAGONAL, RGB(0, 0, 255));
    const RECT band{0, 40, 120, 52};
    // In transparent mode the gaps between hatch lines keep the colour already drawn, instead of
    // being filled with the background colour.
    dc.SetBkMode(TRANSPARENT);
    // The band crosses the whole canvas, but the clip limits the hatching to the part of y 40..52
    // inside the body.
    dc.FillRect(&band, &hatch);
    // Clearing the clip keeps it from applying to anything drawn on this DC later.
    dc.SelectClipRgn(nullptr);
    return canvas.Image();
}

TEST(Regions, GoldenBalloonShape)
{
    // The image is compared with the stored golden "region_balloon". Any change to coordinates,
    // fill order or brushes above changes the image.
    drawtest::ExpectMatchesGolden(BalloonImage(), "region_balloon");
}

TEST(Regions, ClipRectanglesAndSaveRestore)
{
    MemoryCanvas canvas(20, 20);
    CDC& dc = canvas.dc();
    // The state is saved before any clipping, so RestoreDC at the end can drop both clip changes
    // in one step.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(5, 5, 15, 15);
    // The hole makes the clip non-rectangular, which is why the kind is COMPLEXREGION. The clip
    // box still reports only the outer bounds 5..15.
    dc.ExcludeClipRect(8, 8, 12, 12);
    RECT box{};
    EXPECT_EQ(dc.GetClipBox(&box), COMPLEXREGION);
    EXPECT_EQ(CRect(box), CRect(5, 5, 15, 15));
    CBrush red(RGB(255, 0, 0));
    const RECT all{0, 0, 20, 20};
    dc.FillRect(&all, &red);
    // GetPixel refuses points outside the clip, so the pixels are checked in the canvas image
    // instead.
    EXPECT_EQ(dc.GetPixel(4, 4), CLR_INVALID) << "pixels outside the clip cannot be read";
    const QImage img = canvas.Image();
    // (4,4) is outside the clip and keeps the canvas's white. (5,5) is the first clipped-in pixel
    // and turns red.
    EXPECT_EQ(img.pixel(4, 4), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(9, 9), qRgb(255, 255, 255)) << "the excluded hole";
    ASSERT_TRUE(dc.RestoreDC(saved));
    dc.FillRect(&all, &red);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0)) << "restoring the DC removes the clip";
}

// Stands in for the window layer: one window whose backing image the DCs
// draw into.
class FakeWindows : public platform::WindowSurfaceProvider {
public:
    // This is the only window the fake serves. Acquire turns away every other handle.
    HWND window = HWND::Make(7, 1);
    // The image is shared with each WindowSurface handed out, so DC drawing lands in the image the
    // test reads.
    std::shared_ptr<QImage> image = std::make_shared<QImage>(60, 40, QImage::Format_RGB32);
    // This is where the client area's (0,0) sits in the image. Client point (x,y) is drawn at
    // (x+3, y+10).
    QPoint clientOrigin{3, 10};
    // released holds the image-space rectangle from the last Release, and releases counts how many
    // Release calls there have been.
    QRect released;
    int releases = 0;

    FakeWindows()
    {
        image->fill(Qt::white);
        // The fake installs itself as the provider and keeps the one it replaced. The destructor
        // puts that one back, so fakes must be destroyed in reverse order of creation.
        m_old = platform::SetWindowSurfaceProvider(this);
    }
    ~FakeWindows() override { platform::SetWindowSurfaceProvider(m_old); }

    bool Acquire(HWND w, platform::WindowDcKind kind, platform::WindowSurface& s) override
    {
        if (w != window) return false;
        s.image = image;
        s.origin = clientOrigin;
        // Only paint DCs get a paint rectangle and the erase flag. The test reads them back from
        // CPaintDC::m_ps.
        if (kind == platform::WindowDcKind::Paint) {
            s.paintRect = RECT{0, 0, 20, 10};
            s.erase = true;
        }
        return true;
    }
    void Release(HWND, platform::WindowDcKind, const QRect& drawn) override
    {
        released = drawn;
        ++releases;
    }

private:
    platform::WindowSurfaceProvider* m_old;
};

// Window objects give their DCs through GetSafeHwnd().
static_assert(std::is_constructible_v<CClientDC, CWnd*>);
static_assert(std::is_constructible_v<CPaintDC, CWnd*>);

TEST(WindowDcs, ClientDrawingLandsInTheBackingImageAndIsReported)
{
    FakeWindows windows;
    {
        CClientDC dc(windows.window);
        ASSERT_TRUE(dc.GetSafeHdc());
        CBrush red(RGB(255, 0, 0));
        const RECT r{0, 0, 4, 2};
        dc.FillRect(&r, &red);
        // Nothing is reported while the DC is alive; Release happens when it is destroyed at the
        // end of the block.
        EXPECT_EQ(windows.releases, 0);
    }
    EXPECT_EQ(windows.releases, 1);
    // The client rectangle (0,0,4,2) moved by the origin (3,10) gives QRect(3,10,4,2), which is x,
    // y, width and height in image pixels.
    EXPECT_EQ(windows.released, QRect(3, 10, 4, 2)) << "image coordinates of what was drawn";
    EXPECT_EQ(windows.image->pixel(3, 10), qRgb(255, 0, 0));
    EXPECT_EQ(windows.image->pixel(2, 10), qRgb(255, 255, 255));
    EXPECT_EQ(qAlpha(windows.image->pixel(3, 10)), 255) << "a window image stays opaque";

    {
        CPaintDC paint(windows.window);
        EXPECT_EQ(CRect(paint.m_ps.rcPaint), CRect(0, 0, 20, 10));
        EXPECT_TRUE(paint.m_ps.fErase);
        // Client (0,0) is image (3,10), so the red pixel from the block above turns blue.
        paint.SetPixelV(0, 0, RGB(0, 0, 255));
    }
    EXPECT_EQ(windows.releases, 2);
    EXPECT_EQ(windows.image->pixel(3, 10), qRgb(0, 0, 255));
}

TEST(WindowDcs, WithoutTheWindowLayer)
{
    // No provider is installed in this test, so a window DC cannot be had.
    HDC dc = GetDC(HWND::Make(5, 5));
    EXPECT_FALSE(dc) << "no window, no DC";
    // A null window asks for the screen DC. It answers metrics and text measurement even though it
    // has no pixels to draw into.
    HDC screen = GetDC({});
    ASSERT_TRUE(screen) << "the screen DC measures even without pixels";
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32(screen, u"abc", 3, &size));
    EXPECT_GT(size.cx, 0);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
    BITMAP bm{};
    GetObject(bmp, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    DeleteObject(bmp);
    // The screen DC is given back with a null window, the same handle it was requested with.
    EXPECT_EQ(ReleaseDC({}, screen), 1);
}

}  // namespace
