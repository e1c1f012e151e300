/*
 * Shows a popup window with markup for tools registered by window and rectangle. Messages relayed
 * from the owner's loop go through RelayEvent, which finds the tool under the mouse with FindTool
 * and drives a state machine (Hidden, FadingIn, Shown, FadingOut) through timers handled by
 * StepInitial, StepFadeIn, StepAutopop and StepFadeOut. ShowPendingTool merges a tool's settings
 * with the defaults, measures the markup, places the window and builds its region and background.
 * DrawTip renders the markup over that background through RenderTipImage, composes it with a
 * cached shadow at the current transparency and hands the image to the platform. Every
 * window-system call goes through an ITipPlatform: an injected one, one made by Create, or a
 * shared inert one.
 */
#include "htmltip/HtmlToolTip.h"

#include "htmltip/GdiMarkupImage.h"
#include "htmltip/HtmlMath.h"
#include "htmltip/KeptImageMemory.h"
#include "htmltip/TipBlend.h"
#include "htmltip/WindowTipPlatform.h"

#include "platform/core/ResourceModule.h"
#include "platform/ui/DcPixels.h"
#include "platform/ui/UserInterface.h"
#include "platform/ui/WindowSurface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <array>
#include <cmath>

using namespace htmltip;

namespace {

// Non-client button messages that end a tip like the client ones.
constexpr UINT kNcLeftDoubleClick = 0x00A3;
constexpr UINT kNcRightDown = 0x00A4;
constexpr UINT kNcRightDoubleClick = 0x00A6;
constexpr UINT kNcMiddleDown = 0x00A7;
constexpr UINT kNcMiddleDoubleClick = 0x00A9;
constexpr UINT kRightDown = 0x0204;
constexpr UINT kRightDoubleClick = 0x0206;
constexpr UINT kMiddleDown = 0x0207;
constexpr UINT kLeftDown = 0x0201;

// Values for m_sizes, indexed by the kSize… constants; SetSizes copies one of these two rows
// whole.
constexpr int kBalloonSizes[kSizeCount] = {16, 16, 12, 12, 12, 16, 16, 0, 0};
constexpr int kRectangleSizes[kSizeCount] = {0, 0, 3, 1, 0, 0, 0, 0, 0};
// Transparency moves by 20 points per fade tick, so a full fade from 100 to 0 takes five ticks.
constexpr int kFadeStep = 20;
constexpr BYTE kBackgroundBlend = 5;

// Until a window layer gives the tooltip its windows, nothing shows: no
// timer runs, no window is found under the mouse.
class InertTipPlatform : public ITipPlatform {
public:
    // Timers are ignored here: only paths that call StepInitial directly, such as a help tip, get
    // as far as ShowTip.
    void StartTimer(UINT, UINT) override {}
    void StopTimer(UINT) override {}
    POINT GetCursorPos() override { return POINT{}; }
    // The real virtual-screen rectangle, so placement and the rehearsal's centre point are worked
    // out as on a live desktop.
    RECT GetVirtualScreen() override
    {
        const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
        const int y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        return RECT{x, y, x + ::GetSystemMetrics(SM_CXVIRTUALSCREEN), y + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    }
    // No window lies under any point, so FindTool finds no tool.
    HWND WindowFromPoint(POINT) override { return HWND(); }
    HWND ChildWindowFromPoint(HWND window, POINT) override { return window; }
    HWND GetParent(HWND window) override { return ::GetParent(window); }
    bool IsDropDownCombo(HWND) override { return false; }
    bool IsWindowEnabled(HWND) override { return true; }
    POINT ScreenToClient(HWND, POINT screen) override { return screen; }
    POINT ClientToScreen(HWND, POINT client) override { return client; }
    POINT GetScrollPosition(HWND) override { return POINT{}; }
    // Visibility is still tracked, so IsTipVisible and IsOverVisibleTip agree with ShowTip and
    // HideTip.
    void ShowTip(POINT, SIZE, const QRegion&, bool) override { m_visible = true; }
    void MoveTip(POINT) override {}
    void HideTip() override { m_visible = false; }
    bool IsTipVisible() override { return m_visible; }
    void PresentTip(const QImage&) override {}
    void SetArrowCursor() override {}

private:
    bool m_visible = false;
};

InertTipPlatform& DefaultPlatform()
{
    // One inert platform shared by every tooltip that has none of its own.
    static InertTipPlatform platform;
    return platform;
}

POINT PointOf(LPARAM lParam)
{
    // The words are read as signed shorts, so points left of or above the origin stay negative: a
    // low word of 0xFFFF gives x = -1.
    return POINT{static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(lParam)))};
}

// A rectangle with no width or no height, inverted ones included.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A memory DC with a bitmap selected for the life of the object.
class BitmapDc {
public:
    explicit BitmapDc(CBitmap& bitmap)
    {
        // A memory DC compatible with the screen; the previous bitmap is put back in the
        // destructor, so the bitmap can be selected again elsewhere.
        m_dc.CreateCompatibleDC(nullptr);
        m_old = m_dc.SelectObject(&bitmap);
    }
    ~BitmapDc() { m_dc.SelectObject(m_old); }
    // Not copyable: two copies would each put the old bitmap back.
    BitmapDc(const BitmapDc&) = delete;
    BitmapDc& operator=(const BitmapDc&) = delete;
    CDC* operator->() { return &m_dc; }
    CDC* Get() { return &m_dc; }

private:
    CDC m_dc;
    CBitmap* m_old = nullptr;
};

// Makes a bitmap of MakeBitmap's as new again: every pixel zero. False when
// its pixels cannot be reached or its alpha rules are no longer a new one's.
bool ClearBitmap(CBitmap& bitmap)
{
    BitmapDc dc(bitmap);
    platform::DcPixels pixels;
    if (!platform::GetDcPixels(dc->GetSafeHdc(), pixels) || pixels.opaque == 0) return false;
    // Cleared row by row through Row(y), since rows are reached one at a time rather than as one
    // block of width × height.
    for (int y = 0; y < pixels.height; ++y)
        std::memset(pixels.Row(y), 0, static_cast<std::size_t>(pixels.width) * sizeof(std::uint32_t));
    return true;
}

// The rehearsed tip: every printable character of the basic Latin set in
// the styles tips use (plain, bold, italic, both, a heading, underlined,
// coloured), a table and the kana and kanji of the usual Japanese texts, so
// that the faces are loaded and the glyphs of most tips are made.
CString RehearsalMarkup()
{
    // In two lines per style, so that the tip is not much wider than tall.
    std::u16string ascii;
    // Every printable character from 0x21 to 0x7E; the break before 'P' splits them into two
    // lines.
    for (char16_t c = 0x21; c < 0x7F; ++c) {
        if (c == u'P') ascii += u"<br>";
        // The space has a width of its own in every style.
        if (c == u'a') ascii += u' ';
        // '<' and '&' are written as entities, so the markup parser shows them instead of reading
        // a tag or an entity.
        if (c == u'<') ascii += u"&lt;";
        else if (c == u'&') ascii += u"&amp;";
        else ascii += c;
    }
    std::u16string markup;
    // Each pair opens and closes one style around the same characters, the heading first.
    for (const auto& [open, close] : {std::pair{u"<h2>", u"</h2>"}, std::pair{u"", u"<br>"}, std::pair{u"<b>", u"</b><br>"},
                                      std::pair{u"<i>", u"</i><br>"}, std::pair{u"<b><i>", u"</i></b><br>"}})
        markup += open + ascii + close;
    // Then underlined and coloured text, the line of kana and kanji, and a one-row table with a
    // border and cell padding.
    markup += u"<u>Axis 1</u> <font color=#c00000>0.35</font> mm/s<br>軸 原点復帰 アラーム ポイント 速度 加速度 ﾎﾟｲﾝﾄ"
              u"<table border=1 cellpadding=2><tr><td>P1</td><td><b>K12</b></td></tr></table>";
    return CString(markup);
}

}  // namespace

// Timers reach OnTimer; kRepaintRequestMessage is the message the drawer is told to post in
// Create, and kWarmUpMessage the one Create posts to this window.
BEGIN_MESSAGE_MAP(CHtmlToolTip, CWnd)
    ON_WM_TIMER()
    ON_MESSAGE(WM_PAINT, &CHtmlToolTip::OnPaintMessage)
    ON_MESSAGE(WM_SETCURSOR, &CHtmlToolTip::OnSetCursorMessage)
    ON_MESSAGE(WM_ACTIVATEAPP, &CHtmlToolTip::OnActivateApp)
    ON_MESSAGE(kRepaintRequestMessage, &CHtmlToolTip::OnRepaintRequest)
    ON_MESSAGE(kWarmUpMessage, &CHtmlToolTip::OnWarmUp)
END_MESSAGE_MAP()

CHtmlToolTip::CHtmlToolTip()
{
    // Background and border start with the system's tooltip colours; the border is one pixel each
    // way.
    SetColorBk(::GetSysColor(COLOR_INFOBK));
    SetBorder(::GetSysColor(COLOR_INFOTEXT), 1, 1);
    m_repaintOnRequest = true;
    // m_owner is not yet set, so this leaves no notification target until SetNotify is called
    // again.
    SetNotify(FALSE);
    SetSizes(TRUE);
    m_defaultDirection = HTML_TIP_BOTTOM_EDGE;
    m_defaultBehaviour = 0;
    m_drawer.SetMaxWidth(0);
    // So by default a tip shows and hides without fading.
    SetDelayTime(kDelayInitial, 500);
    SetDelayTime(kDelayAutopop, 5000);
    SetDelayTime(kDelayFadeIn, 0);
    SetDelayTime(kDelayFadeOut, 0);
    // A shadow offset to the right and down, half dark and blurred.
    SetTooltipShadow(6, 6, 50, TRUE, 7, 7);
}

