/*
 * Shows a borderless, topmost picture window for a CSplash and ends it when a condition is met.
 * CreateSplash first runs Prepare, which loads the bitmap, copies the text lines and gives each
 * line a font of its own, and then creates the window. OnCreate puts the lines on the picture as
 * static labels, centres the window and starts the close timer. Every way of closing posts
 * WM_CLOSE. OnDestroy undoes the capture, the timer and the labels, and PostNcDestroy deletes the
 * window object and then tells its CSplash through WindowEnded, which deletes the CSplash in turn.
 */
#include "manager/widgets/SplashWnd.h"

#include "manager/widgets/Splash.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/ResourceImages.h"
#include "platform/ui/WidgetPeer.h"
#include "platform/ui/WinApp.h"

IMPLEMENT_DYNAMIC(CSplashWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_MESSAGE(WM_MBUTTONDOWN, &CSplashWnd::OnMButtonDown)
END_MESSAGE_MAP()

namespace {

// Gives a null HWND when there is no main CWnd, so callers need not check for the object and the
// handle separately.
HWND MainWindow()
{
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : HWND();
}

bool MainWindowExists()
{
    const HWND main = MainWindow();
    return main && ::IsWindow(main);
}

// Only 1 and 2 are recognised. Any other value, such as 0, 3 or a negative number, gives
// left-aligned text.
DWORD AlignmentStyle(int alignment)
{
    if (alignment == 1) return SS_CENTER;
    if (alignment == 2) return SS_RIGHT;
    return SS_LEFT;
}

}  // namespace

// A Prepare failure is cleaned up here. A CreateEx failure is not, because the window has already
// deleted itself.
CSplashWnd* CSplashWnd::CreateSplash(UINT nBitmapId, int nDisplayMs, int nFlags, const int* pReady,
                                     const std::vector<SplashText>* pLines, CSplash* pThread)
{
    auto* wnd = new CSplashWnd;
    if (!wnd->Prepare(nBitmapId, nDisplayMs, nFlags, pReady, pLines)) {
        delete wnd;
        return nullptr;
    }
    // A window that fails while it is being made deletes itself.
    if (!wnd->CreateWindowOfPicture()) return nullptr;
    // The window is linked to its CSplash only after it exists. A failed creation therefore never
    // calls WindowEnded, and the CSplash learns of the failure from the null return instead.
    wnd->m_pThread = pThread;
    return wnd;
}

// Returns FALSE when the bitmap resource is missing or has no area. The window is then deleted by
// CreateSplash without ever being created.
BOOL CSplashWnd::Prepare(UINT nBitmapId, int nDisplayMs, int nFlags, const int* pReady,
                         const std::vector<SplashText>* pLines)
{
    m_nDisplayMs = nDisplayMs;
    m_nFlags = nFlags;
    m_pReady = pReady;
    const HBITMAP picture = ::LoadBitmapW(HINSTANCE(), MAKEINTRESOURCEW(nBitmapId));
    if (!picture) return FALSE;
    m_bitmap.Attach(picture);
    BITMAP info;
    // For example, a bitmap that is 0 pixels wide is rejected here, even though it loaded.
    if (!m_bitmap.GetBitmap(&info) || info.bmWidth <= 0 || info.bmHeight <= 0) return FALSE;
    m_size = CSize(info.bmWidth, info.bmHeight);

    if (pLines) {
        for (const SplashText& text : *pLines) {
            Line line;
            line.text = text;
            LOGFONT font;
            // When a line has no font, or its font cannot be read, line.font stays null and the
            // label keeps its default font.
            if (text.font && text.font->GetLogFont(&font)) {
                line.font = std::make_unique<CFont>();
                line.font->CreateFontIndirect(&font);
            }
            // The copied text drops the caller's font pointer, so the window only uses the CFont
            // it made itself.
            line.text.font = nullptr;
            m_lines.push_back(std::move(line));
        }
    }
    return TRUE;
}

BOOL CSplashWnd::CreateWindowOfPicture()
{
    // The window starts at 0,0 with exactly the bitmap's size. OnCreate centres it later. That
    // size match is what lets OnPaint cover the whole client area.
    return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, AfxRegisterWndClass(0), nullptr, WS_POPUP | WS_VISIBLE,
                    RECT{0, 0, m_size.cx, m_size.cy}, nullptr, 0);
}

int CSplashWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
    // The picture is drawn whole at every paint: a copy of the window's
    // size kept between paints would only cost (fresh memory at the start).
    platform::ui::PaintStraightThrough(m_hWnd);
    // A label that cannot be created is skipped and does not abort the splash. The labels are
    // owned by m_statics, and their fonts by m_lines.
    for (const Line& line : m_lines) {
        auto label = std::make_unique<CStatic>();
        const DWORD style = WS_CHILD | WS_VISIBLE | AlignmentStyle(line.text.alignment);
        if (!label->Create(line.text.text, style, line.text.rect, this, static_cast<UINT>(line.text.id))) continue;
        if (line.font) label->SetFont(line.font.get(), TRUE);
        label->ShowWindow(SW_SHOW);
        m_statics.push_back(std::move(label));
    }
    CenterWindow();
    UpdateWindow();
    SetForegroundWindow();
    // Set only when a display time is given. With kNoTimer, the window closes only through input
    // or Close.
    if (m_nDisplayMs != kNoTimer) SetTimer(kCloseTimerId, static_cast<UINT>(m_nDisplayMs), nullptr);
    // With kCloseOnInput, the mouse is captured so that a click anywhere reaches this window.
    // OnDestroy releases the capture.
    if (m_nFlags & kCloseOnInput) {
        ::SetCapture(m_hWnd);
        m_captured = true;
        ::SetCursor(::LoadCursorW(HINSTANCE(), IDC_ARROW));
    }
    return 0;
}

