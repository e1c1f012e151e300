/*
 * Builds and runs one MDI controller window. OnCreateClient copies the app's pending open request
 * into the frame and lays out splitters: offline, the tree sits beside the right pane; online, an
 * inner splitter stacks the tree over the status panel in the left column. The tree's initial
 * update then calls BuildWindow, which sets m_built, and ActivateFrame shows nothing until then.
 * Private messages are resent to the tree or the right pane, and commands try the right pane, then
 * the frame, then the tree. Activation changes pause the current data manager's status poll before
 * the new window takes over.
 */
#include "manager/ui/ChildFrm.h"

#include "manager/app/SimulatorHandover.h"
#include "manager/core/DataManager.h"
#include "manager/ui/LeftpaneFormView.h"
#include "manager/ui/MainFrm.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/QuorvaneApp.h"
#include "manager/ui/QuorvaneDoc.h"
#include "manager/ui/RightpaneFormView.h"
#include "manager/ui/ToolBarButtons.h"
#include "platform/core/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FreedMemory.h"
#include "platform/core/ResourceModule.h"
#include "resources/manager/resource_ids.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

namespace {

// Offline tool bar. Every button is disabled after the bar is filled, and its update handler
// enables it.
constexpr ToolBarButton kOfflineButtons[] = {
    {IDM_RESTORE_DATA, IDI_TB_RESTORE, IDS_TB_RESTORE},
    {IDM_READ_DATA, IDI_TB_READ, IDS_TB_READ},
    {IDM_TRANSPORT_DATA, IDI_TB_WRITE, IDS_TB_WRITE},
};

// Online tool bar. The connect entry must stay last, because BuildToolBar drops it by shortening
// the count unless the session has a time-out mark.
constexpr ToolBarButton kOnlineButtons[] = {
    {IDM_READ_CONTROLLER, IDI_TB_READ, IDS_TB_READ},
    {IDM_WRITE_CONTROLLER, IDI_TB_WRITE, IDS_TB_WRITE},
    {ID_SEPARATOR, 0, 0},
    {IDM_CHANGE_NODE, IDI_TB_CHANGE_NODE, IDS_TB_CHANGE_NODE},
    {ID_SEPARATOR, 0, 0},
    {IDM_IO_MONITOR, IDI_TB_IO_MONITOR, IDS_TB_IO_MONITOR},
    {IDM_STATUS_MONITOR, IDI_TB_STATUS_MONITOR, IDS_TB_STATUS_MONITOR},
    {IDM_ALARM_LIST, IDI_TB_ALARM, IDS_TB_ALARM},
    {IDM_DESKTOP_TERMINAL, IDI_TB_TERMINAL, IDS_TB_TERMINAL},
    {IDM_CONNECT, IDI_TB_CONNECT, IDS_TB_CONNECT},
};

// Default splitter sizes in pixels. kMinimum is the least size any row or column set below may
// shrink to.
constexpr int kOuterLeftWidth = 240;
constexpr int kOuterRightWidth = 400;
constexpr int kPaneHeight = 300;
constexpr int kMinimum = 10;

// Null when there is no main window or it is not a CMainFrame, so every caller checks.
CMainFrame* MainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

}  // namespace

