/*
 * Runs the trace window's two modeless tool windows: a terminal that sends typed lines over the
 * link, and a panel that starts and stops a program and writes the speed value. Create positions
 * each window through the trace window with its last saved rectangle. OnDestroy stores the
 * rectangle back into the owner, and PostNcDestroy tells the owner the window is gone before
 * deleting the object. Both objects must therefore be heap-allocated. Commands go out through a
 * session built from the owner's reply receiver and link.
 */
#include "tools/trace/SimpleToolDlgs.h"

#include "tools/link/CommandSession.h"
#include "tools/trace/KXWatcherDlg.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "comm/CommManager.h"

#include "platform/core/MessageBox.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/Button.h"
#include "platform/ui/SpinButtonCtrl.h"

#include <utility>

namespace {

// Shows a tool window beside the trace window the first time, later where
// it was last closed; these windows keep their own size.
void ShowToolWindow(CWnd& tool, CKXWatcherDlg* owner, const CRect& saved)
{
    // Without an owner there is no saved place to restore, so the window just appears where the
    // dialog template puts it.
    if (!owner) {
        tool.ShowWindow(SW_SHOW);
        return;
    }
    CRect rc;
    tool.GetWindowRect(&rc);
    // An empty saved rectangle passes an empty CRect, leaving the position to the owner. Otherwise
    // only the saved top-left is reused, combined with the window's current size.
    owner->ShowToolWindow(tool, saved.IsRectEmpty() ? CRect() : CRect(saved.TopLeft(), rc.Size()));
}

}  // namespace

// ---------------------------------------------------------------- simple terminal

BEGIN_MESSAGE_MAP(CSimpleTermDlg, CDialog)
    ON_BN_CLICKED(IDC_STERM_SEND, &CSimpleTermDlg::OnSend)
    ON_WM_CLOSE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSimpleTermDlg::CSimpleTermDlg() : CDialog(IDD_SIMPLE_TERM) {}

BOOL CSimpleTermDlg::Create(CKXWatcherDlg* pOwner)
{
    m_pOwner = pOwner;
    if (!CDialog::Create(IDD_SIMPLE_TERM, pOwner)) return FALSE;
    ShowToolWindow(*this, m_pOwner, m_pOwner ? m_pOwner->TermPlacement() : CRect());
    return TRUE;
}

BOOL CSimpleTermDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_history.SubclassDlgItem(IDC_STERM_HISTORY, this);
    m_output.SubclassDlgItem(IDC_STERM_OUTPUT, this);
    // A limit of zero lifts the edit control's text limit to its maximum, so long sessions of
    // received text are not cut off.
    m_output.LimitText(0);
    return TRUE;
}

void CSimpleTermDlg::AppendText(const CString& strText)
{
    // Putting the caret at the end and replacing the empty selection appends without rewriting the
    // whole text.
    const int end = m_output.GetWindowTextLength();
    m_output.SetSel(end, end);
    m_output.ReplaceSel(strText);
}

void CSimpleTermDlg::OnSend()
{
    CString text;
    m_history.GetWindowText(text);
    // The last line is shown even when it is empty, in which case only the line ending is sent.
    SetDlgItemText(IDC_STERM_LAST, text);
    if (!text.IsEmpty()) {
        // A repeated line moves to the top instead of appearing twice. With 10 entries and a new
        // line, index 9 is dropped and the new line goes in at 0, so the count stays at
        // kHistoryMax.
        const int same = m_history.FindStringExact(-1, text);
        if (same >= 0) m_history.DeleteString(static_cast<UINT>(same));
        else if (m_history.GetCount() >= kHistoryMax) m_history.DeleteString(kHistoryMax - 1);
        m_history.InsertString(0, text);
    }
    CCommManager* link = m_pOwner ? m_pOwner->GetCommMan() : nullptr;
    // A closed or missing link warns and sends nothing, but the typed text has already entered the
    // history.
    if (!link || !link->IsOpen()) {
        AfxMessageBox(IDS_TERMINAL_NOT_CONNECTED, MB_OK | MB_ICONWARNING);
        return;
    }
    CWnd* send = GetDlgItem(IDC_STERM_SEND);
    // The Send button stays disabled only while SendData runs, then is re-enabled.
    if (send) send->EnableWindow(FALSE);
    link->SendData(text + u"\r\n");
    m_history.SetWindowText(u"");
    m_history.SetFocus();
    if (send) send->EnableWindow(TRUE);
}

void CSimpleTermDlg::OnClose()
{
    // A modeless owned window is destroyed rather than ended like a modal dialog. PostNcDestroy
    // then frees it.
    if (m_pOwner) DestroyWindow();
    else CDialog::OnClose();
}

void CSimpleTermDlg::OnDestroy()
{
    // Written before the window goes away, so the next Create reopens the terminal at this spot.
    if (m_pOwner) GetWindowRect(&m_pOwner->TermPlacement());
    CDialog::OnDestroy();
}

void CSimpleTermDlg::PostNcDestroy()
{
    // The owner is told first so it drops its pointer before the object is deleted.
    if (m_pOwner) m_pOwner->EndTermDlg();
    delete this;
}

// ---------------------------------------------------------------- simple operation

