/*
 * Builds MDI on Qt. The MDI client window is a QMdiArea owned by MdiClientPeer, and each child
 * frame's client area lives in a QMdiSubWindow owned by MdiChildPeer; both peers come from window
 * classes registered during static initialization. When the area's active sub-window changes, the
 * client peer sends WM_MDIACTIVATE to the child losing activation and to the child gaining it, and
 * CMDIChildWnd turns that into menu swaps, view activation and title updates on its CMDIFrameWnd.
 * The frame gives the active child the first turn at commands, accelerators and the active
 * document. It also cascades, tiles or lines up the children, rebuilds the numbered child list
 * whenever the Window menu opens, and routes a sub-window's close button to a posted SC_CLOSE for
 * its child.
 */
#include "platform/ui/MDIFrameWnd.h"

#include "platform/core/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WidgetPeer.h"
#include "platform/ui/WinApp.h"

#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

namespace platform::ui {

namespace {

// Sentinel for CREATESTRUCTW position and size fields meaning "no explicit value"; MdiChildPeer
// compares cs.x and cs.cx with it, and PreCreateWindow replaces a sentinel width.
constexpr int kUseDefault = static_cast<int>(0x80000000);

// Maps a sub-window back to the handle of its content widget's peer; a null sub-window, a
// sub-window without a widget, or a widget without a peer all give the empty handle.
HWND HandleOfSubWindow(QMdiSubWindow* sub)
{
    if (!sub || !sub->widget()) return {};
    WidgetPeer* peer = WidgetPeer::FromWidget(sub->widget());
    return peer ? peer->Handle() : HWND();
}

// The MDI client: a QMdiArea that tells the children of activation.
class MdiClientPeer final : public WidgetPeer {
public:
    // The area records activation history, which the child peer's destructor reads to pick a
    // successor. The signal is connected with this peer as context, so the connection ends when
    // the peer is destroyed.
    MdiClientPeer(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : WidgetPeer(hwnd, cs)
    {
        auto* area = new QMdiArea(parent);
        area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
        Attach(area, cs);
        QObject::connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) { Activated(sub); });
    }

private:
    // Repeated signals for the same child are dropped by comparing with m_active. Example:
    // switching from A to B sends (wParam A, lParam B) first to A, then to B, and each child
    // compares lParam with its own handle. A null sub-window records the empty handle, so the next
    // activation has no loser. IsWindow skips a child that no longer exists.
    void Activated(QMdiSubWindow* sub)
    {
        const HWND now = HandleOfSubWindow(sub);
        if (now == m_active) return;
        const HWND old = m_active;
        m_active = now;
        // Both children hear of it: wParam loses, lParam gains.
        if (old && ::IsWindow(old)) ::SendMessageW(old, WM_MDIACTIVATE, old.ToWParam(), now.ToLParam());
        if (now && ::IsWindow(now)) ::SendMessageW(now, WM_MDIACTIVATE, old.ToWParam(), now.ToLParam());
    }

