/*
 * Runs the small modeless operation panel for the current controller: origin return, servo and
 * brake switching, alarm reset and stop. SetController binds the panel to a controller and a link,
 * and the command handlers borrow that link for one send at a time. A 200 ms watch timer reads the
 * shared status cells and sets the button states from the option word and from the flags the
 * handlers leave behind (m_busy, m_running, m_servoWait). An origin return runs from OnOrigin to
 * EndOrigin. While it runs, the close command and the manual panel are disabled, and
 * m_originPending makes sure only one end is handled.
 */
#include "manager/dialogs/DlgDesktopTerminal.h"

#include "manager/dialogs/DialogHelpers.h"
#include "manager/dialogs/DlgManual.h"

#include "controller/ControllerData.h"
#include "controller/NumberText.h"
#include "manager/app/StatusDisplay.h"
#include "manager/core/ControllerCommands.h"
#include "manager/core/DataManager.h"
#include "manager/core/DontShowAgain.h"
#include "manager/core/StatusCells.h"

#include "resources/manager/ctrldlgs_ids.h"

#include "platform/core/MessageBox.h"
#include "platform/ui/Button.h"
#include "platform/ui/Menu.h"

namespace {

// These four buttons are always disabled together. Stop is kept out of the list because it must
// stay usable while an origin return runs.
constexpr int kOperationButtons[] = {IDC_DT_ORIGIN, IDC_DT_RESET, IDC_DT_SERVO, IDC_DT_BRAKE};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDesktopTerminal, CConnectableDialog)
    ON_BN_CLICKED(IDC_DT_ORIGIN, &CDlgDesktopTerminal::OnOrigin)
    ON_BN_CLICKED(IDC_DT_SERVO, &CDlgDesktopTerminal::OnServo)
    ON_BN_CLICKED(IDC_DT_BRAKE, &CDlgDesktopTerminal::OnBrake)
    ON_BN_CLICKED(IDC_DT_RESET, &CDlgDesktopTerminal::OnReset)
    ON_BN_CLICKED(IDC_DT_STOP, &CDlgDesktopTerminal::OnStop)
    ON_WM_CLOSE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgDesktopTerminal::CDlgDesktopTerminal() : CConnectableDialog(IDD_DESKTOP_TERMINAL) {}

CDlgDesktopTerminal::~CDlgDesktopTerminal()
{
    // The window is destroyed here if it still exists, so that no HWND outlives the C++ object
    // that handles its messages.
    if (GetSafeHwnd() && ::IsWindow(GetSafeHwnd())) DestroyWindow();
}

std::unique_ptr<CDlgDesktopTerminal> CDlgDesktopTerminal::CreateFor(HWND parent)
{
    auto terminal = std::make_unique<CDlgDesktopTerminal>();
    if (!terminal->CreateConnected(IDD_DESKTOP_TERMINAL, CWnd::FromHandle(parent), nullptr, nullptr, nullptr, 0))
        return nullptr;
    return terminal;
}

// This can return null when no manual panel is active, so every caller checks the result.
CDlgManual* CDlgDesktopTerminal::ManualPanel() const { return CDlgManual::ActivePanel(); }

BOOL CDlgDesktopTerminal::OnInitDialog()
{
    CConnectableDialog::OnInitDialog();
    SetWindowText(LoadText(IDS_CD_DT_TITLE));
    SetDlgItemText(IDC_DT_TEXT, u"");
    m_cells = CDataManager::GetStatusCells();
    // Reset, stop and origin get fixed icons. Servo and brake instead get an off/on pair, indexed
    // 0 for off and 1 for on, which ShowServoState swaps.
    for (const auto& [button, icon] : {std::pair{IDC_DT_RESET, IDI_DT_RESET}, std::pair{IDC_DT_STOP, IDI_MAN_STOP},
                                       std::pair{IDC_DT_ORIGIN, IDI_DT_ORIGIN}})
        m_icons.SetButtonIcon(GetSafeHwnd(), button, icon);
    m_servoIcons[0] = m_icons.Load(IDI_DT_SERVO_OFF);
    m_servoIcons[1] = m_icons.Load(IDI_DT_SERVO_ON);
    m_brakeIcons[0] = m_icons.Load(IDI_DT_BRAKE_OFF);
    m_brakeIcons[1] = m_icons.Load(IDI_DT_BRAKE_ON);
    // m_shownServo and m_shownBrake start at -1, so this first call always sets both texts and
    // images.
    ShowServoState(true, true);
    return TRUE;
}

