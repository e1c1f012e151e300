/*
 * Implements a tool bar that lays out, paints and hit-tests its own buttons. The buttons are an
 * ordered vector of buttons (id, image index, style byte, state byte, text), and rectangles are
 * never cached: each query sums per-button extents from ButtonSize and ButtonExtent. Painting,
 * mouse handling and CommandToIndex all walk that vector, so an index is a position that shifts
 * when buttons are inserted or deleted. The TB_ messages sent through CToolBarCtrl reach Control
 * through WindowProc and edit the same vector. Most edits call Changed, which repaints and, when
 * extents may differ, asks the docking frame to redo its layout; clicks post WM_COMMAND to the
 * bar's owner.
 */
#include "platform/ui/ToolBar.h"

#include "platform/core/CmdUI.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/DC.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/ResourceImages.h"
#include "platform/ui/WidgetPeer.h"
#include "platform/ui/WindowSurface.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace {

// Pixel sizes used by the layout and by OnPaint; kImagePadX and kImagePadY are added around the
// image to get a button size that is not fixed.
constexpr int kBorder = 2;
constexpr int kGripperWidth = 8;
constexpr int kSeparatorWidth = 8;
constexpr int kDropArrowWidth = 13;
constexpr int kImagePadX = 7;
constexpr int kImagePadY = 7;
constexpr int kTextPad = 8;

// The CCmdUI of a tool-bar button.
class ToolCmdUI final : public CCmdUI {
public:
    explicit ToolCmdUI(CToolBar& bar) : m_bar(bar) {}

    // Clears and then sets TBBS_DISABLED in the packed style from GetButtonStyle and writes it
    // back, so the enabled bit is changed through the same inversion that SetButtonStyle undoes.
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        const int index = static_cast<int>(m_nIndex);
        UINT style = m_bar.GetButtonStyle(index) & ~TBBS_DISABLED;
        if (!bOn) style |= TBBS_DISABLED;
        m_bar.SetButtonStyle(index, style);
    }
    // nCheck 1 sets TBBS_CHECKED, 2 sets TBBS_INDETERMINATE, and any other value leaves both
    // cleared.
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        UINT style = m_bar.GetButtonStyle(static_cast<int>(m_nIndex));
        style &= ~(TBBS_CHECKED | TBBS_INDETERMINATE);
        if (nCheck == 1) style |= TBBS_CHECKED;
        if (nCheck == 2) style |= TBBS_INDETERMINATE;
        // A checked button shows as a check box.
        if (!(style & TBBS_SEPARATOR)) style |= TBBS_CHECKBOX;
        m_bar.SetButtonStyle(static_cast<int>(m_nIndex), style);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    // Button text is not driven by update handlers; the call is ignored.
    void SetText(LPCTSTR) override {}

private:
    CToolBar& m_bar;
};

// Uses the font the window reports through WM_GETFONT, or the stock GUI font when the window has
// none.
HFONT BarFont(HWND hwnd)
{
    const HFONT font(HGDIOBJ::FromLParam(::SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    return font ? font : HFONT(::GetStockObject(DEFAULT_GUI_FONT));
}

// Measures in a memory DC made from the screen DC. An empty string gives 0 by 0, which ButtonSize
// relies on to detect a zero height. The height is at least the font's tmHeight, so text with no
// tall letters still gets a full line.
CSize TextExtent(HWND hwnd, const CString& text)
{
    if (text.IsEmpty()) return CSize(0, 0);
    const HDC dc = ::CreateCompatibleDC(HDC());
    const HGDIOBJ old = ::SelectObject(dc, BarFont(hwnd));
    SIZE size{0, 0};
    ::GetTextExtentPoint32(dc, text.GetString(), text.GetLength(), &size);
    TEXTMETRIC tm{};
    ::GetTextMetrics(dc, &tm);
    ::SelectObject(dc, old);
    ::DeleteDC(dc);
    return CSize(size.cx, std::max<int>(size.cy, tm.tmHeight));
}

}  // namespace

IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)

CImageList* CToolBarCtrl::SetImageList(CImageList* pImageList)
{
    // Hands the list's handle, or 0 for none, to the TB_SETIMAGELIST case of Control.
    SendMessage(TB_SETIMAGELIST, 0, pImageList ? pImageList->GetSafeHandle().ToLParam() : 0);
    return nullptr;
}

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