// Link, poll and refresh messages go to the tree through OnToTree, and grid and parameter messages
// go to the right pane through OnToRightPane. Both resend the same message id with its parameters.
BEGIN_MESSAGE_MAP(CChildFrame, CMDIChildWnd)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_COMMAND(IDM_CLOSE_WINDOW, &CChildFrame::OnCloseWindow)
    ON_UPDATE_COMMAND_UI(IDM_CLOSE_WINDOW, &CChildFrame::OnUpdateCloseWindow)
    ON_MESSAGE(WM_MDIACTIVATE, &CChildFrame::OnMDIActivateMessage)
    ON_MESSAGE(UM_SUSPENDLINK, &CChildFrame::OnToTree)
    ON_MESSAGE(UM_LINKTIMEOUT, &CChildFrame::OnToTree)
    ON_MESSAGE(UM_LINKFAILED, &CChildFrame::OnToTree)
    ON_MESSAGE(UM_WRITETOCONTROLLER, &CChildFrame::OnToTree)
    ON_MESSAGE(UM_ACCESSLEVELCHANGED, &CChildFrame::OnToTree)
    ON_MESSAGE(UM_PAUSEPOLLING, &CChildFrame::OnToTree)
    ON_MESSAGE(UM_RESUMEPOLLING, &CChildFrame::OnToTree)
    ON_MESSAGE(UM_RESCANLINK, &CChildFrame::OnToTree)
    ON_MESSAGE(UM_REFRESH, &CChildFrame::OnToTree)
    ON_MESSAGE(UM_GETLINKOFWINDOW, &CChildFrame::OnToTree)
    ON_MESSAGE(UM_READFROMCONTROLLER, &CChildFrame::OnToTree)
    ON_MESSAGE(UM_MANUALPOINTCHANGED, &CChildFrame::OnToRightPane)
    ON_MESSAGE(UM_MANUALNOTIFY, &CChildFrame::OnToRightPane)
    ON_MESSAGE(UM_CELLDESCRIPTION, &CChildFrame::OnToRightPane)
    ON_MESSAGE(UM_GRIDCONTEXTMENU, &CChildFrame::OnToRightPane)
    ON_MESSAGE(UM_MANUALQUERY, &CChildFrame::OnToRightPane)
    ON_MESSAGE(UM_PARAMETERCHANGED, &CChildFrame::OnToRightPane)
    ON_MESSAGE(UM_PARAMETEREDITED, &CChildFrame::OnToRightPane)
    ON_MESSAGE(UM_QUERYCLOSE, &CChildFrame::OnQueryClose)
    ON_MESSAGE(UM_CLOSEFRAME, &CChildFrame::OnCloseFrame)
    ON_MESSAGE(UM_REBUILDTOOLBAR, &CChildFrame::OnRebuildToolBar)
    ON_MESSAGE(UM_SHOWTOOLBAR, &CChildFrame::OnShowToolBar)
    ON_MESSAGE(UM_SHOWFRAME, &CChildFrame::OnShowFrame)
END_MESSAGE_MAP()

CChildFrame::CChildFrame() = default;

// Removes the frame from the app's registry before it goes. The icon loaded in OnCreateClient
// belongs to the frame and is destroyed here.
CChildFrame::~CChildFrame()
{
    if (CQuorvaneApp* app = GetQuorvaneApp()) {
        app->Registry().Remove(this);
        // The request that is being opened must not keep a frame that is gone.
        if (app->Pending().entry.frame == this) app->Pending().entry.frame = nullptr;
    }
    if (m_icon) ::DestroyIcon(m_icon);
}

// Precondition: the app's pending request describes this window. Kind, name, port and address are
// copied from it, and IsOnline below depends on the m_kind set here.
BOOL CChildFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    CQuorvaneApp* app = GetQuorvaneApp();
    if (!app) return FALSE;
    PendingOpenRequest& request = app->Pending();
    m_kind = request.entry.kind;
    m_displayName = request.displayName;
    m_comPort = request.entry.comPort;
    m_address = request.entry.address;

    const UINT iconId = IsOnline() ? IDI_TRANSFER_CONTROLLER : IDI_OFFLINE_WINDOW;
    // A 16 x 16 icon taken from the module's own resources, set as the small caption icon
    // (WM_SETICON with 0). A failed load leaves the default icon.
    m_icon = HICON(::LoadImageW(HINSTANCE(), MAKEINTRESOURCEW(iconId), IMAGE_ICON, 16, 16, 0));
    if (m_icon) SendMessage(WM_SETICON, 0, m_icon.ToWParam());

    if (!m_outer.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST)) return FALSE;
    if (IsOnline()) {
        // The inner splitter takes the child id of the outer splitter's (0,0) pane, so it fills
        // the left column.
        if (!m_inner.CreateStatic(&m_outer, 2, 1, WS_CHILD | WS_VISIBLE, static_cast<UINT>(m_outer.IdFromRowCol(0, 0))))
            return FALSE;
        // The tree, of the template's view class, goes on top and the status panel goes below;
        // each failure aborts creation.
        if (!m_inner.CreateView(0, 0, pContext->m_pNewViewClass, CSize(kOuterLeftWidth, 180), pContext)) return FALSE;
        if (!m_inner.CreateView(1, 0, RUNTIME_CLASS(CLeftpaneFormView), CSize(kOuterLeftWidth, 100), pContext)) return FALSE;
        m_inner.SetRowInfo(0, kPaneHeight, kMinimum);
        m_inner.SetRowInfo(1, kPaneHeight, kMinimum);
        m_inner.SetColumnInfo(0, kOuterLeftWidth, kMinimum);
    } else {
        // Offline, the tree fills the left column directly, so GetTreeView looks for it in
        // m_outer.
        if (!m_outer.CreateView(0, 0, pContext->m_pNewViewClass, CSize(200, kPaneHeight), pContext)) return FALSE;
    }
    if (!m_outer.CreateView(0, 1, RUNTIME_CLASS(CRightpaneFormView), CSize(kOuterRightWidth, kPaneHeight), pContext))
        return FALSE;
    m_outer.SetColumnInfo(0, kOuterLeftWidth, kMinimum);
    m_outer.SetColumnInfo(1, kOuterRightWidth, kMinimum);
    m_outer.SetRowInfo(0, kPaneHeight, kMinimum);
    // Commands go to the tree first.
    SetActiveView(GetTreeView(), FALSE);
    BuildToolBar(false);
    // Links the request back to this frame; the destructor clears the link if the frame dies
    // first.
    request.entry.frame = this;
    return TRUE;
}

