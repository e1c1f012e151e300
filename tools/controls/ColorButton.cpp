/*
 * Draws a colour swatch inside an owner-drawn push button. When m_theme opens in PreSubclassWindow
 * the button is drawn themed; otherwise it gets a classic frame. Hover is tracked without leave
 * notifications: a mouse move that changes m_bHot starts a polling timer, and the timer clears
 * m_bHot once the cursor is found outside. DrawItem records where the swatch went in m_swatch for
 * GetSwatchRect.
 */
#include "tools/controls/ColorButton.h"

namespace {

// Part and state numbers passed to the theme's drawing calls for a push button.
constexpr int kPartPushButton = 1;
constexpr int kStateNormal = 1;
constexpr int kStateHot = 2;
constexpr int kStatePressed = 3;
constexpr int kStateDisabled = 4;
constexpr int kStateDefaulted = 5;

}  // namespace

BEGIN_MESSAGE_MAP(CColorButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CColorButton::CColorButton() : m_color(::GetSysColor(COLOR_BTNFACE)), m_textColor(::GetSysColor(COLOR_BTNTEXT)) {}

void CColorButton::SetColor(COLORREF color)
{
    m_color = color;
    if (GetSafeHwnd()) Invalidate(TRUE);
}

void CColorButton::PreSubclassWindow()
{
    // The button must be owner-drawn for DrawItem to be called, so whatever push or check type the
    // resource gave is replaced.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    m_theme.Open(this, u"Button");
    CButton::PreSubclassWindow();
}

bool CColorButton::MouseInside() const
{
    // Reads the live cursor position because OnTimer has no mouse point; the right and bottom
    // edges count as outside.
    POINT point;
    if (!::GetCursorPos(&point)) return false;
    ScreenToClient(&point);
    RECT client;
    GetClientRect(&client);
    return point.x >= client.left && point.x < client.right && point.y >= client.top && point.y < client.bottom;
}

void CColorButton::OnMouseMove(UINT nFlags, CPoint point)
{
    CButton::OnMouseMove(nFlags, point);
    if (!m_theme.IsOpen()) return;
    const bool inside = MouseInside();
    if (inside != m_bHot) {
        m_bHot = inside;
        Invalidate(FALSE);
        // The timer polls because a cursor that has moved off the button sends it no further
        // moves.
        SetTimer(kHoverTimer, kHoverPeriodMs);
    }
}

void CColorButton::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kHoverTimer) return;
    if (m_bHot && !MouseInside()) {
        m_bHot = false;
        KillTimer(kHoverTimer);
        Invalidate(FALSE);
    }
}

void CColorButton::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // A double click is a second press.
    SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

void CColorButton::DrawItem(DRAWITEMSTRUCT* lpDrawItemStruct)
{
    if (!lpDrawItemStruct) return;
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    const UINT state = lpDrawItemStruct->itemState;
    const bool pushed = (state & ODS_SELECTED) != 0;
    const bool disabled = (state & ODS_DISABLED) != 0;
    const bool focused = (state & ODS_FOCUS) != 0;
    CRect rect(lpDrawItemStruct->rcItem);
    CRect swatch = rect;

    if (m_theme.IsOpen()) {
        // Disabled wins over pressed, pressed over hot, and hot over focused.
        int part = kStateNormal;
        if (disabled) part = kStateDisabled;
        else if (pushed) part = kStatePressed;
        else if (m_bHot) part = kStateHot;
        else if (focused) part = kStateDefaulted;
        m_theme.DrawBackground(pDC, kPartPushButton, part, rect, nullptr);
        RECT content;
        m_theme.GetContentRect(pDC, kPartPushButton, part, rect, content);
        swatch = content;
        swatch.DeflateRect(4, 4);
    } else {
        // The classic push-button frame, sunken while pressed.
        pDC->FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
        CRect edge = rect;
        pDC->DrawEdge(&edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        const int cx = ::GetSystemMetrics(SM_CXEDGE);
        const int cy = ::GetSystemMetrics(SM_CYEDGE);
        // With edges of 2 pixels, an 80 by 24 button gets the swatch (5,5)-(73,18), which becomes
        // (6,6)-(74,19) while pressed.
        swatch = CRect(rect.left + cx + 3, rect.top + cy + 3, rect.right - cx - 5, rect.bottom - cy - 4);
        if (pushed) swatch.OffsetRect(1, 1);
    }
    // A very small button can leave the swatch empty or inverted; nothing is filled then, but
    // m_swatch still records it.
    if (swatch.right > swatch.left && swatch.bottom > swatch.top) {
        pDC->FillSolidRect(&swatch, disabled ? ::GetSysColor(COLOR_BTNFACE) : m_color);
    }
    m_swatch = swatch;
    // Themed drawing shows focus through its state, so the dotted rectangle is drawn only around
    // the classic frame.
    if (focused && !m_theme.IsOpen()) {
        CRect focus = rect;
        focus.DeflateRect(3, 3);
        pDC->DrawFocusRect(&focus);
    }
}
