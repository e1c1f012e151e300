/*
 * Implements the left-hand tree of a controller window and the IControllerWindow callbacks through
 * which the window's CControllerSession drives that window. Menu commands and their update
 * handlers test the session's state (online, connected, busy, running the simulator) and pass the
 * work to the session, which calls back here to rebuild the right-hand panes, the status panel or
 * the toolbar. The document, session and data are looked up anew on each call, so the handlers do
 * nothing when one is missing. Each tree item stores its kind number as item data, and that number
 * selects its images, context submenu and right-hand pane slot through m_kinds.
 */
#include "manager/ui/LeftpaneTreeView.h"

#include "manager/app/AccessLevel.h"
#include "manager/app/SimulatorHandover.h"
#include "manager/core/DataManager.h"
#include "manager/dialogs/DlgAlarm.h"
#include "manager/dialogs/DlgCommentList.h"
#include "manager/dialogs/DlgSmallDialogs.h"
#include "manager/ui/ChildFrm.h"
#include "manager/ui/FrameDialogs.h"
#include "manager/ui/LeftpaneFormView.h"
#include "manager/ui/MainFrm.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/QuorvaneApp.h"
#include "manager/ui/QuorvaneDoc.h"
#include "manager/ui/RightpaneFormView.h"
#include "platform/core/CmdUI.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "resources/manager/ctrldlgs_ids.h"
#include "resources/manager/resource_ids.h"

#include <optional>

IMPLEMENT_DYNCREATE(CLeftpaneTreeView, CTreeView)

namespace {

// Icons enter the image list in this order, so their positions 0 to 4 are the image numbers used
// by the table in OnInitialUpdate; position 1 appears in no entry of that table.
constexpr UINT kTreeIcons[] = {IDI_TRANSFER_CONTROLLER, IDI_OFFLINE_WINDOW, IDI_TREE_ITEM, IDI_TREE_FOLDER,
                               IDI_TREE_FOLDER_OPEN};
// Indexed by item kind. FillTree takes the captions of kinds 3 to 7 from here and chooses the
// texts of kinds 0 to 2 itself.
constexpr UINT kCaptions[] = {IDS_TREE_CONTROLLER, IDS_TREE_POINTS, IDS_TREE_PARAMETERS, IDS_TREE_GROUP_M,
                              IDS_TREE_GROUP_I, IDS_TREE_GROUP_O, IDS_TREE_GROUP_C, IDS_TREE_GROUP_H};

// Only the controller text is searched for "LB", whereas CLeftpaneFormView::BindController also
// searches the type text.
bool IsPulseTrain(const ControllerData& data) { return data.controller.Find(u"LB") >= 0; }

}  // namespace