CTreeView* CChildFrame::GetTreeView() const
{
    // The tree is at (0,0) of whichever splitter forms the left column for this kind. Before the
    // splitters exist this returns null, and so do Document and Session.
    CWnd* pane = IsOnline() ? (::IsWindow(m_inner.GetSafeHwnd()) ? m_inner.GetPane(0, 0) : nullptr)
                            : (::IsWindow(m_outer.GetSafeHwnd()) ? m_outer.GetPane(0, 0) : nullptr);
    return dynamic_cast<CTreeView*>(pane);
}

CRightpaneFormView* CChildFrame::GetRightpaneFormView() const
{
    return ::IsWindow(m_outer.GetSafeHwnd()) ? dynamic_cast<CRightpaneFormView*>(m_outer.GetPane(0, 1)) : nullptr;
}

CLeftpaneFormView* CChildFrame::GetLeftpaneFormView() const
{
    if (!IsOnline() || !::IsWindow(m_inner.GetSafeHwnd())) return nullptr;
    return dynamic_cast<CLeftpaneFormView*>(m_inner.GetPane(1, 0));
}

CQuorvaneDoc* CChildFrame::Document() const
{
    CTreeView* tree = GetTreeView();
    return tree ? dynamic_cast<CQuorvaneDoc*>(tree->GetDocument()) : nullptr;
}

CControllerSession* CChildFrame::Session() const
{
    CQuorvaneDoc* doc = Document();
    return doc ? &doc->Session() : nullptr;
}

bool CChildFrame::BuildWindow()
{
    CQuorvaneApp* app = GetQuorvaneApp();
    CControllerSession* session = Session();
    if (!app || !session) return false;
    // A Build result below 1 counts as failure. m_built then stays false and the window is never
    // shown.
    if (session->Build() < 1) return false;
    const ChildWindowPlacement& placement = app->ChildPlacement();
    // A -1 on any side means no placement is remembered. Only the size is reused, at the position
    // MDI gave the window, and only above 100 in both directions. For example, a stored
    // 50,50,850,650 gives 800 x 600.
    const bool placed = placement.left != -1 && placement.top != -1 && placement.right != -1 && placement.bottom != -1;
    if (placed) {
        CRect r;
        GetWindowRect(&r);
        GetParent()->ScreenToClient(&r);
        const int width = placement.right - placement.left;
        const int height = placement.bottom - placement.top;
        if (width > 100 && height > 100) MoveWindow(r.left, r.top, width, height, FALSE);
    }
    session->SelectController(0);
    // A new window opens on its points.
    if (CRightpaneFormView* right = GetRightpaneFormView()) right->SelectPane(1);
    m_built = true;
    // The first window ever opened shows its tree and every pane whole, as
    // far as the main window has room (once shown, when its frame is known);
    // later ones keep the size of the last.
    m_sizeToWhole = !placed;
    // Tells the opener that the request produced an open window.
    app->Pending().opened = true;
    return true;
}

