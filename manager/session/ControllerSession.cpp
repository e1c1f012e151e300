#include "manager/session/ControllerSession.h"

#include "controller/ControllerParameters.h"
#include "manager/app/FilePathRules.h"
#include "manager/app/SimulatorHandover.h"
#include "manager/core/DataManager.h"
#include "manager/core/ManagerWindows.h"
#include "manager/core/OpenWindowEntry.h"
#include "manager/core/ControllerCommands.h"
#include "manager/session/SessionAids.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Wnd.h"
#include "resources/manager/ctrldlgs_ids.h"
#include "resources/manager/resource_ids.h"

namespace {

// Holds the status poll off through a link this window has just opened (the
// poll pauses only over an open link). At the end the poll of whichever
// window is current goes on, or stays off if that window is not connected.
class PollHold {
public:
    explicit PollHold(CDataManager& manager) { manager.PausePolling(); }
    ~PollHold()
    {
        if (CDataManager* current = CDataManager::GetCurrent()) current->ResumePolling();
    }
    PollHold(const PollHold&) = delete;
    PollHold& operator=(const PollHold&) = delete;
};

}  // namespace

CControllerSession::CControllerSession(CDataManager& manager) : m_manager(manager) { m_nodeMap.fill(0xFF); }

CControllerSession::~CControllerSession() = default;

void CControllerSession::Attach(IControllerWindow& window, const ControllerWindowTarget& target)
{
    m_window = &window;
    m_target = target;
}

void CControllerSession::Detach() { m_window = nullptr; }

// ------------------------------------------------------------------ what the dialogs take

CCommManager* CControllerSession::Link() const { return m_manager.GetLink(); }

CControllerProtocol* CControllerSession::Protocol() const { return m_manager.GetProtocol(); }

ControllerData* CControllerSession::CurrentData() const { return m_manager.GetCurrentController(); }

ControllerData* CControllerSession::Reference() const { return m_manager.GetReference(m_manager.GetCurrentIndex()); }

int CControllerSession::Node() const { return ParameterK(kParamNode); }

bool CControllerSession::IsOnline() const
{
    return m_target.kind == kOpenWindowSerial || m_target.kind == kOpenWindowTcp;
}

int CControllerSession::ParameterK(int n) const
{
    const ControllerData* data = CurrentData();
    const RobotParameterSet* set = data ? data->FirstParamSet() : nullptr;
    return set ? set->K(n) : 0;
}

bool CControllerSession::ModeForbidsWrite() const { return (ParameterK(20) & 3) == 1; }

void CControllerSession::FollowMode() { m_busy = IsOnline() && m_connected && (ParameterK(20) & 1) != 0; }

void CControllerSession::FollowModeOnPanes()
{
    const bool wasBusy = m_busy;
    FollowMode();
    // While the simulator holds the data its lock stays; its end sets the panes anew.
    if (m_window && m_busy != wasBusy && !RunsSimulatorHere()) m_window->SetPanesBusy(m_busy);
}

void CControllerSession::LockForLink()
{
    // What talks to the controller (the manual panel, the user-name button)
    // is locked without a link and while the simulator holds the data; the
    // grids stay editable without a link, their edits wait for the next write.
    if (!m_window || !IsOnline()) return;
    m_window->LockPanes(!m_connected || RunsSimulatorHere(), {.grids = false, .manual = true});
}

void CControllerSession::LockNewPanes()
{
    if (!m_window) return;
    if (RunsSimulatorHere()) {
        m_window->LockPanes(true, {});
        return;
    }
    if (m_busy) m_window->SetPanesBusy(true);
    LockForLink();
}

bool CControllerSession::CanTalkToController() const
{
    return IsOnline() && m_connected && !RunsSimulatorHere() && CurrentData();
}

bool CControllerSession::RunsSimulatorHere() const
{
    // Asking makes no hand-over: none was made before a simulator ever started.
    return m_window && m_target.frame && m_window->HasSimulator() &&
           m_window->Simulator().RunningFrame() == m_target.frame;
}

bool CControllerSession::AnyRunsSimulator() const
{
    return m_window && m_window->HasSimulator() && m_window->Simulator().IsRunning();
}

