/*
 * Implements a manual-operation panel that sits in a controller window's pane. It shows the
 * controller's current point, sends jog, inch, start and stop commands over the session's link,
 * and lets the user edit and write the parameters K9, K10 and K11 of the first parameter set. Each
 * command takes the link with AcquireLinkForCommand, sends, reads the error text before
 * ReleaseLink, and then either marks a motion as running (m_jogRunning or m_traceRunning, run
 * state 1) or gives the panel back through GiveBackPanel. A motion's end arrives through
 * OnCommandEnded, which clears the running flags and re-enables the controls. A value that differs
 * from the reference set given to Create shows bold on a pale brush until it is written or
 * reverted.
 */
#include "manager/dialogs/DlgManual.h"

#include "manager/dialogs/DialogHelpers.h"

#include "controller/ControllerData.h"
#include "controller/NumberText.h"
#include "manager/app/StatusDisplay.h"
#include "manager/core/ControllerCommands.h"
#include "manager/core/DataManager.h"
#include "manager/core/DontShowAgain.h"
#include "manager/core/StatusCells.h"
#include "manager/core/SystemHelpers.h"
#include "manager/session/ControllerSession.h"

#include "resources/manager/ctrldlgs_ids.h"
#include "resources/manager/resource_ids.h"

#include "comm/CommManager.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Time.h"
#include "platform/ui/DC.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/WindowApi.h"

#include <algorithm>
#include <cmath>

namespace {

// WriteParameterValue, ShowControllerValue and WriteWithConfirmation index kEditIds and m_edited
// by k minus kParamK9, so the three numbers must stay consecutive: K9 maps to 0, K10 to 1, K11 to
// 2.
constexpr int kParamK9 = 9;
constexpr int kParamK10 = 10;
constexpr int kParamK11 = 11;
// Kept in the same order as m_edited, so one index serves both.
constexpr int kEditIds[3] = {IDC_MAN_K9_EDIT, IDC_MAN_K10_EDIT, IDC_MAN_K11_EDIT};
// The controls an "LB" controller below access level 5 does not show.
constexpr int kLbHidden[] = {IDC_MAN_POINT_DISPLAY, IDC_MAN_TEACH,    IDC_MAN_START,       IDC_MAN_STOP,
                             IDC_MAN_K9_EDIT,       IDC_MAN_K9_SPIN,  IDC_MAN_K9_LABEL,    IDC_MAN_K9_WRITE,
                             IDC_MAN_K9_UNIT,       IDC_MAN_POINT_LABEL, IDC_MAN_POINT_FRAME};
// Everything a motion or an edit could start from, STOP and K9 left aside.
constexpr int kMotionControls[] = {IDC_MAN_START,    IDC_MAN_TEACH,     IDC_MAN_K10_EDIT, IDC_MAN_K10_SPIN,
                                   IDC_MAN_K10_WRITE, IDC_MAN_K11_EDIT, IDC_MAN_K11_WRITE, IDC_MAN_JOG_MINUS,
                                   IDC_MAN_JOG_PLUS, IDC_MAN_INCH_MINUS, IDC_MAN_INCH_PLUS};

}  // namespace

// The jog buttons arrive as press and release messages rather than clicks, so a motion can start
// on the press and stop on the release.
BEGIN_MESSAGE_MAP(CDlgManual, CConnectableDialog)
    ON_WM_TIMER()
    ON_MESSAGE(UM_STATUSCHANGED, &CDlgManual::OnStatusChanged)
    ON_BN_CLICKED(IDC_MAN_TEACH, &CDlgManual::OnTeachPosition)
    ON_BN_CLICKED(IDC_MAN_START, &CDlgManual::OnStartTrace)
    ON_MESSAGE(CJogButton::kJogPressMessage, &CDlgManual::OnJogPress)
    ON_MESSAGE(CJogButton::kJogReleaseMessage, &CDlgManual::OnJogRelease)
    ON_BN_CLICKED(IDC_MAN_INCH_MINUS, &CDlgManual::OnInchMinus)
    ON_BN_CLICKED(IDC_MAN_INCH_PLUS, &CDlgManual::OnInchPlus)
    ON_BN_CLICKED(IDC_MAN_STOP, &CDlgManual::OnStopClicked)
    ON_BN_CLICKED(IDC_MAN_K9_WRITE, &CDlgManual::OnWriteK9)
    ON_BN_CLICKED(IDC_MAN_K10_WRITE, &CDlgManual::OnWriteK10)
    ON_BN_CLICKED(IDC_MAN_K11_WRITE, &CDlgManual::OnWriteK11)
    ON_EN_CHANGE(IDC_MAN_K9_EDIT, &CDlgManual::OnChangeK9)
    ON_EN_CHANGE(IDC_MAN_K10_EDIT, &CDlgManual::OnChangeK10)
    ON_EN_KILLFOCUS(IDC_MAN_K9_EDIT, &CDlgManual::OnKillFocusK9)
    ON_EN_KILLFOCUS(IDC_MAN_K10_EDIT, &CDlgManual::OnKillFocusK10)
    ON_EN_SETFOCUS(IDC_MAN_K11_EDIT, &CDlgManual::OnSetFocusK11)
    ON_EN_KILLFOCUS(IDC_MAN_K11_EDIT, &CDlgManual::OnKillFocusK11)
    ON_WM_CTLCOLOR()
    ON_WM_PAINT()
    ON_MESSAGE(UM_MANUAL_ACCESS_LEVEL, &CDlgManual::OnAccessLevelChanged)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgManual::CDlgManual() : CConnectableDialog(IDD_MANUAL) {}

// Destroys a window that still exists, so OnDestroy's cleanup runs while the members it uses are
// still alive: it stops motion, kills the timers and stops watching the cells.
CDlgManual::~CDlgManual()
{
    if (GetSafeHwnd() && ::IsWindow(GetSafeHwnd())) DestroyWindow();
}

