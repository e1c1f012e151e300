/*
 * An owner-drawn push button that shows an icon, with an optional title to its left or right, and
 * can also work as a check box or as a flat toolbar-style button. Its DefWindowProc reworks
 * clicks, double clicks and the Space and Enter keys before the base control sees them, and it
 * sends BN_CLICKED to the parent itself where the base control would not. Mouse move and leave
 * keep the hover flag that DrawItem reads. DrawItem paints into an off-screen copy and blits it
 * back in one step. Setters, OnDestroy and theme changes only raise m_themeMustBeOpened, so the
 * next DrawItem reopens the theme and captures the parent's background again. The button owns its
 * icon and a grey copy of it.
 */
#include "htmltip/IconButton.h"

#include "platform/core/ResourceModule.h"
#include "platform/ui/ResourceImages.h"

#include <algorithm>
#include <array>
#include <vector>

IMPLEMENT_DYNAMIC(CIconButton, COwnerDrawButton)

BEGIN_MESSAGE_MAP(CIconButton, COwnerDrawButton)
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Part and states of a push button in the visual style.
constexpr int kPushButtonPart = 1;
constexpr int kStateNormal = 1;
constexpr int kStateHot = 2;
constexpr int kStatePressed = 3;
constexpr int kStateDisabled = 4;
constexpr int kStateDefaulted = 5;
constexpr int kDefaultIconSize = 32;
// Bit 30 of a key message's lParam, which Windows sets when the key was already down, that is, on
// auto-repeat.
constexpr LPARAM kRepeatBit = 0x40000000;

// Entry i is the grey (255 - i, 255 - i, 255 - i).
const std::array<DWORD, 256>& GreyTable()
{
    // The table is built once, on the first call; the top byte stays zero so the caller can OR in
    // an alpha. Example: i = 55 gives v = 200 and the entry 0x00C8C8C8.
    static const std::array<DWORD, 256> table = [] {
        std::array<DWORD, 256> t{};
        for (DWORD i = 0; i < 256; ++i) {
            const DWORD v = 255 - i;
            t[i] = v | (v << 8) | (v << 16);
        }
        return t;
    }();
    return table;
}

bool IsPressKey(WPARAM key) { return key == VK_SPACE || key == VK_RETURN; }

// Returns the size of the icon's colour bitmap, or 32 x 32 when the icon is null, GetIconInfo
// fails or the icon has no colour bitmap; GetIconInfo's bitmaps belong to the caller, so both are
// deleted.
SIZE IconSizeOf(HICON icon)
{
    ICONINFO info;
    if (!icon || !::GetIconInfo(icon, &info)) return SIZE{kDefaultIconSize, kDefaultIconSize};
    SIZE size{kDefaultIconSize, kDefaultIconSize};
    BITMAP bm{};
    if (info.hbmColor && ::GetObject(info.hbmColor, sizeof(bm), &bm)) size = SIZE{bm.bmWidth, bm.bmHeight};
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    return size;
}

}  // namespace

CIconButton::CIconButton() = default;

CIconButton::~CIconButton()
{
    // Handles are reset to null as they are freed, so the second FreeResources run by OnDestroy
    // during DestroyWindow does nothing.
    FreeResources();
    // Our handlers must still run while the window goes.
    if (m_hWnd) DestroyWindow();
}

void CIconButton::FreeBackground()
{
    // The original bitmap goes back into the DC before the DC and the bitmap are destroyed, so the
    // bitmap is never deleted while it is still selected.
    if (m_backgroundDc && m_oldBackgroundBitmap) m_backgroundDc->SelectObject(m_oldBackgroundBitmap);
    m_oldBackgroundBitmap = nullptr;
    m_backgroundDc.reset();
    m_backgroundBitmap.reset();
}

void CIconButton::FreeResources()
{
    if (m_theme) GetThemeHelper().CloseThemeData(m_theme);
    m_theme = HTHEME();
    if (m_icon) ::DestroyIcon(m_icon);
    if (m_grayIcon) ::DestroyIcon(m_grayIcon);
    m_icon = HICON();
    m_grayIcon = HICON();
    FreeBackground();
}

