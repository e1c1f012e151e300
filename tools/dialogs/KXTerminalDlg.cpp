/*
 * Runs a line terminal on a link: each typed line goes out with CR LF appended, and the link's
 * read events append incoming text to a read-only response box. The command box keeps a
 * newest-first history that is read from an ini file with the window placement at start and
 * written back in OnDestroy. OnInitDialog records margins and rectangles from the template layout,
 * and OnSize uses them to stretch the command and response boxes and to carry the buttons with the
 * right and bottom edges; m_bLaidOut keeps OnSize idle until they are recorded. Connect runs
 * CConnectBoxDlg on the same CCommManager.
 */
#include "tools/dialogs/KXTerminalDlg.h"

#include "tools/controls/ControlUtility.h"
#include "tools/controls/WindowPlacement.h"
#include "tools/dialogs/ConnectBoxDlg.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "comm/CommManager.h"

#include "platform/core/Profile.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"

BEGIN_MESSAGE_MAP(CKXTerminalDlg, CDialog)
    ON_BN_CLICKED(IDC_TERM_SEND, &CKXTerminalDlg::OnSend)
    ON_BN_CLICKED(IDC_TERM_CLEAR, &CKXTerminalDlg::OnClear)
    ON_BN_CLICKED(IDC_TERM_CONNECT, &CKXTerminalDlg::OnConnect)
    ON_BN_CLICKED(IDC_TERM_DISCONNECT, &CKXTerminalDlg::OnDisconnect)
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_COMM_LINK_EVENT, &CKXTerminalDlg::OnCommNotify)
END_MESSAGE_MAP()

CKXTerminalDlg::CKXTerminalDlg(CWnd* pParent) : CDialog(IDD_KX_TERMINAL, pParent) {}

CKXTerminalDlg::~CKXTerminalDlg()
{
    if (GetSafeHwnd() && ::IsWindow(GetSafeHwnd())) DestroyWindow();
    m_link.Release();
    m_pCommManager = nullptr;
}

INT_PTR CKXTerminalDlg::DoModal()
{
    if (!m_lang.Load()) return 0;
    const platform::ResourceScope resources(m_lang.GetModule());
    return CDialog::DoModal();
}

void CKXTerminalDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TERM_COMMAND, m_Command);
    DDX_Control(pDX, IDC_TERM_RESPONSE, m_Response);
}

namespace {

// A child's rectangle in its parent's client co-ordinates.
CRect ChildRect(CWnd* parent, int id)
{
    CRect rect;
    if (CWnd* child = parent->GetDlgItem(id)) {
        child->GetWindowRect(&rect);
        parent->ScreenToClient(&rect);
    }
    return rect;
}

}  // namespace

BOOL CKXTerminalDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetClientRect(&m_initialWindow);
    // A limit of 0 lifts the edit control's default text limit, so a long session keeps growing.
    m_Response.LimitText(0);

    const CRect response = ChildRect(this, IDC_TERM_RESPONSE);
    // Margins from the client's right and bottom edges: a 400-wide client with the response box
    // ending at 390 keeps a margin of 10 at every size.
    m_nResponseRight = m_initialWindow.right - response.right;
    m_nResponseBottom = m_initialWindow.bottom - response.bottom;
    m_nLastRight = m_initialWindow.right - ChildRect(this, IDC_TERM_LAST_COMMAND).right;
    m_nCommandRight = m_initialWindow.right - ChildRect(this, IDC_TERM_COMMAND).right;
    m_initialSend = ChildRect(this, IDC_TERM_SEND);
    m_initialClose = ChildRect(this, IDCANCEL);
    m_initialConnect = ChildRect(this, IDC_TERM_CONNECT);
    m_initialDisconnect = ChildRect(this, IDC_TERM_DISCONNECT);
    m_initialClear = ChildRect(this, IDC_TERM_CLEAR);

    m_pCommManager = m_link.BorrowOpenOrOwn(m_pCommManager, GetSafeHwnd());
    // Connect is only enabled when the link is not already open.
    if (!m_pCommManager->IsOpen()) {
        if (CWnd* connect = GetDlgItem(IDC_TERM_CONNECT)) connect->EnableWindow(TRUE);
    }

    // Set only after every rectangle and margin above is recorded, since OnSize can arrive
    // earlier.
    m_bLaidOut = true;
    ReadIniFile();
    return TRUE;
}