// Session and reference are stored before the window is created, so handlers that run during
// creation, such as OnInitDialog, already see them.
BOOL CDlgManual::Create(UINT nIDTemplate, CWnd* pParent, CControllerSession& session, RobotParameterSet* pReference)
{
    m_pReference = pReference;
    m_session = &session;
    return CreateConnected(nIDTemplate, pParent, session.CurrentData(), session.Link(), session.Protocol(),
                           session.Node());
}

// Null until controller data is attached; most handlers return early on null.
RobotParameterSet* CDlgManual::EditedSet() const
{
    return m_pControllerData ? m_pControllerData->FirstParamSet() : nullptr;
}

// Decimals used for positions and for K11; 0 when there is no set.
int CDlgManual::Decimals() const
{
    const RobotParameterSet* set = EditedSet();
    return set ? PositionDecimals(*set) : 0;
}

// Mirrored into the session's data manager so its other readers see the panel's motion state.
void CDlgManual::SetRunState(int state)
{
    m_runState = state;
    if (m_session) m_session->DataManager().SetRunState(state);
}

int CDlgManual::RunState() const { return m_runState; }

// Tests only the two low bits of K(20). When they equal 1, GiveBackPanel leaves the motion
// controls as they were and OnCommandEnded disables both jog buttons.
bool CDlgManual::ModeIsRunning() const
{
    const RobotParameterSet* set = EditedSet();
    return set && (set->K(20) & 3) == 1;
}

CFrameWnd* CDlgManual::ParentFrame() const
{
    // The controller window that holds the pane: its child frame, never the
    // main window above it, which handles none of the panel's messages.
    return AfxGetParentFrame(this);
}

// True only when the main window is an MDI frame whose active child is this panel's own frame.
bool CDlgManual::IsOwnFrameActive() const
{
    const auto* main = dynamic_cast<const CMDIFrameWnd*>(AfxGetMainWnd());
    const CFrameWnd* own = ParentFrame();
    return main && own && main->MDIGetActive() == own;
}

// With a session, the cells are asked for this node's status source, and that lookup may fail.
// Without a session, the panel takes whatever the cells currently hold.
bool CDlgManual::OwnStatus(ControllerStatus& status) const
{
    if (!m_cells) return false;
    // The one poll follows the active window: right after a switch the cells
    // may still hold the controller of the window that was active before.
    if (m_session) return m_cells->StatusOf(m_session->DataManager().GetStatusSource(m_nNode), status);
    status = m_cells->Status();
    return true;
}

BOOL CDlgManual::OnInitDialog()
{
    CConnectableDialog::OnInitDialog();
    // Keeps OnChangeK9 and OnChangeK10 quiet while the edits are filled below, so the initial
    // values are not marked as edits.
    m_initialising = true;
    SetDlgItemText(IDC_MAN_K10_LABEL, LoadText(IDS_CD_MAN_K10));
    SetDlgItemText(IDC_MAN_K9_LABEL, LoadText(IDS_CD_MAN_K9));
    SetDlgItemText(IDC_MAN_K11_LABEL, LoadText(IDS_CD_MAN_K11));
    for (int id : {IDC_MAN_K9_WRITE, IDC_MAN_K10_WRITE, IDC_MAN_K11_WRITE}) SetDlgItemText(id, LoadText(IDS_CD_MAN_WRITE));

    // Each button carries its icon beside its text.
    for (const auto& [button, icon] : {std::pair{IDC_MAN_START, IDI_MAN_START}, std::pair{IDC_MAN_STOP, IDI_MAN_STOP},
                                       std::pair{IDC_MAN_JOG_MINUS, IDI_MAN_JOG_MINUS},
                                       std::pair{IDC_MAN_JOG_PLUS, IDI_MAN_JOG_PLUS},
                                       std::pair{IDC_MAN_INCH_PLUS, IDI_MAN_INCH_PLUS},
                                       std::pair{IDC_MAN_INCH_MINUS, IDI_MAN_INCH_MINUS},
                                       std::pair{IDC_MAN_TEACH, IDI_MAN_TEACH}})
        m_icons.SetButtonIcon(GetSafeHwnd(), button, icon);
    // Loaded so PreTranslateMessage can pass the main window's shortcuts on while focus sits
    // inside the panel.
    m_accelerators = LoadMainAccelerators();
    // Each button is subclassed first and then given its code. OnJogPress treats code 1 as plus
    // and any other code as minus.
    m_jogMinus.SubclassDlgItem(IDC_MAN_JOG_MINUS, this);
    m_jogPlus.SubclassDlgItem(IDC_MAN_JOG_PLUS, this);
    m_jogMinus.SetJogCode(0, this);
    m_jogPlus.SetJogCode(1, this);
    m_display.SubclassDlgItem(IDC_MAN_POINT_DISPLAY, this);
    // Shows the point number taken from status.d13, as a whole number.
    m_display.SetDigitCount(3);
    m_display.SetDecimals(0);
    m_editedBrush.CreateSolidBrush(kEditedColour);
    // An edited value is shown bold on the pale brush until it is written.
    if (CFont* font = GetDlgItem(IDC_MAN_K9_EDIT)->GetFont()) {
        LOGFONT description{};
        font->GetLogFont(&description);
        m_normalFont.CreateFontIndirect(&description);
        description.lfWeight = FW_BOLD;
        m_boldFont.CreateFontIndirect(&description);
    }

    const int d = Decimals();
    // Three characters match the 1 to 100 range that TakeClampedInteger enforces.
    static_cast<CEdit*>(GetDlgItem(IDC_MAN_K9_EDIT))->LimitText(3);
    static_cast<CEdit*>(GetDlgItem(IDC_MAN_K10_EDIT))->LimitText(3);
    // Holds d digits, two more, and a point when d > 0. For example, d = 2 allows 2 + 2 + 1 = 5
    // characters, and d = 0 allows 2.
    static_cast<CEdit*>(GetDlgItem(IDC_MAN_K11_EDIT))->LimitText(d + 2 + (d > 0 ? 1 : 0));
    for (int spin : {IDC_MAN_K9_SPIN, IDC_MAN_K10_SPIN}) {
        // Same range as the clamp in TakeClampedInteger.
        if (CWnd* s = GetDlgItem(spin)) s->SendMessage(UDM_SETRANGE32, 1, 100);
    }
    // Records each control's original place. This relies on the ids from IDC_MAN_GROUP to
    // IDC_MAN_JOG_PLUS being consecutive, and m_firstPlaces needs one slot per id. ApplyLbLayout
    // always works from these rectangles, so toggling back and forth never drifts.
    for (int id = IDC_MAN_GROUP; id <= IDC_MAN_JOG_PLUS; ++id) {
        if (CWnd* w = GetDlgItem(id)) {
            w->GetWindowRect(&m_firstPlaces[id - IDC_MAN_GROUP]);
            ScreenToClient(&m_firstPlaces[id - IDC_MAN_GROUP]);
        }
    }
    // May still be null here; OnTimer keeps retrying and starts the watch once the cells exist.
    m_cells = CDataManager::GetStatusCells();
    // The point shown follows the poll's news of a change; the timer only
    // waits for the first status of this panel's controller.
    if (m_cells) m_cells->WatchChanges(GetSafeHwnd(), UM_STATUSCHANGED);
    if (const RobotParameterSet* set = EditedSet()) {
        SetDlgItemInt(IDC_MAN_K10_EDIT, set->K(kParamK10));
        SetDlgItemInt(IDC_MAN_K9_EDIT, set->K(kParamK9));
        SetDlgItemText(IDC_MAN_K11_EDIT, FormatFixedDecimals(set->K(kParamK11), d));
    }
    // Runs until the first point is shown; after that, updates come through UM_STATUSCHANGED.
    SetTimer(kDisplayTimer, kTimerPeriodMs, nullptr);
    m_initialising = false;
    // The restricted layout applies when the type text contains "LB" and the access level is
    // neither 1 nor 5.
    ApplyLbLayout(m_pControllerData && m_pControllerData->typeText.Find(u"LB") >= 0 && m_accessLevel != 1 &&
                  m_accessLevel != 5);
    return TRUE;
}