    // The child most recently reported as active; it starts as the empty handle.
    HWND m_active;
};

// An MDI child frame: its client area is a widget inside a sub-window of
// the MDI client, which carries the caption and the frame.
class MdiChildPeer final : public WidgetPeer {
public:
    // The content widget is created without a parent and then placed either in the area through
    // addSubWindow or, when the parent is not a QMdiArea, in a standalone QMdiSubWindow.
    MdiChildPeer(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : WidgetPeer(hwnd, cs)
    {
        auto* content = new WindowWidget(nullptr);
        m_programWindow = true;
        CREATESTRUCTW inner = cs;
        // The content always gets WS_VISIBLE, so its visibility is carried by the sub-window,
        // which follows the caller's WS_VISIBLE on the last line.
        inner.style |= static_cast<LONG>(WS_VISIBLE);
        Attach(content, inner);
        m_area = qobject_cast<QMdiArea*>(parent);
        if (m_area) {
            m_sub = m_area->addSubWindow(content);
        } else {
            m_sub = new QMdiSubWindow(parent);
            m_sub->setWidget(content);
        }
        // The sub-window is not deleted by Qt on close; this peer deletes it in its destructor.
        m_sub->setAttribute(Qt::WA_DeleteOnClose, false);
        m_sub->setWindowTitle(m_text);
        // No toolkit logo: a child shows its own icon or none.
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        m_sub->setWindowIcon(QIcon(blank));
        // A position and a width give full geometry, and a width alone only resizes, leaving
        // placement to the area. With no width, the toolkit default stands. Negative sizes are
        // clamped to 0.
        if (cs.x != kUseDefault && cs.cx != kUseDefault) {
            m_sub->setGeometry(cs.x, cs.y, std::max(0, cs.cx), std::max(0, cs.cy));
        } else if (cs.cx != kUseDefault) {
            m_sub->resize(std::max(0, cs.cx), std::max(0, cs.cy));
        }
        // Seeds the remembered normal geometry, which the event filter keeps up to date.
        m_normal = m_sub->geometry();
        m_sub->installEventFilter(this);
        m_sub->setVisible((cs.style & static_cast<LONG>(WS_VISIBLE)) != 0);
    }

    ~MdiChildPeer() override
    {
        // The sub-window is hidden and removed from the area before its deletion is scheduled;
        // deleteLater keeps the pointer usable for the rest of this destructor.
        if (!m_sub) return;
        m_sub->removeEventFilter(this);
        const bool wasCurrent = m_area && m_area->currentSubWindow() == m_sub;
        m_sub->hide();
        if (m_area) m_area->removeSubWindow(m_sub);
        m_sub->deleteLater();
        // The most recently active of the others takes over.
        if (wasCurrent && m_area) {
            // Walks the activation history from its end and skips this sub-window and hidden ones,
            // so the newest visible other child becomes active, or none does.
            const QList<QMdiSubWindow*> order = m_area->subWindowList(QMdiArea::ActivationHistoryOrder);
            for (auto it = order.rbegin(); it != order.rend(); ++it) {
                if (*it != m_sub && (*it)->isVisible()) {
                    m_area->setActiveSubWindow(*it);
                    break;
                }
            }
        }
    }

    // The sub-window is the frame, because it carries the caption and borders; without one, the
    // content widget stands in.
    QWidget* FrameWidget() const override { return m_sub ? static_cast<QWidget*>(m_sub.data()) : Widget(); }

    // While maximised or minimised, the last normal rectangle is returned instead of the live
    // geometry, so placement reads the size the child would be restored to.
    QRect NormalFrameGeometry() const override
    {
        if (m_sub && !m_sub->isMaximized() && !m_sub->isMinimized()) return m_sub->geometry();
        return m_normal;
    }

    void SetText(const QString& text) override
    {
        WidgetPeer::SetText(text);
        // Keeps the sub-window's caption equal to the window text.
        if (m_sub) m_sub->setWindowTitle(text);
    }

    QMdiSubWindow* Sub() const { return m_sub; }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Only events of this child's own sub-window are handled; returning false lets all others
        // through untouched.
        if (object != m_sub) return false;
        switch (event->type()) {
        case QEvent::Close: {
            // The window decides (its document may want to save first).
            event->ignore();
            // The close is posted, not sent: it runs from the message loop after Qt's close event
            // has returned, and the child's own SC_CLOSE handling decides whether the window goes.
            const HWND hwnd = m_hwnd;
            ::PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        }
        case QEvent::Move:
        case QEvent::Resize:
            // Geometry is recorded only in the normal state, so maximising does not overwrite the
            // rectangle to restore; returning false lets the sub-window process the move or
            // resize.
            if (!m_sub->isMaximized() && !m_sub->isMinimized()) m_normal = m_sub->geometry();
            return false;
        default:
            return false;
        }
    }

private:
    QPointer<QMdiArea> m_area;
    QPointer<QMdiSubWindow> m_sub;
    QRect m_normal;
};

std::unique_ptr<WidgetPeer> MakeMdiClient(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent)
{
    return std::make_unique<MdiClientPeer>(hwnd, cs, parent);
}

std::unique_ptr<WidgetPeer> MakeMdiChild(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent)
{
    return std::make_unique<MdiChildPeer>(hwnd, cs, parent);
}

// Registering both class names during this file's static initialization binds them to the
// factories above; the constant is kept only to run the calls.
const bool kRegistered = RegisterWindowClass(kMdiClientClassName, &MakeMdiClient) &&
                         RegisterWindowClass(kMdiChildClassName, &MakeMdiChild);

// Gives null for handles that do not belong to an MDI child peer, so callers can pass any window.
QMdiSubWindow* SubWindowOf(HWND hwnd)
{
    auto* peer = dynamic_cast<MdiChildPeer*>(WidgetPeer::Of(hwnd));
    return peer ? peer->Sub() : nullptr;
}

}  // namespace

}  // namespace platform::ui

