/*
 * The manager's main MDI frame: it builds the status bar and a tool bar it can rebuild, places the
 * window from stored or computed bounds, and routes the commands that open controller windows, run
 * modal controller dialogs and close child windows. Two pieces of shared state gate those
 * commands. m_busy is counted by BusyScope; while it is nonzero IsIdle is false and the system
 * Close item is greyed. m_modal is set around modal controller dialogs, and the update handlers
 * then disable the transport, options and watcher commands. On close, every child window is closed
 * first, and only then are the placements, settings and bar state saved.
 */
#include "manager/ui/MainFrm.h"

#include "manager/app/AccessLevel.h"
#include "manager/app/FilePathRules.h"
#include "manager/app/SimulatorHandover.h"
#include "manager/core/DataManager.h"
#include "manager/core/FileFaultText.h"
#include "controller/SharedText.h"
#include "manager/ui/ChildFrm.h"
#include "manager/ui/DlgOnlineConnectAddnew.h"
#include "manager/ui/HelpOpener.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/QuorvaneApp.h"
#include "manager/ui/ToolBarButtons.h"
#include "manager/ui/WindowAids.h"
#include "platform/core/CmdUI.h"
#include "platform/core/File.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/Shell.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FrameIds.h"
#include "platform/ui/Menu.h"
#include "platform/core/ResourceModule.h"
#include "resources/manager/resource_ids.h"
#include "manager/app/AlarmHistory.h"
#include "manager/dialogs/DlgSmallDialogs.h"
#include "manager/ui/FrameDialogs.h"
#include "tools/dialogs/KXContInitDlg.h"
#include "tools/trace/KXWatcherDlg.h"
#include "tools/trace/TraceSetupDlg.h"

// Pairs with DECLARE_DYNCREATE in the header so the framework can create the frame from its
// runtime class.
IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

namespace {

constexpr UINT kStatusBarId = 59393;
// The registry section under which SaveBarState and LoadBarState keep the dock layout;
// BuildToolBar and OnClose must both use this same key.
constexpr char16_t kToolBarPlacement[] = u"ToolBarPlacement";
// OnPowerBroadcast suspends the controller links only when WM_POWERBROADCAST carries this wParam
// value.
constexpr UINT kPbtApmSuspend = 4;

// The main bar's buttons in display order; ID_SEPARATOR entries have no icon or text and make the
// gaps. BuildToolBar gives the button at index 2 (IDM_OPEN_DATA) its drop-down arrow, so
// reordering these entries moves that arrow to another button.
constexpr ToolBarButton kMainButtons[] = {
    {IDM_NEW_ONLINE, IDI_TB_NEW_ONLINE, IDS_TB_NEW_ONLINE},
    {IDM_NEW_OFFLINE, IDI_TB_NEW_OFFLINE, IDS_TB_NEW_OFFLINE},
    {IDM_OPEN_DATA, IDI_TB_OPEN, IDS_TB_OPEN},
    {IDM_SAVE_DATA, IDI_TB_SAVE, IDS_TB_SAVE},
    {ID_SEPARATOR, 0, 0},
    {ID_FILE_PRINT, IDI_TB_PRINT, IDS_TB_PRINT},
    {ID_FILE_PRINT_PREVIEW, IDI_TB_PREVIEW, IDS_TB_PREVIEW},
    {ID_SEPARATOR, 0, 0},
    {ID_EDIT_CUT, IDI_TB_CUT, IDS_TB_CUT},
    {ID_EDIT_COPY, IDI_TB_COPY, IDS_TB_COPY},
    {ID_EDIT_PASTE, IDI_TB_PASTE, IDS_TB_PASTE},
};

// Every handler below reaches the application object through this reference.
CQuorvaneApp& App() { return *GetQuorvaneApp(); }

// The popup of a menu that holds the command, or null.
HMENU PopupWith(HMENU menu, UINT command, int& position)
{
    // Searches one level deep only: the direct items of each top-level popup. The first match
    // wins, and position is written only when a match is found.
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        const HMENU sub = ::GetSubMenu(menu, i);
        if (!sub) continue;
        for (int j = 0; j < ::GetMenuItemCount(sub); ++j) {
            // GetMenuItemID yields -1 for items that open a submenu, so nested popups never match
            // a command id.
            if (::GetMenuItemID(sub, j) == command) {
                position = j;
                return sub;
            }
        }
    }
    // Null when no popup holds the command; the caller's position is then left as it was.
    return HMENU();
}

}  // namespace

