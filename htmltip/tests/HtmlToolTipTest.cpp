// The HTML tooltip on a fake clock: delays, autopop, fading, the relayed
// mouse and keyboard, finding the tool under the mouse, help tips, the
// notification, and links in a shown tip.
#include "htmltip/HtmlToolTip.h"
#include "htmltip/tests/FakeTipPlatform.h"
#include "htmltip/tests/GdiTestSupport.h"

#include "platform/core/MessageMap.h"
#include "platform/core/Messages.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace htmltip;
using namespace htmltip::test;

namespace {

// The tip is given this value in SetCallbackHyperlink, and RecordingWindow recognises a link click
// by it, so the two uses must stay the same constant.
constexpr UINT kLinkMessage = 0x8123;

// A window that keeps what it is sent.
class RecordingWindow : public CWnd {
public:
    // One record per message received. For a link message, code stays 0 and toolWindow is empty,
    // because only WM_NOTIFY carries a tool record and a window.
    struct Received {
        UINT message;
        WPARAM wParam;
        std::u16string text;
        UINT code = 0;
        HWND toolWindow;
    };
    // Records are kept in arrival order, so received[0] is always the first message sent.
    std::vector<Received> received;
    // Runs on each notification, as a receiver that edits the record would.
    std::function<void(HtmlToolTipNotify&)> onNotify;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            auto* notify = reinterpret_cast<HtmlToolTipNotify*>(lParam);
            // The text is copied from the record before onNotify runs. The entry therefore keeps
            // the text as the tip sent it, even when the handler then rewrites or empties it.
            received.push_back(Received{message, wParam, notify->toolInfo->text.str(), notify->hdr.code,
                                        notify->toolWindow});
            // Returning 0 after the handler lets the tip read back any change the handler made to
            // the record it passed by pointer.
            if (onNotify) onNotify(*notify);
            return 0;
        }
        if (message == kLinkMessage) {
            // For the link message, wParam is read as a pointer to the link text and copied into
            // the record's own string at once, so the record does not depend on the sender's
            // buffer.
            received.push_back(Received{message, wParam, reinterpret_cast<const char16_t*>(wParam), 0, HWND()});
            return 0;
        }
        // Every other message keeps its default handling, including creation and destruction.
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The fixture's tooltip owner holds a button and a panel. The fake platform reports their screen
// rectangles, and a fake clock drives every delay.
class ToolTip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The real window sits at 0,0, but the tip learns positions only from platform.windows,
        // which puts the owner's client origin at screen 100,100.
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPEDWINDOW, RECT{0, 0, 400, 300}, nullptr,
                                   0));
        ASSERT_TRUE(button.CreateEx(0, u"BUTTON", u"", WS_CHILD, RECT{20, 20, 120, 50}, &owner, 1001));
        ASSERT_TRUE(panel.CreateEx(0, u"STATIC", u"", WS_CHILD, RECT{150, 20, 380, 280}, &owner, 1002));
        // Screen rectangles equal the client rectangles above shifted by the owner's 100,100. For
        // example, the button's client rect {20,20,120,50} becomes {120,120,220,150}. Index 2 is
        // the panel, and some tests change its scroll position.
        platform.windows = {
            {owner, RECT{100, 100, 500, 400}, HWND()},
            {button, RECT{120, 120, 220, 150}, owner},
            {panel, RECT{250, 120, 480, 380}, owner},
        };
        // The fake is installed before Create and removed only after DestroyWindow in TearDown, so
        // every call in the tip's life goes to it.
        tip.SetPlatform(&platform);
        ASSERT_TRUE(tip.Create(&owner, TRUE));
        // No rectangle is given, so the whole button is the tool; the first case of
        // FindingTheToolUnderTheMouse relies on this.
        tip.AddTool(&button, u"<b>Jog</b> the axis");
    }
    void TearDown() override
    {
        tip.DestroyWindow();
        tip.SetPlatform(nullptr);
    }

    // The mouse moves to a screen point over the owner.
    void MoveTo(int x, int y)
    {
        // The cursor is set before the message is relayed, so the platform's cursor and the
        // message's point always agree.
        platform.cursor = POINT{x, y};
        Relay(WM_MOUSEMOVE, x, y);
    }
    void Relay(UINT message, int x, int y, WPARAM wParam = 0)
    {
        MSG msg;
        msg.hwnd = owner;
        msg.message = message;
        msg.wParam = wParam;
        // Screen points are turned into owner client coordinates by subtracting the owner's
        // 100,100 origin, so screen (150,135) becomes (50,35). A point left of or above the owner,
        // such as (50,50), gives -50, which is kept as its 16-bit pattern by the WORD cast.
        msg.lParam = MAKELPARAM(static_cast<WORD>(x - 100), static_cast<WORD>(y - 100));
        tip.RelayEvent(&msg);
    }
    // Shows the button's tip with the default delay.
    void ShowButtonTip()
    {
        // Screen point (150,135) lies inside the button's screen rectangle 120..220 by 120..150,
        // and 500 ms is the default initial delay.
        MoveTo(150, 135);
        platform.Advance(500);
        // An ASSERT failing here ends only this helper; the calling test goes on, and its later
        // checks report the failure again.
        ASSERT_EQ(tip.GetState(), TipState::Shown);
    }

    CWnd owner;
    CWnd button;
    CWnd panel;
    CHtmlToolTip tip;
    // Declared after tip, so the tooltip already exists when the fake is built from it, and the
    // fake is destroyed first.
    FakeTipPlatform platform{tip};
};