namespace {

// Null when the handle has no QMdiArea behind it, for example before OnCreateClient has run; every
// frame method below then does nothing.
QMdiArea* AreaOf(HWND client) { return qobject_cast<QMdiArea*>(platform::ui::WidgetOf(client)); }

}  // namespace

// ---------------------------------------------------------------- frame

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
    ON_WM_CLOSE()
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CMDIFrameWnd::OnIdleUpdateCmdUIMessage)
    ON_COMMAND_EX(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnMDIWindowCmd)
    ON_COMMAND_EX(ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
    ON_MESSAGE(WM_INITMENUPOPUP, &CMDIFrameWnd::OnInitMenuPopupMdi)
    ON_COMMAND_EX_RANGE(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + CMDIFrameWnd::kMaxListedChildren - 1,
                        &CMDIFrameWnd::OnActivateListedChild)
    ON_UPDATE_COMMAND_UI_RANGE(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + CMDIFrameWnd::kMaxListedChildren - 1,
                               &CMDIFrameWnd::OnUpdateListedChild)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;
CMDIFrameWnd::~CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    // Creating a window of the MDI client class builds an MdiClientPeer through the registered
    // factory. The stored handle is what every MDI method here reads, and CMDIChildWnd::Create
    // fails while it is empty.
    if (!m_wndMDIClient.CreateEx(WS_EX_CLIENTEDGE, kMdiClientClassName, nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), this,
                                 AFX_IDW_PANE_FIRST)) {
        return FALSE;
    }
    m_hWndMDIClient = m_wndMDIClient.GetSafeHwnd();
    return TRUE;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::MDIGetChildren() const
{
    std::vector<CMDIChildWnd*> out;
    QMdiArea* area = AreaOf(m_hWndMDIClient);
    if (!area) return out;
    // Creation order, hidden children included. Sub-windows whose handle maps to no CMDIChildWnd
    // are left out.
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(platform::ui::HandleOfSubWindow(sub))))
            out.push_back(child);
    }
    return out;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    // Cleared first so callers read FALSE on every path that returns no maximised child.
    if (pbMaximized) *pbMaximized = FALSE;
    QMdiArea* area = AreaOf(m_hWndMDIClient);
    if (!area) return nullptr;
    QMdiSubWindow* sub = area->currentSubWindow();
    // A hidden current sub-window does not count as active.
    if (!sub || !sub->isVisible()) return nullptr;
    auto* child = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(platform::ui::HandleOfSubWindow(sub)));
    if (child && pbMaximized) *pbMaximized = sub->isMaximized() ? TRUE : FALSE;
    return child;
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    QMdiArea* area = AreaOf(m_hWndMDIClient);
    QMdiSubWindow* sub = pWndActivate ? platform::ui::SubWindowOf(pWndActivate->GetSafeHwnd()) : nullptr;
    if (!area || !sub) return;
    // A hidden child is shown through its own window before the area is asked to activate it.
    // Activation then reaches both children as WM_MDIACTIVATE through the client peer.
    if (!sub->isVisible()) ::ShowWindow(pWndActivate->GetSafeHwnd(), SW_SHOW);
    area->setActiveSubWindow(sub);
}

namespace {

// The children that an arrangement moves: shown and not minimised, in
// creation order, the active one last (it ends on top).
std::vector<QMdiSubWindow*> ArrangedChildren(QMdiArea* area, bool skipDisabled)
{
    std::vector<QMdiSubWindow*> shown;
    QMdiSubWindow* active = area->activeSubWindow();
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isVisible() || sub->isMinimized()) continue;
        if (skipDisabled && !platform::ui::AcceptsInput(sub->widget())) continue;
        if (sub != active) shown.push_back(sub);
    }
    // The active child passes the same filters and is appended after all others, so it is placed
    // last.
    if (active && active->isVisible() && !active->isMinimized() && (!skipDisabled || platform::ui::AcceptsInput(active->widget())))
        shown.push_back(active);
    return shown;
}