DWORD CDlgDesktopTerminal::Options() const
{
    // The shared cells are fetched again if none are held yet. With no cells the result is 0, so
    // every option bit reads as clear.
    std::shared_ptr<StatusCells> cells = m_cells ? m_cells : CDataManager::GetStatusCells();
    return cells ? cells->Options() : 0;
}

int CDlgDesktopTerminal::Mode() const
{
    // With no controller data or no parameter set, the result is 0.
    const RobotParameterSet* set = m_pControllerData ? m_pControllerData->FirstParamSet() : nullptr;
    return set ? set->K(20) : 0;
}

void CDlgDesktopTerminal::ShowServoState(bool servoOn, bool brakeOn)
{
    // The text and image are rewritten only when the shown state changes, so the 200 ms watch does
    // not repaint the buttons on every tick.
    if (m_shownServo != static_cast<int>(servoOn)) {
        SetDlgItemText(IDC_DT_SERVO, LoadText(servoOn ? IDS_CD_DT_SERVO_IS_ON : IDS_CD_DT_SERVO_IS_OFF));
        SendDlgItemMessage(IDC_DT_SERVO, BM_SETIMAGE, IMAGE_ICON, m_servoIcons[servoOn ? 1 : 0].ToLParam());
        m_shownServo = servoOn;
    }
    if (m_shownBrake != static_cast<int>(brakeOn)) {
        SetDlgItemText(IDC_DT_BRAKE, LoadText(brakeOn ? IDS_CD_DT_BRAKE_IS_ON : IDS_CD_DT_BRAKE_IS_OFF));
        SendDlgItemMessage(IDC_DT_BRAKE, BM_SETIMAGE, IMAGE_ICON, m_brakeIcons[brakeOn ? 1 : 0].ToLParam());
        m_shownBrake = brakeOn;
    }
}

void CDlgDesktopTerminal::StartWatch()
{
    // The timer needs a window. The flag lets StopWatch kill the timer only when one was actually
    // set.
    if (m_watching || !GetSafeHwnd()) return;
    m_watching = true;
    SetTimer(kWatchTimer, kWatchPeriodMs, nullptr);
}

void CDlgDesktopTerminal::StopWatch()
{
    if (!m_watching) return;
    m_watching = false;
    KillTimer(kWatchTimer);
}

void CDlgDesktopTerminal::SetController(const CString& name, const CString& text, ControllerData* record,
                                        CCommManager* link, CControllerProtocol* protocol, int node, bool online)
{
    CString title;
    title.Format(IDS_CD_DT_TITLE_OF, static_cast<const char16_t*>(name));
    SetWindowText(title);
    SetDlgItemText(IDC_DT_TEXT, text);
    BindLink(record, link, protocol, node);
    m_cells = CDataManager::GetStatusCells();
    // The panel counts as online only if it also has a link and a protocol. Every command handler
    // returns at once when m_online is false.
    m_online = online && link && protocol;
    if (m_online) {
        if (IsWindowVisible()) StartWatch();
        const DWORD options = Options();
        const bool servo = (options & kOptionServoState) != 0;
        ShowServoState(servo, (options & kOptionBrakeState) != 0);
        // The brake can only be switched while the servo is off.
        GetDlgItem(IDC_DT_BRAKE)->EnableWindow(!servo);
    } else {
        StopWatch();
        // Offline, all five buttons are disabled. Watch returns early when offline, so nothing
        // enables them again until SetController is called with online set.
        for (int id : {IDC_DT_RESET, IDC_DT_ORIGIN, IDC_DT_STOP, IDC_DT_SERVO, IDC_DT_BRAKE})
            GetDlgItem(id)->EnableWindow(FALSE);
    }
}

