/*
 * Implements the popup wait window. CreateFor centres it on the owner, the main window or the
 * screen, disables that owner and appends the window to a process-wide list whose last entry is
 * the active one. OnCreate then builds the message line and the gradient bar around the icon width
 * that CreateFor worked out. Show starts a multimedia timer whose callback posts at most one step
 * message at a time, and OnStepBar advances the bar on the user-interface thread. DestroyWindow,
 * PostNcDestroy and the destructor each stop the timer, re-enable the owner and leave the list, so
 * teardown completes whichever way the window ends.
 */
#include "manager/widgets/ProgressWaitWnd.h"

#include "platform/core/Time.h"
#include "platform/ui/WinApp.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CProgressWaitWnd, CWnd)

namespace {

// A private message that the timer callback posts; the message map routes it to OnStepBar, so the
// bar is only touched on the window's own thread.
constexpr UINT kStepBarMessage = WM_USER + 0x200;
constexpr int kDefaultIconSize = 32;
// Shown until the caller's first SetMessage.
constexpr const char16_t* kInitialMessage = u"Now Loading...";

// The wait windows that are up, oldest first; the last is the active one.
std::vector<CProgressWaitWnd*>& UpWindows()
{
    // A function-local static, built on first use; it holds raw pointers, so each teardown path
    // below removes its window.
    static std::vector<CProgressWaitWnd*> windows;
    return windows;
}

// std::erase drops every copy and does nothing when the window is absent, so the repeated removals
// during teardown are harmless.
void RemoveUpWindow(CProgressWaitWnd* wnd) { std::erase(UpWindows(), wnd); }

int IconWidth(HICON icon)
{
    ICONINFO info;
    if (!icon || !::GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap;
    int width = 0;
    // Only the colour bitmap gives the width, so an icon without one yields 0.
    if (info.hbmColor && ::GetObject(info.hbmColor, sizeof bitmap, &bitmap)) width = bitmap.bmWidth;
    // The copies that the query made are ours to free.
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return width;
}

void Pump() { platform::PumpOneMessage(); }

}  // namespace

BEGIN_MESSAGE_MAP(CProgressWaitWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_WM_CLOSE()
    ON_MESSAGE(kStepBarMessage, &CProgressWaitWnd::OnStepBar)
END_MESSAGE_MAP()

CProgressWaitWnd* GetActiveProgressWaitWnd()
{
    const auto& windows = UpWindows();
    return windows.empty() ? nullptr : windows.back();
}

void CloseActiveProgressWaitWnd()
{
    // DestroyWindow takes the window off the list, so a further call reaches the window that was
    // active before it, if there is one.
    if (CProgressWaitWnd* wnd = GetActiveProgressWaitWnd()) wnd->DestroyWindow();
}

CProgressWaitWnd::CProgressWaitWnd(const Options& options)
    : m_nStyle(options.style),
      m_bAnimated(options.animated ? TRUE : FALSE),
      m_bFrame(options.frame ? TRUE : FALSE),
      m_bShowPercent(options.showPercent ? TRUE : FALSE),
      m_bMirrored(options.mirrored ? TRUE : FALSE),
      m_nDirection(options.direction)
{
}

// The positional form maps onto Options; any nonzero BOOL counts as true.
CProgressWaitWnd::CProgressWaitWnd(BOOL bFrame, int nStyle, BOOL bShowPercent, BOOL bAnimated, BOOL bMirrored,
                                   int nDirection)
    : CProgressWaitWnd(Options{.frame = bFrame != FALSE,
                               .style = nStyle,
                               .showPercent = bShowPercent != FALSE,
                               .animated = bAnimated != FALSE,
                               .mirrored = bMirrored != FALSE,
                               .direction = nDirection})
{
}

CProgressWaitWnd::~CProgressWaitWnd()
{
    DestroyWindow();
    StopAnimation();
    ReleaseOwner();
    RemoveUpWindow(this);
}

void CProgressWaitWnd::SetIcons(HICON* pLeftIcon, HICON* pRightIcon)
{
    // The pointers, not the handles, are kept: OnPaint dereferences them on every paint, so the
    // pointed-to HICONs must outlive the window.
    m_pLeftIcon = pLeftIcon;
    m_pRightIcon = pRightIcon;
}

BOOL CProgressWaitWnd::Create(CWnd* pOwner, int nWidth, int nHeight)
{
    // A null owner becomes a null HWND, for which CreateFor picks the main window.
    return CreateFor(pOwner ? pOwner->GetSafeHwnd() : HWND(), nWidth, nHeight);
}

BOOL CProgressWaitWnd::Create(HWND owner, int nWidth, int nHeight) { return CreateFor(owner, nWidth, nHeight); }

BOOL CProgressWaitWnd::CreateFor(HWND owner, int nWidth, int nHeight)
{
    // Calling Create again on a live window fails and changes nothing.
    if (m_hWnd) return FALSE;
    // Without an owner the main window is held still, so nothing is started
    // from it while the operation runs.
    if (!owner) {
        if (CWnd* main = AfxGetMainWnd()) owner = main->GetSafeHwnd();
    }
    // A stale handle is dropped, and the window is centred on the screen instead.
    if (owner && !::IsWindow(owner)) owner = HWND();
    RECT around{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (owner) ::GetWindowRect(owner, &around);

    m_nIconSize = 0;
    // Icon room is kept only in the transfer style: icons 32 and 48 wide give 48, and a missing
    // icon pointer gives the default 32.
    if (m_nStyle == CGradientProgressCtrl::kTransferStyle) {
        if (m_pLeftIcon && m_pRightIcon) {
            m_nIconSize = std::max(IconWidth(*m_pLeftIcon), IconWidth(*m_pRightIcon));
        } else {
            m_nIconSize = kDefaultIconSize;
        }
    }

    // Centring, for example: an owner spanning 100 to 900 and a width of 300 give left = (100 +
    // 900 - 300) / 2 = 350, so the window spans 350 to 650 around 500.
    const int left = (around.left + around.right - nWidth) / 2;
    const int top = (around.top + around.bottom - nHeight) / 2;
    const RECT rect{left, top, left + nWidth, top + nHeight};
    const LPCTSTR className = AfxRegisterWndClass(0);
    if (!CreateEx(0, className, u"", WS_POPUP | WS_BORDER | WS_DISABLED, rect, CWnd::FromHandle(owner), 0)) return FALSE;

    // The owner is recorded and disabled only after CreateEx succeeds, so a failed create leaves
    // the owner enabled and the list unchanged.
    m_hOwner = owner;
    // EnableWindow returns nonzero when the window was already disabled, so the flag is set only
    // when this call did the disabling.
    if (owner) m_ownerDisabledHere = !::EnableWindow(owner, FALSE);
    UpWindows().push_back(this);
    return TRUE;
}

int CProgressWaitWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
    // m_nIconSize was set in CreateFor before CreateEx, which is what runs this handler.
    const int z = m_nIconSize;
    const int width = lpCreateStruct->cx;

    m_pMessage = std::make_unique<CStatic>();
    // The line is inset z + 30 on each side: width 300 with z = 32 gives x from 62 to 238.
    if (!m_pMessage->Create(kInitialMessage, WS_CHILD | WS_VISIBLE | SS_CENTER, RECT{z + 30, 65, width - z - 30, 95}, this,
                            kMessageId)) {
        return -1;
    }

    m_pBar = std::make_unique<CGradientProgressCtrl>(m_nStyle, m_nDirection, m_bAnimated, m_bFrame, m_bMirrored,
                                                     m_bShowPercent);
    const bool transfer = m_nStyle == CGradientProgressCtrl::kTransferStyle;
    const RECT barRect = transfer ? RECT{z + 27, 25, width - z - 27, 55} : RECT{z + 27, 15, width - z - 27, 45};
    if (!m_pBar->Create(WS_CHILD | WS_VISIBLE, barRect, this, kBarId)) return -1;

    LOGFONT barFont;
    barFont.lfHeight = -20;
    barFont.lfWeight = FW_EXTRABOLD;
    barFont.lfCharSet = SHIFTJIS_CHARSET;
    // Seven characters, the terminator included.
    std::copy_n(u"tahoma", 7, barFont.lfFaceName);
    ApplyBarFont(barFont);
    // With range 0-100 and step 1, each animation tick moves the bar by one; SetBarRange can
    // replace both.
    m_pBar->SetRange(0, 100);
    m_pBar->SetStep(1);

    // For this popup, hwndParent is the owner; the message line takes the owner's font when it has
    // one.
    if (CWnd* owner = CWnd::FromHandle(lpCreateStruct->hwndParent)) {
        LOGFONT ownerFont;
        if (CFont* font = owner->GetFont(); font && font->GetLogFont(&ownerFont)) ApplyMessageFont(ownerFont);
    }
    return 0;
}

void CProgressWaitWnd::Show()
{
    if (!m_hWnd) return;
    // The window the user works in stays the active one: it takes no input
    // meanwhile, and gets its focus back when the wait is over.
    ShowWindow(SW_SHOWNA);
    UpdateWindow();
    const bool animate = m_bAnimated || m_nStyle == CGradientProgressCtrl::kTransferStyle;
    // No timer is started without animation or the transfer style, and none is started while one
    // already runs, so calling Show again starts no second timer.
    if (!animate || m_timerId.load() != 0) return;
    // Paired with timeEndPeriod, either right below on failure or in StopAnimation.
    timeBeginPeriod(kTimerResolutionMs);
    // The callback runs on the timer's thread and posts to this plain handle.
    m_timerTarget = m_hWnd;
    m_stepPosted.store(false);
    const UINT id = timeSetEvent(kAnimationPeriodMs, 0, &CProgressWaitWnd::AnimationTick,
                                 reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC);
    if (id == 0) {
        timeEndPeriod(kTimerResolutionMs);
        return;
    }
    // The id is stored only after success; AnimationTick compares against it, so ticks that arrive
    // before the store are ignored.
    m_timerId.store(id);
}

void CALLBACK CProgressWaitWnd::AnimationTick(UINT timerId, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* self = reinterpret_cast<CProgressWaitWnd*>(user);
    if (timerId != self->m_timerId.load()) return;
    // One step waits at a time; the user-interface thread takes it when it
    // next lets messages through.
    if (self->m_stepPosted.exchange(true)) return;
    // A failed post clears the flag; otherwise no later tick could post again.
    if (!::PostMessageW(self->m_timerTarget, kStepBarMessage, 0, 0)) self->m_stepPosted.store(false);
}

LRESULT CProgressWaitWnd::OnStepBar(WPARAM, LPARAM)
{
    // Cleared before stepping, so the next tick may post while this one is handled.
    m_stepPosted.store(false);
    // A step that was already queued when StopAnimation ran is ignored, because the id is then 0.
    if (m_timerId.load() != 0 && m_pBar && m_pBar->GetSafeHwnd()) m_pBar->StepIt();
    return 0;
}

void CProgressWaitWnd::StopAnimation()
{
    // exchange makes any later call see 0 and return, so timeEndPeriod runs once for each
    // timeBeginPeriod in Show.
    const UINT id = m_timerId.exchange(0);
    if (id == 0) return;
    // Returns once a running tick has ended; the tick never waits for us.
    timeKillEvent(id);
    timeEndPeriod(kTimerResolutionMs);
}

void CProgressWaitWnd::ReleaseOwner()
{
    // IsWindow skips an owner that is already gone.
    if (m_ownerDisabledHere && ::IsWindow(m_hOwner)) ::EnableWindow(m_hOwner, TRUE);
    m_ownerDisabledHere = false;
}

void CProgressWaitWnd::SetMessage(const CString& text)
{
    if (m_pMessage && m_pMessage->GetSafeHwnd()) m_pMessage->SetWindowText(text);
    Pump();
}

void CProgressWaitWnd::ApplyMessageFont(const LOGFONT& font)
{
    // The font is a member because the static keeps using it after this returns.
    m_messageFont.DeleteObject();
    m_messageFont.CreateFontIndirect(&font);
    if (m_pMessage && m_pMessage->GetSafeHwnd()) m_pMessage->SetFont(&m_messageFont, TRUE);
    if (m_hWnd) Invalidate();
}

void CProgressWaitWnd::SetMessageFont(CFont* pFont)
{
    LOGFONT font;
    if (pFont && pFont->GetLogFont(&font)) ApplyMessageFont(font);
    Pump();
}

void CProgressWaitWnd::SetMessageFont(const CString& face, int points)
{
    // A local font is enough: SetMessageFont copies its LOGFONT into m_messageFont.
    CFont font;
    // CreatePointFont takes tenths of a point, so 9 points becomes 90.
    font.CreatePointFont(points * 10, face);
    SetMessageFont(&font);
}

void CProgressWaitWnd::ApplyBarFont(const LOGFONT& font)
{
    if (m_pBar) m_pBar->SetTextFont(font);
    if (m_hWnd) Invalidate();
}

void CProgressWaitWnd::SetBarFont(CFont* pFont)
{
    LOGFONT font;
    if (pFont && pFont->GetLogFont(&font)) ApplyBarFont(font);
    Pump();
}

void CProgressWaitWnd::SetBarRange(int nLower, int nUpper, int nStep)
{
    if (m_pBar && m_pBar->GetSafeHwnd()) {
        m_pBar->SetRange(nLower, nUpper);
        m_pBar->SetStep(nStep);
    }
    Pump();
}

void CProgressWaitWnd::StepBar()
{
    if (m_pBar && m_pBar->GetSafeHwnd()) m_pBar->StepIt();
    Pump();
}

void CProgressWaitWnd::AdvanceBar(int nDelta)
{
    if (m_pBar && m_pBar->GetSafeHwnd()) m_pBar->OffsetPos(nDelta);
    Pump();
}

void CProgressWaitWnd::AdvanceBarSlowly(int nCount, int nMilliseconds)
{
    // Blocks for about nCount × nMilliseconds (50 steps at 20 ms is about one second), letting one
    // message through after each step so the bar repaints.
    for (int i = 0; i < nCount; ++i) {
        if (m_pBar && m_pBar->GetSafeHwnd()) m_pBar->OffsetPos(1);
        Pump();
        if (nMilliseconds > 0) Sleep(static_cast<DWORD>(nMilliseconds));
    }
    Pump();
}

void CProgressWaitWnd::MoveMessage(int x, int y, int cx, int cy)
{
    // Coordinates are in the wait window's client area.
    if (m_pMessage && m_pMessage->GetSafeHwnd()) m_pMessage->SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER);
}

void CProgressWaitWnd::MoveMessage(const RECT& rect)
{
    MoveMessage(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void CProgressWaitWnd::MoveBar(int x, int y, int cx, int cy)
{
    if (m_pBar && m_pBar->GetSafeHwnd()) m_pBar->SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER);
}

void CProgressWaitWnd::MoveBar(const RECT& rect)
{
    MoveBar(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void CProgressWaitWnd::SetBarColors(COLORREF textOnFill, COLORREF textOnEmpty, COLORREF fill, COLORREF shadow)
{
    if (m_pBar) m_pBar->SetColors(textOnFill, textOnEmpty, fill, shadow);
}

BOOL CProgressWaitWnd::DestroyWindow()
{
    StopAnimation();
    // The children go before the window itself.
    if (m_pMessage) m_pMessage->DestroyWindow();
    if (m_pBar) m_pBar->DestroyWindow();
    m_pMessage.reset();
    m_pBar.reset();
    // The owner first, so that it can take the activation back.
    ReleaseOwner();
    RemoveUpWindow(this);
    // FALSE when no window exists, for example on a second call.
    return m_hWnd ? CWnd::DestroyWindow() : FALSE;
}

void CProgressWaitWnd::PostNcDestroy()
{
    // Also when the window went with its owner or was destroyed by handle.
    StopAnimation();
    m_pMessage.reset();
    m_pBar.reset();
    ReleaseOwner();
    RemoveUpWindow(this);
    CWnd::PostNcDestroy();
}

BOOL CProgressWaitWnd::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg) return FALSE;
    // Swallows every key press, so Esc or Alt+F4 cannot end the wait.
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) return TRUE;
    // The low four bits of a system command are the system's own, so they are masked off before
    // the comparison.
    if (pMsg->message == WM_SYSCOMMAND && (pMsg->wParam & 0xFFF0) == SC_CLOSE) return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

void CProgressWaitWnd::OnClose()
{
    // Only the operation that showed the window closes it.
}

// OnPaint fills the whole client area itself.
BOOL CProgressWaitWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CProgressWaitWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    if (m_nStyle != CGradientProgressCtrl::kTransferStyle || !m_pLeftIcon || !m_pRightIcon) return;
    const int z = m_nIconSize;
    // Icons are centred on y = 38: z = 32 gives top 22, spanning 22 to 54.
    const int top = 38 - z / 2;
    if (*m_pLeftIcon) ::DrawIconEx(dc, 18, top, *m_pLeftIcon, z, z, 0, HBRUSH(), DI_NORMAL);
    // The right icon ends 14 pixels from the right edge: with a client width of 300 and z = 32, it
    // starts at x = 254.
    if (*m_pRightIcon) ::DrawIconEx(dc, client.Width() - z - 14, top, *m_pRightIcon, z, z, 0, HBRUSH(), DI_NORMAL);
}

HBRUSH CProgressWaitWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // Only the message line gets the hollow brush and a transparent background, so the face colour
    // painted in OnPaint shows behind its text.
    if (pDC && pWnd && pWnd->GetDlgCtrlID() == kMessageId) {
        pDC->SetBkMode(TRANSPARENT);
        return HBRUSH(::GetStockObject(HOLLOW_BRUSH));
    }
    return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
}
