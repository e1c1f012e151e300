/*
 * Implements the transport dialog frame. OnInitDialog lays out the controls and fills the tree
 * from BuildTree. OnOK checks the path and the selected item, records the chosen port or address,
 * and hands the run to RunOnFreePort or RunOnOpenConnection; it ends the dialog only when that
 * returns true. The tree control and the two parallel vectors m_items and m_handles share one
 * index: entry i of each is the same connection. m_running is set for the whole of a run so that
 * clicks arriving while message boxes pump messages cannot start a second one.
 */
#include "manager/dialogs/DlgTransportBase.h"

#include "manager/core/ControllerCommands.h"
#include "manager/core/SystemHelpers.h"
#include "manager/dialogs/DlgSerialConnect.h"
#include "manager/dialogs/TransportHost.h"
#include "manager/widgets/GradientProgressCtrl.h"
#include "manager/widgets/ProgressWaitWnd.h"
#include "resources/manager/resource_ids.h"
#include "resources/manager/transport_ids.h"

#include "tools/dialogs/CommSetPSheet.h"

#include "comm/CommManager.h"
#include "platform/core/MessageBox.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/Button.h"
#include "platform/ui/Edit.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/ResourceImages.h"

CString TransportText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

namespace {

constexpr int kRunControls[] = {IDC_TRANSPORT_BROWSE, IDC_TRANSPORT_TREE, IDOK, IDCANCEL, IDC_TRANSPORT_SETTINGS};
constexpr int kTransferIconSize = 32;

// Only access levels 3, 4 and 5 keep the communication settings button visible; level 2 or 6, for
// example, hides it.
bool ShowsSettings(int level) { return level == 3 || level == 4 || level == 5; }

// The transfer icons are the program's, loaded once and kept for the process.
HICON* TransferIcons()
{
    // Function-local statics are built on the first call only. Index 0 is the data icon and index
    // 1 the controller icon, the order in which OpenProgress hands them to the wait window.
    static HICON icons[2] = {
        static_cast<HICON>(LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_TRANSFER_DATA), IMAGE_ICON,
                                     kTransferIconSize, kTransferIconSize, 0)),
        static_cast<HICON>(LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_TRANSFER_CONTROLLER), IMAGE_ICON,
                                     kTransferIconSize, kTransferIconSize, 0)),
    };
    return icons;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgTransportBase, CDialog)
    ON_BN_CLICKED(IDC_TRANSPORT_BROWSE, &CDlgTransportBase::OnBrowseClicked)
    ON_BN_CLICKED(IDC_TRANSPORT_SETTINGS, &CDlgTransportBase::OnCommSettings)
    ON_NOTIFY(NM_DBLCLK, IDC_TRANSPORT_TREE, &CDlgTransportBase::OnTreeDoubleClick)
END_MESSAGE_MAP()

CDlgTransportBase::CDlgTransportBase(CWnd* pParent) : CDialog(IDD_TRANSPORT, pParent) {}

// RunOnFreePort already closes the own link after each run; closing it again here also covers a
// dialog that ends while a port is open.
CDlgTransportBase::~CDlgTransportBase()
{
    m_own.GetLink()->Close();
    if (m_tree.GetSafeHwnd()) m_tree.DestroyWindow();
}

void CDlgTransportBase::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Binds m_tree to the template's tree, which is why CDialog::OnInitDialog has to run before
    // m_tree is used.
    DDX_Control(pDX, IDC_TRANSPORT_TREE, m_tree);
}

UINT CDlgTransportBase::TreeLabelId() const { return IDS_TRANSPORT_TREE_LABEL; }