void CDlgDesktopTerminal::EnableButtons(bool operation, bool stop)
{
    for (int id : kOperationButtons) GetDlgItem(id)->EnableWindow(operation);
    // The brake is never offered while the servo holds the axis (the watch
    // would take it back only on its next cycle).
    if (operation && (Options() & kOptionServoState)) GetDlgItem(IDC_DT_BRAKE)->EnableWindow(FALSE);
    GetDlgItem(IDC_DT_STOP)->EnableWindow(stop);
}

bool CDlgDesktopTerminal::SetMode(int mode)
{
    // Bit 0 of the mode decides whether the buttons are offered. For example, mode 4 gives enabled
    // buttons and stopped; mode 5 gives disabled buttons and running; mode 2 gives enabled buttons
    // that are neither running nor stopped.
    const bool free = (mode & 1) == 0;
    EnableButtons(free && m_online, free && m_online);
    m_running = mode == 1 || mode == 5;
    m_stopped = mode == 0 || mode == 4;
    return m_stopped;
}

void CDlgDesktopTerminal::SetBusy(int busy)
{
    m_busy = busy;
    // Only a busy value of 0 gives back the close command. A nonzero value leaves it as it was.
    if (busy == 0) EnableCloseCommand(true);
}

void CDlgDesktopTerminal::Show()
{
    ShowModelessWindow(*this, m_placed);
    // The watch starts only when the panel is bound online. Otherwise the buttons keep the
    // disabled state that SetController gave them.
    if (m_online) StartWatch();
}