// Linear search by control id. With duplicate ids the first line wins. The null result tells
// OnCtlColor that a control is not one of the lines.
const CSplashWnd::Line* CSplashWnd::LineOf(int id) const
{
    for (const Line& line : m_lines) {
        if (line.text.id == id) return &line;
    }
    return nullptr;
}

// Skipping the erase avoids a flash of background, because OnPaint covers the whole window with
// the picture.
BOOL CSplashWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CSplashWnd::OnPaint()
{
    CPaintDC dc(this);
    BITMAP info;
    // The CPaintDC is built before this return, so the update region is validated even when
    // nothing is drawn.
    if (!m_bitmap.GetSafeHandle() || !m_bitmap.GetBitmap(&info)) return;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&m_bitmap);
    dc.BitBlt(0, 0, info.bmWidth, info.bmHeight, &memory, 0, 0, SRCCOPY);
    // The old bitmap is selected back before the memory DC is destroyed, so m_bitmap is not left
    // selected into a dead DC.
    memory.SelectObject(old);
}

// Gives the line labels their colour and a hollow brush, so the picture shows through around the
// text. Other controls get the default handling.
HBRUSH CSplashWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (pDC && pWnd) {
        if (const Line* line = LineOf(pWnd->GetDlgCtrlID())) {
            pDC->SetTextColor(line->text.colour);
            pDC->SetBkMode(TRANSPARENT);
            return HBRUSH(::GetStockObject(HOLLOW_BRUSH));
        }
    }
    return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
}

// Example: with kWaitForReady, no main window and a ready flag of 0, the timer is re-armed with
// kRetryMs. Once the flag reads as set, the window closes. Without kWaitForReady, a missing main
// window keeps the splash up until kNoMainWindowWait is set or a main window appears.
void CSplashWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kCloseTimerId) {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    const bool waitsForReady = (m_nFlags & kWaitForReady) != 0;
    if (!(m_nFlags & kNoMainWindowWait) && !MainWindowExists()) {
        if (waitsForReady && Ready()) {
            PostMessage(WM_CLOSE);
        } else {
            // Calling SetTimer again with the same id replaces the interval, so later checks come
            // every kRetryMs.
            SetTimer(kCloseTimerId, kRetryMs, nullptr);
        }
        return;
    }
    // When the ready check fails here, the timer is left running, so the check repeats at the
    // current interval.
    if (!waitsForReady || Ready()) PostMessage(WM_CLOSE);
}

// Input closes the splash only with kCloseOnInput. If kWaitForReady is also set, it closes only
// once Ready() holds.
bool CSplashWnd::InputCloses() const
{
    if (!(m_nFlags & kCloseOnInput)) return false;
    return !(m_nFlags & kWaitForReady) || Ready();
}

BOOL CSplashWnd::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg) return FALSE;
    switch (pMsg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (InputCloses()) {
            PostMessage(WM_CLOSE);
            // Returning TRUE swallows the key or click, so it never reaches the window it was
            // aimed at.
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// Mouse buttons come to the window itself (keys pass its pre-translation).
void CSplashWnd::ButtonDown()
{
    if (InputCloses()) {
        PostMessage(WM_CLOSE);
    } else {
        // When input may not close the splash, the click goes on to the default window procedure.
        Default();
    }
}

void CSplashWnd::OnLButtonDown(UINT, CPoint) { ButtonDown(); }

void CSplashWnd::OnRButtonDown(UINT, CPoint) { ButtonDown(); }

LRESULT CSplashWnd::OnMButtonDown(WPARAM, LPARAM)
{
    ButtonDown();
    return 0;
}

// Runs the teardown in order: release the capture, stop the timer, destroy the labels, then hand
// the foreground back to the main window that the topmost splash took it from.
void CSplashWnd::OnDestroy()
{
    if (m_captured) {
        ::ReleaseCapture();
        m_captured = false;
    }
    KillTimer(kCloseTimerId);
    for (auto& label : m_statics) label->DestroyWindow();
    m_statics.clear();
    if (MainWindowExists()) ::SetForegroundWindow(MainWindow());
    CWnd::OnDestroy();
}

// m_pThread is read before delete this, because members cannot be touched afterwards. WindowEnded
// then clears the CSplash's window pointer and deletes the CSplash.
void CSplashWnd::PostNcDestroy()
{
    CSplash* thread = m_pThread;
    m_pThread = nullptr;
    delete this;
    if (thread) thread->WindowEnded();
}