CToolBar::CToolBar() { m_rectBorders = CRect(kBorder, kBorder, kBorder, kBorder); }

// m_ownDisabled is the grey list that DisabledImages builds and owns; lists given by the program
// are not destroyed here.
CToolBar::~CToolBar()
{
    if (m_ownDisabled) ImageList_Destroy(m_ownDisabled);
    // The window needs this object's handlers to the end.
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    // The empty border rectangle makes CreateEx keep the kBorder borders set by the constructor.
    return CreateEx(pParentWnd, TBSTYLE_FLAT, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID)
{
    m_ctrlStyle = dwCtrlStyle;
    // An all-zero rectangle means keep the current borders.
    if (rcBorders.left || rcBorders.top || rcBorders.right || rcBorders.bottom) m_rectBorders = rcBorders;
    if (!CreateBar(u"QvToolBar", dwStyle, pParentWnd, nID)) return FALSE;
    // The frame must recompute its layout to make room for the new bar.
    if (auto* frame = dynamic_cast<CFrameWnd*>(pParentWnd)) frame->RecalcLayout();
    return TRUE;
}

// Rebuilds all buttons from the ids. An id of 0 becomes a separator, and only real buttons take
// image indices, counted in order: ids {A, 0, B} give images 0, none, 1. A null array gives
// nIDCount separators, and a count of 0 leaves the bar empty.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    if (nIDCount < 0) return FALSE;
    m_buttons.clear();
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        Button b;
        if (lpIDArray) {
            b.id = lpIDArray[i];
            if (b.id == 0) {
                b.style = TBSTYLE_SEP;
            } else {
                b.image = image++;
            }
        } else {
            b.style = TBSTYLE_SEP;
        }
        m_buttons.push_back(b);
    }
    Changed(true);
    return TRUE;
}

BOOL CToolBar::LoadBitmap(UINT nIDResource)
{
    // The image list is made with the current m_sizeImage, so SetSizes must come before LoadBitmap
    // for bitmaps that are not the default size.
    const HBITMAP bitmap = ::LoadBitmapW(HINSTANCE(), MAKEINTRESOURCEW(nIDResource));
    if (!bitmap) return FALSE;
    m_bitmapImages.DeleteImageList();
    m_bitmapImages.Create(m_sizeImage.cx, m_sizeImage.cy, ILC_COLOR32 | ILC_MASK, 8, 8);
    // The classic tool-bar bitmaps keep their background in light grey.
    const int added = ImageList_AddMasked(m_bitmapImages, bitmap, RGB(192, 192, 192));
    ::DeleteObject(bitmap);
    // ImageList_AddMasked returns a negative value on failure; the list made above then stays
    // empty and m_images is left as it was.
    if (added < 0) return FALSE;
    m_images = m_bitmapImages.GetSafeHandle();
    Changed(true);
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    // A zero or negative dimension means the size is computed by ButtonSize instead.
    m_fixedButtonSize = sizeButton.cx > 0 && sizeButton.cy > 0;
    Changed(true);
}

bool CToolBar::HasText() const
{
    return std::any_of(m_buttons.begin(), m_buttons.end(), [](const Button& b) { return !b.text.IsEmpty(); });
}

// In list style the text stands beside the image, so a bar without images
// (a row of menu titles) is only as tall as its text.
int CToolBar::ImagePart() const
{
    // Without list style the image part is always reserved, even when no image list is set.
    if (!(m_ctrlStyle & TBSTYLE_LIST)) return m_sizeImage.cx + kImagePadX;
    return m_images ? m_sizeImage.cx + kImagePadX : 0;
}

// Example: image 16x15 with no text gives 23x22. Adding text 40 wide and 13 high gives 48x37
// without list style (23+13+2 high); with list style it gives 23+40+8 = 71 wide and max(15, 13)+7
// = 22 high. The width from text is the widest text on the bar, so all buttons share it unless
// autosized.
CSize CToolBar::ButtonSize() const
{
    if (m_fixedButtonSize) return m_sizeButton;
    const bool list = (m_ctrlStyle & TBSTYLE_LIST) != 0;
    CSize size(m_sizeImage.cx + kImagePadX, m_sizeImage.cy + kImagePadY);
    if (HasText()) {
        int widest = 0;
        int height = 0;
        for (const Button& b : m_buttons) {
            const CSize text = TextExtent(m_hWnd, b.text);
            widest = std::max<int>(widest, text.cx);
            height = std::max<int>(height, text.cy);
        }
        // Guards against a measured height of 0 by taking the line height of a sample string.
        if (height == 0) height = TextExtent(m_hWnd, CString(u"Ag")).cy;
        if (list) {
            size.cx = ImagePart() + widest + kTextPad;
            size.cy = std::max<int>(m_images ? m_sizeImage.cy : 0, height) + kImagePadY;
        } else {
            size.cx = std::max<int>(size.cx, widest + kTextPad);
            size.cy += height + 2;
        }
    }
    return size;
}