// Several commands share update handlers. OnUpdateIdleCommand greys a command while the frame is
// busy, OnUpdateTransport greys it while a modal dialog runs (IDM_OPTIONS uses this one too), and
// OnUpdateAlways keeps a command enabled. The ON_COMMAND_EX handlers return TRUE to end further
// command routing.
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_COMMAND(IDM_NEW_ONLINE, &CMainFrame::OnNewOnline)
    ON_COMMAND(IDM_OPEN_DATA, &CMainFrame::OnOpenData)
    ON_UPDATE_COMMAND_UI(IDM_NEW_ONLINE, &CMainFrame::OnUpdateIdleCommand)
    ON_UPDATE_COMMAND_UI(IDM_OPEN_DATA, &CMainFrame::OnUpdateIdleCommand)
    ON_COMMAND(ID_VIEW_TOOLBAR, &CMainFrame::OnViewToolBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, &CMainFrame::OnUpdateViewToolBar)
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, &CFrameWnd::OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateControlBarMenu)
    ON_COMMAND_EX_RANGE(IDM_ICON_16, IDM_TEXT_LABELS, &CMainFrame::OnToolBarStyle)
    ON_UPDATE_COMMAND_UI_RANGE(IDM_ICON_16, IDM_TEXT_LABELS, &CMainFrame::OnUpdateToolBarStyle)
    ON_COMMAND_EX(IDM_RESET_TOOLBAR, &CMainFrame::OnToolBarStyle)
    ON_COMMAND(ID_APP_ABOUT, &CMainFrame::OnAbout)
    ON_COMMAND(IDM_CLOSE_ALL, &CMainFrame::OnCloseAll)
    ON_UPDATE_COMMAND_UI(IDM_CLOSE_ALL, &CMainFrame::OnUpdateIdleCommand)
    ON_COMMAND_EX(IDM_MINIMIZE_ALL, &CMainFrame::OnShowAll)
    ON_COMMAND_EX(IDM_RESTORE_ALL, &CMainFrame::OnShowAll)
    ON_COMMAND_EX(IDM_MINIMIZE_MONITORS, &CMainFrame::OnShowMonitors)
    ON_COMMAND_EX(IDM_RESTORE_MONITORS, &CMainFrame::OnShowMonitors)
    ON_COMMAND(IDM_SIMULATOR, &CMainFrame::OnSimulator)
    ON_UPDATE_COMMAND_UI(IDM_SIMULATOR, &CMainFrame::OnUpdateAlways)
    ON_COMMAND(IDM_HELP_CONTENTS, &CMainFrame::OnHelpContents)
    ON_COMMAND(ID_HELP, &CMainFrame::OnHelpContents)
    ON_COMMAND(IDM_CONTROLLER_INIT, &CMainFrame::OnControllerInit)
    ON_UPDATE_COMMAND_UI(IDM_CONTROLLER_INIT, &CMainFrame::OnUpdateAlways)
    ON_COMMAND(IDM_WATCHER, &CMainFrame::OnWatcher)
    ON_COMMAND(IDM_ACCESS_CODE, &CMainFrame::OnAccessPassword)
    ON_UPDATE_COMMAND_UI(IDM_ACCESS_CODE, &CMainFrame::OnUpdateAlways)
    ON_UPDATE_COMMAND_UI(IDM_WATCHER, &CMainFrame::OnUpdateWatcher)
    ON_COMMAND(IDM_NOTHING, &CMainFrame::OnNothing)
    ON_COMMAND(IDM_NEW_OFFLINE, &CMainFrame::OnNewOffline)
    ON_UPDATE_COMMAND_UI(IDM_NEW_OFFLINE, &CMainFrame::OnUpdateIdleCommand)
    ON_COMMAND(IDM_TRANSPORT_FROM, &CMainFrame::OnTransportFrom)
    ON_COMMAND(IDM_TRANSPORT_TO, &CMainFrame::OnTransportTo)
    ON_COMMAND(IDM_ALARM_TRANSPORT, &CMainFrame::OnAlarmTransport)
    ON_COMMAND(IDM_GLOBAL_TRANSPORT, &CMainFrame::OnGlobalTransport)
    ON_COMMAND(IDM_GENERATION_TRANSPORT, &CMainFrame::OnGenerationTransport)
    ON_UPDATE_COMMAND_UI(IDM_TRANSPORT_FROM, &CMainFrame::OnUpdateTransport)
    ON_UPDATE_COMMAND_UI(IDM_TRANSPORT_TO, &CMainFrame::OnUpdateTransport)
    ON_UPDATE_COMMAND_UI(IDM_ALARM_TRANSPORT, &CMainFrame::OnUpdateTransport)
    ON_UPDATE_COMMAND_UI(IDM_GLOBAL_TRANSPORT, &CMainFrame::OnUpdateTransport)
    ON_UPDATE_COMMAND_UI(IDM_GENERATION_TRANSPORT, &CMainFrame::OnUpdateTransport)
    ON_COMMAND(IDM_ALARM_FILE, &CMainFrame::OnAlarmFile)
    ON_UPDATE_COMMAND_UI(IDM_ALARM_FILE, &CMainFrame::OnUpdateIdleCommand)
    ON_COMMAND(IDM_OPTIONS, &CMainFrame::OnOptions)
    ON_UPDATE_COMMAND_UI(IDM_OPTIONS, &CMainFrame::OnUpdateTransport)
    ON_MESSAGE(UM_SHOWLAUNCHER, &CMainFrame::OnShowLauncher)
    ON_NOTIFY(TBN_DROPDOWN, AFX_IDW_TOOLBAR, &CMainFrame::OnOpenDropDown)
    ON_MESSAGE(WM_POWERBROADCAST, &CMainFrame::OnPowerBroadcast)
    ON_MESSAGE(UM_OPENHANDEDFILE, &CMainFrame::OnOpenHandedFile)
    ON_MESSAGE(UM_ACCESSLEVELCHANGED, &CMainFrame::OnAccessLevelChanged)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