BEGIN_MESSAGE_MAP(CSmplOpeDlg, CDialog)
    ON_BN_CLICKED(IDC_SOPE_START, &CSmplOpeDlg::OnStart)
    ON_BN_CLICKED(IDC_SOPE_STOP, &CSmplOpeDlg::OnStop)
    ON_BN_CLICKED(IDC_SOPE_WRITE_SPEED, &CSmplOpeDlg::OnWriteSpeed)
    ON_WM_CLOSE()
    ON_WM_ACTIVATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSmplOpeDlg::CSmplOpeDlg(CKXWatcherDlg* pOwner) : CDialog(IDD_SIMPLE_OPE), m_pOwner(pOwner) {}

BOOL CSmplOpeDlg::Create(CKXWatcherDlg* pOwner)
{
    m_pOwner = pOwner;
    if (!CDialog::Create(IDD_SIMPLE_OPE, pOwner)) return FALSE;
    ShowToolWindow(*this, m_pOwner, m_pOwner ? m_pOwner->OpePlacement() : CRect());
    return TRUE;
}

void CSmplOpeDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SOPE_START, m_btnStart);
    DDX_Control(pDX, IDC_SOPE_STOP, m_btnStop);
    DDX_Text(pDX, IDC_SOPE_SPEED, m_nSpeed);
    // Both ranges match the spin controls set in OnInitDialog, so a typed value outside them fails
    // UpdateData(TRUE) and stops the command.
    DDV_MinMaxInt(pDX, m_nSpeed, 1, 100);
    DDX_Text(pDX, IDC_SOPE_PROGRAM, m_nProgram);
    DDV_MinMaxInt(pDX, m_nProgram, 1, 255);
}

BOOL CSmplOpeDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SOPE_SPEED_SPIN))) spin->SendMessage(UDM_SETRANGE32, 1, 100);
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SOPE_PROGRAM_SPIN)))
        spin->SendMessage(UDM_SETRANGE32, 1, 255);
    // Both icon buttons share the one theme binding and get their 32-pixel icon above the caption.
    for (auto [button, icon] : {std::pair{&m_btnStart, IDI_SOPE_START}, std::pair{&m_btnStop, IDI_SOPE_STOP}}) {
        button->SetThemeHelper(&m_theme);
        button->SetIcons(::LoadImageW(HINSTANCE(), MAKEINTRESOURCEW(icon), IMAGE_ICON, 32, 32, 0));
        button->SetAlign(CFlatIconButton::kAlignVertical);
    }
    return TRUE;
}

void CSmplOpeDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    // Flat on a themed desktop, raised otherwise.
    const BOOL themed = m_theme.IsAppThemed();
    for (CThemeIconButton* button : {&m_btnStart, &m_btnStop}) {
        // Activation can arrive before the buttons are subclassed, so unattached buttons are
        // skipped.
        if (!button->GetSafeHwnd()) continue;
        button->SetFlat(themed, FALSE);
        button->Invalidate();
    }
}

// Start and Stop go out whether or not a trace records: arming a trigger and
// then starting the program is how a move is captured, and while the trace
// window is open this Stop is the only one within the user's reach. Their
// replies reach the trace's receive text between whole sample lines, where
// the trace passes them over.
void CSmplOpeDlg::OnStart()
{
    if (!m_pOwner) return;
    // A program number outside 1..255 fails validation here and nothing is sent.
    if (!UpdateData(TRUE)) return;
    CReplyReceiver* receiver = m_pOwner->Receiver();
    if (!receiver) return;
    CCommandSession session = receiver->MakeSession(m_pOwner->GetCommMan());
    session.StartProgram(m_pOwner->GetNodeNo(), m_nProgram);
}

void CSmplOpeDlg::OnStop()
{
    if (!m_pOwner) return;
    CReplyReceiver* receiver = m_pOwner->Receiver();
    if (!receiver) return;
    CCommandSession session = receiver->MakeSession(m_pOwner->GetCommMan());
    session.StopProgram(m_pOwner->GetNodeNo());
}

void CSmplOpeDlg::OnWriteSpeed()
{
    // The speed cannot be written while a trace runs.
    if (!m_pOwner || m_pOwner->IsTraceStarted()) {
        AfxMessageBox(IDS_TRACE_SPEED_REFUSED, MB_OK | MB_ICONWARNING);
        return;
    }
    // The old value is kept so that a failed write restores both the member and the edit box
    // through UpdateData(FALSE).
    const int old = m_nSpeed;
    if (!UpdateData(TRUE)) return;
    CReplyReceiver* receiver = m_pOwner->Receiver();
    if (!receiver) return;
    CCommandSession session = receiver->MakeSession(m_pOwner->GetCommMan());
    if (session.SetKParam(m_pOwner->GetNodeNo(), 9, m_nSpeed)) {
        m_bSpeedWritten = TRUE;
    } else {
        m_nSpeed = old;
        UpdateData(FALSE);
    }
}

void CSmplOpeDlg::OnClose()
{
    if (m_pOwner) DestroyWindow();
    else CDialog::OnClose();
}

void CSmplOpeDlg::OnDestroy()
{
    if (m_pOwner) GetWindowRect(&m_pOwner->OpePlacement());
    // Reads the boxes back into m_nSpeed and m_nProgram before the controls disappear.
    UpdateData(TRUE);
    CDialog::OnDestroy();
}

void CSmplOpeDlg::PostNcDestroy()
{
    if (m_pOwner) m_pOwner->EndOpeDlg();
    delete this;
}