bool CControllerSession::HasChanges() const
{
    const ControllerData* data = CurrentData();
    const ControllerData* reference = Reference();
    if (!data || !reference) return false;
    // Everything the window can edit counts: identity texts, addresses,
    // every point field and every parameter.
    return m_offlineNew || !(*data == *reference) || (m_window && m_window->IsDocumentModified());
}

CString CControllerSession::ControllerTitle() const
{
    const ControllerData* data = CurrentData();
    if (!data) return LoadFrameText(IDS_TREE_NO_CONTROLLER);
    if (!IsOnline()) return data->controller;
    CString title;
    title.Format(LoadFrameText(IDS_TREE_ONLINE_ROOT), data->controller.GetString(), ParameterK(kParamNode));
    return title;
}

void CControllerSession::ReportLinkError(UINT stringId)
{
    CString text;
    m_manager.FormatLinkError(text, stringId);
    AfxMessageBox(text.GetString(), MB_OK | MB_ICONERROR);
}

// ------------------------------------------------------------------ build and select

int CControllerSession::Build()
{
    CWaitScope wait(IDS_WAIT_READING);
    if (!IsOnline()) {
        if (!m_target.path.IsEmpty()) {
            if (!m_manager.LoadControllerFile(m_target.path)) return 0;
        } else {
            if (!m_manager.AddFirstController()) return 0;
            m_offlineNew = true;
        }
        // What was read is what the file (or the new data) holds: edits are
        // told apart from it.
        m_manager.BackupController(m_manager.GetCurrentIndex());
        m_nodeMap[0] = 0;
        return 1;
    }
    // The first node that answered the scan.
    for (int node = kFirstNode; node <= kLastNode; ++node) {
        if (!m_manager.IsNodePresent(node)) continue;
        if (!m_manager.AddOnlineController(node)) return 0;
        m_nodeMap[static_cast<size_t>(node - kFirstNode)] = static_cast<BYTE>(m_manager.GetCurrentIndex());
        m_connected = true;
        m_timeoutMark = false;
        return node;
    }
    return 0;
}

void CControllerSession::SelectController(int index)
{
    m_manager.SetCurrentIndex(IsOnline() ? index : 0);
    if (m_window) m_window->ShowController(m_manager.GetCurrentIndex());
    FollowMode();
    LockNewPanes();
    if (IsOnline()) {
        m_manager.SetPollingEnabled(m_connected ? TRUE : FALSE);
        m_manager.MakeCurrent(ControllerTitle(), TRUE);
        m_manager.ResumePolling();
    }
    Refresh();
}

void CControllerSession::Refresh()
{
    if (!m_window || !IsOnline() || m_manager.GetCurrentIndex() < 0) return;
    const LinkState state = m_connected     ? LinkState::Connected
                            : m_timeoutMark ? LinkState::TimedOut
                                            : LinkState::Disconnected;
    m_window->ShowLinkState(m_manager.GetCurrentIndex(), static_cast<int>(state));
}

// ------------------------------------------------------------------ link

void CControllerSession::CloseLink(bool timeoutMark)
{
    if (!IsOnline()) return;
    m_connected = false;
    m_timeoutMark = timeoutMark;
    m_manager.SetPollingEnabled(FALSE);
    if (m_manager.IsPortOpen()) m_manager.GetLink()->Close();
    FollowMode();
    LockForLink();
    Refresh();
    if (m_window) m_window->RebuildToolBar();
}

void CControllerSession::Suspend()
{
    m_manager.PausePolling();
    CloseLink(true);
}

void CControllerSession::LinkStatus(WPARAM state)
{
    // The link came back: nothing to undo, the window stays as it is.
    if (state != 0) {
        Refresh();
        return;
    }
    if (!IsOnline() || m_manager.GetCurrentIndex() < 0 || !m_connected) return;
    m_manager.PausePolling();
    // The window stays, with its data, and offers to connect again.
    CloseLink(true);
    GetManagerWindows().CloseActiveWaitWindow();
    ShowMessage(IDS_LINK_FAILED, MB_OK | MB_ICONERROR);
}

