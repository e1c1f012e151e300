/*
 * Lets the user pick a serial, TCP/IP or offline link and connect it. The radio choice in
 * m_nConnectType decides which control group is enabled, through update handlers run on each idle
 * kick and on each type click. Connect copies the link's record, fills in the chosen type and
 * address, hands the record back and opens the link. It then pumps messages under the wait message
 * until the link is ready, drops or times out, and only success ends the dialog with IDOK.
 */
#include "tools/dialogs/ConnectBoxDlg.h"

#include "tools/controls/ControlUtility.h"
#include "tools/dialogs/CommMsgDlg.h"
#include "tools/dialogs/CommSetPSheet.h"
#include "tools/link/MessagePump.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "comm/CommManager.h"

#include "platform/core/CmdUI.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"

BEGIN_MESSAGE_MAP(CConnectBoxDlg, CDialog)
    ON_BN_CLICKED(IDC_CONNECT_SETTINGS, &CConnectBoxDlg::OnCommSettings)
    ON_BN_CLICKED(IDC_CONNECT_CONNECT, &CConnectBoxDlg::OnConnect)
    ON_BN_CLICKED(IDC_CONNECT_SERIAL, &CConnectBoxDlg::OnTypeClicked)
    ON_BN_CLICKED(IDC_CONNECT_TCP, &CConnectBoxDlg::OnTypeClicked)
    ON_BN_CLICKED(IDC_CONNECT_DUMMY, &CConnectBoxDlg::OnTypeClicked)
    ON_CBN_SELCHANGE(IDC_CONNECT_PORT_LIST, &CConnectBoxDlg::OnSelChangePort)
    ON_MESSAGE(WM_KICKIDLE, &CConnectBoxDlg::OnKickIdle)
    ON_UPDATE_COMMAND_UI(IDC_CONNECT_SERIAL_LABEL, &CConnectBoxDlg::OnUpdateSerial)
    ON_UPDATE_COMMAND_UI(IDC_CONNECT_PORT_LIST, &CConnectBoxDlg::OnUpdateSerial)
    ON_UPDATE_COMMAND_UI(IDC_CONNECT_SETTINGS, &CConnectBoxDlg::OnUpdateSerial)
    ON_UPDATE_COMMAND_UI(IDC_CONNECT_IP_LABEL, &CConnectBoxDlg::OnUpdateTcp)
    ON_UPDATE_COMMAND_UI(IDC_CONNECT_IP_ADDRESS, &CConnectBoxDlg::OnUpdateTcp)
    ON_UPDATE_COMMAND_UI(IDC_CONNECT_PORT_LABEL, &CConnectBoxDlg::OnUpdateTcp)
    ON_UPDATE_COMMAND_UI(IDC_CONNECT_TCP_PORT, &CConnectBoxDlg::OnUpdateTcp)
END_MESSAGE_MAP()

CConnectBoxDlg::CConnectBoxDlg(CWnd* pParent) : CDialog(IDD_CONNECT_BOX, pParent) {}

CConnectBoxDlg::~CConnectBoxDlg()
{
    // The window's handlers are this class's; it goes before the language library.
    if (GetSafeHwnd() && ::IsWindow(GetSafeHwnd())) DestroyWindow();
}

INT_PTR CConnectBoxDlg::DoModal()
{
    // Without the language library the dialog is not shown and 0 is returned.
    if (!m_lang.Load()) return 0;
    const platform::ResourceScope resources(m_lang.GetModule());
    return CDialog::DoModal();
}

void CConnectBoxDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONNECT_IP_ADDRESS, m_IPAddress);
    DDX_Control(pDX, IDC_CONNECT_TCP_PORT, m_PortNumber);
    DDX_Control(pDX, IDC_CONNECT_PORT_LIST, m_PortList);
    // 0 for the first radio of the group, 1 for the next, -1 when none is checked.
    DDX_Radio(pDX, IDC_CONNECT_SERIAL, m_nConnectType);
    DDX_Check(pDX, IDC_CONNECT_DUMMY, m_bDummy);
    DDX_CBString(pDX, IDC_CONNECT_PORT_LIST, m_strSelPort);
}

BOOL CConnectBoxDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    commsettag record;
    if (m_pCommManager) m_pCommManager->GetCommSet(&record);
    // False when no port could be listed, in which case a serial connect refuses.
    m_bPortsAvailable = FillComPortList(&m_PortList, record.wMaxComPort, record.nComPort);
    m_strSelPort = SelectedComboText(&m_PortList);
    // Serial 0, TCP/IP 1; a record that never opened a link chooses neither.
    m_nConnectType = record.nDefPortType == PORT_SERIAL ? 0 : record.nDefPortType == PORT_TCP ? 1 : -1;
    m_IPAddress.SetAddress(record.byIPAddress[0], record.byIPAddress[1], record.byIPAddress[2],
                           record.byIPAddress[3]);
    CString port;
    port.Format(u"%d", static_cast<int>(record.wTCPPort));
    m_PortNumber.SetWindowText(port);
    // Pushes the radio choice and port text to the controls; the address and TCP port were set
    // directly above.
    UpdateData(FALSE);
    UpdateDialogControls(this, FALSE);
    return TRUE;
}