TEST_F(ToolTip, DefaultDelaysShowAfterHalfASecondAndHideFiveSecondsLater)
{
    MoveTo(150, 135);
    // At 499 ms the initial delay has not run out, so the tip is still hidden; one more
    // millisecond shows it.
    platform.Advance(499);
    EXPECT_FALSE(platform.visible);
    EXPECT_EQ(tip.GetState(), TipState::Hidden);
    platform.Advance(1);
    EXPECT_TRUE(platform.visible);
    EXPECT_EQ(tip.GetState(), TipState::Shown);
    EXPECT_EQ(tip.GetCurrentToolInfo().text, u"<b>Jog</b> the axis");
    // The default direction puts the tip above the point, the anchor near its left end.
    EXPECT_EQ(tip.GetPlacement().direction, 0x10u);
    // The anchor is relative to the window's top left, so this sum is the screen y of the anchor
    // point, which must be the mouse's y.
    EXPECT_EQ(platform.topLeft.y + tip.GetPlacement().anchor.y, 135);
    // The autopop delay of 5000 ms counts from the show: at 4999 ms the tip is still visible, and
    // at 5000 ms it is hidden.
    platform.Advance(4999);
    EXPECT_TRUE(platform.visible);
    platform.Advance(1);
    EXPECT_FALSE(platform.visible);
    EXPECT_EQ(tip.GetState(), TipState::Hidden);
    // No fading by default: drawn once, opaque.
    EXPECT_EQ(platform.drawnAt, std::vector<int>{0});
}

TEST_F(ToolTip, TheMouseMustRestForTheDelay)
{
    MoveTo(150, 135);
    // The first move is at 0 ms and the second at 300 ms. The delay then ends at 800 ms, so the
    // tip is still hidden at 600 ms and shown after 200 ms more.
    platform.Advance(300);
    MoveTo(160, 135);
    platform.Advance(300);
    // The first delay found the mouse elsewhere; the second one runs from the move.
    EXPECT_FALSE(platform.visible);
    platform.Advance(200);
    EXPECT_TRUE(platform.visible);
}

TEST_F(ToolTip, FadingOutDrawsTwentyPercentStepsThenHides)
{
    tip.SetDelayTime(kDelayFadeOut, 50);
    ShowButtonTip();
    // Earlier draws are cleared, so drawnAt holds only the transparencies drawn while fading out.
    platform.drawnAt.clear();
    platform.Advance(5000);
    EXPECT_EQ(tip.GetState(), TipState::FadingOut);
    platform.Advance(200);
    // Each 50 ms step adds 20 to the transparency: 200 ms gives 20, 40, 60 and 80, and the fifth
    // step at 250 ms hides the tip instead of drawing it at 100.
    EXPECT_EQ(platform.drawnAt, (std::vector<int>{20, 40, 60, 80}));
    EXPECT_TRUE(platform.visible);
    platform.Advance(50);
    EXPECT_FALSE(platform.visible);
    EXPECT_EQ(tip.GetState(), TipState::Hidden);
}

TEST_F(ToolTip, FadingInStartsTransparentAndAutopopWaitsForTheEnd)
{
    tip.SetDelayTime(kDelayFadeIn, 30);
    MoveTo(150, 135);
    platform.Advance(500);
    EXPECT_EQ(tip.GetState(), TipState::FadingIn);
    // Autopop is not yet running while the tip fades in.
    EXPECT_FALSE(platform.Running(kTimerAutopop));
    platform.Advance(150);
    // The first draw comes at the show, fully transparent. Then five 30 ms steps take 150 ms to
    // reach opaque, and only then does autopop start.
    EXPECT_EQ(platform.drawnAt, (std::vector<int>{100, 80, 60, 40, 20, 0}));
    EXPECT_EQ(tip.GetState(), TipState::Shown);
    EXPECT_TRUE(platform.Running(kTimerAutopop));
}

TEST_F(ToolTip, FadingInStopsAtTheToolsTransparency)
{
    tip.SetDelayTime(kDelayFadeIn, 30);
    tip.SetTransparency(50);
    MoveTo(150, 135);
    platform.Advance(500 + 90);
    // With the tool's transparency at 50, three 30 ms steps (90 ms) draw 100, 80 and 60, and the
    // last step stops at 50 instead of going down to 40.
    EXPECT_EQ(platform.drawnAt, (std::vector<int>{100, 80, 60, 50}));
    EXPECT_EQ(tip.GetState(), TipState::Shown);
}

TEST_F(ToolTip, AMoveToTheSameScreenPointDoesNothing)
{
    MoveTo(150, 135);
    platform.Advance(400);
    // The delay still counts from the first move at 0 ms, so 400 + 100 reaches the 500 ms show.
    MoveTo(150, 135);
    // The delay was not restarted.
    platform.Advance(100);
    EXPECT_TRUE(platform.visible);
}

TEST_F(ToolTip, LeavingTheToolHidesTheTip)
{
    ShowButtonTip();
    // Point (300,110) is inside the owner (100..500) but above the panel (whose y starts at 120)
    // and right of the button.
    MoveTo(300, 110);  // the owner, no tool
    EXPECT_FALSE(platform.visible);
    EXPECT_EQ(tip.GetState(), TipState::Hidden);
    // Coming back shows it again after the delay.
    MoveTo(150, 135);
    platform.Advance(500);
    EXPECT_TRUE(platform.visible);
}