void CIconButton::OnDestroy()
{
    COwnerDrawButton::OnDestroy();
    // The window's resources go with the window.
    FreeResources();
    // If the window is made again, its first paint reopens the theme and captures the background.
    m_themeMustBeOpened = true;
}

void CIconButton::Redraw()
{
    // Without a window the setters only store their value, and it is used at the first paint.
    if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Returns a new icon that the caller owns, or null on any failure; Owned deletes GetIconInfo's two
// bitmaps on every return.
HICON CIconButton::MakeGrayIcon(HICON icon)
{
    ICONINFO info;
    if (!icon || !::GetIconInfo(icon, &info)) return HICON();
    struct Owned {
        ICONINFO& i;
        ~Owned()
        {
            if (i.hbmColor) ::DeleteObject(i.hbmColor);
            if (i.hbmMask) ::DeleteObject(i.hbmMask);
        }
    } owned{info};
    BITMAP bm{};
    if (!info.hbmColor || !info.hbmMask || !::GetObject(info.hbmColor, sizeof(bm), &bm) || bm.bmWidth <= 0 ||
        bm.bmHeight <= 0)
        return HICON();
    BITMAPINFO header{};
    header.bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks for top-down rows, and 32 bits make each pixel one DWORD with its
    // alpha in the top byte.
    header.bmiHeader.biHeight = -bm.bmHeight;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(static_cast<std::size_t>(bm.bmWidth) * static_cast<std::size_t>(bm.bmHeight));
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    // GetDIBits returns the number of rows it copied, and anything short of the full height counts
    // as a failure.
    if (::GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bm.bmHeight), pixels.data(), &header, DIB_RGB_COLORS) !=
        bm.bmHeight)
        return HICON();
    const auto& grey = GreyTable();
    for (DWORD& p : pixels) {
        const DWORD alpha = p & 0xFF000000;
        // Each pixel becomes the grey of its channel average, because grey[255 - average] is the
        // average again. Example: 0xFF3060C0 averages (192 + 96 + 48) / 3 = 112, so v = 143 and
        // the result is 0xFF707070.
        const DWORD average = ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3;
        DWORD v = 255 - average;
        // Fully transparent black pixels are left as they are.
        if (alpha == 0 && v == 255) continue;  // transparent black
        // A white pixel (average 255) would give v = 0; with v = 1 it becomes grey 254.
        if (v == 0) v = 1;
        p = grey[v] | alpha;
    }
    void* bits = nullptr;
    const HBITMAP color = ::CreateDIBSection(screen, &header, DIB_RGB_COLORS, &bits, HANDLE(), 0);
    if (!color || !bits) {
        if (color) ::DeleteObject(color);
        return HICON();
    }
    std::copy(pixels.begin(), pixels.end(), static_cast<DWORD*>(bits));
    ICONINFO grayInfo;
    grayInfo.fIcon = TRUE;
    grayInfo.hbmColor = color;
    grayInfo.hbmMask = info.hbmMask;
    // CreateIconIndirect copies the bitmaps it is given, so the colour bitmap is deleted here and
    // the mask is deleted by Owned.
    const HICON result = ::CreateIconIndirect(&grayInfo);
    ::DeleteObject(color);
    return result;
}

// Takes ownership of the icon, destroys the previous icon and its grey copy, and returns *this so
// that calls can be chained.
CIconButton& CIconButton::SetIcon(HICON icon, int placement)
{
    if (m_icon) ::DestroyIcon(m_icon);
    if (m_grayIcon) ::DestroyIcon(m_grayIcon);
    m_icon = icon;
    m_grayIcon = icon ? MakeGrayIcon(icon) : HICON();
    m_iconPlacement = placement;
    Redraw();
    return *this;
}