// An autosized button is as wide as its own text, not the widest one's.
int CToolBar::ButtonExtent(int index, bool horz, CSize button) const
{
    // Separators are 8 pixels along the bar in either orientation. In a vertical bar every other
    // button is one button height tall, whatever its text.
    const Button& b = m_buttons[static_cast<std::size_t>(index)];
    if (b.style & TBSTYLE_SEP) return kSeparatorWidth;
    if (!horz) return button.cy;
    int width = button.cx;
    if ((b.style & TBSTYLE_AUTOSIZE) && !m_fixedButtonSize && !b.text.IsEmpty()) {
        const int text = TextExtent(m_hWnd, b.text).cx + kTextPad;
        // Example: list style, image 16 wide, text 40 wide gives 23 + 48 = 71; without list style
        // it is max(23, 48) = 48. The drop arrow, when drawn, adds 13.
        width = (m_ctrlStyle & TBSTYLE_LIST) ? ImagePart() + text : std::max(ImagePart(), text);
    }
    return width + DropArrowWidth(index);
}

int CToolBar::DropArrowWidth(int index) const
{
    const Button& b = m_buttons[static_cast<std::size_t>(index)];
    // The arrow is reserved only when the button has TBSTYLE_DROPDOWN and the bar has
    // TBSTYLE_EX_DRAWDDARROWS.
    return (b.style & TBSTYLE_DROPDOWN) && (m_exStyle & TBSTYLE_EX_DRAWDDARROWS) ? kDropArrowWidth : 0;
}

// Walks the buttons from the leading border, adding each visible extent, so each call costs one
// pass over the bar. A hidden button or an index out of range gives an empty rectangle.
CRect CToolBar::ButtonRect(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_buttons.size())) return CRect();
    const CSize button = ButtonSize();
    const bool horz = IsHorizontal() || !(m_dwStyle & CBRS_ORIENT_VERT);
    // The gripper takes space at the leading edge: on the left of a horizontal bar, at the top of
    // a vertical one.
    const int gripper = (m_dwStyle & CBRS_GRIPPER) ? kGripperWidth : 0;
    int x = m_rectBorders.left + (horz ? gripper : 0);
    int y = m_rectBorders.top + (horz ? 0 : gripper);
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        const Button& b = m_buttons[static_cast<std::size_t>(i)];
        if (b.state & TBSTATE_HIDDEN) {
            if (i == index) return CRect();
            continue;
        }
        const int extent = ButtonExtent(i, horz, button);
        CRect r = horz ? CRect(x, y, x + extent, y + button.cy) : CRect(x, y, x + button.cx, y + extent);
        if (i == index) return r;
        (horz ? x : y) += extent;
    }
    return CRect();
}

// Sums the same extents as ButtonRect, skipping hidden buttons. Example: borders 2, gripper, three
// buttons 23x22 gives 2+8+69+2 = 81 by 2+22+2 = 26.
CSize CToolBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    const CSize button = ButtonSize();
    int extent = 0;
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        const Button& b = m_buttons[static_cast<std::size_t>(i)];
        if (b.state & TBSTATE_HIDDEN) continue;
        extent += ButtonExtent(i, bHorz != FALSE, button);
    }
    const int gripper = (m_dwStyle & CBRS_GRIPPER) ? kGripperWidth : 0;
    if (bHorz) {
        return CSize(m_rectBorders.left + gripper + extent + m_rectBorders.right,
                     m_rectBorders.top + button.cy + m_rectBorders.bottom);
    }
    return CSize(m_rectBorders.left + button.cx + m_rectBorders.right,
                 m_rectBorders.top + gripper + extent + m_rectBorders.bottom);
}