// The least size at which a child is still of use, frame included: what it
// answers to WM_GETMINMAXINFO, else a quarter of the room.
QSize UsableSize(QMdiSubWindow* sub, const QSize& room)
{
    QSize usable(room.width() / 2, room.height() / 2);
    if (const HWND hwnd = platform::ui::HandleOfSubWindow(sub)) {
        // Zero-initialised, so a child that does not answer leaves both sizes at 0 and the
        // half-room default stands.
        MINMAXINFO info{};
        ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        if (info.ptMinTrackSize.x > 0 && info.ptMinTrackSize.y > 0)
            usable = QSize(static_cast<int>(info.ptMinTrackSize.x), static_cast<int>(info.ptMinTrackSize.y));
    }
    // Never larger than the room. Example: room 800x600 gives a default of 400x300, and a minimum
    // track size of 900x200 comes out as 800x200.
    return usable.boundedTo(room);
}

QSize LargestUsable(const std::vector<QMdiSubWindow*>& subs, const QSize& room)
{
    // Component-wise maximum over the children, starting at 1x1 so MDITile never divides by zero,
    // even when the room is empty.
    QSize most(1, 1);
    for (QMdiSubWindow* sub : subs) most = most.expandedTo(UsableSize(sub, room));
    return most;
}

void PlaceChild(QMdiSubWindow* sub, const QRect& r)
{
    // A maximised child is restored first, so the new geometry applies to its normal state.
    if (sub->isMaximized()) sub->showNormal();
    sub->setGeometry(r);
}

}  // namespace

void CMDIFrameWnd::MDICascade()
{
    QMdiArea* area = AreaOf(m_hWndMDIClient);
    if (!area) return;
    const std::vector<QMdiSubWindow*> shown = ArrangedChildren(area, false);
    if (shown.empty()) return;
    const QSize room = area->viewport()->size();
    const int n = static_cast<int>(shown.size());
    // One title bar lower and further right each; every window as large as
    // the stair leaves room for, but never below a usable size (the stair
    // starts again at the top once it would push a window out of the room).
    const int step = std::max(shown.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, shown.front()) +
                                  shown.front()->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, shown.front()),
                              8);
    // Windows are never made smaller than three quarters of the room, nor than the largest usable
    // size, and never larger than the room.
    const QSize usable = LargestUsable(shown, room).expandedTo(room * 3 / 4).boundedTo(room);
    // Example: room 800x600, three children, step 30: size (740,540), stairs min(60/30, 60/30)+1 =
    // 3, so the windows sit at 0, 30 and 60. With ten children the size grows to the floor
    // (600,450), stairs become min(200/30, 150/30)+1 = 6, and children 7 to 10 start again at 0
    // through 90.
    const QSize size = QSize(room.width() - step * (n - 1), room.height() - step * (n - 1)).expandedTo(usable);
    const int stairs = std::max(1, std::min((room.width() - size.width()) / step, (room.height() - size.height()) / step) + 1);
    for (int i = 0; i < n; ++i) {
        const int k = i % stairs;
        PlaceChild(shown[static_cast<std::size_t>(i)], QRect(QPoint(k * step, k * step), size));
    }
}