TEST_F(ToolTip, MovingInsideTheToolFollowsItsBehaviour)
{
    const struct {
        const char* name;
        UINT behaviour;
        bool visibleAfterMove;
        bool visibleAfterOriginalAutopop;
    } cases[] = {
        {"plain: hides", 0, false, false},
        {"stay in tool: restarts autopop", HTML_TOOL_STAY_IN_TOOL, true, true},
        {"follow mouse: moves with it", HTML_TOOL_FOLLOW_MOUSE, true, true},
        {"show again: hides, then shows after the delay", HTML_TOOL_SHOW_AGAIN, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts hidden, with the mouse at a point that has no tool, so that
        // ShowButtonTip's move is a new point and starts a fresh delay.
        tip.Pop();
        MoveTo(300, 110);
        tip.SetBehaviour(c.behaviour);
        ShowButtonTip();
        // The show happened at 0 ms, the move comes at 3000 ms, and the check 2500 ms later falls
        // after the original autopop at 5000 ms. A tip is visible there only if the move restarted
        // its timing.
        platform.Advance(3000);
        // Earlier moves are cleared, so only the move made by this MoveTo is counted.
        platform.moves.clear();
        MoveTo(160, 140);
        EXPECT_EQ(platform.visible, c.visibleAfterMove);
        platform.Advance(2500);
        EXPECT_EQ(platform.visible, c.visibleAfterOriginalAutopop);
        if (c.behaviour == HTML_TOOL_FOLLOW_MOUSE) {
            ASSERT_EQ(platform.moves.size(), 1u);
            EXPECT_EQ(platform.moves.front(), (POINT{160, 140}));
        }
    }
}

TEST_F(ToolTip, MovingOverTheVisibleTip)
{
    ShowButtonTip();
    const POINT over{platform.topLeft.x + 20, platform.topLeft.y + 15};
    // The shape is in window coordinates; this check makes sure the point chosen for the move
    // really lands on the tip and not beside it.
    ASSERT_TRUE(platform.shape.contains(QPoint(20, 15)));
    MoveTo(over.x, over.y);
    EXPECT_FALSE(platform.visible);

    tip.SetBehaviour(HTML_TOOL_STAY_OVER_TIP);
    MoveTo(300, 110);
    ShowButtonTip();
    platform.Advance(4000);
    MoveTo(platform.topLeft.x + 20, platform.topLeft.y + 15);
    platform.Advance(4000);
    // This is 8000 ms after the show, past the first autopop, yet the tip is still visible because
    // the move over the tip restarted the 5000 ms count.
    EXPECT_TRUE(platform.visible);
    platform.Advance(1000);
    // 5000 ms after the move over the tip, the restarted autopop hides it.
    EXPECT_FALSE(platform.visible);
}

TEST_F(ToolTip, ClicksKeysAndTheWheelPop)
{
    const UINT messages[] = {WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, 0x0204, 0x0207, WM_MOUSEWHEEL,
                             WM_NCLBUTTONDOWN, WM_LBUTTONDBLCLK};
    for (const UINT message : messages) {
        SCOPED_TRACE(message);
        // Moving to a point with no tool before each show keeps every show a real move, as
        // AMoveToTheSameScreenPointDoesNothing requires.
        MoveTo(300, 110);
        ShowButtonTip();
        Relay(message, 150, 135);
        EXPECT_FALSE(platform.visible);
        EXPECT_EQ(tip.GetState(), TipState::Hidden);
        EXPECT_FALSE(platform.Running(kTimerAutopop));
    }
}

TEST_F(ToolTip, AnotherToolWaitsForTheFadeOut)
{
    tip.SetDelayTime(kDelayFadeOut, 50);
    const RECT left{10, 10, 60, 40};
    // In screen coordinates this part spans 260..310 by 130..160, since the panel's client origin
    // is at 250,120; its id is 7.
    tip.AddTool(&panel, u"Left part", &left, 7);
    ShowButtonTip();
    MoveTo(270, 140);  // the panel's left part
    // Reaching another tool does not hide the shown tip at once; it starts the fade-out.
    EXPECT_EQ(tip.GetState(), TipState::FadingOut);
    // Five 50 ms steps take 250 ms to finish the fade.
    platform.Advance(250);
    EXPECT_EQ(tip.GetState(), TipState::Hidden);
    // The new tool's 500 ms delay counts from the end of the fade, so it shows 750 ms after the
    // move.
    platform.Advance(499);
    EXPECT_FALSE(platform.visible);
    platform.Advance(1);
    EXPECT_TRUE(platform.visible);
    EXPECT_EQ(tip.GetCurrentToolInfo().text, u"Left part");
}

TEST_F(ToolTip, FindingTheToolUnderTheMouse)
{
    CWnd combo;
    CWnd comboEdit;
    CWnd disabled;
    ASSERT_TRUE(combo.CreateEx(0, u"COMBOBOX", u"", WS_CHILD, RECT{}, &owner, 1003));
    ASSERT_TRUE(comboEdit.CreateEx(0, u"EDIT", u"", WS_CHILD, RECT{}, &combo, 1001));
    ASSERT_TRUE(disabled.CreateEx(0, u"BUTTON", u"", WS_CHILD, RECT{}, &owner, 1004));
    // Entries pushed here follow the fixture's three entries, so index 2 is still the panel.
    platform.windows.push_back({combo, RECT{120, 300, 220, 330}, owner, true, true});
    platform.windows.push_back({comboEdit, RECT{122, 302, 200, 328}, combo});
    platform.windows.push_back({disabled, RECT{300, 390, 340, 399}, owner, false});
    tip.AddTool(&combo, u"combo");
    tip.AddTool(&disabled, u"disabled");
    const RECT first{10, 10, 60, 40};
    const RECT second{40, 20, 120, 60};
    tip.AddTool(&panel, u"first", &first, 1);
    tip.AddTool(&panel, u"second", &second, 2);

    const struct {
        const char* name;
        POINT at;
        const char16_t* text;  // null: no tool
        POINT scroll;
    } cases[] = {
        {"one tool of empty rectangle: anywhere in the window", {219, 149}, u"<b>Jog</b> the axis", {}},
        {"the first rectangle that holds the point", {295, 135}, u"first", {}},
        {"only the second holds it", {330, 170}, u"second", {}},
        {"outside every rectangle", {400, 300}, nullptr, {}},
        {"right and bottom edges are outside", {310, 160}, u"second", {}},
        {"the edit of a drop-down combo box counts as the combo box", {150, 310}, u"combo", {}},
        {"a disabled window has none", {320, 395}, nullptr, {}},
        {"a scrolled view adds its scroll position", {265, 335}, u"first", {0, -200}},
        {"no window", {50, 50}, nullptr, {}},
    };
    // In this case the screen rectangles are first 260..310 by 130..160 and second 290..370 by
    // 140..180. In the scroll case, screen (265,335) is client (15,215), and with scroll y -200 it
    // becomes (15,15), which falls inside first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tip.Pop();
        // Point (105,105) is in the owner with no tool, so the case's move is to a new point. The
        // panel's scroll is set only after leaving it.
        MoveTo(105, 105);
        platform.windows[2].scroll = c.scroll;
        MoveTo(c.at.x, c.at.y);
        platform.Advance(500);
        if (c.text) {
            EXPECT_TRUE(platform.visible);
            EXPECT_EQ(tip.GetCurrentToolInfo().text, c.text);
        } else {
            EXPECT_FALSE(platform.visible);
        }
    }
    // The edit is a child of the combo box, so destroying the combo box destroys it too. This
    // happens before TearDown destroys the owner.
    combo.DestroyWindow();
    disabled.DestroyWindow();
}