// Only the first scope, taking the count from 0 to 1, greys Close. A nested scope takes it from 1
// to 2 and leaves the menu alone.
CMainFrame::BusyScope::BusyScope(CMainFrame& frame) : m_frame(frame)
{
    if (m_frame.m_busy++ == 0) m_frame.EnableSystemClose(false);
}

CMainFrame::BusyScope::~BusyScope()
{
    // Only the last scope to end, taking the count from 1 to 0, enables Close again. The IsWindow
    // check skips the menu when the frame's window no longer exists.
    if (--m_frame.m_busy == 0 && ::IsWindow(m_frame.GetSafeHwnd())) m_frame.EnableSystemClose(true);
}

template <class Run>
void CMainFrame::RunControllerDialog(Run run)
{
    {
        // The inner braces end the polling pause before AfterModalDialog, so the refresh runs with
        // polling resumed. While run() executes, m_modal makes the update handlers grey the other
        // modal commands.
        CPollingPause pause;
        m_modal = true;
        run();
        m_modal = false;
    }
    AfterModalDialog();
}

void CMainFrame::EnableSystemClose(bool enable)
{
    // Does nothing when the frame has no system menu; MF_GRAYED also dims the title bar's close
    // button.
    if (CMenu* system = GetSystemMenu(FALSE)) system->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs)
{
    // Lets the frame receive WM_DROPFILES, which reaches OnDropFiles.
    cs.dwExStyle |= WS_EX_ACCEPTFILES;
    return CMDIFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    // The base class creates the MDI client area; if that fails, the -1 makes window creation
    // fail.
    if (CMDIFrameWnd::OnCreate(lpcs) == -1) return -1;
    // The leading ID_SEPARATOR is the stretching message pane; the other three panes show the
    // key-lock states.
    static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    if (!m_statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, kStatusBarId) ||
        !m_statusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return -1;

    CacheSystemColors();
    CQuorvaneApp& app = App();
    // Settings must be loaded here, before the placement and tool bar options below are read.
    app.LoadSettings();
    const AppOptions& options = app.Options();
    bool restored = false;
    if (options.RestorePlacement()) {
        const StoredWindowPlacement stored = options.WindowPlacement();
        // A length of zero marks that no placement was stored, for example on the first run;
        // OnClose writes the struct's size into this field.
        if (stored.length != 0) {
            const RECT& r = stored.normalPosition;
            // A stored rectangle must be over 100 pixels in both width and height. For example, 80
            // by 600 is rejected and PlaceForFirstStart is used instead.
            if (r.right - r.left > 100 && r.bottom - r.top > 100) {
                restored = true;
                // The frame's rectangle as it was at the last end; the window
                // is shown later with the program's show command.
                WINDOWPLACEMENT wp{};
                wp.length = sizeof(wp);
                // SW_HIDE sets the bounds without showing the window yet.
                wp.showCmd = SW_HIDE;
                wp.rcNormalPosition = r;
                SetWindowPlacement(&wp);
            }
            // The maximized state goes through app.m_nCmdShow, so the later show maximizes the
            // frame. This applies even when the rectangle itself was rejected.
            if (stored.showCommand == SW_SHOWMAXIMIZED) app.m_nCmdShow = SW_SHOWMAXIMIZED;
        }
    }
    if (!restored) PlaceForFirstStart();
    EnableDocking(CBRS_ALIGN_ANY);
    // This must come after EnableDocking because BuildToolBar docks the bar; false lets the saved
    // bar layout be loaded.
    BuildToolBar(false);
    // The menus exist by now, so the controller-initialisation item can be set by the current
    // access level.
    AdjustMenuForAccess();
    *app.ReadyFlag() = 1;
    return 0;
}

void CMainFrame::PlaceForFirstStart()
{
    // Room for a controller window with its tree and every pane whole: the
    // screen's work area, up to a size that leaves larger screens some desk.
    constexpr int kMostWidth = 1440;
    constexpr int kMostHeight = 1080;
    MONITORINFO info{};
    // Uses the monitor holding the window, or the primary one. If the monitor query fails, the
    // window keeps the bounds it was created with.
    if (!::GetMonitorInfoW(::MonitorFromWindow(GetSafeHwnd(), MONITOR_DEFAULTTOPRIMARY), &info)) return;
    const RECT& work = info.rcWork;
    // For example, a 1920 by 1040 work area gives 1440 by 1040, and a 1280 by 680 one gives the
    // whole area.
    const int width = std::min(kMostWidth, static_cast<int>(work.right - work.left));
    const int height = std::min(kMostHeight, static_cast<int>(work.bottom - work.top));
    // As a placement: the size is the frame's, once the window manager has framed it.
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    wp.showCmd = SW_HIDE;
    // Centres the window in the work area: with a 1920 wide area and a 1440 wide window, left is
    // work.left plus 240.
    wp.rcNormalPosition.left = work.left + (work.right - work.left - width) / 2;
    wp.rcNormalPosition.top = work.top + (work.bottom - work.top - height) / 2;
    wp.rcNormalPosition.right = wp.rcNormalPosition.left + width;
    wp.rcNormalPosition.bottom = wp.rcNormalPosition.top + height;
    SetWindowPlacement(&wp);
}

