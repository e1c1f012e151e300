/*
 * Reads a controller's alarm history and saves it as text to the chosen file. There are two ways
 * in: RunOnOpenConnection borrows the link of an open controller window once the user confirms,
 * and RunOnFreeNode uses the dialog's own manager on a scanned port and node after checking the
 * controller there is the same one. Both lead to TransportReadAlarms, which reads and saves and
 * records the outcome in m_failure and m_recordCount. Finish turns that outcome into the single
 * message the user sees.
 */
#include "manager/dialogs/DlgTransportAlarmV2.h"

#include "manager/app/AlarmHistory.h"
#include "manager/app/FilePathRules.h"
#include "manager/core/ControllerCommands.h"
#include "manager/widgets/ProgressWaitWnd.h"
#include "resources/manager/resource_ids.h"
#include "resources/manager/transport_ids.h"

#include "comm/CommManager.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/ui/FileDialog.h"

namespace {

// Error text the protocol reports for a time-out, matched to tell a time-out from other query
// failures.
constexpr char16_t kTimeOut[] = u"TimeOut";

}  // namespace

CDlgTransportAlarmV2::CDlgTransportAlarmV2(CWnd* pParent) : CDlgTransportBase(pParent) {}

UINT CDlgTransportAlarmV2::CaptionId() const { return IDS_TRANSPORT_ALARM_CAPTION; }

UINT CDlgTransportAlarmV2::PathLabelId() const { return IDS_TRANSPORT_FILE_LABEL; }

void CDlgTransportAlarmV2::OnBrowse()
{
    // The extension fills both places in the filter format. A chosen path reaches the edit only if
    // IsAcceptedFilePath accepts it; otherwise the path-too-long message is shown and the edit
    // keeps its text.
    const CString extension = DefaultExtension(IDS_ALARM_FILE_EXTENSION);
    CString filter;
    filter.Format(TransportText(IDS_CD_ALM_FILE_FILTER), extension, extension);
    CFileDialog dialog(FALSE, extension, PathText(),
                       OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                       filter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    const CString path = dialog.GetPathName();
    if (!IsAcceptedFilePath(path, IDS_ALARM_FILE_EXTENSION)) {
        Show(IDS_PATH_TOO_LONG, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    SetDlgItemText(IDC_TRANSPORT_PATH, path);
}

bool CDlgTransportAlarmV2::RunOnOpenConnection(CWnd* frame, int)
{
    // The second argument is unused, and nothing is read until the user answers OK.
    if (Ask(TransportText(IDS_TRANSPORT_ASK_WINDOW), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
    CDataManager* manager = nullptr;
    int node = 0;
    CString name;
    if (!BorrowAndIdentify(frame, manager, node, name)) return false;
    return Finish(*manager, TransportReadAlarms(*manager, node));
}

bool CDlgTransportAlarmV2::RunOnFreeNode(int comPort, int node, const CString& scannedName)
{
    CString question;
    question.Format(TransportText(IDS_TRANSPORT_ASK_READ_FILE), platform::FileNameOf(m_path));
    CString where;
    where.Format(TransportText(IDS_TRANSPORT_ASK_NODE), scannedName, comPort, node);
    question += where + TransportText(IDS_TRANSPORT_ASK_ALARM);
    if (Ask(question, MB_OKCANCEL) != IDOK) return false;
    // A controller that no longer matches the scanned name ends the run before any read.
    if (!CheckSameController(OwnManager(), node, scannedName)) return false;
    return Finish(OwnManager(), TransportReadAlarms(OwnManager(), node));
}

bool CDlgTransportAlarmV2::Finish(CDataManager& manager, bool good)
{
    if (good) {
        CString text = TransportText(IDS_CD_ALM_SAVED);
        // A file is saved even when no records were read, and the message then adds the
        // empty-history note.
        if (m_recordCount == 0) text += TransportText(IDS_TRANSPORT_ALARM_EMPTY);
        Show(text, MB_OK | MB_ICONINFORMATION);
        return true;
    }
    // Only a failed file write reports the path; every other failure, including a time-out, is
    // shown as a link error through the manager.
    if (m_failure == Failure::Save) {
        CString text;
        text.Format(TransportText(IDS_TRANSPORT_FILE_NOT_WRITTEN), m_path);
        Show(text, MB_OK | MB_ICONSTOP);
    } else {
        ShowLinkError(manager, IDS_SAVE_FAILED);
    }
    return false;
}

bool CDlgTransportAlarmV2::TransportReadAlarms(CDataManager& manager, int node)
{
    // Link is assumed until the end, so any failure before the save is reported as a link error;
    // only a failed save changes it, and only full success clears it.
    m_failure = Failure::Link;
    m_recordCount = 0;
    auto wait = OpenProgress(IDS_TRANSPORT_READING_ALARM, true);
    ControllerDataStore store;
    ControllerDataSlot record;
    store.AllocControllerData(record);
    // The new record carries the node so the identity read addresses that controller, and the
    // queried position decimals are stored in it before the history is turned into text.
    SetNodeNumber(*record->FirstParamSet(), node);
    bool good = manager.ReadControllerIdentity(*record, FALSE, FALSE) != FALSE;
    int decimals = 0;
    if (good) good = QueryParameter(manager.GetLink(), manager.GetProtocol(), node, kParamPositionDecimals, decimals) != FALSE;
    if (good) {
        SetPositionDecimals(*record->FirstParamSet(), decimals);
        CCommManager* link = manager.GetLink();
        CControllerProtocol* protocol = manager.GetProtocol();
        // Queries one record by index and treats a failure as a time-out only when the protocol's
        // last error text is exactly kTimeOut.
        const AlarmHistoryRead read = ReadAlarmHistoryText(*record, [&](int index, AlarmRecord& out) {
            if (QueryRecord(link, protocol, node, index, out)) return AlarmQuery::Ok;
            return protocol->GetLastErrorText() == kTimeOut ? AlarmQuery::TimedOut : AlarmQuery::Failed;
        });
        m_recordCount = read.recordCount;
        // A time-out leaves no text: nothing is saved and one message says why.
        good = !read.timedOut && !read.text.IsEmpty();
        // The file is written only after a complete read that produced text.
        if (good && !SaveAlarmHistoryFile(m_path, read.text)) {
            good = false;
            m_failure = Failure::Save;
        }
    }
    if (good) m_failure = Failure::None;
    // Nothing returns between opening the progress window and here, so it is closed on every path.
    if (wait) wait->DestroyWindow();
    return good;
}
