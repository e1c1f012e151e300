/*
 * An owner-drawn button that paints an icon or bitmap with its text. It can look flat until the
 * mouse is over it, act as a check box, or open a popup menu or a URL when clicked. The setters
 * store state and ask for a repaint. DrawItem reads the item state into m_bPressed, m_bFocused and
 * m_bDisabled, and the Paint methods, MeasureText and ImageRect then read those flags. Each image
 * array holds a main image at index 0 and an optional alternate at index 1, and the button
 * releases its images, menu and cached parent background itself.
 */
#include "tools/controls/FlatIconButton.h"

#include "platform/ui/Menu.h"
#include "platform/ui/Shell.h"

#include <algorithm>
#include <vector>

namespace {

// SetURL cuts longer URLs to this many characters.
constexpr std::size_t kMaxUrlChars = 260;
constexpr int kMaxTooltipWidth = 400;

// The icon's image as 32-bit pixels, top row first; empty when unreadable.
std::vector<DWORD> ReadPixels(HBITMAP bitmap, int width, int height)
{
    // One DWORD per pixel; the product is taken in size_t, so width times height cannot overflow
    // int.
    std::vector<DWORD> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks GetDIBits for rows from the top down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const HDC screen = ::GetDC(HWND());
    const int lines = ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(HWND(), screen);
    // A partial read counts as unreadable.
    if (lines != height) pixels.clear();
    return pixels;
}

HBITMAP MakeBitmap(const std::vector<DWORD>& pixels, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // A DIB section exposes its bits directly, so the pixels are copied straight in.
    const HBITMAP bitmap = ::CreateDIBSection(HDC(), &info, DIB_RGB_COLORS, &bits, HANDLE(), 0);
    if (!bitmap || !bits) return HBITMAP();
    std::copy(pixels.begin(), pixels.end(), static_cast<DWORD*>(bits));
    return bitmap;
}

// Pixels are blue, green, red, alpha from the low byte; COLORREF is red first.
COLORREF PixelToColor(DWORD pixel) { return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF); }
// The pixel's alpha byte is kept, so an icon with per-pixel alpha keeps its transparency; pixel
// 0x80FF8040 reads as red 0xFF, green 0x80, blue 0x40, and given back unchanged it returns
// 0x80FF8040.
DWORD ColorToPixel(COLORREF color, DWORD pixel)
{
    return (pixel & 0xFF000000u) | (static_cast<DWORD>(GetRValue(color)) << 16) |
           (static_cast<DWORD>(GetGValue(color)) << 8) | GetBValue(color);
}

// A copy of the icon with every pixel passed through the rule; null when the
// icon cannot be read.
HICON DerivedIcon(HICON icon, COLORREF (*rule)(COLORREF))
{
    ICONINFO info;
    // GetIconInfo hands back bitmaps that the caller must delete; both are deleted at the end
    // whatever path is taken.
    if (!::GetIconInfo(icon, &info)) return HICON();
    HICON derived;
    BITMAP bm;
    // A monochrome icon has no colour bitmap, so nothing is derived for it.
    if (info.hbmColor && ::GetObject(info.hbmColor, sizeof bm, &bm) && bm.bmWidth > 0 && bm.bmHeight > 0) {
        std::vector<DWORD> pixels = ReadPixels(info.hbmColor, bm.bmWidth, bm.bmHeight);
        if (!pixels.empty()) {
            for (DWORD& p : pixels) p = ColorToPixel(rule(PixelToColor(p)), p);
            const HBITMAP color = MakeBitmap(pixels, bm.bmWidth, bm.bmHeight);
            if (color) {
                // The copy keeps the original mask and hot spot; only the colour bitmap is
                // replaced.
                ICONINFO made = info;
                made.hbmColor = color;
                // CreateIconIndirect copies the bitmaps it is given, so the new colour bitmap is
                // deleted right after.
                derived = ::CreateIconIndirect(&made);
                ::DeleteObject(color);
            }
        }
    }
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return derived;
}

// An icon's size: twice its hot spot, which stands in its middle.
bool IconSize(HICON icon, SIZE& size)
{
    ICONINFO info;
    if (!::GetIconInfo(icon, &info)) return false;
    // A hot spot of (16,16) gives a size of 32 by 32.
    size.cx = static_cast<LONG>(info.xHotspot * 2);
    size.cy = static_cast<LONG>(info.yHotspot * 2);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return true;
}

}  // namespace