// Separators and hidden buttons are never hit; returns the first button whose rectangle holds the
// point, or -1. Each test recomputes ButtonRect, so a hit test is quadratic in the button count.
int CToolBar::ButtonAt(CPoint point) const
{
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        const Button& b = m_buttons[static_cast<std::size_t>(i)];
        if ((b.style & TBSTYLE_SEP) || (b.state & TBSTATE_HIDDEN)) continue;
        if (ButtonRect(i).PtInRect(point)) return i;
    }
    return -1;
}

bool CToolBar::InDropArrow(int index, CPoint point) const
{
    const int arrow = DropArrowWidth(index);
    if (arrow == 0) return false;
    const CRect r = ButtonRect(index);
    // The arrow is the right-most strip of the button's rectangle, DropArrowWidth pixels wide.
    return point.x >= r.right - arrow;
}

// Separators are skipped; with duplicate ids the first button wins, and -1 means no match.
int CToolBar::CommandToIndex(UINT nIDFind) const
{
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        if (m_buttons[static_cast<std::size_t>(i)].id == nIDFind && !(m_buttons[static_cast<std::size_t>(i)].style & TBSTYLE_SEP))
            return i;
    }
    return -1;
}

UINT CToolBar::GetItemID(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount()) return 0;
    const Button& b = m_buttons[static_cast<std::size_t>(nIndex)];
    return (b.style & TBSTYLE_SEP) ? ID_SEPARATOR : b.id;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (lpRect) *lpRect = ButtonRect(nIndex);
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount()) return 0;
    const Button& b = m_buttons[static_cast<std::size_t>(nIndex)];
    // The old form: the style in the low byte, the state (disabled instead
    // of enabled) in the next.
    const BYTE state = static_cast<BYTE>(b.state ^ TBSTATE_ENABLED);
    return b.style | (static_cast<UINT>(state) << 8);
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount()) return;
    Button& b = m_buttons[static_cast<std::size_t>(nIndex)];
    // Only the low 16 bits of nStyle are used.
    const BYTE style = static_cast<BYTE>(nStyle & 0xFF);
    const BYTE state = static_cast<BYTE>(((nStyle >> 8) & 0xFF) ^ TBSTATE_ENABLED);
    if (b.style == style && b.state == state) return;
    // Only a change of separator, drop-down or hidden alters the extents, so only those ask the
    // frame for a new layout; other changes just repaint.
    const bool relayout = ((b.style ^ style) & (TBSTYLE_SEP | TBSTYLE_DROPDOWN)) || ((b.state ^ state) & TBSTATE_HIDDEN);
    b.style = style;
    b.state = state;
    Changed(relayout);
}

BOOL CToolBar::SetButtonText(int nIndex, LPCTSTR lpszText)
{
    if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
    // Text changes ButtonSize for every button, hence the relayout.
    m_buttons[static_cast<std::size_t>(nIndex)].text = lpszText ? lpszText : u"";
    Changed(true);
    return TRUE;
}

CString CToolBar::GetButtonText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount()) return CString();
    return m_buttons[static_cast<std::size_t>(nIndex)].text;
}

CToolBarCtrl& CToolBar::GetToolBarCtrl() const
{
    // m_ctrl is one mutable wrapper whose handle is refreshed on each call. Messages sent through
    // it reach this bar's WindowProc and so Control.
    m_ctrl.m_hWnd = m_hWnd;
    return m_ctrl;
}

void CToolBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    // One CCmdUI is reused for all buttons; m_nIndex tells Enable and SetCheck which button to
    // restyle.
    ToolCmdUI state(*this);
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(m_buttons.size());
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        if (i >= static_cast<int>(m_buttons.size())) break;
        const Button& b = m_buttons[static_cast<std::size_t>(i)];
        if (b.style & TBSTYLE_SEP) continue;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nID = b.id;
        // A button whose command has no handler anywhere is greyed.
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

void CToolBar::Changed(bool relayout)
{
    // Before the window exists, edits are only stored; the first paint and layout pick them up.
    if (!::IsWindow(m_hWnd)) return;
    Invalidate(TRUE);
    if (relayout) {
        // Only a docking frame is asked; without one the bar just repaints.
        if (CFrameWnd* frame = GetDockingFrame()) frame->RecalcLayout();
    }
}