TEST_F(ToolTip, ToolRecords)
{
    const RECT r1{0, 0, 10, 10};
    const RECT r2{10, 0, 20, 10};
    tip.AddTool(&panel, u"a", &r1, 1);
    tip.AddTool(&panel, u"b", &r2, 2);
    // An equal rectangle replaces the record.
    tip.AddTool(&panel, u"c", &r1, 3);
    HtmlToolInfo info;
    EXPECT_FALSE(tip.GetToolInfo(info, &panel, 1));
    ASSERT_TRUE(tip.GetToolInfo(info, &panel, 3));
    EXPECT_EQ(info.text, u"c");
    EXPECT_EQ(info.mask, 0u);
    // The text and the rectangle are changed by looking up the tool's window and id.
    tip.UpdateTipText(u"changed", &panel, 2);
    const RECT r3{30, 0, 40, 10};
    tip.SetToolRect(&panel, 2, &r3);
    ASSERT_TRUE(tip.GetToolInfo(info, &panel, 2));
    EXPECT_EQ(info.text, u"changed");
    EXPECT_EQ(info.rect, r3);
    // This removes by rectangle, which now matches only the record with id 2.
    tip.RemoveTool(&panel, &r3);
    EXPECT_FALSE(tip.GetToolInfo(info, &panel, 2));
    EXPECT_TRUE(tip.GetToolInfo(info, &panel, 3));
    // Without a rectangle, the remaining record for the panel goes too.
    tip.RemoveTool(&panel);
    EXPECT_FALSE(tip.GetToolInfo(info, &panel, 3));
    tip.RemoveAllTools();
    EXPECT_FALSE(tip.GetToolInfo(info, &button, 0));
}

TEST_F(ToolTip, HelpTipStaysUntilAClickAKeyOrHideTooltip)
{
    tip.ShowHelpTooltip(POINT{300, 200}, u"Enter the <b>speed</b>");
    EXPECT_TRUE(platform.visible);
    EXPECT_EQ(tip.GetState(), TipState::Shown);
    // The help tip's anchor sits on the given point, here x 300.
    EXPECT_EQ(platform.topLeft.x + tip.GetPlacement().anchor.x, 300);
    MoveTo(150, 135);
    MoveTo(450, 300);
    // Neither the moves nor 60 seconds hide a help tip; only an explicit call or a key or click
    // does.
    platform.Advance(60000);
    EXPECT_TRUE(platform.visible);
    tip.HideTooltip();
    EXPECT_FALSE(platform.visible);

    tip.ShowHelpTooltip(POINT{300, 200}, u"again");
    // A key down relayed with a key code in wParam hides the help tip, and no mouse position is
    // involved.
    Relay(WM_KEYDOWN, 0, 0, 0x41);
    EXPECT_FALSE(platform.visible);
}

// The rehearsal that a new tip asks for draws apart: a tip hidden stays
// hidden (nothing shown, drawn on the window or told), a tip shown keeps its
// state and its pixels.
TEST_F(ToolTip, TheRehearsalLeavesTheTipAsItIs)
{
    RecordingWindow notified;
    ASSERT_TRUE(notified.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, RECT{}, nullptr, 0));
    tip.SetNotify(notified.GetSafeHwnd());
    // Messages already queued are handled first, so the checks below see only what the rehearsal
    // did.
    platform::PumpPendingMessages();
    tip.SendMessage(kWarmUpMessage);
    EXPECT_FALSE(platform.visible);
    EXPECT_EQ(platform.shows, 0);
    EXPECT_TRUE(platform.drawnAt.empty());
    EXPECT_TRUE(notified.received.empty());
    EXPECT_EQ(tip.GetState(), TipState::Hidden);
    // A tooltip that was never shown has no tip image.
    EXPECT_TRUE(tip.GetTipImage().isNull());

    tip.ShowHelpTooltip(POINT{300, 200}, u"Enter the <b>speed</b>");
    // copy() detaches the pixels, so later drawing by the tip cannot change this snapshot.
    const QImage shown = tip.GetTipImage().copy();
    tip.SendMessage(kWarmUpMessage);
    EXPECT_TRUE(platform.visible);
    EXPECT_EQ(tip.GetState(), TipState::Shown);
    EXPECT_EQ(tip.GetTipImage(), shown);
}

