/*
 * Converts a controller's network values between the eight-hex-digit form the caller keeps and the
 * dotted form the user edits, and runs the dialog that edits the IP address, subnet mask and
 * gateway. OnInitDialog turns the caller's three texts into dotted edit texts. It falls back to
 * fixed defaults and stores a warning, which OnShowWindow posts to OnShowOpeningMessage. OnOK
 * compares each edit with the caller's value and refuses any non-address before anything moves,
 * then asks once. It then either hands the hex back offline or writes each changed value through
 * SetIPAddress and a command session before handing it back. Link events go to the reply receiver
 * together with the node number.
 */
#include "tools/dialogs/NetworkParameter.h"

#include "tools/dialogs/CommMsgDlg.h"
#include "tools/link/CommandSession.h"
#include "tools/link/TextUtility.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "comm/CommManager.h"

#include "platform/ui/Edit.h"

namespace {

constexpr UINT WM_SHOW_OPENING_MESSAGE = WM_APP + 0x101;

// Returns the value of one hexadecimal digit of either case, or -1 for any other character; e.g.
// 'c' and 'C' both give 12.
int HexDigit(char16_t ch)
{
    if (ch >= u'0' && ch <= u'9') return ch - u'0';
    if (ch >= u'a' && ch <= u'f') ch = static_cast<char16_t>(ch - u'a' + u'A');
    if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
    return -1;
}

// One part of a dotted address: at most three digits, 0 to 255, empty is 0.
bool DottedPart(const CString& part, int& value)
{
    // Leading zeros count toward the three places, so "007" is 7 while "0255" is refused; "256"
    // fails the range check and "+1" the digit check.
    if (part.GetLength() > 3) return false;
    value = 0;
    for (int i = 0; i < part.GetLength(); ++i) {
        if (part[i] < u'0' || part[i] > u'9') return false;
        value = value * 10 + (part[i] - u'0');
    }
    return value <= 255;
}

using platform::LoadText;

}  // namespace

int HexToDotted(const CString& strHex, CString& strDotted)
{
    int bytes[4] = {};
    for (int pair = 0; pair < 4; ++pair) {
        const int at = pair * 2;
        if (at >= strHex.GetLength()) {
            strDotted.Empty();
            return -1;
        }
        const int high = HexDigit(strHex[at]);
        const int low = at + 1 < strHex.GetLength() ? HexDigit(strHex[at + 1]) : 0;
        if (high < 0 || low < 0) {
            strDotted.Empty();
            return -1;
        }
        bytes[pair] = high * 16 + low;
    }
    strDotted.Format(u"%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    return 0;
}

int DottedToHex(const CString& strDotted, CString& strHex)
{
    CString rest = strDotted;
    CString hex;
    for (int part = 0; part < 4; ++part) {
        // The first three parts must each end at a full stop.
        if (part < 3 && rest.Find(u'.') < 0) return -1;
        int value = 0;
        if (!DottedPart(SplitHead(rest, u'.'), value)) return -1;
        CString digits;
        digits.Format(u"%02x", value);
        hex += digits;
    }
    // Anything still left in rest after the fourth part makes the address refused.
    if (!rest.IsEmpty()) return -1;
    strHex = hex;
    return 0;
}

BEGIN_MESSAGE_MAP(CNetworkParameter, CDialog)
    ON_WM_SHOWWINDOW()
    ON_MESSAGE(WM_SHOW_OPENING_MESSAGE, &CNetworkParameter::OnShowOpeningMessage)
    ON_MESSAGE(WM_COMM_LINK_EVENT, &CNetworkParameter::OnCommNotify)
END_MESSAGE_MAP()

CNetworkParameter::CNetworkParameter(CString& strIPAddress, CString& strSubnetMask, CString& strGateway,
                                     CWnd* pParent)
    : CDialog(IDD_NETWORK_PARAMETER, pParent),
      m_strCallerIP(strIPAddress),
      m_strCallerMask(strSubnetMask),
      m_strCallerGateway(strGateway)
{
}

// Destroys a window that is still up before the borrowed link is released.
CNetworkParameter::~CNetworkParameter()
{
    if (GetSafeHwnd() && ::IsWindow(GetSafeHwnd())) DestroyWindow();
    m_link.Release();
}

INT_PTR CNetworkParameter::DoModal()
{
    // Without the language library nothing is shown and 0 comes back. The resource scope lives
    // until CDialog::DoModal returns, so it covers the whole modal loop.
    if (!m_lang.Load()) return 0;
    const platform::ResourceScope resources(m_lang.GetModule());
    return CDialog::DoModal();
}

void CNetworkParameter::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NET_IP_ADDRESS, NewNameBox);
    DDX_Control(pDX, IDC_NET_SUBNET_MASK, NewNameBox1);
    DDX_Control(pDX, IDC_NET_GATEWAY, NewNameBox2);
    // The edits carry the dotted texts. No DDV check is made here; OnOK validates them itself with
    // DottedToHex.
    DDX_Text(pDX, IDC_NET_IP_ADDRESS, m_strIPAddress);
    DDX_Text(pDX, IDC_NET_SUBNET_MASK, m_strSubnetMask);
    DDX_Text(pDX, IDC_NET_GATEWAY, m_strGateway);
}

