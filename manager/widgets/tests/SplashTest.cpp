#include "WidgetTestSupport.h"

#include "manager/widgets/Splash.h"
#include "platform/core/Module.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/WindowSurface.h"
#include "resources/manager/resource_ids.h"

#include <QSvgRenderer>
#include <QTest>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kStartFlags = CSplashWnd::kCloseOnInput | CSplashWnd::kWaitForReady;
constexpr UINT kMissingBitmap = 1;

// Ends a splash that a failed test left up.
class NoSplashLeft {
public:
    explicit NoSplashLeft(CSplash*& splash) : m_splash(splash) {}
    ~NoSplashLeft()
    {
        if (m_splash) m_splash->Close();
        uitest::WaitUntil([] { return !IsSplashRunning(); }, 5000);
    }

private:
    CSplash*& m_splash;
};

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(resources.Loaded());
        font.CreatePointFont(120, u"DejaVu Sans");
        const COLORREF grey = RGB(0x55, 0x55, 0x69);
        lines = {
            {u"(C) Velbrook", grey, RECT{150, 330, 310, 350}, &font, 1, 2},
            {u"Application Version  Ver 1.0.0", grey, RECT{80, 240, 460, 260}, &font, 2, 0},
            {u"Database Version  Ver -", grey, RECT{80, 260, 440, 280}, &font, 3, 0},
        };
    }

    static QWindow* WindowOf(CWnd* wnd) { return platform::ui::WidgetOf(wnd->GetSafeHwnd())->windowHandle(); }

    void Click()
    {
        ASSERT_NE(splash, nullptr);
        QTest::mouseClick(WindowOf(splash->GetSplashWnd()), Qt::LeftButton, {}, QPoint(40, 40));
        uitest::Pump(0);
    }

    bool EndsSoon() { return uitest::WaitUntil([] { return !IsSplashRunning(); }, 5000); }

    widgettest::ManagerResources resources;
    CFont font;
    std::vector<SplashText> lines;
    int ready = 0;
    CSplash* splash = nullptr;
    NoSplashLeft cleanup{splash};
};

TEST_F(SplashTest, StartUpSplashEndsAtTheFirstTickOnceReady)
{
    splash = new CSplash(IDB_SPLASH, 50, &lines, kStartFlags, &splash, &ready);
    EXPECT_TRUE(IsSplashRunning());
    CSplashWnd* wnd = splash->GetSplashWnd();
    ASSERT_NE(wnd, nullptr);
    CRect rect;
    wnd->GetWindowRect(&rect);
    EXPECT_EQ(rect.Width(), 480);
    EXPECT_EQ(rect.Height(), 360);
    CString text;
    ASSERT_NE(wnd->GetDlgItem(2), nullptr);
    wnd->GetDlgItem(2)->GetWindowText(text);
    EXPECT_EQ(text, CString(u"Application Version  Ver 1.0.0"));

    // Not ready: neither the ticks nor a click end it.
    uitest::Pump(300);
    Click();
    uitest::Pump(50);
    EXPECT_TRUE(IsSplashRunning());
    EXPECT_NE(splash, nullptr);

    ready = 1;
    EXPECT_TRUE(EndsSoon());
    EXPECT_EQ(splash, nullptr) << "the owner's pointer is cleared";
}

TEST_F(SplashTest, ClickClosesOnceReady)
{
    splash = new CSplash(IDB_SPLASH, 600000, &lines, kStartFlags, &splash, &ready);
    ASSERT_TRUE(IsSplashRunning());
    ready = 1;
    Click();
    EXPECT_TRUE(EndsSoon());
    EXPECT_EQ(splash, nullptr);
}

TEST_F(SplashTest, AboutSplashStaysUntilAKey)
{
    splash = new CSplash(IDB_SPLASH, CSplashWnd::kNoTimer, &lines, CSplashWnd::kCloseOnInput, &splash, nullptr);
    uitest::Pump(300);
    ASSERT_TRUE(IsSplashRunning());
    QTest::keyClick(WindowOf(splash->GetSplashWnd()), Qt::Key_Escape);
    EXPECT_TRUE(EndsSoon());
    EXPECT_EQ(splash, nullptr);
}