// OnPrivateMessage serves every private message and tells them apart by the id of the message
// being dispatched. The init commands use ON_COMMAND_EX so that an unknown id can return FALSE.
BEGIN_MESSAGE_MAP(CLeftpaneTreeView, CTreeView)
    ON_NOTIFY_REFLECT(NM_DBLCLK, &CLeftpaneTreeView::OnOpenItem)
    ON_NOTIFY_REFLECT(NM_RETURN, &CLeftpaneTreeView::OnOpenItem)
    ON_NOTIFY_REFLECT(TVN_ITEMEXPANDED, &CLeftpaneTreeView::OnItemExpanded)
    ON_COMMAND(IDM_CONNECT, &CLeftpaneTreeView::OnConnect)
    ON_COMMAND(IDM_DISCONNECT, &CLeftpaneTreeView::OnDisconnect)
    ON_COMMAND(IDM_WRITE_CONTROLLER, &CLeftpaneTreeView::OnWrite)
    ON_COMMAND(IDM_READ_CONTROLLER, &CLeftpaneTreeView::OnReadController)
    ON_COMMAND(IDM_SAVE_AS, &CLeftpaneTreeView::OnSaveAs)
    ON_COMMAND(IDM_SAVE_DATA, &CLeftpaneTreeView::OnSave)
    ON_COMMAND(IDM_RESTORE_DATA, &CLeftpaneTreeView::OnRestore)
    ON_COMMAND(IDM_SIMULATOR, &CLeftpaneTreeView::OnSimulator)
    ON_COMMAND_EX(IDM_INIT_REC, &CLeftpaneTreeView::OnInitCommand)
    ON_COMMAND_EX(IDM_INIT_PNT, &CLeftpaneTreeView::OnInitCommand)
    ON_COMMAND_EX(IDM_INIT_TRIP, &CLeftpaneTreeView::OnInitCommand)
    ON_COMMAND_EX(IDM_INIT_TIME, &CLeftpaneTreeView::OnInitCommand)
    ON_COMMAND_EX(IDM_INIT_COMW, &CLeftpaneTreeView::OnInitCommand)
    ON_COMMAND(IDM_SHOW_PANE, &CLeftpaneTreeView::OnShowPane)
    ON_COMMAND(IDM_READ_DATA, &CLeftpaneTreeView::OnReadData)
    ON_COMMAND(IDM_TRANSPORT_DATA, &CLeftpaneTreeView::OnTransportData)
    ON_COMMAND(IDM_CHANGE_NODE, &CLeftpaneTreeView::OnChangeNode)
    ON_UPDATE_COMMAND_UI(IDM_READ_DATA, &CLeftpaneTreeView::OnUpdateReadData)
    ON_UPDATE_COMMAND_UI(IDM_TRANSPORT_DATA, &CLeftpaneTreeView::OnUpdateTransportData)
    ON_UPDATE_COMMAND_UI(IDM_CHANGE_NODE, &CLeftpaneTreeView::OnUpdateChangeNode)
    ON_UPDATE_COMMAND_UI(IDM_CONNECT, &CLeftpaneTreeView::OnUpdateConnect)
    ON_UPDATE_COMMAND_UI(IDM_DISCONNECT, &CLeftpaneTreeView::OnUpdateOnlineConnected)
    ON_UPDATE_COMMAND_UI(IDM_READ_CONTROLLER, &CLeftpaneTreeView::OnUpdateOnlineConnected)
    ON_UPDATE_COMMAND_UI(IDM_WRITE_CONTROLLER, &CLeftpaneTreeView::OnUpdateWrite)
    ON_UPDATE_COMMAND_UI(IDM_SAVE_AS, &CLeftpaneTreeView::OnUpdateSave)
    ON_UPDATE_COMMAND_UI(IDM_SAVE_DATA, &CLeftpaneTreeView::OnUpdateSave)
    ON_UPDATE_COMMAND_UI(IDM_RESTORE_DATA, &CLeftpaneTreeView::OnUpdateRestore)
    ON_UPDATE_COMMAND_UI(IDM_SIMULATOR, &CLeftpaneTreeView::OnUpdateSimulator)
    ON_UPDATE_COMMAND_UI_RANGE(IDM_INIT_REC, IDM_INIT_REC, &CLeftpaneTreeView::OnUpdateInit)
    ON_UPDATE_COMMAND_UI_RANGE(IDM_INIT_PNT, IDM_INIT_TIME, &CLeftpaneTreeView::OnUpdateInit)
    ON_UPDATE_COMMAND_UI(IDM_INIT_COMW, &CLeftpaneTreeView::OnUpdateInit)
    ON_UPDATE_COMMAND_UI(IDM_SHOW_PANE, &CLeftpaneTreeView::OnUpdateShowPane)
    ON_COMMAND(IDM_ALARM_LIST, &CLeftpaneTreeView::OnAlarmList)
    ON_COMMAND(IDM_COMMENT_LIST, &CLeftpaneTreeView::OnCommentList)
    ON_COMMAND(IDM_MODE_CHANGE, &CLeftpaneTreeView::OnModeChange)
    ON_COMMAND(IDM_DESKTOP_TERMINAL, &CLeftpaneTreeView::OnDesktopTerminal)
    ON_COMMAND(IDM_IO_MONITOR, &CLeftpaneTreeView::OnIoMonitor)
    ON_COMMAND(IDM_STATUS_MONITOR, &CLeftpaneTreeView::OnStatusMonitor)
    ON_UPDATE_COMMAND_UI(IDM_ALARM_LIST, &CLeftpaneTreeView::OnUpdateMonitor)
    ON_UPDATE_COMMAND_UI(IDM_COMMENT_LIST, &CLeftpaneTreeView::OnUpdateCommentList)
    ON_UPDATE_COMMAND_UI(IDM_MODE_CHANGE, &CLeftpaneTreeView::OnUpdateModeChange)
    ON_UPDATE_COMMAND_UI(IDM_DESKTOP_TERMINAL, &CLeftpaneTreeView::OnUpdateMonitor)
    ON_UPDATE_COMMAND_UI(IDM_IO_MONITOR, &CLeftpaneTreeView::OnUpdateMonitor)
    ON_UPDATE_COMMAND_UI(IDM_STATUS_MONITOR, &CLeftpaneTreeView::OnUpdateMonitor)
    ON_MESSAGE(UM_SUSPENDLINK, &CLeftpaneTreeView::OnPrivateMessage)
    ON_MESSAGE(UM_LINKTIMEOUT, &CLeftpaneTreeView::OnPrivateMessage)
    ON_MESSAGE(UM_LINKFAILED, &CLeftpaneTreeView::OnPrivateMessage)
    ON_MESSAGE(UM_WRITETOCONTROLLER, &CLeftpaneTreeView::OnPrivateMessage)
    ON_MESSAGE(UM_ACCESSLEVELCHANGED, &CLeftpaneTreeView::OnPrivateMessage)
    ON_MESSAGE(UM_PAUSEPOLLING, &CLeftpaneTreeView::OnPrivateMessage)
    ON_MESSAGE(UM_RESUMEPOLLING, &CLeftpaneTreeView::OnPrivateMessage)
    ON_MESSAGE(UM_RESCANLINK, &CLeftpaneTreeView::OnPrivateMessage)
    ON_MESSAGE(UM_REFRESH, &CLeftpaneTreeView::OnPrivateMessage)
    ON_MESSAGE(UM_GETLINKOFWINDOW, &CLeftpaneTreeView::OnPrivateMessage)
    ON_MESSAGE(UM_READFROMCONTROLLER, &CLeftpaneTreeView::OnPrivateMessage)
    ON_WM_TIMER()
    ON_WM_CONTEXTMENU()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CLeftpaneTreeView::CLeftpaneTreeView() = default;