// Marker values for the second argument of SetIcons, never used as real icons: they ask for a
// darker or a grey copy of the first icon.
const HICON CFlatIconButton::kDarkerIcon = HICON::FromValue(static_cast<std::uint64_t>(-3));
const HICON CFlatIconButton::kGreyIcon = HICON::FromValue(static_cast<std::uint64_t>(-2));

BEGIN_MESSAGE_MAP(CFlatIconButton, CButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CFlatIconButton::OnClicked)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_KILLFOCUS()
    ON_WM_CANCELMODE()
    ON_WM_ACTIVATE()
    ON_WM_ENABLE()
    ON_WM_SETCURSOR()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CFlatIconButton::CFlatIconButton() { SetDefaultColors(FALSE); }

CFlatIconButton::~CFlatIconButton()
{
    // The icons passed to SetIcons and the menu passed to SetMenu belong to the button and are
    // destroyed here.
    FreeImages();
    if (m_hParentBackground) ::DeleteObject(m_hParentBackground);
    if (m_hMenu) ::DestroyMenu(m_hMenu);
}

COLORREF CFlatIconButton::DarkerColor(COLORREF color)
{
    // Black, whatever its high byte, is returned unchanged.
    if ((color & 0x00FFFFFF) == 0) return color;
    // Each channel loses a quarter, truncated: 200 becomes 150 and 3 becomes 2.
    auto darker = [](BYTE c) { return static_cast<BYTE>(c - c * 0.25); };
    return RGB(darker(GetRValue(color)), darker(GetGValue(color)), darker(GetBValue(color)));
}

COLORREF CFlatIconButton::GreyColor(COLORREF color)
{
    if ((color & 0x00FFFFFF) == 0) return color;
    // Weighted luminance: pure red 255 gives 76.245, stored as 76 in all three channels.
    const auto grey =
        static_cast<BYTE>(0.299 * GetRValue(color) + 0.587 * GetGValue(color) + 0.114 * GetBValue(color));
    return RGB(grey, grey, grey);
}

void CFlatIconButton::FreeImages()
{
    // Each slot is reset to empty, so later checks of hIcon and hBitmap see nothing.
    for (IconImage& icon : m_icons) {
        if (icon.hIcon) ::DestroyIcon(icon.hIcon);
        icon = IconImage{};
    }
    for (BitmapImage& bitmap : m_bitmaps) {
        if (bitmap.hBitmap) ::DeleteObject(bitmap.hBitmap);
        if (bitmap.hMask) ::DeleteObject(bitmap.hMask);
        bitmap = BitmapImage{};
    }
}

DWORD CFlatIconButton::SetIcons(HICON hIcon, HICON hOther)
{
    // Earlier images are released first, so a failed call leaves the button with no image at all.
    FreeImages();
    if (!hIcon) {
        Repaint(TRUE);
        return kOk;
    }
    SIZE size;
    // On this failure hIcon has not been stored yet and stays with the caller.
    if (!IconSize(hIcon, size)) return kInvalidResource;
    m_icons[0] = IconImage{hIcon, size};
    if (hOther == kDarkerIcon || hOther == kGreyIcon) {
        // The derived copy is owned here like hIcon and takes the first icon's size.
        const HICON derived = DerivedIcon(hIcon, hOther == kDarkerIcon ? &DarkerColor : &GreyColor);
        if (!derived) {
            // hIcon, already stored in slot 0, is destroyed along with the rest.
            FreeImages();
            return kInvalidResource;
        }
        m_icons[1] = IconImage{derived, size};
    } else if (hOther) {
        SIZE otherSize;
        if (!IconSize(hOther, otherSize)) {
            FreeImages();
            return kInvalidResource;
        }
        // hOther is now owned as well and is destroyed by FreeImages later.
        m_icons[1] = IconImage{hOther, otherSize};
    }
    Repaint(TRUE);
    return kOk;
}

DWORD CFlatIconButton::SetFlat(BOOL bFlat, BOOL bRepaint)
{
    // Normalised to exactly TRUE or FALSE.
    m_bFlat = bFlat ? TRUE : FALSE;
    Repaint(bRepaint);
    return kOk;
}