BOOL CNetworkParameter::OnInitDialog()
{
    // Pairs each caller text with the edit text it fills, the default used when it cannot be read,
    // and the note that reports that.
    struct Value {
        const CString& caller;
        CString& edited;
        const char16_t* fallback;
        UINT note;
    };
    const Value values[] = {
        {m_strCallerIP, m_strIPAddress, u"192.168.0.1", IDS_IP_DEFAULTED},
        {m_strCallerMask, m_strSubnetMask, u"255.255.255.0", IDS_MASK_DEFAULTED},
        {m_strCallerGateway, m_strGateway, u"192.168.0.254", IDS_GATEWAY_DEFAULTED},
    };
    CString notes[3];
    bool anyFailed = false;
    for (int i = 0; i < 3; ++i) {
        if (HexToDotted(values[i].caller, values[i].edited) != 0) {
            values[i].edited = values[i].fallback;
            notes[i] = LoadText(values[i].note);
            anyFailed = true;
        }
    }
    if (anyFailed) {
        // The first line is the general warning, and the notes follow in IP, mask, gateway order.
        // Notes of values that converted are empty, so only the failed ones appear.
        m_strOpeningMessage.Format(u"%s\n%s%s%s", LoadText(IDS_NETWORK_DEFAULTED).GetString(), notes[0].GetString(),
                                   notes[1].GetString(), notes[2].GetString());
    }
    // Comes after the edit texts are set because CDialog::OnInitDialog calls UpdateData(FALSE),
    // which copies them into the controls.
    CDialog::OnInitDialog();
    // The link is borrowed only now, once the dialog has a window handle to receive link events.
    m_link.Borrow(m_pCommManager, GetSafeHwnd());
    return TRUE;
}

void CNetworkParameter::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    // Shown once the window is up, each time it is shown.
    if (bShow && !m_strOpeningMessage.IsEmpty()) PostMessage(WM_SHOW_OPENING_MESSAGE);
}