// The first tip after the rehearsal has the pixels of the same tip on a
// tooltip that never rehearsed, and of the same tip shown again later
// (with a background of noise the later one differs by its noise, so there
// only the tooltip without rehearsal compares).
TEST_F(ToolTip, TheFirstTipAfterTheRehearsalIsDrawnAsAnyOther)
{
    struct Look {
        const char* name;
        bool noise;
    };
    // Each look builds two tooltips, each with its own fake, with the fixture's window list and
    // identical settings. They differ only in whether the rehearsal ran.
    for (const Look look : {Look{"plain", false}, Look{"effect with noise", true}}) {
        SCOPED_TRACE(look.name);
        CHtmlToolTip rehearsed;
        FakeTipPlatform rehearsedPlatform{rehearsed};
        CHtmlToolTip unrehearsed;
        FakeTipPlatform unrehearsedPlatform{unrehearsed};
        for (auto [t, p] : {std::pair{&rehearsed, &rehearsedPlatform}, std::pair{&unrehearsed, &unrehearsedPlatform}}) {
            p->windows = platform.windows;
            t->SetPlatform(p);
            ASSERT_TRUE(t->Create(&owner, TRUE));
            t->SetTransparency(10);
            if (look.noise) {
                t->SetColorBk(RGB(255, 255, 255), RGB(240, 247, 255), RGB(192, 192, 208));
                t->SetEffectBk(13, 5);
            }
        }
        // Only the first one's rehearsal runs.
        rehearsed.SendMessage(kWarmUpMessage);
        // The text mixes a heading, bold, italic, underline, a colour, a line break and a line in
        // another script, so the first tip exercises many drawing paths.
        const CString text(u"<h2>Axis 1</h2><b>K12</b> <i>speed limit</i> <u>accel.</u> "
                           u"<font color=#c00000>0.35</font> mm/s<br>原点復帰");
        rehearsed.ShowHelpTooltip(POINT{300, 200}, text.GetString());
        unrehearsed.ShowHelpTooltip(POINT{300, 200}, text.GetString());
        ASSERT_FALSE(rehearsed.GetTipImage().isNull());
        EXPECT_EQ(rehearsed.GetTipImage(), unrehearsed.GetTipImage());
        // The fakes' images are the pixels each window was given, compared apart from the drawer's
        // own image.
        EXPECT_EQ(rehearsedPlatform.image, unrehearsedPlatform.image);
        const QImage first = rehearsed.GetTipImage().copy();
        rehearsed.Pop();
        // A tip of another size comes between the two shows of the same text.
        rehearsed.ShowHelpTooltip(POINT{300, 200}, u"another <b>tip</b> of another size<br>on two lines");
        rehearsed.Pop();
        rehearsed.ShowHelpTooltip(POINT{300, 200}, text.GetString());
        if (!look.noise) {
            EXPECT_EQ(rehearsed.GetTipImage(), first);
        }
        // Each fake is destroyed before its tooltip at the end of the loop body, so both tooltips
        // are destroyed and detached here while their fakes still exist.
        for (CHtmlToolTip* t : {&rehearsed, &unrehearsed}) {
            t->DestroyWindow();
            t->SetPlatform(nullptr);
        }
    }
}

TEST_F(ToolTip, HelpTipAddsNoAutopopAsABit)
{
    // With the flag already in the default, adding it as a number would
    // have given 32 and lost it.
    tip.SetBehaviour(HTML_TOOL_NO_AUTOPOP | HTML_TOOL_STAY_IN_TOOL);
    tip.ShowHelpTooltip(POINT{300, 200}, u"help");
    // The behaviour keeps exactly the two bits that were set.
    EXPECT_EQ(tip.GetCurrentToolInfo().behaviour, HTML_TOOL_NO_AUTOPOP | HTML_TOOL_STAY_IN_TOOL);
    platform.Advance(60000);
    EXPECT_TRUE(platform.visible);
}

TEST_F(ToolTip, TheNotifiedWindowMayChangeOrEmptyTheText)
{
    RecordingWindow notified;
    ASSERT_TRUE(notified.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, RECT{}, nullptr, 0));
    tip.SetNotify(notified.GetSafeHwnd());
    // The handler rewrites the text before the tip is drawn.
    notified.onNotify = [](HtmlToolTipNotify& n) { n.toolInfo->text = u"changed <i>text</i>"; };
    ShowButtonTip();
    ASSERT_EQ(notified.received.size(), 1u);
    EXPECT_EQ(notified.received[0].code, HTML_TOOLTIP_SHOWING);
    // The record keeps the text as sent, while the current tool shows the rewritten text.
    EXPECT_EQ(notified.received[0].text, u"<b>Jog</b> the axis");
    EXPECT_EQ(notified.received[0].toolWindow, button.GetSafeHwnd());
    EXPECT_EQ(tip.GetCurrentToolInfo().text, u"changed <i>text</i>");

    notified.onNotify = [](HtmlToolTipNotify& n) { n.toolInfo->text.Empty(); };
    // Moving off and back starts a new delay and a new notification.
    MoveTo(300, 110);
    MoveTo(150, 135);
    platform.Advance(500);
    // An emptied text cancels the show altogether, leaving the state Hidden.
    EXPECT_FALSE(platform.visible);
    EXPECT_EQ(tip.GetState(), TipState::Hidden);
    notified.DestroyWindow();
}

