/*
 * Sends the scan-parameter write to a whole line and then shows which nodes answer. On an open
 * connection it borrows the window's link, asks, checks the name again and writes; it then asks
 * the window to rescan through UM_RESCANLINK and lists the nodes. On a free port it overrides
 * RunOnFreePort and asks before the port is opened, then opens and scans, writes and rescans, and
 * always closes the port.
 */
#include "manager/dialogs/DlgTransportGlobalCommandV2.h"

#include "manager/widgets/ProgressWaitWnd.h"
#include "resources/manager/resource_ids.h"
#include "resources/manager/transport_ids.h"

#include "comm/CommManager.h"
#include "platform/core/MessageBox.h"

CDlgTransportGlobalCommandV2::CDlgTransportGlobalCommandV2(CWnd* pParent) : CDlgTransportBase(pParent) {}

UINT CDlgTransportGlobalCommandV2::CaptionId() const { return IDS_DM_RENUMBER_TITLE; }

UINT CDlgTransportGlobalCommandV2::TreeLabelId() const { return IDS_TRANSPORT_LINE_LABEL; }

bool CDlgTransportGlobalCommandV2::TransportGlobalConfirm(int comPort)
{
    CString note = TransportText(IDS_ASK_WRITE_NOTE);
    // Leading line breaks are trimmed because the note is joined to the question with a single
    // newline.
    note.TrimLeft(u"\r\n");
    CString text;
    text.Format(TransportText(IDS_TRANSPORT_ASK_GLOBAL), comPort);
    text += u"\n" + note;
    return Ask(text, MB_OKCANCEL) == IDOK;
}

bool CDlgTransportGlobalCommandV2::TransportGlobalWrite(CDataManager& manager)
{
    auto wait = OpenProgress(IDS_TRANSPORT_SENDING_GLOBAL, false);
    const bool good = manager.WriteScanParameter() != FALSE;
    if (wait) wait->DestroyWindow();
    return good;
}

void CDlgTransportGlobalCommandV2::ShowNodeList(const CDataManager& manager)
{
    CString list = TransportText(IDS_DM_SCAN_RESULT);
    for (int node = kFirstNode; node <= kLastNode; ++node)
        if (manager.IsNodePresent(node)) list.AppendFormat(u"%02d : %s\n", node, manager.GetNodeName(node));
    Show(list, MB_OK | MB_ICONINFORMATION);
}

bool CDlgTransportGlobalCommandV2::RunOnOpenConnection(CWnd* frame, int comPort)
{
    CDataManager* manager = nullptr;
    int node = 0;
    CString name;
    if (!BorrowAndIdentify(frame, manager, node, name)) return false;
    if (!TransportGlobalConfirm(comPort)) return false;
    if (!CheckSameController(*manager, node, name)) return false;
    if (!TransportGlobalWrite(*manager)) {
        ShowLinkError(*manager, IDS_OPERATION_FAILED);
        return false;
    }
    // A non-zero answer from the window ends the run as failed without a further message.
    if (::SendMessage(frame->GetSafeHwnd(), UM_RESCANLINK, GetSafeHwnd().ToWParam(), 0) != 0) return false;
    ShowNodeList(*manager);
    return true;
}

bool CDlgTransportGlobalCommandV2::RunOnFreePort(int comPort)
{
    // Asked before the port is opened: the scan that follows already talks
    // to every controller of the line.
    if (!TransportGlobalConfirm(comPort)) return false;
    CDataManager& manager = OwnManager();
    if (!OpenAndScan(comPort)) return false;
    const bool written = TransportGlobalWrite(manager);
    CString failure;
    // The error text is taken right after the failed write, before the port is closed.
    if (!written) manager.FormatLinkError(failure, IDS_OPERATION_FAILED);
    // The line is rescanned only after a good write.
    const bool rescanned = written && manager.ScanNetwork(kLinkSerial, GetSafeHwnd());
    // The port is closed before any box is shown.
    manager.GetLink()->Close();
    if (!written) {
        Show(failure, MB_OK | MB_ICONSTOP);
        return false;
    }
    // The rescan reports its own failure, and on success shows the list of
    // the nodes that answered; a second box with the same list would only
    // have to be closed twice.
    return rescanned;
}
