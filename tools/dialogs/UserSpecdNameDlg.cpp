/*
 * Edits a controller's user name. The dialog shows the caller's current name and lets the user
 * type a new one of at most kMaxNameChars characters, with a running count of free places; on OK
 * it checks, asks and then writes. IsWritableUserName is applied by OnOK before asking and by
 * SetUserSpecdName before sending. SetUserSpecdName reaches the controller through a command
 * session from the reply receiver. The caller's text changes only after a confirmed write, or
 * after Yes while no link is open.
 */
#include "tools/dialogs/UserSpecdNameDlg.h"

#include "tools/dialogs/CommMsgDlg.h"
#include "tools/link/CommandSession.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "comm/CommManager.h"

// Moves the formatting rectangle down by half the spare height, rounded up. For example, a
// 21-pixel client area with a 14-pixel line leaves 7, so the line runs from 4 to 18. Nothing
// happens without a window or when there is no spare height.
void CentreEditLine(CEdit& edit)
{
    if (!edit.GetSafeHwnd()) return;
    CRect client;
    edit.GetClientRect(&client);
    CRect format;
    edit.GetRect(&format);
    const int height = format.Height();
    const int difference = client.Height() - height;
    if (difference <= 0) return;
    format.top = (difference + 1) / 2;
    format.bottom = format.top + height;
    edit.SetRectNP(&format);
}

BEGIN_MESSAGE_MAP(CUserSpecdNameDlg, CDialog)
    ON_WM_SHOWWINDOW()
    ON_EN_CHANGE(IDC_NAME_NEW, &CUserSpecdNameDlg::OnChangeNewName)
    ON_MESSAGE(WM_COMM_LINK_EVENT, &CUserSpecdNameDlg::OnCommNotify)
END_MESSAGE_MAP()

CUserSpecdNameDlg::CUserSpecdNameDlg(CString& strName, CWnd* pParent)
    : CDialog(IDD_USER_NAME, pParent), m_strCallerName(strName)
{
}

CUserSpecdNameDlg::~CUserSpecdNameDlg()
{
    if (GetSafeHwnd() && ::IsWindow(GetSafeHwnd())) DestroyWindow();
    m_link.Release();
}

INT_PTR CUserSpecdNameDlg::DoModal()
{
    if (!m_lang.Load()) return 0;
    const platform::ResourceScope resources(m_lang.GetModule());
    return CDialog::DoModal();
}

void CUserSpecdNameDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NAME_CURRENT, CurNameBox);
    DDX_Control(pDX, IDC_NAME_NEW, NewNameBox);
    DDX_Text(pDX, IDC_NAME_NEW, m_strNewName);
    DDV_MaxChars(pDX, m_strNewName, kMaxNameChars);
}

BOOL CUserSpecdNameDlg::OnInitDialog()
{
    // Set before CDialog::OnInitDialog so its UpdateData(FALSE) puts the caller's name into the
    // new-name edit.
    m_strNewName = m_strCallerName;
    CDialog::OnInitDialog();
    // Centred after the base call, when DDX_Control has attached both edits to their windows.
    CentreEditLine(CurNameBox);
    CentreEditLine(NewNameBox);
    CurNameBox.SetWindowText(m_strCallerName);
    CString rule;
    rule.LoadString(IDS_USER_NAME_RULE);
    SetDlgItemText(IDC_NAME_RULE, rule);
    m_link.Borrow(m_pCommManager, GetSafeHwnd());
    return TRUE;
}

void CUserSpecdNameDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    if (!bShow) return;
    // The new-name edit gets the focus with its text selected, so typing replaces the old name.
    NewNameBox.SetFocus();
    NewNameBox.SetSel(0, -1);
    // The count of free characters follows the change notification.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_NAME_NEW, EN_CHANGE), NewNameBox.GetSafeHwnd().ToLParam());
}

void CUserSpecdNameDlg::OnChangeNewName()
{
    CString free;
    // Free places are the limit less the edit's current length, e.g. 7 characters leave 13.
    free.Format(u"%d", kMaxNameChars - NewNameBox.GetWindowTextLength());
    SetDlgItemText(IDC_NAME_FREE, free);
}

LRESULT CUserSpecdNameDlg::OnCommNotify(WPARAM, LPARAM lParam)
{
    return m_reply.OnCommNotify(m_pCommManager, lParam, m_nNodeNo);
}

bool CUserSpecdNameDlg::IsWritableUserName(const CString& name)
{
    // Each character must be printable 7-bit, 0x20 to 0x7E, and none of the four separators. An
    // empty name has no characters and passes, while "Line.3" is refused.
    for (const char16_t ch : name.view()) {
        if (ch < 0x20 || ch > 0x7E) return false;
        if (ch == u'.' || ch == u'=' || ch == u'@' || ch == u',') return false;
    }
    return true;
}

int CUserSpecdNameDlg::SetUserSpecdName()
{
    if (!m_pCommManager || !m_pCommManager->IsOpen()) return 0;
    if (!IsWritableUserName(m_strNewName)) return 0;
    // Validity and the open link are checked before anything is sent, so a refused name puts
    // nothing on the link.
    m_pCommManager->SendData(u"\r\n");
    CCommandSession session = m_reply.MakeSession(m_pCommManager);
    return session.WriteUserName(m_nNodeNo, m_strNewName);
}

void CUserSpecdNameDlg::OnOK()
{
    if (!UpdateData(TRUE)) return;
    // An unchanged name ends the dialog without a question or a write.
    if (m_strNewName == m_strCallerName) {
        EndDialog(IDOK);
        return;
    }
    if (!IsWritableUserName(m_strNewName)) {
        AfxMessageBox(IDS_USER_NAME_INVALID, MB_OK | MB_ICONEXCLAMATION);
        NewNameBox.SetFocus();
        NewNameBox.SetSel(0, -1);
        return;
    }
    CString question;
    CString ask;
    ask.LoadString(IDS_USER_NAME_ASK);
    // The question shows the old and new names under the asking text, e.g. "Pump -> Pump2".
    question.Format(u"%s\n\n%s -> %s", ask.GetString(), m_strCallerName.GetString(), m_strNewName.GetString());
    const int answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return;
    // Cancel keeps the dialog open; No ends it with IDOK and leaves the caller's name unchanged.
    if (answer != IDYES) {
        EndDialog(IDOK);
        return;
    }
    // Without an open link, a confirmed name is handed back without a write. With one, a failed
    // write leaves the dialog open and the caller's name unchanged.
    if (m_pCommManager && m_pCommManager->IsOpen()) {
        ShowCommMessage(this, IDS_WAIT_COMMUNICATING);
        const int written = SetUserSpecdName();
        HideCommMessage();
        if (!written) {
            AfxMessageBox(IDS_WRITE_REFUSED, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    m_strCallerName = m_strNewName;
    EndDialog(IDOK);
}