LRESULT CConnectBoxDlg::OnKickIdle(WPARAM, LPARAM)
{
    UpdateDialogControls(this, FALSE);
    return 0;
}

// With no radio checked (-1), both groups stay disabled.
void CConnectBoxDlg::OnUpdateSerial(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nConnectType == 0); }

void CConnectBoxDlg::OnUpdateTcp(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nConnectType == 1); }

void CConnectBoxDlg::OnTypeClicked()
{
    // Reads the new radio into m_nConnectType first, so the groups change at the click rather than
    // at the next idle.
    UpdateData(TRUE);
    UpdateDialogControls(this, FALSE);
}

void CConnectBoxDlg::OnSelChangePort()
{
    // With no selection, the last chosen text is kept.
    if (m_PortList.GetCurSel() >= 0) m_strSelPort = SelectedComboText(&m_PortList);
}

void CConnectBoxDlg::OnCommSettings() { EditLinkSettings(m_pCommManager, SelectedComboText(&m_PortList)); }

bool CConnectBoxDlg::WaitUntilReady()
{
    const DWORD start = GetTickCount();
    // Ends early when the link drops to no port type, which the check below counts as failure.
    while (!m_pCommManager->IsReady() && m_pCommManager->GetPortType() != PORT_NONE) {
        // Unsigned subtraction stays correct when the tick count wraps.
        if (GetTickCount() - start >= kReadyWaitMs) return false;
        // Pumping keeps the wait message blinking and the dialog responsive while the link comes
        // up.
        PumpAllMessages();
        Sleep(1);
    }
    return m_pCommManager->IsReady() != 0;
}

bool CConnectBoxDlg::Connect()
{
    if (!m_pCommManager) return false;
    commsettag record;
    m_pCommManager->GetCommSet(&record);
    // Offline takes precedence over the radio; otherwise the radio index plus one is taken as the
    // port type, and the check below refuses anything but the three link kinds. With offline
    // checked, the serial or TCP branch still runs and can still refuse.
    record.nPortType = m_bDummy ? PORT_OFFLINE : static_cast<PortType>(m_nConnectType + 1);
    if (m_nConnectType == 1) {
        BYTE a = 0, b = 0, c = 0, d = 0;
        m_IPAddress.GetAddress(a, b, c, d);
        record.byIPAddress[0] = a;
        record.byIPAddress[1] = b;
        record.byIPAddress[2] = c;
        record.byIPAddress[3] = d;
        CString port;
        m_PortNumber.GetWindowText(port);
        const int number = _wtoi(port);
        // A port the field cannot hold connects nowhere.
        if (number < 1 || number > 0xFFFF) return false;
        record.wTCPPort = static_cast<WORD>(number);
        record.strHostName.Format(u"%d.%d.%d.%d", a, b, c, d);
    } else if (m_nConnectType == 0) {
        if (!m_bPortsAvailable) return false;
        const CString entry = SelectedComboText(&m_PortList);
        const int port = ComPortNumberOf(entry);
        // 0 means the entry names no port number.
        if (port == 0) return false;
        record.nComPort = port;
    } else if (!m_bDummy) {
        return false;
    }
    if (record.nPortType != PORT_SERIAL && record.nPortType != PORT_TCP && record.nPortType != PORT_OFFLINE) {
        return false;
    }
    m_pCommManager->SetCommSet(&record);
    // The record is handed over first, and only a return of exactly 1 counts as opened.
    if (m_pCommManager->Open() != 1) return false;
    // Shown only after Open succeeded, and hidden whichever way the wait ends.
    ShowCommMessage(this, CString(u"Creating connection..."));
    const bool ready = WaitUntilReady();
    HideCommMessage();
    return ready && m_pCommManager->GetPortType() != PORT_NONE;
}

void CConnectBoxDlg::OnCancel()
{
    // Cancel and Escape are ignored while a connect is pumping messages.
    if (!m_bConnecting) CDialog::OnCancel();
}

void CConnectBoxDlg::OnConnect()
{
    // The pumping inside Connect can deliver another click, and this flag refuses it.
    if (m_bConnecting) return;
    UpdateData(TRUE);
    CWnd* connect = GetDlgItem(IDC_CONNECT_CONNECT);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (connect) connect->EnableWindow(FALSE);
    if (cancel) cancel->EnableWindow(FALSE);
    m_bConnecting = true;
    const bool connected = Connect();
    m_bConnecting = false;
    if (connected) {
        EndDialog(IDOK);
        return;
    }
    // A failed attempt closes the link before the message box.
    if (m_pCommManager) m_pCommManager->Close();
    AfxMessageBox(u"Cannot create connection", MB_OK | MB_ICONEXCLAMATION);
    // Re-enabled so the user can change the settings and try again.
    if (connect) connect->EnableWindow(TRUE);
    if (cancel) cancel->EnableWindow(TRUE);
}