DWORD CFlatIconButton::SetAlign(int nAlign, BOOL bRepaint)
{
    // Only values from kAlignHorizontal to kAlignTopLeft are taken; any other value leaves the
    // alignment unchanged.
    if (nAlign < kAlignHorizontal || nAlign > kAlignTopLeft) return kInvalidAlign;
    m_nAlign = nAlign;
    Repaint(bRepaint);
    return kOk;
}

DWORD CFlatIconButton::SetColor(int nIndex, COLORREF color, BOOL bRepaint)
{
    if (nIndex < 0 || nIndex >= kColorCount) return kInvalidIndex;
    m_colors[nIndex] = color;
    Repaint(bRepaint);
    return kOk;
}

DWORD CFlatIconButton::SetDefaultColors(BOOL bRepaint)
{
    // Even indices get the face colour and odd ones the text colour, so colours set with SetColor
    // are overwritten.
    for (int i = 0; i < kColorCount; i += 2) {
        m_colors[i] = ::GetSysColor(COLOR_BTNFACE);
        m_colors[i + 1] = ::GetSysColor(COLOR_BTNTEXT);
    }
    Repaint(bRepaint);
    return kOk;
}

DWORD CFlatIconButton::SetBtnCursor(HCURSOR hCursor)
{
    m_hCursor = hCursor;
    return kOk;
}

DWORD CFlatIconButton::SetMenu(HMENU hMenu, HWND hOwner)
{
    // The button owns the menu: any previous menu is destroyed, and the new one is destroyed with
    // the button.
    if (m_hMenu) ::DestroyMenu(m_hMenu);
    m_hMenu = hMenu;
    m_hMenuOwner = hOwner;
    return kOk;
}

DWORD CFlatIconButton::SetMenuCallback(HWND hWnd, UINT nMessage, LPARAM lParam)
{
    m_hNotify = hWnd;
    m_nNotifyMessage = nMessage;
    m_nNotifyValue = lParam;
    return kOk;
}

DWORD CFlatIconButton::SetURL(LPCWSTR url)
{
    // A null URL clears it, and with an empty URL a click does nothing with it.
    m_strURL = url ? CString(url).Left(static_cast<int>(kMaxUrlChars)) : CString();
    return kOk;
}

void CFlatIconButton::SetTooltipText(LPCWSTR text)
{
    m_strTooltip = text ? text : u"";
    UpdateTooltip();
}

void CFlatIconButton::UpdateTooltip()
{
    // Before the window exists nothing happens; PreSubclassWindow calls this again, so text set
    // earlier still gets its tooltip.
    if (m_strTooltip.IsEmpty() || !GetSafeHwnd()) return;
    if (!m_pTooltip) {
        auto tooltip = std::make_unique<CToolTipCtrl>();
        // If creation fails, m_pTooltip stays empty and the next call tries again.
        if (!tooltip->Create(this)) return;
        tooltip->Activate(TRUE);
        tooltip->SetMaxTipWidth(kMaxTooltipWidth);
        m_pTooltip = std::move(tooltip);
    }
    m_pTooltip->AddTool(this, m_strTooltip);
}

void CFlatIconButton::Repaint(BOOL bRepaint)
{
    // Nothing is invalidated before the window exists, so the setters can run on an object not yet
    // attached.
    if (bRepaint && GetSafeHwnd()) Invalidate();
}

void CFlatIconButton::SetHot(BOOL bHot)
{
    // Repaints only on a change, because mouse moves call this often.
    if (m_bHot == bHot) return;
    m_bHot = bHot;
    Repaint(TRUE);
}

void CFlatIconButton::PreSubclassWindow()
{
    // The original type is read before the owner-draw type replaces it, since after that it could
    // no longer tell a check box or a default button.
    const UINT type = GetButtonStyle() & BS_TYPEMASK;
    if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX) m_bCheckBox = TRUE;
    if (type == BS_DEFPUSHBUTTON) m_bDefault = TRUE;
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
    UpdateTooltip();
}