void CMDIFrameWnd::MDITile(int nType)
{
    QMdiArea* area = AreaOf(m_hWndMDIClient);
    if (!area) return;
    std::vector<QMdiSubWindow*> shown = ArrangedChildren(area, (nType & MDITILE_SKIPDISABLED) != 0);
    if (shown.empty()) return;
    // In the order they were opened, left to right and top to bottom.
    std::stable_sort(shown.begin(), shown.end(), [list = area->subWindowList(QMdiArea::CreationOrder)](auto* a, auto* b) {
        return list.indexOf(a) < list.indexOf(b);
    });
    const QSize room = area->viewport()->size();
    const int n = static_cast<int>(shown.size());
    const QSize usable = LargestUsable(shown, room);
    // Horizontal tiling stacks the windows one above the other, vertical
    // tiling puts them side by side; when they would come out smaller than
    // usable, the others go to more columns (or rows) of a grid.
    const bool rows = (nType & MDITILE_HORIZONTAL) != 0;
    // fit is how many usable windows fit along the tiling direction. Example, vertical tiling:
    // room 900x600, five children, usable 250x200: fit 3, so two lines; the first holds three
    // windows 300 wide in y 0 to 300, and the last holds two windows 450 wide in y 300 to 600.
    const int fit = rows ? std::max(1, room.height() / usable.height()) : std::max(1, room.width() / usable.width());
    const int lines = std::min(n, fit);                  // windows along the tiling direction
    const int across = (n + lines - 1) / lines;          // lines of them side by side
    for (int i = 0; i < n; ++i) {
        const int line = i / lines;
        const int inLine = i % lines;
        // The last line takes what is left of the windows and shares the room among them.
        const int inThisLine = line == across - 1 ? n - line * lines : lines;
        QRect r;
        if (rows) {
            // Edges are computed as room times index divided by count, so neighbouring rectangles
            // share their edges and the last one ends exactly at the room's border, with no gap
            // from rounding.
            const int x0 = room.width() * line / across;
            const int x1 = room.width() * (line + 1) / across;
            r = QRect(x0, room.height() * inLine / inThisLine, x1 - x0,
                      room.height() * (inLine + 1) / inThisLine - room.height() * inLine / inThisLine);
        } else {
            const int y0 = room.height() * line / across;
            const int y1 = room.height() * (line + 1) / across;
            r = QRect(room.width() * inLine / inThisLine, y0,
                      room.width() * (inLine + 1) / inThisLine - room.width() * inLine / inThisLine, y1 - y0);
        }
        PlaceChild(shown[static_cast<std::size_t>(i)], r);
    }
}

void CMDIFrameWnd::MDIIconArrange()
{
    // Minimised children line up along the bottom of the MDI client.
    QMdiArea* area = AreaOf(m_hWndMDIClient);
    if (!area) return;
    int x = 0;
    // Minimised children are placed left to right in creation order, each with its bottom on the
    // viewport's bottom edge; the row does not wrap.
    const int bottom = area->viewport()->height();
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized()) continue;
        sub->move(x, bottom - sub->height());
        x += sub->width();
    }
}

void CMDIFrameWnd::MDIRestore(CWnd* pWnd)
{
    // Null windows and windows that are not MDI children are ignored.
    if (QMdiSubWindow* sub = pWnd ? platform::ui::SubWindowOf(pWnd->GetSafeHwnd()) : nullptr) sub->showNormal();
}

CDocument* CMDIFrameWnd::GetActiveDocument()
{
    CMDIChildWnd* child = MDIGetActive();
    // With no active child, the frame's own document is used.
    return child ? child->GetActiveDocument() : CFrameWnd::GetActiveDocument();
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The active child and its views get the first turn at every command; only when none handles
    // it does the frame's routing run.
    if (CMDIChildWnd* child = MDIGetActive()) {
        if (child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) {
        // The active child's keys first, even when the focus is elsewhere in
        // the frame.
        CMDIChildWnd* child = MDIGetActive();
        // Only when the active child has an accelerator table and the key's target is not inside
        // the child; targets inside it go straight on to CFrameWnd::PreTranslateMessage.
        if (child && child->m_hAccelTable && !::IsChild(child->GetSafeHwnd(), pMsg->hwnd) &&
            ::TranslateAcceleratorW(child->GetSafeHwnd(), child->m_hAccelTable, pMsg)) {
            return TRUE;
        }
    }
    return CFrameWnd::PreTranslateMessage(pMsg);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if ((GetStyle() & FWS_ADDTOTITLE) == 0) return;
    CMDIChildWnd* child = MDIGetActive();
    if (bAddToTitle && child) {
        CString childTitle;
        // The child's window text is used, not its document title, so a ":2" suffix reaches the
        // frame caption.
        child->GetWindowText(childTitle);
        UpdateFrameTitleForDocument(childTitle.GetString());
    } else {
        UpdateFrameTitleForDocument(nullptr);
    }
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt)
{
    const HMENU menu = hMenuAlt ? hMenuAlt : m_hMenuDefault;
    // ShowMenuBar runs only on a change, so the idle pass below can call this every time without
    // rebuilding the menu bar.
    if (menu != m_hMenuShown) ShowMenuBar(menu);
}

LRESULT CMDIFrameWnd::OnIdleUpdateCmdUIMessage(WPARAM wParam, LPARAM lParam)
{
    CMDIChildWnd* child = MDIGetActive();
    // Each idle pass puts in the active child's shared menu, or the default menu when no child is
    // active.
    OnUpdateFrameMenu(child ? child->m_hMenuShared : HMENU());
    return CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
}

void CMDIFrameWnd::OnClose() { CFrameWnd::OnClose(); }

BOOL CMDIFrameWnd::OnMDIWindowCmd(UINT nID)
{
    // TRUE marks the command as handled; FALSE lets routing go on to other handlers.
    switch (nID) {
    case ID_WINDOW_ARRANGE: MDIIconArrange(); return TRUE;
    case ID_WINDOW_CASCADE: MDICascade(); return TRUE;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); return TRUE;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); return TRUE;
    default: return FALSE;
    }
}