TEST_F(ToolTip, LinksInTheTipHoverAndClick)
{
    RecordingWindow callback;
    ASSERT_TRUE(callback.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, RECT{}, nullptr, 0));
    tip.SetCallbackHyperlink(callback, kLinkMessage);
    tip.SetBehaviour(HTML_TOOL_STAY_OVER_TIP);
    tip.AddTool(&button, u"See <a msg=\"jog-help\">the jog help</a>.");
    ShowButtonTip();
    // Link areas are in tip window coordinates; adding the window's top left gives the screen
    // centre of the one link.
    const auto& areas = tip.GetDrawer().GetHyperlinkAreas();
    ASSERT_EQ(areas.size(), 1u);
    const RECT link = areas.front().rect;
    const POINT overLink{platform.topLeft.x + (link.left + link.right) / 2,
                         platform.topLeft.y + (link.top + link.bottom) / 2};

    // Hovering redraws the tip with the link in its hover style.
    const QImage before = tip.GetTipImage();
    platform.cursor = overLink;
    // WM_SETCURSOR makes the tip test the platform's cursor against the link areas. Link 0 becomes
    // hovered, and the image changes.
    tip.SendMessage(WM_SETCURSOR, 0, 0);
    EXPECT_EQ(tip.GetDrawer().GetHoveredLink(), 0);
    EXPECT_NE(tip.GetTipImage(), before);
    // This point, 2 pixels in and 30 down from the top left, is off the link, so the hover ends
    // and the arrow cursor is set once.
    platform.cursor = POINT{platform.topLeft.x + 2, platform.topLeft.y + 30};
    const int arrows = platform.arrowCursors;
    tip.SendMessage(WM_SETCURSOR, 0, 0);
    EXPECT_EQ(tip.GetDrawer().GetHoveredLink(), kNoHoveredLink);
    EXPECT_EQ(platform.arrowCursors, arrows + 1);

    // A click on it sends the link's message with its text, and pops the tip.
    Relay(WM_LBUTTONDOWN, overLink.x, overLink.y);
    ASSERT_EQ(callback.received.size(), 1u);
    EXPECT_EQ(callback.received[0].text, u"jog-help");
    EXPECT_FALSE(platform.visible);

    // A click beside the tip reaches no link.
    MoveTo(300, 110);
    ShowButtonTip();
    // This point is on the button, beside the tip, so no link is hit and the callback count stays
    // at 1.
    Relay(WM_LBUTTONDOWN, 150, 135);
    EXPECT_EQ(callback.received.size(), 1u);
    callback.DestroyWindow();
}

TEST_F(ToolTip, SettingsOutsideTheirRange)
{
    tip.SetTransparency(30);
    // A transparency of 101 is ignored, and 30 stays.
    tip.SetTransparency(101);
    ShowButtonTip();
    EXPECT_EQ(tip.GetCurrentToolInfo().transparency, 30);

    tip.SetDelayTime(kDelayAutopop, 1234);
    EXPECT_EQ(tip.GetDelayTime(kDelayAutopop), 1234u);
    EXPECT_EQ(tip.GetDelayTime(kDelayAnimation), 0u);
    // An unknown delay index reads as 0.
    EXPECT_EQ(tip.GetDelayTime(99), 0u);
    tip.SetDelayTime(kDelayAnimation, 0);
    // A zero animation delay stops the animation timer, and a positive one restarts it with that
    // period.
    EXPECT_FALSE(platform.Running(kTimerAnimation));
    tip.SetDelayTime(kDelayAnimation, 40);
    EXPECT_EQ(platform.timers[kTimerAnimation].period, 40u);

    tip.SetSize(9, 5);
    // SetSize with an unknown index changes nothing, and unknown indexes read as 0.
    EXPECT_EQ(tip.GetSize(9), 0);
    EXPECT_EQ(tip.GetSize(-1), 0);
    EXPECT_EQ(tip.GetSize(kSizeAnchorHeight), 16);
    tip.SetSizes(FALSE);
    // SetSizes(FALSE) switches to the rectangle sizes: no anchor, and a margin of 3.
    EXPECT_EQ(tip.GetSize(kSizeAnchorHeight), 0);
    EXPECT_EQ(tip.GetSize(kSizeMarginX), 3);
}

TEST_F(ToolTip, ShadowDarknessAboveHundredCountsAsHundred)
{
    const auto shadowAlpha = [&](BYTE darkness) {
        tip.Pop();
        MoveTo(300, 110);
        // A shadow offset by 6 with no blur, so a pixel inside it carries the darkness directly in
        // its alpha.
        tip.SetTooltipShadow(6, 6, darkness, FALSE, 1, 1);
        ShowButtonTip();
        const QImage& image = tip.GetTipImage();
        // Just beyond the body's lower right corner, inside the shadow.
        const RECT body = tip.GetPlacement().body;
        // x body.right+2 is within the 6-pixel offset to the right, and y body.bottom-8 is below
        // the shadow's top, which is shifted down by 6.
        return qAlpha(image.pixel(body.right + 2, body.bottom - 8));
    };
    EXPECT_EQ(shadowAlpha(100), 255);
    EXPECT_EQ(shadowAlpha(150), 255);
    // Half darkness gives 127, half of 255 rounded down.
    EXPECT_EQ(shadowAlpha(50), 127);
}

// A tip shown again reuses what it made for its last shadow; whatever came
// between (another size, another shadow, another transparency), it must look
// exactly as a new tooltip with the same settings shows it.
TEST_F(ToolTip, ATipShownAgainLooksAsANewTooltipShowsIt)
{
    const char16_t* const small = u"Enter the <b>speed</b>";
    const char16_t* const large = u"Enter the <b>speed</b><br>in mm/s<br><i>up to the limit</i>";
    struct Settings {
        int offset;
        BYTE darkness;
        BOOL blurred;
        BYTE transparency;
    };
    // The fresh tooltip shares the fixture's fake, so the fixture's tip is hidden before each
    // fresh one is made. The image is copied before DestroyWindow.
    const auto fresh = [&](const char16_t* text, const Settings& s) {
        CHtmlToolTip other;
        other.SetPlatform(&platform);
        EXPECT_TRUE(other.Create(&owner, TRUE));
        other.SetTooltipShadow(s.offset, s.offset, s.darkness, s.blurred, 3, 3);
        other.SetTransparency(s.transparency);
        other.ShowHelpTooltip(POINT{300, 200}, text);
        const QImage image = other.GetTipImage().copy();
        other.DestroyWindow();
        return image;
    };
    // Repeated rows and the small, large, small texts make every show follow a different size or
    // different settings. The last row repeats the first, after all the others have come between.
    const Settings rows[] = {
        {4, 50, TRUE, 10}, {4, 50, TRUE, 10}, {6, 80, TRUE, 10}, {6, 80, TRUE, 40}, {6, 80, FALSE, 40}, {0, 50, TRUE, 0},
        {4, 50, TRUE, 10},
    };
    for (const Settings& s : rows) {
        for (const char16_t* text : {small, large, small}) {
            SCOPED_TRACE(::testing::Message() << "offset " << s.offset << ", darkness " << int(s.darkness)
                                              << ", transparency " << int(s.transparency)
                                              << (text == small ? ", small" : ", large"));
            tip.SetTooltipShadow(s.offset, s.offset, s.darkness, s.blurred, 3, 3);
            tip.SetTransparency(s.transparency);
            tip.ShowHelpTooltip(POINT{300, 200}, text);
            const QImage shown = tip.GetTipImage().copy();
            tip.HideTooltip();
            const QImage expected = fresh(text, s);
            // An empty image would make the comparison below pass trivially, so this check ends
            // the test first.
            ASSERT_FALSE(shown.isNull());
            EXPECT_EQ(shown.size(), expected.size());
            EXPECT_TRUE(shown == expected);
        }
    }
}