LRESULT CFlatIconButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE: {
        // The dialog manager decides default-button handling from this code; the owner-draw type
        // would not report it, so m_bDefault supplies the flag.
        const LRESULT code = CButton::WindowProc(message, wParam, lParam) & ~(DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
        return code | (m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    }
    case BM_SETSTYLE:
        // The button stays owner-drawn; it remembers whether it is the default.
        m_bDefault = (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? TRUE : FALSE;
        // The dialog manager sends this to move the default highlight; the type bits are swapped
        // for owner-draw so DrawItem keeps drawing the button.
        CButton::WindowProc(message, (wParam & ~BS_TYPEMASK) | BS_OWNERDRAW, lParam);
        // lParam of BM_SETSTYLE is its redraw flag.
        Repaint(lParam != 0);
        return 0;
    case BM_GETCHECK:
        // An owner-drawn button keeps no check state of its own, so a check-box button answers
        // from m_bChecked.
        if (m_bCheckBox) return m_bChecked ? BST_CHECKED : BST_UNCHECKED;
        break;
    case BM_SETCHECK:
        if (m_bCheckBox) {
            // The indeterminate state is shown as checked.
            m_bChecked = wParam == BST_CHECKED || wParam == BST_INDETERMINATE ? TRUE : FALSE;
            Repaint(TRUE);
            return 0;
        }
        break;
    default:
        break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}

BOOL CFlatIconButton::OnClicked()
{
    SetFocus();
    // Each click does only one thing: toggle the check box first, otherwise show the menu,
    // otherwise open the URL.
    if (m_bCheckBox) {
        m_bChecked = !m_bChecked;
        Repaint(TRUE);
    } else if (m_hMenu) {
        ShowMenu();
    } else if (!m_strURL.IsEmpty()) {
        ::ShellExecuteW(GetSafeHwnd(), u"open", m_strURL, nullptr, nullptr, SW_SHOWMAXIMIZED);
    }
    // The parent hears of the click as well.
    return FALSE;
}

void CFlatIconButton::ShowMenu()
{
    // Only the menu's first submenu is shown.
    const HMENU popup = ::GetSubMenu(m_hMenu, 0);
    if (!popup) return;
    RECT rect;
    GetWindowRect(&rect);
    m_bPressed = TRUE;
    // The button is drawn pushed for as long as the menu is up.
    SendMessage(BM_SETSTATE, TRUE);
    // The callback receives the popup handle before the menu appears, so it can change the items.
    if (m_hNotify && m_nNotifyMessage) {
        ::SendMessageW(m_hNotify, m_nNotifyMessage, popup.ToWParam(), m_nNotifyValue);
    }
    // Without an explicit owner, the parent receives the command.
    const HWND owner = m_hMenuOwner ? m_hMenuOwner : GetParent() ? GetParent()->GetSafeHwnd() : HWND();
    // The menu opens under the button's bottom-left corner; TPM_RETURNCMD returns the chosen
    // command instead of sending it, and 0 means nothing was chosen.
    const UINT command = static_cast<UINT>(::TrackPopupMenu(
        popup, TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, rect.left, rect.bottom, 0, owner,
        nullptr));
    SendMessage(BM_SETSTATE, FALSE);
    m_bPressed = FALSE;
    // The command is posted only after the pushed state is undone, so its handler runs with the
    // button back to normal.
    if (command && owner) ::PostMessageW(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

void CFlatIconButton::OnMouseMove(UINT nFlags, CPoint point)
{
    CButton::OnMouseMove(nFlags, point);
    // A button that is not flat has no hover look.
    if (!m_bFlat) return;
    // A held button that is not hot stays so until it is let go.
    if ((nFlags & MK_LBUTTON) && !m_bHot) return;
    // Moves reach the button only over it, except while it holds the mouse.
    CRect client;
    GetClientRect(&client);
    const bool over = client.PtInRect(point) != FALSE;
    // GetActiveWindow looks only at this thread, so a flat button lights up only while the
    // application is active.
    const bool active = CWnd::GetActiveWindow() != nullptr;
    if (over && active) {
        if (!m_bHot) {
            SetHot(TRUE);
            TRACKMOUSEEVENT track{};
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = GetSafeHwnd();
            // Asks for a single WM_MOUSELEAVE, which OnMouseLeave turns back into not hot.
            m_bTrackingLeave = ::TrackMouseEvent(&track);
        }
    } else {
        SetHot(FALSE);
    }
}

void CFlatIconButton::OnMouseLeave()
{
    // The leave message ends the tracking, so the next hover must request it again.
    m_bTrackingLeave = FALSE;
    SetHot(FALSE);
}

void CFlatIconButton::OnKillFocus(CWnd* pNewWnd)
{
    CButton::OnKillFocus(pNewWnd);
    // Losing focus, cancel mode and deactivation all drop the hot look, as the button can no
    // longer be in use under the mouse.
    SetHot(FALSE);
}

void CFlatIconButton::OnCancelMode()
{
    CButton::OnCancelMode();
    SetHot(FALSE);
}

void CFlatIconButton::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CButton::OnActivate(nState, pWndOther, bMinimized);
    if (nState == WA_INACTIVE) SetHot(FALSE);
}

void CFlatIconButton::OnEnable(BOOL bEnable)
{
    CButton::OnEnable(bEnable);
    SetHot(FALSE);
    if (!bEnable) {
        // The focus must not stay on a button that can no longer take it.
        CWnd* parent = GetParent();
        // Only when this button holds the focus: focus moves to the next tab item, or to the
        // parent if there is none.
        if (parent && CWnd::GetFocus() == this) {
            CWnd* next = parent->GetNextDlgTabItem(this);
            if (next && next != this) next->SetFocus();
            else parent->SetFocus();
        }
    }
}

BOOL CFlatIconButton::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // With no cursor set, the default handling chooses the cursor.
    if (m_hCursor) {
        ::SetCursor(m_hCursor);
        return TRUE;
    }
    return CButton::OnSetCursor(pWnd, nHitTest, message);
}

void CFlatIconButton::OnSysColorChange()
{
    CButton::OnSysColorChange();
    // Colours follow the new system colours, replacing any custom ones.
    SetDefaultColors(FALSE);
    if (m_hParentBackground) ::DeleteObject(m_hParentBackground);
    // The captured parent background is now stale; DrawItem captures it again on the next paint.
    m_hParentBackground = HBITMAP();
    Repaint(TRUE);
}

void CFlatIconButton::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // A double click is a second press.
    SendMessage(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
}

// Reflected colour requests get the null brush, so the default handling paints nothing behind the
// button.
HBRUSH CFlatIconButton::CtlColor(CDC*, UINT) { return HBRUSH(::GetStockObject(NULL_BRUSH)); }

// Index 0 is the main image and 1 the alternate. A check box shows 0 when checked and 1 when not;
// any other button shows 0 while hot or pressed and 1 at rest. Without an alternate the answer is
// always 0.
int CFlatIconButton::ImageIndex(bool haveOther) const
{
    if (!haveOther) return 0;
    if (m_bCheckBox) return m_bChecked ? 0 : 1;
    return m_bHot || m_bPressed ? 0 : 1;
}

CRect CFlatIconButton::MeasureText(CDC* pDC, const CRect& content, SIZE image) const
{
    CString text;
    GetWindowText(text);
    CRect area = content;
    // Room is reserved only where text sits beside or below the image. With content 100 wide, a
    // gap of 4 and an image 16 wide, horizontal alignment leaves the text from left+24 to right-4,
    // which is 72 wide.
    if (image.cx > 0) {
        switch (m_nAlign) {
        case kAlignHorizontal:
            area.left += m_nHorzGap + image.cx + m_nHorzGap;
            area.right -= m_nHorzGap;
            break;
        case kAlignHorizontalRight:
            area.left += m_nHorzGap;
            area.right -= m_nHorzGap + image.cx + m_nHorzGap;
            break;
        case kAlignVertical:
            area.top += m_nHorzGap + image.cy + m_nHorzGap;
            break;
        default:
            break;
        }
    }
    // An empty rectangle at the area's corner tells ImageRect there is no text, so the image is
    // centred.
    if (text.IsEmpty() || area.IsRectEmpty()) return CRect(area.left, area.top, area.left, area.top);
    CRect measured = area;
    // DT_CALCRECT only measures, wrapping within the area's width.
    pDC->DrawText(text, &measured, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
    // Centred in what is left beside or below the image.
    const int width = std::min(measured.Width(), area.Width());
    const int height = std::min(measured.Height(), area.Height());
    const int left = area.left + (area.Width() - width) / 2;
    const int top = area.top + (area.Height() - height) / 2;
    return CRect(left, top, left + width, top + height);
}

CRect CFlatIconButton::ImageRect(const CRect& content, SIZE image, const CRect& textRect) const
{
    const bool haveText = !textRect.IsRectEmpty();
    // Centred by default; text beside the image moves it to a side or to the top.
    int x = content.left + (content.Width() - image.cx) / 2;
    int y = content.top + (content.Height() - image.cy) / 2;
    switch (m_nAlign) {
    case kAlignHorizontal:
        if (haveText) x = content.left + m_nHorzGap;
        break;
    case kAlignHorizontalRight:
        if (haveText) x = content.right - m_nHorzGap - image.cx;
        break;
    case kAlignVertical:
        if (haveText) y = content.top + m_nHorzGap;
        break;
    default:
        // Alignments other than the three above always put the image at the content's top-left,
        // with or without text.
        x = content.left;
        y = content.top;
        break;
    }
    // The pressed shift is not applied to check boxes, whose checked state also counts as pressed.
    if (m_bPressed && !m_bCheckBox) {
        x += m_pressedOffset.x;
        y += m_pressedOffset.y;
    }
    return CRect(x, y, x + image.cx, y + image.cy);
}

void CFlatIconButton::DrawItem(DRAWITEMSTRUCT* lpDrawItemStruct)
{
    if (!lpDrawItemStruct) return;
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    // A checked check box is drawn as pressed.
    m_bPressed = (lpDrawItemStruct->itemState & ODS_SELECTED) || (m_bCheckBox && m_bChecked) ? TRUE : FALSE;
    m_bFocused = (lpDrawItemStruct->itemState & ODS_FOCUS) ? TRUE : FALSE;
    m_bDisabled = (lpDrawItemStruct->itemState & ODS_DISABLED) ? TRUE : FALSE;
    CRect rect(lpDrawItemStruct->rcItem);
    // SaveDC and RestoreDC undo the text colour and background mode changed while painting.
    const int saved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);

    if (m_bTransparent) {
        CWnd* parent = GetParent();
        // The parent's pixels are taken once and kept; OnSysColorChange drops them so they are
        // taken again.
        if (!m_hParentBackground && parent) {
            // The parent's pixels under the button, taken once.
            CRect onParent = rect;
            // Button co-ordinates are mapped to the parent's so the copy reads the pixels actually
            // under the button.
            MapWindowPoints(parent, &onParent);
            CDC* parentDC = parent->GetDC();
            if (parentDC) {
                CDC memory;
                memory.CreateCompatibleDC(parentDC);
                m_hParentBackground = ::CreateCompatibleBitmap(parentDC->GetSafeHdc(), rect.Width(), rect.Height());
                const HGDIOBJ old = ::SelectObject(memory.GetSafeHdc(), m_hParentBackground);
                memory.BitBlt(0, 0, rect.Width(), rect.Height(), parentDC, onParent.left, onParent.top, SRCCOPY);
                ::SelectObject(memory.GetSafeHdc(), old);
                parent->ReleaseDC(parentDC);
            }
        }
        if (m_hParentBackground) {
            CDC memory;
            memory.CreateCompatibleDC(pDC);
            const HGDIOBJ old = ::SelectObject(memory.GetSafeHdc(), m_hParentBackground);
            pDC->BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memory, 0, 0, SRCCOPY);
            ::SelectObject(memory.GetSafeHdc(), old);
        }
    }

    // PaintBackground may shrink rect by one pixel for its black frame, so the border and the
    // content are placed inside it.
    PaintBackground(pDC, &rect);
    PaintBorder(pDC, &rect);
    CRect content = rect;
    content.DeflateRect(m_nBorderGap, m_nBorderGap);
    SIZE image{0, 0};
    if (m_icons[0].hIcon) image = m_icons[0].size;
    else if (m_bitmaps[0].hBitmap) image = m_bitmaps[0].size;
    // The text is measured before the image is placed, because where the image goes depends on
    // whether there is text.
    const CRect textRect = MeasureText(pDC, content, image);
    if (m_icons[0].hIcon) PaintIcon(pDC, &content, textRect);
    else if (m_bitmaps[0].hBitmap) PaintBitmap(pDC, &content, textRect);
    PaintText(pDC, &content, textRect);
    if (m_bFocused) {
        // The original item rectangle is used, because rect may have shrunk.
        CRect focus(lpDrawItemStruct->rcItem);
        focus.DeflateRect(3, 3);
        pDC->DrawFocusRect(&focus);
    }
    pDC->RestoreDC(saved);
}

DWORD CFlatIconButton::PaintBackground(CDC* pDC, CRect* pRect)
{
    // A classic button that has the focus or is the default gets a black outer frame, and painting
    // continues inside it.
    if (!m_bFlat && (m_bFocused || m_bDefault)) {
        CBrush black(RGB(0, 0, 0));
        pDC->FrameRect(pRect, &black);
        pRect->DeflateRect(1, 1);
    }
    COLORREF back = m_colors[kColorBkNormal];
    // Hot or pressed wins over focused.
    if (m_bHot || m_bPressed) back = m_colors[kColorBkHot];
    else if (m_bFocused) back = m_colors[kColorBkFocus];
    // A transparent button keeps the parent pixels blitted in DrawItem.
    if (!m_bTransparent) pDC->FillSolidRect(pRect, back);
    return 0;
}

DWORD CFlatIconButton::PaintBorder(CDC* pDC, CRect* pRect)
{
    if (m_bPressed) {
        // When pressed, a flat button gets a sunken edge only if m_bDrawBorder is set, and a
        // classic button gets a single shadow frame.
        if (m_bFlat) {
            if (m_bDrawBorder) pDC->Draw3dRect(pRect, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHILIGHT));
        } else {
            CBrush shadow(::GetSysColor(COLOR_BTNSHADOW));
            pDC->FrameRect(pRect, &shadow);
        }
        return 0;
    }
    if (!m_bFlat) {
        // The classic raised edge: two lines of light above and left, two of
        // shadow below and right.
        const CRect r = *pRect;
        CPen highlight(PS_SOLID, 1, ::GetSysColor(COLOR_3DHILIGHT));
        CPen light(PS_SOLID, 1, ::GetSysColor(COLOR_3DLIGHT));
        CPen shadow(PS_SOLID, 1, ::GetSysColor(COLOR_3DSHADOW));
        CPen dark(PS_SOLID, 1, ::GetSysColor(COLOR_3DDKSHADOW));
        CPen* old = pDC->SelectObject(&highlight);
        pDC->MoveTo(r.left, r.bottom - 1);
        pDC->LineTo(r.left, r.top);
        pDC->LineTo(r.right, r.top);
        pDC->SelectObject(&light);
        pDC->MoveTo(r.left + 1, r.bottom - 2);
        pDC->LineTo(r.left + 1, r.top + 1);
        pDC->LineTo(r.right - 1, r.top + 1);
        pDC->SelectObject(&dark);
        pDC->MoveTo(r.left, r.bottom - 1);
        pDC->LineTo(r.right - 1, r.bottom - 1);
        pDC->LineTo(r.right - 1, r.top - 1);
        pDC->SelectObject(&shadow);
        pDC->MoveTo(r.left + 1, r.bottom - 2);
        pDC->LineTo(r.right - 2, r.bottom - 2);
        pDC->LineTo(r.right - 2, r.top);
        pDC->SelectObject(old);
        return 0;
    }
    // A flat button shows a raised border only while hot, and only if m_bDrawBorder is set.
    if (m_bHot && m_bDrawBorder) pDC->Draw3dRect(pRect, ::GetSysColor(COLOR_BTNHILIGHT), ::GetSysColor(COLOR_BTNSHADOW));
    return 0;
}