CLeftpaneTreeView::~CLeftpaneTreeView() = default;

// Document, session, data manager and current data each yield null whenever the step before them
// is null, so callers test only the pointer they use. The session is null exactly when the
// document is.
CQuorvaneDoc* CLeftpaneTreeView::Document() const { return dynamic_cast<CQuorvaneDoc*>(GetDocument()); }

CControllerSession* CLeftpaneTreeView::Session() const
{
    CQuorvaneDoc* doc = Document();
    return doc ? &doc->Session() : nullptr;
}

CDataManager* CLeftpaneTreeView::DataManager() const
{
    CQuorvaneDoc* doc = Document();
    return doc ? &doc->DataManager() : nullptr;
}

ControllerData* CLeftpaneTreeView::CurrentData() const
{
    CDataManager* manager = DataManager();
    return manager ? manager->GetCurrentController() : nullptr;
}

CChildFrame* CLeftpaneTreeView::Frame() const { return dynamic_cast<CChildFrame*>(GetParentFrame()); }

CRightpaneFormView* CLeftpaneTreeView::RightView() const
{
    CChildFrame* frame = Frame();
    return frame ? frame->GetRightpaneFormView() : nullptr;
}

void CLeftpaneTreeView::OnInitialUpdate()
{
    CTreeView::OnInitialUpdate();
    CTreeCtrl& tree = GetTreeCtrl();
    tree.ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 5, 1);
    // Icons are added in kTreeIcons order, and each loaded handle is destroyed once it has been
    // added.
    for (UINT id : kTreeIcons) {
        const HICON icon = HICON(::LoadImageW(HINSTANCE(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, 0));
        m_images.Add(icon);
        if (icon) ::DestroyIcon(icon);
    }
    tree.SetImageList(&m_images, TVSIL_NORMAL);
    CChildFrame* frame = Frame();
    // Collapsed and expanded image per kind: the controller shows image 0, the parameters folder
    // shows 3 closed and 4 open, and every other kind shows image 2 in both states.
    const int images[kItemKinds][2] = {{0, 0}, {2, 2}, {3, 4}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}};
    for (int k = 0; k < kItemKinds; ++k) {
        m_kinds[static_cast<size_t>(k)].collapsedImage = images[k][0];
        m_kinds[static_cast<size_t>(k)].expandedImage = images[k][1];
        // The parameters folder only groups items. Every other kind opens the right-hand pane
        // whose slot equals its kind number.
        m_kinds[static_cast<size_t>(k)].showsPane = k != 2;
        // Context submenus of menu 0x85: the controller (5 when online), the
        // points, the parameters folder and the parameter groups.
        m_kinds[static_cast<size_t>(k)].submenu = k == 0 ? (frame && frame->IsOnline() ? 5 : 1) : k == 1 ? 3 : k == 2 ? 6 : 4;
    }
    CControllerSession* session = Session();
    CQuorvaneApp* app = GetQuorvaneApp();
    // Without a frame, a session or the app, the view is not attached to a session.
    if (!frame || !session || !app) return;
    ControllerWindowTarget target;
    target.kind = frame->Kind();
    target.displayName = frame->DisplayName();
    target.comPort = frame->ComPort();
    target.address = frame->Address();
    // An offline window takes its path from the file pending in the app; an online window passes
    // an empty path.
    target.path = frame->IsOnline() ? CString() : app->Pending().entry.name;
    target.frame = frame;
    // Attaching comes before BuildWindow, so the session is bound to this view while the frame
    // builds its window.
    session->Attach(*this, target);
    if (!frame->IsBuilt()) frame->BuildWindow();
}

void CLeftpaneTreeView::OnDestroy()
{
    // The watch timer and the session link are undone before the base class destroys the window.
    if (m_simulatorTimer) KillTimer(kSimulatorWatchTimerId);
    m_simulatorTimer = false;
    if (CControllerSession* session = Session()) session->Detach();
    CTreeView::OnDestroy();
}

bool CLeftpaneTreeView::IsConnectedHere() const
{
    const CControllerSession* session = Session();
    return session && session->CanTalkToController();
}

bool CLeftpaneTreeView::RunsSimulatorHere() const
{
    const CControllerSession* session = Session();
    return session && session->RunsSimulatorHere();
}

// A main window that is not a CMainFrame counts as idle, so the guarded commands still run.
bool CLeftpaneTreeView::MainFrameIdle()
{
    const auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return !main || main->IsIdle();
}

// ------------------------------------------------------------------ what the session has the window show

void CLeftpaneTreeView::ShowController(int index)
{
    // The right side is rebuilt for the controller and shows its first pane; then the tree is
    // refilled to match.
    if (CRightpaneFormView* right = RightView()) {
        right->RebuildPanes(index, FALSE);
        right->SelectPane(0);
    }
    FillTree();
}

void CLeftpaneTreeView::ClosePanes()
{
    // Index -1 rebuilds the right side with no controller.
    if (CRightpaneFormView* right = RightView()) right->RebuildPanes(-1, FALSE);
}