// A list set with TB_SETDISABLEDIMAGELIST is used as is. Otherwise grey copies of m_images are
// built with the Qt style's disabled icon effect and cached in m_ownDisabled; the cache is rebuilt
// only when the image count differs from m_images.
HIMAGELIST CToolBar::DisabledImages()
{
    if (m_disabledImages) return m_disabledImages;
    if (!m_images) return HIMAGELIST();
    const int count = ImageList_GetImageCount(m_images);
    int cx = 0;
    int cy = 0;
    ImageList_GetIconSize(m_images, &cx, &cy);
    if (m_ownDisabled && ImageList_GetImageCount(m_ownDisabled) == count) return m_ownDisabled;
    if (m_ownDisabled) ImageList_Destroy(m_ownDisabled);
    // The initial capacity is at least 1, even for an empty source list.
    m_ownDisabled = ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, std::max(count, 1), 4);
    QStyleOption option;
    for (int i = 0; i < count; ++i) {
        const QImage image = platform::ImageFromImageList(m_images, i);
        const QPixmap grey =
            QApplication::style()->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(image), &option);
        const HICON icon = platform::IconFromImage(grey.toImage().convertToFormat(QImage::Format_ARGB32));
        // An index of -1 appends the icon, so images keep their source indices.
        ImageList_ReplaceIcon(m_ownDisabled, -1, icon);
        ::DestroyIcon(icon);
    }
    return m_ownDisabled;
}

void CToolBar::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    if (m_dwStyle & CBRS_BORDER_BOTTOM) {
        CRect edge(client.left, client.bottom - 2, client.right, client.bottom);
        ::DrawEdge(dc, &edge, EDGE_ETCHED, BF_TOP);
    }
    if (m_dwStyle & CBRS_GRIPPER) {
        // The gripper is a raised strip 3 pixels wide, inset one pixel inside the borders.
        CRect grip(m_rectBorders.left + 1, m_rectBorders.top + 1, m_rectBorders.left + 4, client.bottom - m_rectBorders.bottom - 1);
        ::DrawEdge(dc, &grip, BDR_RAISEDINNER, BF_RECT);
    }
    const HGDIOBJ oldFont = ::SelectObject(dc, BarFont(m_hWnd));
    dc.SetBkMode(TRANSPARENT);
    const bool flat = (m_ctrlStyle & TBSTYLE_FLAT) != 0;
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        const Button& b = m_buttons[static_cast<std::size_t>(i)];
        if (b.state & TBSTATE_HIDDEN) continue;
        CRect r = ButtonRect(i);
        if (b.style & TBSTYLE_SEP) {
            const int mid = r.left + r.Width() / 2;
            CRect line(mid - 1, r.top + 2, mid + 1, r.bottom - 2);
            ::DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
            continue;
        }
        const bool enabled = (b.state & TBSTATE_ENABLED) != 0;
        const bool checked = (b.state & TBSTATE_CHECKED) != 0;
        // A button shows pressed while the mouse is down on it and still over it (m_pressed equals
        // m_hot), or when its state has TBSTATE_PRESSED set by the program.
        const bool pressed = enabled && ((i == m_pressed && i == m_hot) || (b.state & TBSTATE_PRESSED));
        const bool hot = enabled && i == m_hot;
        const int arrow = DropArrowWidth(i);
        CRect face(r.left, r.top, r.right - arrow, r.bottom);
        if (checked && !pressed) dc.FillSolidRect(&face, ::GetSysColor(COLOR_3DHILIGHT));
        // A flat bar draws an edge only on the hot button; a bar without TBSTYLE_FLAT raises every
        // button.
        if (pressed || checked) {
            ::DrawEdge(dc, &face, BDR_SUNKENOUTER, BF_RECT);
        } else if (hot || !flat) {
            ::DrawEdge(dc, &face, flat ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
        }
        if (arrow) {
            CRect arrowRect(face.right, r.top, r.right, r.bottom);
            if (hot || !flat) ::DrawEdge(dc, &arrowRect, flat ? BDR_RAISEDINNER : EDGE_RAISED, BF_RECT);
            const COLORREF color = ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
            // The arrow is three rows 5, 3 and 1 pixels wide, centred in the arrow strip: a strip
            // 13 wide gives ax = left + 4.
            const int ax = arrowRect.left + (arrowRect.Width() - 5) / 2;
            const int ay = arrowRect.top + (arrowRect.Height() - 3) / 2;
            for (int row = 0; row < 3; ++row) dc.FillSolidRect(ax + row, ay + row, 5 - 2 * row, 1, color);
        }
        // A pressed button's image and text move down and right by one pixel.
        const int offset = pressed ? 1 : 0;
        const bool text = !b.text.IsEmpty();
        const bool listStyle = (m_ctrlStyle & TBSTYLE_LIST) != 0;
        const int imageX = (listStyle ? face.left + kImagePadX / 2 : face.left + (face.Width() - m_sizeImage.cx) / 2) + offset;
        const int imageY =
            (HasText() && !listStyle ? face.top + 3 : face.top + (face.Height() - m_sizeImage.cy) / 2) + offset;
        if (b.image >= 0 && m_images) {
            const HIMAGELIST list = enabled ? m_images : DisabledImages();
            if (list) ImageList_Draw(list, b.image, dc, imageX, imageY, ILD_TRANSPARENT);
        }
        if (text) {
            dc.SetTextColor(::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            if (listStyle) {
                CRect textRect(face.left + ImagePart() + offset, face.top + offset, face.right + offset, face.bottom + offset);
                // In list style the text starts after the image part, or is centred when the bar
                // has no images.
                const UINT align = ImagePart() ? DT_LEFT : DT_CENTER;
                ::DrawText(dc, b.text.GetString(), b.text.GetLength(), &textRect, align | DT_VCENTER | DT_SINGLELINE);
            } else {
                CRect textRect(face.left + 1 + offset, imageY + m_sizeImage.cy + 1, face.right - 1 + offset, face.bottom - 1);
                ::DrawText(dc, b.text.GetString(), b.text.GetLength(), &textRect, DT_CENTER | DT_SINGLELINE | DT_TOP);
            }
        }
    }
    ::SelectObject(dc, oldFont);
}