void CMainFrame::BuildToolBar(bool reset)
{
    CQuorvaneApp& app = App();
    // The list is emptied first because FillToolBar fills it again for the new icon size.
    m_images.DeleteImageList();
    if (m_toolBar) {
        // The layout is saved before the bar is destroyed so the rebuilt bar is put back where it
        // was. A reset skips both this save and the load below, so the bar returns to its default
        // dock.
        if (!reset) SaveBarState(kToolBarPlacement);
        m_toolBar->DestroyWindow();
        m_toolBar.reset();
    }
    const bool labels = app.Options().ToolBarTextLabels();
    const int size = app.Options().ToolBarIconPixels();
    m_toolBar = std::make_unique<CToolBar>();
    DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_BORDER_BOTTOM | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
    // Tooltips are added only when buttons have no text labels, since labels already show the
    // text.
    if (!labels) style |= CBRS_TOOLTIPS;
    // On failure the frame keeps no tool bar; IsToolBarVisible and the view commands handle the
    // null.
    if (!m_toolBar->CreateEx(this, TBSTYLE_FLAT, style)) {
        m_toolBar.reset();
        return;
    }
    FillToolBar(*m_toolBar, m_images, kMainButtons, size, labels);
    m_toolBar->GetToolBarCtrl().SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
    // Index 2 is the IDM_OPEN_DATA entry of kMainButtons, whose arrow OnOpenDropDown answers.
    m_toolBar->SetButtonStyle(2, m_toolBar->GetButtonStyle(2) | TBSTYLE_DROPDOWN);
    // The frame's title names the bar when it floats.
    m_toolBar->SetWindowText(GetTitle());
    m_toolBar->EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(m_toolBar.get());
    if (app.Options().RestorePlacement() && !reset) LoadBarState(kToolBarPlacement);
    RecalcLayout();
    // Every descendant rebuilds its own bar; wParam is 1 only for a reset.
    SendMessageToDescendants(UM_REBUILDTOOLBAR, reset ? 1 : 0, 0, TRUE, TRUE);
}

bool CMainFrame::IsToolBarVisible() const
{
    // False when there is no bar, when its window is gone, or when it is hidden.
    return m_toolBar && ::IsWindow(m_toolBar->GetSafeHwnd()) && (m_toolBar->GetStyle() & WS_VISIBLE);
}

CChildFrame* CMainFrame::ActiveChild() const { return dynamic_cast<CChildFrame*>(MDIGetActive()); }

void CMainFrame::AdjustMenuForAccess()
{
    // The three menus are the bar currently shown, the frame's default menu and the template's
    // shared menu used while a child is active. Each is edited so the item agrees with the access
    // level whichever menu is shown.
    HMENU menus[] = {::GetMenu(GetSafeHwnd()), m_hMenuDefault,
                     App().Template() ? App().Template()->m_hMenuShared : HMENU()};
    const bool wanted = ShowsControllerInitItem(App().GetAccessLevel());
    for (HMENU menu : menus) {
        if (!menu) continue;
        int position = 0;
        // The generation-transport item is removed from every menu on every call, whatever the
        // access level; later calls simply find nothing to remove.
        if (HMENU popup = PopupWith(menu, IDM_GENERATION_TRANSPORT, position)) ::DeleteMenu(popup, position, MF_BYPOSITION);
        // Menus without the simulator item are left as they are.
        HMENU popup = PopupWith(menu, IDM_SIMULATOR, position);
        if (!popup) continue;
        int existing = 0;
        // present is true if the item lies anywhere in this menu.
        const bool present = PopupWith(menu, IDM_CONTROLLER_INIT, existing) != HMENU();
        if (wanted && !present) {
            int options = 0;
            // The item is inserted only when Options sits in the simulator's popup: a separator
            // goes right after Options, then the item. With Options at 4, the separator goes to 5
            // and the item to 6.
            if (PopupWith(menu, IDM_OPTIONS, options) == popup) {
                ::InsertMenuW(popup, options + 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
                ::InsertMenuW(popup, options + 2, MF_BYPOSITION | MF_STRING, IDM_CONTROLLER_INIT,
                              LoadFrameText(IDS_CONTROLLER_INIT_ITEM).GetString());
            }
        } else if (!wanted && present) {
            ::DeleteMenu(popup, existing, MF_BYPOSITION);
            // The separator put in before it.
            if (existing > 0 && ::GetMenuItemID(popup, existing - 1) == 0) ::DeleteMenu(popup, existing - 1, MF_BYPOSITION);
        }
    }
    // Redraws the menu bar so the edits show at once.
    DrawMenuBar();
}

// ------------------------------------------------------------------ close

bool CMainFrame::CloseAllChildren(WPARAM doNotAsk)
{
    // Takes the active child on each pass; closing one makes another active, until none is left.
    while (CMDIChildWnd* child = MDIGetActive()) {
        const HWND hwnd = child->GetSafeHwnd();
        // A nonzero reply to UM_QUERYCLOSE is a refusal. The loop stops, and this and the
        // remaining windows stay open.
        if (child->SendMessage(UM_QUERYCLOSE, doNotAsk) != 0) return false;
        child->SendMessage(UM_CLOSEFRAME, 1);
        // A frame that stayed (it was not ours to close) ends the loop.
        if (::IsWindow(hwnd)) return false;
    }
    // Also true when there were no children to begin with.
    return true;
}

void CMainFrame::OnClose()
{
    // Ignored while busy, so closing cannot cut into an open or close command already running.
    if (!IsIdle()) return;
    CQuorvaneApp& app = App();
    // The active child's placement is taken now because it is gone once the children close. It is
    // stored only if every child closes.
    std::optional<ChildWindowPlacement> noted;
    if (CMDIChildWnd* child = MDIGetActive()) {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof(wp);
        if (child->GetWindowPlacement(&wp)) {
            noted = ChildWindowPlacement{static_cast<int>(wp.showCmd), wp.rcNormalPosition.left, wp.rcNormalPosition.top,
                                         wp.rcNormalPosition.right, wp.rcNormalPosition.bottom};
        }
    }
    {
        BusyScope busy(*this);
        // The high bit of GetKeyState is set while Ctrl is held down.
        const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
        // If any child refuses, the frame stays open and nothing below is saved.
        if (!CloseAllChildren(ClosesWithoutAsking(app.GetAccessLevel(), ctrl) ? 1 : 0)) return;
    }
    if (noted) app.ChildPlacement() = *noted;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (GetWindowPlacement(&wp)) {
        StoredWindowPlacement stored;
        // Writing the size makes the length nonzero, which OnCreate takes as proof that a
        // placement was stored.
        stored.length = static_cast<std::int32_t>(sizeof(StoredWindowPlacement));
        stored.flags = static_cast<std::int32_t>(wp.flags);
        stored.showCommand = static_cast<std::int32_t>(wp.showCmd);
        stored.minPosition = wp.ptMinPosition;
        stored.maxPosition = wp.ptMaxPosition;
        stored.normalPosition = wp.rcNormalPosition;
        app.Options().SetWindowPlacement(stored);
    }
    // Settings and bar state are saved before the base OnClose destroys the window.
    app.SaveSettings();
    SaveBarState(kToolBarPlacement);
    CMDIFrameWnd::OnClose();
}

void CMainFrame::OnCloseAll()
{
    if (!IsIdle()) return;
    BusyScope busy(*this);
    const bool ctrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    CloseAllChildren(ClosesWithoutAsking(App().GetAccessLevel(), ctrl) ? 1 : 0);
}

BOOL CMainFrame::OnShowAll(UINT nID)
{
    // Each descendant receives UM_SHOWFRAME with SW_MINIMIZE or SW_RESTORE as its wParam.
    SendMessageToDescendants(UM_SHOWFRAME, nID == IDM_MINIMIZE_ALL ? SW_MINIMIZE : SW_RESTORE, 0, TRUE, TRUE);
    return TRUE;
}

BOOL CMainFrame::OnShowMonitors(UINT nID)
{
    // Passes true to minimize the monitors and false to restore them.
    CDataManager::ShowMonitorsMinimized(nID == IDM_MINIMIZE_MONITORS);
    return TRUE;
}

// ------------------------------------------------------------------ opening

void CMainFrame::OnUpdateIdleCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(IsIdle() ? TRUE : FALSE); }