void CDlgDesktopTerminal::EnableCloseCommand(bool enable)
{
    m_closeEnabled = enable;
    // Graying SC_CLOSE only changes the menu. OnClose checks m_closeEnabled itself, which also
    // blocks the Alt+F4 path routed through PreTranslateMessage.
    if (CMenu* menu = GetSystemMenu(FALSE))
        menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

// --- Commands ----------------------------------------------------------------------------

void CDlgDesktopTerminal::OnOrigin()
{
    if (!m_online) return;
    // The confirmation is stored under the key "StartOriginButton". Any answer other than IDOK, or
    // a remembered IDOK, decides whether the return is started.
    if (MessageBoxDontShowAgain(u"StartOriginButton", GetSafeHwnd(), IDS_CD_DT_ORIGIN_ASK,
                                MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON1, IDOK) != IDOK)
        return;
    // The panel enters the busy state before sending. The operation buttons, the manual panel and
    // the close command stay disabled until EndOrigin; stop is left alone, and Watch offers it
    // while m_busy is set.
    for (int id : kOperationButtons) GetDlgItem(id)->EnableWindow(FALSE);
    m_busy = 1;
    if (CDlgManual* panel = ManualPanel()) panel->EnableOperation(FALSE, FALSE);
    EnableCloseCommand(false);
    m_originPending = false;
    m_stopRequested = false;
    BOOL sent = FALSE;
    CString reply;
    if (AcquireLink()) {
        // The window handle is passed with the origin command. The controller's end or refusal
        // then arrives through OnCommandEnded.
        sent = SendOrigin(m_pCommManager, m_pProtocol, m_nNode, GetSafeHwnd());
        // Taken before the poll may use the engine again.
        if (!sent) reply = m_pProtocol->GetLastErrorText();
        ReleaseLink();
    } else {
        // Nothing was sent: the user hears why, not nothing at all.
        reply = LoadText(IDS_CD_LINK_BUSY);
    }
    // A return that did not start ends now, whatever the reason: the panel
    // is never left busy waiting for an end that cannot come.
    if (sent) {
        // From here the controller's END or NG ends the return; a refusal
        // notified late for an earlier command finds nothing pending.
        m_originPending = true;
    } else {
        // The pending flag is set here only so that EndOrigin does not skip this end. EndOrigin
        // clears the flag again, reports the reply and gives back the buttons, the close command
        // and the manual panel.
        m_originPending = true;
        EndOrigin(0, reply);
    }
}

void CDlgDesktopTerminal::OnCommandEnded(WPARAM wParam)
{
    // The line that ended the return itself: the engine's last error may
    // already be another command's (the status poll runs meanwhile).
    EndOrigin(wParam, m_pProtocol ? m_pProtocol->GetActionEndText() : CString());
}

void CDlgDesktopTerminal::EndOrigin(WPARAM wParam, const CString& failure)
{
    // An end that was already handled (a refusal also comes as a notification) is passed over.
    if (!m_originPending) return;
    m_originPending = false;
    // A nonzero wParam means the return ended normally and the distance is read. A zero wParam
    // means it failed, and `failure` holds the reason.
    if (wParam != 0) {
        // The end is always told; the distance only when it can be read.
        int value = 0;
        CString unread;
        if (!ReadOriginDistance(value, unread)) {
            CString text;
            text.Format(IDS_CD_DT_ORIGIN_DONE_UNREAD, unread.GetString());
            ShowMessage(GetSafeHwnd(), text, MB_OK | MB_ICONEXCLAMATION);
        } else {
            // D17 is the distance the return travelled, in position units.
            const ControllerData* data = GetControllerData();
            const RobotParameterSet* set = data ? data->FirstParamSet() : nullptr;
            CString text;
            // The number of decimals comes from the first parameter set; it is 0 when there is no
            // controller data.
            text.Format(IDS_CD_DT_ORIGIN_DONE, FormatFixedDecimals(value, set ? PositionDecimals(*set) : 0).GetString());
            ShowMessage(GetSafeHwnd(), text, MB_OK | MB_ICONINFORMATION);
        }
    } else {
        // A return the user stopped here is no error to show.
        if (!(m_stopRequested && EndsWithStopCode(failure))) ShowReplyError(GetSafeHwnd(), failure);
        // Clearing the servo wait here means the next watch tick shows the servo and brake buttons
        // at once, instead of holding them disabled for up to kServoWaitCycles ticks.
        m_servoWait = false;
    }
    m_stopRequested = false;
    EnableCloseCommand(true);
    m_busy = 0;
    // Brake and stop are not enabled here. Watch decides brake from the servo bit on its next
    // tick, and stop from m_busy.
    if (!m_running && m_online) {
        for (int id : {IDC_DT_ORIGIN, IDC_DT_RESET, IDC_DT_SERVO}) GetDlgItem(id)->EnableWindow(TRUE);
    }
    // The manual panel stays disabled when the mode's low two bits equal 1. For example, mode 5 (5
    // & 3 = 1) keeps it disabled, while mode 2 or 4 enables it again.
    if ((Mode() & 3) != 1) {
        if (CDlgManual* panel = ManualPanel()) panel->EnableOperation(TRUE, FALSE);
    }
}

// When the borrow fails, `why` is filled by AcquireLinkForCommand and the function returns before
// the fallback text below.
bool CDlgDesktopTerminal::ReadOriginDistance(int& value, CString& why)
{
    // The borrow waits, bounded, for the status poll's query in flight.
    if (!AcquireLinkForCommand(why)) return false;
    const bool read = QueryDValue(m_pCommManager, m_pProtocol, m_nNode, 17, value) != FALSE;
    if (!read) why = FormatReplyError(m_pProtocol->GetLastErrorText());
    ReleaseLink();
    // If neither the engine nor the reply formatting gave a reason, a fixed message is used, so
    // the caller never shows an empty reason.
    if (!read && why.IsEmpty()) why = LoadText(IDS_CD_DT_NO_DISTANCE);
    return read;
}

void CDlgDesktopTerminal::OnServo()
{
    if (!m_online) return;
    // The focus request is honored by Watch once the servo button is enabled again.
    m_focusRequest = IDC_DT_SERVO;
    m_waitCycles = 0;
    const RobotParameterSet* set = m_pControllerData ? m_pControllerData->FirstParamSet() : nullptr;
    // For this parameter combination the servo command is refused with a message and nothing is
    // sent: K(31) is 1, and either K(80) is 1 or the type text contains "LB", and K(20) is neither
    // 2 nor 6.
    if (set && set->K(31) == 1 && (set->K(80) == 1 || m_pControllerData->typeText.Find(u"LB") >= 0) &&
        set->K(20) != 2 && set->K(20) != 6) {
        ShowMessage(GetSafeHwnd(), IDS_CD_DT_SERVO_REFUSED, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const DWORD options = Options();
    // The current servo and brake bits are recorded. Watch ends the wait as soon as the cells show
    // different bits.
    m_waitBits = options & (kOptionServoState | kOptionBrakeState);
    // The switch is a toggle: it sends "on" when the servo bit is currently clear, and "off"
    // otherwise.
    SendSwitch(&SendServo, (options & kOptionServoState) == 0);
}

void CDlgDesktopTerminal::OnBrake()
{
    if (!m_online) return;
    const DWORD options = Options();
    m_waitBits = options & (kOptionServoState | kOptionBrakeState);
    m_waitCycles = 0;
    // Confirmation is asked only when the brake bit is set, that is, when the command will turn
    // the brake off. Cancelling returns before m_servoWait is set, so the recorded bits have no
    // effect.
    if ((options & kOptionBrakeState) != 0 &&
        ShowMessage(GetSafeHwnd(), IDS_CD_DT_BRAKE_ASK, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    m_focusRequest = IDC_DT_BRAKE;
    SendSwitch(&SendBrake, (options & kOptionBrakeState) == 0);
}

void CDlgDesktopTerminal::SendSwitch(SwitchCommand send, bool on)
{
    // Both buttons are disabled and the wait is set before sending, so a watch tick in between
    // cannot enable them again. If the send fails, the wait is cleared and the next tick gives the
    // buttons back.
    GetDlgItem(IDC_DT_SERVO)->EnableWindow(FALSE);
    GetDlgItem(IDC_DT_BRAKE)->EnableWindow(FALSE);
    m_servoWait = true;
    BOOL sent = FALSE;
    CString reply;
    if (AcquireLink()) {
        sent = send(m_pCommManager, m_pProtocol, m_nNode, on ? TRUE : FALSE);
        if (!sent) reply = m_pProtocol->GetLastErrorText();
        ReleaseLink();
    } else {
        reply = LoadText(IDS_CD_LINK_BUSY);
    }
    if (!sent) {
        m_servoWait = false;
        ShowReplyError(GetSafeHwnd(), reply);
    }
}

void CDlgDesktopTerminal::OnReset()
{
    if (!m_online) return;
    // The reset is sent only when the link can be borrowed. No wait and no reply handling follow
    // it.
    if (AcquireLink()) {
        m_pProtocol->Command(kCmdReset, m_nNode);
        ReleaseLink();
    }
}

void CDlgDesktopTerminal::OnStop()
{
    // The flag records whether stop was pressed during a pending origin return. EndOrigin uses it
    // to suppress the stop-code error that the return then ends with.
    m_stopRequested = m_originPending;
    // When a manual panel is active, that panel performs the stop, and this panel sends nothing
    // itself.
    if (CDlgManual* panel = ManualPanel()) {
        panel->OnStop();
        return;
    }
    // Without a manual panel the stop still reaches the axis.
    if (m_pProtocol) m_pProtocol->StopCommand(m_nNode);
}

void CDlgDesktopTerminal::OnClose()
{
    // While an origin return runs, closing is ignored.
    if (!m_closeEnabled) return;
    ShowWindow(SW_HIDE);
    StopWatch();
    // Closing only hides the panel. It also unbinds the link, so no command can reach the
    // controller until SetController binds one again.
    BindLink(nullptr, nullptr, nullptr, 0);
    m_online = false;
}

BOOL CDlgDesktopTerminal::PreTranslateMessage(MSG* pMsg)
{
    // The low four bits of a WM_SYSCOMMAND wParam are used by the system, so they are masked off
    // before comparing with SC_CLOSE. A system close is routed to OnClose, which hides the window
    // instead of destroying it.
    if (pMsg->message == WM_SYSCOMMAND && (pMsg->wParam & 0xFFF0) == SC_CLOSE) {
        OnClose();
        return TRUE;
    }
    return CConnectableDialog::PreTranslateMessage(pMsg);
}

// --- Watch -------------------------------------------------------------------------------

void CDlgDesktopTerminal::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kWatchTimer) {
        Watch();
        return;
    }
    CConnectableDialog::OnTimer(nIDEvent);
}

void CDlgDesktopTerminal::Watch()
{
    // Offline, the watch changes nothing. The buttons keep the disabled state that SetController
    // left them in.
    if (!m_online) return;
    const DWORD options = Options();
    // An alarm bit ends any servo or brake wait at once.
    if (options & kOptionAlarm) m_servoWait = false;
    // While running, every button is disabled, stop included.
    if (m_running) {
        for (int id : kOperationButtons) GetDlgItem(id)->EnableWindow(FALSE);
        GetDlgItem(IDC_DT_STOP)->EnableWindow(FALSE);
        return;
    }
    // While busy (during an origin return), only stop is offered.
    if (m_busy) {
        for (int id : kOperationButtons) GetDlgItem(id)->EnableWindow(FALSE);
        GetDlgItem(IDC_DT_STOP)->EnableWindow(TRUE);
        return;
    }
    for (int id : {IDC_DT_ORIGIN, IDC_DT_RESET, IDC_DT_STOP}) GetDlgItem(id)->EnableWindow(TRUE);
    // A change in the servo or brake bits since the command was sent ends the wait.
    if ((options & (kOptionServoState | kOptionBrakeState)) != m_waitBits) m_servoWait = false;
    if (m_servoWait) {
        GetDlgItem(IDC_DT_SERVO)->EnableWindow(FALSE);
        GetDlgItem(IDC_DT_BRAKE)->EnableWindow(FALSE);
        // With kServoWaitCycles = 5, the counter reaches 6 on the sixth tick and the wait is
        // cleared. The buttons come back on the seventh tick, about 1.4 s after the command at 200
        // ms per tick.
        if (++m_waitCycles > kServoWaitCycles) m_servoWait = false;
        return;
    }
    const bool servo = (options & kOptionServoState) != 0;
    ShowServoState(servo, (options & kOptionBrakeState) != 0);
    // The brake button is enabled only while the servo is off.
    GetDlgItem(IDC_DT_BRAKE)->EnableWindow(!servo);
    GetDlgItem(IDC_DT_SERVO)->EnableWindow(TRUE);
    // Focus is moved only once the button is enabled, and the request is consumed either way.
    if (m_focusRequest) {
        CWnd* button = GetDlgItem(m_focusRequest);
        if (button && button->IsWindowEnabled()) button->SetFocus();
        m_focusRequest = 0;
    }
}

void CDlgDesktopTerminal::OnDestroy()
{
    // The timer is killed before the window goes, so no tick arrives for a destroyed dialog.
    StopWatch();
    CConnectableDialog::OnDestroy();
}
