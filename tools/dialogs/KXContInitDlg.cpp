/*
 * Runs the controller initialisation dialog. At start it uses a link that is already open, or one
 * it opens over a serial port, and a scan posted as WM_GET_CONT_INFO asks node 0 for every
 * controller name and then each answering node for its type, storing both in m_nodes by node
 * number. Choosing a node shows its name, its type and the model name derived through
 * ControllerCodesOf and GetSuitableContName. OnSetController writes that model name to the node
 * and then hands over to InitializeData, which erases the checked areas in kAreaOrder. m_bBusy
 * keeps closing and a second scan out while one runs, and m_nCurrentNode tells the reply receiver
 * which node each exchange is for.
 */
#include "tools/dialogs/KXContInitDlg.h"

#include "tools/controls/ControlUtility.h"
#include "tools/dialogs/CommMsgDlg.h"
#include "tools/dialogs/CommSetPSheet.h"
#include "tools/link/CommandSession.h"
#include "tools/link/MessagePump.h"
#include "tools/link/TextUtility.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "comm/CommManager.h"

#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Menu.h"

namespace {

using platform::LoadText;

// The leading decimal number of a text; -1 when it does not begin with a digit.
int LeadingNumber(const CString& text)
{
    // Starts at -1 so a text without a leading digit stays -1; the first digit lifts it to 0
    // before adding, so "05x" gives 0 and then 5.
    int value = -1;
    for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = (value < 0 ? 0 : value) * 10 + (text[i] - u'0');
        // Stops accumulating before the int can overflow; the result, above 100000, fails every
        // range and case check its callers make.
        if (value > 100000) break;
    }
    return value;
}

// The revision code of the two-letter models: nothing after the letters 1,
// "2" 2, anything else 0.
int TwoLetterRevision(const CString& strType)
{
    // "LA2" leaves "2" and gives 2, "LB" leaves nothing and gives 1, and "LA3" gives 0, which
    // GetSuitableContName turns into "INVALID".
    CString rest = strType.Mid(2);
    rest.Trim();
    if (rest.IsEmpty()) return 1;
    return rest == u"2" ? 2 : 0;
}

// The text after the first equals sign of the first line; false when that
// line has none.
bool FirstLineValue(const CString& answer, CString& value)
{
    // Without a carriage return the whole answer is the first line, so "NAME=N1" still yields
    // "N1".
    int end = answer.Find(u'\r');
    if (end < 0) end = answer.GetLength();
    const CString line = answer.Left(end);
    const int equals = line.Find(u'=');
    if (equals < 0) return false;
    value = line.Mid(equals + 1);
    value.Trim();
    return true;
}

// The areas in the order they are initialised, by their check box.
struct AreaStep {
    int checkIndex;
    int area;
};
// The check index and the area number differ: the third check box erases area 4 (kAreaComm) and
// comes third in this order, ahead of times and trips.
constexpr AreaStep kAreaOrder[] = {
    {0, CKXContInitDlg::kAreaPoints}, {1, CKXContInitDlg::kAreaRecords}, {2, CKXContInitDlg::kAreaComm},
    {3, CKXContInitDlg::kAreaTimes},  {4, CKXContInitDlg::kAreaTrips},
};

}  // namespace

ControllerCodes ControllerCodesOf(const CString& strType)
{
    ControllerCodes codes;
    // Codes that play no part for a model stay non-zero.
    codes.nRevCode = 1;
    if (strType.IsEmpty()) return codes;
    const char16_t first = strType[0];
    if (first == u'Q' || first == u'V') {
        codes.nTypeCode = first == u'Q' ? 1 : 2;
        // "Q05" gives LeadingNumber("05") = 5, so codes {1, 1, 1}; "V10" gives {2, 2, 1}; "Q07"
        // gets current code 0.
        switch (LeadingNumber(strType.Mid(1))) {
        case 5: codes.nCurCode = 1; break;
        case 10: codes.nCurCode = 2; break;
        case 20: codes.nCurCode = 3; break;
        default: codes.nCurCode = 0; break;
        }
        return codes;
    }
    // A lone "L" is too short and falls through with type code 0.
    if (first == u'L' && strType.GetLength() >= 2) {
        const char16_t second = strType[1];
        if (second == u'C') {
            codes.nTypeCode = 5;
            codes.nCurCode = 4;
            return codes;
        }
        // Every second letter other than B or C counts as type 3: "LA" gives {3, 4, 1} and "LB2"
        // gives {4, 4, 2}.
        codes.nTypeCode = second == u'B' ? 4 : 3;
        codes.nCurCode = 4;
        codes.nRevCode = TwoLetterRevision(strType);
        return codes;
    }
    return codes;
}