// Repaints, then updates the tooltip and the frame's message line, both only on a change of hot
// button.
void CToolBar::SetHot(int index)
{
    if (index == m_hot) return;
    m_hot = index;
    Invalidate(FALSE);
    const UINT id = index >= 0 ? m_buttons[static_cast<std::size_t>(index)].id : 0;
    if (m_dwStyle & CBRS_TOOLTIPS) {
        if (QWidget* w = platform::ui::WidgetOf(m_hWnd)) {
            // The tooltip comes from CommandText for the id and falls back to the button's own
            // text.
            CString tip = id ? CommandText(id, true) : CString();
            if (tip.IsEmpty() && index >= 0) tip = m_buttons[static_cast<std::size_t>(index)].text;
            w->setToolTip(platform::ui::ToQString(tip));
        }
    }
    if (m_dwStyle & CBRS_FLYBY) {
        // With CBRS_FLYBY the frame's message line shows the command's prompt, or the idle message
        // when the mouse leaves the buttons.
        if (CFrameWnd* frame = GetDockingFrame()) frame->SendMessage(WM_SETMESSAGESTRING, id ? id : AFX_IDS_IDLEMESSAGE);
    }
}

void CToolBar::OnMouseMove(UINT, CPoint point)
{
    const int index = ButtonAt(point);
    SetHot(index);
    if (index >= 0 && !m_tracking) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        // One WM_MOUSELEAVE is requested per entry; m_tracking stops a new request on every move
        // until the leave arrives.
        m_tracking = ::TrackMouseEvent(&track) != FALSE;
    }
}

void CToolBar::OnMouseLeave()
{
    m_tracking = false;
    // While a button is held the capture keeps the press, so hot is cleared only when nothing is
    // pressed.
    if (m_pressed < 0) SetHot(-1);
}

void CToolBar::OnLButtonDown(UINT, CPoint point)
{
    const int index = ButtonAt(point);
    if (index < 0) return;
    const Button& b = m_buttons[static_cast<std::size_t>(index)];
    if (!(b.state & TBSTATE_ENABLED)) return;
    // A drop-down press neither captures nor presses; the owner gets TBN_DROPDOWN with iItem set
    // to the command id and rcButton in the bar's client coordinates.
    if (InDropArrow(index, point) || (b.style & BTNS_WHOLEDROPDOWN)) {
        // The owner shows its menu below the button.
        NMTOOLBAR notify;
        notify.iItem = static_cast<int>(b.id);
        notify.rcButton = ButtonRect(index);
        notify.hdr.hwndFrom = m_hWnd;
        notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        notify.hdr.code = TBN_DROPDOWN;
        if (CWnd* owner = GetBarOwner()) {
            owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&notify));
        }
        return;
    }
    // Capture keeps mouse messages coming here until release, even outside the bar.
    m_pressed = index;
    m_hot = index;
    ::SetCapture(m_hWnd);
    Invalidate(FALSE);
}