CIconButton& CIconButton::SetIcon(UINT resourceId, int placement)
{
    // A size of 0 x 0 with no flags loads the icon at its resource size; if the load fails the
    // button is left with no icon.
    const HICON icon = ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(resourceId), IMAGE_ICON, 0, 0, 0);
    return SetIcon(icon, placement);
}

CIconButton& CIconButton::SetCheckBox(BOOL checkBox)
{
    // Switching the mode either way clears the checked state.
    m_checkBoxMode = checkBox != FALSE;
    m_checked = false;
    Redraw();
    return *this;
}

CIconButton& CIconButton::SetFlat(BOOL flat)
{
    m_flat = flat != FALSE;
    // A flat button opens another theme class and needs the parent's background.
    m_themeMustBeOpened = true;
    Redraw();
    return *this;
}

CIconButton& CIconButton::SetUseVisualStyles(BOOL use)
{
    m_useVisualStyles = use != FALSE;
    m_themeMustBeOpened = true;
    Redraw();
    return *this;
}

CIconButton& CIconButton::SetBackColor(COLORREF color)
{
    m_backColor = color;
    Redraw();
    return *this;
}

CIconButton& CIconButton::SetTextColor(COLORREF color)
{
    m_textColor = color;
    Redraw();
    return *this;
}

BOOL CIconButton::IsThemed() const
{
    // Themed only with an open theme, visual styles allowed by SetUseVisualStyles, and themes
    // active for the application.
    return m_theme && m_useVisualStyles && GetThemeHelper().IsAppThemed() ? TRUE : FALSE;
}

// ------------------------------------------------------------------ messages

LRESULT CIconButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        // DrawItem reads this flag to show a held check box.
        m_leftButtonDown = true;
        if (m_checkBoxMode) {
            // A check box toggles on the press, and the release below undoes the toggle if it
            // lands outside the button.
            m_checked = !m_checked;
            Invalidate();
        }
        break;
    case WM_LBUTTONUP:
        m_leftButtonDown = false;
        // The base control never sees a double click as a press, so the pushed state set on
        // WM_LBUTTONDBLCLK is cleared here and the parent gets the BN_CLICKED itself.
        if (m_pressedByDoubleClick) {
            COwnerDrawButton::DefWindowProc(BM_SETSTATE, 0, 0);
            m_pressedByDoubleClick = false;
            if (CWnd* parent = GetParent()) {
                parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), BN_CLICKED),
                                    m_hWnd.ToLParam());
            }
        }
        if (m_checkBoxMode) {
            RECT client;
            GetClientRect(&client);
            // The key handler below sends its up message with lParam 0, which is the point (0, 0),
            // inside any non-empty client rectangle, so a key press never undoes the toggle.
            const CPoint at(lParam);
            if (!CRect(client).PtInRect(at)) {
                // Released outside: the press did not count.
                m_checked = !m_checked;
                Invalidate();
            }
        }
        break;
    case WM_LBUTTONDBLCLK:
        if (!m_checkBoxMode) {
            COwnerDrawButton::DefWindowProc(BM_SETSTATE, 1, 0);
            m_pressedByDoubleClick = true;
        } else {
            COwnerDrawButton::DefWindowProc(BM_SETSTATE, m_checked ? 1 : 0, 0);
        }
        // Returning without calling the base procedure keeps the double click from the base
        // control.
        return 0;
    case WM_KEYDOWN:
        // Auto-repeats are dropped, so holding the key down gives one press.
        if (lParam & kRepeatBit) return 0;
        if (IsPressKey(wParam)) {
            // The key presses the button as the mouse does; the toolkit's own
            // key handling is left out, so one press gives one command.
            SendMessage(WM_LBUTTONDOWN, 0, 0);
            COwnerDrawButton::DefWindowProc(BM_SETSTATE, 1, 0);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (IsPressKey(wParam)) {
            // The pushed state is read before WM_LBUTTONUP runs. IsWindow matters because the
            // handlers run by SendMessage may have destroyed the window.
            const bool pressed = (COwnerDrawButton::DefWindowProc(BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
            SendMessage(WM_LBUTTONUP, 0, 0);
            if (pressed && ::IsWindow(m_hWnd)) {
                COwnerDrawButton::DefWindowProc(BM_SETSTATE, 0, 0);
                if (CWnd* parent = GetParent()) {
                    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), BN_CLICKED),
                                        m_hWnd.ToLParam());
                }
            }
            return 0;
        }
        break;
    case WM_CHAR:
        // Swallowed so that the base control does not act on the character as well.
        if (IsPressKey(wParam)) return 0;
        break;
    case WM_GETDLGCODE: {
        // Only the keys that press the button are its own; Escape, Tab and
        // the arrows stay with the dialog.
        LRESULT code = COwnerDrawButton::DefWindowProc(message, wParam, lParam);
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP || msg->message == WM_CHAR) &&
            IsPressKey(msg->wParam))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_THEMECHANGED:
        // The theme data is closed now and opened again at the next paint.
        if (IsThemed()) {
            GetThemeHelper().CloseThemeData(m_theme);
            m_theme = HTHEME();
            m_themeMustBeOpened = true;
        }
        break;
    default:
        break;
    }
    return COwnerDrawButton::DefWindowProc(message, wParam, lParam);
}