// Enabled only while a visible child is active.
void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(MDIGetActive() != nullptr ? TRUE : FALSE); }

namespace {

bool IsListedChildId(UINT id)
{
    // Half-open range: kMaxListedChildren IDs starting at AFX_IDM_FIRST_MDICHILD.
    return id >= AFX_IDM_FIRST_MDICHILD && id < AFX_IDM_FIRST_MDICHILD + CMDIFrameWnd::kMaxListedChildren;
}

// The popup that holds the window commands (cascade, tile, arrange).
bool IsWindowMenu(HMENU menu)
{
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT id = ::GetMenuItemID(menu, i);
        // Any item whose ID lies in the range ID_WINDOW_NEW to ID_WINDOW_SPLIT marks the popup as
        // the Window menu.
        if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_SPLIT) return true;
    }
    return false;
}

}  // namespace

LRESULT CMDIFrameWnd::OnInitMenuPopupMdi(WPARAM wParam, LPARAM lParam)
{
    const HMENU menu = HMENU::FromValue(static_cast<std::uint64_t>(wParam));
    // A nonzero high word of lParam marks the system menu, which is left alone.
    if (::IsMenu(menu) && !HIWORD(lParam) && IsWindowMenu(menu)) {
        // The list of the last opening goes, with the separator before it.
        int first = -1;
        // Deleting from the bottom keeps the lower positions valid; first ends at the lowest
        // deleted position.
        for (int i = ::GetMenuItemCount(menu) - 1; i >= 0; --i) {
            if (!IsListedChildId(::GetMenuItemID(menu, i))) continue;
            ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
            first = i;
        }
        const int last = ::GetMenuItemCount(menu) - 1;
        // Example: Cascade, Tile, separator, "&1 A", "&2 B" loses positions 4 and 3, so first is
        // 3. The separator at position 2 is now last and equals first - 1, so it goes too.
        if (first > 0 && first - 1 == last && (::GetMenuState(menu, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR))
            ::DeleteMenu(menu, static_cast<UINT>(last), MF_BYPOSITION);
        const std::vector<CMDIChildWnd*> children = MDIGetChildren();
        UINT n = 0;
        for (CMDIChildWnd* child : children) {
            // At most kMaxListedChildren entries, counting only visible children, with a separator
            // before the first one.
            if (n == kMaxListedChildren) break;
            if (!child->IsWindowVisible()) continue;
            if (n == 0) ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            CString title;
            child->GetWindowText(title);
            // Doubled so an ampersand in a title shows as itself and does not mark a mnemonic.
            title.Replace(u"&", u"&&");
            CString item;
            // The first nine take their number as the mnemonic, as on the original platform.
            if (n < 9) item.Format(u"&%u %s", n + 1, title.GetString());
            else item.Format(u"%u %s", n + 1, title.GetString());
            ::AppendMenuW(menu, MF_STRING, AFX_IDM_FIRST_MDICHILD + n, item.GetString());
            ++n;
        }
    }
    return CFrameWnd::OnInitMenuPopupMessage(wParam, lParam);
}

// The n-th listed child: the visible children in creation order.
namespace {
CMDIChildWnd* ListedChild(const std::vector<CMDIChildWnd*>& children, UINT n)
{
    for (CMDIChildWnd* child : children) {
        if (!child->IsWindowVisible()) continue;
        // n counts down once per visible child, so n = 0 returns the first visible child and n = 2
        // the third.
        if (n-- == 0) return child;
    }
    return nullptr;
}
}  // namespace

BOOL CMDIFrameWnd::OnActivateListedChild(UINT nID)
{
    CMDIChildWnd* child = ListedChild(MDIGetChildren(), nID - AFX_IDM_FIRST_MDICHILD);
    if (!child) return FALSE;
    // A minimised child is restored before it is activated.
    if (child->IsIconic()) child->ShowWindow(SW_RESTORE);
    MDIActivate(child);
    return TRUE;
}

void CMDIFrameWnd::OnUpdateListedChild(CCmdUI* pCmdUI)
{
    CMDIChildWnd* child = ListedChild(MDIGetChildren(), pCmdUI->m_nID - AFX_IDM_FIRST_MDICHILD);
    pCmdUI->Enable(child ? TRUE : FALSE);
    // The entry for the active child is checked.
    pCmdUI->SetCheck(child && child == MDIGetActive() ? 1 : 0);
}

// ---------------------------------------------------------------- child

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_MDIACTIVATE, &CMDIChildWnd::OnMDIActivateMessage)
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;
CMDIChildWnd::~CMDIChildWnd() = default;

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCTW& cs)
{
    // The MDI child class is used by default, so the window is built by MdiChildPeer.
    if (!cs.lpszClass) cs.lpszClass = kMdiChildClassName;
    cs.style |= WS_CHILD;
    cs.dwExStyle |= WS_EX_MDICHILD;
    // Example: a 900x600 client gives 600x400, and with no parent the 600x400 basis gives 400x266.
    // The result is never below 200x150. Only the size is set; position fields are left as they
    // are.
    if (cs.cx == platform::ui::kUseDefault || cs.cx == 0) {
        // Two thirds of the MDI client by default.
        RECT client{0, 0, 600, 400};
        if (cs.hwndParent) ::GetClientRect(cs.hwndParent, &client);
        cs.cx = std::max(200, static_cast<int>(client.right * 2 / 3));
        cs.cy = std::max(150, static_cast<int>(client.bottom * 2 / 3));
    }
    return TRUE;
}

BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext)
{
    // Falls back to the main window when it is an MDI frame; without one, or before its client
    // exists, creation fails.
    CMDIFrameWnd* frame = pParentWnd ? pParentWnd : dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!frame || !frame->m_hWndMDIClient) return FALSE;
    m_strTitle = lpszWindowName ? lpszWindowName : u"";
    CWnd* client = CWnd::FromHandle(frame->m_hWndMDIClient);
    // The child's parent is the MDI client, not the frame, which is why GetMDIFrame climbs two
    // levels.
    return CreateEx(WS_EX_MDICHILD, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, client, 0, pContext);
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    CString title;
    if (title.LoadString(nIDResource)) {
        // The title is the resource string up to its first newline: "Doc\nDoc" gives "Doc", and a
        // string without a newline is used whole.
        const int nl = title.Find(u'\n');
        m_strTitle = nl < 0 ? title : title.Left(nl);
    }
    // The child shows its template's menu and keys while it is active.
    if (pContext) {
        if (auto* t = dynamic_cast<CMultiDocTemplate*>(pContext->m_pNewDocTemplate)) {
            m_hMenuShared = t->m_hMenuShared;
            m_hAccelShared = t->m_hAccelTable;
            // m_hAccelTable is also set, so the frame's PreTranslateMessage uses the template's
            // accelerators for this child.
            m_hAccelTable = t->m_hAccelTable;
        }
    }
    // Copied, so the pointer handed to Create does not point into m_strTitle, which Create
    // assigns.
    const CString windowTitle = m_strTitle;
    return Create(nullptr, windowTitle.GetString(), dwDefaultStyle | WS_CHILD, rectDefault,
                  dynamic_cast<CMDIFrameWnd*>(pParentWnd), pContext);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    // Child to MDI client to frame; null when either parent is missing or the frame is not a
    // CMDIFrameWnd.
    const HWND client = ::GetParent(m_hWnd);
    return client ? dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandle(::GetParent(client))) : nullptr;
}

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIActivate(this);
}


void CMDIChildWnd::MDIRestore()
{
    if (CMDIFrameWnd* frame = GetMDIFrame()) frame->MDIRestore(this);
}