void CToolBar::OnLButtonUp(UINT, CPoint point)
{
    const int pressed = m_pressed;
    if (pressed < 0) return;
    // m_pressed is cleared before ReleaseCapture so that the OnCaptureChanged it triggers finds no
    // press to cancel.
    m_pressed = -1;
    ::ReleaseCapture();
    const int index = ButtonAt(point);
    Invalidate(FALSE);
    // Releasing over another button or outside the bar cancels the click.
    if (index == pressed) Click(index);
}

void CToolBar::OnCaptureChanged(CWnd*)
{
    // Capture taken by another window cancels the press without a click.
    if (m_pressed >= 0) {
        m_pressed = -1;
        Invalidate(FALSE);
    }
}

void CToolBar::Click(int index)
{
    if (index < 0 || index >= GetCount()) return;
    Button& b = m_buttons[static_cast<std::size_t>(index)];
    if (!(b.state & TBSTATE_ENABLED)) return;
    if (b.style & TBSTYLE_CHECK) {
        // A check button toggles only on a click by the user; the toggle repaints without a
        // relayout.
        b.state ^= TBSTATE_CHECKED;
        Invalidate(FALSE);
    }
    // Posted: the command may rebuild this very bar.
    if (CWnd* owner = GetBarOwner()) owner->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(b.id), 0), 0);
}

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    bool handled = false;
    // TB_ messages are handled by Control; all others go on to the base class.
    const LRESULT result = Control(message, wParam, lParam, handled);
    if (handled) return result;
    return CControlBar::WindowProc(message, wParam, lParam);
}