void CLeftpaneTreeView::RefreshPanes()
{
    if (CRightpaneFormView* right = RightView()) {
        // The point table and the parameters are both refreshed, whichever pane is shown.
        right->RefreshPointTable();
        right->RefreshParameters();
    }
}

void CLeftpaneTreeView::ShowCurrentPane()
{
    // The right side's current slot is selected again so that it is shown.
    if (CRightpaneFormView* right = RightView())
        right->SelectPane(right->CurrentSlot());
}

void CLeftpaneTreeView::LockPanes(bool lock, PaneLock which)
{
    if (CRightpaneFormView* right = RightView())
        right->LockPanes(lock ? TRUE : FALSE, which.grids ? TRUE : FALSE, which.manual ? TRUE : FALSE);
}

void CLeftpaneTreeView::SetPanesBusy(bool busy)
{
    if (CRightpaneFormView* right = RightView()) right->SetBusy(busy ? TRUE : FALSE);
}

void CLeftpaneTreeView::ShowLinkState(int index, int linkState)
{
    // The LB answer that BindController returns is not used here.
    if (CLeftpaneFormView* left = Frame() ? Frame()->GetLeftpaneFormView() : nullptr)
        left->BindController(index, linkState);
}

void CLeftpaneTreeView::RebuildToolBar()
{
    // SendMessage returns only after the frame has rebuilt its toolbar.
    if (CChildFrame* frame = Frame()) frame->SendMessage(UM_REBUILDTOOLBAR, 0);
}

void CLeftpaneTreeView::CloseWindow()
{
    // The message is posted rather than sent, so the frame, and this view with it, closes only
    // after the current call has returned.
    if (CChildFrame* frame = Frame()) frame->PostMessage(UM_CLOSEFRAME);
}

void CLeftpaneTreeView::BringBack()
{
    // The main window is restored from its minimised state before the child frame is activated.
    if (CWnd* main = AfxGetMainWnd(); main && main->IsIconic()) main->ShowWindow(SW_RESTORE);
    if (CChildFrame* frame = Frame()) frame->MDIActivate();
}

bool CLeftpaneTreeView::WatchSimulator(bool watch)
{
    // Returns whether the timer could be started. m_simulatorTimer records this so that only a
    // running timer is killed, and stopping always reports true.
    if (watch) {
        m_simulatorTimer = SetTimer(kSimulatorWatchTimerId, kSimulatorWatchIntervalMs, nullptr) != 0;
        return m_simulatorTimer;
    }
    if (m_simulatorTimer) KillTimer(kSimulatorWatchTimerId);
    m_simulatorTimer = false;
    return true;
}

int CLeftpaneTreeView::AccessLevel()
{
    CQuorvaneApp* app = GetQuorvaneApp();
    // Without the app, the level 0 is reported.
    return app ? app->GetAccessLevel() : 0;
}

CSimulatorHandover& CLeftpaneTreeView::Simulator() { return GetQuorvaneApp()->Simulator(); }

bool CLeftpaneTreeView::HasSimulator()
{
    CQuorvaneApp* app = GetQuorvaneApp();
    // False when there is no app or when it holds no simulator hand-over.
    return app && app->HasSimulatorHandover();
}

CString CLeftpaneTreeView::DocumentPath()
{
    CQuorvaneDoc* doc = Document();
    // Empty when there is no document.
    return doc ? doc->GetPathName() : CString();
}

bool CLeftpaneTreeView::IsDocumentModified()
{
    CQuorvaneDoc* doc = Document();
    return doc && doc->IsModified();
}

