/*
 * Keeps a list of controller records, each paired with a reference copy, and runs every exchange
 * that reads, compares, writes, initialises or stops a controller over one serial or TCP link
 * through a protocol object. A hidden window takes the link's events and the messages the status
 * poll posts from its own thread. State shared by all managers (status cells, one poller, the
 * terminal and monitor windows) is created by the first manager constructed and torn down when the
 * last is destroyed. The current manager is the one the poller targets and the windows show. The
 * poll reads a copied target under a lock and gives way to user-interface commands through
 * m_commandPending, the protocol's busy flag and a handshake.
 */
#include "manager/core/DataManager.h"

#include "comm/AnswerLine.h"
#include "controller/ControllerDataFile.h"
#include "controller/NumberText.h"
#include "manager/core/ControllerCommands.h"
#include "manager/core/FileFaultText.h"
#include "manager/core/ManagerWindows.h"
#include "manager/core/ReplyText.h"
#include "manager/core/SystemHelpers.h"
#include "platform/core/File.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Time.h"
#include "resources/manager/resource_ids.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// Compared with the protocol's last error text to tell a reply that never came from other
// failures, both when formatting errors and when deciding whether to report a timeout.
constexpr char16_t kTimeOutText[] = u"TimeOut";
// The code OnLinkEvent injects into the protocol when the line fails or closes; FormatLinkError
// and WriteFailed use it to tell a lost link from a refusal by the controller.
constexpr int kLinkErrorCode = CControllerProtocol::kLinkErrorCode;
// Only a controller whose interface text equals this gets its IP address, subnet mask and gateway
// written by WriteParameterSet.
constexpr char16_t kEthernetInterface[] = u"EtherNet/IP";
// Matched as a substring of typeText to choose parameter table 1, and as the exact typeText to
// turn on output polling in RefreshPollTarget.
constexpr char16_t kPulseTrainModel[] = u"LB";
// How long BeginPollQuery sleeps, after giving the line back, before it tries again to take the
// handshake.
constexpr DWORD kHoldRetryMs = 10;
// Smallest gap between two direct OUT queries in OutputsMoving; StopController also starts its
// first query this late after the stop.
constexpr DWORD kStopQueryIntervalMs = 100;

// What the process keeps for all data managers; touched on the user-interface
// thread only, except the I/O monitor pointer that the poll reads.
struct ProcessState {
    // OnDestroy makes the last entry current when the current manager goes, so the most recently
    // constructed survivor takes over.
    std::vector<CDataManager*> alive;  // in order of construction
    // The manager whose record the poller queries and the modeless windows show; null only before
    // the first construction and after the last destruction.
    CDataManager* current = nullptr;
    // Shared with the manager windows and the poller; reset last in OnDestroy, after the poller
    // has stopped.
    std::shared_ptr<StatusCells> cells;
    std::unique_ptr<CStatusPoller> poller;
    std::unique_ptr<IDesktopTerminal> terminal;
    std::unique_ptr<IIoMonitor> ioMonitor;
    std::unique_ptr<IStatusMonitor> statusMonitor;
    // A plain copy of ioMonitor for the poll thread, which only checks IsShown; OnDestroy clears
    // it before the monitor itself is destroyed.
    std::atomic<IIoMonitor*> ioMonitorForPoll{nullptr};
};

// A function-local static, built on first use, so every manager and the poll reach the same state.
ProcessState& Process()
{
    static ProcessState state;
    return state;
}

using platform::LoadText;

// Without an owner the box goes through AfxMessageBox; with one, MessageBoxW under the application
// title. Either way the pressed button's id is returned, which ScanNetwork compares with IDOK.
int ShowBox(HWND owner, const CString& text, UINT type)
{
    if (!owner) return AfxMessageBox(text, type);
    return MessageBoxW(owner, text, platform::GetAppTitle(), type);
}

// The wait window of an operation, closed when the operation ends.
class WaitWindowScope {
public:
    // When the window cannot be made or created the scope holds nothing, so the operation runs on
    // without a visible wait window and Close does nothing.
    WaitWindowScope(UINT messageId, HWND owner = HWND())
    {
        m_window = GetManagerWindows().CreateWaitWindow();
        if (!m_window) return;
        if (!m_window->Create(owner, CDataManager::kWaitWindowWidth, CDataManager::kWaitWindowHeight)) {
            m_window.reset();
            return;
        }
        m_window->SetMessageFont(u"Tahoma", 9);
        m_window->SetMessage(LoadText(messageId));
        m_window->Show();
    }
    ~WaitWindowScope() { Close(); }
    WaitWindowScope(const WaitWindowScope&) = delete;
    WaitWindowScope& operator=(const WaitWindowScope&) = delete;

    // Resetting after Close makes a second call, including the destructor's, a no-op, so callers
    // may close early before showing a message box.
    void Close()
    {
        if (m_window) m_window->Close();
        m_window.reset();
    }

private:
    std::unique_ptr<IWaitWindow> m_window;
};

// Calls f for every line of text, without its line end.
template <class F>
void ForEachLine(const CString& text, F f)
{
    // Each break found ends a line; a break at position 0 gives no call, so back-to-back breaks
    // yield no empty lines, and a tail with no break is passed as the last line.
    std::u16string_view rest = text.view();
    while (!rest.empty()) {
        const size_t end = comm::FindLineBreak(rest);
        if (end == std::u16string_view::npos) {
            f(rest);
            return;
        }
        if (end > 0) f(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
}

// The node of an answer key such as "CONT.2" or "COMR2.12"; -1 when it names none.
int NodeOfAnswerKey(std::u16string_view key)
{
    comm::LineAddress address;
    // Returns -1 both when the key does not parse and when it parses without a node; callers
    // reject it through IsControllerNode.
    return comm::ParseAnswerKey(key, address) && address.node ? static_cast<int>(*address.node) : -1;
}

// An answer line "KEY.<node>=value" of a query to all nodes. False for token
// lines (OK, NG, ...) and lines without "=".
bool SplitNodeAnswer(std::u16string_view line, int& node, CString& value)
{
    // The node may come back as -1; value is everything after the first '=', untrimmed, so callers
    // trim it themselves where needed.
    if (FindReplyToken(line, 0) != ReplyToken::None) return false;
    const size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) return false;
    node = NodeOfAnswerKey(line.substr(0, equals));
    value = CString(line.substr(equals + 1));
    return true;
}

// Builds the item name used in error texts, for example ("K", 20) gives "K20" and ("PNT", 5) gives
// "PNT5".
CString ItemName(const char16_t* key, int n)
{
    CString item;
    item.Format(u"%s%d", key, n);
    return item;
}

}  // namespace

// WM_COMM_LINK_EVENT comes from the link attached to this window; UM_LINKFAILED and UM_LINKTIMEOUT
// are posted by PollCycle on the poll thread.
BEGIN_MESSAGE_MAP(CDataManager, CWnd)
    ON_MESSAGE(WM_COMM_LINK_EVENT, &CDataManager::OnLinkEvent)
    ON_MESSAGE(UM_LINKFAILED, &CDataManager::OnLinkFailed)
    ON_MESSAGE(UM_LINKTIMEOUT, &CDataManager::OnLinkTimeout)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDataManager::CDataManager()
{
    // The hidden window gives the manager an m_hWnd to receive link events and posted poll
    // messages; a failure is only reported, and construction carries on.
    if (!CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPEDWINDOW, RECT{0, 0, 10, 10}, nullptr, 0))
        AfxMessageBox(u"Couldn't register class! (Already registered?)", MB_OK | MB_ICONERROR);

    ProcessState& process = Process();
    // The first manager creates the shared cells and the poller, points the poller at itself and
    // becomes current; later ones only join the list.
    if (process.alive.empty()) {
        process.cells = std::make_shared<StatusCells>();
        GetManagerWindows().SetStatusCells(process.cells);
        process.poller = std::make_unique<CStatusPoller>(process.cells);
        process.poller->SetTarget(this);
        process.current = this;
        GetManagerWindows().SetCurrentDataManager(this);
    }
    process.alive.push_back(this);

    // The link is attached to this window so its events arrive as WM_COMM_LINK_EVENT and are
    // handled by OnLinkEvent.
    m_link.Initialize();
    m_protocol.SetTimeOut(CControllerProtocol::kReplyTimeoutMs);
    m_link.AttatchWnd(m_hWnd);
    // The link's read events only hand the text to the engine here: the
    // status poll may take its replies off the line itself.
    m_link.AllowReadsWithout(m_hWnd);
}