LRESULT CToolBar::Control(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    handled = true;
    // TB_ messages that take a command id in wParam map it to an index here, getting -1 when no
    // button has it.
    const auto byId = [this](WPARAM id) { return CommandToIndex(static_cast<UINT>(id)); };
    // Returns FALSE for an unknown id and TRUE otherwise, even when the bit was already as asked;
    // only a change of TBSTATE_HIDDEN relayouts.
    auto setState = [this](int index, BYTE bit, bool on) -> LRESULT {
        if (index < 0) return FALSE;
        Button& b = m_buttons[static_cast<std::size_t>(index)];
        const BYTE state = static_cast<BYTE>(on ? (b.state | bit) : (b.state & ~bit));
        if (state != b.state) {
            b.state = state;
            Changed(bit == TBSTATE_HIDDEN);
        }
        return TRUE;
    };
    // stateOf gives -1 for an unknown id, so the test "> 0" below rejects both unknown ids and a
    // state of 0.
    auto stateOf = [this](int index) -> int { return index < 0 ? -1 : m_buttons[static_cast<std::size_t>(index)].state; };
    switch (message) {
    case TB_ENABLEBUTTON: return setState(byId(wParam), TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON: return setState(byId(wParam), TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON: return setState(byId(wParam), TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON: return setState(byId(wParam), TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED: return stateOf(byId(wParam)) > 0 && (stateOf(byId(wParam)) & TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED: return stateOf(byId(wParam)) > 0 && (stateOf(byId(wParam)) & TBSTATE_CHECKED);
    case TB_ISBUTTONHIDDEN: return stateOf(byId(wParam)) > 0 && (stateOf(byId(wParam)) & TBSTATE_HIDDEN);
    case TB_GETSTATE: return stateOf(byId(wParam));
    case TB_SETSTATE: {
        const int index = byId(wParam);
        if (index < 0) return FALSE;
        // Replaces the whole state byte, so bits not given in lParam are cleared.
        m_buttons[static_cast<std::size_t>(index)].state = static_cast<BYTE>(LOWORD(lParam));
        Changed(true);
        return TRUE;
    }
    case TB_DELETEBUTTON: {
        // This message takes an index, not a command id. Hot and pressed are reset because later
        // indices shift down by one.
        const int index = static_cast<int>(wParam);
        if (index < 0 || index >= GetCount()) return FALSE;
        m_buttons.erase(m_buttons.begin() + index);
        m_hot = -1;
        m_pressed = -1;
        Changed(true);
        return TRUE;
    }
    case TB_GETBUTTON: {
        const int index = static_cast<int>(wParam);
        // Only image, id, state and style are filled; the other TBBUTTON fields are left as the
        // caller had them.
        auto* out = reinterpret_cast<TBBUTTON*>(lParam);
        if (!out || index < 0 || index >= GetCount()) return FALSE;
        const Button& b = m_buttons[static_cast<std::size_t>(index)];
        out->iBitmap = b.image;
        out->idCommand = static_cast<int>(b.id);
        out->fsState = b.state;
        out->fsStyle = b.style;
        return TRUE;
    }
    case TB_ADDBUTTONSW:
    case TB_INSERTBUTTONW: {
        // TB_ADDBUTTONSW takes a count in wParam and appends; TB_INSERTBUTTONW inserts one button
        // at wParam, clamped to the count, so inserting at 10 on a 3-button bar appends at 3.
        // Button text is not taken from the TBBUTTON.
        const int count = message == TB_ADDBUTTONSW ? static_cast<int>(wParam) : 1;
        const auto* in = reinterpret_cast<const TBBUTTON*>(lParam);
        if (!in || count <= 0) return FALSE;
        int at = message == TB_ADDBUTTONSW ? GetCount() : std::clamp(static_cast<int>(wParam), 0, GetCount());
        for (int i = 0; i < count; ++i) {
            Button b;
            b.id = static_cast<UINT>(in[i].idCommand);
            b.image = in[i].iBitmap;
            b.state = in[i].fsState;
            b.style = in[i].fsStyle;
            m_buttons.insert(m_buttons.begin() + at++, b);
        }
        Changed(true);
        return TRUE;
    }
    case TB_BUTTONCOUNT: return GetCount();
    case TB_COMMANDTOINDEX: return byId(wParam);
    case TB_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        // A negative wParam passes this check; ButtonRect then yields an empty rectangle and the
        // call returns TRUE.
        if (!r || static_cast<int>(wParam) >= GetCount()) return FALSE;
        *r = ButtonRect(static_cast<int>(wParam));
        return TRUE;
    }
    case TB_SETBUTTONSIZE:
        // A 0 in either word switches back to sizes computed from image and text.
        m_sizeButton = CSize(LOWORD(lParam), HIWORD(lParam));
        m_fixedButtonSize = m_sizeButton.cx > 0 && m_sizeButton.cy > 0;
        Changed(true);
        return TRUE;
    case TB_SETBITMAPSIZE:
        m_sizeImage = CSize(LOWORD(lParam), HIWORD(lParam));
        Changed(true);
        return TRUE;
    case TB_AUTOSIZE:
        Changed(true);
        return 0;
    case TB_SETIMAGELIST: {
        // Returns the previous handle. The explicit disabled list is dropped, and m_sizeImage
        // follows the new list's icon size.
        const HIMAGELIST previous = m_images;
        m_images = HIMAGELIST::FromLParam(lParam);
        m_disabledImages = HIMAGELIST();
        int cx = 0;
        int cy = 0;
        if (m_images && ImageList_GetIconSize(m_images, &cx, &cy)) m_sizeImage = CSize(cx, cy);
        Changed(true);
        return static_cast<LRESULT>(previous.Value());
    }
    case TB_GETIMAGELIST: return static_cast<LRESULT>(m_images.Value());
    case TB_SETDISABLEDIMAGELIST:
        m_disabledImages = HIMAGELIST::FromLParam(lParam);
        Changed(false);
        return 0;
    case TB_SETSTYLE:
        m_ctrlStyle = static_cast<DWORD>(lParam);
        Changed(false);
        return 0;
    case TB_GETSTYLE: return static_cast<LRESULT>(m_ctrlStyle);
    case TB_SETEXTENDEDSTYLE: {
        const DWORD previous = m_exStyle;
        m_exStyle = static_cast<DWORD>(lParam);
        Changed(true);
        return static_cast<LRESULT>(previous);
    }
    case TB_GETEXTENDEDSTYLE: return static_cast<LRESULT>(m_exStyle);
    // Accepted and ignored: button text is always drawn on one line.
    case TB_SETMAXTEXTROWS: return TRUE;
    default:
        handled = false;
        return 0;
    }
}