TEST_F(SplashTest, WithoutWaitingForReadyItWaitsForTheMainWindow)
{
    // Without the flag 8 the splash waits for the main window.
    ready = 1;
    splash = new CSplash(IDB_SPLASH, 50, &lines, CSplashWnd::kCloseOnInput, &splash, &ready);
    uitest::Pump(300);
    EXPECT_TRUE(IsSplashRunning());
    widgettest::HostDialog main;
    widgettest::MainWindowIs windows(main);
    EXPECT_TRUE(EndsSoon());
}

TEST_F(SplashTest, WaitingForReadyWithoutAFlagUsesItsOwn)
{
    widgettest::HostDialog main;
    widgettest::MainWindowIs windows(main);
    splash = new CSplash(IDB_SPLASH, 50, &lines, kStartFlags, &splash, nullptr);
    EXPECT_EQ(splash->GetFlags(), CSplashWnd::kCloseOnInput);
    EXPECT_TRUE(EndsSoon()) << "its own flag is already set";
}

TEST_F(SplashTest, WithAMainWindowItClosesWhenReady)
{
    widgettest::HostDialog main;
    widgettest::MainWindowIs windows(main);
    ready = 1;
    splash = new CSplash(IDB_SPLASH, 50, &lines, kStartFlags, &splash, &ready);
    EXPECT_TRUE(EndsSoon());
}

// The window manager may close the splash (a close button or key of its
// own), which the window layer hands to the window as SC_CLOSE: the splash
// ends then, although a start-up splash that waits for the program to be
// ready takes no click, and it wakes its thread, for which no message of
// the window's own was posted.
TEST_F(SplashTest, ClosedByTheWindowManagerItEndsAndWakesItsThread)
{
    splash = new CSplash(IDB_SPLASH, 600000, &lines, kStartFlags, &splash, &ready);
    uitest::Pump(0);
    ASSERT_EQ(::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    splash->GetSplashWnd()->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_FALSE(IsSplashRunning());
    EXPECT_EQ(splash, nullptr);
    EXPECT_EQ(::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0) << "the thread is woken";
    MSG msg;
    ASSERT_TRUE(::PeekMessageW(&msg, HWND(), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_NULL);
    EXPECT_EQ(msg.hwnd, HWND());
}

TEST_F(SplashTest, MissingPictureEndsAtOnce)
{
    splash = new CSplash(kMissingBitmap, 3000, &lines, kStartFlags, &splash, &ready);
    EXPECT_EQ(splash->GetSplashWnd(), nullptr);
    uitest::Pump(0);
    EXPECT_FALSE(IsSplashRunning());
    EXPECT_EQ(splash, nullptr);
}

// The start-up picture is images/splash.svg drawn at build time: it has the
// SVG's size, and its pixels are the SVG's as the window layer draws one
// (the letters of the name too, which need the same font), in each language's module.
TEST(SplashPicture, IsTheSvgDrawn)
{
    const std::string svg =
        testsupport::Slurp(qvtest::SourceFolderOf(__FILE__) / "../../../resources/manager/images/splash.svg");
    const QSize size = QSvgRenderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size()))).defaultSize();
    ASSERT_EQ(size, QSize(480, 360));
    const QImage drawn = platform::RasteriseSvg(svg, size.width(), size.height());
    ASSERT_FALSE(drawn.isNull());
    struct Sample {
        const char* what;
        QPoint at;
    };
    const Sample samples[] = {
        {"upper band, left", {5, 5}},    {"upper band, right", {475, 5}}, {"sky", {240, 300}},
        {"carriage", {245, 145}},        {"rail", {100, 160}},            {"bolt", {72, 163}},
        {"arrow", {150, 116}},           {"rule", {240, 215}},            {"lower band", {240, 357}},
        {"letter Q", {136, 66}},         {"letter r", {226, 66}},         {"inside the o", {208, 66}},
    };
    for (const char* lang : {"en", "ja"}) {
        SCOPED_TRACE(lang);
        widgettest::ManagerResources resources(lang);
        ASSERT_TRUE(resources.Loaded());
        CBitmap bitmap;
        ASSERT_TRUE(bitmap.Attach(::LoadBitmapW(HINSTANCE(), MAKEINTRESOURCEW(IDB_SPLASH))));
        BITMAP info;
        ASSERT_TRUE(bitmap.GetBitmap(&info));
        EXPECT_EQ(QSize(info.bmWidth, info.bmHeight), size);
        const QImage loaded = platform::ImageFromBitmap(HBITMAP(bitmap.GetSafeHandle()));
        ASSERT_EQ(loaded.size(), size);
        for (const Sample& sample : samples) {
            const QRgb want = drawn.pixel(sample.at);
            const QRgb got = loaded.pixel(sample.at);
            EXPECT_EQ(qAlpha(got), 255) << sample.what << ": the picture is opaque";
            const int apart = std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                        std::abs(qBlue(got) - qBlue(want))});
            EXPECT_LE(apart, 2) << sample.what << ": got " << std::hex << got << ", the SVG drawn " << want;
        }
    }
}