bool CLeftpaneTreeView::AskSavePath(const CString& proposed, CString& path)
{
    // The filter format takes the extension twice. The dialog saves, asks before overwriting and
    // leaves the current directory unchanged.
    const CString extension = LoadFrameText(IDS_DATA_FILE_EXTENSION);
    CString filter;
    filter.Format(LoadFrameText(IDS_DATA_FILE_FILTER), extension.GetString(), extension.GetString());
    CFileDialog dlg(FALSE, extension.GetString(), proposed.GetString(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR, filter.GetString(), this);
    // On cancel, path keeps its old value and false is returned.
    if (dlg.DoModal() != IDOK) return false;
    path = dlg.GetPathName();
    return true;
}

void CLeftpaneTreeView::DataSaved(const CString& path, bool isWindowFile)
{
    CQuorvaneDoc* doc = Document();
    if (!doc) return;
    // Only the window's own file clears the modified flag and renames the window in the app
    // registry; the path name is set in both cases.
    if (isWindowFile) {
        doc->SetModifiedFlag(FALSE);
        if (CQuorvaneApp* app = GetQuorvaneApp()) app->Registry().Rename(Frame(), path);
    }
    doc->SetPathName(path.GetString(), TRUE);
}

// ------------------------------------------------------------------ the tree

void CLeftpaneTreeView::FillTree()
{
    CTreeCtrl& tree = GetTreeCtrl();
    // Deleting all items invalidates the stored handles, so every kind's item is reset and only
    // the kinds added below get a new handle.
    tree.DeleteAllItems();
    for (ItemKind& kind : m_kinds) kind.item = nullptr;
    const CControllerSession* session = Session();
    const ControllerData* data = CurrentData();
    const bool online = session && session->IsOnline();
    const int level = AccessLevel();
    // Each item stores its kind as item data, which ShowExpansion, OnShowPane and the context menu
    // read back. A null parent means the root.
    auto add = [&](int kind, const CString& text, HTREEITEM parent) {
        ItemKind& k = m_kinds[static_cast<size_t>(kind)];
        k.item = tree.InsertItem(text.GetString(), k.collapsedImage, k.collapsedImage, parent ? parent : TVI_ROOT);
        tree.SetItemData(k.item, static_cast<DWORD_PTR>(kind));
        return k.item;
    };
    // Without a session, the root shows the no-controller text and nothing else is added, because
    // the current data is then null too.
    const CString rootText = session ? session->ControllerTitle() : LoadFrameText(IDS_TREE_NO_CONTROLLER);
    const HTREEITEM root = add(0, rootText, nullptr);
    if (data) {
        const bool lb = IsPulseTrain(*data);
        // For an LB controller, the points item is left out offline unless the access level allows
        // it. Online, the item gets the LB caption.
        if (!lb || online || ShowsOfflinePulseTrainPointItem(level))
            add(1, LoadFrameText(online && lb ? IDS_TREE_POINTS_LB : IDS_TREE_POINTS), root);
        const HTREEITEM parameters = add(2, LoadFrameText(IDS_TREE_PARAMETERS), root);
        for (int kind = 3; kind <= 6; ++kind) add(kind, LoadFrameText(kCaptions[kind]), parameters);
        // The expert group appears only at levels ShowsExpertTreeItem accepts; AddExpertItem adds
        // it later if the level rises.
        if (ShowsExpertTreeItem(level)) add(7, LoadFrameText(kCaptions[7]), parameters);
        // The expansion is done in code here, so ShowExpansion sets the matching open-folder image
        // right away.
        tree.Expand(parameters, TVE_EXPAND);
        ShowExpansion(parameters);
    }
    tree.Expand(root, TVE_EXPAND);
    ShowExpansion(root);
    tree.SelectItem(root);
}

void CLeftpaneTreeView::AddExpertItem()
{
    ItemKind& parameters = m_kinds[2];
    // Nothing happens without a parameters item or when the expert item already exists, so
    // repeated access-level messages add it only once.
    if (!parameters.item || m_kinds[7].item) return;
    CTreeCtrl& tree = GetTreeCtrl();
    m_kinds[7].item = tree.InsertItem(LoadFrameText(kCaptions[7]).GetString(), m_kinds[7].collapsedImage,
                                      m_kinds[7].collapsedImage, parameters.item);
    // The kind is stored as item data, as for the items FillTree adds.
    tree.SetItemData(m_kinds[7].item, 7);
}

void CLeftpaneTreeView::OnOpenItem(NMHDR*, LRESULT* pResult)
{
    // Choosing an item only selects it; a double click or Enter opens its pane.
    *pResult = 0;
    OnShowPane();
}

void CLeftpaneTreeView::OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* info = reinterpret_cast<const NMTREEVIEWW*>(pNMHDR);
    // itemNew names the item that has just been expanded or collapsed.
    ShowExpansion(info->itemNew.hItem);
}

void CLeftpaneTreeView::ShowExpansion(HTREEITEM item)
{
    if (!item) return;
    CTreeCtrl& tree = GetTreeCtrl();
    const int kind = static_cast<int>(tree.GetItemData(item));
    // Item data outside 0 to kItemKinds - 1 is ignored. Example: the parameters folder (kind 2)
    // gets image 4 when expanded and 3 when collapsed; the other kinds keep image 2.
    if (kind < 0 || kind >= kItemKinds) return;
    const ItemKind& k = m_kinds[static_cast<size_t>(kind)];
    const bool expanded = (tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    const int image = expanded ? k.expandedImage : k.collapsedImage;
    tree.SetItemImage(item, image, image);
}

void CLeftpaneTreeView::OnShowPane()
{
    CTreeCtrl& tree = GetTreeCtrl();
    const HTREEITEM item = tree.GetSelectedItem();
    // With no selection the kind is -1 and nothing opens. Otherwise the kind number serves as the
    // pane slot passed to SelectPane.
    const int kind = item ? static_cast<int>(tree.GetItemData(item)) : -1;
    if (kind < 0 || kind >= kItemKinds || !m_kinds[static_cast<size_t>(kind)].showsPane) return;
    CRightpaneFormView* right = RightView();
    if (!right) return;
    // Polling stays paused while the pane is switched, because the pause object lives until the
    // method returns.
    CPollingPause pause;
    right->SelectPane(kind);
}

void CLeftpaneTreeView::OnContextMenu(CWnd*, CPoint point)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_TREE_CONTEXT)) return;
    CTreeCtrl& tree = GetTreeCtrl();
    const HTREEITEM item = tree.GetSelectedItem();
    // Without a selection, the controller's submenu is shown; the clamp keeps unexpected item data
    // inside m_kinds.
    const int kind = item ? static_cast<int>(tree.GetItemData(item)) : 0;
    CMenu* popup = menu.GetSubMenu(m_kinds[static_cast<size_t>(std::clamp(kind, 0, kItemKinds - 1))].submenu);
    if (!popup) return;
    // The point (-1, -1) marks a menu opened from the keyboard. The menu is then placed under the
    // selected item's text, converted to screen coordinates.
    if (point.x == -1 && point.y == -1 && item) {
        CRect r;
        tree.GetItemRect(item, &r, TRUE);
        point = CPoint(r.left, r.bottom);
        ClientToScreen(&point);
    }
    // The chosen command goes to the parent frame, which routes it as it routes the window's menu
    // commands.
    popup->TrackPopupMenu(TPM_LEFTALIGN, point.x, point.y, GetParentFrame());
}