// The window keeps the image it was given while the next tips are composed:
// an image handed out is never written over, at the same size or another.
TEST_F(ToolTip, AnImageHandedOutIsNotWrittenOverByTheNextShows)
{
    const char16_t* const texts[] = {u"Enter the <b>speed</b>", u"Enter the <b>speed</b><br>in mm/s",
                                     u"<font color=#c00000>Stop</font> the axis", u"Enter the <b>speed</b>"};
    tip.SetTooltipShadow(4, 4, 50, TRUE, 3, 3);
    tip.SetTransparency(10);
    // held keeps the images as handed out, while copies are detached snapshots; if a later show
    // wrote into an earlier buffer, the two would differ.
    std::vector<QImage> held, copies;
    for (const char16_t* text : texts) {
        tip.ShowHelpTooltip(POINT{300, 200}, text);
        held.push_back(tip.GetTipImage());
        copies.push_back(tip.GetTipImage().copy());
        tip.HideTooltip();
    }
    for (std::size_t i = 0; i < held.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "show " << i);
        ASSERT_FALSE(held[i].isNull());
        EXPECT_TRUE(held[i] == copies[i]);
    }
    // The first and the last show the same text, and look the same.
    EXPECT_TRUE(copies.front() == copies.back());
}

TEST_F(ToolTip, DestroyingTheWindowPopsAndStopsTheAnimation)
{
    ShowButtonTip();
    // While a tip is shown, the animation timer runs.
    ASSERT_TRUE(platform.Running(kTimerAnimation));
    tip.DestroyWindow();
    EXPECT_FALSE(platform.visible);
    EXPECT_FALSE(platform.Running(kTimerAnimation));
    EXPECT_FALSE(platform.Running(kTimerAutopop));
    // Without a window, relayed messages do nothing.
    MoveTo(150, 135);
    platform.Advance(1000);
    EXPECT_FALSE(platform.visible);
}

// ------------------------------------------------------------------ placement

TEST(TipPlacement, FitsTheScreen)
{
    // The same balloon sizes are used throughout. In the worked cases, the anchor adds 16 to the
    // window's height or width and sits 16 from the body's end.
    const TipSizes balloon{16, 16, 12, 12, 12, 16, 16};
    const RECT screen{0, 0, 800, 600};
    const SIZE body{200, 80};
    const struct {
        const char* name;
        POINT at;
        UINT direction;
        UINT fitted;
        POINT topLeft;
    } cases[] = {
        {"above, anchor near the left end", {300, 300}, 0x10, 0x10, {284, 204}},
        {"below", {300, 300}, 0x00, 0x00, {284, 300}},
        {"passing the right bound: anchor near the right end", {700, 300}, 0x10, 0x11, {516, 204}},
        {"anchor near the right end passing the left bound", {50, 300}, 0x11, 0x10, {34, 204}},
        {"above passing the top: below", {300, 40}, 0x10, 0x00, {284, 40}},
        {"below passing the bottom: above", {300, 580}, 0x00, 0x10, {284, 484}},
        {"right of the point passing the right bound: left of it", {700, 300}, 0x20, 0x30, {484, 284}},
        {"left of the point passing the left bound: right of it", {50, 300}, 0x30, 0x20, {50, 284}},
        {"centred", {400, 300}, 0x12, 0x12, {300, 204}},
        {"centred within the offset of the right bound", {790, 300}, 0x12, 0x11, {600, 204}},
        {"centred within the offset of the left bound", {5, 300}, 0x12, 0x10, {0, 204}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The body is 200 by 80 inside an 800 by 600 screen.
        const TipPlacement p = PlaceTip(body, c.at, c.direction, balloon, screen);
        EXPECT_EQ(p.direction, c.fitted);
        EXPECT_EQ(p.topLeft, c.topLeft);
        // The anchor always sits on the point.
        EXPECT_EQ(p.topLeft.x + p.anchor.x, c.at.x);
        EXPECT_EQ(p.topLeft.y + p.anchor.y, c.at.y);
    }
}

TEST(TipPlacement, TooWideForBothSidesIsCentred)
{
    const TipSizes balloon{16, 16, 12, 12, 12, 16, 16};
    // At 400, anchoring near the left end ends at 1084, and near the right end starts at -284, so
    // only the centred direction is left.
    const TipPlacement p = PlaceTip(SIZE{700, 50}, POINT{400, 300}, 0x10, balloon, RECT{0, 0, 800, 600});
    EXPECT_EQ(p.direction, 0x12u);
    EXPECT_GE(p.topLeft.x, 0);
    EXPECT_LE(p.topLeft.x + p.window.cx, 800);
}

TEST(TipPlacement, AnchorShape)
{
    const TipSizes balloon{16, 16, 12, 12, 12, 16, 16};
    const TipPlacement above = PlaceTip(SIZE{200, 80}, POINT{300, 300}, 0x10, balloon, RECT{0, 0, 800, 600});
    // The window is the body plus 16 for the anchor below it.
    EXPECT_EQ(above.window, (SIZE{200, 96}));
    EXPECT_EQ(above.body, (RECT{0, 0, 200, 80}));
    ASSERT_TRUE(above.hasAnchor);
    // The triangle's tip is the anchor at the window's bottom, and its 12-wide base lies on the
    // body's bottom edge.
    EXPECT_EQ(above.triangle[0], (POINT{16, 96}));
    EXPECT_EQ(above.triangle[1], (POINT{16, 80}));
    EXPECT_EQ(above.triangle[2], (POINT{28, 80}));

    const TipPlacement right = PlaceTip(SIZE{200, 80}, POINT{300, 300}, 0x21, balloon, RECT{0, 0, 800, 600});
    // When the anchor is at the side, the body moves right by 16, and the anchor near the end sits
    // at 80-16 = 64, with the base from 52 to 64.
    EXPECT_EQ(right.body, (RECT{16, 0, 216, 80}));
    EXPECT_EQ(right.anchor, (POINT{0, 64}));
    EXPECT_EQ(right.triangle[1], (POINT{16, 52}));

    const TipSizes rectangle{0, 0, 3, 1, 0, 0, 0};
    const TipPlacement plain = PlaceTip(SIZE{200, 80}, POINT{300, 300}, 0x10, rectangle, RECT{0, 0, 800, 600});
    EXPECT_FALSE(plain.hasAnchor);
    // Rectangle sizes have no anchor, so the window is just the body.
    EXPECT_EQ(plain.window, (SIZE{200, 80}));
}

}  // namespace