bool CControllerSession::ConnectAgain()
{
    ControllerData* data = CurrentData();
    if (!data) return false;
    {
        CWaitScope wait(IDS_WAIT_CONNECTING);
        const DWORD value = m_target.kind == kOpenWindowSerial ? static_cast<DWORD>(m_target.comPort) : m_target.address;
        if (!m_manager.OpenPort(m_target.kind, value)) return false;
        // The status poll has its own thread: held off until the controller
        // is identified, it cannot take the link between the questions that
        // identify it (a question that finds the poll's in flight fails at
        // once, as if nobody answered).
        const PollHold hold(m_manager);
        const int node = ParameterK(kParamNode);
        if (!IsControllerNode(node) || !m_manager.ProbeNode(node)) {
            m_manager.GetLink()->Close();
            ShowMessage(IDS_CD_NO_ANSWER, MB_OK | MB_ICONERROR);
            return false;
        }
        ControllerData probe = *data;
        if (!m_manager.ReadControllerIdentity(probe, FALSE, FALSE)) {
            m_manager.GetLink()->Close();
            ShowMessage(IDS_CD_NO_ANSWER, MB_OK | MB_ICONERROR);
            return false;
        }
        // Another model code under the same name is another controller too:
        // the window's data were made for its own.
        const bool otherType = !data->typeText.IsEmpty() && probe.typeText != data->typeText;
        if (probe.controller != data->controller || otherType) {
            m_manager.GetLink()->Close();
            ShowMessage(IDS_OTHER_CONTROLLER, MB_OK | MB_ICONERROR);
            return false;
        }
        if (probe.robot != data->robot && ShowMessage(IDS_OTHER_ROBOT, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            m_manager.GetLink()->Close();
            return false;
        }
    }
    const bool wasMarked = m_timeoutMark;
    m_connected = true;
    m_timeoutMark = false;
    if (wasMarked && m_window) m_window->RebuildToolBar();
    if (!ReadController(false, nullptr)) {
        m_manager.PausePolling();
        CloseLink(true);
        return false;
    }
    SelectController(m_manager.GetCurrentIndex());
    return true;
}

void CControllerSession::Connect()
{
    if (ShowMessage(IDS_ASK_CONNECT, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    ConnectAgain();
}

void CControllerSession::Disconnect()
{
    if (ShowMessage(IDS_ASK_DISCONNECT, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    m_manager.PausePolling();
    CloseLink(false);
}

// ------------------------------------------------------------------ read and write

bool CControllerSession::ReadController(bool discardEdits, CWnd* owner, bool reportFailure)
{
    ControllerData* data = CurrentData();
    if (!data) return false;
    const int index = m_manager.GetCurrentIndex();
    bool ok = false;
    {
        CWaitScope wait(IDS_WAIT_READING, owner);
        CPollingPause pause;
        ControllerData fresh = *data;
        ok = m_manager.ReadControllerIdentity(fresh, TRUE, TRUE) != FALSE;
        if (ok) {
            if (ControllerData* reference = m_manager.GetReference(index)) *reference = fresh;
            if (discardEdits) m_manager.RestoreController(index);
        } else if (reportFailure) {
            ReportLinkError(IDS_DM_LOAD_FAILED);
        }
    }
    FollowModeOnPanes();
    Refresh();
    if (m_window) m_window->RefreshPanes();
    return ok;
}

void CControllerSession::ReadAnew()
{
    if (ShowMessage(IDS_ASK_READ, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    ReadController(true, nullptr);
}

int CControllerSession::WriteToController(bool fromDialog)
{
    ControllerData* data = CurrentData();
    if (!IsOnline() || !data) return 1;
    const int index = m_manager.GetCurrentIndex();
    ControllerData* reference = m_manager.GetReference(index);
    if (!reference) return 1;
    if (ModeForbidsWrite()) {
        ShowMessage(IDS_MODE_NO_WRITE, MB_OK | MB_ICONWARNING);
        return 1;
    }
    if (!fromDialog) {
        CString question = LoadFrameText(IDS_ASK_WRITE) + LoadFrameText(IDS_ASK_WRITE_NOTE);
        const RobotParameterSet* mine = data->FirstParamSet();
        const RobotParameterSet* theirs = reference->FirstParamSet();
        if (mine && theirs && mine->K(80) == 2 && theirs->K(80) != 2) question += u"\n" + LoadFrameText(IDS_ASK_WRITE_FIELD_BUS);
        if (AfxMessageBox(question.GetString(), MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return 1;
    }
    bool ok = false;
    {
        CWaitScope wait(IDS_WAIT_WRITING);
        CPollingPause pause;
        ControllerData copy = *data;
        ok = m_manager.WriteControllerData(copy, *reference, FALSE) != FALSE;
        if (ok) {
            *data = copy;
            m_manager.BackupController(index);
        }
    }
    FollowModeOnPanes();
    Refresh();
    if (!ok) {
        ReportLinkError(IDS_OPERATION_FAILED);
        return 1;
    }
    if (m_window) m_window->RefreshPanes();
    CString done = LoadFrameText(IDS_WRITE_DONE);
    if (m_manager.NeedsRestart()) done += LoadFrameText(IDS_WRITE_RESTART);
    AfxMessageBox(done.GetString(), MB_OK | MB_ICONINFORMATION);
    return 0;
}

// ------------------------------------------------------------------ files

bool CControllerSession::Save(bool askForName)
{
    ControllerData* data = CurrentData();
    if (!data || !m_window) return false;
    CString path = m_window->DocumentPath();
    if (askForName || path.IsEmpty()) {
        const CString proposed = path.IsEmpty() ? m_target.displayName : path;
        if (!m_window->AskSavePath(proposed, path)) return false;
        if (path.GetLength() >= kMaxPathChars) {
            ShowMessage(IDS_PATH_TOO_LONG, MB_OK | MB_ICONWARNING);
            return false;
        }
    }
    path = CanonicalFilePath(path);
    ControllerDataStore store;
    if (!store.WriteControllerDataFile(path.GetString(), *data, true, true, true)) {
        ShowMessage(IDS_DATA_SAVE_FAILED, MB_OK | MB_ICONERROR);
        return false;
    }
    if (!IsOnline()) {
        m_manager.BackupController(m_manager.GetCurrentIndex());
        m_offlineNew = false;
    }
    m_window->DataSaved(path, !IsOnline());
    return true;
}

void CControllerSession::Restore()
{
    if (ShowMessage(IDS_ASK_RESTORE, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    CPollingPause pause;
    m_manager.RestoreController(m_manager.GetCurrentIndex());
    SelectController(m_manager.GetCurrentIndex());
}

LRESULT CControllerSession::MayClose(bool doNotAsk)
{
    if (!CurrentData() || doNotAsk || !HasChanges()) return 0;
    CString question;
    question.Format(LoadFrameText(IsOnline() ? IDS_ASK_WRITE_ONLINE : IDS_ASK_SAVE_OFFLINE),
                    m_target.displayName.GetString());
    const int answer = AfxMessageBox(question.GetString(), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
    if (answer == IDCANCEL) return 1;
    if (answer == IDNO) return 0;
    if (!IsOnline()) return Save(false) ? 0 : 1;
    if (ModeForbidsWrite()) {
        ShowMessage(IDS_MODE_NO_WRITE, MB_OK | MB_ICONWARNING);
        return 1;
    }
    if (!m_connected) {
        if (ShowMessage(IDS_ASK_CONNECT_FIRST, MB_YESNO | MB_ICONQUESTION) != IDYES || !ConnectAgain()) return 1;
    }
    return WriteToController(true) == 0 ? 0 : 1;
}

// ------------------------------------------------------------------ controller commands

void CControllerSession::Initialise(ControllerInit init)
{
    if (!m_connected) return;
    const int code = static_cast<int>(init);
    UINT question = IDS_ASK_WRITE;
    switch (init) {
    case ControllerInit::AlarmRecords: question = IDS_ASK_INIT_REC; break;
    case ControllerInit::Points: question = IDS_ASK_INIT_PNT; break;
    case ControllerInit::TripData: question = IDS_ASK_INIT_TRIP; break;
    case ControllerInit::RunningTime: question = IDS_ASK_INIT_TIME; break;
    case ControllerInit::CommunicationData: question = IDS_ASK_INIT_COMW; break;
    }
    const bool touchesAxisData =
        init == ControllerInit::Points || init == ControllerInit::TripData || init == ControllerInit::RunningTime;
    if (touchesAxisData && m_manager.IsOutBit12Set()) {
        ShowMessage(IDS_AXIS_MOVING, MB_OK | MB_ICONWARNING);
        return;
    }
    if (init == ControllerInit::Points && ModeForbidsWrite()) {
        ShowMessage(IDS_MODE_NO_WRITE, MB_OK | MB_ICONWARNING);
        return;
    }
    CString text = LoadFrameText(question);
    if (text.IsEmpty()) text = LoadFrameText(IDS_ASK_WRITE);
    if (AfxMessageBox(text.GetString(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    bool ok = false;
    {
        CPollingPause pause;
        ok = m_manager.InitializeController(code) != FALSE;
        if (ok && init == ControllerInit::Points) {
            const int index = m_manager.GetCurrentIndex();
            for (ControllerData* d : {m_manager.GetController(index), m_manager.GetReference(index)})
                if (d)
                    for (PointRecord& row : d->points) row.Clear();
        }
        // The controller's communication data are its defaults now: the
        // window holds what it reads back, else what it held is no longer true.
        if (ok && init == ControllerInit::CommunicationData && !m_manager.TakeBackComData(FALSE)) ok = false;
    }
    // The panes show what the data hold now, never the rows that were cleared.
    if (m_window) {
        m_window->RefreshPanes();
        m_window->ShowCurrentPane();
    }
    Refresh();
    if (ok)
        ShowMessage(IDS_INIT_DONE, MB_OK | MB_ICONINFORMATION);
    else
        ReportLinkError(IDS_OPERATION_FAILED);
}

bool CControllerSession::ChangeMode(int mode)
{
    RobotParameterSet* mine = CurrentData() ? CurrentData()->FirstParamSet() : nullptr;
    RobotParameterSet* theirs = Reference() ? Reference()->FirstParamSet() : nullptr;
    if (!mine || !theirs) return false;
    bool ok = false;
    {
        CWaitScope wait(IDS_CD_ALM_RESETTING);
        CPollingPause pause;
        ok = m_manager.WriteCheckedK20(mode) != FALSE;
    }
    if (!ok) {
        ReportLinkError(IDS_OPERATION_FAILED);
        Refresh();
        return false;
    }
    mine->K(20) = mode;
    theirs->K(20) = mode;
    m_manager.NotifyTerminalMode(mode);
    FollowMode();
    if (m_window) {
        m_window->SetPanesBusy(m_busy);
        m_window->ShowCurrentPane();
    }
    Refresh();
    return true;
}

void CControllerSession::ChangeNode(int chosen)
{
    ControllerData* data = CurrentData();
    if (!data || !IsControllerNode(chosen) || chosen == Node()) return;
    // Edits not written to the controller are written or dropped first:
    // the window shows only one controller at a time.
    if (HasChanges()) {
        const ControllerData* reference = Reference();
        const bool points = reference && data->points != reference->points;
        CString question;
        question.Format(LoadFrameText(points ? IDS_ASK_WRITE_POINTS_BEFORE_NODE : IDS_ASK_WRITE_BEFORE_NODE),
                        m_target.displayName.GetString());
        const int answer = AfxMessageBox(question.GetString(), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (answer == IDCANCEL) return;
        if (answer == IDYES && WriteToController(true) != 0) return;
        if (answer == IDNO) {
            CPollingPause pause;
            m_manager.RestoreController(m_manager.GetCurrentIndex());
        }
    }
    // The controller that answers at the node now must be the one the scan
    // listed (and the one this window holds for the node): a controller
    // exchanged meanwhile would get another's data written to it.
    const size_t slot = static_cast<size_t>(chosen - kFirstNode);
    int index = m_nodeMap[slot] == 0xFF ? -1 : m_nodeMap[slot];
    if (index >= 0 && !m_manager.GetController(index)) index = -1;
    {
        CPollingPause pause;
        CWaitScope wait(IDS_WAIT_READING);
        CString answering;
        if (!QueryControllerName(m_manager.GetLink(), m_manager.GetProtocol(), chosen, answering)) {
            ShowMessage(IDS_CD_NO_ANSWER, MB_OK | MB_ICONERROR);
            return;
        }
        const CString expected = index >= 0 ? m_manager.GetController(index)->controller : m_manager.GetNodeName(chosen);
        if (answering != expected) {
            ShowMessage(IDS_LINK_OTHER_LINE, MB_OK | MB_ICONERROR);
            return;
        }
        if (index < 0) {
            if (!m_manager.AddOnlineController(chosen)) return;
            index = m_manager.GetCurrentIndex();
            m_nodeMap[slot] = static_cast<BYTE>(index);
        }
    }
    SelectController(index);
    if (m_window) m_window->RefreshPanes();
}

void CControllerSession::DataReadIntoWindow()
{
    // What was read is not yet in any file: closing asks to save it.
    m_offlineNew = true;
    SelectController(m_manager.GetCurrentIndex());
    if (m_window) m_window->RefreshPanes();
    ShowMessage(IDS_DATA_READ, MB_OK | MB_ICONINFORMATION);
}

// ------------------------------------------------------------------ simulator

void CControllerSession::StartSimulator()
{
    ControllerData* data = CurrentData();
    if (!data || !m_window || !m_target.frame) return;
    CString title;
    m_target.frame->GetWindowText(title);
    CSimulatorHandover::StartResult result;
    {
        CWaitScope wait(IDS_WAIT_SIMULATOR);
        CPollingPause pause;
        result = m_window->Simulator().Start(m_target.frame, title, m_window->AccessLevel(), *data);
    }
    if (result != CSimulatorHandover::StartResult::Started) {
        ShowMessage(CSimulatorHandover::MessageIdOf(result), MB_OK | MB_ICONERROR);
        return;
    }
    m_window->WatchSimulator(true);
    // The simulator edits a copy of these data and may hand it back: an edit
    // made here meanwhile would be replaced without a word.
    m_window->LockPanes(true, {});
    Refresh();
}

void CControllerSession::SimulatorTick()
{
    if (!m_window || m_window->Simulator().Poll() != CSimulatorHandover::PollState::Ended) return;
    m_window->WatchSimulator(false);
    m_window->BringBack();
    CWaitScope wait(IDS_WAIT_SIMULATOR_BACK);
    CPollingPause pause;
    // Only the exit code "data applied" brings data back; the block is released either way.
    if (ControllerData* data = CurrentData()) m_window->Simulator().TakeBack(*data);
    FollowMode();
    // The panes show what the window now holds, and are usable again unless
    // the controller's mode keeps them busy; without a link what talks to the
    // controller stays locked.
    m_window->RefreshPanes();
    m_window->LockPanes(false, {.grids = true, .manual = false});
    LockForLink();
    if (m_busy) m_window->SetPanesBusy(true);
    m_window->ShowCurrentPane();
    Refresh();
}

// ------------------------------------------------------------------ transport

LRESULT CControllerSession::LendLink(int* node, CDataManager** link)
{
    // Only a live line is lent: a dialog must never talk into a closed port.
    if (!node || !link || !IsOnline() || !CurrentData() || !m_connected || !m_manager.IsPortOpen()) return 1;
    *node = ParameterK(kParamNode);
    *link = &m_manager;
    return 0;
}

LRESULT CControllerSession::ReadForDialog(HWND owner)
{
    // The dialog that asked reports a failure in its own words.
    return ReadController(true, CWnd::FromHandle(owner), false) ? 0 : 1;
}

LRESULT CControllerSession::Rescan(HWND owner)
{
    // The panes and the manual panel show the entries that are about to go:
    // their windows go first, so nothing (a paint, a timer, the scan's own
    // pumping) reads a controller that is no longer there.
    if (m_window) m_window->ClosePanes();
    while (m_manager.GetControllerCount() > 0) m_manager.RemoveController(0);
    m_nodeMap.fill(0xFF);
    const int kind = m_target.kind != kOpenWindowNone ? m_target.kind : kOpenWindowSerial;
    if (!m_manager.ScanNetwork(kind, owner) || Build() < 1) {
        ShowMessage(IDS_RESCAN_NONE, MB_OK | MB_ICONERROR);
        if (m_window) m_window->CloseWindow();
        return 1;
    }
    SelectController(m_manager.GetCurrentIndex());
    return 0;
}