// DestroyWindow here runs OnDestroy while the object is still whole, which unlinks it from the
// shared state and closes its link.
CDataManager::~CDataManager()
{
    // The handlers of this class must run for the window's end.
    DestroyWindow();
}

CDataManager* CDataManager::GetCurrent() { return Process().current; }

std::shared_ptr<StatusCells> CDataManager::GetStatusCells() { return Process().cells; }

// --- Link --------------------------------------------------------------------

void CDataManager::ApplyCommSettings(int kind, DWORD value)
{
    // A kind other than serial or TCP is stored as none; DescribeLink later rebuilds the window's
    // entry from m_linkKind and m_linkValue.
    m_linkKind = kind == kLinkSerial || kind == kLinkTcp ? kind : kLinkNone;
    m_linkValue = value;
    // The current settings are fetched first, so fields not set for the chosen kind keep their
    // values.
    commsettag settings;
    m_link.GetCommSet(&settings);
    switch (kind) {
    case kLinkSerial:
        settings.nPortType = PORT_SERIAL;
        // For serial the value is the COM port number; for TCP it is the address formatted by
        // FormatIpAddress, with the port taken from m_tcpPort.
        settings.nComPort = static_cast<std::int32_t>(value);
        break;
    case kLinkTcp:
        settings.nPortType = PORT_TCP;
        settings.wTCPPort = m_tcpPort;
        settings.strHostName = FormatIpAddress(value);
        break;
    default:
        settings.nPortType = PORT_NONE;
        break;
    }
    m_link.SetCommSet(&settings);
    // The protocol is bound to the link again on every change of settings.
    m_protocol.SetLink(&m_link);
}

BOOL CDataManager::OpenPort(int kind, DWORD value)
{
    // A port already open is kept as it is; the kind and value passed are then not applied.
    if (IsPortOpen()) return TRUE;
    ApplyCommSettings(kind, value);
    // Open must return 1, then the link must become ready within kOpenTimeoutMs; messages are
    // pumped meanwhile because link events arrive as window messages.
    bool ready = m_link.Open() == 1;
    const DWORD start = GetTickCount();
    while (ready && !m_link.IsReady()) {
        // A connection that fails after Open closes the link.
        if (!m_link.IsOpen() || GetTickCount() - start >= kOpenTimeoutMs) {
            ready = false;
            break;
        }
        PumpMessages(1);
        Sleep(1);
    }
    if (ready) return TRUE;
    // Any failure, whether Open, a dropped connection or the time limit, is told once and leaves
    // the link closed.
    ShowBox(GetManagerWindows().GetMainWindow(), LoadText(IDS_DM_OPEN_FAILED), MB_OK | MB_ICONERROR);
    m_link.Close();
    return FALSE;
}

BOOL CDataManager::IsPortOpen() { return m_link.IsOpen() ? TRUE : FALSE; }

// A bare line end is sent before the name query; the probe's result is whether that query
// succeeded, and the name itself is dropped.
BOOL CDataManager::ProbeNode(int node)
{
    if (!IsPortOpen() || !IsControllerNode(node)) return FALSE;
    m_link.SendData(u"\r\n");
    CString name;
    return QueryControllerName(&m_link, &m_protocol, node, name);
}

// Waits for the protocol's busy flag to clear, pumping messages so the reply can arrive; after
// kIdleTimeoutMs the flag is cleared by force and false is returned.
bool CDataManager::WaitUntilIdle()
{
    const DWORD start = GetTickCount();
    while (m_protocol.IsBusy()) {
        if (GetTickCount() - start >= kIdleTimeoutMs) {
            m_protocol.ClearBusy();
            return false;
        }
        PumpMessages(1);
        Sleep(1);
    }
    return true;
}

// The wait text depends on whether a port type is set, not on whether the link is still open.
BOOL CDataManager::CloseWithProgress()
{
    WaitWindowScope wait(m_link.GetPortType() != PORT_NONE ? IDS_DM_CLOSING_LINK : IDS_DM_CLOSING);
    m_commandPending = 1;
    if (IsPortOpen()) {
        WaitUntilIdle();
        // PausePolling ends by setting m_commandPending back to 0, which is why it is set to 1
        // again after the close.
        PausePolling();
        m_link.DetatchWnd();
        m_link.Close();
    }
    // The link is going: the poll must not take it up again.
    m_commandPending = 1;
    return TRUE;
}

// --- Controller list -----------------------------------------------------------

ControllerData* CDataManager::GetController(int index)
{
    // Out of range, including kNoController, gives nullptr; the same bound applies to GetReference
    // because the two vectors stay the same length.
    return index >= 0 && index < GetControllerCount() ? m_controllers[static_cast<size_t>(index)].get() : nullptr;
}

ControllerData* CDataManager::GetReference(int index)
{
    return index >= 0 && index < GetControllerCount() ? m_references[static_cast<size_t>(index)].get() : nullptr;
}

// Any index outside the list becomes kNoController; the poll target follows at once.
void CDataManager::SetCurrentIndex(int index)
{
    m_current = index >= 0 && index < GetControllerCount() ? index : kNoController;
    RefreshPollTarget();
}

ControllerData* CDataManager::GetCurrentController() { return GetController(m_current); }

// A record and its reference are allocated and appended together, so index i names the same
// controller in both vectors; the new index is returned.
int CDataManager::AddController()
{
    ControllerDataSlot record;
    ControllerDataSlot reference;
    m_store.AllocControllerData(record);
    m_store.AllocControllerData(reference);
    m_controllers.push_back(std::move(record));
    m_references.push_back(std::move(reference));
    return GetControllerCount() - 1;
}

// Both copies go at the same index, and the current index is moved to match: with current 3,
// removing 1 makes it 2, removing 3 makes it kNoController.
BOOL CDataManager::RemoveController(int index)
{
    if (index < 0 || index >= GetControllerCount()) return FALSE;
    // The poll never reads the records themselves, only its copied target.
    m_controllers.erase(m_controllers.begin() + index);
    m_references.erase(m_references.begin() + index);
    if (m_current == index) m_current = kNoController;
    else if (m_current > index) --m_current;
    RefreshPollTarget();
    return TRUE;
}

// Makes the reference equal to the record, marking what the controller now holds.
BOOL CDataManager::BackupController(int index)
{
    ControllerData* record = GetController(index);
    ControllerData* reference = GetReference(index);
    if (!record || !reference) return FALSE;
    *reference = *record;
    return TRUE;
}

// The record gets the reference back; the poll target is refreshed because the restored record may
// carry another node.
BOOL CDataManager::RestoreController(int index)
{
    ControllerData* record = GetController(index);
    ControllerData* reference = GetReference(index);
    if (!record || !reference) return FALSE;
    *record = *reference;
    RefreshPollTarget();
    return TRUE;
}