void CDlgManual::ApplyLbLayout(bool restricted)
{
    // Nothing happens when the state is unchanged. As a result, restricting always starts from the
    // original layout, with the point label still in its first place.
    if (restricted == m_lbRestricted) return;
    m_lbRestricted = restricted;
    for (int id : kLbHidden) {
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(restricted ? SW_HIDE : SW_SHOW);
    }
    // The offset is chosen so the first control lands on the point label's left edge. For example,
    // with the group at 40 and the label at 10, shift is 30 and every control moves 30 to the
    // left.
    const int shift = m_firstPlaces[0].left - [this] {
        CRect r;
        if (CWnd* w = GetDlgItem(IDC_MAN_POINT_LABEL)) {
            w->GetWindowRect(&r);
            ScreenToClient(&r);
        }
        return r.left;
    }();
    for (int id = IDC_MAN_GROUP; id <= IDC_MAN_JOG_PLUS; ++id) {
        CWnd* w = GetDlgItem(id);
        if (!w) continue;
        CRect r = m_firstPlaces[id - IDC_MAN_GROUP];
        // When unrestricted, each control goes back to its recorded rectangle unchanged.
        if (restricted) r.OffsetRect(-shift, 0);
        w->MoveWindow(&r);
    }
}

LRESULT CDlgManual::OnAccessLevelChanged(WPARAM wParam, LPARAM)
{
    // The level never falls while the program runs: a broadcast that carries
    // no level (wParam 0) leaves the one the pane gave.
    m_accessLevel = std::max(m_accessLevel, static_cast<int>(wParam));
    // Only reaching level 5 lifts the restriction here; this handler never restricts again.
    if (m_pControllerData && m_pControllerData->typeText.Find(u"LB") >= 0 && m_accessLevel == 5) ApplyLbLayout(false);
    return 0;
}

void CDlgManual::RefreshParameterValues()
{
    const RobotParameterSet* set = EditedSet();
    if (!set) return;
    // Suppresses the change handlers while the edits are refilled; marks are then set explicitly
    // against the reference.
    m_initialising = true;
    const int d = Decimals();
    SetDlgItemInt(IDC_MAN_K10_EDIT, set->K(kParamK10));
    SetDlgItemInt(IDC_MAN_K9_EDIT, set->K(kParamK9));
    SetDlgItemText(IDC_MAN_K11_EDIT, FormatFixedDecimals(set->K(kParamK11), d));
    // Refreshes the fallback text that TakeK11 uses when the edit holds no valid number.
    m_k11Text = FormatFixedDecimals(set->K(kParamK11), d);
    m_initialising = false;
    if (m_pReference) {
        MarkEdited(0, IDC_MAN_K9_EDIT, set->K(kParamK9), m_pReference->K(kParamK9));
        MarkEdited(1, IDC_MAN_K10_EDIT, set->K(kParamK10), m_pReference->K(kParamK10));
    }
    // Restarts the point display, which stops after its first success.
    SetTimer(kDisplayTimer, kTimerPeriodMs, nullptr);
    // Marks K11 (index 2), which the two calls above leave out. It also normalises the edit and
    // writes the clamped value back into the set.
    TakeK11();
}

bool CDlgManual::OperationAllowed() const { return m_operationEnabled && !m_busy; }

