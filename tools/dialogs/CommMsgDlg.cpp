/*
 * Keeps at most one wait window, pointed to by g_pCommMessage. Show creates it or only changes its
 * text, a 500 ms timer flips the text's visibility, and Hide destroys the window. Once created,
 * the window frees its own object in PostNcDestroy, which also clears the pointer if it still
 * names this window.
 */
#include "tools/dialogs/CommMsgDlg.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "platform/ui/Static.h"

#include <memory>

namespace {

// The process's one wait message and its blink phase (user-interface thread).
CCommMsgDlg* g_pCommMessage = nullptr;
// 1 while the text is shown.
int g_nBlink = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CCommMsgDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CCommMsgDlg::CCommMsgDlg(const CString& strMessage) : CDialog(IDD_COMM_MESSAGE), m_strMessage(strMessage) {}

bool CCommMsgDlg::CreateOn(CWnd* pParent)
{
    m_pParentWnd = pParent;
    // Remembered for PostNcDestroy, which deletes the object only when creation succeeded.
    m_bCreated = Create(IDD_COMM_MESSAGE, pParent) != FALSE;
    return m_bCreated;
}

void CCommMsgDlg::SetMessage(const CString& strMessage)
{
    m_strMessage = strMessage;
    // Before the window exists the text is only stored, and OnInitDialog puts it in place.
    if (GetSafeHwnd()) SetDlgItemText(IDC_COMM_MESSAGE_TEXT, m_strMessage);
}

BOOL CCommMsgDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_COMM_MESSAGE_TEXT, m_strMessage);
    SetForegroundWindow();
    CenterWindow(m_pParentWnd);
    // Reset so each new window's first tick hides the text.
    g_nBlink = 1;
    SetTimer(kBlinkTimer, kBlinkPeriodMs);
    return TRUE;
}

void CCommMsgDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kBlinkTimer) return;
    g_nBlink = g_nBlink ? 0 : 1;
    if (CWnd* text = GetDlgItem(IDC_COMM_MESSAGE_TEXT)) text->ShowWindow(g_nBlink ? SW_SHOW : SW_HIDE);
}

void CCommMsgDlg::OnDestroy()
{
    KillTimer(kBlinkTimer);
    CDialog::OnDestroy();
}

void CCommMsgDlg::PostNcDestroy()
{
    if (g_pCommMessage == this) g_pCommMessage = nullptr;
    // A window that was made owns its object; one that failed is its maker's.
    if (m_bCreated) delete this;
}

void ShowCommMessage(CWnd* pParent, UINT nStringId)
{
    CString text;
    text.LoadString(nStringId);
    ShowCommMessage(pParent, text);
}

void ShowCommMessage(CWnd* pParent, const CString& strMessage)
{
    if (g_pCommMessage) {
        g_pCommMessage->SetMessage(strMessage);
        return;
    }
    auto message = std::make_unique<CCommMsgDlg>(strMessage);
    // On failure the unique_ptr deletes the object, and no pointer is kept.
    if (!message->CreateOn(pParent)) return;
    // The window owns its object from here on.
    g_pCommMessage = message.release();
    g_pCommMessage->ShowWindow(SW_SHOW);
    g_pCommMessage->UpdateWindow();
}

void HideCommMessage()
{
    CCommMsgDlg* message = g_pCommMessage;
    // Cleared before destroying, so PostNcDestroy finds the pointer no longer naming this window
    // and a later Show makes a fresh one.
    g_pCommMessage = nullptr;
    if (message && message->GetSafeHwnd()) message->DestroyWindow();
}

CCommMsgDlg* GetCommMessage() { return g_pCommMessage; }