DWORD CFlatIconButton::PaintIcon(CDC* pDC, CRect* pRect, const CRect& textRect)
{
    // The alternate is chosen only when a second icon exists.
    const int index = ImageIndex(m_icons[1].hIcon ? true : false);
    const IconImage& icon = m_icons[index];
    const CRect place = ImageRect(*pRect, icon.size, textRect);
    // When disabled, DrawState greys the icon itself.
    pDC->DrawState(place.TopLeft(), CSize(icon.size.cx, icon.size.cy), icon.hIcon,
                   m_bDisabled ? DSS_DISABLED : DSS_NORMAL);
    return 0;
}

DWORD CFlatIconButton::PaintBitmap(CDC* pDC, CRect* pRect, const CRect& textRect)
{
    const int index = ImageIndex(m_bitmaps[1].hBitmap ? true : false);
    const BitmapImage& bitmap = m_bitmaps[index];
    const CRect place = ImageRect(*pRect, bitmap.size, textRect);
    const int w = bitmap.size.cx;
    const int h = bitmap.size.cy;
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    if (!m_bDisabled) {
        HGDIOBJ old;
        // With a mask, SRCAND first clears the image's shape and SRCPAINT then ORs the image in,
        // leaving the background elsewhere.
        if (bitmap.hMask) {
            old = ::SelectObject(memory.GetSafeHdc(), bitmap.hMask);
            pDC->BitBlt(place.left, place.top, w, h, &memory, 0, 0, SRCAND);
            ::SelectObject(memory.GetSafeHdc(), bitmap.hBitmap);
            pDC->BitBlt(place.left, place.top, w, h, &memory, 0, 0, SRCPAINT);
        } else {
            old = ::SelectObject(memory.GetSafeHdc(), bitmap.hBitmap);
            pDC->BitBlt(place.left, place.top, w, h, &memory, 0, 0, SRCCOPY);
        }
        ::SelectObject(memory.GetSafeHdc(), old);
        return 0;
    }
    // Composed on white first, then drawn the disabled way.
    const HBITMAP composed = ::CreateCompatibleBitmap(pDC->GetSafeHdc(), w, h);
    // If the work bitmap cannot be made, nothing is drawn.
    if (!composed) return 0;
    CDC image;
    image.CreateCompatibleDC(pDC);
    const HGDIOBJ oldComposed = ::SelectObject(memory.GetSafeHdc(), composed);
    // A white ground makes the transparent parts vanish in the disabled look.
    memory.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    const HGDIOBJ oldImage = ::SelectObject(image.GetSafeHdc(), bitmap.hMask ? bitmap.hMask : bitmap.hBitmap);
    if (bitmap.hMask) {
        memory.BitBlt(0, 0, w, h, &image, 0, 0, SRCAND);
        ::SelectObject(image.GetSafeHdc(), bitmap.hBitmap);
        memory.BitBlt(0, 0, w, h, &image, 0, 0, SRCPAINT);
    } else {
        memory.BitBlt(0, 0, w, h, &image, 0, 0, SRCCOPY);
    }
    ::SelectObject(image.GetSafeHdc(), oldImage);
    ::SelectObject(memory.GetSafeHdc(), oldComposed);
    // DSS_DISABLED draws the composed bitmap embossed.
    pDC->DrawState(place.TopLeft(), CSize(w, h), composed, DSS_DISABLED);
    ::DeleteObject(composed);
    return 0;
}