void CChildFrame::ActivateFrame(int nCmdShow)
{
    // A window whose contents could not be built is never shown: its opener closes it.
    if (!m_built) return;
    CQuorvaneApp* app = GetQuorvaneApp();
    // -1 is the default argument: a remembered maximised state shows maximised, and any other
    // state shows normal.
    if (nCmdShow == -1 && app) nCmdShow = app->ChildPlacement().state == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    CMDIChildWnd::ActivateFrame(nCmdShow);
    // Sizing waits for the first non-maximised show, since it measures the shown frame. A
    // maximised window keeps the flag for a later restore.
    if (m_sizeToWhole && nCmdShow != SW_SHOWMAXIMIZED) {
        m_sizeToWhole = false;
        SizeToWholeWindow();
    }
}

// Shared by all frames. It is true only while OnMDIActivateMessage waits for PausePolling to
// return.
bool CChildFrame::s_activationPause = false;

BOOL CChildFrame::PreTranslateMessage(MSG* pMsg)
{
    // While a window change waits for the status poll to stop, a double
    // click on a window's caption (maximise, restore) would start another.
    if (s_activationPause && pMsg->message == WM_NCLBUTTONDBLCLK) return TRUE;
    // Tab anywhere in the frame moves the focus to the right pane and swallows the key. Without a
    // right pane, it goes the usual way.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB) {
        if (CRightpaneFormView* right = GetRightpaneFormView()) {
            right->SetFocus();
            return TRUE;
        }
    }
    return CMDIChildWnd::PreTranslateMessage(pMsg);
}

