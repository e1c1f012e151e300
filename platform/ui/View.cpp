/*
 * Ties document views to the window layer: CView joins its document on WM_CREATE, leaves it on
 * destruction, sends unhandled commands on to the document, and paints a WM_PAINT through
 * OnPrepareDC then OnDraw. CScrollView keeps a clamped scroll position over a total size, creates
 * and places its own child scroll-bar windows, and moves child windows and the DC origin as the
 * position changes. CFormView builds its window as a child dialog from a resource template and
 * takes the template's client size as its scroll total. CCtrlView substitutes its control class at
 * creation, and AfxGetParentFrame finds the nearest frame among a window's ancestors.
 */
#include "platform/ui/View.h"

#include "platform/core/CmdUI.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FrameIds.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/WidgetPeer.h"

#include <algorithm>

namespace {

// Thickness in pixels of each scroll bar; a shown bar takes this much from the client area.
constexpr int kScrollBarSize = 16;

}  // namespace

// ---------------------------------------------------------------- CView

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_INITIALUPDATE, &CView::OnInitialUpdateMessage)
END_MESSAGE_MAP()

CView::CView() = default;

CView::~CView()
{
    // Unlinks the view so the document keeps no pointer to a deleted view.
    if (m_pDocument) m_pDocument->RemoveView(this);
}

// Null sender and zero hint, so by default the first update only redraws the whole window.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView*, LPARAM, CObject*) { Invalidate(TRUE); }

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*)
{
    // Acts only when this view is the one being activated, its window exists and it does not
    // already hold the focus.
    if (bActivate && pActivateView == this && ::IsWindow(m_hWnd) && CWnd::GetFocus() != this) {
        // The active view takes the focus unless one of its children has it.
        CWnd* focus = CWnd::GetFocus();
        if (!focus || !IsChild(focus)) SetFocus();
    }
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The view's own message map goes first; the document only sees commands the view left
    // unhandled, and with no document the command stays unhandled.
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return m_pDocument ? m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) : FALSE;
}

BOOL CView::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (CWnd::OnWndMsg(message, wParam, lParam, pResult)) return TRUE;
    // Views draw through OnDraw; views over a control let the control paint.
    if (message == WM_PAINT && !IsKindOf(RUNTIME_CLASS(CCtrlView)) && !IsKindOf(RUNTIME_CLASS(CFormView))) {
        // OnPrepareDC runs before OnDraw so a scroll view's origin shift applies; control and form
        // views are excluded above and paint themselves.
        CPaintDC dc(this);
        OnPrepareDC(&dc);
        OnDraw(&dc);
        if (pResult) *pResult = 0;
        return TRUE;
    }
    return FALSE;
}

BOOL CView::PreCreateWindow(CREATESTRUCTW& cs)
{
    // Only a missing class gets the default; CCtrlView sets its control class before calling this.
    if (!cs.lpszClass) cs.lpszClass = u"AfxFrameOrView";
    cs.style |= WS_CLIPSIBLINGS;
    return TRUE;
}

// The view is deleted with its window, so it must be heap-allocated and must not be used after the
// window is destroyed.
void CView::PostNcDestroy() { delete this; }

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // The context normally arrives in lpCreateParams; when it does not, CFormView::CreateEx has
    // left it in m_pPendingContext for the duration of the dialog build.
    auto* context = lpCreateStruct ? static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams) : nullptr;
    if (!context) context = m_pPendingContext;
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
    return static_cast<int>(Default());
}

void CView::OnDestroy()
{
    if (CFrameWnd* frame = GetParentFrame()) {
        // Clears the frame's active view first so the frame does not keep pointing at a view being
        // destroyed.
        if (frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
    }
    Default();
}

void CView::OnSetFocus(CWnd* pOldWnd)
{
    if (CFrameWnd* frame = GetParentFrame()) {
        // Taking the focus makes this the frame's active view.
        if (frame->GetActiveView() != this) frame->SetActiveView(this, TRUE);
    }
    CWnd::OnSetFocus(pOldWnd);
}

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM)
{
    OnInitialUpdate();
    return 0;
}

// ---------------------------------------------------------------- CScrollView

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_MESSAGE(WM_MOUSEWHEEL, &CScrollView::OnMouseWheelMessage)
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault{0, 0};

