/*
 * Reads a controller's identity data into the record the dialog holds, either through an open
 * window's connection or through a free port. Both roads ask first; the free road also checks that
 * the scanned controller still answers with the same name. TransportReadIntoRecord then reads into
 * a scratch slot and copies it into m_record only when the read succeeded.
 */
#include "manager/dialogs/DlgTransportEditdatareadV2.h"

#include "manager/widgets/ProgressWaitWnd.h"
#include "resources/manager/transport_ids.h"

#include "comm/CommManager.h"
#include "platform/ui/Edit.h"
#include "platform/core/MessageBox.h"

CDlgTransportEditdatareadV2::CDlgTransportEditdatareadV2(CWnd* pParent) : CDlgTransportBase(pParent) {}

UINT CDlgTransportEditdatareadV2::CaptionId() const { return IDS_TRANSPORT_EDIT_CAPTION; }

UINT CDlgTransportEditdatareadV2::PathLabelId() const { return IDS_TRANSPORT_DATA_NAME_LABEL; }

BOOL CDlgTransportEditdatareadV2::OnInitDialog()
{
    // The base builds the controls and fills the path edit first; only then is the edit made
    // read-only.
    const BOOL result = CDlgTransportBase::OnInitDialog();
    // The data name only says which window's data are refreshed.
    if (CEdit* name = static_cast<CEdit*>(GetDlgItem(IDC_TRANSPORT_PATH))) name->SetReadOnly(TRUE);
    return result;
}

bool CDlgTransportEditdatareadV2::RunOnOpenConnection(CWnd* frame, int)
{
    // Cancelling keeps the dialog open and reads nothing.
    if (Ask(TransportText(IDS_TRANSPORT_ASK_EDIT_READ), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
    CDataManager* manager = nullptr;
    int node = 0;
    CString name;
    if (!BorrowAndIdentify(frame, manager, node, name)) return false;
    if (TransportReadIntoRecord(*manager, node)) return true;
    ShowLinkError(*manager, IDS_TRANSPORT_FAILED);
    return false;
}

bool CDlgTransportEditdatareadV2::RunOnFreeNode(int comPort, int node, const CString& scannedName)
{
    CString question;
    // The arguments fill the node question in this order: the scanned name, the port, then the
    // node.
    question.Format(TransportText(IDS_TRANSPORT_ASK_NODE), scannedName, comPort, node);
    question += u"\n" + TransportText(IDS_TRANSPORT_ASK_EDIT_READ);
    if (Ask(question, MB_OKCANCEL) != IDOK) return false;
    // The name is read again so the read goes to the controller the user was asked about.
    if (!CheckSameController(OwnManager(), node, scannedName)) return false;
    if (TransportReadIntoRecord(OwnManager(), node)) return true;
    ShowLinkError(OwnManager(), IDS_TRANSPORT_FAILED);
    return false;
}

bool CDlgTransportEditdatareadV2::TransportReadIntoRecord(CDataManager& manager, int node)
{
    // With no record the read is skipped, and the caller still shows the link error.
    if (m_record == nullptr) return false;
    auto wait = OpenProgress(IDS_WAIT_READING, true);
    ControllerDataStore store;
    ControllerDataSlot read;
    store.AllocControllerData(read);
    // The node number goes into the scratch record's first parameter set before the identity is
    // read.
    SetNodeNumber(*read->FirstParamSet(), node);
    bool good = manager.ReadControllerIdentity(*read, TRUE, TRUE) != FALSE;
    // The copy happens only after a good read, so m_record is unchanged when the read fails.
    if (good) good = CopyControllerData(m_record, read.get());
    // The progress window is closed before the result goes back and any error box is shown.
    if (wait) wait->DestroyWindow();
    return good;
}