void CKXTerminalDlg::OnOK() { OnSend(); }

void CKXTerminalDlg::ReadIniFile()
{
    m_strIniPath = GetToolsSettingsPath(kIniFileName);
    if (m_strIniPath.IsEmpty()) return;
    // REC1 holds the oldest line and each line read is inserted at the top, so the newest ends
    // first; reading stops at the first missing key.
    for (int n = 1; n <= kHistoryLines; ++n) {
        CString key;
        key.Format(u"REC%d", n);
        const CString line = platform::ReadPrivateProfileString(kHistorySection, key, u"", m_strIniPath)
                                 .Left(kMaxLineChars);
        if (line.IsEmpty()) break;
        m_Command.InsertString(0, line);
    }
    RestoreWindowPlacement(this, kWindowSection, m_strIniPath);
}

void CKXTerminalDlg::WriteIniFile()
{
    if (m_strIniPath.IsEmpty()) return;
    WritePrivateProfileStringW(kWindowSection, u"OPTIMISTIC", u"KIND OF", m_strIniPath);
    int number = 1;
    // Writes from the bottom entry up: a list "c, b, a" from the top becomes REC1=a, REC2=b,
    // REC3=c, which ReadIniFile rebuilds in the same order.
    for (int i = m_Command.GetCount() - 1; i >= 0; --i) {
        // A negative length means the entry could not be read, and writing stops there.
        if (m_Command.GetLBTextLen(i) < 0) break;
        CString line;
        m_Command.GetLBText(i, line);
        CString key;
        key.Format(u"REC%d", number++);
        WritePrivateProfileStringW(kHistorySection, key, line, m_strIniPath);
    }
    SaveWindowPlacement(this, kWindowSection, m_strIniPath);
}

void CKXTerminalDlg::OnDestroy()
{
    // Saved before the base handler runs, while the combo box and window can still be read.
    WriteIniFile();
    CDialog::OnDestroy();
}

void CKXTerminalDlg::KXTermSendCommand(const CString& strText)
{
    if (m_pCommManager && m_pCommManager->IsOpen()) {
        m_pCommManager->SendData(strText);
    } else {
        AfxMessageBox(IDS_TERMINAL_NOT_CONNECTED, MB_OK | MB_ICONEXCLAMATION);
    }
}

void CKXTerminalDlg::AddToResponse(const CString& strText)
{
    if (!m_Response.GetSafeHwnd()) return;
    // Putting the caret at the end and replacing the empty selection appends the text without
    // rewriting what is already shown.
    const int end = m_Response.GetWindowTextLength();
    m_Response.SetSel(end, end);
    m_Response.ReplaceSel(strText);
    m_Response.SendMessage(EM_SCROLLCARET);
}

void CKXTerminalDlg::OnSend()
{
    CWnd* send = GetDlgItem(IDC_TERM_SEND);
    // Send is disabled while a line goes out, so a second click cannot send it twice.
    if (send) send->EnableWindow(FALSE);
    CString text;
    m_Command.GetWindowText(text);
    SetDlgItemText(IDC_TERM_LAST_COMMAND, text);
    if (!text.IsEmpty()) {
        const int found = FindComboText(&m_Command, 0, text);
        // A repeated line moves to the top instead of being added twice; otherwise, with the
        // history full, the bottom entry goes so the count stays at kHistoryLines.
        if (found >= 0) {
            m_Command.DeleteString(static_cast<UINT>(found));
        } else if (m_Command.GetCount() >= kHistoryLines) {
            m_Command.DeleteString(kHistoryLines - 1);
        }
        m_Command.InsertString(0, text);
    }
    // An empty line is still sent as a bare CR LF but is not added to the history.
    KXTermSendCommand(text + u"\r\n");
    m_Command.SetWindowText(u"");
    m_Command.SetFocus();
    m_Command.SetEditSel(-1, 0);
    if (send) send->EnableWindow(TRUE);
}

void CKXTerminalDlg::OnClear()
{
    m_Response.SetRedraw(FALSE);
    m_Response.SetSel(0, -1);
    // Clear does nothing on a read-only edit control, so the flag is lifted only for the deletion,
    // with drawing held off until a single repaint.
    m_Response.SetReadOnly(FALSE);
    m_Response.Clear();
    m_Response.SetReadOnly(TRUE);
    m_Response.SetRedraw(TRUE);
    m_Response.Invalidate();
}