CScrollView::CScrollView() = default;

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalLog = CSize(std::max(0L + sizeTotal.cx, 0L), std::max(0L + sizeTotal.cy, 0L));
    m_pageDev = sizePage;
    m_lineDev = sizeLine;
    if (m_pageDev.cx == 0) m_pageDev.cx = m_totalLog.cx / 10;
    if (m_pageDev.cy == 0) m_pageDev.cy = m_totalLog.cy / 10;
    if (m_lineDev.cx == 0) m_lineDev.cx = std::max(1, static_cast<int>(m_pageDev.cx / 10));
    if (m_lineDev.cy == 0) m_lineDev.cy = std::max(1, static_cast<int>(m_pageDev.cy / 10));
    // Before the window exists the bars wait for the first WM_SIZE.
    if (::IsWindow(m_hWnd)) UpdateBars();
}

BOOL CScrollView::IsBarShown(int nBar) const
{
    if (nBar != SB_HORZ && nBar != SB_VERT) return FALSE;
    const CScrollBar& bar = m_bars[nBar];
    // Shown means the bar's window exists and has WS_VISIBLE; any bar code other than SB_HORZ or
    // SB_VERT gives FALSE.
    return ::IsWindow(bar.GetSafeHwnd()) && (bar.GetStyle() & WS_VISIBLE) ? TRUE : FALSE;
}

CRect CScrollView::GetViewArea() const
{
    CRect area;
    GetClientRect(&area);
    if (IsBarShown(SB_VERT)) area.right = std::max(area.left, area.right - kScrollBarSize);
    if (IsBarShown(SB_HORZ)) area.bottom = std::max(area.top, area.bottom - kScrollBarSize);
    return area;
}