// Reached through a posted message, so the box comes after the dialog has appeared rather than
// while it is being shown.
LRESULT CNetworkParameter::OnShowOpeningMessage(WPARAM, LPARAM)
{
    if (!m_strOpeningMessage.IsEmpty()) AfxMessageBox(m_strOpeningMessage, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

LRESULT CNetworkParameter::OnCommNotify(WPARAM, LPARAM lParam)
{
    // Link events are passed to the reply receiver with this dialog's node number, and its result
    // becomes the message result.
    return m_reply.OnCommNotify(m_pCommManager, lParam, m_nNodeNo);
}

int CNetworkParameter::SetIPAddress(const CString& strDotted, int nItem)
{
    // Nothing is sent and 0 comes back when there is no open link.
    if (!m_pCommManager || !m_pCommManager->IsOpen()) return 0;
    // A bare CR LF goes out first, before the command session starts.
    m_pCommManager->SendData(u"\r\n");
    CString hex;
    if (DottedToHex(strDotted, hex) != 0) return 0;
    CCommandSession session = m_reply.MakeSession(m_pCommManager);
    return session.WriteComParam(m_nNodeNo, nItem, hex);
}

int CNetworkParameter::GetIPAddress(int nItem, CString& strAnswer)
{
    // Unlike SetIPAddress, makes the session without checking that the link is open.
    CCommandSession session = m_reply.MakeSession(m_pCommManager);
    return session.ReadComParam(m_nNodeNo, nItem, strAnswer);
}

void CNetworkParameter::OnOK()
{
    // Copies the three edits into their texts; if that fails, the dialog stays open.
    if (!UpdateData(TRUE)) return;
    struct Value {
        const CString& edited;
        CString& caller;
        int item;
        UINT failure;
        int control;
    };
    const Value values[] = {
        {m_strIPAddress, m_strCallerIP, kItemIPAddress, IDS_IP_WRITE_FAILED, IDC_NET_IP_ADDRESS},
        {m_strSubnetMask, m_strCallerMask, kItemSubnetMask, IDS_MASK_WRITE_FAILED, IDC_NET_SUBNET_MASK},
        {m_strGateway, m_strCallerGateway, kItemGateway, IDS_GATEWAY_WRITE_FAILED, IDC_NET_GATEWAY},
    };
    bool changed[3];
    bool anyChanged = false;
    for (int i = 0; i < 3; ++i) {
        CString before;
        HexToDotted(values[i].caller, before);
        changed[i] = values[i].edited != before;
        anyChanged = anyChanged || changed[i];
    }
    // With nothing changed the dialog ends with IDOK at once: no question, no write, and the
    // caller's texts stay as they were.
    if (!anyChanged) {
        EndDialog(IDOK);
        return;
    }
    // A value that is no address is refused before anything is written or
    // handed back, so no half of the change goes anywhere.
    for (int i = 0; i < 3; ++i) {
        CString hex;
        // Only changed values are checked. The first bad one is reported with its write-failure
        // text, its edit gets the focus with all its text selected, and the dialog stays open.
        if (changed[i] && DottedToHex(values[i].edited, hex) != 0) {
            AfxMessageBox(values[i].failure, MB_OK | MB_ICONEXCLAMATION);
            if (CWnd* edit = GetDlgItem(values[i].control)) {
                edit->SetFocus();
                edit->SendMessage(EM_SETSEL, 0, -1);
            }
            return;
        }
    }

    // Whether the link is open decides the wording of the question and whether Yes writes or only
    // stores.
    const bool online = m_pCommManager && m_pCommManager->IsOpen();
    CString question;
    question.Format(u"%s\n", LoadText(online ? IDS_NETWORK_WRITE_ASK : IDS_NETWORK_OFFLINE_ASK).GetString());
    const int answer = AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONQUESTION);
    // Cancel keeps the dialog open; No ends it with IDOK but hands nothing back.
    if (answer == IDCANCEL) return;
    if (answer != IDYES) {
        EndDialog(IDOK);
        return;
    }

    if (!online) {
        // Kept in the caller's data until it can be written.
        for (int i = 0; i < 3; ++i) {
            CString hex;
            // Each changed value goes back to the caller as lower-case hex; every changed value
            // already passed DottedToHex above.
            if (changed[i] && DottedToHex(values[i].edited, hex) == 0) values[i].caller = hex;
        }
        AfxMessageBox(IDS_NETWORK_KEPT, MB_OK | MB_ICONINFORMATION);
        EndDialog(IDOK);
        return;
    }

    ShowCommMessage(this, IDS_WAIT_COMMUNICATING);
    for (int i = 0; i < 3; ++i) {
        if (!changed[i]) continue;
        // Values are written in IP, mask, gateway order. A failure stops there with the dialog
        // open, while values written before it have already been handed back.
        if (!SetIPAddress(values[i].edited, values[i].item)) {
            HideCommMessage();
            AfxMessageBox(values[i].failure, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        CString hex;
        // Converted again only to hand the hex back, since this text passed DottedToHex before the
        // question.
        DottedToHex(values[i].edited, hex);
        values[i].caller = hex;
    }
    HideCommMessage();
    AfxMessageBox(IDS_NETWORK_WRITTEN, MB_OK | MB_ICONINFORMATION);
    EndDialog(IDOK);
}