void CMainFrame::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CMainFrame::OnNewOnline()
{
    if (!IsIdle()) return;
    BusyScope busy(*this);
    CQuorvaneApp& app = App();
    int port = 0;
    CString name;
    {
        // The dialog may change the port's settings; they are kept when the
        // port object goes.
        CCommManager link;
        // The link is initialised before the dialog is given it.
        link.Initialize();
        CDlgOnlineConnectAddnew dlg(this);
        dlg.SetName(app.MakeNewWindowName(kOpenWindowSerial));
        // Prefills the last port chosen, which is 0 before the first successful connect.
        dlg.SetComPort(static_cast<WORD>(m_lastComPort));
        dlg.SetCommManager(&link);
        // Cancelling returns here, leaving m_lastComPort unchanged.
        if (dlg.DoModal() != IDOK) return;
        port = dlg.GetComPort();
        name = dlg.GetName();
    }
    m_lastComPort = port;
    // The request goes into the application's pending slot, which OpenPendingConnection then acts
    // on.
    app.Pending() = MakeSerialRequest(port, name);
    // Polling stays paused while the connection is opened.
    CPollingPause pause;
    app.OpenPendingConnection();
}

void CMainFrame::OnOpenData()
{
    if (!IsIdle()) return;
    BusyScope busy(*this);
    const CString extension = LoadFrameText(IDS_DATA_FILE_EXTENSION);
    CString filter;
    // The filter format takes the extension twice.
    filter.Format(LoadFrameText(IDS_DATA_FILE_FILTER), extension.GetString(), extension.GetString());
    CFileDialog dlg(TRUE, extension.GetString(), nullptr,
                    OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, filter.GetString(), this);
    if (dlg.DoModal() != IDOK) return;
    const CString path = dlg.GetPathName();
    // Paths of kMaxPathChars characters or more are refused with a warning.
    if (path.GetLength() >= kMaxPathChars) {
        ::ShowMessage(IDS_PATH_TOO_LONG, MB_OK | MB_ICONWARNING);
        return;
    }
    App().OpenDataFile(path);
}