BOOL CChildFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Pane commands ask the right pane first even when the tree is active. If the pane does not
    // handle one, normal routing continues.
    if (CRightpaneFormView::IsPaneCommand(nID))
        if (CRightpaneFormView* right = GetRightpaneFormView(); right && right->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    if (CMDIChildWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    // The tree carries the controller's commands also while a pane has the focus.
    CTreeView* tree = GetTreeView();
    // The tree is skipped when it is the active view, because the base routing has already asked
    // it.
    return tree && tree != GetActiveView() && tree->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ------------------------------------------------------------------ tool bar

void CChildFrame::BuildToolBar(bool)
{
    // The old bar and images are always torn down first, so every rebuild starts from nothing.
    m_images.DeleteImageList();
    if (m_toolBar) {
        m_toolBar->DestroyWindow();
        m_toolBar.reset();
    }
    // Only offline and serial kinds get a bar; any other kind ends with none, the old one already
    // gone.
    if (m_kind != kOpenWindowOffline && m_kind != kOpenWindowSerial) return;
    CQuorvaneApp* app = GetQuorvaneApp();
    if (!app) return;
    const bool online = m_kind == kOpenWindowSerial;
    const ToolBarButton* buttons = online ? kOnlineButtons : kOfflineButtons;
    int count = online ? static_cast<int>(std::size(kOnlineButtons)) : static_cast<int>(std::size(kOfflineButtons));
    // The connect button only after the link was lost by a time-out.
    const CControllerSession* session = Session();
    // For example, an online window without a time-out mark gets 10 entries cut to 9, dropping
    // connect.
    if (online && !(session && session->IsTimeoutMarked())) --count;
    const bool labels = app->Options().ToolBarTextLabels();
    const int size = app->Options().ToolBarIconPixels();
    m_toolBar = std::make_unique<CToolBar>();
    DWORD style = WS_CHILD | CBRS_TOP | CBRS_GRIPPER | CBRS_BORDER_BOTTOM | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
    // Tooltips are used only when the buttons carry no text labels.
    if (!labels) style |= CBRS_TOOLTIPS;
    const UINT id = online ? IDW_ONLINE_TOOLBAR : IDW_OFFLINE_TOOLBAR;
    if (!m_toolBar->CreateEx(this, TBSTYLE_FLAT, style, CRect(0, 0, 0, 0), id)) {
        m_toolBar.reset();
        return;
    }
    FillToolBar(*m_toolBar, m_images, std::span<const ToolBarButton>(buttons, static_cast<size_t>(count)), size, labels);
    // The update handlers enable what may run.
    for (int i = 0; i < count; ++i)
        if (buttons[i].command != ID_SEPARATOR)
            m_toolBar->GetToolBarCtrl().EnableButton(static_cast<int>(buttons[i].command), FALSE);
    EnableDocking(CBRS_ALIGN_ANY);
    m_toolBar->EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(m_toolBar.get());
    CMainFrame* main = MainFrame();
    // The new bar follows the main frame's tool bar visibility and is shown or hidden without
    // delay.
    ShowControlBar(m_toolBar.get(), main && main->IsToolBarVisible() ? TRUE : FALSE, FALSE);
    RecalcLayout();
}

LRESULT CChildFrame::OnRebuildToolBar(WPARAM wParam, LPARAM)
{
    BuildToolBar(wParam != 0);
    return 0;
}

LRESULT CChildFrame::OnShowToolBar(WPARAM wParam, LPARAM)
{
    // Any wParam other than SW_SHOW hides the bar. The layout is recalculated even when there is
    // no bar.
    if (m_toolBar) ShowControlBar(m_toolBar.get(), wParam == SW_SHOW ? TRUE : FALSE, FALSE);
    RecalcLayout();
    return 0;
}

LRESULT CChildFrame::OnShowFrame(WPARAM wParam, LPARAM)
{
    ShowWindow(static_cast<int>(wParam));
    return 0;
}

// ------------------------------------------------------------------ messages

LRESULT CChildFrame::OnToTree(WPARAM wParam, LPARAM lParam)
{
    CTreeView* tree = GetTreeView();
    if (!tree) return 0;
    // The handler is reached for several message ids, so the id actually received is resent
    // synchronously and the tree's result is returned. Without a tree the result is 0.
    const MSG* current = GetCurrentMessage();
    return tree->SendMessage(current ? current->message : 0, wParam, lParam);
}

LRESULT CChildFrame::OnToRightPane(WPARAM wParam, LPARAM lParam)
{
    CRightpaneFormView* right = GetRightpaneFormView();
    const MSG* current = GetCurrentMessage();
    // Returns 0 when there is no right pane or no current message.
    return right && current ? right->SendMessage(current->message, wParam, lParam) : 0;
}

// Nonzero vetoes the close. The window the simulator is running on always refuses, with a warning.
// An unbuilt window or one without a session never vetoes. Otherwise the session decides, given
// whether wParam is 1.
LRESULT CChildFrame::OnQueryClose(WPARAM wParam, LPARAM)
{
    CQuorvaneApp* app = GetQuorvaneApp();
    if (app && app->Simulator().RunningFrame() == this) {
        ShowMessage(IDS_SIM_WINDOW_BUSY, MB_OK | MB_ICONWARNING);
        return 1;
    }
    CControllerSession* session = Session();
    if (!m_built || !session) return 0;
    return session->MayClose(wParam == 1);
}

LRESULT CChildFrame::OnCloseFrame(WPARAM, LPARAM)
{
    // Closes without UM_QUERYCLOSE and without remembering the placement. A CMainFrame::BusyScope
    // is held on the main frame across the close.
    CMainFrame* main = MainFrame();
    std::optional<CMainFrame::BusyScope> busy;
    if (main) busy.emplace(*main);
    CMDIChildWnd::OnClose();
    return 0;
}

void CChildFrame::RememberPlacement()
{
    CQuorvaneApp* app = GetQuorvaneApp();
    // The restored rectangle is stored with the show state, so a maximised window still records
    // the size it restores to.
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (!app || !GetWindowPlacement(&wp)) return;
    app->ChildPlacement() = ChildWindowPlacement{static_cast<int>(wp.showCmd), wp.rcNormalPosition.left,
                                                 wp.rcNormalPosition.top, wp.rcNormalPosition.right,
                                                 wp.rcNormalPosition.bottom};
    app->SaveChildWindowPlacement();
}

void CChildFrame::OnClose()
{
    CMainFrame* main = MainFrame();
    // Closing is ignored while the main frame is not idle; OnUpdateCloseWindow greys the command
    // under the same test.
    if (main && !main->IsIdle()) return;
    std::optional<CMainFrame::BusyScope> busy;
    if (main) busy.emplace(*main);
    // Only built windows are queried. A window whose build failed closes without asking and still
    // records its placement.
    if (m_built && SendMessage(UM_QUERYCLOSE, 0) != 0) return;
    // The placement is kept only for a window that really closes.
    RememberPlacement();
    CMDIChildWnd::OnClose();
}

void CChildFrame::OnCloseWindow() { SendMessage(WM_CLOSE); }

void CChildFrame::OnUpdateCloseWindow(CCmdUI* pCmdUI)
{
    CMainFrame* main = MainFrame();
    pCmdUI->Enable(!main || main->IsIdle() ? TRUE : FALSE);
}

LRESULT CChildFrame::OnMDIActivateMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CMDIChildWnd::OnMDIActivateMessage(wParam, lParam);
    // lParam is the window gaining activation and wParam the one losing it.
    const HWND gaining = HWND::FromLParam(lParam);
    const bool active = gaining == m_hWnd;
    CDataManager* current = CDataManager::GetCurrent();
    if (!active && current) {
        // The window that takes over waits, out of the user's reach, until
        // the poll of this one has ended its cycle: the two never share the
        // status poll, and no click starts a command on a line still polled.
        s_activationPause = true;
        // Only a gaining window that was enabled is disabled, and it is re-enabled only if it
        // still exists after the wait.
        const bool disable = gaining && ::IsWindow(gaining) && ::IsWindowEnabled(gaining);
        if (disable) ::EnableWindow(gaining, FALSE);
        current->PausePolling();
        if (disable && ::IsWindow(gaining)) ::EnableWindow(gaining, TRUE);
        s_activationPause = false;
    } else if (active && current) {
        const HWND losing = HWND::FromWParam(wParam);
        // On the gaining side, the losing window is re-enabled if it was left disabled.
        if (losing && ::IsWindow(losing) && !::IsWindowEnabled(losing)) ::EnableWindow(losing, TRUE);
    }
    // Until BuildWindow has run, activation never makes the session's data manager current.
    if (active && m_built) {
        if (CControllerSession* session = Session()) {
            // The controller windows name the controller as the tree's first item does.
            session->DataManager().MakeCurrent(session->ControllerTitle(), TRUE);
            session->Refresh();
        }
        if (CMainFrame* main = MainFrame()) main->AdjustMenuForAccess();
    }
    return result;
}

void CChildFrame::OnDestroy()
{
    if (m_toolBar) {
        m_toolBar->DestroyWindow();
        m_toolBar.reset();
    }
    CMDIChildWnd::OnDestroy();
    // A window's memory is freed without the heap growing: no idle round
    // would count it a burst.
    platform::ReleaseFreedMemoryWhenQuiet();
}

void CChildFrame::OnSize(UINT nType, int cx, int cy)
{
    CMDIChildWnd::OnSize(nType, cx, cy);
    // Every resize refits the status panel; offline windows return at once there.
    FitStatusPanel();
}

void CChildFrame::OnGetMinMaxInfo(MINMAXINFO* info)
{
    CMDIChildWnd::OnGetMinMaxInfo(info);
    // An online window is used through its manual panel: arranged, it keeps
    // the panel's buttons in view beside the tree.
    int width = kUsableWidth;
    // With a manual panel, the minimum grows to the frame width that shows the panel whole. Before
    // the build, FrameWidthFor gives 0 and the max keeps kUsableWidth.
    if (CRightpaneFormView* right = GetRightpaneFormView(); right && right->PointTable().Manual())
        width = std::max(width, FrameWidthFor(right->PointTable().MinimumSize().cx));
    info->ptMinTrackSize = POINT{width, kUsableHeight};
}

void CChildFrame::SizeToWholeWindow()
{
    // For example, a whole size of 900 x 700 in a client area of 800 x 600, with the window at
    // 100,50, gives 800 x 600 at max(0, min(100, 0)) = 0 and max(0, min(50, 0)) = 0.
    const CSize whole = WholeSize();
    CWnd* client = GetParent();
    // A zero whole size (not yet built) or no parent leaves the window as it is.
    if (whole.cx <= 0 || whole.cy <= 0 || !client) return;
    CRect room;
    client->GetClientRect(&room);
    CRect r;
    GetWindowRect(&r);
    client->ScreenToClient(&r);
    const int width = std::min(static_cast<int>(whole.cx), room.Width());
    const int height = std::min(static_cast<int>(whole.cy), room.Height());
    const int left = std::max(0, std::min(static_cast<int>(r.left), room.Width() - width));
    const int top = std::max(0, std::min(static_cast<int>(r.top), room.Height() - height));
    MoveWindow(left, top, width, height, FALSE);
}

namespace {
// The view's own edge around a pane.
constexpr int kViewEdge = 4;
}  // namespace

// Returns 0 before the build or while the outer splitter has no window.
int CChildFrame::FrameWidthFor(int paneWidth)
{
    if (!m_built || !::IsWindow(m_outer.GetSafeHwnd())) return 0;
    // What the frame adds around its splitter: borders.
    CRect frame;
    GetWindowRect(&frame);
    CRect splitter;
    m_outer.GetWindowRect(&splitter);
    int treeWidth = 0;
    int minimum = 0;
    m_outer.GetColumnInfo(0, treeWidth, minimum);
    // For example, a frame 1000 wide around a splitter 980 wide, a tree column of 240 and a pane
    // of 500 give 20 + 240 + gap + 500 + 4.
    return frame.Width() - splitter.Width() + treeWidth + CSplitterWnd::kSplitterGap + paneWidth + kViewEdge;
}

CSize CChildFrame::WholeSize()
{
    CRightpaneFormView* right = GetRightpaneFormView();
    if (!m_built || !right || !::IsWindow(m_outer.GetSafeHwnd())) return CSize(0, 0);
    // What the frame adds around its splitter: borders, caption, tool bar.
    CRect frame;
    GetWindowRect(&frame);
    CRect splitter;
    m_outer.GetWindowRect(&splitter);
    // What the live frame adds in height: caption, borders and tool bar.
    const int aroundY = frame.Height() - splitter.Height();
    const CSize panes = right->LargestPaneMinimum();
    int columnHeight = panes.cy + kViewEdge;
    if (CLeftpaneFormView* left = GetLeftpaneFormView()) {
        // The status panel whole, with a tree of a useful height above it.
        constexpr int kTreeUseful = 200;
        // For example, a panel 400 high needs 400 + 4 + gap + 200, which wins if it exceeds the
        // tallest pane plus 4.
        columnHeight = std::max(columnHeight, left->PanelHeight() + kViewEdge + CSplitterWnd::kSplitterGap + kTreeUseful);
    }
    return CSize(FrameWidthFor(panes.cx), aroundY + columnHeight);
}

void CChildFrame::FitStatusPanel()
{
    CLeftpaneFormView* left = GetLeftpaneFormView();
    if (!left || left->PanelHeight() <= 0 || !::IsWindow(m_inner.GetSafeHwnd())) return;
    int width = 0;
    int minimum = 0;
    m_outer.GetColumnInfo(0, width, minimum);
    // Widens the left column to the panel's width plus its edge, and never narrows it.
    if (width < left->PanelWidth() + kViewEdge) {
        m_outer.SetColumnInfo(0, left->PanelWidth() + kViewEdge, kMinimum);
        m_outer.RecalcLayout();
    }
    CRect inner;
    m_inner.GetClientRect(&inner);
    constexpr int kTreeMinimum = 60;
    // For example, an inner height of 600 with a panel of 400 gives the tree 600 - 400 - 4 - gap.
    // It never drops below 60, so in a short window the panel is cut instead.
    const int treeHeight =
        std::max(kTreeMinimum, inner.Height() - left->PanelHeight() - kViewEdge - CSplitterWnd::kSplitterGap);
    m_inner.SetRowInfo(0, treeHeight, kMinimum);
    m_inner.RecalcLayout();
}