namespace {

// The tip's own pixels over a checkerboard, so that its shadow and
// translucency show: a balloon above the point, one below with an effect, a
// rectangle, and a balloon fading.
TEST_F(ToolTip, TipWindowsAsTheyLook)
{
    // Four slots, each 230 wide, laid over an 8-pixel checkerboard so that shadows and
    // translucency show.
    QImage sheet(4 * 230, 170, QImage::Format_ARGB32);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            sheet.setPixel(x, y, ((x / 8 + y / 8) % 2) ? qRgb(200, 200, 200) : qRgb(255, 255, 255));
    QPainter painter(&sheet);
    const auto place = [&](int slot) {
        painter.drawImage(QPoint(slot * 230 + 5, 5), tip.GetTipImage());
    };
    const std::u16string text = u"<b>Speed</b> 250 mm/s<br><font color=#a00000>Limit</font> 500 mm/s";
    tip.AddTool(&button, text.c_str());

    ShowButtonTip();
    place(0);

    // Each slot pops the tip and moves to a point with no tool, so the next ShowButtonTip is a new
    // move with the new settings.
    tip.Pop();
    MoveTo(300, 110);
    tip.SetDirection(HTML_TIP_TOP_EDGE | HTML_TIP_ANCHOR_END);
    tip.SetEffectBk(EFFECT_SOFTBUMP, 5);
    tip.SetColorBk(RGB(255, 255, 255), RGB(220, 235, 255), RGB(150, 180, 230));
    ShowButtonTip();
    place(1);

    tip.Pop();
    MoveTo(300, 110);
    tip.SetSizes(FALSE);
    tip.SetEffectBk(EFFECT_VGRADIENT, 0);
    tip.SetBorder(RGB(40, 80, 160), 1, 1);
    ShowButtonTip();
    place(2);

    tip.Pop();
    MoveTo(300, 110);
    tip.SetSizes(TRUE);
    tip.SetEffectBk(EFFECT_SOLID, 0);
    tip.SetColorBk(::GetSysColor(COLOR_INFOBK));
    tip.SetDirection(HTML_TIP_BOTTOM_EDGE | HTML_TIP_ANCHOR_CENTER);
    tip.SetDelayTime(kDelayFadeIn, 50);
    MoveTo(150, 135);
    // The 500 ms delay plus two 50 ms fade steps takes the transparency from 100 through 80 to 60.
    platform.Advance(500 + 100);
    ASSERT_EQ(tip.GetCurrentTransparency(), 60);
    place(3);
    painter.end();
    // Exact but for rounding by one step where the fading tip meets its shadow:
    // a run of one shade that ended a pixel late would differ by more.
    ExpectMatchesGolden(sheet, "tooltip_windows", 1);
}

// A tip without glyphs, fading in over its own shadow, compared exactly:
// every pixel of the composition counts (a run of one shade that ended a
// pixel late would give that pixel its neighbour's shade).
TEST_F(ToolTip, AFadingTipOverItsShadowIsComposedExactly)
{
    // A table cell with a background and no text gives a body with no glyphs, so any difference
    // comes from the composition.
    tip.AddTool(&button, u"<table><tr><td width=160 height=48 bgcolor=#5078b4></td></tr></table>");
    tip.SetEffectBk(EFFECT_VGRADIENT, 0);
    tip.SetColorBk(RGB(255, 255, 255), RGB(220, 235, 255), RGB(150, 180, 230));
    tip.SetDelayTime(kDelayFadeIn, 50);
    MoveTo(150, 135);
    // As in the sheet above, the 500 ms delay plus two 50 ms steps gives a transparency of 60,
    // here compared with tolerance 0.
    platform.Advance(500 + 100);
    ASSERT_EQ(tip.GetCurrentTransparency(), 60);
    ExpectMatchesGolden(tip.GetTipImage(), "tooltip_fading_exact");
}

}  // namespace