void CScrollView::UpdateBars()
{
    // Creating, moving and showing the bars can reenter here; a nested call returns at once.
    if (m_updatingBars || !::IsWindow(m_hWnd)) return;
    m_updatingBars = true;
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int height = client.Height();
    // A bar takes room from the other direction, which may then need its own.
    bool needH = m_totalLog.cx > width;
    bool needV = m_totalLog.cy > height;
    if (needH && !needV) needV = m_totalLog.cy > height - kScrollBarSize;
    // One bar can force the other. Example: client 300x200, total 290x210: the vertical bar is
    // needed (210 > 200), leaving 284 wide, so 290 also needs the horizontal bar.
    if (needV && !needH) needH = m_totalLog.cx > width - kScrollBarSize;
    const int viewW = width - (needV ? kScrollBarSize : 0);
    const int viewH = height - (needH ? kScrollBarSize : 0);
    const bool need[2] = {needH, needV};
    // The page is at least 1 even when the bars leave no room.
    const int page[2] = {std::max(1, viewW), std::max(1, viewH)};
    const int total[2] = {static_cast<int>(m_totalLog.cx), static_cast<int>(m_totalLog.cy)};
    CPoint pos = m_ptScroll;
    for (int bar = 0; bar < 2; ++bar) {
        CScrollBar& sb = m_bars[bar];
        if (need[bar] && !::IsWindow(sb.GetSafeHwnd())) {
            const DWORD style = WS_CHILD | (bar == SB_HORZ ? SBS_HORZ : SBS_VERT);
            sb.Create(style, CRect(0, 0, 0, 0), this, (bar == SB_HORZ ? AFX_IDW_HSCROLL_FIRST : AFX_IDW_VSCROLL_FIRST));
        }
        // Example: total 1000, page 284 gives a furthest position of 716; a direction with no bar
        // scrolls back to 0.
        const int maxPos = need[bar] ? std::max(0, total[bar] - page[bar]) : 0;
        int& p = bar == SB_HORZ ? pos.x : pos.y;
        p = std::clamp(static_cast<int>(p), 0, maxPos);
        // A bar that has never been needed has no window to update or hide.
        if (!::IsWindow(sb.GetSafeHwnd())) continue;
        if (need[bar]) {
            SCROLLINFO info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            // With nMax at total-1 and the page set, the thumb's last position is total minus
            // page, matching maxPos.
            info.nMax = total[bar] - 1;
            info.nPage = static_cast<UINT>(page[bar]);
            info.nPos = p;
            sb.SetScrollInfo(&info, TRUE);
            if (bar == SB_HORZ) {
                sb.MoveWindow(0, viewH, viewW, kScrollBarSize);
            } else {
                sb.MoveWindow(viewW, 0, kScrollBarSize, viewH);
            }
            // Raised to the top so child windows sized to the whole client area stay under the
            // bars.
            sb.SetWindowPos(&wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            sb.ShowWindow(SW_SHOWNA);
        } else {
            sb.ShowWindow(SW_HIDE);
        }
    }
    m_updatingBars = false;
    // The position moves only if clamping changed it, for example when the window grew past the
    // content.
    if (pos.x != m_ptScroll.x || pos.y != m_ptScroll.y) ScrollToPosition(pos);
}

void CScrollView::ScrollToPosition(POINT pt)
{
    const CPoint old = m_ptScroll;
    CRect client;
    GetClientRect(&client);
    // The limit uses the bars shown now; after UpdateBars it equals the maxPos computed there.
    const int maxX = std::max(0, static_cast<int>(m_totalLog.cx) - (client.Width() - (IsBarShown(SB_VERT) ? kScrollBarSize : 0)));
    const int maxY = std::max(0, static_cast<int>(m_totalLog.cy) - (client.Height() - (IsBarShown(SB_HORZ) ? kScrollBarSize : 0)));
    m_ptScroll = CPoint(std::clamp(static_cast<int>(pt.x), 0, maxX), std::clamp(static_cast<int>(pt.y), 0, maxY));
    for (int bar = 0; bar < 2; ++bar) {
        if (IsBarShown(bar)) m_bars[bar].SetScrollPos(bar == SB_HORZ ? m_ptScroll.x : m_ptScroll.y, TRUE);
    }
    // Contents move opposite to the scroll: going from x 0 to 10 shifts children by -10.
    if (old.x != m_ptScroll.x || old.y != m_ptScroll.y) ScrollContents(old.x - m_ptScroll.x, old.y - m_ptScroll.y);
}

void CScrollView::ScrollContents(int dx, int dy)
{
    // Child windows move with the contents; the drawing is done again.
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    for (HWND child : children) {
        // The view's own scroll bars keep their place.
        if (child == m_bars[0].GetSafeHwnd() || child == m_bars[1].GetSafeHwnd()) continue;
        // Each child's screen rectangle is mapped into this view's client coordinates before being
        // shifted.
        RECT r;
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(HWND(), m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::SetWindowPos(child, HWND(), r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The whole window is redrawn rather than its pixels being scrolled.
    Invalidate(TRUE);
}

void CScrollView::OnPrepareDC(CDC* pDC)
{
    // At scroll position (0,120) a drawing at y 120 lands on the window's first row.
    if (pDC) pDC->SetViewportOrg(-m_ptScroll.x, -m_ptScroll.y);
}

void CScrollView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    // The base handling runs first; the bars and clamped position then follow the new size.
    UpdateBars();
}

void CScrollView::ScrollBy(int nBar, int newPos)
{
    // Only the given direction changes; ScrollToPosition clamps the result.
    CPoint pt = m_ptScroll;
    (nBar == SB_HORZ ? pt.x : pt.y) = newPos;
    ScrollToPosition(pt);
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    // Line and page steps are at least 1 so every click moves the view.
    const int line = std::max(1, static_cast<int>(m_lineDev.cx));
    CRect client;
    GetClientRect(&client);
    const int page = std::max(1, static_cast<int>(m_pageDev.cx));
    int x = m_ptScroll.x;
    switch (nSBCode) {
    case SB_LINELEFT: x -= line; break;
    case SB_LINERIGHT: x += line; break;
    case SB_PAGELEFT: x -= page; break;
    case SB_PAGERIGHT: x += page; break;
    case SB_LEFT: x = 0; break;
    // Set past the end on purpose; ScrollToPosition clamps it to the furthest position.
    case SB_RIGHT: x = m_totalLog.cx; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: x = static_cast<int>(nPos); break;
    // Codes such as SB_ENDSCROLL change nothing.
    default: return;
    }
    ScrollBy(SB_HORZ, x);
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    const int line = std::max(1, static_cast<int>(m_lineDev.cy));
    const int page = std::max(1, static_cast<int>(m_pageDev.cy));
    int y = m_ptScroll.y;
    switch (nSBCode) {
    case SB_LINEUP: y -= line; break;
    case SB_LINEDOWN: y += line; break;
    case SB_PAGEUP: y -= page; break;
    case SB_PAGEDOWN: y += page; break;
    case SB_TOP: y = 0; break;
    case SB_BOTTOM: y = m_totalLog.cy; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: y = static_cast<int>(nPos); break;
    default: return;
    }
    ScrollBy(SB_VERT, y);
}

LRESULT CScrollView::OnMouseWheelMessage(WPARAM wParam, LPARAM)
{
    const int delta = static_cast<SHORT>(HIWORD(wParam));
    // Without a vertical bar the wheel does nothing.
    if (!IsBarShown(SB_VERT)) return 0;
    // Division truncates toward zero: a delta of 120 gives -3 lines (scroll up), -120 gives 3, and
    // anything under 40 either way gives 0.
    const int lines = -delta / 40;
    ScrollBy(SB_VERT, m_ptScroll.y + lines * std::max(1, static_cast<int>(m_lineDev.cy)));
    return 0;
}

// ---------------------------------------------------------------- CFormView

IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
    ON_MESSAGE(WM_INITDIALOG, &CFormView::HandleInitDialog)
END_MESSAGE_MAP()

CFormView::CFormView(UINT nIDTemplate) : m_nIDTemplate(nIDTemplate) {}

// A null name leaves the name empty, so the numeric ID picks the template.
CFormView::CFormView(LPCTSTR lpszTemplateName) : m_strTemplateName(lpszTemplateName ? lpszTemplateName : u"") {}

BOOL CFormView::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                         const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // The dialog builder comes back here for the window itself.
    if (lpszClassName && std::u16string_view(lpszClassName) == platform::kDialogClassName) {
        // The dialog builder's own CreateEx call for this window ends here, not in another
        // template build.
        return CWnd::CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, lpParam);
    }
    const platform::ResourceKey key = m_strTemplateName.IsEmpty()
                                          ? platform::ResourceKey(static_cast<unsigned>(m_nIDTemplate))
                                          : platform::ResourceKey(m_strTemplateName.GetString());
    const auto bytes = platform::FindResourceBytes(kRtDialog, key);
    // A missing or unparsable template fails with no window created.
    if (!bytes) return FALSE;
    std::optional<platform::DialogTemplate> parsed = platform::ParseDialog(*bytes);
    if (!parsed) return FALSE;
    platform::DialogTemplate t = *parsed;
    // A form is a child of its frame or splitter, without a caption.
    t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE)) | WS_CHILD |
              (dwStyle & (WS_VISIBLE | WS_BORDER));
    t.exStyle |= dwExStyle;
    // Set only around the build so OnCreate can still add the view to its document.
    m_pPendingContext = static_cast<CCreateContext*>(lpParam);
    const bool created = platform::CreateDialogWindows(*this, t, pParentWnd ? pParentWnd->GetSafeHwnd() : HWND(), 0, false);
    m_pPendingContext = nullptr;
    if (!created) return FALSE;
    // The template's size is the form's total size.
    CRect formRect;
    GetClientRect(&formRect);
    // Taken before the move below, so a frame smaller than the template gets scroll bars through
    // OnSize.
    SetScrollSizes(MM_TEXT, formRect.Size());
    ::SetWindowLongPtrW(m_hWnd, GWLP_ID, static_cast<LONG_PTR>(nID));
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    if (dwStyle & WS_VISIBLE) ShowWindow(SW_SHOWNA);
    return TRUE;
}