void CLeftpaneTreeView::OnTimer(UINT_PTR nIDEvent)
{
    // Other timers go to the base class; only the simulator watch timer ticks the session.
    if (nIDEvent != kSimulatorWatchTimerId) {
        CTreeView::OnTimer(nIDEvent);
        return;
    }
    if (CControllerSession* session = Session()) session->SimulatorTick();
}

// ------------------------------------------------------------------ commands the session carries out

void CLeftpaneTreeView::OnConnect()
{
    if (CControllerSession* session = Session()) session->Connect();
}

void CLeftpaneTreeView::OnDisconnect()
{
    if (CControllerSession* session = Session()) session->Disconnect();
}

void CLeftpaneTreeView::OnWrite()
{
    if (CControllerSession* session = Session()) session->WriteToController(false);
}

void CLeftpaneTreeView::OnReadController()
{
    if (CControllerSession* session = Session()) session->ReadAnew();
}

void CLeftpaneTreeView::OnSaveAs()
{
    // Saving is skipped while the main frame runs another command. Save As passes true, Save
    // passes false.
    if (CControllerSession* session = Session(); session && MainFrameIdle()) session->Save(true);
}

void CLeftpaneTreeView::OnSave()
{
    if (CControllerSession* session = Session(); session && MainFrameIdle()) session->Save(false);
}

void CLeftpaneTreeView::OnRestore()
{
    if (CControllerSession* session = Session()) session->Restore();
}

void CLeftpaneTreeView::OnSimulator()
{
    if (CControllerSession* session = Session()) session->StartSimulator();
}

BOOL CLeftpaneTreeView::OnInitCommand(UINT nID)
{
    // An unrecognised id returns FALSE so that command routing goes on. A recognised id counts as
    // handled even without a session.
    ControllerInit init = ControllerInit::AlarmRecords;
    switch (nID) {
    case IDM_INIT_REC: init = ControllerInit::AlarmRecords; break;
    case IDM_INIT_PNT: init = ControllerInit::Points; break;
    case IDM_INIT_TRIP: init = ControllerInit::TripData; break;
    case IDM_INIT_TIME: init = ControllerInit::RunningTime; break;
    case IDM_INIT_COMW: init = ControllerInit::CommunicationData; break;
    default: return FALSE;
    }
    if (CControllerSession* session = Session()) session->Initialise(init);
    return TRUE;
}

// ------------------------------------------------------------------ update handlers

void CLeftpaneTreeView::OnUpdateConnect(CCmdUI* pCmdUI)
{
    const CControllerSession* session = Session();
    // Connect needs an online window that is not yet connected and has a current controller.
    pCmdUI->Enable(session && session->IsOnline() && !session->IsConnected() && session->CurrentData() ? TRUE : FALSE);
}

void CLeftpaneTreeView::OnUpdateOnlineConnected(CCmdUI* pCmdUI)
{
    const CControllerSession* session = Session();
    // Shared by Disconnect and Read controller: the window must be online and connected and must
    // not be running the simulator here.
    pCmdUI->Enable(session && session->IsOnline() && session->IsConnected() && !session->RunsSimulatorHere() ? TRUE
                                                                                                              : FALSE);
}

void CLeftpaneTreeView::OnUpdateWrite(CCmdUI* pCmdUI) { pCmdUI->Enable(IsConnectedHere() ? TRUE : FALSE); }

// Saving needs only a current controller, whether online or offline.
void CLeftpaneTreeView::OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(CurrentData() ? TRUE : FALSE); }

void CLeftpaneTreeView::OnUpdateRestore(CCmdUI* pCmdUI)
{
    const CControllerSession* session = Session();
    // Restore is offered only in offline windows that are not running the simulator.
    pCmdUI->Enable(session && !session->IsOnline() && !session->RunsSimulatorHere() && session->CurrentData() ? TRUE
                                                                                                              : FALSE);
}

void CLeftpaneTreeView::OnUpdateSimulator(CCmdUI* pCmdUI)
{
    const CControllerSession* session = Session();
    const ControllerData* data = CurrentData();
    // Disabled while any window runs the simulator, and always for LB controllers.
    pCmdUI->Enable(session && data && !session->AnyRunsSimulator() && !IsPulseTrain(*data) ? TRUE : FALSE);
}