void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    // -1 asks for a choice: a new child is maximised when another child is active and maximised,
    // and shown normally otherwise.
    if (nCmdShow == -1) {
        // A new child follows a maximised active one.
        BOOL maximized = FALSE;
        CMDIChildWnd* active = frame ? frame->MDIGetActive(&maximized) : nullptr;
        nCmdShow = active && active != this && maximized ? SW_SHOWMAXIMIZED : SW_SHOW;
    }
    // Sampled before ShowWindow changes it.
    const bool visibleThen = (GetStyle() & WS_VISIBLE) != 0;
    ShowWindow(nCmdShow);
    if (nCmdShow == SW_HIDE || !frame) return;
    // When this child was already current before MDIActivate, the client peer's repeat check sends
    // nothing, so the message below stands in for that activation.
    const bool activeThen = frame->MDIGetActive() == this;
    frame->MDIActivate(this);
    // A child that became the active one while still hidden (on its
    // creation, before its contents were built) hears of its activation
    // when it is first shown, as if it were activated only now.
    if (!visibleThen && activeThen) SendMessage(WM_MDIACTIVATE, 0, m_hWnd.ToLParam());
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* doc = GetActiveDocument();
    CString title = m_strTitle;
    if (bAddToTitle && doc && (GetStyle() & FWS_ADDTOTITLE)) {
        title = doc->GetTitle();
        // A document in several windows numbers them.
        std::vector<CFrameWnd*> frames;
        POSITION pos = doc->GetFirstViewPosition();
        // Distinct frames of the document's views, in view order.
        while (CView* view = doc->GetNextView(pos)) {
            CFrameWnd* f = view->GetParentFrame();
            if (f && std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
        }
        // Example: a document shown in two frames, this being the second, gets the title "Doc:2".
        if (frames.size() > 1) {
            const auto it = std::find(frames.begin(), frames.end(), static_cast<CFrameWnd*>(this));
            CString number;
            number.Format(u":%d", static_cast<int>(it - frames.begin()) + 1);
            title += number;
        }
    }
    CString current;
    GetWindowText(current);
    // The window text is set only when it differs, which avoids needless caption updates.
    if (current != title) SetWindowText(title.GetString());
    if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(TRUE);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg) { return CFrameWnd::PreTranslateMessage(pMsg); }

void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActive, CWnd*, HMENU hMenuAlt)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    if (!frame) return;
    if (bActive) {
        frame->OnUpdateFrameMenu(hMenuAlt ? hMenuAlt : m_hMenuShared);
    } else if (!frame->MDIGetActive()) {
        frame->OnUpdateFrameMenu(HMENU());
    }
}

LRESULT CMDIChildWnd::OnMDIActivateMessage(WPARAM wParam, LPARAM lParam)
{
    const HWND deactivated = HWND::FromWParam(wParam);
    const HWND activated = HWND::FromLParam(lParam);
    // This child is the one activated exactly when lParam holds its own handle.
    OnMDIActivate(activated == m_hWnd ? TRUE : FALSE, CWnd::FromHandle(activated), CWnd::FromHandle(deactivated));
    return 0;
}

void CMDIChildWnd::OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd*)
{
    OnUpdateFrameMenu(bActivate, pActivateWnd, HMENU());
    CView* view = GetActiveView();
    if (view && ::IsWindow(view->GetSafeHwnd())) {
        if (bActivate) {
            // The same view is passed as both the activated and the deactivated view.
            view->OnActivateView(TRUE, view, view);
        } else {
            view->OnActivateView(FALSE, view, view);
        }
    }
    if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(TRUE);
}

int CMDIChildWnd::OnCreate(LPCREATESTRUCT lpcs) { return CFrameWnd::OnCreate(lpcs); }

void CMDIChildWnd::OnDestroy()
{
    // The frame is looked up before CFrameWnd::OnDestroy runs.
    CMDIFrameWnd* frame = GetMDIFrame();
    CFrameWnd::OnDestroy();
    if (!frame) return;
    // The last child takes its menu with it; otherwise the next active
    // child puts its own in when it is activated.
    bool others = false;
    for (CMDIChildWnd* child : frame->MDIGetChildren()) {
        // Only other visible children count as remaining.
        if (child != this && child->IsWindowVisible()) others = true;
    }
    if (!others) frame->OnUpdateFrameMenu(HMENU());
    frame->OnUpdateFrameTitle(TRUE);
}