void CDlgManual::EnableMotionControls(bool enable)
{
    // Whoever gives the panel back (a motion's end, the terminal, the end of
    // busy mode) never overrides the pane's lock or the busy mode, and nothing
    // starts beside a motion the panel runs.
    enable = enable && OperationAllowed() && !m_jogRunning && !m_traceRunning;
    for (int id : kMotionControls) {
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable);
    }
}

void CDlgManual::EnableSpeedAndStop()
{
    // K9 and its write button are outside kMotionControls, so they follow only OperationAllowed
    // and stay usable during a jog or a trace.
    for (int id : {IDC_MAN_K9_EDIT, IDC_MAN_K9_WRITE}) {
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(OperationAllowed());
    }
    // The stop goes dark only when the panel is locked (no link, the
    // simulator holds the data, the panel rests); a motion under way can
    // always be stopped, and so can a program the controller runs.
    if (CWnd* stop = GetDlgItem(IDC_MAN_STOP)) stop->EnableWindow(m_operationEnabled || m_traceRunning || m_jogRunning);
}

void CDlgManual::EnableOperation(BOOL bEnable, BOOL bAll)
{
    // Only the full form changes the lock flag and the display colour. The partial form touches
    // the motion controls alone and leaves m_operationEnabled as it was.
    if (bAll) {
        m_operationEnabled = bEnable != FALSE;
        EnableMotionControls(m_operationEnabled);
        EnableSpeedAndStop();
        if (bEnable) m_display.SetActiveColor();
        else m_display.SetInactiveColor();
    } else {
        EnableMotionControls(bEnable != FALSE);
    }
}

void CDlgManual::SetBusy(BOOL bBusy)
{
    m_busy = bBusy != FALSE;
    // Ending busy mode re-enables motion controls only if the lock and the running flags allow it.
    EnableMotionControls(!m_busy);
    EnableSpeedAndStop();
}

void CDlgManual::GiveBackPanel()
{
    // While ModeIsRunning is true, the motion controls are not re-enabled here.
    if (!ModeIsRunning()) EnableOperation(TRUE, FALSE);
    SetRunState(0);
    // With stop allowed, a jog release that arrives later sends no stop command.
    m_stopAllowed = true;
    // The stop lit for the motion goes dark again on a locked panel.
    EnableSpeedAndStop();
}

// --- Display ----------------------------------------------------------------------------

bool CDlgManual::ShowCurrentPoint()
{
    // Only the active window's panel follows its controller; the others
    // keep what they showed last.
    ControllerStatus status;
    // Returning false keeps OnTimer retrying until this window is active and its status is
    // available.
    if (!IsOwnFrameActive() || !OwnStatus(status)) return false;
    const int point = status.d13;
    // Only while m_follow is set does the parent learn of the point too, posted rather than sent.
    if (m_follow && GetParent()) GetParent()->PostMessage(UM_MANUAL_CURRENT_POINT, static_cast<WPARAM>(point));
    m_display.SetValue(point);
    return true;
}

LRESULT CDlgManual::OnStatusChanged(WPARAM, LPARAM)
{
    // Hidden panels ignore the news; OnTimer likewise stops its timer once the panel is hidden.
    if (IsWindowVisible()) ShowCurrentPoint();
    return 0;
}

void CDlgManual::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kDisplayTimer) {
        if (!IsWindowVisible()) {
            KillTimer(kDisplayTimer);
            return;
        }
        if (!m_cells) {
            m_cells = CDataManager::GetStatusCells();
            if (m_cells) m_cells->WatchChanges(GetSafeHwnd(), UM_STATUSCHANGED);
        }
        // Shown once: what changes later comes with the poll's news.
        if (ShowCurrentPoint()) KillTimer(kDisplayTimer);
        return;
    }
    // Re-armed every period while a key or button is held. Once none is, the panel sends the
    // release itself and pops both buttons, so a jog stops even when no release message arrives.
    if (nIDEvent == kJogWatchTimer) {
        KillTimer(kJogWatchTimer);
        if (!m_jogRunning) return;
        if (JogKeyHeld()) {
            SetTimer(kJogWatchTimer, kTimerPeriodMs, nullptr);
            return;
        }
        SendMessage(CJogButton::kJogReleaseMessage, CJogButton::kJogKind, 0);
        m_jogMinus.SetState(FALSE);
        m_jogPlus.SetState(FALSE);
        return;
    }
    CConnectableDialog::OnTimer(nIDEvent);
}

bool CDlgManual::JogKeyHeld() const
{
    // The high bit means the key is down now. The left button is read asynchronously; space and
    // return come from this thread's key state.
    return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 || (GetKeyState(VK_SPACE) & 0x8000) != 0 ||
           (GetKeyState(VK_RETURN) & 0x8000) != 0;
}

namespace {
std::function<CDlgManual*()>& ActiveLocator()
{
    // A function-local static, so the locator exists on first use whatever the order of static
    // initialisation.
    static std::function<CDlgManual*()> locator;
    return locator;
}
}  // namespace

void CDlgManual::SetActivePanelLocator(std::function<CDlgManual*()> locator) { ActiveLocator() = std::move(locator); }

CDlgManual* CDlgManual::ActivePanel()
{
    CDlgManual* panel = ActiveLocator() ? ActiveLocator()() : nullptr;
    // Null when no locator is set, when it returns null, or when the panel's window is gone.
    return panel && panel->GetSafeHwnd() && ::IsWindow(panel->GetSafeHwnd()) ? panel : nullptr;
}

// --- Jog and inch -------------------------------------------------------------------------