DWORD CFlatIconButton::PaintText(CDC* pDC, CRect*, const CRect& textRect)
{
    CString text;
    GetWindowText(text);
    if (text.IsEmpty() || textRect.IsRectEmpty()) return 0;
    CRect place = textRect;
    // The text moves with the image while the button is pressed.
    if (m_bPressed && !m_bCheckBox) place.OffsetRect(m_pressedOffset.x, m_pressedOffset.y);
    if (m_bDisabled) {
        CRect shifted = place;
        // A highlight copy one pixel down and right, then a shadow copy on top, gives the etched
        // disabled look.
        shifted.OffsetRect(1, 1);
        pDC->SetTextColor(::GetSysColor(COLOR_3DHILIGHT));
        pDC->DrawText(text, &shifted, DT_CENTER | DT_WORDBREAK);
        pDC->SetTextColor(::GetSysColor(COLOR_3DSHADOW));
        pDC->DrawText(text, &place, DT_CENTER | DT_WORDBREAK);
        return 0;
    }
    COLORREF color = m_colors[kColorFgNormal];
    // Same precedence as the background: hot or pressed first, then focused, then normal.
    if (m_bHot || m_bPressed) color = m_colors[kColorFgHot];
    else if (m_bFocused) color = m_colors[kColorFgFocus];
    pDC->SetTextColor(color);
    pDC->DrawText(text, &place, DT_CENTER | DT_WORDBREAK);
    return 0;
}