CString GetSuitableContName(int nBrandCode, int nTypeCode, int nCurCode, int nRevCode)
{
    // The brand and revision codes are only checked for zero; no other value of them changes the
    // name.
    if (nBrandCode == 0 || nTypeCode == 0 || nCurCode == 0 || nRevCode == 0) return u"INVALID";
    // "Q10" (current code 2) is "UNKNOWN", while "Q05" reaches type 1 and becomes "N2*".
    if (nCurCode != 1 && nCurCode != 4) return u"UNKNOWN";
    switch (nTypeCode) {
    case 1: return u"N2*";
    case 3: return u"N1";
    case 4: return u"N3";
    default: return u"UNKNOWN";
    }
}

BEGIN_MESSAGE_MAP(CKXContInitDlg, CDialog)
    ON_BN_CLICKED(IDC_INIT_CONNECT, &CKXContInitDlg::OnConnect)
    ON_BN_CLICKED(IDC_INIT_DISCONNECT, &CKXContInitDlg::OnDisconnect)
    ON_BN_CLICKED(IDC_INIT_COMM_SETTINGS, &CKXContInitDlg::OnCommSettings)
    ON_BN_CLICKED(IDC_INIT_SET_CONTROLLER, &CKXContInitDlg::OnSetController)
    ON_BN_CLICKED(IDC_INIT_CLOSE, &CKXContInitDlg::OnClose21463)
    ON_CBN_SELCHANGE(IDC_INIT_NODE_LIST, &CKXContInitDlg::OnNodeSelChange)
    ON_WM_SHOWWINDOW()
    ON_MESSAGE(CKXContInitDlg::WM_GET_CONT_INFO, &CKXContInitDlg::OnGetContInfo)
    ON_MESSAGE(WM_COMM_LINK_EVENT, &CKXContInitDlg::OnCommNotify)
END_MESSAGE_MAP()

CKXContInitDlg::CKXContInitDlg(CWnd* pParent) : CDialog(IDD_KX_CONT_INIT, pParent) {}

CKXContInitDlg::~CKXContInitDlg()
{
    if (GetSafeHwnd() && ::IsWindow(GetSafeHwnd())) DestroyWindow();
    m_link.Release();
    m_pCommManager = nullptr;
}

INT_PTR CKXContInitDlg::DoModal()
{
    // Without the language library the dialog is never created and 0 comes back.
    if (!m_lang.Load()) return 0;
    // The scope keeps the library's module as the resource source for the whole modal run, so the
    // template and every LoadText come from it.
    const platform::ResourceScope resources(m_lang.GetModule());
    return CDialog::DoModal();
}

void CKXContInitDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INIT_PORT_LIST, m_PortList);
    DDX_Control(pDX, IDC_INIT_NODE_LIST, m_NodeList);
    // The indexes of m_areas are the checkIndex values of kAreaOrder.
    DDX_Check(pDX, IDC_INIT_AREA_PNT, m_areas[0]);
    DDX_Check(pDX, IDC_INIT_AREA_REC, m_areas[1]);
    DDX_Check(pDX, IDC_INIT_AREA_COMW, m_areas[2]);
    DDX_Check(pDX, IDC_INIT_AREA_TIME, m_areas[3]);
    DDX_Check(pDX, IDC_INIT_AREA_TRIP, m_areas[4]);
}

void CKXContInitDlg::EnableControl(int nId, bool enable)
{
    if (CWnd* control = GetDlgItem(nId)) control->EnableWindow(enable ? TRUE : FALSE);
}