BOOL CDlgTransportBase::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(TransportText(CaptionId()));
    if (PathLabelId() != 0) {
        SetDlgItemText(IDC_TRANSPORT_LABEL, TransportText(PathLabelId()));
        SetDlgItemText(IDC_TRANSPORT_PATH, m_path);
        if (!ShowsBrowse()) GetDlgItem(IDC_TRANSPORT_BROWSE)->ShowWindow(SW_HIDE);
    } else {
        // The three path controls are hidden, but their rectangles are still read below to measure
        // the gap.
        for (int id : {IDC_TRANSPORT_LABEL, IDC_TRANSPORT_PATH, IDC_TRANSPORT_BROWSE})
            GetDlgItem(id)->ShowWindow(SW_HIDE);
        // The tree takes the room of the path, so no blank band stays above it.
        CRect top;
        CRect label;
        CRect tree;
        GetDlgItem(IDC_TRANSPORT_LABEL)->GetWindowRect(&top);
        GetDlgItem(IDC_TRANSPORT_TREE_LABEL)->GetWindowRect(&label);
        GetDlgItem(IDC_TRANSPORT_TREE)->GetWindowRect(&tree);
        ScreenToClient(&top);
        ScreenToClient(&label);
        ScreenToClient(&tree);
        // Example: the path label at top 10 and the tree label at top 60 give shift 50. A tree at
        // top 80 and height 200 moves to top 30 with height 250, so its bottom stays at 280.
        const int shift = label.top - top.top;
        GetDlgItem(IDC_TRANSPORT_TREE_LABEL)->MoveWindow(label.left, label.top - shift, label.Width(), label.Height());
        GetDlgItem(IDC_TRANSPORT_TREE)->MoveWindow(tree.left, tree.top - shift, tree.Width(), tree.Height() + shift);
    }
    SetDlgItemText(IDC_TRANSPORT_TREE_LABEL, TransportText(TreeLabelId()));
    SetDlgItemText(IDC_TRANSPORT_SETTINGS, TransportText(IDS_TRANSPORT_SETTINGS));
    if (!ShowsSettings(GetTransportHost().GetAccessLevel())) GetDlgItem(IDC_TRANSPORT_SETTINGS)->ShowWindow(SW_HIDE);

    m_tree.ModifyStyle(0, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    FillTree();
    // m_comPort and m_address come from SetComPort or SetAddress. The index is valid in m_handles
    // because FillTree keeps it in step with m_items. A negative result leaves nothing selected.
    const int preset = FindPreselectedItem(m_items, m_comPort, m_address);
    if (preset >= 0) m_tree.SelectItem(m_handles[static_cast<size_t>(preset)]);
    return TRUE;
}

std::vector<ConnectionTreeItem> CDlgTransportBase::BuildTree()
{
    std::vector<int> openPorts;
    std::vector<DWORD> tcpAddresses;
    // Without a registry of open windows the tree lists only the free ports probed below.
    if (const COpenWindowRegistry* windows = GetTransportHost().GetOpenWindows()) {
        windows->GetOpenComPorts(openPorts);
        windows->GetOpenTcpAddresses(tcpAddresses);
    }
    std::vector<int> freePorts;
    // Ports are probed up to the own link's highest COM port number.
    ProbeComPort(m_own.GetLink()->GetMaxComPort(), freePorts);
    return BuildConnectionTree(openPorts, freePorts, tcpAddresses, WithOpenSerialGroup());
}

void CDlgTransportBase::FillTree()
{
    m_tree.DeleteAllItems();
    m_items = BuildTree();
    m_handles.clear();
    for (const ConnectionTreeItem& item : m_items) {
        // A parent must come before its children in m_items, because its handle has to be in
        // m_handles when a child is inserted.
        const HTREEITEM parent = item.parent >= 0 ? m_handles[static_cast<size_t>(item.parent)] : TVI_ROOT;
        CString text;
        text.Format(u"%s", item.text);
        const HTREEITEM handle = m_tree.InsertItem(text, parent, TVI_LAST);
        // The item's data value rides on the tree item, but SelectedItem finds the item through
        // m_handles and not through this value.
        m_tree.SetItemData(handle, static_cast<DWORD_PTR>(item.data));
        m_handles.push_back(handle);
    }
    // Expanding happens after all insertions, so every item that has children is found.
    for (HTREEITEM handle : m_handles)
        if (m_tree.ItemHasChildren(handle)) m_tree.Expand(handle, TVE_EXPAND);
}

// Maps the selected handle back to its index by a linear search. The returned pointer points into
// m_items and is valid only until FillTree rebuilds it; it is null when nothing is selected or the
// handle is unknown.
const ConnectionTreeItem* CDlgTransportBase::SelectedItem() const
{
    const HTREEITEM selected = m_tree.GetSelectedItem();
    if (selected == nullptr) return nullptr;
    for (size_t i = 0; i < m_handles.size(); ++i)
        if (m_handles[i] == selected) return &m_items[i];
    return nullptr;
}