void CMainFrame::OnDropFiles(HDROP hDropInfo)
{
    // Passing 0xFFFFFFFF as the index asks for the number of dropped files.
    const UINT count = ::DragQueryFileW(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    std::vector<CString> paths;
    for (UINT i = 0; i < count; ++i) {
        char16_t buffer[4096] = {};
        ::DragQueryFileW(hDropInfo, i, buffer, 4096);
        // Each dropped path is copied out before the drop handle is released.
        paths.emplace_back(buffer);
    }
    ::DragFinish(hDropInfo);
    // The drop handle is released before the idle check, so a drop that arrives while busy is
    // discarded but still freed.
    if (!IsIdle()) return;
    BusyScope busy(*this);
    CQuorvaneApp& app = App();
    for (const CString& path : paths) {
        // The window limit is checked before each file; the first refusal stops the rest of the
        // drop.
        if (!app.CanOpenAnotherWindow()) {
            ::ShowMessage(IDS_TOO_MANY_WINDOWS, MB_OK | MB_ICONWARNING);
            break;
        }
        // Paths that are not data files, or that are too long, are skipped without a message.
        if (IsDataFilePath(path) && path.GetLength() < kMaxPathChars) app.OpenDataFile(path);
    }
}

LRESULT CMainFrame::OnOpenHandedFile(WPARAM, LPARAM lParam)
{
    // lParam carries a CString allocated with new whose ownership passes here; the unique_ptr
    // deletes it on every return.
    std::unique_ptr<CString> path(reinterpret_cast<CString*>(lParam));
    if (!path) return 0;
    // The frame is restored and brought to the front even if the file is then ignored.
    if (IsIconic()) ShowWindow(SW_RESTORE);
    SetForegroundWindow();
    // A busy frame, a path that is not a data file, or a missing file ends the message here.
    if (!IsIdle() || !IsDataFilePath(*path) || !platform::FileExists(path->GetString())) return 0;
    BusyScope busy(*this);
    CQuorvaneApp& app = App();
    if (!app.CanOpenAnotherWindow()) {
        ::ShowMessage(IDS_TOO_MANY_WINDOWS, MB_OK | MB_ICONWARNING);
        return 0;
    }
    app.OpenDataFile(*path);
    return 0;
}

void CMainFrame::OnOpenDropDown(NMHDR* header, LRESULT* result)
{
    *result = TBDDRET_DEFAULT;
    // TBN_DROPDOWN delivers an NMTOOLBAR, whose iItem is the command id of the pressed button.
    auto* info = reinterpret_cast<NMTOOLBAR*>(header);
    // Only the open button has a menu; any other button keeps the default reply.
    if (info->iItem != static_cast<int>(IDM_OPEN_DATA) || !m_toolBar) return;
    CMenu menu;
    if (!menu.LoadMenu(IDR_OPEN_DROPDOWN)) return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return;
    CRect r;
    // The button's rectangle is converted to screen coordinates so the menu opens left-aligned one
    // pixel below the button.
    m_toolBar->GetItemRect(m_toolBar->CommandToIndex(IDM_OPEN_DATA), &r);
    m_toolBar->ClientToScreen(&r);
    // Commands picked from the menu are sent to this frame.
    popup->TrackPopupMenu(TPM_LEFTALIGN, r.left, r.bottom + 1, this);
}

// ------------------------------------------------------------------ bars

void CMainFrame::OnViewToolBar()
{
    if (!m_toolBar) return;
    const bool show = !IsToolBarVisible();
    // The last FALSE shows or hides the bar at once rather than delayed, so RecalcLayout sees the
    // new state.
    ShowControlBar(m_toolBar.get(), show ? TRUE : FALSE, FALSE);
    RecalcLayout();
    // Controller windows are told to show or hide their own bars to match.
    SendMessageToDescendants(UM_SHOWTOOLBAR, show ? SW_SHOW : SW_HIDE, 0, TRUE, TRUE);
}

void CMainFrame::OnUpdateViewToolBar(CCmdUI* pCmdUI) { pCmdUI->SetCheck(IsToolBarVisible() ? 1 : 0); }

BOOL CMainFrame::OnToolBarStyle(UINT nID)
{
    AppOptions& options = App().Options();
    switch (nID) {
    // Icon codes 1, 2 and 3 stand for the 16, 24 and 32 pixel sizes named by the menu ids.
    case IDM_ICON_16: options.SetToolBarIconCode(1); break;
    case IDM_ICON_24: options.SetToolBarIconCode(2); break;
    case IDM_ICON_32: options.SetToolBarIconCode(3); break;
    // Text labels are toggled on or off.
    case IDM_TEXT_LABELS: options.SetToolBarTextLabels(!options.ToolBarTextLabels()); break;
    default: break;
    }
    // IDM_RESET_TOOLBAR matches no case above and rebuilds without the saved layout; a style
    // change keeps the layout.
    BuildToolBar(nID == IDM_RESET_TOOLBAR);
    return TRUE;
}

void CMainFrame::OnUpdateToolBarStyle(CCmdUI* pCmdUI)
{
    const AppOptions& options = App().Options();
    // The style items are greyed while the bar is hidden.
    pCmdUI->Enable(IsToolBarVisible() ? TRUE : FALSE);
    // A code of 0 is treated as 1, so an option that was never set still checks the 16 pixel item.
    const int code = options.ToolBarIconCode() == 0 ? 1 : options.ToolBarIconCode();
    switch (pCmdUI->m_nID) {
    case IDM_ICON_16: pCmdUI->SetCheck(code == 1); break;
    case IDM_ICON_24: pCmdUI->SetCheck(code == 2); break;
    case IDM_ICON_32: pCmdUI->SetCheck(code == 3); break;
    case IDM_TEXT_LABELS: pCmdUI->SetCheck(options.ToolBarTextLabels()); break;
    default: break;
    }
}

// ------------------------------------------------------------------ others

void CMainFrame::OnAbout() { App().ShowSplash(false); }

void CMainFrame::OnSimulator()
{
    // Shows an error message when the standalone simulator cannot be started.
    if (!StartStandaloneSimulator()) ::ShowMessage(IDS_SIM_START_FAILED, MB_OK | MB_ICONERROR);
}

void CMainFrame::OnHelpContents()
{
    const CString& help = App().HelpFile();
    // An empty help path or a missing file only shows a warning.
    if (help.IsEmpty() || !platform::FileExists(help.GetString())) {
        ::ShowMessage(IDS_HELP_FILE_MISSING, MB_OK | MB_ICONWARNING);
        return;
    }
    // The help is a page for the desktop's browser; when it cannot be shown
    // the user is told where the page lies.
    if (!m_helpOpener) m_helpOpener = std::make_unique<CHelpOpener>(GetSafeHwnd());
    // The opener is made on the first request and reused afterwards.
    m_helpOpener->Open(help);
}

void CMainFrame::OnControllerInit()
{
    CQuorvaneApp& app = App();
    // Level 1 opens at once; level 5 first asks for the initialisation code;
    // other levels have nothing to open.
    switch (app.Access().ControllerInitAccess()) {
    case CAccessLevel::ControllerInit::Open: break;
    case CAccessLevel::ControllerInit::AskForCode: {
        CDlgParameterPassword code(this);
        if (code.DoModal() != IDOK) return;
        const CString& text = code.GetEnteredText();
        // A code that does not match returns without any message.
        if (!CAccessLevel::IsControllerInitCode(std::u16string_view(text.GetString(), text.GetLength()))) return;
        break;
    }
    default: return;
    }
    // The dialog gets the current data manager's link only when its port is open; otherwise it
    // runs without one.
    RunControllerDialog([] {
        CKXContInitDlg dlg;
        CDataManager* current = CDataManager::GetCurrent();
        if (current && current->IsPortOpen()) dlg.SetCommMan(current->GetLink());
        dlg.DoModal();
    });
}

void CMainFrame::OnUpdateWatcher(CCmdUI* pCmdUI)
{
    // Without a live controller the trace window still opens saved traces.
    pCmdUI->Enable(!m_modal);
}

void CMainFrame::OnWatcher()
{
    CDataManager* current = CDataManager::GetCurrent();
    const bool live = current && current->IsPortOpen();
    // The current window's controller is looked up only when its port is open.
    const ControllerData* data = live ? current->GetController(current->GetCurrentIndex()) : nullptr;
    const RobotParameterSet* set = data ? data->FirstParamSet() : nullptr;
    // On the field bus the line is the controller's only while nobody polls it.
    if (set && set->K(80) == 2 && current->IsPollingEnabled()) {
        ::ShowMessage(IDS_WATCHER_FIELD_BUS, MB_OK | MB_ICONWARNING);
        return;
    }
    // The static initialiser installs the trace setup dialog once per process, on the first
    // watcher command.
    static const bool setupInstalled = [] {
        InstallTraceSetupDialog();
        return true;
    }();
    (void)setupInstalled;
    // The lambda runs synchronously inside RunControllerDialog, so its references to current, live
    // and set stay valid.
    RunControllerDialog([&] {
        CKXWatcherDlg dlg(0, 0, nullptr);
        if (live) {
            dlg.SetCommMan(current->GetLink());
            // Node 1 is used when the controller has no parameter set.
            dlg.SetNodeNo(set ? NodeNumber(*set) : 1);
        }
        // An empty path is passed when the application has no help path.
        dlg.SetAppHelpPath(App().m_pszHelpFilePath ? CString(App().m_pszHelpFilePath) : CString());
        dlg.DoModal();
    });
}

void CMainFrame::OnAccessPassword()
{
    CDlgParameterPassword dlg(this);
    if (dlg.DoModal() != IDOK) return;
    const CString& text = dlg.GetEnteredText();
    CAccessLevel& access = App().Access();
    // A wrong code, or one that would not raise the level, changes nothing.
    if (!access.EnterAccessCode(std::u16string_view(text.GetString(), text.GetLength()))) return;
    // The new level goes to the frame first, which rebuilds its menus through
    // OnAccessLevelChanged, and then to every descendant.
    const WPARAM level = static_cast<WPARAM>(access.Get());
    SendMessage(UM_ACCESSLEVELCHANGED, level, 0);
    SendMessageToDescendants(UM_ACCESSLEVELCHANGED, level, 0, TRUE, TRUE);
}

void CMainFrame::AfterModalDialog()
{
    // The active child is refreshed if there is one, otherwise the frame itself.
    if (CMDIChildWnd* child = MDIGetActive()) child->SendMessage(UM_REFRESH);
    else SendMessage(UM_REFRESH);
}

LRESULT CMainFrame::OnPowerBroadcast(WPARAM wParam, LPARAM)
{
    // Descendants are asked to suspend their links only for this event; TRUE is returned for every
    // broadcast.
    if (wParam == kPbtApmSuspend) SendMessageToDescendants(UM_SUSPENDLINK, 0, 0, TRUE, TRUE);
    return TRUE;
}

LRESULT CMainFrame::OnAccessLevelChanged(WPARAM, LPARAM)
{
    AdjustMenuForAccess();
    return 0;
}

// ------------------------------------------------------------------ data-moving dialogs

void CMainFrame::OnUpdateTransport(CCmdUI* pCmdUI) { pCmdUI->Enable(m_modal ? FALSE : TRUE); }

void CMainFrame::RunTransport(TransportCommand command)
{
    // Checked again here because a command can reach the frame while a modal dialog runs, even
    // though the update handler greys it.
    if (m_modal) return;
    TransportPreset preset;
    // Without an active controller window the preset keeps its default port and address.
    if (CChildFrame* child = ActiveChild()) {
        const COpenWindowRegistry& registry = App().Registry();
        preset.comPort = registry.GetComPortOfWindow(child);
        preset.address = registry.GetAddressOfWindow(child);
    }
    RunControllerDialog([&] { RunTransportDialog(command, this, preset); });
}

void CMainFrame::OnNewOffline()
{
    if (!IsIdle()) return;
    BusyScope busy(*this);
    CQuorvaneApp& app = App();
    if (!app.CanOpenAnotherWindow()) {
        ::ShowMessage(IDS_TOO_MANY_WINDOWS, MB_OK | MB_ICONWARNING);
        return;
    }
    // store fills data; data lives until this function returns, which is why the pointer lent
    // below is cleared before then.
    ControllerDataStore store;
    ControllerDataSlot data;
    store.AllocControllerData(data);
    CString name;
    // The wizard fills data and name; cancelling returns here.
    if (!RunAddNewWizard(this, app.MakeNewWindowName(kOpenWindowOffline), *data, name)) return;
    app.Pending() = MakeNewDataRequest(name);
    // The new window's data manager copies the data while the window is
    // built; the frame lends them only for that time.
    CMainFrameWindows& windows = app.Windows();
    windows.SetNewControllerData(data.get());
    {
        CPollingPause pause;
        app.OpenPendingConnection();
    }
    // Cleared so that no later window is given a pointer to data that is destroyed when this
    // function returns.
    windows.SetNewControllerData(nullptr);
}

void CMainFrame::OnTransportFrom() { RunTransport(TransportCommand::ReadToFile); }

void CMainFrame::OnTransportTo() { RunTransport(TransportCommand::WriteToController); }

void CMainFrame::OnAlarmTransport() { RunTransport(TransportCommand::Alarm); }

void CMainFrame::OnGlobalTransport() { RunTransport(TransportCommand::GlobalCommand); }

void CMainFrame::OnGenerationTransport() { RunTransport(TransportCommand::Generation); }

void CMainFrame::OnAlarmFile()
{
    // Refused while busy or while a modal dialog runs.
    if (!IsIdle() || m_modal) return;
    BusyScope busy(*this);
    const CString extension = LoadFrameText(IDS_ALARM_FILE_EXTENSION);
    CString filter;
    filter.Format(LoadFrameText(IDS_ALARM_FILE_FILTER), extension.GetString(), extension.GetString());
    CFileDialog open(TRUE, extension.GetString(), nullptr,
                     OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, filter.GetString(), this);
    if (open.DoModal() != IDOK) return;
    const CString path = open.GetPathName();
    if (path.GetLength() >= kMaxPathChars) {
        ::ShowMessage(IDS_PATH_TOO_LONG, MB_OK | MB_ICONWARNING);
        return;
    }
    // A file that cannot be read says so instead of showing an empty history.
    CString probe;
    FileFault fault = FileFault::kNone;
    // The file is read once just to test it; probe is not passed on, and RunAlarmFileDialog gets
    // only the path.
    if (!LoadAlarmHistoryFile(path, probe, &fault)) {
        CString text;
        text.Format(LoadFrameText(IDS_ALARM_FILE_UNREADABLE), path.GetString());
        const CString reason = FileFaultReason(fault, kAlarmHistoryLineLimit);
        // A reason is added on its own line only when FileFaultReason produces one.
        if (!reason.IsEmpty()) text += u"\n" + reason;
        AfxMessageBox(text.GetString(), MB_OK | MB_ICONERROR);
        return;
    }
    // m_modal is set by hand here, so this dialog runs without a polling pause and without the
    // refresh that RunControllerDialog adds.
    m_modal = true;
    RunAlarmFileDialog(this, path);
    m_modal = false;
}

void CMainFrame::OnOptions()
{
    CQuorvaneApp& app = App();
    // Does nothing without settings or while a modal dialog runs.
    if (!app.Settings() || m_modal) return;
    RunControllerDialog([&] { RunOptionSheet(this, *app.Settings()); });
}

LRESULT CMainFrame::OnShowLauncher(WPARAM wParam, LPARAM)
{
    CQuorvaneApp& app = App();
    // The launcher is skipped without settings, while busy, or while a modal dialog runs.
    if (!app.Settings() || !IsIdle() || m_modal) return 0;
    m_modal = true;
    // The layout is chosen by comparing wParam with kLauncherAtStart.
    RunLauncher(this, *app.Settings(), wParam == kLauncherAtStart);
    m_modal = false;
    // The refresh runs after m_modal is cleared, as RunControllerDialog does.
    AfterModalDialog();
    return 0;
}