void CKXTerminalDlg::ShowConnected(bool bConnected)
{
    if (CWnd* connect = GetDlgItem(IDC_TERM_CONNECT)) connect->ShowWindow(bConnected ? SW_HIDE : SW_SHOW);
    if (CWnd* disconnect = GetDlgItem(IDC_TERM_DISCONNECT)) disconnect->ShowWindow(bConnected ? SW_SHOW : SW_HIDE);
}

void CKXTerminalDlg::OnConnect()
{
    if (!m_pCommManager) return;
    CConnectBoxDlg dlg(this);
    dlg.m_pCommManager = m_pCommManager;
    // Only a dialog that ends with IDOK switches the buttons to connected.
    if (dlg.DoModal() == IDOK) ShowConnected(true);
}

void CKXTerminalDlg::OnDisconnect()
{
    if (m_pCommManager) m_pCommManager->Close();
    ShowConnected(false);
}

LRESULT CKXTerminalDlg::OnCommNotify(WPARAM, LPARAM lParam)
{
    switch (LOWORD(lParam)) {
    case LINK_EVENT_READ:
        if (m_pCommManager) AddToResponse(m_pCommManager->GetInBuffAtOnce());
        Sleep(1);
        break;
    case LINK_EVENT_CLOSE:
        // A link that closes by itself puts Connect back, as OnDisconnect does.
        ShowConnected(false);
        break;
    case LINK_EVENT_ERROR:
        AddToResponse(u"\nCOMM ERROR\n");
        break;
    default:
        break;
    }
    return 0;
}

void CKXTerminalDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    if (!lpMMI) return;
    // The window cannot be dragged smaller than this minimum size.
    lpMMI->ptMinTrackSize.x = kMinWidthPx;
    lpMMI->ptMinTrackSize.y = kMinHeightPx;
}

void CKXTerminalDlg::MoveWnd(int nId, int nRightMargin, int nBottomMargin)
{
    CWnd* child = GetDlgItem(nId);
    if (!child) return;
    CRect client;
    GetClientRect(&client);
    CRect rect = ChildRect(this, nId);
    // Keeps the control's right edge a fixed margin from the client's; a bottom margin of -1
    // leaves its height alone.
    rect.right = client.right - nRightMargin;
    if (nBottomMargin >= 0) rect.bottom = client.bottom - nBottomMargin;
    // A client narrower than the control's left edge plus the margin collapses it to zero width
    // instead of inverting it; with client right 300, margin 10 and left 350 the right edge stays
    // at 350.
    if (rect.right < rect.left) rect.right = rect.left;
    if (rect.bottom < rect.top) rect.bottom = rect.top;
    child->MoveWindow(&rect, FALSE);
}

void CKXTerminalDlg::MoveWnd(int nId, const CRect& initial, bool moveRight, bool moveDown)
{
    CWnd* child = GetDlgItem(nId);
    if (!child) return;
    CRect client;
    GetClientRect(&client);
    CRect rect = initial;
    // The template rectangle shifts by how far the client has grown: a client first 400 wide and
    // now 500 moves the button 100 to the right.
    rect.OffsetRect(moveRight ? client.right - m_initialWindow.right : 0,
                    moveDown ? client.bottom - m_initialWindow.bottom : 0);
    child->MoveWindow(&rect, FALSE);
}

void CKXTerminalDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Minimised windows have an empty client area, which would collapse every stretched control.
    if (!m_bLaidOut || nType == SIZE_MINIMIZED) return;
    MoveWnd(IDC_TERM_SEND, m_initialSend, true, false);
    MoveWnd(IDC_TERM_COMMAND, m_nCommandRight, -1);
    MoveWnd(IDC_TERM_LAST_COMMAND, m_nLastRight, -1);
    MoveWnd(IDC_TERM_RESPONSE, m_nResponseRight, m_nResponseBottom);
    MoveWnd(IDC_TERM_CONNECT, m_initialConnect, true, true);
    MoveWnd(IDC_TERM_DISCONNECT, m_initialDisconnect, true, true);
    MoveWnd(IDC_TERM_CLEAR, m_initialClear, true, true);
    MoveWnd(IDCANCEL, m_initialClose, true, true);
    // Every move above skips its own repaint, so the dialog is repainted once here.
    Invalidate();
}