void CIconButton::OnMouseMove(UINT flags, CPoint point)
{
    POINT cursor{};
    ::GetCursorPos(&cursor);
    RECT window{};
    GetWindowRect(&window);
    // Hover is judged from the screen cursor against the window rectangle, not from the point
    // parameter.
    const bool inside = CRect(window).PtInRect(cursor);
    if (inside != m_hover) {
        m_hover = inside;
        Invalidate();
        if (inside) {
            // Leave tracking is asked for on each entry, since a WM_MOUSELEAVE ends it.
            TRACKMOUSEEVENT track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = m_hWnd;
            ::TrackMouseEvent(&track);
        }
    }
    COwnerDrawButton::OnMouseMove(flags, point);
}

void CIconButton::OnMouseLeave()
{
    m_hover = false;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Erasing is skipped because DrawItem paints the whole item itself.
BOOL CIconButton::OnEraseBkgnd(CDC*) { return TRUE; }

// ------------------------------------------------------------------ drawing

void CIconButton::CaptureParentBackground()
{
    CWnd* parent = GetParent();
    if (!parent) return;
    CRect rect;
    GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    // m_buttonRect is in the parent's client coordinates.
    m_buttonRect = rect;
    FreeBackground();
    // The parent's pixels are its own here (its children are drawn apart
    // from it), so they are read without hiding the button.
    CClientDC parentDc(parent);
    if (!parentDc.GetSafeHdc()) return;
    auto dc = std::make_unique<CDC>();
    auto bitmap = std::make_unique<CBitmap>();
    if (!dc->CreateCompatibleDC(&parentDc) ||
        !bitmap->CreateCompatibleBitmap(&parentDc, rect.Width(), rect.Height()))
        return;
    // The old bitmap is kept so that FreeBackground can select it back.
    m_oldBackgroundBitmap = dc->SelectObject(bitmap.get());
    dc->BitBlt(0, 0, rect.Width(), rect.Height(), &parentDc, rect.left, rect.top, SRCCOPY);
    // Stored only when both the DC and the bitmap were made; on any failure no background is kept,
    // and flat drawing keeps the target's own pixels.
    m_backgroundDc = std::move(dc);
    m_backgroundBitmap = std::move(bitmap);
}

void CIconButton::DrawItem(DRAWITEMSTRUCT* drawItem)
{
    if (!drawItem) return;
    CDC* target = CDC::FromHandle(drawItem->hDC);
    const CRect item(drawItem->rcItem);
    const int width = item.Width();
    const int height = item.Height();
    if (!target || width <= 0 || height <= 0) return;
    CThemeHelper& theme = GetThemeHelper();

    // Everything is drawn on a copy of the target and copied back at the end.
    CDC dc;
    CBitmap bitmap;
    if (!dc.CreateCompatibleDC(target) || !bitmap.CreateCompatibleBitmap(target, width, height)) return;
    CBitmap* oldBitmap = dc.SelectObject(&bitmap);
    // The copy starts from the target's pixels, so areas left unpainted (a flat button without a
    // back colour) show what was already there.
    dc.BitBlt(0, 0, width, height, target, item.left, item.top, SRCCOPY);
    dc.SetBkMode(TRANSPARENT);

    if (m_themeMustBeOpened) {
        m_themeMustBeOpened = false;
        if (CThemeHelper::IsLoaded()) {
            if (m_theme) theme.CloseThemeData(m_theme);
            m_theme = theme.OpenThemeData(m_hWnd, m_flat ? u"Toolbar" : u"Button");
        }
        // The background is captured only here, so later changes to the parent show only after the
        // flag is raised again.
        CaptureParentBackground();
    }

    CWnd* parent = GetParent();
    // The parent's font is used for the title, and the old font is restored at the end.
    CFont* oldFont = parent && parent->GetFont() ? dc.SelectObject(parent->GetFont()) : nullptr;
    CString title;
    GetWindowText(title);
    const bool hasTitle = !title.IsEmpty();

    bool focused = (drawItem->itemState & ODS_FOCUS) != 0;
    const bool disabled = (drawItem->itemState & ODS_DISABLED) != 0;
    const bool showFocus = (drawItem->itemState & ODS_NOFOCUSRECT) == 0;
    bool pressed = (drawItem->itemState & ODS_SELECTED) != 0;
    bool isDefault = IsDefault() != FALSE;
    // A custom back or text colour turns themed drawing off.
    const bool themed = IsThemed() && m_backColor == CLR_INVALID && m_textColor == CLR_INVALID;

    // While the mouse is held down with the cursor off the button, the check box shows !m_checked,
    // the state it returns to if released there; otherwise it shows m_checked.
    if (m_checkBoxMode) pressed = m_leftButtonDown && !m_hover ? !m_checked : m_checked;
    if (m_flat) {
        if (m_backgroundDc) dc.BitBlt(0, 0, width, height, m_backgroundDc.get(), 0, 0, SRCCOPY);
        focused = false;
        isDefault = false;
    }

    CRect rect(0, 0, width, height);
    if (!themed) {
        // The fill is inset by one pixel to leave the border; a flat button without a back colour
        // keeps the parent's background.
        if (!(m_flat && m_backColor == CLR_INVALID)) {
            CRect fill = rect;
            fill.DeflateRect(1, 1);
            dc.FillSolidRect(&fill, m_backColor != CLR_INVALID ? m_backColor : ::GetSysColor(COLOR_BTNFACE));
        }
        if (focused || isDefault) {
            // A pressed check box gets no black frame, but the rectangle still shrinks so that its
            // edge lands in the same place.
            if (!(m_checkBoxMode && pressed)) {
                CBrush black(RGB(0, 0, 0));
                dc.FrameRect(&rect, &black);
            }
            rect.DeflateRect(1, 1);
        }
        if (pressed) {
            dc.DrawEdge(&rect, EDGE_SUNKEN, BF_RECT);
        } else if (!m_flat) {
            dc.DrawEdge(&rect, EDGE_RAISED, BF_RECT);
        }
    } else {
        // Disabled wins over pressed; a normal state becomes Defaulted for focus or default, and
        // Hot wins over both.
        int state = pressed ? kStatePressed : kStateNormal;
        if (disabled) state = kStateDisabled;
        if (state == kStateNormal) {
            if (focused || isDefault) state = kStateDefaulted;
            if (m_hover) state = kStateHot;
        }
        theme.DrawThemeParentBackground(m_hWnd, dc.GetSafeHdc(), &rect);
        theme.DrawThemeBackground(m_theme, dc.GetSafeHdc(), kPushButtonPart, state, &rect, nullptr);
    }

    CRect textRect(0, 0, width, height);
    if (m_icon) {
        const SIZE icon = IconSizeOf(m_icon);
        int left = 0;
        // Example, width 100 and a 32-pixel icon. Placed right, the icon starts at 100 - 32 - 16 =
        // 52 and the text spans 16 to 52. Placed left, the icon is at 16 and the text spans 64 to
        // 84. Without a title, the icon sits at (100 - 32) / 2 = 34.
        if (hasTitle && m_iconPlacement == ICON_BUTTON_ICON_RIGHT) {
            left = width - icon.cx - icon.cx / 2;
            textRect.left = icon.cx / 2;
            textRect.right = width - icon.cx - icon.cx / 2;
        } else if (hasTitle) {
            left = icon.cx / 2;
            textRect.left = 2 * icon.cx;
            textRect.right = width - icon.cx / 2;
        } else {
            left = (width - icon.cx) / 2;
        }
        int top = (height - icon.cy) / 2;
        // Classic pressed drawing shifts the content one pixel down and to the right.
        if (pressed && !themed) {
            ++left;
            ++top;
        }
        // Drawn at its own size: a larger area would stretch it here.
        if (disabled) {
            // The grey copy is preferred; without one, DSS_DISABLED lets the system draw the icon
            // as disabled.
            if (m_grayIcon) {
                dc.DrawState(CPoint(left, top), CSize(icon), m_grayIcon, DSS_NORMAL);
            } else {
                dc.DrawState(CPoint(left, top), CSize(icon), m_icon, DSS_DISABLED);
            }
        } else {
            dc.DrawState(CPoint(left, top), CSize(icon), m_icon, DSS_NORMAL);
        }
    }

    if (hasTitle) {
        UINT format = DT_VCENTER;
        if (!m_icon) format |= DT_CENTER;
        format |= (GetStyle() & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
        if (pressed && !themed) textRect.OffsetRect(1, 1);
        CRect measured = textRect;
        // DT_CALCRECT only measures; the measured box is then centred in textRect. Example: a
        // 40-pixel-wide text in 16 to 52 starts at 16 + (36 - 40) / 2 = 14.
        dc.DrawText(title, &measured, format | DT_CALCRECT);
        measured.OffsetRect(textRect.left + (textRect.Width() - measured.Width()) / 2 - measured.left,
                            textRect.top + (textRect.Height() - measured.Height()) / 2 - measured.top);
        // Only non-flat themed buttons use theme text; flat ones open the Toolbar class and fall
        // through to plain text.
        if (themed && !m_flat) {
            theme.DrawThemeText(m_theme, dc.GetSafeHdc(), kPushButtonPart, disabled ? kStateDisabled : kStateNormal,
                                title.GetString(), -1, format, 0, &measured);
        } else if (!disabled) {
            dc.SetTextColor(m_textColor != CLR_INVALID ? m_textColor : ::GetSysColor(COLOR_BTNTEXT));
            dc.DrawText(title, &measured, format);
        } else {
            // Disabled classic text is drawn in the highlight colour one pixel down and right,
            // with the shadow colour on top, which gives an engraved look.
            CRect raised = measured;
            raised.OffsetRect(1, 1);
            dc.SetTextColor(::GetSysColor(COLOR_3DHILIGHT));
            dc.DrawText(title, &raised, format);
            dc.SetTextColor(::GetSysColor(COLOR_3DSHADOW));
            dc.DrawText(title, &measured, format);
        }
    }

    if (focused && showFocus) {
        CRect focus(0, 0, width, height);
        focus.DeflateRect(3, 3);
        dc.DrawFocusRect(&focus);
    }

    // The whole item is copied back in one blit; the font and bitmap are then reselected before
    // the DC and bitmap are destroyed.
    target->BitBlt(item.left, item.top, width, height, &dc, 0, 0, SRCCOPY);
    if (oldFont) dc.SelectObject(oldFont);
    dc.SelectObject(oldBitmap);
}