LRESULT CDlgManual::OnJogPress(WPARAM wParam, LPARAM lParam)
{
    // Ignored while another motion runs, without a protocol, or when the panel is locked or busy.
    if (m_jogRunning || m_traceRunning || !m_pProtocol || !OperationAllowed()) return 0;
    if (wParam != CJogButton::kJogKind) return 0;
    const int code = static_cast<int>(lParam);
    // Code 1 means plus; any other code means minus.
    CJogButton& pressed = code == 1 ? m_jogPlus : m_jogMinus;
    CJogButton& opposite = code == 1 ? m_jogMinus : m_jogPlus;
    // Set before taking the link, so nothing else starts while the wait below lets messages
    // through.
    m_jogRunning = true;
    m_inching = false;
    // The link is taken first: it waits for the status poll's query in flight,
    // which would otherwise make the engine look busy and swallow the press.
    // Still busy then means another window's command: no jog, and the user is told.
    CString busy;
    if (!AcquireLinkForCommand(busy)) {
        m_jogRunning = false;
        ShowReplyError(GetSafeHwnd(), busy);
        return 0;
    }
    // A press that finds no button or key held any longer moves nothing.
    if (!JogKeyHeld() || (pressed.GetState() & BST_PUSHED) == 0) {
        ReleaseLink();
        m_jogRunning = false;
        return 0;
    }
    const BOOL sent = SendJog(m_pCommManager, m_pProtocol, m_nNode, code == 1, GetSafeHwnd());
    // The error shown is this command's own, never one left from an earlier one.
    const CString reply = sent ? CString() : m_pProtocol->GetLastErrorText();
    ReleaseLink();
    // Armed even after a failed send; OnTimer then finds m_jogRunning false and does nothing.
    SetTimer(kJogWatchTimer, kTimerPeriodMs, nullptr);
    // From here on, the button's release sends a stop.
    m_stopAllowed = false;
    if (sent) {
        // The pressed button, K9 and the stop stay enabled, so the release still arrives and the
        // motion can still be stopped.
        for (int id : {IDC_MAN_START, IDC_MAN_TEACH, IDC_MAN_K10_EDIT, IDC_MAN_INCH_MINUS, IDC_MAN_INCH_PLUS,
                       IDC_MAN_K11_WRITE}) {
            if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
        }
        opposite.EnableWindow(FALSE);
        SetRunState(1);
        return 1;
    }
    m_jogRunning = false;
    // Nothing moves: the controller has nothing to stop and the panel is the user's again.
    m_stopAllowed = true;
    GiveBackPanel();
    ShowReplyError(GetSafeHwnd(), reply);
    return 0;
}

LRESULT CDlgManual::OnJogRelease(WPARAM wParam, LPARAM)
{
    if (wParam == CJogButton::kJogKind && !m_stopAllowed && m_pProtocol) m_pProtocol->StopCommand(m_nNode);
    return 0;
}

void CDlgManual::Inch(BOOL forward)
{
    // Uses the same guards as a jog. The controls are disabled before the link is taken, so no
    // second command starts while the link is being waited for.
    if (m_jogRunning || m_traceRunning || !m_pProtocol || !OperationAllowed()) return;
    EnableMotionControls(false);
    CString busy;
    if (!AcquireLinkForCommand(busy)) {
        GiveBackPanel();
        ShowReplyError(GetSafeHwnd(), busy);
        return;
    }
    const BOOL sent = SendInch(m_pCommManager, m_pProtocol, m_nNode, forward, GetSafeHwnd());
    const CString reply = sent ? CString() : m_pProtocol->GetLastErrorText();
    ReleaseLink();
    // An inch shares m_jogRunning with the jog, and m_inching tells them apart. No watch timer
    // runs: the inch ends through OnCommandEnded.
    m_jogRunning = sent != FALSE;
    m_inching = true;
    if (sent) {
        SetRunState(1);
        m_stopAllowed = false;
        return;
    }
    GiveBackPanel();
    ShowReplyError(GetSafeHwnd(), reply);
}

void CDlgManual::OnInchMinus() { Inch(FALSE); }
void CDlgManual::OnInchPlus() { Inch(TRUE); }

// --- Start, teach, stop --------------------------------------------------------------------

void CDlgManual::OnStartTrace()
{
    if (m_traceRunning || m_jogRunning || !OperationAllowed()) return;
    // Without a selected point (0) there is nothing to start.
    if (m_selectedPoint == 0) return;
    EnableMotionControls(false);
    // Marked running while the prompts below are open; every path that gives up resets it to 0.
    SetRunState(1);
    const auto giveUp = [this] {
        SetRunState(0);
        GiveBackPanel();
    };
    if (MessageBoxDontShowAgain(u"StartTraceButton", GetSafeHwnd(), IDS_CD_MAN_START_ASK,
                                MB_OKCANCEL | MB_ICONINFORMATION, IDOK) != IDOK) {
        giveUp();
        return;
    }
    CWnd* parent = GetParent();
    // Asked before any prompt: a nonzero reply from the parent means points are still unsent.
    const bool unsent = parent && parent->SendMessage(UM_MANUAL_HAS_UNSENT, 0, 0) != 0;

    RobotParameterSet* set = EditedSet();
    // Asked only when K9 differs from the reference. Yes writes it first, No starts with the
    // controller's K9, and Cancel abandons.
    if (set && m_pReference && set->K(kParamK9) != m_pReference->K(kParamK9)) {
        const int answer = ShowMessage(GetSafeHwnd(), IDS_CD_MAN_K9_CHANGED, MB_YESNOCANCEL | MB_ICONWARNING);
        if (answer == IDCANCEL) {
            giveUp();
            return;
        }
        if (answer == IDYES && !WriteOrTell(kParamK9, IDS_CD_MAN_K9)) {
            giveUp();
            return;
        }
    }
    if (unsent) {
        const CString text = LoadText(IDS_CD_MAN_UNSENT_1) + LoadText(IDS_CD_MAN_UNSENT_2);
        const int answer = ShowMessage(GetSafeHwnd(), text, MB_YESNOCANCEL | MB_ICONWARNING);
        if (answer == IDCANCEL) {
            giveUp();
            return;
        }
        if (answer == IDYES) {
            ScopedWaitWindow wait(GetSafeHwnd(), IDS_CD_MAN_SENDING);
            // Held true during the send, so jog, inch and start refuse, and EnableMotionControls
            // keeps the controls off.
            m_traceRunning = true;
            // Points that could not be sent (no window to send them) start nothing.
            CWnd* frame = ParentFrame();
            // A missing frame or a nonzero reply counts as failure, and nothing is started.
            const bool failed = !frame || frame->SendMessage(UM_MANUAL_SEND_POINTS, 0, 0) != 0;
            m_traceRunning = false;
            wait.Close();
            if (failed) {
                giveUp();
                return;
            }
        }
    }
    BOOL sent = FALSE;
    CString reply;
    // If the link is not acquired, reply keeps the busy reason. If the send fails, the error text
    // is read before the link is released.
    if (AcquireLinkForCommand(reply)) {
        sent = SendStart(m_pCommManager, m_pProtocol, m_nNode, m_selectedPoint, GetSafeHwnd());
        if (!sent) reply = m_pProtocol->GetLastErrorText();
        ReleaseLink();
    }
    if (!sent) {
        giveUp();
        ShowReplyError(GetSafeHwnd(), reply);
        return;
    }
    // The run state is already 1 from the start of this method.
    m_traceRunning = true;
    m_stopAllowed = false;
    // The stop is where the keyboard is while the program runs.
    if (CWnd* stop = GetDlgItem(IDC_MAN_STOP)) {
        stop->EnableWindow(TRUE);
        GotoDlgCtrl(stop);
    }
}