CString CDlgTransportBase::PathText()
{
    CString text;
    GetDlgItemText(IDC_TRANSPORT_PATH, text);
    return text;
}

void CDlgTransportBase::EnableRunControls(bool enable)
{
    for (int id : kRunControls)
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(enable ? TRUE : FALSE);
}

void CDlgTransportBase::OnOK()
{
    // One run at a time, and none once the dialog has ended (the second half
    // of a double click).
    if (m_running || !ContinueModal()) return;
    // Running from here on: the checks below may show a box, and a key or
    // click that arrives while it is up must not start this again.
    m_running = true;
    // Clears m_running on every return below, including the early ones after a message.
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{m_running};
    m_path = PathText();
    // The derived CheckPath runs only for a typed path; an empty path is left to
    // CheckTransportChoice.
    if (NeedsPath() && !m_path.IsEmpty() && !CheckPath()) return;
    const ConnectionTreeItem* selected = SelectedItem();
    // A non-zero result is the string id of the refusal. Since selected is dereferenced next, a
    // zero result must mean that an item is selected.
    if (const UINT refusal = CheckTransportChoice(NeedsPath(), m_path, selected)) {
        Show(refusal, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const ChosenConnection chosen = ReadConnectionItem(*selected);
    // Both are cleared so that afterwards only one of them holds the chosen connection: the
    // address for an open TCP connection, the COM port otherwise.
    m_comPort = 0;
    m_address = 0;
    if (chosen.data == kConnectionOpenTcp) m_address = chosen.address;
    else m_comPort = static_cast<WORD>(chosen.comPort);
    if (!CheckConnection(chosen)) return;

    // Stays null on the free-port road, whose run opens its own port.
    CWnd* frame = nullptr;
    if (chosen.data != kConnectionFreePort) {
        OpenWindowEntry key;
        key.kind = chosen.data == kConnectionOpenTcp ? kOpenWindowTcp : kOpenWindowSerial;
        // The registry key holds the port as a 16-bit value.
        key.comPort = static_cast<std::int16_t>(chosen.comPort);
        key.address = chosen.address;
        const COpenWindowRegistry* windows = GetTransportHost().GetOpenWindows();
        frame = windows ? windows->Find(key) : nullptr;
        // The window closed while the dialog was open: the user chooses again.
        if (frame == nullptr) return;
        // The simulator's window is refused only when the dialog asks for this check.
        if (ChecksSimulatorWindow() && frame == GetTransportHost().GetSimulatorWindow()) {
            Show(IDS_SIM_WINDOW_BUSY, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }

    // The run may pump messages through boxes and progress windows, so the controls that could
    // start or cancel it are disabled first.
    EnableRunControls(false);
    const bool finished = chosen.data == kConnectionFreePort ? RunOnFreePort(chosen.comPort)
                                                             : RunOnOpenConnection(frame, chosen.comPort);
    if (finished) {
        EndDialog(IDOK);
        return;
    }
    // A failed run keeps the dialog open, and the user can choose another connection.
    EnableRunControls(true);
    if (CWnd* settings = GetDlgItem(IDC_TRANSPORT_SETTINGS)) settings->EnableWindow(TRUE);
}

void CDlgTransportBase::OnTreeDoubleClick(NMHDR*, LRESULT* pResult)
{
    // Returning 1 marks the double click as handled, which stops the tree's own expand or collapse
    // of the item.
    OnOK();
    *pResult = 1;
}

void CDlgTransportBase::OnBrowseClicked()
{
    // Browse does nothing while a run is in progress.
    if (!m_running) OnBrowse();
}

void CDlgTransportBase::OnCommSettings()
{
    const ConnectionTreeItem* selected = SelectedItem();
    // A non-zero result is the refusal's string id. Otherwise the settings of the own link are
    // edited under the selected item's text.
    if (const UINT refusal = CheckCommSettingsChoice(selected)) {
        Show(refusal, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    EditLinkSettings(m_own.GetLink(), selected->text, this);
}

bool CDlgTransportBase::RunOnFreePort(int comPort)
{
    // A node of 0 means the choice was cancelled; the run then ends as not done.
    bool done = false;
    if (OpenAndScan(comPort)) {
        const int node = ChooseNode();
        if (node != 0) done = RunOnFreeNode(comPort, node, m_own.GetNodeName(node));
    }
    // Closed whether the run succeeded or not, so the port is free for the next attempt.
    m_own.GetLink()->Close();
    return done;
}

bool CDlgTransportBase::OpenAndScan(int comPort)
{
    // A port still open from an earlier attempt is closed before this one is opened.
    m_own.GetLink()->Close();
    if (!m_own.OpenPort(kLinkSerial, static_cast<DWORD>(comPort))) return false;
    // The link reports to the own manager's window before the scan starts.
    m_own.GetLink()->AttatchWnd(m_own.GetSafeHwnd());
    if (m_own.ScanNetwork(kLinkSerial, GetSafeHwnd())) return true;
    m_own.GetLink()->Close();
    return false;
}

int CDlgTransportBase::ChooseNode() { return ChooseScannedNode(this, m_own, kLinkSerial); }

bool CDlgTransportBase::BorrowLink(CWnd* frame, CDataManager*& manager, int& node)
{
    manager = nullptr;
    // Node 1 is the value the window finds when it does not set the node itself.
    node = 1;
    if (frame == nullptr || !::IsWindow(frame->GetSafeHwnd())) return false;
    // SendMessage is synchronous, so the window can write into these locals through the pointers
    // passed in wParam and lParam. An answer of 0 means it accepted.
    const LRESULT answer = ::SendMessage(frame->GetSafeHwnd(), UM_GETLINKOFWINDOW, reinterpret_cast<WPARAM>(&node),
                                         reinterpret_cast<LPARAM>(&manager));
    return answer == 0 && manager != nullptr && IsControllerNode(node);
}

bool CDlgTransportBase::BorrowAndIdentify(CWnd* frame, CDataManager*& manager, int& node, CString& name)
{
    if (!BorrowLink(frame, manager, node)) return false;
    // The borrowed link is bound to its manager's window before the name is read through it.
    manager->GetLink()->AttatchWnd(manager->GetSafeHwnd());
    return ReadControllerName(*manager, node, name);
}

int CDlgTransportBase::Ask(const CString& text, UINT type)
{
    // Any progress window still up is closed first, so the box stands alone. The result is the
    // message box's button id, for example IDOK.
    CloseActiveProgressWaitWnd();
    return ::MessageBoxW(GetSafeHwnd(), text, TransportText(IDS_APP_NAME), type);
}

void CDlgTransportBase::Show(const CString& text, UINT type) { Ask(text, type); }

void CDlgTransportBase::Show(UINT stringId, UINT type) { Ask(TransportText(stringId), type); }

void CDlgTransportBase::ShowLinkError(const CDataManager& manager, UINT stringId)
{
    CString text;
    // The manager builds the text from the given string and its link's error.
    manager.FormatLinkError(text, stringId);
    Show(text, MB_OK | MB_ICONSTOP);
}

bool CDlgTransportBase::ReadControllerName(CDataManager& manager, int node, CString& name)
{
    // Emptied first, so a failed read leaves an empty name.
    name.Empty();
    if (QueryControllerName(manager.GetLink(), manager.GetProtocol(), node, name)) return true;
    Show(IDS_CD_NO_ANSWER, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool CDlgTransportBase::CheckSameController(CDataManager& manager, int node, const CString& expected)
{
    CString name;
    if (!ReadControllerName(manager, node, name)) return false;
    // An exact, case-sensitive comparison with the name the run started with.
    if (name == expected) return true;
    Show(IDS_TRANSPORT_OTHER_NODE, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

std::unique_ptr<CProgressWaitWnd> CDlgTransportBase::OpenProgress(UINT messageId, bool reading)
{
    auto wait = std::make_unique<CProgressWaitWnd>(
        CProgressWaitWnd::Options{.style = CGradientProgressCtrl::kTransferStyle, .direction = reading ? 0 : 1});
    HICON* icons = TransferIcons();
    wait->SetIcons(&icons[0], &icons[1]);
    // Returns null when the window cannot be created; callers test the pointer before
    // DestroyWindow.
    if (!wait->Create(this, CDataManager::kWaitWindowWidth, CDataManager::kWaitWindowHeight)) return nullptr;
    wait->SetMessageFont(GetFont());
    wait->SetMessage(TransportText(messageId));
    wait->Show();
    return wait;
}