// The loaded picture may be drawn on as any bitmap: the drawing stays in
// that bitmap, and the next load has the picture as it was built.
TEST(SplashPicture, DrawingOnItLeavesTheModulesPicture)
{
    widgettest::ManagerResources resources("en");
    ASSERT_TRUE(resources.Loaded());
    CBitmap first;
    ASSERT_TRUE(first.Attach(::LoadBitmapW(HINSTANCE(), MAKEINTRESOURCEW(IDB_SPLASH))));
    const QImage before = platform::ImageFromBitmap(HBITMAP(first.GetSafeHandle()));
    ASSERT_FALSE(before.isNull());
    {
        CDC memory;
        ASSERT_TRUE(memory.CreateCompatibleDC(nullptr));
        CBitmap* old = memory.SelectObject(&first);
        memory.PatBlt(0, 0, 480, 360, BLACKNESS);
        memory.SelectObject(old);
    }
    EXPECT_EQ(platform::ImageFromBitmap(HBITMAP(first.GetSafeHandle())).pixel(240, 300), qRgb(0, 0, 0));
    CBitmap second;
    ASSERT_TRUE(second.Attach(::LoadBitmapW(HINSTANCE(), MAKEINTRESOURCEW(IDB_SPLASH))));
    EXPECT_EQ(platform::ImageFromBitmap(HBITMAP(second.GetSafeHandle())), before);
}

TEST_F(SplashTest, Picture)
{
    splash = new CSplash(IDB_SPLASH, CSplashWnd::kNoTimer, &lines, 0, &splash, nullptr);
    uitest::Pump(0);
    widgettest::ExpectMatchesGolden(widgettest::Picture(*splash->GetSplashWnd()), "splash_start");
    splash->Close();
    EXPECT_TRUE(EndsSoon());
}

// The screen shows the same picture: the splash paints straight into the
// toolkit's picture of the window, with no copy of its own between.
TEST_F(SplashTest, ScreenShowsThePicture)
{
    splash = new CSplash(IDB_SPLASH, CSplashWnd::kNoTimer, &lines, 0, &splash, nullptr);
    uitest::Pump(0);
    QWidget* widget = platform::ui::WidgetOf(splash->GetSplashWnd()->GetSafeHwnd());
    ASSERT_NE(widget, nullptr);
    // On a display the window is grabbed once the server shows it, painted.
    platform::ui::WaitUntilOnScreen(widget);
    uitest::Pump(0);
    const QRect where(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    const QImage screen = widget->screen()->grabWindow(0, where.x(), where.y(), where.width(), where.height()).toImage();
    ASSERT_EQ(screen.size(), where.size());
    widgettest::ExpectMatchesGolden(screen, "splash_start");
    splash->Close();
    EXPECT_TRUE(EndsSoon());
}

}  // namespace