// Only an empty list takes a first record; the link settings drop to none, since this record is
// made offline from the template the windows supply.
BOOL CDataManager::AddFirstController()
{
    if (GetControllerCount() != 0) return FALSE;
    ApplyCommSettings(kLinkNone, 0);
    const int index = AddController();
    SetCurrentIndex(index);
    const ControllerData* source = GetManagerWindows().GetNewControllerData();
    ControllerData* record = GetController(index);
    if (!source || !CopyControllerData(record, source)) {
        RemoveController(index);
        ShowBox(HWND(), LoadText(IDS_DM_LOAD_FAILED), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // The user text is copied on top of CopyControllerData's result.
    record->user = source->user;
    RefreshPollTarget();
    return TRUE;
}

BOOL CDataManager::LoadControllerFile(const CString& path)
{
    if (GetControllerCount() != 0) return FALSE;
    {
        // The file is opened once just to check it can be read; the probe closes at the end of the
        // block, before the real read.
        CFile probe;
        if (!probe.Open(path, CFile::modeRead)) {
            // A missing file fails quietly; a pipe or a device is named.
            const CString why = FileRefusedText(probe.GetFault(), path, kControllerDataLineLimit);
            if (!why.IsEmpty()) ShowBox(HWND(), why, MB_OK | MB_ICONERROR);
            return FALSE;
        }
    }
    ApplyCommSettings(kLinkNone, 0);
    const int index = AddController();
    SetCurrentIndex(index);
    ControllerData* record = GetController(index);
    FileFault fault = FileFault::kNone;
    // On failure the new record is removed again, so the list is empty as before, and the fault
    // text, if any, is added below the load message.
    if (!m_store.ReadControllerDataFile(path, *record, true, true, true, &fault)) {
        RemoveController(index);
        CString text = LoadText(IDS_DM_LOAD_FAILED);
        const CString why = FileRefusedText(fault, path, kControllerDataLineLimit);
        if (!why.IsEmpty()) text += u"\n" + why;
        ShowBox(HWND(), text, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    CString code;
    // When the controller name is found in the database library, its code replaces typeText.
    if (LookupControllerName(record->controller, code, m_databaseLibrary)) record->typeText = code;
    RefreshPollTarget();

    // Missing fields only warn: the record stays loaded and TRUE is returned.
    CString missing;
    if (record->controller.IsEmpty()) missing += u"\n" + LoadText(IDS_DM_MISSING_CONTROLLER);
    if (record->robot.IsEmpty()) missing += u"\n" + LoadText(IDS_DM_MISSING_ROBOT);
    if (record->interfaceText.IsEmpty()) missing += u"\n" + LoadText(IDS_DM_MISSING_INTERFACE);
    if (!missing.IsEmpty()) ShowBox(HWND(), LoadText(IDS_DM_FILE_INCOMPLETE) + missing, MB_OK | MB_ICONWARNING);
    return TRUE;
}

BOOL CDataManager::AddOnlineController(int node)
{
    // A link lost since the scan (it closes itself when the line drops) is
    // told as the failed read it is, never passed over in silence.
    if (!IsPortOpen() || !IsControllerNode(node)) {
        CString text;
        FormatLinkError(text, IDS_DM_LOAD_FAILED);
        ShowBox(HWND(), text, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // Kept so that a failed read can make the earlier controller current again.
    const int previous = m_current;
    const int index = AddController();
    ControllerData* record = GetController(index);
    // The node goes into the new record first because ReadControllerIdentity takes the node from
    // the record itself.
    SetNodeNumber(*record->FirstParamSet(), node);
    // Set directly rather than through SetCurrentIndex, so the poll keeps its earlier target while
    // the read runs.
    m_current = index;
    if (!ReadControllerIdentity(*record, TRUE, TRUE)) {
        CString text;
        FormatLinkError(text, IDS_DM_LOAD_FAILED);
        RemoveController(index);
        SetCurrentIndex(previous);
        ShowBox(HWND(), text, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // What was read is also what the controller holds.
    BackupController(index);
    SetCurrentIndex(index);
    return TRUE;
}

// --- Exchanges ------------------------------------------------------------------

int CDataManager::CurrentNode() const
{
    // No current record or no parameter set gives 0; callers check the node with IsControllerNode
    // before using it.
    const int count = static_cast<int>(m_controllers.size());
    if (m_current < 0 || m_current >= count) return 0;
    const RobotParameterSet* set = m_controllers[static_cast<size_t>(m_current)]->FirstParamSet();
    return set ? NodeNumber(*set) : 0;
}

// FALSE comes without a port, without a parameter set, with a node out of range, or on the first
// failed query; in every such case target is left untouched.
BOOL CDataManager::ReadControllerIdentity(ControllerData& target, BOOL withPoints, BOOL withParameters)
{
    if (!IsPortOpen() || !target.FirstParamSet()) return FALSE;
    // Read into a copy: a read that fails part-way leaves the record whole.
    ControllerData record = target;
    RobotParameterSet* set = record.FirstParamSet();
    const int node = NodeNumber(*set);
    if (!IsControllerNode(node)) return FALSE;

    CCommManager* link = &m_link;
    CControllerProtocol* protocol = &m_protocol;
    CString text;
    if (!QueryControllerName(link, protocol, node, text)) return FALSE;
    record.controller = text;
    if (!QueryControllerType(link, protocol, node, text)) return FALSE;
    record.typeText = text;
    // COM item 2 is the user text; items 9, 8 and 7 below hold the IP address, subnet mask and
    // gateway.
    if (!QueryComData(link, protocol, node, 2, text)) return FALSE;
    record.user = text;
    if (!QueryRobotName(link, protocol, node, text)) return FALSE;
    record.robot = text;
    // The robot name goes both into the record and into the name of its first parameter set.
    set->name = text;
    if (!QueryInterface(link, protocol, node, text)) return FALSE;
    record.interfaceText = text;
    if (!QueryVersion2(link, protocol, node, text)) return FALSE;
    record.version = text;
    if (!QueryComData(link, protocol, node, 9, text)) return FALSE;
    record.ipAddress = text;
    if (!QueryComData(link, protocol, node, 8, text)) return FALSE;
    record.subnetMask = text;
    if (!QueryComData(link, protocol, node, 7, text)) return FALSE;
    record.gateway = text;

    // Points and parameters are optional parts of the read, chosen by the caller; the identity
    // fields above are read each time.
    if (withPoints) {
        if (!ReadPointTable(link, protocol, node, text)) return FALSE;
        // The answer lists every point the controller holds: a point it does not
        // list is unused there, whatever the record held before (a point the
        // window added and never wrote must not pass for the controller's).
        for (PointRecord& row : record.points) row.Clear();
        // Answer lines name their node ("PNT12.1=..."); the file's line form has none.
        ForEachAnswerFileLine(text, [&](std::u16string_view line) { ParsePointLine(line, record); });
    }
    if (withParameters) {
        if (!ReadParameterTable(link, protocol, node, text)) return FALSE;
        // The node number is the record's own: the controller's answer never overwrites it.
        ForEachAnswerFileLine(text, [&](std::u16string_view line) {
            if (line.substr(0, 4) != u"K38=") ParseParameterLine(line, *set);
        });
        // The H table is read only after the K table has been parsed, and its failure also
        // discards everything read so far.
        if (!ReadHParameterTable(link, protocol, node, text)) return FALSE;
        ForEachAnswerFileLine(text, [&](std::u16string_view line) { ParseHParameterLine(line, *set); });
    }
    // Only a read that passed every step reaches here and replaces the caller's record.
    target = std::move(record);
    return TRUE;
}

// Reads controller name, robot name and K20 of the record's node, so a caller can check which
// controller sits there and in which mode.
BOOL CDataManager::CheckControllerIdentity(ControllerData& record)
{
    if (!IsPortOpen()) return FALSE;
    RobotParameterSet* set = record.FirstParamSet();
    if (!set) return FALSE;
    const int node = NodeNumber(*set);
    if (!IsControllerNode(node)) return FALSE;
    // All three read before any is stored, so that a failure changes nothing.
    CString controller;
    CString robot;
    int mode = 0;
    if (!QueryControllerName(&m_link, &m_protocol, node, controller)) return FALSE;
    if (!QueryRobotName(&m_link, &m_protocol, node, robot)) return FALSE;
    if (!QueryParameter(&m_link, &m_protocol, node, 20, mode)) return FALSE;
    // K20 is stored in the record's own first parameter set.
    record.controller = controller;
    record.robot = robot;
    set->K(20) = mode;
    return TRUE;
}

// Returns TRUE when the two records differ in robot name, in any point used by either side, in the
// first parameter set's values or in the three network addresses; controller name, type, user,
// version and interface are not compared.
BOOL CDataManager::CompareControllerData(const ControllerData& a, const ControllerData& b)
{
    if (a.robot != b.robot) return TRUE;
    for (int i = 0; i < kPointCount; ++i) {
        const PointRecord& p = a.points[static_cast<size_t>(i)];
        const PointRecord& q = b.points[static_cast<size_t>(i)];
        // A point unused in both is equal whatever its stale fields hold; used on one side only,
        // its fields are compared.
        if (!p.IsUsed() && !q.IsUsed()) continue;
        for (int field = PointRecord::kNumber; field < PointRecord::kFieldCount; ++field) {
            if (field != PointRecord::kC && p.Field(field) != q.Field(field)) return TRUE;
        }
    }
    const RobotParameterSet* x = a.FirstParamSet();
    const RobotParameterSet* y = b.FirstParamSet();
    // One record with a parameter set and one without counts as a difference.
    if ((x == nullptr) != (y == nullptr)) return TRUE;
    if (x && x->values != y->values) return TRUE;
    return a.ipAddress != b.ipAddress || a.subnetMask != b.subnetMask || a.gateway != b.gateway;
}

BOOL CDataManager::InitializeController(int code)
{
    if (!IsPortOpen()) return FALSE;
    const int node = CurrentNode();
    if (!IsControllerNode(node)) return FALSE;
    // Codes 1 to 5 choose what is initialised; any other code does nothing and reports success.
    switch (code) {
    case 1: return InitRecords(&m_link, &m_protocol, node);
    case 2: return InitPoints(&m_link, &m_protocol, node);
    case 3: return InitTrip(&m_link, &m_protocol, node);
    case 4: return InitTime(&m_link, &m_protocol, node);
    case 5: return InitComData(&m_link, &m_protocol, node);
    default: return TRUE;
    }
}

BOOL CDataManager::WriteScanParameter()
{
    if (!IsPortOpen()) return FALSE;
    // K75 is set to 0 on node 0, whose result is not checked; the method's result is that of
    // BroadcastSetIdCmd.
    WriteParameter(&m_link, &m_protocol, 0, 75, 0);
    return BroadcastSetIdCmd(&m_link, &m_protocol);
}

BOOL CDataManager::WriteDefaultComData(int node)
{
    if (!IsPortOpen() || !IsControllerNode(node)) return FALSE;
    // COM item 9 is the one read back as the IP address elsewhere in this file.
    return WriteComText(&m_link, &m_protocol, node, 9, u"00000000");
}

BOOL CDataManager::WriteCheckedK20(int value)
{
    if (!IsPortOpen()) return FALSE;
    const int node = CurrentNode();
    if (!IsControllerNode(node)) return FALSE;
    // A failed write that was not a timeout is checked by reading K20 back: if the controller
    // holds the value anyway, the write counts as done.
    if (WriteParameter(&m_link, &m_protocol, node, 20, value)) return TRUE;
    if (m_protocol.GetLastErrorText() == kTimeOutText) return FALSE;
    int back = 0;
    return QueryParameter(&m_link, &m_protocol, node, 20, back) && back == value;
}

BOOL CDataManager::WriteFailed(const CString& item)
{
    const int code = m_protocol.GetLastNgCode();
    // The item is kept only when the controller answered with an NG code, not for a lost link or a
    // missing answer; FALSE is returned in every case so callers can return it directly.
    if (code >= 0 && code != kLinkErrorCode) m_refusedItem = item;
    return FALSE;
}

// Records the item whose read-back did not match, for FormatLinkError; returns FALSE so callers
// return it directly.
BOOL CDataManager::NotHeld(const CString& item)
{
    m_notHeldItem = item;
    return FALSE;
}

BOOL CDataManager::WriteParameterAt(int node, bool hParameter, int n, ControllerData& newRecord,
                                    const ParamDefTable* table)
{
    RobotParameterSet& values = *newRecord.FirstParamSet();
    // A reference into the new record: the value written is the one the caller set, and the
    // read-back is compared with it.
    std::int32_t& value = hParameter ? values.H(n) : values.K(n);
    const CString item = ItemName(hParameter ? u"H" : u"K", n);
    const BOOL written = hParameter ? WriteHParameter(&m_link, &m_protocol, node, n, value)
                                    : WriteParameter(&m_link, &m_protocol, node, n, value);
    if (!written) return WriteFailed(item);
    int back = 0;
    const BOOL read = hParameter ? QueryHParameter(&m_link, &m_protocol, node, n, back)
                                 : QueryParameter(&m_link, &m_protocol, node, n, back);
    if (!read) return WriteFailed(item);
    // An OK is not enough: a value the controller does not show was not written.
    if (back != value) return NotHeld(item);
    // Without a table no restart check is made; with one, a flagged parameter that was written
    // sets m_restartNeeded.
    if (table) {
        const ParamDef& def = (*table)[static_cast<size_t>(hParameter ? HParamIndex(n) : KParamIndex(n))];
        if (def.flags & kParamFlagRestart) m_restartNeeded = true;
    }
    return TRUE;
}

// Each call starts from clean error and restart state, so FormatLinkError and the caller see only
// this write's outcome.
BOOL CDataManager::WriteParameterSet(ControllerData& newRecord, ControllerData& controllerRecord, BOOL full)
{
    m_refusedItem.Empty();
    m_notHeldItem.Empty();
    m_restartNeeded = false;
    if (!IsPortOpen()) return FALSE;
    RobotParameterSet* wanted = newRecord.FirstParamSet();
    RobotParameterSet* held = controllerRecord.FirstParamSet();
    if (!wanted || !held) return FALSE;
    const int node = NodeNumber(*held);
    if (!IsControllerNode(node)) return FALSE;
    // The table is looked up once for the whole write and passed to every WriteParameterAt.
    const ParamDefTable* table = GetManagerWindows().GetParamDefTable(newRecord.typeText.Find(kPulseTrainModel) >= 0 ? 1 : 0);

    // The controller takes parameters in mode 2. The record's own K20 is
    // written below only when it was changed; otherwise it ends as the mode
    // the controller is left in.
    std::optional<int> switchedMode;
    // Only a full write switches the controller into mode 2 first; a mode whose low two bits are
    // already 2 is left as it is.
    if (full) {
        int mode = 0;
        if (!QueryParameter(&m_link, &m_protocol, node, 20, mode)) return WriteFailed(u"K20");
        if ((mode & 3) != 2) {
            if (!WriteParameter(&m_link, &m_protocol, node, 20, 2)) return WriteFailed(u"K20");
            if (!QueryParameter(&m_link, &m_protocol, node, 20, mode)) return WriteFailed(u"K20");
            // Example: controller in mode 1, record and controller both say K20 = 1. Mode 2 is
            // written and read back as 2, and at the end the record's K20 becomes 2, the mode the
            // controller is really in.
            if (wanted->K(20) == held->K(20)) switchedMode = mode;
        }
    }

    // Only values that differ from the controller's copy are written, each with write, read-back
    // and compare.
    const auto writeK = [&](int n) {
        if (wanted->K(n) == held->K(n)) return TRUE;
        return WriteParameterAt(node, false, n, newRecord, table);
    };
    // The position decimals and K102 go before the addresses and the other parameters; K102 is
    // then excluded from the main loop.
    if (!writeK(kParamPositionDecimals) || !writeK(102)) return FALSE;

    if (controllerRecord.interfaceText == kEthernetInterface) {
        const struct {
            int index;
            CString ControllerData::*field;
        } addresses[] = {{9, &ControllerData::ipAddress}, {8, &ControllerData::subnetMask}, {7, &ControllerData::gateway}};
        // Each address that changed is written, read back, trimmed and compared without case; the
        // new record keeps the controller's spelling.
        for (const auto& address : addresses) {
            CString& text = newRecord.*address.field;
            if (text == controllerRecord.*address.field) continue;
            const CString item = ItemName(u"COMW", address.index);
            if (!WriteComText(&m_link, &m_protocol, node, address.index, text)) return WriteFailed(item);
            CString back;
            if (!QueryComData(&m_link, &m_protocol, node, address.index, back)) return WriteFailed(item);
            back.Trim();
            if (back.CompareNoCase(text.GetString()) != 0) return NotHeld(item);
            text = back;
        }
    }

    // Never written from a record: the node number (it would move the
    // controller away from the node being written), the renumbering request
    // and the trace stream switch.
    const auto skipped = [](int n) { return n == 38 || n == 72 || n == 75 || n == 99 || n == 102; };
    // K20 up to kKParamCount go first, so the mode goes before the parameters that follow, then K1
    // to K19.
    for (int n = 20; n <= kKParamCount; ++n) {
        if (!skipped(n) && !writeK(n)) return FALSE;
    }
    for (int n = 1; n < 20; ++n) {
        if (!writeK(n)) return FALSE;
    }
    // H parameters are written after all K parameters, each only when it differs from the
    // controller's value.
    for (int n = 0; n < kHParamCount; ++n) {
        if (wanted->H(n) != held->H(n) && !WriteParameterAt(node, true, n, newRecord, table)) return FALSE;
    }
    // Only reached when every write above succeeded.
    if (switchedMode) wanted->K(20) = *switchedMode;
    return TRUE;
}

// Point numbers run from 1 and index the arrays at n - 1; a point unused on both sides is skipped.
BOOL CDataManager::WritePoints(int node, ControllerData& target, ControllerData& current)
{
    for (int n = 1; n <= kPointCount; ++n) {
        PointRecord& wanted = target.points[static_cast<size_t>(n - 1)];
        const PointRecord& held = current.points[static_cast<size_t>(n - 1)];
        if (!wanted.IsUsed() && !held.IsUsed()) continue;
        const CString item = ItemName(u"PNT", n);
        // A point used on the controller but not in the new record is deleted there.
        if (!wanted.IsUsed()) {
            if (!DeletePoints(&m_link, &m_protocol, node, n, 0)) return WriteFailed(item);
            continue;
        }
        // Marks which fields were sent, so that only those are checked against the read-back.
        std::array<bool, PointRecord::kFieldCount> written{};
        for (int field = PointRecord::kM; field < PointRecord::kFieldCount; ++field) {
            // C is the controller's own count, as the comparison of records says.
            if (field == PointRecord::kC) continue;
            // For a point new on the controller every field from kM on is sent, except C; for one
            // held already, only the changed fields are sent.
            if (held.IsUsed() && wanted.Field(field) == held.Field(field)) continue;
            if (!WritePointField(&m_link, &m_protocol, node, n, field, wanted.Field(field))) return WriteFailed(item);
            written[static_cast<size_t>(field)] = true;
        }
        // Nothing sent means nothing to check, and no query is made.
        if (std::find(written.begin(), written.end(), true) == written.end()) continue;
        // Read back from nothing: a point the controller does not hold stays unused.
        PointRecord back;
        if (!QueryPoint(&m_link, &m_protocol, node, n, back)) return WriteFailed(item);
        // A value the controller does not show was not written, whatever it answered.
        if (!back.IsUsed()) return NotHeld(item);
        // Only the fields sent must match; the others are taken as the controller reports them.
        for (int field = PointRecord::kM; field < PointRecord::kFieldCount; ++field)
            if (written[static_cast<size_t>(field)] && back.Field(field) != wanted.Field(field)) return NotHeld(item);
        // The record keeps the controller's version of the point, C included.
        wanted = back;
    }
    return TRUE;
}

BOOL CDataManager::WriteControllerData(ControllerData& target, ControllerData& current, BOOL full)
{
    // Parameters go first, then points, then the user text; the first failure stops the rest.
    if (!WriteParameterSet(target, current, full)) return FALSE;
    const int node = NodeNumber(*current.FirstParamSet());
    if (!WritePoints(node, target, current)) return FALSE;
    // The user text is compared after trimming both sides, and the record keeps the controller's
    // trimmed text.
    if (target.user != current.user) {
        if (!WriteComText(&m_link, &m_protocol, node, 2, target.user)) return WriteFailed(u"COMW2");
        CString back;
        if (!QueryComData(&m_link, &m_protocol, node, 2, back)) return WriteFailed(u"COMW2");
        back.Trim();
        CString written = target.user;
        written.Trim();
        if (back != written) return NotHeld(u"COMW2");
        target.user = back;
    }
    return TRUE;
}

// Appends at most one reason to the base text, checked in this order: timeout, lost link, an item
// the controller refused with an NG code, an item whose read-back did not match.
void CDataManager::FormatLinkError(CString& out, UINT stringId) const
{
    out = LoadText(stringId);
    const int code = m_protocol.GetLastNgCode();
    if (m_protocol.GetLastErrorText() == kTimeOutText) {
        out += LoadText(IDS_DM_ERROR_TIMEOUT);
    } else if (code == kLinkErrorCode) {
        out += LoadText(IDS_DM_ERROR_LINK);
    } else if (code >= 0 && !m_refusedItem.IsEmpty()) {
        CString refused;
        refused.Format(LoadText(IDS_DM_REFUSED), m_refusedItem);
        out += refused;
    } else if (code < 0 && !m_notHeldItem.IsEmpty()) {
        CString notHeld;
        notHeld.Format(LoadText(IDS_DM_NOT_HELD), m_notHeldItem);
        out += notHeld;
    }
}

// --- The line --------------------------------------------------------------------

BOOL CDataManager::QueryComDataAll()
{
    // Every cached user text is cleared first, so nodes that do not answer end empty.
    for (CString& text : m_nodeUsers) text.Empty();
    if (!IsPortOpen()) return FALSE;
    CString answer;
    // A single indexed query of COM item 2 brings one answer line per node that replies.
    if (!m_protocol.QueryIndexed(kCmdCOM, 0, 2, answer)) return FALSE;
    bool good = true;
    ForEachLine(answer, [&](std::u16string_view line) {
        int node = 0;
        CString value;
        // Token lines and lines without '=' are skipped without affecting the result.
        if (!SplitNodeAnswer(line, node, value)) return;
        // A line naming a node out of range makes the result FALSE, but the other nodes' texts are
        // still stored.
        if (!IsControllerNode(node)) {
            good = false;
            return;
        }
        m_nodeUsers[static_cast<size_t>(node - kFirstNode)] = value;
    });
    return good ? TRUE : FALSE;
}

// Each pass starts a fresh scan; only a duplicate node that the user agrees to renumber starts
// another pass.
BOOL CDataManager::ScanNetwork(int /*kind*/, HWND owner)
{
    if (!IsPortOpen()) return FALSE;
    for (int renumberings = 0;; ++renumberings) {
        // Held in an optional so the wait window can be closed before any message box is shown.
        std::optional<WaitWindowScope> wait(std::in_place, IDS_DM_SCANNING, owner);
        m_nodePresent.fill(false);
        for (CString& name : m_nodeNames) name.Empty();

        // Stops any trace stream, so that only names come back.
        WriteK99Broadcast(&m_link, &m_protocol);
        CString names;
        // No answer at all to the name query ends the scan with the link's reason.
        if (!QueryAllControllerNames(&m_link, &m_protocol, names)) {
            wait.reset();
            CString text;
            FormatLinkError(text, IDS_DM_SCAN_NO_ANSWER);
            ShowBox(owner, text, MB_OK | MB_ICONERROR);
            return FALSE;
        }
        // Its result is not checked: the user texts are filled as far as the answer allows.
        QueryComDataAll();
        int count = 0;
        std::vector<ControllerNamePair> known;
        // The names the database library knows; a controller whose name is not among them fails
        // the scan.
        LoadControllerList(count, known, m_databaseLibrary);

        // Both flags are read only after every answer line has been seen.
        bool unknown = false;
        bool duplicate = false;
        ForEachLine(names, [&](std::u16string_view line) {
            int node = 0;
            CString name;
            if (!SplitNodeAnswer(line, node, name)) return;
            // Names are compared with trailing spaces removed.
            name.TrimRight();
            const bool isKnown = std::any_of(known.begin(), known.end(),
                                             [&](const ControllerNamePair& pair) { return pair.name == name; });
            // A node out of range or an unknown name fails the whole scan.
            if (!IsControllerNode(node) || !isKnown) {
                unknown = true;
                return;
            }
            const size_t slot = static_cast<size_t>(node - kFirstNode);
            // A second answer for the same node marks a clash, and the later name stays in the
            // slot.
            if (m_nodePresent[slot]) duplicate = true;
            m_nodePresent[slot] = true;
            m_nodeNames[slot] = name;
        });
        wait.reset();

        // After an unknown answer no node counts as present.
        if (unknown) {
            m_nodePresent.fill(false);
            ShowBox(owner, LoadText(IDS_DM_SCAN_UNKNOWN), MB_OK | MB_ICONERROR);
            return FALSE;
        }
        if (std::none_of(m_nodePresent.begin(), m_nodePresent.end(), [](bool present) { return present; })) {
            ShowBox(owner, LoadText(IDS_DM_SCAN_NONE_FOUND), MB_OK | MB_ICONERROR);
            return FALSE;
        }
        // A clash is offered for renumbering unless the owner window carries the renumbering
        // title.
        if (duplicate && GetManagerWindows().GetWindowTitle(owner) != LoadText(IDS_DM_RENUMBER_TITLE)) {
            // Renumbering that leaves the clash in place is not asked for again and again.
            if (renumberings >= kMaxRenumberings) {
                ShowBox(owner, LoadText(IDS_DM_SCAN_UNKNOWN), MB_OK | MB_ICONERROR);
                return FALSE;
            }
            if (ShowBox(owner, LoadText(IDS_DM_RENUMBER_ASK), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return FALSE;
            // K75 = 0 goes to node 0 before the next pass scans again.
            WriteParameter(&m_link, &m_protocol, 0, 75, 0);
            continue;
        }

        CString list = LoadText(IDS_DM_SCAN_RESULT);
        for (int node = kFirstNode; node <= kLastNode; ++node) {
            const size_t slot = static_cast<size_t>(node - kFirstNode);
            // Present nodes are listed in ascending order, for example node 3 named ABC gives "03
            // : ABC".
            if (m_nodePresent[slot]) list.AppendFormat(u"%02d : %s\n", node, m_nodeNames[slot]);
        }
        ShowBox(owner, list, MB_OK | MB_ICONINFORMATION);
        return TRUE;
    }
}

// Out of range gives FALSE, so any int may be asked.
BOOL CDataManager::IsNodePresent(int node) const
{
    return IsControllerNode(node) && m_nodePresent[static_cast<size_t>(node - kFirstNode)];
}

CString CDataManager::GetNodeName(int node) const
{
    return IsControllerNode(node) ? m_nodeNames[static_cast<size_t>(node - kFirstNode)] : CString();
}

// Reads COM items back from the current controller; with nameOnly, only the user text, item 2, is
// read.
BOOL CDataManager::TakeBackComData(BOOL nameOnly)
{
    if (!IsPortOpen()) return FALSE;
    const int node = CurrentNode();
    ControllerData* window = GetCurrentController();
    ControllerData* reference = GetReference(m_current);
    // Needs an open port, a valid node and both copies of the current record.
    if (!IsControllerNode(node) || !window || !reference) return FALSE;
    const struct {
        int item;
        CString ControllerData::*field;
    } items[] = {{2, &ControllerData::user},
                 {9, &ControllerData::ipAddress},
                 {8, &ControllerData::subnetMask},
                 {7, &ControllerData::gateway}};
    // All read before any is stored: a read that fails leaves both copies as they were.
    CString held[std::size(items)];
    // Only the first count entries are read, stored and used; with nameOnly that is the user text
    // alone.
    const std::size_t count = nameOnly ? 1 : std::size(items);
    for (std::size_t i = 0; i < count; ++i) {
        if (!QueryComData(&m_link, &m_protocol, node, items[i].item, held[i])) return FALSE;
        held[i].Trim();
    }
    // The values go into both the record and its reference, so the window does not show them as
    // unsaved changes.
    for (std::size_t i = 0; i < count; ++i) {
        window->*items[i].field = held[i];
        reference->*items[i].field = held[i];
    }
    // The per-node user cache used by the scan view is updated as well.
    SetNodeUserText(node, held[0]);
    return TRUE;
}

CString CDataManager::GetNodeUserText(int node) const
{
    return IsControllerNode(node) ? m_nodeUsers[static_cast<size_t>(node - kFirstNode)] : CString();
}

void CDataManager::SetNodeUserText(int node, const CString& text)
{
    if (IsControllerNode(node)) m_nodeUsers[static_cast<size_t>(node - kFirstNode)] = text;
}

// --- Status poll ---------------------------------------------------------------------

void CDataManager::RefreshPollTarget()
{
    // The target is built outside the lock and copied in under it, so the poll thread never sees a
    // half-filled target.
    PollTarget target;
    // Without a current record or parameter set the target stays invalid, and the poll does
    // nothing with it.
    if (const ControllerData* record = GetCurrentController()) {
        if (const RobotParameterSet* set = record->FirstParamSet()) {
            target.node = NodeNumber(*set);
            target.valid = IsControllerNode(target.node);
            const int interfaceCode = set->K(80);
            // Outputs are polled for the matching typeText or when K80 is 1 or 2; otherwise the
            // poll stores 0 as the OUT word.
            target.pollOutputs = record->typeText == kPulseTrainModel || interfaceCode == 1 || interfaceCode == 2;
        }
    }
    std::lock_guard guard(m_pollTargetLock);
    m_pollTarget = target;
}

// True when the shared poller is aimed at this manager; false when there is no poller.
bool CDataManager::IsPollTarget() const
{
    const CStatusPoller* poller = Process().poller.get();
    return poller && poller->Target() == static_cast<const IPollTarget*>(this);
}

// 0 when no poller exists.
std::uint64_t CDataManager::PollCycleCount()
{
    const CStatusPoller* poller = Process().poller.get();
    return poller ? poller->CycleCount() : 0;
}

// Returns TRUE when the poll was already suspended or there is no poller, so callers can tell
// whether they paused it.
BOOL CDataManager::PausePolling()
{
    CStatusPoller* poller = Process().poller.get();
    const BOOL previous = !poller || poller->IsSuspended() ? TRUE : FALSE;
    if (!poller) return previous;
    // Over a closed link only this manager's own poll is held: the poll of
    // another window's open link is none of its business.
    if (!IsPortOpen() && !IsPollTarget()) return previous;
    // A poll that never ran has nothing to finish, and nothing is left pending.
    if (!poller->HasStarted()) return previous;
    // Setting m_commandPending first makes BeginPollQuery give up, so Pause does not wait for a
    // query that is only queued.
    m_commandPending = 1;
    GetManagerWindows().BeginWaitCursor();
    poller->Pause();
    GetManagerWindows().EndWaitCursor();
    // Cleared on the way out: callers that must keep the poll away, such as CloseWithProgress and
    // OnDestroy, set it again.
    m_commandPending = 0;
    return previous;
}

// Nothing resumes while the windows have locked polling.
void CDataManager::ResumePolling()
{
    CStatusPoller* poller = Process().poller.get();
    if (!poller || GetManagerWindows().IsPollingLocked()) return;
    if (!IsPortOpen()) {
        if (!IsPollTarget()) return;
        // A closed link answers nothing. Only a window that has not yet heard
        // that its line went keeps the poll: the failures tell it.
        if (m_pollingEnabled.load() && m_commandPending.load() == 0 && poller->HasStarted()) poller->Resume();
        else poller->Suspend();
        return;
    }
    // The target is refreshed before resuming, so the poll starts on the current record.
    RefreshPollTarget();
    // An open link resumes the poll only with a port type set and polling enabled; otherwise the
    // poll is suspended.
    if (m_link.GetPortType() != PORT_NONE && m_pollingEnabled.load()) poller->Resume();
    else poller->Suspend();
}

// Enabling also clears the timeout flag, so a later silent controller is reported again.
void CDataManager::SetPollingEnabled(BOOL enabled)
{
    m_pollingEnabled = enabled != FALSE;
    if (enabled) m_timeoutReported = false;
    // A window that went offline over a closed link: its poll parks at the
    // end of the cycle in progress, without waiting here.
    else if (!IsPortOpen() && IsPollTarget()) Process().poller->Suspend();
}

// FALSE without shared cells.
BOOL CDataManager::IsOutBit12Set() const
{
    const std::shared_ptr<StatusCells>& cells = Process().cells;
    return cells && (cells->Outputs() & StatusCells::kMovingOutputBit) ? TRUE : FALSE;
}

// Returns true holding the handshake with the protocol idle, or false once stop is asked or a
// command is pending.
bool CDataManager::BeginPollQuery(LinkHandshake& handshake, const std::atomic<bool>& stop)
{
    for (;;) {
        if (stop.load() || m_commandPending.load()) return false;
        // A window that borrowed the link, or a command of the user-interface
        // thread in flight: the poll waits its turn, and whoever reads the
        // line meanwhile, not the poll.
        if (!m_protocol.IsBusy() && handshake.TryBeginPoll()) {
            // Checked again after taking the handshake: a command that began in between keeps the
            // line, and the handshake is released.
            if (!m_protocol.IsBusy()) return true;
            handshake.EndPoll();
        }
        // The line goes back to the link's reader on each wait, so replies to the other party are
        // not held up.
        m_link.GiveLineBack();
        Sleep(kHoldRetryMs);
    }
}

// Runs on the poll thread: inputs, outputs, options, wide I/O, status and alarm are queried in
// that order, and the first failure or stop ends the cycle.
void CDataManager::PollCycle(PollFailureCounter& failures, StatusCells& cells, const std::atomic<bool>& stop)
{
    // Copied under the lock, so the cycle works on one consistent target even if the
    // user-interface thread changes it meanwhile.
    PollTarget target;
    {
        std::lock_guard guard(m_pollTargetLock);
        target = m_pollTarget;
    }
    // A link that went away fails its queries, so that the window hears of it.
    if (!target.valid) return;
    // The handshake lives in the shared cells, where the user-interface side also reaches it.
    LinkHandshake& handshake = cells.Handshake();
    CCommManager* link = &m_link;
    CControllerProtocol* protocol = &m_protocol;
    const int node = target.node;
    // The cycle's queries take their replies off the line themselves, the
    // line held from the first to the last; between cycles the link's reader
    // has it again (an action's end may come at any time).
    struct LineGivenBack {
        // A destructor gives the line back on every way out of the cycle, early returns included.
        CCommManager& link;
        ~LineGivenBack() { link.GiveLineBack(); }
    } lineGivenBack{m_link};

    // kStopped means the cycle gave way and counts neither as success nor as failure.
    enum class Step { kGood, kFailed, kStopped };
    // Each query runs inside its own handshake, so a user-interface command may slip in between
    // two queries of one cycle.
    const auto run = [&](auto query) {
        if (!BeginPollQuery(handshake, stop)) return Step::kStopped;
        const bool good = query();
        handshake.EndPoll();
        return good ? Step::kGood : Step::kFailed;
    };
    const auto readAlarm = [&] {
        BYTE alarm = 0;
        if (!QueryAlarm(link, protocol, node, 1, alarm)) return false;
        // The change mark is set only when the alarm differs from the one last read.
        if (m_lastAlarm.exchange(alarm) != alarm) cells.MarkChanged();
        return true;
    };

    // Every later query runs only if the one before succeeded.
    Step step = run([&] {
        WORD word = 0;
        if (!QueryInputs(link, protocol, node, word)) return false;
        cells.SetInputs(word);
        return true;
    });
    if (step == Step::kGood) {
        if (target.pollOutputs) {
            step = run([&] {
                WORD word = 0;
                if (!QueryOutputs(link, protocol, node, word)) return false;
                cells.SetOutputs(word);
                return true;
            });
        } else {
            // Without output polling the OUT word is kept at 0, so the moving bit reads as clear.
            cells.SetOutputs(0);
        }
    }
    if (step == Step::kGood) {
        step = run([&] {
            int value = 0;
            if (!QueryOptions(link, protocol, node, value)) return false;
            cells.SetOptions(static_cast<DWORD>(value));
            return true;
        });
    }
    if (step == Step::kGood) {
        // Wide I/O costs a query, so it is read only while the I/O monitor is shown.
        const IIoMonitor* monitor = Process().ioMonitorForPoll.load();
        if (monitor && monitor->IsShown()) {
            step = run([&] {
                WideIoBlock block{};
                if (!QueryWideIo(link, protocol, node, block)) return false;
                cells.SetWideIo(block);
                return true;
            });
        }
    }
    if (step == Step::kGood) {
        step = run([&] {
            // Starts from the stored status, so fields the query leaves alone keep their values.
            ControllerStatus status = cells.Status();
            if (!QueryStatusRecord(link, protocol, node, status)) return false;
            cells.SetStatus(status, GetStatusSource(node));
            return true;
        });
    }
    if (step == Step::kGood) step = run(readAlarm);

    // A cycle that gave way reports nothing and leaves the failure count alone.
    if (step == Step::kStopped) return;
    if (step == Step::kGood) {
        // The counter says when the link has come back after failures; the frame hears that with
        // wParam 1.
        if (failures.OnSuccess() == PollFailureCounter::Report::kBack) PostMessage(UM_LINKFAILED, 1, 0);
        m_timeoutReported = false;
        return;
    }
    // The frame hears that the link is failing with wParam 0, when the counter reports it.
    if (failures.OnFailure() == PollFailureCounter::Report::kFailing) PostMessage(UM_LINKFAILED, 0, 0);
    // A link that has gone is reported by the count above; a manager that is
    // pausing or closing is told by its own command.
    if (m_protocol.GetLastErrorText() != kTimeOutText || !m_link.IsOpen() || m_commandPending.load()) return;
    // One more question tells a lost reply from a silent controller.
    if (run(readAlarm) != Step::kFailed) return;
    // The timeout is posted once; m_timeoutReported stays set until a good cycle,
    // SetPollingEnabled or OnLinkTimeout clears it.
    if (m_protocol.GetLastErrorText() == kTimeOutText && !m_timeoutReported.exchange(true))
        PostMessage(UM_LINKTIMEOUT, 0, 0);
}

void CDataManager::CancelQuery() { m_protocol.ClearBusy(); }

// --- Stop -------------------------------------------------------------------------------

bool CDataManager::OutputsMoving(bool moving, DWORD& lastQuery)
{
    // With the poll running for this manager and no command pending, the moving bit is read from
    // the cells; otherwise the controller is asked directly.
    ProcessState& process = Process();
    const bool pollRefreshes = process.poller && process.current == this && !process.poller->IsSuspended() &&
                               m_commandPending.load() == 0;
    if (pollRefreshes || !process.cells) return IsOutBit12Set() != FALSE;
    // The poll is paused and leaves the OUT word as it was: ask the controller.
    PollTarget target;
    {
        std::lock_guard guard(m_pollTargetLock);
        target = m_pollTarget;
    }
    // A target without output polling has no moving bit to watch, so it counts as stopped.
    if (!target.valid || !target.pollOutputs) return false;
    // Within 100 ms of the last question, or while another command holds the protocol, the
    // previous answer is kept.
    if (GetTickCount() - lastQuery < kStopQueryIntervalMs || m_protocol.IsBusy()) return moving;
    lastQuery = GetTickCount();
    WORD word = 0;
    // An answer that did not come tells nothing: the axis counts as moving still.
    if (!QueryOutputs(&m_link, &m_protocol, target.node, word)) return moving;
    // A direct answer also updates the shared OUT word, so the windows see it.
    process.cells->SetOutputs(word);
    return (word & StatusCells::kMovingOutputBit) != 0;
}

// The run state becomes 0 when the stop was sent and 1 when it was not; without showWait the
// result is only whether it was sent.
BOOL CDataManager::StopController(BOOL showWait)
{
    if (!IsPortOpen()) return FALSE;
    const int node = CurrentNode();
    const int sent = m_protocol.StopCommand(node);
    SetRunState(sent ? 0 : 1);
    if (!showWait) return sent ? TRUE : FALSE;

    WaitWindowScope wait(IDS_DM_STOPPING);
    // The target is refreshed so OutputsMoving asks the current record's node.
    RefreshPollTarget();
    // The first question waits a little, so that the stop's own reply is not taken for its answer.
    DWORD lastQuery = GetTickCount();
    const DWORD start = GetTickCount();
    bool moving = OutputsMoving(true, lastQuery);
    // Waits until the axis stops or m_stopWaitMs passes; TRUE only when the stop was sent and no
    // motion is left.
    while (moving && GetTickCount() - start < m_stopWaitMs) {
        PumpMessages(1);
        Sleep(1);
        moving = OutputsMoving(moving, lastQuery);
    }
    wait.Close();
    return sent && !moving ? TRUE : FALSE;
}

// --- Modeless windows ---------------------------------------------------------------------

void CDataManager::MakeThisCurrent()
{
    // Points the poller and the windows at this manager; nothing happens when it is current
    // already.
    ProcessState& process = Process();
    if (process.current == this) return;
    if (process.poller) process.poller->SetTarget(this);
    process.current = this;
    GetManagerWindows().SetCurrentDataManager(this);
}

// Without a current record the windows get empty names, no link and no protocol, and show offline.
void CDataManager::BindWindows(const CString& text, bool withMode)
{
    ProcessState& process = Process();
    ControllerData* record = GetCurrentController();
    const RobotParameterSet* set = record ? record->FirstParamSet() : nullptr;
    const bool online = record && IsPortOpen();
    const CString name = record ? record->controller : CString();
    const CString model = record ? record->typeText : CString();
    const int node = set ? NodeNumber(*set) : 0;
    CCommManager* link = record ? &m_link : nullptr;
    CControllerProtocol* protocol = record ? &m_protocol : nullptr;
    if (process.terminal) {
        process.terminal->SetController(name, text, record, link, protocol, node, online);
        process.terminal->SetBusy(m_runState);
        // The mode is passed on only when asked for and a parameter set exists.
        if (withMode && set) process.terminal->SetMode(set->K(20));
    }
    if (process.ioMonitor) process.ioMonitor->SetController(name, text, model, online);
    if (process.statusMonitor) process.statusMonitor->SetController(name, text, model, set ? PositionDecimals(*set) : 0, online);
}

// The poll is paused while the terminal is made and bound, and resumed after.
void CDataManager::ShowDesktopTerminal(const CString& name, const CString& text, BOOL busy)
{
    MakeThisCurrent();
    PausePolling();
    ProcessState& process = Process();
    if (!process.terminal) process.terminal = GetManagerWindows().CreateDesktopTerminal(GetManagerWindows().GetMainWindow());
    if (process.terminal) {
        ControllerData* record = GetCurrentController();
        const RobotParameterSet* set = record ? record->FirstParamSet() : nullptr;
        m_windowText = text;
        // The terminal counts as online only with a record, an open port and busy false.
        process.terminal->SetController(name, text, record, record ? &m_link : nullptr, record ? &m_protocol : nullptr,
                                        set ? NodeNumber(*set) : 0, record && IsPortOpen() && !busy);
        process.terminal->SetBusy(m_runState);
        process.terminal->Show();
    }
    ResumePolling();
}

void CDataManager::ShowIoMonitor(const CString& first, const CString& second)
{
    MakeThisCurrent();
    PausePolling();
    ProcessState& process = Process();
    if (!process.ioMonitor) {
        process.ioMonitor = GetManagerWindows().CreateIoMonitor(GetManagerWindows().GetMainWindow());
        // The poll's copy of the pointer is set as soon as the monitor exists.
        process.ioMonitorForPoll = process.ioMonitor.get();
    }
    if (process.ioMonitor) {
        const ControllerData* record = GetCurrentController();
        process.ioMonitor->SetController(first, second, record ? record->typeText : CString(), record && IsPortOpen());
        process.ioMonitor->Show();
    }
    ResumePolling();
}

void CDataManager::ShowStatusMonitor(const CString& first, const CString& second)
{
    MakeThisCurrent();
    PausePolling();
    ProcessState& process = Process();
    if (!process.statusMonitor)
        process.statusMonitor = GetManagerWindows().CreateStatusMonitor(GetManagerWindows().GetMainWindow());
    if (process.statusMonitor) {
        const ControllerData* record = GetCurrentController();
        const RobotParameterSet* set = record ? record->FirstParamSet() : nullptr;
        process.statusMonitor->SetController(first, second, record ? record->typeText : CString(),
                                             set ? PositionDecimals(*set) : 0, record && IsPortOpen());
        process.statusMonitor->Show();
    }
    ResumePolling();
}

// A manager without a current record leaves the poller and the windows as they were.
void CDataManager::MakeCurrent(const CString& text, BOOL withMode)
{
    PausePolling();
    if (GetCurrentController()) {
        MakeThisCurrent();
        m_windowText = text;
        BindWindows(text, withMode != FALSE);
    }
    ResumePolling();
}

// Does nothing when no terminal exists.
void CDataManager::NotifyTerminalMode(int code)
{
    if (IDesktopTerminal* terminal = Process().terminal.get()) terminal->SetMode(code);
}

// The state is kept here for binding later and passed straight to the terminal if it exists.
void CDataManager::SetRunState(int state)
{
    m_runState = state;
    if (IDesktopTerminal* terminal = Process().terminal.get()) terminal->SetBusy(state);
}

// Read from the terminal, not from m_runState; 0 without a terminal.
int CDataManager::GetRunState() const
{
    const IDesktopTerminal* terminal = Process().terminal.get();
    return terminal ? terminal->GetBusy() : 0;
}

// Only monitors already shown are minimized or restored.
void CDataManager::ShowMonitorsMinimized(bool minimized)
{
    ProcessState& process = Process();
    if (process.ioMonitor && process.ioMonitor->IsShown()) process.ioMonitor->ShowMinimized(minimized);
    if (process.statusMonitor && process.statusMonitor->IsShown()) process.statusMonitor->ShowMinimized(minimized);
}

// --- Messages of the hidden window -------------------------------------------------------------

LRESULT CDataManager::OnLinkEvent(WPARAM, LPARAM lParam)
{
    // The event kind is in the low word of lParam.
    switch (LOWORD(static_cast<std::uintptr_t>(lParam))) {
    case LINK_EVENT_READ:
        m_protocol.OnDataArrived();
        break;
    case LINK_EVENT_ERROR:
        // An axis started from the terminal is not left running on a failing line.
        if (m_runState != 0) StopController(FALSE);
        m_protocol.InjectLinkError(kLinkErrorCode);
        break;
    case LINK_EVENT_CLOSE:
        // No reply can come on a closed link: the command in flight, and a
        // motion whose end a window awaits, end now.
        m_protocol.InjectLinkError(kLinkErrorCode);
        break;
    default:
        break;
    }
    return 0;
}

// Built from the settings last applied, so it still names the port after the link has closed; kind
// none leaves the entry at its defaults.
OpenWindowEntry CDataManager::DescribeLink() const
{
    // What the link was opened on: a link that has closed keeps no port of its own.
    OpenWindowEntry entry;
    if (m_linkKind == kLinkSerial) {
        entry.kind = kOpenWindowSerial;
        entry.comPort = static_cast<std::int16_t>(m_linkValue);
    } else if (m_linkKind == kLinkTcp) {
        entry.kind = kOpenWindowTcp;
        entry.address = m_linkValue;
    }
    return entry;
}

CString CDataManager::LinkName() const
{
    const OpenWindowEntry entry = DescribeLink();
    CString name;
    // For example, COM port 3 gives "COM3".
    if (entry.kind == kOpenWindowSerial) name.Format(u"COM%d", static_cast<int>(entry.comPort));
    else if (entry.kind == kOpenWindowTcp) name = FormatIpAddress(entry.address);
    return name;
}

LRESULT CDataManager::OnLinkFailed(WPARAM wParam, LPARAM lParam)
{
    // Forwarded with SendMessage to the frame showing this link, which handles it before the call
    // returns; without such a frame the message is dropped.
    if (CWnd* frame = GetManagerWindows().FindOpenWindow(DescribeLink())) frame->SendMessage(UM_LINKFAILED, wParam, lParam);
    return 0;
}

// Pauses and disables the poll before telling the frame and the user, so the controller is not
// polled again while the box is open.
LRESULT CDataManager::OnLinkTimeout(WPARAM, LPARAM)
{
    // A manager that is pausing or closing hears of the link from its own
    // command; a later poll may report again.
    if (m_commandPending.load()) {
        m_timeoutReported = false;
        return 0;
    }
    PausePolling();
    m_pollingEnabled = false;
    IManagerWindows& windows = GetManagerWindows();
    const CString name = LinkName();
    if (CWnd* frame = windows.FindOpenWindow(DescribeLink())) frame->SendMessage(UM_LINKTIMEOUT, 0, 0);
    CString text;
    text.Format(LoadText(IDS_DM_LINK_TIMEOUT), name);
    windows.CloseActiveWaitWindow();
    // Also without a window of its own the user hears that the link is gone.
    ShowBox(windows.GetMainWindow(), text, MB_OK | MB_ICONWARNING);
    return 0;
}

// Runs before the object is freed: it leaves the shared list, hands the shared state on or tears
// it down, then closes the link.
void CDataManager::OnDestroy()
{
    // Messages handled while the poll ends and the link closes must not start anything.
    m_commandPending = 1;
    ProcessState& process = Process();
    std::optional<WaitWindowScope> wait;
    if (m_link.GetPortType() != PORT_NONE) wait.emplace(IDS_DM_CLOSING_LINK);

    // Removed first, so the choice of the next current manager cannot fall on this one.
    std::erase(process.alive, this);
    if (process.alive.empty()) {
        // The poller is stopped and freed before the windows and the cells it uses.
        if (process.poller) process.poller->Stop();
        process.poller.reset();
        process.ioMonitorForPoll = nullptr;
        process.terminal.reset();
        process.ioMonitor.reset();
        process.statusMonitor.reset();
        GetManagerWindows().SetStatusCells(nullptr);
        GetManagerWindows().SetCurrentDataManager(nullptr);
        process.cells.reset();
        process.current = nullptr;
    } else if (process.current == this) {
        // The poll and the modeless windows must never keep a destroyed manager.
        const bool wasPolling = process.poller && process.poller->HasStarted() && !process.poller->IsSuspended();
        // The most recently constructed surviving manager takes over, rebinds the windows with its
        // own text and resumes the poll if it was running.
        CDataManager* next = process.alive.back();
        next->MakeThisCurrent();
        next->BindWindows(next->m_windowText, false);
        if (wasPolling) next->ResumePolling();
    }

    // The link closes only after the poll has been stopped or moved to another manager.
    if (IsPortOpen()) {
        WaitUntilIdle();
        m_link.DetatchWnd();
        m_link.Close();
    }
    m_controllers.clear();
    m_references.clear();
    // The wait window closes after the link, before the base class ends the window.
    wait.reset();
    CWnd::OnDestroy();
}
