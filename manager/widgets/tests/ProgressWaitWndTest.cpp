/*
 * Checks CProgressWaitWnd, a popup shown during long work, and the CGradientProgressCtrl bar it
 * draws. While a wait window exists, it disables its owner (or, without one, the main window) and
 * is the window GetActiveProgressWaitWnd returns. Destroying it, deleting it, closing it through
 * CloseActiveProgressWaitWnd or destroying its owner hands the active role back. An owner that was
 * enabled before is re-enabled unless another wait window still holds it. The animation timer runs
 * only from Show until the window goes, and each test makes a NoWaitWindowLeft first so that,
 * destroyed last, it closes whatever a failed assertion left active.
 */
#include "WidgetTestSupport.h"

#include "manager/widgets/ProgressWaitWnd.h"
#include "platform/core/Time.h"

#include <chrono>
#include <future>
#include <memory>

namespace {

using widgettest::HostDialog;

// The window size passed to Create; the centring checks subtract it from the owner's extent.
constexpr int kWidth = 362;
constexpr int kHeight = 100;


// Closes what a failed test leaves up, so the next test starts clean.
class NoWaitWindowLeft {
public:
    // Closes the active window again and again, so nested windows left by a failed test are each
    // taken down.
    ~NoWaitWindowLeft()
    {
        while (GetActiveProgressWaitWnd()) CloseActiveProgressWaitWnd();
    }
};

// A square icon of one colour.
HICON PlainIcon(int size, COLORREF colour)
{
    HBITMAP picture = ::CreateBitmap(size, size, 1, 32, nullptr);
    HBITMAP mask = ::CreateBitmap(size, size, 1, 1, nullptr);
    HDC dc = ::CreateCompatibleDC(HDC());
    // The colour is filled while the picture is selected into a memory DC, and the old object is
    // put back before the DC is deleted.
    const HGDIOBJ old = ::SelectObject(dc, picture);
    HBRUSH brush = ::CreateSolidBrush(colour);
    RECT all{0, 0, size, size};
    ::FillRect(dc, &all, brush);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    ICONINFO info;
    info.hbmColor = picture;
    info.hbmMask = mask;
    // CreateIconIndirect copies the bitmaps, so they and the brush are deleted here and only the
    // icon is returned; callers destroy it with DestroyIcon.
    HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(brush);
    ::DeleteObject(picture);
    ::DeleteObject(mask);
    return icon;
}

// Screen coordinates, so the owner's and the popup's rectangles compare directly.
CRect WindowRect(HWND hwnd)
{
    CRect rect;
    ::GetWindowRect(hwnd, &rect);
    return rect;
}

TEST(ProgressWaitWndTest, CreateDisablesTheOwnerAndDestroyEnablesIt)
{
    NoWaitWindowLeft cleanup;
    HostDialog owner;
    CProgressWaitWnd wait(FALSE, CGradientProgressCtrl::kBlockStyle, FALSE, TRUE, TRUE, 0);
    ASSERT_TRUE(wait.Create(&owner, kWidth, kHeight));
    EXPECT_FALSE(owner.IsWindowEnabled());
    EXPECT_EQ(GetActiveProgressWaitWnd(), &wait);
    EXPECT_EQ(wait.GetOwnerWindow(), owner.GetSafeHwnd());

    // Centred on the owner.
    const CRect around = WindowRect(owner.GetSafeHwnd());
    const CRect placed = WindowRect(wait.GetSafeHwnd());
    EXPECT_EQ(placed.Width(), kWidth);
    EXPECT_EQ(placed.Height(), kHeight);
    // Worked centring: an owner spanning 100 to 600 puts the 362-pixel window at (100 + 600 - 362)
    // / 2 = 169.
    EXPECT_EQ(placed.left, (around.left + around.right - kWidth) / 2);
    EXPECT_EQ(placed.top, (around.top + around.bottom - kHeight) / 2);

    CString message;
    wait.GetMessageLine()->GetWindowText(message);
    // Without SetMessage the message line shows the default text.
    EXPECT_EQ(message, CString(u"Now Loading..."));

    const HWND hwnd = wait.GetSafeHwnd();
    EXPECT_TRUE(wait.DestroyWindow());
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(GetActiveProgressWaitWnd(), nullptr);
    // A second call finds nothing left to do.
    EXPECT_FALSE(wait.DestroyWindow());
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST(ProgressWaitWndTest, AnOwnerDisabledBeforeStaysDisabled)
{
    NoWaitWindowLeft cleanup;
    HostDialog owner;
    // Disabled before Create; the wait window must leave it disabled when its destructor takes the
    // window down at the block's end.
    owner.EnableWindow(FALSE);
    {
        CProgressWaitWnd wait(FALSE, CGradientProgressCtrl::kBlockStyle, FALSE, TRUE, TRUE, 0);
        ASSERT_TRUE(wait.Create(&owner, kWidth, kHeight));
        wait.Show();
    }
    EXPECT_FALSE(owner.IsWindowEnabled());
}

TEST(ProgressWaitWndTest, WithoutOwnerTheMainWindowIsHeld)
{
    NoWaitWindowLeft cleanup;
    HostDialog main;
    // Makes main the window that Create(nullptr, …) falls back to, which it then disables and
    // centres on.
    widgettest::MainWindowIs windows(main);
    {
        CProgressWaitWnd wait(FALSE, CGradientProgressCtrl::kBlockStyle, FALSE, TRUE, TRUE, 0);
        ASSERT_TRUE(wait.Create(nullptr, kWidth, kHeight));
        EXPECT_FALSE(main.IsWindowEnabled());
        const CRect around = WindowRect(main.GetSafeHwnd());
        const CRect placed = WindowRect(wait.GetSafeHwnd());
        EXPECT_EQ(placed.left, (around.left + around.right - kWidth) / 2);
        EXPECT_EQ(placed.top, (around.top + around.bottom - kHeight) / 2);
    }
    EXPECT_TRUE(main.IsWindowEnabled());
    EXPECT_EQ(GetActiveProgressWaitWnd(), nullptr);
}

TEST(ProgressWaitWndTest, ByItsOwnersHandleAsTheDataCoreUsesIt)
{
    NoWaitWindowLeft cleanup;
    HostDialog owner;
    auto wait = std::make_unique<CProgressWaitWnd>(FALSE, CGradientProgressCtrl::kTransferStyle, FALSE, FALSE, FALSE, 1);
    // Create also accepts a raw HWND; deleting the object through the unique_ptr gives the owner
    // back just as DestroyWindow does.
    ASSERT_TRUE(wait->Create(owner.GetSafeHwnd(), kWidth, kHeight));
    wait->SetMessageFont(u"Tahoma", 9);
    wait->SetMessage(u"Reading the controller...");
    wait->Show();
    CString message;
    wait->GetMessageLine()->GetWindowText(message);
    EXPECT_EQ(message, CString(u"Reading the controller..."));
    EXPECT_NE(wait->GetTimerId(), 0u) << "the transfer style animates";
    EXPECT_FALSE(owner.IsWindowEnabled());
    wait.reset();
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(GetActiveProgressWaitWnd(), nullptr);
}

TEST(ProgressWaitWndTest, AMessageBoxTakesItDownAndTheLaterCloseLeavesTheNextOneUp)
{
    NoWaitWindowLeft cleanup;
    HostDialog owner;
    CProgressWaitWnd first(FALSE, CGradientProgressCtrl::kBlockStyle, FALSE, TRUE, TRUE, 0);
    ASSERT_TRUE(first.Create(&owner, kWidth, kHeight));
    first.Show();

    // What the message-box hook does before it shows a box.
    CloseActiveProgressWaitWnd();
    // The forced close destroys the window, stops its timer and re-enables the owner while the
    // object itself lives on.
    EXPECT_EQ(first.GetSafeHwnd(), HWND());
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(first.GetTimerId(), 0u);

    // The operation goes on with a wait window of its own.
    CProgressWaitWnd second(FALSE, CGradientProgressCtrl::kBlockStyle, FALSE, TRUE, TRUE, 0);
    ASSERT_TRUE(second.Create(&owner, kWidth, kHeight));
    EXPECT_EQ(GetActiveProgressWaitWnd(), &second);
    // The first one's own close comes late; the second one still holds the owner.
    first.DestroyWindow();
    EXPECT_FALSE(owner.IsWindowEnabled());
    EXPECT_EQ(GetActiveProgressWaitWnd(), &second);
    // Only the last wait window's end re-enables the owner.
    second.DestroyWindow();
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST(ProgressWaitWndTest, NestedWindowsHandTheActiveRoleBack)
{
    NoWaitWindowLeft cleanup;
    HostDialog owner;
    CProgressWaitWnd outer(FALSE, CGradientProgressCtrl::kBlockStyle, FALSE, TRUE, TRUE, 0);
    ASSERT_TRUE(outer.Create(&owner, kWidth, kHeight));
    {
        CProgressWaitWnd inner(FALSE, CGradientProgressCtrl::kBlockStyle, FALSE, TRUE, TRUE, 0);
        ASSERT_TRUE(inner.Create(&owner, kWidth, kHeight));
        EXPECT_EQ(GetActiveProgressWaitWnd(), &inner);
    }
    // inner's destructor at the brace returns the active role to outer rather than leaving none.
    EXPECT_EQ(GetActiveProgressWaitWnd(), &outer);
    EXPECT_FALSE(owner.IsWindowEnabled()) << "the outer window still holds the owner";
    outer.DestroyWindow();
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST(ProgressWaitWndTest, GoneWithItsOwnerItIsNoLongerActive)
{
    NoWaitWindowLeft cleanup;
    auto owner = std::make_unique<HostDialog>();
    CProgressWaitWnd wait(FALSE, CGradientProgressCtrl::kBlockStyle, FALSE, TRUE, TRUE, 0);
    ASSERT_TRUE(wait.Create(owner.get(), kWidth, kHeight));
    wait.Show();
    // Windows destroys owned popups with their owner; the object then finds its handle cleared,
    // its timer stopped and the active role given up.
    owner.reset();
    EXPECT_EQ(wait.GetSafeHwnd(), HWND());
    EXPECT_EQ(GetActiveProgressWaitWnd(), nullptr);
    EXPECT_EQ(wait.GetTimerId(), 0u);
}

TEST(ProgressWaitWndTest, KeysAndTheCloseCommandHaveNoEffect)
{
    NoWaitWindowLeft cleanup;
    HostDialog owner;
    CProgressWaitWnd wait(FALSE, CGradientProgressCtrl::kBlockStyle, FALSE, TRUE, TRUE, 0);
    ASSERT_TRUE(wait.Create(&owner, kWidth, kHeight));
    wait.Show();
    MSG key;
    key.hwnd = wait.GetSafeHwnd();
    key.message = WM_KEYDOWN;
    key.wParam = VK_ESCAPE;
    // PreTranslateMessage returns TRUE for both Escape and SC_CLOSE, so they are consumed before
    // dispatch; SC_CLOSE and WM_CLOSE sent straight to the window don't close it either.
    EXPECT_TRUE(wait.PreTranslateMessage(&key));
    MSG close = key;
    close.message = WM_SYSCOMMAND;
    close.wParam = SC_CLOSE;
    EXPECT_TRUE(wait.PreTranslateMessage(&close));
    wait.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    wait.SendMessage(WM_CLOSE);
    uitest::Pump(0);
    EXPECT_TRUE(::IsWindow(wait.GetSafeHwnd()));
    EXPECT_EQ(GetActiveProgressWaitWnd(), &wait);
}

TEST(ProgressWaitWndTest, AnimationMovesTheBarWhileMessagesGoThroughAndStopsWithTheWindow)
{
    NoWaitWindowLeft cleanup;
    HostDialog owner;
    CProgressWaitWnd wait(FALSE, CGradientProgressCtrl::kBlockStyle, FALSE, TRUE, TRUE, 0);
    ASSERT_TRUE(wait.Create(&owner, kWidth, kHeight));
    // Create alone starts no timer; Show starts it and DestroyWindow stops it.
    EXPECT_EQ(wait.GetTimerId(), 0u) << "nothing runs before it is shown";
    wait.Show();
    ASSERT_NE(wait.GetTimerId(), 0u);
    CGradientProgressCtrl* bar = wait.GetBar();
    const int start = bar->GetPos();
    // Waits up to 10000 ms for any change of bar position while messages are let through.
    EXPECT_TRUE(uitest::WaitUntil([&] { return bar->GetPos() != start; }, 10000));
    wait.DestroyWindow();
    EXPECT_EQ(wait.GetTimerId(), 0u);
    uitest::Pump(50);
}

TEST(ProgressWaitWndTest, ABlockedUserInterfaceThreadDoesNotBlockTheTimer)
{
    NoWaitWindowLeft cleanup;
    HostDialog owner;
    CProgressWaitWnd wait(FALSE, CGradientProgressCtrl::kBlockStyle, FALSE, TRUE, TRUE, 0);
    ASSERT_TRUE(wait.Create(&owner, kWidth, kHeight));
    wait.Show();
    ASSERT_NE(wait.GetTimerId(), 0u);

    // All timer callbacks run on one thread: while this thread lets no
    // message through, a tick that waited for it would hold back the rest.
    std::promise<void> fired;
    // A one-shot 200 ms probe on the multimedia timer. This thread blocks on the future without
    // pumping, so the probe fires only if no tick of the wait window is stuck waiting for this
    // thread.
    const UINT probe = timeSetEvent(
        200, 0,
        [](UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) { reinterpret_cast<std::promise<void>*>(user)->set_value(); },
        reinterpret_cast<DWORD_PTR>(&fired), TIME_ONESHOT);
    ASSERT_NE(probe, 0u);
    const bool probeRan = fired.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // If the probe never fired, it is killed before fired, a local, goes out of scope, so a late
    // callback cannot reach a destroyed promise.
    if (!probeRan) timeKillEvent(probe);
    EXPECT_TRUE(probeRan) << "a tick of the wait window waits for the user-interface thread";

    // Closing while ticks are due and one may be running.
    wait.DestroyWindow();
    EXPECT_EQ(wait.GetTimerId(), 0u);
    uitest::Pump(50);
}

TEST(ProgressWaitWndTest, ClosingWhileTheTimerFiresRepeatedly)
{
    NoWaitWindowLeft cleanup;
    HostDialog owner;
    // Twenty rounds, each sleeping 0, 15, 30 or 45 ms (round % 4 × 15), so the close lands at
    // different points of the tick cycle; every round must stop the timer and give the owner back.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CProgressWaitWnd wait(FALSE, CGradientProgressCtrl::kPlainStyle, FALSE, TRUE, TRUE, 0);
        ASSERT_TRUE(wait.Create(&owner, kWidth, kHeight));
        wait.Show();
        // Let ticks come without taking their messages.
        Sleep(static_cast<DWORD>(round % 4) * 15);
        wait.DestroyWindow();
        EXPECT_EQ(wait.GetTimerId(), 0u);
        EXPECT_TRUE(owner.IsWindowEnabled());
    }
    uitest::Pump(50);
}

TEST(ProgressWaitWndTest, TransferIconsGiveTheIconSize)
{
    NoWaitWindowLeft cleanup;
    HostDialog owner;
    // SetIcons takes the handles before Create; the icons are destroyed only after every wait
    // window using them is gone.
    HICON left = PlainIcon(24, RGB(0, 64, 192));
    HICON right = PlainIcon(16, RGB(192, 64, 0));
    {
        CProgressWaitWnd wait(FALSE, CGradientProgressCtrl::kTransferStyle, FALSE, FALSE, FALSE, 0);
        wait.SetIcons(&left, &right);
        ASSERT_TRUE(wait.Create(&owner, kWidth, kHeight));
        // 24 is the first icon's size and also the larger of the two; without icons the size is
        // 32, and any other style has no icon size.
        EXPECT_EQ(wait.GetIconSize(), 24);
    }
    {
        CProgressWaitWnd wait(FALSE, CGradientProgressCtrl::kTransferStyle, FALSE, FALSE, FALSE, 0);
        ASSERT_TRUE(wait.Create(&owner, kWidth, kHeight));
        EXPECT_EQ(wait.GetIconSize(), 32) << "without icons";
    }
    {
        CProgressWaitWnd wait(FALSE, CGradientProgressCtrl::kBlockStyle, FALSE, TRUE, TRUE, 0);
        wait.SetIcons(&left, &right);
        ASSERT_TRUE(wait.Create(&owner, kWidth, kHeight));
        EXPECT_EQ(wait.GetIconSize(), 0) << "outside the transfer style";
    }
    ::DestroyIcon(left);
    ::DestroyIcon(right);
}

TEST(ProgressWaitWndTest, TransferWindowPicture)
{
    NoWaitWindowLeft cleanup;
    HostDialog owner;
    HICON left = PlainIcon(32, RGB(0, 64, 192));
    HICON right = PlainIcon(32, RGB(192, 64, 0));
    {
        CProgressWaitWnd wait(FALSE, CGradientProgressCtrl::kTransferStyle, FALSE, FALSE, FALSE, 1);
        wait.SetIcons(&left, &right);
        ASSERT_TRUE(wait.Create(&owner, kWidth, kHeight));
        // The picture is taken without the animation.
        wait.SetMessage(u"Writing the point table...");
        wait.SetBarRange(0, 100, 1);
        wait.AdvanceBar(30);
        // ShowWindow, not Show, makes the window visible, so no timer moves the bar from 30 before
        // the picture is taken.
        wait.ShowWindow(SW_SHOW);
        uitest::Pump(0);
        widgettest::ExpectMatchesGolden(widgettest::Picture(wait), "wait_transfer_window");
    }
    ::DestroyIcon(left);
    ::DestroyIcon(right);
}

// The fields from style to percent follow the CGradientProgressCtrl constructor's argument order.
// position is set on a 0 to 100 range, and gradientStep goes to SetGradientStep, with 0 in the
// flat case.
struct BarCase {
    const char* name;
    int style;
    int direction;
    BOOL animated;
    BOOL frame;
    BOOL mirrored;
    BOOL percent;
    int position;
    BYTE gradientStep;
};

// The wait windows' bar font.
LOGFONT WaitBarFont()
{
    // A negative lfHeight asks for a character height of 20 logical units; the face name copies 7
    // units, the six letters of "tahoma" and the terminator.
    LOGFONT font;
    font.lfHeight = -20;
    font.lfWeight = FW_EXTRABOLD;
    font.lfCharSet = SHIFTJIS_CHARSET;
    std::copy_n(u"tahoma", 7, font.lfFaceName);
    return font;
}

TEST(ProgressWaitWndTest, BarPictures)
{
    const BarCase cases[] = {
        {"bar_plain_percent_50", CGradientProgressCtrl::kPlainStyle, 0, FALSE, FALSE, TRUE, TRUE, 50, 4},
        {"bar_plain_percent_0", CGradientProgressCtrl::kPlainStyle, 0, FALSE, FALSE, TRUE, TRUE, 0, 4},
        {"bar_plain_framed_75", CGradientProgressCtrl::kPlainStyle, 0, FALSE, TRUE, FALSE, FALSE, 75, 4},
        {"bar_block_lower_bound", CGradientProgressCtrl::kBlockStyle, 0, FALSE, FALSE, TRUE, FALSE, 0, 4},
        {"bar_block_1", CGradientProgressCtrl::kBlockStyle, 0, FALSE, FALSE, TRUE, FALSE, 1, 4},
        {"bar_block_50", CGradientProgressCtrl::kBlockStyle, 0, FALSE, FALSE, TRUE, FALSE, 50, 4},
        {"bar_block_50_flat", CGradientProgressCtrl::kBlockStyle, 0, FALSE, FALSE, TRUE, FALSE, 50, 0},
        {"bar_block_running_90", CGradientProgressCtrl::kBlockStyle, 0, TRUE, FALSE, TRUE, FALSE, 90, 4},
        // The wait windows' bar: mirrored blocks, the last one cut at the end.
        {"bar_block_mirrored_8", CGradientProgressCtrl::kBlockStyle, 0, FALSE, FALSE, TRUE, TRUE, 8, 4},
        {"bar_block_mirrored_100", CGradientProgressCtrl::kBlockStyle, 0, FALSE, FALSE, TRUE, TRUE, 100, 4},
        {"bar_block_mirrored_framed_60", CGradientProgressCtrl::kBlockStyle, 0, FALSE, TRUE, TRUE, FALSE, 60, 6},
        {"bar_plain_running_90", CGradientProgressCtrl::kPlainStyle, 0, TRUE, FALSE, TRUE, FALSE, 90, 4},
        {"bar_transfer_right_0", CGradientProgressCtrl::kTransferStyle, 0, FALSE, FALSE, FALSE, FALSE, 0, 4},
        {"bar_transfer_right_1", CGradientProgressCtrl::kTransferStyle, 0, FALSE, FALSE, FALSE, FALSE, 1, 4},
        {"bar_transfer_right_50", CGradientProgressCtrl::kTransferStyle, 0, FALSE, FALSE, FALSE, FALSE, 50, 4},
        {"bar_transfer_left_50", CGradientProgressCtrl::kTransferStyle, 1, FALSE, FALSE, FALSE, FALSE, 50, 4},
    };
    // Each row gets a fresh host and bar, so nothing from an earlier picture carries over.
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostDialog host;
        CGradientProgressCtrl bar(c.style, c.direction, c.animated, c.frame, c.mirrored, c.percent);
        // An inner width of 300 pixels.
        ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 314, 40}, &host, 2));
        bar.SetTextFont(WaitBarFont());
        bar.SetGradientStep(c.gradientStep);
        bar.SetRange(0, 100);
        bar.SetPos(c.position);
        widgettest::ExpectMatchesGolden(widgettest::Picture(bar), c.name);
        if (c.style == CGradientProgressCtrl::kBlockStyle && !c.animated) {
            // Blocks 8 pixels wide and 9 apart over 300 pixels, one lit as soon as the bar moves.
            const int expected = c.position == 0 ? 0 : c.position == 1 ? 1 : c.position == 8 ? 3 : c.position == 50 ? 17
                                                 : c.position == 60 ? 21 : 34;
            // The counts fit floor(3 × position / 9) + 1 for a moved bar. At 60 the bar fills 180
            // pixels, 20 whole pitches of 9, so 21 blocks are lit; 100 gives 33 + 1 = 34, the last
            // one cut at the end; 0 lights none.
            EXPECT_EQ(bar.FilledBlockCount(), expected);
        }
        if (c.style == CGradientProgressCtrl::kTransferStyle) {
            // A transfer bar lights one arrow as soon as it moves, and 10 at 50.
            const int expected = c.position == 0 ? 0 : c.position == 1 ? 1 : 10;
            EXPECT_EQ(bar.LitArrowCount(), expected);
        }
    }
}