void CLeftpaneTreeView::OnUpdateInit(CCmdUI* pCmdUI)
{
    const CControllerSession* session = Session();
    const ControllerData* data = CurrentData();
    const int level = AccessLevel();
    // A controller that runs its own program (K20 bit 0) is not changed from here.
    bool enable = IsConnectedHere() && !session->IsBusy();
    // Initialising points also depends on the access level and the controller, and trip data and
    // running time on the access level only. The other inits need only the connection and a
    // session that is not busy.
    if (enable && pCmdUI->m_nID == IDM_INIT_PNT) enable = CanInitPoints(level, data->controller);
    if (enable && (pCmdUI->m_nID == IDM_INIT_TRIP || pCmdUI->m_nID == IDM_INIT_TIME)) enable = CanInitTripAndTime(level);
    pCmdUI->Enable(enable ? TRUE : FALSE);
}

void CLeftpaneTreeView::OnUpdateShowPane(CCmdUI* pCmdUI)
{
    CTreeCtrl& tree = GetTreeCtrl();
    const HTREEITEM item = tree.GetSelectedItem();
    const int kind = item ? static_cast<int>(tree.GetItemData(item)) : -1;
    // The submenu is 0 only before OnInitialUpdate fills m_kinds, since every kind gets 1, 3, 4, 5
    // or 6 there; after that, the pane test alone decides.
    const bool enable = kind >= 0 && kind < kItemKinds && m_kinds[static_cast<size_t>(kind)].submenu != 0 &&
                        m_kinds[static_cast<size_t>(kind)].showsPane;
    pCmdUI->Enable(enable ? TRUE : FALSE);
}

// ------------------------------------------------------------------ private messages

LRESULT CLeftpaneTreeView::OnPrivateMessage(WPARAM wParam, LPARAM lParam)
{
    // One handler serves all private messages, so the id comes from the message being dispatched.
    const MSG* current = GetCurrentMessage();
    const UINT message = current ? current->message : 0;
    // An access-level change is handled even without a session: the expert item may be added, and
    // the right side is told.
    if (message == UM_ACCESSLEVELCHANGED) {
        if (ShowsExpertTreeItem(AccessLevel())) AddExpertItem();
        if (CRightpaneFormView* right = RightView()) right->AccessLevelChanged();
        return 0;
    }
    CControllerSession* session = Session();
    // Without a controller the questions of the dialogs are refused.
    if (!session)
        return message == UM_WRITETOCONTROLLER || message == UM_GETLINKOFWINDOW || message == UM_READFROMCONTROLLER ||
                       message == UM_RESCANLINK
                   ? 1
                   : 0;
    // Notifications return 0; the four requests from dialogs return the session's answer.
    switch (message) {
    case UM_SUSPENDLINK: session->Suspend(); return 0;
    case UM_LINKTIMEOUT: session->CloseLink(true); return 0;
    case UM_LINKFAILED: session->LinkStatus(wParam); return 0;
    case UM_WRITETOCONTROLLER: return session->WriteToController(wParam != 0);
    case UM_PAUSEPOLLING: session->DataManager().PausePolling(); return 0;
    case UM_RESUMEPOLLING: session->DataManager().ResumePolling(); return 0;
    case UM_REFRESH: session->Refresh(); return 0;
    case UM_GETLINKOFWINDOW:
        // wParam and lParam carry an int pointer and a CDataManager pointer-pointer for LendLink.
        return session->LendLink(reinterpret_cast<int*>(wParam), reinterpret_cast<CDataManager**>(lParam));
    // wParam carries the window handle of the asking dialog.
    case UM_READFROMCONTROLLER: return session->ReadForDialog(HWND::FromWParam(wParam));
    case UM_RESCANLINK: return session->Rescan(HWND::FromWParam(wParam));
    default: return 0;
    }
}

// ------------------------------------------------------------------ controller dialogs

template <class Dialog>
void CLeftpaneTreeView::RunOnlineDialog()
{
    CControllerSession* session = Session();
    ControllerData* data = CurrentData();
    // Runs only with a current controller and a usable connection, which also means the session is
    // non-null.
    if (!data || !IsConnectedHere()) return;
    Dialog dlg(AfxGetMainWnd());
    dlg.SetOnlineSource(data, session->Link(), session->Protocol(), session->Node(), data->controller, data->robot);
    dlg.DoModal();
    // The window is refreshed however the modal dialog was closed.
    session->Refresh();
}

void CLeftpaneTreeView::OnAlarmList() { RunOnlineDialog<CDlgAlarm>(); }

void CLeftpaneTreeView::OnCommentList() { RunOnlineDialog<CDlgCommentList>(); }

void CLeftpaneTreeView::OnModeChange()
{
    CControllerSession* session = Session();
    ControllerData* data = CurrentData();
    // The controller's own values come from the session's reference data, not from the window's
    // edited data.
    const ControllerData* reference = session ? session->Reference() : nullptr;
    const RobotParameterSet* theirs = reference ? reference->FirstParamSet() : nullptr;
    if (!data || !data->FirstParamSet() || !theirs || !IsConnectedHere() || IsPulseTrain(*data)) return;
    // The dialog starts from the mode the controller holds.
    const int current = theirs->K(20);
    CDlgModeChange dlg(current, AfxGetMainWnd());
    if (dlg.DoModal() != IDOK) return;
    // E.g. with K(20) at 3, choosing 3 again sends nothing.
    const int mode = dlg.GetMode();
    // A code without an entry in the dialog is never sent to the controller.
    if (!CDlgModeChange::IsKnownMode(mode) || mode == current) return;
    session->ChangeMode(mode);
}