void CKXContInitDlg::ShowControl(int nId, bool show)
{
    if (CWnd* control = GetDlgItem(nId)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CKXContInitDlg::EnableSystemClose(bool enable)
{
    if (CMenu* menu = GetSystemMenu(FALSE)) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

BOOL CKXContInitDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Nodes are listed from 1, so list index, m_nodes index and node number minus one are the same
    // for every entry.
    for (int node = 1; node <= kNodeCount; ++node) {
        CString text;
        text.Format(u"%d", node);
        m_NodeList.AddString(text);
    }
    m_NodeList.SetCurSel(0);
    NodeListSelChangeProc();
    EnableControl(IDC_INIT_NODE_LIST, false);
    EnableControl(IDC_INIT_CONTROLLER_TEXT, false);
    EnableControl(IDC_INIT_TYPE_TEXT, false);
    EnableControl(IDC_INIT_MODEL_NAME, false);

    // m_pCommManager becomes whatever m_link hands back, with this window named for its link
    // events, and is used straight away without a null check.
    m_pCommManager = m_link.BorrowOpenOrOwn(m_pCommManager, GetSafeHwnd());
    if (!m_pCommManager->IsOpen()) {
        GetAvailablePort();
        ChangeStatusOnConnect(FALSE);
    } else {
        // The caller's link belongs to the caller: this dialog may use it but
        // never close it behind the caller's back.
        EnableControl(IDC_INIT_CONNECT, false);
        // Disconnect stays hidden because this dialog never closes a link that was open when it
        // started.
        ShowControl(IDC_INIT_DISCONNECT, false);
        DisplayConnectionInfo();
        // Stays true for the dialog's life: OnDisconnect then does nothing, and the scan and
        // ChangeStatusOnConnect leave Connect and Disconnect alone.
        m_bCallerLink = true;
    }
    m_nBrand = kBrand;
    UpdateData(FALSE);
    return TRUE;
}

void CKXContInitDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    // An open link is scanned at once.
    if (bShow && m_bCallerLink && !m_bScanPosted) {
        // The scan is posted rather than run so that it starts only once the modal loop is
        // running; the flag keeps a second show from posting it again.
        m_bScanPosted = true;
        PostMessage(WM_GET_CONT_INFO);
    }
}

void CKXContInitDlg::OnCancel()
{
    if (m_bBusy) return;
    // Escape and the window's own close end with 1, the Close button with 0.
    EndDialog(1);
}

void CKXContInitDlg::OnClose21463()
{
    if (m_bBusy) return;
    EndDialog(0);
}

LRESULT CKXContInitDlg::OnCommNotify(WPARAM, LPARAM lParam)
{
    // Only the close event is handled here; every other event goes to the reply receiver together
    // with the node the current exchange is for.
    if (LOWORD(lParam) == LINK_EVENT_CLOSE) {
        OnLinkClosed();
        return 0;
    }
    return m_reply.OnCommNotify(m_pCommManager, lParam, m_nCurrentNode);
}

void CKXContInitDlg::OnLinkClosed()
{
    GetAvailablePort();
    ChangeStatusOnConnect(FALSE);
}

void CKXContInitDlg::CloseOwnLink()
{
    // The link's own close path takes only its own events; the dialog closes
    // it and then does what the closed event would have done.
    if (m_pCommManager) m_pCommManager->Close();
    OnLinkClosed();
}

void CKXContInitDlg::GetAvailablePort()
{
    if (!m_pCommManager) {
        AfxMessageBox(u"Invalid CommManager", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    commsettag record;
    m_pCommManager->GetCommSet(&record);
    // The port list is filled with the link's configured port preselected; the result decides
    // whether OnConnect tries to open anything.
    m_bPortsAvailable = FillComPortList(&m_PortList, record.wMaxComPort, record.nComPort);
}

void CKXContInitDlg::OnConnect()
{
    if (!m_pCommManager || m_bBusy) return;
    EnableControl(IDC_INIT_CONNECT, false);
    EnableControl(IDC_INIT_CLOSE, false);
    commsettag record;
    m_pCommManager->GetCommSet(&record);
    // This dialog always connects over serial, whatever port type the link had.
    record.nPortType = PORT_SERIAL;
    bool opened = false;
    if (m_bPortsAvailable) {
        const CString entry = SelectedComboText(&m_PortList);
        const int port = ComPortNumberOf(entry);
        // An entry that yields no port number leaves the link unopened, which ends in the error
        // message below.
        if (port > 0) {
            record.nComPort = port;
            m_pCommManager->SetCommSet(&record);
            // Only a return of 1 counts as opened.
            opened = m_pCommManager->Open() == 1;
        }
    }
    if (opened) {
        // Controller discovery runs from the posted message once this handler has returned.
        PostMessage(WM_GET_CONT_INFO);
    } else {
        m_pCommManager->Close();
        AfxMessageBox(u"Cannot create connection", MB_OK | MB_ICONEXCLAMATION);
    }
    // Both buttons come back at once; the scan disables them again when it starts.
    EnableControl(IDC_INIT_CONNECT, true);
    EnableControl(IDC_INIT_CLOSE, true);
}

void CKXContInitDlg::OnDisconnect()
{
    if (!m_pCommManager || m_bBusy || m_bCallerLink) return;
    // The entries are cleared before the close so that the redisplay below shows the placeholder
    // texts and disables Set Controller.
    ResetNodes();
    CloseOwnLink();
    NodeListSelChangeProc();
}

void CKXContInitDlg::OnCommSettings() { EditLinkSettings(m_pCommManager, SelectedComboText(&m_PortList)); }

void CKXContInitDlg::ResetNodes()
{
    for (NodeEntry& entry : m_nodes) entry = NodeEntry{};
}

bool CKXContInitDlg::WaitUntilReady()
{
    // Unsigned subtraction of tick counts stays correct across the counter's wrap.
    const DWORD start = GetTickCount();
    // The loop also ends when the link closes or there is no link, and the return value then
    // reports not ready.
    while (m_pCommManager && m_pCommManager->IsOpen() && !m_pCommManager->IsReady()) {
        if (GetTickCount() - start >= kReadyWaitMs) return false;
        // Pumping lets the link's events reach this window while the wait runs, which is also why
        // the busy flag and the disabled controls are needed around it.
        PumpAllMessages();
        Sleep(1);
    }
    return m_pCommManager && m_pCommManager->IsReady();
}

LRESULT CKXContInitDlg::OnGetContInfo(WPARAM, LPARAM)
{
    // Guards against a scan posted again or another handler starting while messages are pumped
    // below.
    if (m_bBusy) return 0;
    m_bBusy = true;
    EnableControl(IDC_INIT_CLOSE, false);
    EnableControl(IDC_INIT_PORT_LIST, false);
    if (!m_bCallerLink) {
        EnableControl(IDC_INIT_CONNECT, false);
        EnableControl(IDC_INIT_DISCONNECT, false);
    }
    EnableSystemClose(false);
    ShowCommMessage(this, IDS_WAIT_SCAN);

    int result = 0;
    if (WaitUntilReady()) result = GetContInfoAll();
    // A failed scan closes a link this dialog opened itself; a link that was already open when the
    // dialog started is left open.
    if (!result && !m_bCallerLink) CloseOwnLink();

    HideCommMessage();
    EnableControl(IDC_INIT_CLOSE, true);
    EnableControl(IDC_INIT_PORT_LIST, true);
    if (!m_bCallerLink) {
        EnableControl(IDC_INIT_CONNECT, true);
        EnableControl(IDC_INIT_DISCONNECT, true);
    }
    EnableSystemClose(true);
    if (!result) {
        AfxMessageBox(IDS_NO_CONTROLLER_FOUND, MB_OK | MB_ICONEXCLAMATION);
    } else {
        NodeListSelChangeProc();
        DisplayConnectionInfo();
    }
    ChangeStatusOnConnect(result ? TRUE : FALSE);
    m_bBusy = false;
    return 0;
}

int CKXContInitDlg::GetContInfoAll()
{
    if (!m_pCommManager || !m_pCommManager->IsOpen()) return 0;
    // Node 0 addresses every controller at once; the reply receiver gets 0 for the broadcast.
    m_nCurrentNode = 0;
    CCommandSession session = m_reply.MakeSession(m_pCommManager);
    CString answer;
    // An answer without one complete line means no controller replied.
    if (!session.GetCont(0, answer) || answer.Find(u'\r') < 0) return 0;

    int stored = 0;
    while (answer.Find(u'\r') >= 0) {
        // Each pass takes the next line up to a carriage return off the answer, so the loop ends
        // when no complete line is left.
        const CString line = CutTokenTo(answer, u'\r', 0);
        if (line.Find(u"OK.") >= 0) continue;
        // A node's answer names it between its first full stop and its first
        // equals sign; echoes, blank lines and other nodes' noise do not.
        const int dot = line.Find(u'.');
        const int equals = line.Find(u'=');
        // This also rejects an empty number: in "xx.3=N1" the dot is at 2 and the equals sign at
        // 4, giving number "3" and controller "N1".
        if (dot < 0 || equals <= dot + 1) continue;
        const CString number = line.Mid(dot + 1, equals - dot - 1);
        const int node = LeadingNumber(number);
        if (node < 1 || node > kNodeCount) continue;
        CString controller = line.Mid(equals + 1);
        controller.Trim();

        m_nCurrentNode = node;
        CString typeAnswer;
        CString type;
        // A node that does not answer its type request ends the whole scan; the nodes stored
        // before it still count.
        if (!session.GetType(node, typeAnswer) || !FirstLineValue(typeAnswer, type)) break;
        NodeEntry& entry = m_nodes[static_cast<std::size_t>(node - 1)];
        entry.nNode = node;
        entry.strController = controller;
        entry.strType = type;
        ++stored;
    }
    m_nCurrentNode = 0;
    // Whether the scan ran through or ended early, only a node stored is a
    // controller found.
    return stored > 0 ? 1 : 0;
}

int CKXContInitDlg::GetContInfoSingle(int nNode)
{
    if (!m_pCommManager || !m_pCommManager->IsOpen() || nNode < 1 || nNode > kNodeCount) return 0;
    m_nCurrentNode = nNode;
    CCommandSession session = m_reply.MakeSession(m_pCommManager);
    CString answer;
    CString controller;
    CString type;
    // Both requests must answer with a value, the second reusing the answer buffer; on any failure
    // the node's entry is left as it was.
    const bool found = session.GetCont(nNode, answer) && FirstLineValue(answer, controller) &&
                       session.GetType(nNode, answer) && FirstLineValue(answer, type);
    m_nCurrentNode = 0;
    if (!found) return 0;
    NodeEntry& entry = m_nodes[static_cast<std::size_t>(nNode - 1)];
    entry.nNode = nNode;
    entry.strController = controller;
    entry.strType = type;
    return 1;
}

ControllerCodes CKXContInitDlg::GetContCode(int nEntry) const
{
    // nEntry is the zero-based list index, not the node number; an out-of-range or unanswered
    // entry gives all-zero codes, which name "INVALID".
    if (nEntry < 0 || nEntry >= kNodeCount) return ControllerCodes{};
    const NodeEntry& entry = m_nodes[static_cast<std::size_t>(nEntry)];
    if (entry.nNode == 0) return ControllerCodes{};
    return ControllerCodesOf(entry.strType);
}

int CKXContInitDlg::SelectedEntry() const
{
    const int index = m_NodeList.GetSafeHwnd() ? m_NodeList.GetCurSel() : -1;
    // -1 before the list exists or when nothing is selected.
    return index >= 0 && index < kNodeCount ? index : -1;
}

void CKXContInitDlg::OnNodeSelChange() { NodeListSelChangeProc(); }

void CKXContInitDlg::NodeListSelChangeProc()
{
    const int index = SelectedEntry();
    if (index < 0) return;
    const NodeEntry& entry = m_nodes[static_cast<std::size_t>(index)];
    const ControllerCodes codes = GetContCode(index);
    SetDlgItemText(IDC_INIT_CONTROLLER_TEXT, entry.strController);
    SetDlgItemText(IDC_INIT_TYPE_TEXT, entry.strType);
    SetDlgItemText(IDC_INIT_MODEL_NAME,
                   GetSuitableContName(m_nBrand, codes.nTypeCode, codes.nCurCode, codes.nRevCode));
    // Set Controller is only usable for a node that answered a scan.
    EnableControl(IDC_INIT_SET_CONTROLLER, entry.nNode != 0);
}

void CKXContInitDlg::DisplayConnectionInfo()
{
    // The port list is replaced by one line describing the link: a serial link on port 3 shows
    // "COM3" joined to the label.
    m_PortList.ResetContent();
    CString connection = u"???";
    if (m_pCommManager) {
        switch (m_pCommManager->GetPortType()) {
        case PORT_SERIAL: connection.Format(u"COM%d", static_cast<int>(m_pCommManager->GetComPort())); break;
        case PORT_TCP: connection = u"TCPIP"; break;
        case PORT_OFFLINE: connection = u"Dummy"; break;
        default: break;
        }
    }
    const CString label = LoadText(IDS_CONNECTION_LABEL);
    // For Japanese the connection comes before the label, for any other language after it.
    const CString entry = LoadText(IDS_LANGUAGE) == u"JPN" ? connection + label : label + connection;
    m_PortList.AddString(entry);
    m_PortList.SetCurSel(0);
}

void CKXContInitDlg::ChangeStatusOnConnect(BOOL bConnected)
{
    if (!m_bCallerLink) {
        ShowControl(IDC_INIT_CONNECT, !bConnected);
        ShowControl(IDC_INIT_DISCONNECT, bConnected);
    }
    EnableControl(IDC_INIT_NODE_LIST, bConnected);
    EnableControl(IDC_INIT_CONTROLLER_TEXT, bConnected);
    EnableControl(IDC_INIT_TYPE_TEXT, bConnected);
    EnableControl(IDC_INIT_MODEL_NAME, bConnected);
    // Set Controller is only disabled here; it is enabled again per node by NodeListSelChangeProc.
    if (!bConnected) EnableControl(IDC_INIT_SET_CONTROLLER, false);
}

void CKXContInitDlg::OnSetController()
{
    if (m_bBusy) return;
    const int index = SelectedEntry();
    if (index < 0 || m_nodes[static_cast<std::size_t>(index)].nNode == 0) {
        AfxMessageBox(IDS_NO_NODE_SELECTED, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const int node = m_nodes[static_cast<std::size_t>(index)].nNode;
    const CString current = m_nodes[static_cast<std::size_t>(index)].strController;
    const ControllerCodes codes = GetContCode(index);
    const CString model = GetSuitableContName(m_nBrand, codes.nTypeCode, codes.nCurCode, codes.nRevCode);

    if (current == model) {
        AfxMessageBox(IDS_NAME_ALREADY_SET, MB_OK | MB_ICONINFORMATION);
    } else {
        CString question;
        // The question is filled with the node number, the current name and the new model name, in
        // that order.
        question.Format(LoadText(IDS_RENAME_ASK), node, current.GetString(), model.GetString());
        if (AfxMessageBox(question, MB_YESNO | MB_ICONINFORMATION) == IDYES) {
            m_nCurrentNode = node;
            ShowCommMessage(this, IDS_WAIT_WRITE_NAME);
            CCommandSession session = m_reply.MakeSession(m_pCommManager);
            const int written = session.SetCont(node, model);
            HideCommMessage();
            m_nCurrentNode = 0;
            if (!written) {
                AfxMessageBox(IDS_WRITE_REFUSED, MB_OK | MB_ICONEXCLAMATION);
            } else {
                ShowCommMessage(this, IDS_WAIT_COMMUNICATING);
                // The node is read again so that the list shows the name the controller now holds.
                GetContInfoSingle(node);
                HideCommMessage();
                NodeListSelChangeProc();
                DisplayConnectionInfo();
            }
        }
    }
    // Initialisation follows whether the name was already set, declined, refused or written, and
    // asks for its own consent.
    InitializeData(node);
}

int CKXContInitDlg::InitializeData(int nNode)
{
    if (!m_pCommManager || !m_pCommManager->IsOpen()) return 0;
    // Reads the check boxes into m_areas.
    UpdateData(TRUE);
    bool any = false;
    for (int checked : m_areas) any = any || checked != 0;
    // With no area checked nothing is sent, and that still counts as done.
    if (!any) return 1;
    // Erasing cannot be undone: nothing goes out without the user's consent.
    if (AfxMessageBox(IDS_INITIALISE_ASK, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return 1;

    m_nCurrentNode = nNode;
    ShowCommMessage(this, IDS_WAIT_INITIALISE);
    CCommandSession session = m_reply.MakeSession(m_pCommManager);
    int failedPhase = -1;
    for (const AreaStep& step : kAreaOrder) {
        if (!m_areas[step.checkIndex]) continue;
        int done;
        if (step.area == kAreaPoints) {
            // The timeout is shared by every session, so it is raised for the points only and put
            // back, else all later commands would keep the longer wait.
            const DWORD previous = CCommandSession::GetTimeOut();
            CCommandSession::SetTimeOut(kPointInitTimeOutMs);
            done = session.InitArea(nNode, step.area);
            CCommandSession::SetTimeOut(previous);
        } else {
            done = session.InitArea(nNode, step.area);
        }
        if (!done) {
            // The first failure stops the run, so later areas stay untouched, and the message
            // reports the area number: a failure in the third check box's step shows "Phase = 4".
            failedPhase = step.area;
            break;
        }
    }
    HideCommMessage();
    m_nCurrentNode = 0;
    if (failedPhase >= 0) {
        CString message;
        message.Format(u"%s\nPhase = %d", LoadText(IDS_INITIALISE_FAILED).GetString(), failedPhase);
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}