// A still bar drawn again in a state it showed before (the wait windows of
// successive runs) shows the same picture; a change of colours is shown.
TEST(ProgressWaitWndTest, ABarShowsAStateAgainAsItWasFirstDrawn)
{
    HostDialog host;
    CGradientProgressCtrl bar(CGradientProgressCtrl::kBlockStyle, 0, FALSE, FALSE, TRUE, TRUE);
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 314, 40}, &host, 2));
    bar.SetTextFont(WaitBarFont());
    bar.SetRange(0, 100);
    // Alternating 8 and 100 twice checks that returning to a state reproduces its golden picture
    // rather than one shaped by the state in between.
    for (const int position : {8, 100, 8, 100}) {
        SCOPED_TRACE(position);
        bar.SetPos(position);
        widgettest::ExpectMatchesGolden(widgettest::Picture(bar),
                                        position == 8 ? "bar_block_mirrored_8" : "bar_block_mirrored_100");
    }
    const QImage green = widgettest::Picture(bar);
    // The blue colours must change the picture, and setting the second set restores the green
    // picture exactly, so colour changes are redrawn in both directions.
    bar.SetColors(RGB(255, 255, 255), RGB(0, 0, 200), RGB(0, 0, 220), RGB(100, 100, 100));
    const QImage blue = widgettest::Picture(bar);
    EXPECT_NE(blue, green);
    bar.SetColors(RGB(255, 255, 255), RGB(0, 195, 16), RGB(0, 220, 16), RGB(100, 100, 100));
    EXPECT_EQ(widgettest::Picture(bar), green);
}

}  // namespace