CHtmlToolTip::~CHtmlToolTip()
{
    // Our own handlers must still run while the window goes.
    if (m_hWnd) DestroyWindow();
}

ITipPlatform& CHtmlToolTip::Platform() const
{
    // An injected platform comes first, then the one Create made, then the shared inert one.
    if (m_platform) return *m_platform;
    return m_ownPlatform ? *m_ownPlatform : DefaultPlatform();
}

void CHtmlToolTip::SetPlatform(ITipPlatform* platform) { m_platform = platform; }

BOOL CHtmlToolTip::Create(CWnd* owner, BOOL balloon)
{
    // A tooltip is created once; a second call fails without touching the window.
    if (m_hWnd) return FALSE;
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), u"", WS_POPUP, RECT{0, 0, 0, 0}, owner, 0))
        return FALSE;
    // The owner is kept as a handle: FindTool's points are relative to it, and SetNotify(TRUE)
    // picks it.
    m_owner = owner ? owner->GetSafeHwnd() : HWND();
    // A WindowTipPlatform around this window is made only when none was injected and the user
    // interface runs.
    if (!m_platform && platform::UserInterface::IsRunning()) m_ownPlatform = std::make_unique<WindowTipPlatform>(*this);
    // Balloon or rectangle sizes, replacing those set by the constructor.
    SetSizes(balloon);
    // Markup that names "iddll" resources and style sheets by id reads the
    // current resource module.
    m_drawer.SetResourceModule(AfxGetResourceHandle());
    // The drawer posts kRepaintRequestMessage here when a tip's look changes, and OnRepaintRequest
    // turns it into a redraw.
    m_drawer.SetCallbackRepaint(m_hWnd, kRepaintRequestMessage, 0);
    // The animation timer runs for the window's whole life; StepAnimation ignores it while no tip
    // is shown.
    Platform().StartTimer(kTimerAnimation, kAnimationPeriodMs);
    // The first hover finds the tip rehearsed once the program's loop has run.
    if (!m_rehearsed) PostMessage(kWarmUpMessage);
    return TRUE;
}

LRESULT CHtmlToolTip::OnWarmUp(WPARAM, LPARAM)
{
    // A tip that has shown already needs none.
    if (m_rehearsed || m_state != TipState::Hidden || !m_hWnd) return 0;
    // Set before rehearsing, so a second warm-up message does nothing.
    m_rehearsed = true;
    Rehearse();
    return 0;
}

void CHtmlToolTip::Rehearse()
{
    // Built once and shared by every tooltip.
    static const CString kMarkup = RehearsalMarkup();
    // Everything ShowPendingTool and DrawTip change is saved here and put back afterwards, so a
    // tool waiting to show is not lost.
    const HtmlToolInfo pending = m_pending;
    const HWND pendingTool = m_pendingTool;
    const int pendingShowMode = m_pendingShowMode;
    const HtmlToolInfo current = m_current;
    const HWND currentTool = m_currentTool;
    const int showMode = m_showMode;
    const int transparency = m_transparency;
    // The background's noise goes on as if there had been no rehearsal.
    CDrawManager& manager = m_drawer.GetDrawManager();
    const std::uint32_t noise = manager.GetNoiseState();

    m_pending = HtmlToolInfo{};
    m_pending.text = kMarkup;
    m_pendingTool = HWND();
    m_pendingShowMode = kShowHelp;
    const RECT screen = Platform().GetVirtualScreen();
    // With m_rehearsing set, the notification, ShowTip and PresentTip are skipped: the work is
    // done, but nothing appears and no window is notified.
    m_rehearsing = true;
    // At the centre of the virtual screen.
    ShowPendingTool(POINT{screen.left + (screen.right - screen.left) / 2, screen.top + (screen.bottom - screen.top) / 2});
    m_rehearsing = false;

    manager.SetNoiseSeed(noise);
    m_pending = pending;
    m_pendingTool = pendingTool;
    m_pendingShowMode = pendingShowMode;
    m_current = current;
    m_currentTool = currentTool;
    m_showMode = showMode;
    m_transparency = transparency;
    // What was made stays (the bitmap, the shadow's memory), but nothing
    // of it is this tip's: the first tip draws afresh, its composition in
    // the memory the rehearsal leaves free.
    m_tipReady = false;
    m_composed = QImage();
}

std::unique_ptr<CBitmap> CHtmlToolTip::MakeBitmap(int width, int height)
{
    // No bitmap for an empty size, or when the kept memory gives no image, or when the bitmap
    // cannot be attached to it.
    if (width <= 0 || height <= 0) return nullptr;
    QImage pixels = m_bitmapMemory.Take(width, height);
    if (pixels.isNull()) return nullptr;
    // Kept memory still holds an earlier tip: a new bitmap starts clear, as
    // a compatible one does.
    std::memset(pixels.bits(), 0, static_cast<std::size_t>(pixels.sizeInBytes()));
    auto bitmap = std::make_unique<CBitmap>();
    if (!bitmap->Attach(platform::BitmapOverImage(std::move(pixels)))) return nullptr;
    return bitmap;
}

BOOL CHtmlToolTip::DestroyWindow()
{
    // Popping first stops the fade timers and hides the tip while the platform still exists.
    Pop();
    Platform().StopTimer(kTimerAnimation);
    const BOOL destroyed = CWnd::DestroyWindow();
    // The platform made by Create is freed only once the window is gone, since it was built around
    // this window.
    m_ownPlatform.reset();
    return destroyed;
}

BOOL CHtmlToolTip::PreTranslateMessage(MSG* msg)
{
    // Every message passes through RelayEvent, which always answers FALSE, so normal translation
    // follows.
    RelayEvent(msg);
    return CWnd::PreTranslateMessage(msg);
}

void CHtmlToolTip::DrawBorder(CDC* dc, CRgn* region)
{
    if (!dc || !region) return;
    // The region's frame in the border brush, m_borderWidth wide and m_borderHeight high.
    dc->FrameRgn(region, &m_borderBrush, m_borderWidth, m_borderHeight);
}

// ------------------------------------------------------------------ relaying

BOOL CHtmlToolTip::RelayEvent(MSG* msg)
{
    if (!m_hWnd || !msg) return FALSE;
    // Keys, the wheel, the right and middle buttons, double clicks and non-client clicks pop the
    // tip at once, without fading.
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_NCLBUTTONDOWN:
    case kNcLeftDoubleClick:
    case kNcRightDown:
    case kNcRightDoubleClick:
    case kNcMiddleDown:
    case kNcMiddleDoubleClick:
    case WM_LBUTTONDBLCLK:
    case kRightDown:
    case kRightDoubleClick:
    case kMiddleDown:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
        Pop();
        return FALSE;
    case kLeftDown: {
        // A left click over the tip goes to the drawer in tip coordinates, for a link, before the
        // tip pops as for any other click.
        const POINT screen = Platform().ClientToScreen(msg->hwnd, PointOf(msg->lParam));
        if (IsOverVisibleTip(screen)) {
            m_drawer.OnLButtonDown(POINT{screen.x - m_placement.topLeft.x, screen.y - m_placement.topLeft.y});
        }
        Pop();
        return FALSE;
    }
    case WM_MOUSEMOVE:
        break;
    default:
        return FALSE;
    }

    // Help tips do not react to mouse moves.
    if (m_showMode == kShowHelp || m_pendingShowMode == kShowHelp) return FALSE;
    const POINT screen = Platform().ClientToScreen(msg->hwnd, PointOf(msg->lParam));
    // A move to the same screen point changes nothing and is ignored.
    if (screen == m_lastMouse) return FALSE;
    m_lastMouse = screen;
    const POINT ownerClient = Platform().ScreenToClient(m_owner, screen);

    // Over the tip itself: a tool with HTML_TOOL_STAY_OVER_TIP restarts its autopop so the tip
    // stays while it is read, and any other tool hides it; a tip that follows the mouse goes on
    // below instead.
    if (IsOverVisibleTip(screen) && !(m_current.behaviour & HTML_TOOL_FOLLOW_MOUSE)) {
        if (m_current.behaviour & HTML_TOOL_STAY_OVER_TIP) {
            StartAutopop(m_current);
        } else {
            StartHiding();
        }
        return FALSE;
    }

    const std::optional<Tool> found = FindTool(ownerClient);
    // Over no tool: the current tool is forgotten, a pending delay stops and the tip hides.
    if (!found) {
        m_currentTool = HWND();
        m_current.rect = RECT{};
        Platform().StopTimer(kTimerInitial);
        StartHiding();
    } else if (found->window == m_currentTool && SameRect(found->info.rect, m_current.rect)) {
        const UINT behaviour = m_current.behaviour;
        if (behaviour & HTML_TOOL_FOLLOW_MOUSE) {
            StartAutopop(m_current);
            m_placement.topLeft = screen;
            Platform().MoveTip(screen);
        } else if (behaviour & HTML_TOOL_STAY_IN_TOOL) {
            StartAutopop(m_current);
        } else if (behaviour & HTML_TOOL_SHOW_AGAIN) {
            SetNewTool(found->window, found->info, true, kShowFromMouse);
        } else {
            // Without HTML_TOOL_SHOW_AGAIN the tool stays current after its tip hides, so further
            // moves inside it only reach StartHiding, which does nothing while hidden: the tip
            // comes once for each entry into the tool.
            StartHiding();
        }
    } else {
        // Another tool, or another rectangle of the same window: shown after the initial delay.
        SetNewTool(found->window, found->info, true, kShowFromMouse);
    }
    return FALSE;
}