void CDlgManual::OnTeachPosition()
{
    // The position and the leave to teach are this controller's own, read
    // now: the status cells may still hold another window's controller.
    if (!m_pProtocol || !OperationAllowed()) return;
    int options = 0;
    int position = 0;
    BOOL read = FALSE;
    CString why;
    if (AcquireLinkForCommand(why)) {
        read = QueryOptions(m_pCommManager, m_pProtocol, m_nNode, options) &&
               QueryDValue(m_pCommManager, m_pProtocol, m_nNode, 0, position);
        if (!read) why = FormatReplyError(m_pProtocol->GetLastErrorText());
        ReleaseLink();
    }
    if (!read) {
        // Nothing reaches the point table: the user hears so, whatever the cause.
        if (why.IsEmpty()) why = LoadText(IDS_CD_NO_ANSWER);
        CString text;
        text.Format(IDS_CD_MAN_NOT_TAUGHT, why.GetString());
        ShowMessage(GetSafeHwnd(), text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Teaching proceeds only when the controller reports the kOptionTeachAllowed bit.
    if ((static_cast<DWORD>(options) & kOptionTeachAllowed) == 0) {
        CString refused;
        // The refusal goes out through ShowReplyError, built like a controller reply carrying this
        // node's number.
        refused.Format(u"NG.%d=42", m_nNode);
        ShowReplyError(GetSafeHwnd(), refused);
        return;
    }
    CString text;
    text.Format(IDS_CD_MAN_TEACH_ASK, static_cast<const char16_t*>(FormatFixedDecimals(position, Decimals())),
                m_selectedPoint);
    if (ShowMessage(GetSafeHwnd(), text, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    // The parent receives the raw position; the text above only formats it with Decimals for the
    // prompt.
    if (CWnd* parent = GetParent()) parent->SendMessage(UM_MANUAL_TEACH, static_cast<WPARAM>(position), 0);
}

void CDlgManual::OnStopClicked() { OnStop(); }

void CDlgManual::OnStop()
{
    if (!m_pProtocol) return;
    // Taken before the stop, so the wait window appears only when something was moving. The stop
    // command itself is sent either way.
    const bool moving = m_traceRunning || m_jogRunning || RunState() != 0;
    m_stopRequested = moving;
    std::unique_ptr<ScopedWaitWindow> wait;
    if (moving) wait = std::make_unique<ScopedWaitWindow>(GetSafeHwnd(), IDS_DM_STOPPING, true);
    m_pProtocol->StopCommand(m_nNode);
    const DWORD start = GetTickCount();
    // Messages are pumped for up to kStopWaitMs so the motion's end can arrive and clear the flags
    // before the loop gives up.
    while ((m_traceRunning || m_jogRunning || RunState() != 0) && GetTickCount() - start < kStopWaitMs) {
        PumpMessages(1);
        Sleep(1);
    }
    // If the flags are still set after the wait, they are cleared here: the panel is handed back
    // and the protocol's busy state is cleared.
    if (m_traceRunning || m_jogRunning || RunState() != 0) {
        m_traceRunning = false;
        m_jogRunning = false;
        m_stopRequested = false;
        GiveBackPanel();
        m_pProtocol->ClearBusy();
    }
    if (wait) wait->Close();
}

void CDlgManual::OnCommandEnded(WPARAM wParam)
{
    const int result = static_cast<int>(wParam);
    // The line that ended this panel's action, not whatever command the poll ran since.
    const CString reply = m_pProtocol ? m_pProtocol->GetActionEndText() : CString();
    if (m_traceRunning) {
        m_traceRunning = false;
        // A nonzero result shows only the generic failure text.
        if (result != 0) {
            ShowMessage(GetSafeHwnd(), IDS_CD_MAN_TRACE_FAILED, MB_OK | MB_ICONINFORMATION);
        } else if (!m_stopRequested && !EndsWithStopCode(reply)) {
            // A stop the user asked for is no error to show.
            CString detail = FormatReplyError(reply);
            // With no text from the reply, the last alarm is shown instead. For example, alarm 10
            // is formatted as "ALM=0A".
            if (detail.IsEmpty() && m_session && m_session->DataManager().GetLastAlarm() != 0) {
                CString alarm;
                alarm.Format(u"ALM=%02X", m_session->DataManager().GetLastAlarm());
                detail = FormatReplyError(alarm);
            }
            CString text;
            text.Format(IDS_CD_MAN_TRACE_NG, static_cast<const char16_t*>(detail));
            ShowMessage(GetSafeHwnd(), text, MB_OK | MB_ICONEXCLAMATION);
        }
    } else if (m_jogRunning) {
        m_jogRunning = false;
        KillTimer(kJogWatchTimer);
        // A jog shows an error only for a non-empty reply that does not end in the stop code.
        if (result == 0 && !reply.IsEmpty() && !EndsWithStopCode(reply)) ShowReplyError(GetSafeHwnd(), reply);
    }
    m_stopRequested = false;
    GiveBackPanel();
    // Applied after GiveBackPanel, so the jog buttons stay off while ModeIsRunning holds.
    if (ModeIsRunning()) {
        for (int id : {IDC_MAN_JOG_MINUS, IDC_MAN_JOG_PLUS})
            if (CWnd* jog = GetDlgItem(id)) jog->EnableWindow(FALSE);
    }
}

// Overrides the default, so Escape never closes the panel.
void CDlgManual::OnCancel()
{
    // Escape stops what this panel started; the panel itself stays.
    if (m_traceRunning || m_jogRunning || RunState() != 0) OnStop();
}

BOOL CDlgManual::PreTranslateMessage(MSG* pMsg)
{
    // Escape is always consumed here, before the accelerators see it, whether or not anything was
    // moving.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        if (m_traceRunning || m_jogRunning || RunState() != 0) OnStop();
        return TRUE;
    }
    if (TranslateMainWindowAccelerators(m_accelerators, pMsg)) return TRUE;
    // Enter in one of the three edits commits it as leaving would, and is consumed so no default
    // button fires.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        const HWND focus = ::GetFocus();
        if (CWnd* k9 = GetDlgItem(IDC_MAN_K9_EDIT); k9 && focus == k9->GetSafeHwnd()) {
            OnKillFocusK9();
            return TRUE;
        }
        if (CWnd* k10 = GetDlgItem(IDC_MAN_K10_EDIT); k10 && focus == k10->GetSafeHwnd()) {
            OnKillFocusK10();
            return TRUE;
        }
        if (CWnd* k11 = GetDlgItem(IDC_MAN_K11_EDIT); k11 && focus == k11->GetSafeHwnd()) {
            OnKillFocusK11();
            return TRUE;
        }
    }
    return CConnectableDialog::PreTranslateMessage(pMsg);
}

// --- Parameters -------------------------------------------------------------------------------

void CDlgManual::MarkEdited(int index, int id, int value, int reference)
{
    // Acts only when the marked state changes; index runs from 0 to 2, matching kEditIds.
    const bool edited = value != reference;
    if (edited == m_edited[index]) return;
    m_edited[index] = edited;
    if (CWnd* w = GetDlgItem(id)) {
        CFont& font = edited ? m_boldFont : m_normalFont;
        // Fonts that were never created are skipped; the repaint still lets OnCtlColor change the
        // background.
        if (font.GetSafeHandle()) w->SetFont(&font);
        w->Invalidate();
    }
}

void CDlgManual::OnChangeK9()
{
    // Compares the number as typed, before any clamping.
    if (m_initialising || !m_pReference) return;
    MarkEdited(0, IDC_MAN_K9_EDIT, static_cast<int>(GetDlgItemInt(IDC_MAN_K9_EDIT)), m_pReference->K(kParamK9));
}

void CDlgManual::OnChangeK10()
{
    if (m_initialising || !m_pReference) return;
    MarkEdited(1, IDC_MAN_K10_EDIT, static_cast<int>(GetDlgItemInt(IDC_MAN_K10_EDIT)), m_pReference->K(kParamK10));
}

void CDlgManual::TakeClampedInteger(int id, int k)
{
    RobotParameterSet* set = EditedSet();
    if (!set) return;
    CString text;
    GetDlgItemText(id, text);
    // Empty text becomes 1, and anything else is clamped to the range 1 to 100. For example, "250"
    // becomes 100 and "0" becomes 1.
    const int value = std::clamp(text.IsEmpty() ? 1 : static_cast<int>(GetDlgItemInt(id)), 1, 100);
    CString shown;
    shown.Format(u"%d", value);
    // Rewriting the edit fires EN_CHANGE with m_initialising false, so the change handler re-marks
    // K9 or K10 against the clamped value.
    if (shown != text) SetDlgItemText(id, shown);
    // Only the panel's set changes; the controller is written by WriteParameterValue.
    set->K(k) = value;
}

void CDlgManual::OnKillFocusK9() { TakeClampedInteger(IDC_MAN_K9_EDIT, kParamK9); }
void CDlgManual::OnKillFocusK10() { TakeClampedInteger(IDC_MAN_K10_EDIT, kParamK10); }

// The text at focus time is kept as the fallback for invalid input.
void CDlgManual::OnSetFocusK11() { GetDlgItemText(IDC_MAN_K11_EDIT, m_k11Text); }

void CDlgManual::TakeK11()
{
    RobotParameterSet* set = EditedSet();
    if (!set) return;
    const int d = Decimals();
    CString typed;
    GetDlgItemText(IDC_MAN_K11_EDIT, typed);
    CString text = typed;
    // Empty or invalid text falls back to the last accepted text. If that is empty too, the raw
    // value is 1.
    if (text.IsEmpty() || !IsNumericText(std::u16string_view(text), d, false)) text = m_k11Text;
    std::int64_t raw = text.IsEmpty() ? 1 : RoundToDecimals(NumericTextToDouble(std::u16string_view(text)), d);
    std::int64_t maximum = 1;
    // The upper bound is 10 to the power of d. For example, d = 2 caps raw at 100, and d = 0 caps
    // it at 1.
    for (int i = 0; i < d; ++i) maximum *= 10;
    raw = std::clamp<std::int64_t>(raw, 1, maximum);
    set->K(kParamK11) = static_cast<int>(raw);
    const CString shown = FormatFixedDecimals(static_cast<int>(raw), d);
    m_k11Text = shown;
    if (shown != typed) SetDlgItemText(IDC_MAN_K11_EDIT, shown);
    if (m_pReference) MarkEdited(2, IDC_MAN_K11_EDIT, static_cast<int>(raw), m_pReference->K(kParamK11));
}

void CDlgManual::OnKillFocusK11() { TakeK11(); }

// Reports success without sending when the value already equals the reference. After a real write,
// it updates the reference, clears the mark and tells the frame (with k - 1) that the parameter
// changed.
BOOL CDlgManual::WriteParameterValue(int k)
{
    RobotParameterSet* set = EditedSet();
    if (!set || !m_pReference) return FALSE;
    const int value = set->K(k);
    if (value == m_pReference->K(k)) return TRUE;
    if (!WriteParameter(m_pCommManager, m_pProtocol, m_nNode, k, value)) return FALSE;
    m_pReference->K(k) = value;
    const int index = k - kParamK9;
    // Passing the value twice always clears the mark.
    MarkEdited(index, kEditIds[index], value, value);
    if (CWnd* frame = ParentFrame()) frame->SendMessage(UM_MANUAL_PARAM_WRITTEN, static_cast<WPARAM>(k - 1), 0);
    return TRUE;
}

void CDlgManual::WriteWithConfirmation(int k, UINT labelId)
{
    if (!OperationAllowed()) return;
    // What is in the edit counts, whether or not it was left.
    if (k == kParamK11) TakeK11();
    else TakeClampedInteger(kEditIds[k - kParamK9], k);
    CString text;
    text.Format(IDS_CD_MAN_WRITE_ASK, static_cast<const char16_t*>(LoadText(labelId)));
    // On cancel, the clamped value stays in the set and the edit stays marked.
    if (ShowMessage(GetSafeHwnd(), text, MB_OKCANCEL | MB_ICONWARNING) != IDOK) return;
    WriteOrTell(k, labelId);
}

bool CDlgManual::WriteOrTell(int k, UINT labelId)
{
    CString why;
    if (AcquireLinkForCommand(why)) {
        // If the link is not acquired, why keeps the busy reason; a failed write reads the error
        // text before the link is released.
        const BOOL written = WriteParameterValue(k);
        if (!written) why = FormatReplyError(m_pProtocol->GetLastErrorText());
        ReleaseLink();
        if (written) return true;
    }
    // The controller keeps its value, and so does the panel: what it shows
    // is never a value the controller does not hold.
    if (why.IsEmpty()) why = LoadText(IDS_CD_NO_ANSWER);
    const CString kept = ShowControllerValue(k);
    CString text;
    text.Format(IDS_CD_MAN_NOT_WRITTEN, LoadText(labelId).GetString(), kept.GetString(), why.GetString());
    ShowMessage(GetSafeHwnd(), text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

CString CDlgManual::ShowControllerValue(int k)
{
    RobotParameterSet* set = EditedSet();
    if (!set || !m_pReference) return CString();
    const int value = m_pReference->K(k);
    // Copies the reference value back into the set, so the set, the edit and the controller agree
    // again.
    set->K(k) = value;
    const int index = k - kParamK9;
    CString shown;
    if (k == kParamK11) {
        shown = FormatFixedDecimals(value, Decimals());
        m_k11Text = shown;
    } else {
        shown.Format(u"%d", value);
    }
    // Suppresses the change handlers while the text is set; the mark is cleared explicitly just
    // below.
    m_initialising = true;
    SetDlgItemText(kEditIds[index], shown);
    m_initialising = false;
    MarkEdited(index, kEditIds[index], value, value);
    // The parameter pane shows the controller's value again too.
    if (CWnd* frame = ParentFrame()) frame->SendMessage(UM_MANUAL_PARAM_WRITTEN, static_cast<WPARAM>(k - 1), 0);
    return shown;
}

void CDlgManual::OnWriteK9() { WriteWithConfirmation(kParamK9, IDS_CD_MAN_K9); }
void CDlgManual::OnWriteK10() { WriteWithConfirmation(kParamK10, IDS_CD_MAN_K10); }
void CDlgManual::OnWriteK11() { WriteWithConfirmation(kParamK11, IDS_CD_MAN_K11); }

HBRUSH CDlgManual::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (pWnd) {
        for (int i = 0; i < 3; ++i) {
            // The pale brush applies only to a marked edit that is enabled; disabled edits keep
            // the default colours.
            if (m_edited[i] && pWnd->GetDlgCtrlID() == kEditIds[i] && pWnd->IsWindowEnabled()) {
                pDC->SetBkColor(kEditedColour);
                return m_editedBrush;
            }
        }
    }
    return CConnectableDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CDlgManual::OnPaint()
{
    // The panel sits in the pane: a thin frame sets it off.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CBrush frame(kFrameColour);
    // Only the outline is drawn; the controls paint themselves.
    dc.FrameRect(&client, &frame);
}

void CDlgManual::OnDestroy()
{
    // An axis is never left moving by a panel that goes away.
    if ((m_jogRunning || m_traceRunning) && m_pProtocol) m_pProtocol->StopCommand(m_nNode);
    KillTimer(kDisplayTimer);
    KillTimer(kJogWatchTimer);
    // Stops the cells posting UM_STATUSCHANGED to a window that no longer exists.
    if (m_cells) m_cells->StopWatching(GetSafeHwnd());
    CConnectableDialog::OnDestroy();
    m_icons.Clear();
    if (m_accelerators) ::DestroyAcceleratorTable(m_accelerators);
    // Reset so the table handle is never used or destroyed twice.
    m_accelerators = HACCEL();
}