void CFormView::OnInitialUpdate()
{
    // Controls are filled from the member data before the base class redraws.
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

BOOL CFormView::PreTranslateMessage(MSG* pMsg)
{
    if (CScrollView::PreTranslateMessage(pMsg)) return TRUE;
    // The dialog keys (Tab between the controls) work in the form.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && ::IsDialogMessageW(m_hWnd, pMsg)) return TRUE;
    return FALSE;
}

// Returning FALSE keeps the dialog manager from setting a focus itself.
LRESULT CFormView::HandleInitDialog(WPARAM, LPARAM)
{
    // The frame gives the focus; the form keeps its controls as they are.
    return FALSE;
}

// ---------------------------------------------------------------- control views

IMPLEMENT_DYNAMIC(CCtrlView, CView)

CCtrlView::CCtrlView(LPCTSTR lpszClass, DWORD dwStyle) : m_strClass(lpszClass ? lpszClass : u""), m_dwDefaultStyle(dwStyle) {}

BOOL CCtrlView::PreCreateWindow(CREATESTRUCTW& cs)
{
    // The control's class always replaces whatever the caller chose; the default style bits are
    // added to the caller's.
    cs.lpszClass = m_strClass.GetString();
    cs.style |= m_dwDefaultStyle;
    return CView::PreCreateWindow(cs);
}

IMPLEMENT_DYNAMIC(CTreeView, CCtrlView)

CTreeView::CTreeView() : CCtrlView(u"SysTreeView32", 0) {}

CTreeCtrl& CTreeView::GetTreeCtrl() const
{
    // Reassigned on each call so the wrapper always uses the view's current handle; mutable lets a
    // const view hand it out.
    m_tree.m_hWnd = m_hWnd;
    return m_tree;
}

CFrameWnd* AfxGetParentFrame(const CWnd* pWnd)
{
    if (!pWnd) return nullptr;
    // The search starts at the parent, so a frame never finds itself; a null window gives null and
    // the walk stops after 256 levels.
    HWND h = ::GetParent(pWnd->GetSafeHwnd());
    for (int depth = 0; h && depth < 256; ++depth) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(h))) return frame;
        h = ::GetParent(h);
    }
    return nullptr;
}