void CLeftpaneTreeView::OnDesktopTerminal()
{
    const CControllerSession* session = Session();
    const ControllerData* data = CurrentData();
    if (!session || !data || !session->IsOnline() || !session->IsConnected()) return;
    // The terminal shows this controller but sends nothing while the window is busy.
    const bool busy = session->RunsSimulatorHere() || session->IsBusy();
    session->DataManager().ShowDesktopTerminal(data->controller, session->ControllerTitle(), busy ? TRUE : FALSE);
}

void CLeftpaneTreeView::OnIoMonitor()
{
    const CControllerSession* session = Session();
    const ControllerData* data = CurrentData();
    if (!session || !data || !session->IsOnline() || !session->IsConnected()) return;
    // Like the terminal and the status monitor, the IO monitor opens only online and connected.
    session->DataManager().ShowIoMonitor(data->controller, session->ControllerTitle());
}

void CLeftpaneTreeView::OnStatusMonitor()
{
    const CControllerSession* session = Session();
    const ControllerData* data = CurrentData();
    if (!session || !data || !session->IsOnline() || !session->IsConnected()) return;
    session->DataManager().ShowStatusMonitor(data->controller, session->ControllerTitle());
}

// The comment list is not offered from the menus.
void CLeftpaneTreeView::OnUpdateCommentList(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }

void CLeftpaneTreeView::OnUpdateModeChange(CCmdUI* pCmdUI)
{
    const ControllerData* data = CurrentData();
    // Mirrors the guards of OnModeChange, apart from the parameter sets.
    pCmdUI->Enable(IsConnectedHere() && data && !IsPulseTrain(*data) ? TRUE : FALSE);
}

void CLeftpaneTreeView::OnUpdateMonitor(CCmdUI* pCmdUI)
{
    const CControllerSession* session = Session();
    // Serves the alarm list, the terminal and the IO and status monitors: online, connected, with
    // a current controller.
    pCmdUI->Enable(session && session->IsOnline() && session->IsConnected() && CurrentData() ? TRUE : FALSE);
}

// ------------------------------------------------------------------ transport

template <class Run>
void CLeftpaneTreeView::RunWindowDialog(Run run)
{
    auto* main = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    // Nothing runs while the main frame is busy; otherwise the main frame is marked busy for the
    // run.
    if (main && !main->IsIdle()) return;
    std::optional<CMainFrame::BusyScope> busy;
    if (main) busy.emplace(*main);
    // busy is declared first, so on return polling resumes before the main frame leaves its busy
    // state.
    CPollingPause pause;
    run();
}

void CLeftpaneTreeView::OnReadData()
{
    CControllerSession* session = Session();
    CChildFrame* frame = Frame();
    ControllerData* data = CurrentData();
    if (!session || !frame || !data || session->RunsSimulatorHere()) return;
    // Online, the controller is simply read again. Offline, a dialog reads data into the window,
    // and the session is told only when that dialog reports success.
    if (session->IsOnline()) {
        session->ReadAnew();
        return;
    }
    bool read = false;
    RunWindowDialog([&] { read = RunEditDataRead(frame, *session); });
    if (read) session->DataReadIntoWindow();
}

void CLeftpaneTreeView::OnTransportData()
{
    CControllerSession* session = Session();
    CChildFrame* frame = Frame();
    ControllerData* data = CurrentData();
    if (!session || !frame || !data || session->RunsSimulatorHere()) return;
    // Online, the data goes straight to the controller; offline, the transport dialog moves it.
    if (session->IsOnline()) {
        session->WriteToController(false);
        return;
    }
    RunWindowDialog([&] { RunWindowDataTransport(frame, *session); });
}

void CLeftpaneTreeView::OnChangeNode()
{
    CControllerSession* session = Session();
    CChildFrame* frame = Frame();
    if (!session || !frame || !IsConnectedHere()) return;
    int chosen = 0;
    RunWindowDialog([&] { chosen = ScanAndChooseNode(frame, *session); });
    session->ChangeNode(chosen);
}

void CLeftpaneTreeView::OnUpdateReadData(CCmdUI* pCmdUI)
{
    const CControllerSession* session = Session();
    // Reading is offered offline, or online once connected, but never while the simulator runs
    // here.
    const bool ok = session && CurrentData() && !session->RunsSimulatorHere() &&
                    (!session->IsOnline() || session->IsConnected());
    pCmdUI->Enable(ok ? TRUE : FALSE);
}

void CLeftpaneTreeView::OnUpdateTransportData(CCmdUI* pCmdUI)
{
    const CControllerSession* session = Session();
    // Transport additionally needs a session that is not busy.
    const bool ok = session && CurrentData() && !session->RunsSimulatorHere() && !session->IsBusy() &&
                    (!session->IsOnline() || session->IsConnected());
    pCmdUI->Enable(ok ? TRUE : FALSE);
}

void CLeftpaneTreeView::OnUpdateChangeNode(CCmdUI* pCmdUI) { pCmdUI->Enable(IsConnectedHere() ? TRUE : FALSE); }