bool CHtmlToolTip::IsOverVisibleTip(POINT screen) const
{
    if (!Platform().IsTipVisible()) return false;
    // The test uses the window shape, shadow included, with the point made relative to the tip's
    // top-left corner.
    return m_windowShape.contains(QPoint(screen.x - m_placement.topLeft.x, screen.y - m_placement.topLeft.y));
}

bool CHtmlToolTip::SameRect(const RECT& a, const RECT& b) { return a == b; }

std::optional<CHtmlToolTip::Tool> CHtmlToolTip::FindTool(POINT ownerClient) const
{
    ITipPlatform& platform = Platform();
    const POINT screen = platform.ClientToScreen(m_owner, ownerClient);
    HWND window = platform.WindowFromPoint(screen);
    // The tip's own window is never a tool.
    if (!window || window == m_hWnd) return std::nullopt;
    const HWND parent = platform.GetParent(window);
    // A child of a drop-down combo box stands for the combo, so tools registered on the combo are
    // found over its parts.
    if (parent && platform.IsDropDownCombo(parent)) {
        window = parent;
    } else {
        // Otherwise the child under the point is taken if there is one, and a disabled window has
        // no tool.
        const HWND child = platform.ChildWindowFromPoint(window, platform.ScreenToClient(window, screen));
        if (child) window = child;
        if (!platform.IsWindowEnabled(window)) return std::nullopt;
    }
    const auto found = m_tools.find(window);
    if (found == m_tools.end() || found->second.empty()) return std::nullopt;
    const std::vector<HtmlToolInfo>& list = found->second;
    // A single tool with an empty rectangle covers the whole window.
    if (list.size() == 1 && IsEmpty(list.front().rect)) return Tool{window, list.front()};
    // Tool rectangles are in client coordinates shifted by the scroll position; the first
    // rectangle holding the point wins.
    POINT client = platform.ScreenToClient(window, screen);
    const POINT scroll = platform.GetScrollPosition(window);
    client.x += scroll.x;
    client.y += scroll.y;
    for (const HtmlToolInfo& info : list) {
        if (CRect(info.rect).PtInRect(client)) return Tool{window, info};
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ state machine

void CHtmlToolTip::SetNewTool(HWND identity, const HtmlToolInfo& info, bool useDelay, int showMode)
{
    // A tool that was waiting for the fade-out is replaced by this one.
    m_waiting = false;
    // A visible tip starts hiding; with no fade-out that finishes at once, and the state is Hidden
    // again below.
    if (m_state == TipState::FadingIn || m_state == TipState::Shown) StartHiding();
    m_pendingShowMode = showMode;
    m_pendingTool = identity;
    m_pending = info;
    // Still fading out: the tool is stored, and m_waiting makes StepFadeOut start it, with or
    // without the delay as recorded here.
    if (m_state != TipState::Hidden) {
        // The tip is still fading out: this tool comes when it has gone.
        m_waiting = true;
        m_delayWanted = useDelay && m_initialMs != 0;
        return;
    }
    // From hidden the tool shows after the initial delay, or at once when the delay is zero or not
    // wanted.
    if (useDelay && m_initialMs != 0) {
        Platform().StartTimer(kTimerInitial, m_initialMs);
    } else {
        StepInitial();
    }
}

void CHtmlToolTip::StartHiding()
{
    // Only a tip fading in or shown starts hiding; a hidden one or one already fading out is left
    // alone.
    if (m_state == TipState::FadingIn) Platform().StopTimer(kTimerFadeIn);
    if (m_state == TipState::FadingIn || m_state == TipState::Shown) StepAutopop();
}

void CHtmlToolTip::StartAutopop(const HtmlToolInfo& info)
{
    // With a zero autopop delay or HTML_TOOL_NO_AUTOPOP the tip stays until something else hides
    // it.
    if (m_autopopMs != 0 && !(info.behaviour & HTML_TOOL_NO_AUTOPOP)) {
        Platform().StartTimer(kTimerAutopop, m_autopopMs);
    }
}

void CHtmlToolTip::HandleTimer(UINT id)
{
    switch (id) {
    case kTimerInitial:
        StepInitial();
        break;
    case kTimerAutopop:
        StepAutopop();
        break;
    case kTimerFadeIn:
        StepFadeIn();
        break;
    case kTimerFadeOut:
        StepFadeOut();
        break;
    case kTimerAnimation:
        StepAnimation();
        break;
    default:
        break;
    }
}

void CHtmlToolTip::OnTimer(UINT_PTR id)
{
    // The tip's timer ids are taken as one consecutive range from kTimerInitial to
    // kTimerAnimation; any other id goes to the base class.
    if (id >= kTimerInitial && id <= kTimerAnimation) {
        HandleTimer(static_cast<UINT>(id));
        return;
    }
    CWnd::OnTimer(id);
}

void CHtmlToolTip::StepInitial()
{
    Platform().StopTimer(kTimerInitial);
    // Help and at-point tips show at the stored point, so the position test below always passes
    // for them.
    const bool atStoredPoint = m_pendingShowMode == kShowHelp || m_pendingShowMode == kShowAtPoint;
    const POINT position = atStoredPoint ? m_lastMouse : Platform().GetCursorPos();
    // A mouse tip shows only if the cursor is still where the last relayed move left it; otherwise
    // the mouse has moved on unseen and the tip hides.
    if (!(position == m_lastMouse)) {
        StartHiding();
        return;
    }
    if (m_state != TipState::Hidden) return;
    // The state is FadingIn while the tip is built; if nothing can be shown it goes back to
    // Hidden.
    m_state = TipState::FadingIn;
    if (!ShowPendingTool(position)) {
        // Nothing to show (an empty text): the tip stays hidden.
        m_state = TipState::Hidden;
        return;
    }
    // With fading in the fade-in timer takes over; otherwise the tip is shown at once and its
    // autopop starts.
    if (m_fadeInEnabled && m_fadeInMs != 0) {
        Platform().StartTimer(kTimerFadeIn, m_fadeInMs);
    } else {
        m_state = TipState::Shown;
        StartAutopop(m_current);
    }
}

void CHtmlToolTip::StepAutopop()
{
    // All three timers stop whatever the state, so a pending delay cannot show a tip that is
    // hiding.
    Platform().StopTimer(kTimerInitial);
    Platform().StopTimer(kTimerFadeIn);
    Platform().StopTimer(kTimerAutopop);
    // Already fading out: the running fade goes on.
    if (m_state == TipState::FadingOut) return;
    m_state = TipState::FadingOut;
    if (m_fadeOutEnabled && m_fadeOutMs != 0) {
        Platform().StartTimer(kTimerFadeOut, m_fadeOutMs);
    } else {
        // Without fading out the transparency jumps to 100, so the StepFadeOut below hides the tip
        // in one call.
        m_transparency = 100;
        StepFadeOut();
    }
}

void CHtmlToolTip::StepFadeIn()
{
    // Towards the tool's transparency in steps of kFadeStep: from 100 to a tool's 30 it goes 80,
    // 60, 40, then 20, which is raised back to 30 and ends the fade.
    m_transparency = m_transparency <= kFadeStep ? 0 : m_transparency - kFadeStep;
    if (m_transparency <= m_current.transparency) {
        m_transparency = m_current.transparency;
        Platform().StopTimer(kTimerFadeIn);
        m_state = TipState::Shown;
        StartAutopop(m_current);
    }
    // Drawn on every tick, the last one included.
    DrawTip(m_transparency);
}

void CHtmlToolTip::StepFadeOut()
{
    // From 30 it goes 50, 70, 90, then 100, which hides the tip; any value from 80 on goes
    // straight to 100.
    m_transparency = m_transparency >= 100 - kFadeStep ? 100 : m_transparency + kFadeStep;
    if (m_transparency < 100) {
        DrawTip(m_transparency);
        return;
    }
    Platform().StopTimer(kTimerFadeOut);
    // A tool with HTML_TOOL_SHOW_AGAIN is forgotten, so the next move over it counts as a new tool
    // and shows it again.
    if (m_current.behaviour & HTML_TOOL_SHOW_AGAIN) ForgetCurrentTool();
    Platform().HideTip();
    m_state = TipState::Hidden;
    // A tool that came in during the fade now starts, with the delay if it wanted one.
    if (m_waiting) {
        m_waiting = false;
        if (m_delayWanted) {
            Platform().StartTimer(kTimerInitial, m_initialMs);
        } else {
            StepInitial();
        }
    } else {
        // Otherwise both show modes go back to mouse mode for the next tool.
        m_showMode = kShowFromMouse;
        m_pendingShowMode = kShowFromMouse;
    }
}

void CHtmlToolTip::StepAnimation()
{
    // Only a visible, fully shown tip is animated, and only when the drawer reports a change; the
    // tip is then rendered anew.
    if (Platform().IsTipVisible() && m_state == TipState::Shown && m_drawer.OnTimer()) {
        m_tipReady = false;
        DrawTip(m_transparency);
    }
}

void CHtmlToolTip::ForgetCurrentTool()
{
    // Only the identity and the rectangle are cleared; the rest of m_current, such as its
    // behaviour, stays.
    m_currentTool = HWND();
    m_current.rect = RECT{};
}

// Hides with the usual fade; does nothing while hidden or already fading out.
void CHtmlToolTip::HideTooltip() { StartHiding(); }

void CHtmlToolTip::Pop()
{
    // Hides at once with no fade. The animation timer is not among those stopped and keeps
    // running.
    m_state = TipState::Hidden;
    m_showMode = kShowFromMouse;
    m_pendingShowMode = kShowFromMouse;
    m_waiting = false;
    for (UINT id = kTimerInitial; id <= kTimerFadeOut; ++id) Platform().StopTimer(id);
    // Before the window exists only the state and the timers are reset.
    if (!m_hWnd) return;
    if (m_current.behaviour & HTML_TOOL_SHOW_AGAIN) ForgetCurrentTool();
    Platform().HideTip();
}

// ------------------------------------------------------------------ messages

LRESULT CHtmlToolTip::OnPaintMessage(WPARAM, LPARAM)
{
    // Each paint redraws at the current transparency.
    DrawTip(m_transparency);
    return 0;
}

LRESULT CHtmlToolTip::OnSetCursorMessage(WPARAM, LPARAM)
{
    const POINT cursor = Platform().GetCursorPos();
    // The drawer gets the cursor in tip coordinates and may set its own cursor over a link; if it
    // does not, the arrow is set.
    if (!m_drawer.OnSetCursor(POINT{cursor.x - m_placement.topLeft.x, cursor.y - m_placement.topLeft.y})) {
        Platform().SetArrowCursor();
    }
    // TRUE: the cursor is settled here.
    return TRUE;
}

LRESULT CHtmlToolTip::OnActivateApp(WPARAM active, LPARAM)
{
    // Losing activation pops the tip.
    if (!active) Pop();
    return 0;
}

LRESULT CHtmlToolTip::OnRepaintRequest(WPARAM, LPARAM)
{
    if (m_repaintOnRequest && m_state != TipState::Hidden) {
        // A link's look changed.
        m_tipReady = false;
        DrawTip(0);
    }
    return 0;
}

// ------------------------------------------------------------------ showing

bool CHtmlToolTip::ShowPendingTool(POINT position)
{
    HtmlToolInfo info = m_pending;
    // Each mask bit marks fields the tool sets itself; fields without their bit come from the
    // tooltip's defaults.
    if (!(info.mask & HTML_TOOL_MASK_STYLE)) info.style = m_defaultStyle;
    if (!(info.mask & HTML_TOOL_MASK_EFFECT)) {
        info.effect = m_defaultEffect;
        info.granularity = m_defaultGranularity;
    }
    if (!(info.mask & HTML_TOOL_MASK_COLORS)) {
        info.colorBegin = m_defaultBegin;
        info.colorMid = m_defaultMid;
        info.colorEnd = m_defaultEnd;
    }
    if (!(info.mask & HTML_TOOL_MASK_DIRECTION)) info.direction = m_defaultDirection;
    if (!(info.mask & HTML_TOOL_MASK_BEHAVIOUR)) info.behaviour = m_defaultBehaviour;
    if (!(info.mask & HTML_TOOL_MASK_TRANSPARENCY)) info.transparency = m_defaultTransparency;
    // Transparency is a percentage: anything above 100 becomes 100.
    info.transparency = std::min<BYTE>(info.transparency, 100);

    // The notified window gets pointers to the position and the merged info, so its handler can
    // change them before the tip is built; the rehearsal sends nothing.
    if (!m_rehearsing && m_notify && m_hWnd && ::IsWindow(m_notify)) {
        HtmlToolTipNotify notify;
        notify.hdr.hwndFrom = m_hWnd;
        notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        notify.hdr.code = HTML_TOOLTIP_SHOWING;
        notify.toolWindow = m_pendingTool;
        notify.position = &position;
        notify.toolInfo = &info;
        ::SendMessage(m_notify, WM_NOTIFY, notify.hdr.idFrom, reinterpret_cast<LPARAM>(&notify));
    }
    // Tested after the notification, so a handler can still supply the text.
    if (info.text.IsEmpty()) return false;

    CDC measure;
    // The markup is measured on a memory DC; a layout with no width or height shows nothing.
    if (!measure.CreateCompatibleDC(nullptr)) return false;
    const SIZE text = m_drawer.PrepareOutput(&measure, info.text);
    if (text.cx <= 0 || text.cy <= 0) return false;

    TipSizes sizes;
    sizes.cornerWidth = m_sizes[kSizeCornerWidth];
    sizes.cornerHeight = m_sizes[kSizeCornerHeight];
    // Negative margins count as 0; corner and anchor sizes pass as they are.
    sizes.marginX = std::max(m_sizes[kSizeMarginX], 0);
    sizes.marginY = std::max(m_sizes[kSizeMarginY], 0);
    sizes.anchorWidth = m_sizes[kSizeAnchorWidth];
    sizes.anchorHeight = m_sizes[kSizeAnchorHeight];
    sizes.anchorOffset = m_sizes[kSizeAnchorOffset];
    // The body's shape takes in its right and bottom edges, so the window is
    // one pixel wider and taller than the body: the border shows on every side.
    const SIZE body{AddCoord(text.cx, 2LL * sizes.marginX + 1), AddCoord(text.cy, 2LL * sizes.marginY + 1)};
    // PlaceTip chooses where the window goes on the virtual screen and whether it gets an anchor.
    // For a 100 × 40 text with margins 4 and 2 the body is 109 × 45.
    m_placement = PlaceTip(body, position, info.direction, sizes, Platform().GetVirtualScreen());
    m_bodyRect = m_placement.body;
    m_textRect = RECT{m_bodyRect.left + sizes.marginX, m_bodyRect.top + sizes.marginY,
                      m_bodyRect.left + sizes.marginX + text.cx, m_bodyRect.top + sizes.marginY + text.cy};
    const SIZE window = m_placement.window;

    // The shape: a rounded body and the anchor's triangle.
    m_region.DeleteObject();
    // m_region is in window coordinates: the rounded body, joined with the anchor's triangle when
    // there is one.
    m_region.CreateRoundRectRgn(m_bodyRect.left, m_bodyRect.top, m_bodyRect.right, m_bodyRect.bottom,
                                sizes.cornerWidth, sizes.cornerHeight);
    if (m_placement.hasAnchor) {
        CRgn anchor;
        anchor.CreatePolygonRgn(m_placement.triangle, 3, ALTERNATE);
        m_region.CombineRgn(&m_region, &anchor, RGN_OR);
    }
    // m_shape is the same region as a QRegion, clipped to the window; it decides which pixels
    // DrawTip composes.
    m_shape = platform::RegionFromHandle(m_region) & QRegion(0, 0, window.cx, window.cy);

    // A tip of the size shown last is drawn on the same bitmap, cleared.
    m_tipReady = false;
    // The last tip's bitmap is reused when the size matches and it can be cleared; otherwise a new
    // one is made, and if that fails nothing shows.
    if (!m_background || m_backgroundSize.cx != window.cx || m_backgroundSize.cy != window.cy ||
        !ClearBitmap(*m_background)) {
        m_background.reset();
        m_background = MakeBitmap(window.cx, window.cy);
        if (!m_background) return false;
        m_backgroundSize = window;
    }
    // The noise state before the background is drawn is kept, so RenderTipImage can draw the same
    // background again.
    m_backgroundNoise = m_drawer.GetDrawManager().GetNoiseState();
    m_backgroundUsed = false;
    DrawBackground(*m_background, info);

    // A tip that fades in starts fully transparent; otherwise it starts at the tool's
    // transparency.
    m_transparency = m_fadeInEnabled && m_fadeInMs != 0 ? 100 : info.transparency;

    // The shadow falls inside the window, beside the tip.
    SIZE full = window;
    // The window shape also takes in the shadow's copy of the shape.
    m_windowShape = m_shape;
    // Only positive offsets enlarge the window: with offsets 6 and 6, a 109 × 55 tip gets a 115 ×
    // 61 window. A negatively offset shadow loses the part left of or above the window.
    if (m_shadowOffsetX != 0 || m_shadowOffsetY != 0) {
        m_windowShape |= m_shape.translated(m_shadowOffsetX, m_shadowOffsetY);
        full.cx += std::max(m_shadowOffsetX, 0);
        full.cy += std::max(m_shadowOffsetY, 0);
        m_windowShape &= QRegion(0, 0, full.cx, full.cy);
    }
    m_windowRect = RECT{0, 0, full.cx, full.cy};

    // Only now does the tool become the current one; a failure above leaves the earlier current
    // tool in place.
    m_current = info;
    m_currentTool = m_pendingTool;
    m_showMode = m_pendingShowMode;
    m_tipReady = false;
    // The window goes to its place with the window shape; the last argument says whether the tool
    // was shown in at-point mode.
    if (!m_rehearsing) Platform().ShowTip(m_placement.topLeft, full, m_windowShape, m_showMode == kShowAtPoint);
    // Drawn at once, at the starting transparency.
    DrawTip(m_transparency);
    return true;
}

void CHtmlToolTip::DrawBackground(CBitmap& target, const HtmlToolInfo& info)
{
    // The effect over the body, and the anchor's strip made of copies of the
    // body's row or column beside it.
    const SIZE window = m_placement.window;
    BitmapDc dc(target);
    CDrawManager& manager = m_drawer.GetDrawManager();
    // The effect fills only the body rectangle; the anchor's side is filled next from the body's
    // edge.
    manager.FillEffect(dc.Get(), static_cast<int>(info.effect), m_bodyRect, info.colorBegin, info.colorMid,
                       info.colorEnd, info.granularity, kBackgroundBlend);
    const RECT& b = m_bodyRect;
    const int bw = b.right - b.left;
    const int bh = b.bottom - b.top;
    const auto copy = [&](int x, int y, int w, int h, int sx, int sy, int tw, int th) {
        // A tiled copy in place is tried first; the draw manager's MultipleCopy is the fallback.
        if (!CopyTilesInPlace(*dc.Get(), x, y, w, h, sx, sy, tw, th))
            manager.MultipleCopy(dc.Get(), x, y, w, h, dc.Get(), sx, sy, tw, th);
    };
    // The edge bits of the placed direction give the anchor's side. The strip between that window
    // edge and the body is filled with copies of the body's outermost row or column there, so the
    // anchor carries on the body's colours.
    switch (m_placement.direction & 0xF0) {
    case HTML_TIP_TOP_EDGE:
        copy(b.left, 0, bw, b.top, b.left, b.top, bw, 1);
        break;
    case HTML_TIP_BOTTOM_EDGE:
        copy(b.left, b.bottom, bw, window.cy - b.bottom, b.left, b.bottom - 1, bw, 1);
        break;
    case HTML_TIP_LEFT_EDGE:
        copy(0, b.top, b.left, bh, b.left, b.top, 1, bh);
        break;
    default:
        copy(b.right, b.top, window.cx - b.right, bh, b.right - 1, b.top, 1, bh);
        break;
    }
}

void CHtmlToolTip::RenderTipImage()
{
    m_tipReady = false;
    const SIZE tipSize = m_placement.window;
    // The shadow cover depends only on the shape, the size and the blur; while these match and a
    // cover exists, it is kept.
    const ShadowKey key{m_shape, tipSize, m_shadowBlurred, m_shadowBlurX, m_shadowBlurY};
    const bool sameShadow = !m_shadowCover.empty() && key == m_shadowKey;
    if (!sameShadow) m_shadowCover.clear();
    // No background or an empty size: nothing is ready, and DrawTip draws nothing.
    if (!m_background || tipSize.cx <= 0 || tipSize.cy <= 0) return;
    // The first drawing of a showing goes straight onto the background. A
    // later one (a hovered link, an animation step) makes the background
    // again, from the noise it was first made with, and the noise then goes
    // on as if the background had been copied.
    std::unique_ptr<CBitmap> again;
    CBitmap* tipBitmap = m_background.get();
    // The first render writes the text onto the background itself, so a later one would draw over
    // old text. It fills a new bitmap with the background drawn again from the saved noise, then
    // puts the noise state back.
    if (m_backgroundUsed) {
        again = MakeBitmap(tipSize.cx, tipSize.cy);
        if (!again) return;
        CDrawManager& manager = m_drawer.GetDrawManager();
        const std::uint32_t noise = manager.GetNoiseState();
        manager.SetNoiseSeed(m_backgroundNoise);
        DrawBackground(*again, m_current);
        manager.SetNoiseSeed(noise);
        tipBitmap = again.get();
    }
    // Every later render of this showing takes that path.
    m_backgroundUsed = true;
    bool reachable = false;
    {
        BitmapDc dc(*tipBitmap);
        // The text, then the border over it; the border only with a brush and a nonzero frame.
        m_drawer.DrawPreparedOutput(dc.Get(), m_textRect);
        if (m_borderBrush.GetSafeHandle() && m_borderWidth != 0 && m_borderHeight != 0) DrawBorder(dc.Get(), &m_region);
        platform::DcPixels view;
        // Whether DrawTip can read the bitmap's pixels in place; if not, they are copied into
        // m_tipPixels, one 32-bit value per pixel, rows tipSize.cx long.
        reachable = platform::GetDcPixels(dc->GetSafeHdc(), view) && view.width >= tipSize.cx &&
                    view.height >= tipSize.cy;
    }
    // The bitmap drawn on holds the tip's colours from now on: the
    // composition reads them there.
    if (again) m_background = std::move(again);
    m_tipCopied = !reachable;
    if (m_tipCopied) {
        const std::size_t pixels = static_cast<std::size_t>(tipSize.cx) * static_cast<std::size_t>(tipSize.cy);
        m_tipPixels.resize(pixels);
        const auto bytes = static_cast<LONG>(pixels * sizeof(std::uint32_t));
        // A short copy leaves m_tipReady false, so DrawTip draws nothing this time.
        if (::GetBitmapBits(*m_background, bytes, m_tipPixels.data()) != bytes) return;
    }
    m_tipReady = true;

    // Without a shadow offset there is no shadow and no cover.
    if (m_shadowOffsetX == 0 && m_shadowOffsetY == 0) {
        m_shadowCover.clear();
        return;
    }
    // The cover of this shape is already made.
    if (sameShadow) return;
    // How much of the shape each shadow pixel covers (0 to 1). Blurring is
    // linear, so a mask of any grey darkens by (255 - grey) times this: it
    // is worked out once per shape with a black mask, the shape on white.
    // The mask is needed only while the cover is made: one for the thread's tips.
    thread_local std::vector<BYTE> shadowMask;
    std::vector<BYTE>& mask = shadowMask;
    // The mask is 255 everywhere and 0 inside the shape.
    mask.assign(static_cast<std::size_t>(tipSize.cx) * static_cast<std::size_t>(tipSize.cy), 255);
    for (const QRect& r : m_shape & QRegion(0, 0, tipSize.cx, tipSize.cy))
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(tipSize.cx) + r.left(),
                        r.width(), BYTE{0});
    m_shadowCover.clear();
    // One index per tip row into m_shadowCover, which holds each distinct row once; -1 until the
    // row is given.
    m_shadowCoverRow.assign(static_cast<std::size_t>(tipSize.cy), -1);
    const auto rowLength = static_cast<std::size_t>(tipSize.cx);
    // The cover of a sum s is 1 - s / divisor, made once per possible sum
    // while there are fewer sums than pixels.
    std::vector<float>& table = m_shadowTable;
    const auto cover = [](std::int64_t sum, double divisor) {
        return static_cast<float>(1.0 - std::clamp(static_cast<double>(sum) / divisor, 0.0, 1.0));
    };
    const bool made = CDrawManager::MakeShadowSums(
        tipSize.cx, tipSize.cy, mask.data(), tipSize.cx, tipSize.cy, m_shadowBlurred ? TRUE : FALSE, m_shadowBlurX,
        m_shadowBlurY, [&](int y, const std::int64_t* sums, std::int64_t divisor, bool sameAsAbove) {
            if (y < 0 || y >= tipSize.cy) return;
            const auto row = static_cast<std::size_t>(y);
            // A row the sums report as equal to the one above shares that row's storage.
            if (sameAsAbove && y > 0 && m_shadowCoverRow[row - 1] >= 0) {
                m_shadowCoverRow[row] = m_shadowCoverRow[row - 1];
                return;
            }
            const std::size_t at = m_shadowCover.size();
            m_shadowCover.resize(at + rowLength);
            m_shadowCoverRow[row] = static_cast<int>(at / rowLength);
            float* out = m_shadowCover.data() + at;
            const auto scale = static_cast<double>(divisor);
            // While the divisor is below the pixel count, the cover of every sum 0 … divisor is
            // tabled once: for divisor 49, that is 50 entries. The table is kept between renders
            // and made again only when the divisor changes.
            if (divisor < static_cast<std::int64_t>(mask.size())) {
                if (table.size() != static_cast<std::size_t>(divisor) + 1) {
                    table.resize(static_cast<std::size_t>(divisor) + 1);
                    for (std::int64_t i = 0; i <= divisor; ++i) table[static_cast<std::size_t>(i)] = cover(i, scale);
                }
                for (int x = 0; x < tipSize.cx; ++x)
                    out[x] = table[static_cast<std::size_t>(std::clamp<std::int64_t>(sums[x], 0, divisor))];
            } else {
                // Otherwise each pixel is worked out directly.
                for (int x = 0; x < tipSize.cx; ++x) out[x] = cover(sums[x], scale);
            }
        });
    // If the sums could not be made there is no shadow this time; the cover stays empty, so the
    // next render tries again.
    if (!made) {
        m_shadowCover.clear();
        return;
    }
    // A row never given casts no shadow.
    int noShadow = -1;
    // Rows that got no sums all point to one shared row of zeros, added once.
    for (int& row : m_shadowCoverRow) {
        if (row >= 0) continue;
        if (noShadow < 0) {
            noShadow = static_cast<int>(m_shadowCover.size() / rowLength);
            m_shadowCover.resize(m_shadowCover.size() + rowLength, 0.0f);
        }
        row = noShadow;
    }
    m_shadowKey = key;
    // A new cover makes the shadow layer stale.
    m_shadowLayerFresh = false;
}

void CHtmlToolTip::DrawTip(int transparency)
{
    if (!m_background) return;
    const int t = std::clamp(transparency, 0, 100);
    const SIZE tipSize = m_placement.window;
    // The window, shadow included, can be larger than the tip's own area.
    const int width = m_windowRect.right;
    const int height = m_windowRect.bottom;
    if (tipSize.cx <= 0 || tipSize.cy <= 0 || width <= 0 || height <= 0) return;
    // The tip's own pixels change only with its content (a new text, a
    // hovered link, an animation step), not with its transparency.
    if (!m_tipReady) RenderTipImage();
    // Rendering can fail, for want of memory or of readable pixels; then nothing is drawn.
    if (!m_tipReady) return;
    // The tip's colours, on the bitmap it was drawn on (or their copy).
    const std::uint32_t* tip = m_tipPixels.data();
    std::ptrdiff_t tipStride = tipSize.cx;
    BitmapDc tipDc(*m_background);
    // Read in place when possible, else from the copy made by RenderTipImage, with the copy's row
    // length as stride.
    if (!m_tipCopied) {
        platform::DcPixels view;
        if (!platform::GetDcPixels(tipDc->GetSafeHdc(), view) || view.width < tipSize.cx || view.height < tipSize.cy)
            return;
        tip = view.bits;
        tipStride = view.stride;
    }

    // What lies under a translucent window shows through: the composition
    // starts transparent, and the shadow is black with the alpha that the
    // darkening would have had.
    int grey = htmltip::MulDiv(255, 100 - m_shadowDarkness, 100);
    // The shadow fades with the tip: with darkness 100, grey starts at 0, and at t = 50 it becomes
    // 127, so the shadow's strength is 255 − 127 = 128, half of what a fully opaque tip casts.
    grey += ((255 - grey) * t) / 100;
    // The shadow layer alone depends only on the shadow and its strength: a
    // tip shown again over it starts from it.
    const ShadowLayerKey layerKey{m_shadowKey.size, width, height, m_shadowOffsetX, m_shadowOffsetY, 255 - grey};
    // A shadow exists when a cover was made for this tip's height.
    const bool haveShadow =
        !m_shadowCover.empty() && m_shadowCoverRow.size() == static_cast<std::size_t>(tipSize.cy);
    // The layer is rebuilt only when its key (sizes, offsets, strength) changed or a new cover
    // made it stale.
    if (haveShadow && !(m_shadowLayerFresh && layerKey == m_shadowLayerKey)) {
        const float strength = static_cast<float>(255 - grey);
        // The columns that land inside the window, in one straight run;
        // what lies outside them is clear.
        const int shift = m_shadowOffsetX;
        // Tip columns from … to − 1 land at x + shift inside the window. With shift 6, a 109-wide
        // tip and a 115-wide window, columns 0 … 108 land at 6 … 114; with shift −3, columns 3 …
        // 108 land at 0 … 105.
        const int from = std::max(0, -shift);
        const int to = std::max(from, std::min(static_cast<int>(tipSize.cx), width - shift));
        const auto rowLength = static_cast<std::size_t>(width);
        m_shadowLayer.clear();
        m_shadowLayerRow.assign(static_cast<std::size_t>(height), -1);
        int lastCover = -1;
        for (int ty = 0; ty < height; ++ty) {
            const int y = ty - m_shadowOffsetY;
            // Rows the shadow does not reach keep -1: nothing lies under the tip there.
            if (y < 0 || y >= tipSize.cy || from >= to) {
                lastCover = -1;
                continue;
            }
            // A row of the shadow like the one above is that row again.
            const int coverRow = m_shadowCoverRow[static_cast<std::size_t>(y)];
            if (coverRow == lastCover) {
                m_shadowLayerRow[static_cast<std::size_t>(ty)] = m_shadowLayerRow[static_cast<std::size_t>(ty) - 1];
                continue;
            }
            lastCover = coverRow;
            const std::size_t at = m_shadowLayer.size();
            m_shadowLayer.resize(at + rowLength, QRgb{0});
            m_shadowLayerRow[static_cast<std::size_t>(ty)] = static_cast<int>(at / rowLength);
            QRgb* row = m_shadowLayer.data() + at;
            const float* cover = m_shadowCover.data() + static_cast<std::size_t>(coverRow) * static_cast<std::size_t>(tipSize.cx);
            for (int x = from; x < to; ++x)
                row[x + shift] = static_cast<QRgb>(static_cast<int>(cover[x] * strength + 0.5f)) << 24;
            // Where each run of one shade ends, for the composition.
            m_shadowRunEnd.resize(m_shadowLayer.size());
            // FindRunEnds fills the run ends of this row, one entry per pixel, stored beside the
            // layer row so the composition can find a pixel's run by the same offset.
            htmltip::FindRunEnds(row, width, m_shadowRunEnd.data() + at);
        }
        m_shadowLayerKey = layerKey;
        m_shadowLayerFresh = true;
    }
    // The shadow under a row of the window (none where it does not reach),
    // and where its runs of one shade end.
    const auto layerAt = [&](int ty) -> std::ptrdiff_t {
        // -1 when there is no shadow or the row has none; otherwise the row's pixel offset in
        // m_shadowLayer.
        if (!haveShadow) return -1;
        const int row = m_shadowLayerRow[static_cast<std::size_t>(ty)];
        return row < 0 ? -1 : static_cast<std::ptrdiff_t>(row) * width;
    };
    const auto layerRow = [&](int ty) -> const QRgb* {
        const std::ptrdiff_t at = layerAt(ty);
        return at < 0 ? nullptr : m_shadowLayer.data() + at;
    };

    // The composition goes into memory kept for the tips, that no image on
    // show still uses: the last composition's too, once the face lets it go
    // (a hidden tip's face holds none).
    m_composed = QImage();
    // The previous composition is released first, so its memory can be taken again; if no memory
    // comes, nothing is composed or presented.
    QImage composed = KeptImageMemory::Shared().Take(width, height);
    if (composed.isNull()) return;
    uchar* const composedBits = composed.bits();
    const qsizetype composedStride = composed.bytesPerLine();
    const auto composedRow = [&](int y) { return reinterpret_cast<QRgb*>(composedBits + composedStride * y); };
    // What lies below the tip, a row at a time.
    int rowsBelow = 0;
    // Rows rowsBelow … end − 1 get the shadow layer or stay transparent; rows are produced in
    // order from the top.
    const auto belowUpTo = [&](int end) {
        for (; rowsBelow < end; ++rowsBelow) {
            QRgb* out = composedRow(rowsBelow);
            if (const QRgb* under = layerRow(rowsBelow))
                std::memcpy(out, under, static_cast<std::size_t>(width) * sizeof(QRgb));
            else
                std::fill_n(out, width, QRgb{0});
        }
    };

    // The tip over that at 100 - t percent, inside its shape.
    const int opacity = (255 * (100 - t) + 50) / 100;
    // Per alpha of what lies below: its weight, the result's alpha and the
    // reciprocal of the weights' sum (2^42 / sum, rounded up), with which the
    // weighted means below are the exact integer quotients without a
    // division per pixel (every dividend times the sum stays under 2^42).
    struct Below {
        int under = 0;
        int alpha255 = 0;
        std::uint64_t inverse = 0;
        QRgb alpha = 0;
    };
    std::array<Below, 256> below{};
    // opacity runs from 255 at t = 0 to 0 at t = 100, rounded: t = 30 gives (255 × 70 + 50) / 100
    // = 179. At 255 the tip hides what lies below, and no tables are needed.
    if (opacity != 255) {
        for (int a = 0; a < 256; ++a) {
            Below& b = below[static_cast<std::size_t>(a)];
            // With opacity 179 over alpha 128: under is 128 × 76 = 9728, alpha255 is 179 × 255 +
            // 9728 = 55373, and the result's alpha is (55373 + 127) / 255 = 217.
            b.under = a * (255 - opacity);
            b.alpha255 = opacity * 255 + b.under;
            if (b.alpha255 == 0) continue;
            const auto sum = static_cast<std::uint64_t>(b.alpha255);
            b.inverse = ((std::uint64_t{1} << 42) + sum - 1) / sum;
            b.alpha = static_cast<QRgb>((b.alpha255 + 127) / 255) << 24;
        }
    }
    const int sourceWeight = opacity * 255;
    const auto blend = [&](QRgb source, QRgb beneath) -> QRgb {
        // Straight alpha: a = s + u (1 - s), colour weighted by each's share.
        const Below& b = below[static_cast<std::size_t>(qAlpha(beneath))];
        // Nothing above and nothing below: a transparent pixel.
        if (b.alpha255 == 0) return 0;
        const auto mix = [&](int from, int under) {
            // The weighted mean of the two channels, rounded to nearest by the half-sum added.
            const auto n = static_cast<std::uint64_t>(from * sourceWeight + under * b.under + b.alpha255 / 2);
            return static_cast<QRgb>((n * b.inverse) >> 42);
        };
        return b.alpha | (mix(qRed(source), qRed(beneath)) << 16) | (mix(qGreen(source), qGreen(beneath)) << 8) |
               mix(qBlue(source), qBlue(beneath));
    };
    // Over the black shadow (or nothing) each channel's mean depends on that
    // channel and the shade alone: a table per shade, made when the shade
    // first comes, and where the shade allows it a multiplier that gives the
    // same, for long runs over one shade.
    thread_local std::vector<std::uint8_t> overBlack(256 * 256);
    // The 256 × 256 bytes stay with the thread, but the flags below start fresh each call, since
    // the tables depend on this call's opacity.
    std::uint8_t* const overBlackTables = overBlack.data();
    std::array<bool, 256> overBlackMade{};
    std::array<std::int8_t, 256> wideMade{};  // 0 not yet, 1 usable, -1 not
    std::array<ShadeMultiplier, 256> wide{};
    const auto shadeTable = [&](std::size_t a) {
        std::uint8_t* channel = overBlackTables + a * 256;
        if (!overBlackMade[a]) {
            overBlackMade[a] = true;
            // blend(c, black of this shade), one channel of it.
            const Below& b = below[a];
            for (int c = 0; c < 256; ++c) {
                const auto n = static_cast<std::uint64_t>(c * sourceWeight + b.alpha255 / 2);
                channel[c] = b.alpha255 == 0 ? std::uint8_t{0} : static_cast<std::uint8_t>((n * b.inverse) >> 42);
            }
        }
        return channel;
    };
    // Whether a multiplier can stand in for a shade's table is found once per shade and call; -1
    // remembers a refusal.
    const auto wideShade = [&](std::size_t a) -> const ShadeMultiplier* {
        if (wideMade[a] == 0) {
            const Below& b = below[a];
            const bool usable = b.alpha255 != 0 &&
                                MakeShadeMultiplier(shadeTable(a), static_cast<std::uint32_t>(sourceWeight),
                                                    static_cast<std::uint32_t>(b.alpha255 / 2),
                                                    static_cast<std::uint32_t>(b.alpha255), wide[a]);
            wideMade[a] = usable ? 1 : -1;
        }
        return wideMade[a] > 0 ? &wide[a] : nullptr;
    };
    // Runs shorter than this go pixel by pixel.
    constexpr int kWideRun = 16;
    // The shape's rectangles come in bands from the top, each band one run
    // of rows: every row is made whole (below, then the tip) while it is
    // still at hand.
    const QRect* const shapeEnd = m_shape.end();
    // QRegion gives its rectangles sorted into bands of equal top and bottom, left to right within
    // a band, which this loop relies on.
    for (const QRect* band = m_shape.begin(); band != shapeEnd;) {
        const QRect* bandEnd = band;
        while (bandEnd != shapeEnd && bandEnd->top() == band->top()) ++bandEnd;
        for (int y = band->top(); y <= band->bottom() && y < height; ++y) {
            // A shape row beyond the tip's height only gets what lies below.
            if (y >= tipSize.cy) {
                belowUpTo(y + 1);
                continue;
            }
            // Rows above this one are filled first; this row is then made here, and rowsBelow
            // moves past it.
            belowUpTo(y);
            rowsBelow = y + 1;
            // Below the tip's spans it is read straight from the layer;
            // beside them it is copied.
            const std::ptrdiff_t layerStart = layerAt(y);
            const QRgb* under = layerStart < 0 ? nullptr : m_shadowLayer.data() + layerStart;
            const int* runEnds = layerStart < 0 ? nullptr : m_shadowRunEnd.data() + layerStart;
            QRgb* out = composedRow(y);
            const auto copyBelow = [&](int from, int to) {
                if (from >= to) return;
                if (under)
                    std::memcpy(out + from, under + from, static_cast<std::size_t>(to - from) * sizeof(QRgb));
                else
                    std::fill(out + from, out + to, QRgb{0});
            };
            int done = 0;
            for (const QRect* r = band; r != bandEnd; ++r) {
                const std::uint32_t* in = tip + tipStride * y;
                // A rectangle is held to the tip's width; the gap before it is filled from below.
                const int right = std::min(r->right(), static_cast<int>(tipSize.cx) - 1);
                copyBelow(done, r->left());
                done = std::max(done, right + 1);
                if (opacity == 255) {
                    // Fully opaque: the tip's colour with its alpha forced to 255.
                    for (int x = r->left(); x <= right; ++x) out[x] = in[x] | 0xFF000000u;
                    continue;
                }
                // Long runs of one colour over one shade: the last result again.
                bool haveLast = false;
                QRgb lastSource = 0, lastBeneath = 0, last = 0;
                for (int x = r->left(); x <= right;) {
                    // The run of pixels over this one's shade.
                    const QRgb shade = under ? under[x] : 0;
                    const int end = under ? std::min(runEnds[x], right + 1) : right + 1;
                    // A run of at least kWideRun pixels over pure black, or over nothing, uses the
                    // shade's multiplier when one exists.
                    if (end - x >= kWideRun && (shade & 0x00FFFFFFu) == 0) {
                        const auto a = static_cast<std::size_t>(qAlpha(shade));
                        if (const ShadeMultiplier* m = wideShade(a)) {
                            ComposeOverShade(in + x, out + x, end - x, *m, below[a].alpha);
                            x = end;
                            haveLast = false;
                            continue;
                        }
                    }
                    for (; x < end; ++x) {
                        const QRgb source = in[x] & 0x00FFFFFFu;
                        const QRgb beneath = shade;
                        // The same source over the same shade gives the last result again.
                        if (haveLast && source == lastSource && beneath == lastBeneath) {
                            out[x] = last;
                            continue;
                        }
                        haveLast = true;
                        lastSource = source;
                        lastBeneath = beneath;
                        // A coloured pixel below needs the full blend; over black or nothing each
                        // channel comes from the shade's table.
                        if ((beneath & 0x00FFFFFFu) != 0) {
                            last = blend(source, beneath);
                        } else {
                            const auto a = static_cast<std::size_t>(qAlpha(beneath));
                            const std::uint8_t* channel = shadeTable(a);
                            last = below[a].alpha255 == 0
                                       ? 0
                                       : below[a].alpha | (QRgb{channel[qRed(source)]} << 16) |
                                             (QRgb{channel[qGreen(source)]} << 8) | channel[qBlue(source)];
                        }
                        out[x] = last;
                    }
                }
            }
            // After the last rectangle the rest of the row comes from below.
            copyBelow(done, width);
        }
        band = bandEnd;
    }
    // Rows after the shape's last band.
    belowUpTo(height);
    m_composed = std::move(composed);
    // The rehearsal composes but presents nothing.
    if (!m_rehearsing) Platform().PresentTip(m_composed);
}

// ------------------------------------------------------------------ tools

CString CHtmlToolTip::LoadText(UINT textId) const
{
    CString text;
    text.LoadString(textId);
    return text;
}

HtmlToolInfo* CHtmlToolTip::FindRecord(HWND window, UINT id)
{
    // The first record of the window with this id, or null; the pointer stays valid only until the
    // window's list changes.
    const auto found = m_tools.find(window);
    if (found == m_tools.end()) return nullptr;
    for (HtmlToolInfo& info : found->second)
        if (info.id == id) return &info;
    return nullptr;
}

const HtmlToolInfo* CHtmlToolTip::FindRecord(HWND window, UINT id) const
{
    // Shares the non-const lookup; the record is not changed here.
    return const_cast<CHtmlToolTip*>(this)->FindRecord(window, id);
}

void CHtmlToolTip::AddTool(CWnd* window, LPCTSTR text, LPCRECT rect, UINT id)
{
    if (!window || !window->GetSafeHwnd()) return;
    HtmlToolInfo info;
    info.id = id;
    // A null rectangle is stored empty, which FindTool treats as the whole window when it is the
    // window's only tool.
    info.rect = rect ? *rect : RECT{};
    info.text = text ? CString(text) : CString();
    // A mask of 0 takes every style setting from the tooltip's defaults.
    info.mask = 0;
    std::vector<HtmlToolInfo>& list = m_tools[window->GetSafeHwnd()];
    // A tool with an equal rectangle is replaced, id and text included, so one window cannot hold
    // two tools on the same rectangle.
    const auto same = std::find_if(list.begin(), list.end(), [&](const HtmlToolInfo& t) { return t.rect == info.rect; });
    if (same != list.end()) {
        *same = info;
    } else {
        list.push_back(info);
    }
}

void CHtmlToolTip::AddTool(CWnd* window, UINT textId, LPCRECT rect, UINT id)
{
    AddTool(window, LoadText(textId).GetString(), rect, id);
}

void CHtmlToolTip::AddTool(CWnd* window, LPCTSTR text, HICON icon, LPCRECT rect, UINT id)
{
    if (!icon) {
        AddTool(window, text, rect, id);
        return;
    }
    // The markup names the icon by the number it is registered under.
    htmltip::ScopedMarkupHandle& handle = m_iconHandles[icon.Value()];
    // Each icon is registered once, in m_iconHandles under its handle value; the registered number
    // names it in the markup.
    if (!handle.Number()) handle = ScopedMarkupHandle(MarkupImageKind::Icon, GdiMarkupImage::FromIcon(icon, false));
    CString markup;
    // The text goes into the table cell as it is, so it is read as markup too.
    markup.Format(u"<table><tr><td><icon handle=0x%X></td><td>%s</td></tr></table>", handle.Number(),
                  text ? text : u"");
    AddTool(window, markup.GetString(), rect, id);
}

void CHtmlToolTip::AddTool(CWnd* window, LPCTSTR text, UINT iconId, SIZE iconSize, LPCRECT rect, UINT id)
{
    CString markup;
    // Markup naming the icon by resource id and size.
    markup.Format(u"<table><tr><td><icon idres=%d width=%d height=%d></td><td>%s</td></tr></table>",
                  static_cast<int>(iconId), static_cast<int>(iconSize.cx), static_cast<int>(iconSize.cy),
                  text ? text : u"");
    AddTool(window, markup.GetString(), rect, id);
}

void CHtmlToolTip::AddTool(CWnd* window, LPCTSTR text, UINT bitmapId, COLORREF mask, SIZE size, LPCRECT rect,
                           UINT id)
{
    CString markup;
    // The mask colour is written in hexadecimal as the bmp tag's mask attribute.
    markup.Format(u"<table><tr><td><bmp idres=%d mask=0x%X width=%d height=%d></td><td>%s</td></tr></table>",
                  static_cast<int>(bitmapId), static_cast<unsigned>(mask), static_cast<int>(size.cx),
                  static_cast<int>(size.cy), text ? text : u"");
    AddTool(window, markup.GetString(), rect, id);
}

void CHtmlToolTip::RemoveTool(CWnd* window, LPCRECT rect)
{
    if (!window) return;
    const auto found = m_tools.find(window->GetSafeHwnd());
    if (found == m_tools.end()) return;
    // A null rectangle removes every tool of the window.
    if (!rect) {
        m_tools.erase(found);
        return;
    }
    std::vector<HtmlToolInfo>& list = found->second;
    // Otherwise the first tool with an equal rectangle goes, and a window left with none is
    // dropped.
    const auto same = std::find_if(list.begin(), list.end(), [&](const HtmlToolInfo& t) { return t.rect == *rect; });
    if (same != list.end()) list.erase(same);
    if (list.empty()) m_tools.erase(found);
}

void CHtmlToolTip::RemoveAllTools() { m_tools.clear(); }

BOOL CHtmlToolTip::GetToolInfo(HtmlToolInfo& info, CWnd* window, UINT id) const
{
    if (!window) return FALSE;
    const HtmlToolInfo* found = FindRecord(window->GetSafeHwnd(), id);
    if (!found) return FALSE;
    // The record is copied out.
    info = *found;
    return TRUE;
}

void CHtmlToolTip::UpdateTipText(LPCTSTR text, CWnd* window, UINT id)
{
    if (!window) return;
    // Changes the stored record only: a tip already shown keeps the text it was built with, since
    // ShowPendingTool works on a copy.
    if (HtmlToolInfo* found = FindRecord(window->GetSafeHwnd(), id)) found->text = text ? CString(text) : CString();
}

void CHtmlToolTip::SetToolRect(CWnd* window, UINT id, LPCRECT rect)
{
    if (!window) return;
    // A null rectangle makes the tool cover the whole window again, if it is the window's only
    // tool.
    if (HtmlToolInfo* found = FindRecord(window->GetSafeHwnd(), id)) found->rect = rect ? *rect : RECT{};
}

// ------------------------------------------------------------------ help tips

void CHtmlToolTip::ShowHelpTooltip(POINT point, LPCTSTR text, HICON icon)
{
    CString markup = text ? CString(text) : CString();
    // An icon wraps the text in the same two-cell table as AddTool, with the icon registered once
    // under its handle.
    if (icon) {
        htmltip::ScopedMarkupHandle& handle = m_iconHandles[icon.Value()];
        if (!handle.Number()) handle = ScopedMarkupHandle(MarkupImageKind::Icon, GdiMarkupImage::FromIcon(icon, false));
        CString wrapped;
        wrapped.Format(u"<table><tr><td><icon handle=0x%X></td><td>%s</td></tr></table>", handle.Number(),
                       markup.GetString());
        markup = wrapped;
    }
    HtmlToolInfo info;
    info.id = 0;
    info.text = markup;
    // The behaviour bit in the mask keeps ShowPendingTool from replacing the behaviour with the
    // default.
    info.mask = HTML_TOOL_MASK_BEHAVIOUR;
    // Help tips never pop by themselves, whatever the default carries.
    info.behaviour = m_defaultBehaviour | HTML_TOOL_NO_AUTOPOP;
    // The stored point is where StepInitial shows a help tip, and it makes its position test pass.
    m_lastMouse = point;
    // No tool window and no delay: the tip shows at once, or after the current tip has faded out.
    SetNewTool(HWND(), info, false, kShowHelp);
}

void CHtmlToolTip::ShowHelpTooltip(POINT point, UINT textId, HICON icon)
{
    ShowHelpTooltip(point, LoadText(textId).GetString(), icon);
}

void CHtmlToolTip::ShowHelpTooltip(POINT point, LPCTSTR text, UINT iconId, SIZE iconSize)
{
    CString markup;
    markup.Format(u"<table><tr><td><icon idres=%d width=%d height=%d></td><td>%s</td></tr></table>",
                  static_cast<int>(iconId), static_cast<int>(iconSize.cx), static_cast<int>(iconSize.cy),
                  text ? text : u"");
    // Wrapped already, so no icon handle is passed on.
    ShowHelpTooltip(point, markup.GetString(), HICON());
}

// ------------------------------------------------------------------ settings

void CHtmlToolTip::SetColorBk(COLORREF color) { SetColorBk(color, color, color); }

// The begin colour serves as the middle colour too.
void CHtmlToolTip::SetColorBk(COLORREF begin, COLORREF end) { SetColorBk(begin, begin, end); }

void CHtmlToolTip::SetColorBk(COLORREF begin, COLORREF middle, COLORREF end)
{
    m_defaultBegin = begin;
    m_defaultMid = middle;
    m_defaultEnd = end;
}

void CHtmlToolTip::SetEffectBk(UINT effect, BYTE granularity)
{
    m_defaultEffect = effect;
    m_defaultGranularity = granularity;
}

void CHtmlToolTip::SetTransparency(BYTE transparency)
{
    // Values above 100 are ignored, and the current default stays.
    if (transparency <= 100) m_defaultTransparency = transparency;
}

void CHtmlToolTip::SetBorder(COLORREF color, int width, int height)
{
    // The old brush goes first; a zero width or height, or a brush that cannot be made, leaves no
    // border, which RenderTipImage then skips.
    m_borderBrush.DeleteObject();
    m_borderWidth = 0;
    m_borderHeight = 0;
    if (width == 0 || height == 0) return;
    if (!m_borderBrush.CreateSolidBrush(color)) return;
    m_borderWidth = width;
    m_borderHeight = height;
}

void CHtmlToolTip::SetBorder(HBRUSH brush, int width, int height)
{
    m_borderBrush.DeleteObject();
    m_borderWidth = 0;
    m_borderHeight = 0;
    LOGBRUSH log;
    // The brush's description is read and a new brush is made from it.
    if (!brush || width == 0 || height == 0 || !::GetObject(brush, sizeof(log), &log)) return;
    // A copy: the caller keeps its brush.
    if (!m_borderBrush.CreateBrushIndirect(&log)) return;
    m_borderWidth = width;
    m_borderHeight = height;
}

void CHtmlToolTip::SetTooltipShadow(int offsetX, int offsetY, BYTE darkness, BOOL blurred, int blurX, int blurY)
{
    m_shadowOffsetX = offsetX;
    m_shadowOffsetY = offsetY;
    // Darkness is a percentage: values above 100 count as 100.
    m_shadowDarkness = std::min<int>(darkness, 100);
    m_shadowBlurred = blurred != FALSE;
    m_shadowBlurX = blurX;
    m_shadowBlurY = blurY;
}

void CHtmlToolTip::SetImageShadow(int offsetX, int offsetY, BYTE darkness, BOOL gradient, int blurX, int blurY)
{
    m_drawer.SetImageShadow(offsetX, offsetY, darkness, gradient, blurX, blurY);
}

void CHtmlToolTip::SetDelayTime(int type, UINT milliseconds)
{
    switch (type) {
    case kDelayAutopop:
        m_autopopMs = milliseconds;
        break;
    case kDelayInitial:
        m_initialMs = milliseconds;
        break;
    case kDelayFadeIn:
        m_fadeInMs = milliseconds;
        break;
    case kDelayFadeOut:
        m_fadeOutMs = milliseconds;
        break;
    case kDelayAnimation:
        // The animation delay is not stored: it restarts the running timer, or stops it for 0, and
        // does nothing before the window exists. GetDelayTime gives 0 for it.
        if (!m_hWnd) break;
        Platform().StopTimer(kTimerAnimation);
        if (milliseconds != 0) Platform().StartTimer(kTimerAnimation, milliseconds);
        break;
    default:
        break;
    }
}

UINT CHtmlToolTip::GetDelayTime(int type) const
{
    switch (type) {
    case kDelayAutopop:
        return m_autopopMs;
    case kDelayInitial:
        return m_initialMs;
    case kDelayFadeIn:
        return m_fadeInMs;
    case kDelayFadeOut:
        return m_fadeOutMs;
    default:
        return 0;
    }
}

// The owner at the time of the call: before Create there is none, so this gives no target.
void CHtmlToolTip::SetNotify(BOOL notify) { m_notify = notify ? m_owner : HWND(); }

void CHtmlToolTip::SetNotify(HWND window) { m_notify = window; }

void CHtmlToolTip::SetSize(int index, int value)
{
    // Indexes outside 0 … kSizeCount − 1 are ignored, and GetSize gives 0 for them.
    if (index >= 0 && index < kSizeCount) m_sizes[index] = value;
}

int CHtmlToolTip::GetSize(int index) const { return index >= 0 && index < kSizeCount ? m_sizes[index] : 0; }

void CHtmlToolTip::SetSizes(BOOL balloon)
{
    // Replaces all kSizeCount sizes, so single SetSize changes made earlier are lost.
    const int* sizes = balloon ? kBalloonSizes : kRectangleSizes;
    std::copy(sizes, sizes + kSizeCount, m_sizes);
}

void CHtmlToolTip::SetCssStyles(UINT resourceId, LPCTSTR moduleFileName)
{
    // With a module name the drawer gets the resource id and that module; otherwise the text is
    // loaded through LoadText and passed on as sheet text.
    if (moduleFileName && *moduleFileName) {
        m_drawer.SetCssStyles(resourceId, moduleFileName);
        return;
    }
    // The program's resources: the current resource module.
    const CString text = LoadText(resourceId);
    m_drawer.SetCssStyles(text.GetString());
}
