/*
 * Writes new data into a connected controller. Both roads end in Generate: it queries the robot
 * name and parameter 20, builds a fresh m_record holding the controller and robot names, and lets
 * the wizard complete it. It then asks, checks the controller name again and writes. m_record
 * exists only during Generate. m_partlyWritten is set by TransportGenerationWrite and read by the
 * failure message.
 */
#include "manager/dialogs/DlgTransportGenerationV2.h"

#include "controller/LibraryBindings.h"
#include "manager/core/ControllerCommands.h"
#include "manager/dialogs/DataAddNewDlg.h"
#include "manager/widgets/ProgressWaitWnd.h"
#include "resources/manager/resource_ids.h"
#include "resources/manager/transport_ids.h"

#include "comm/CommManager.h"
#include "platform/core/MessageBox.h"

CDlgTransportGenerationV2::CDlgTransportGenerationV2(CWnd* pParent) : CDlgTransportBase(pParent) {}

UINT CDlgTransportGenerationV2::CaptionId() const { return IDS_TRANSPORT_GENERATION_CAPTION; }

bool CDlgTransportGenerationV2::CompleteWithWizard(ControllerData& record)
{
    CDataAddNewDlg wizard(nullptr);
    wizard.SetInitialData(CString(), &record);
    wizard.SetGenerationMode(true);
    return wizard.DoModal() == IDOK;
}

bool CDlgTransportGenerationV2::RunOnOpenConnection(CWnd* frame, int comPort)
{
    CDataManager* manager = nullptr;
    int node = 0;
    // Unlike BorrowAndIdentify, a refused borrow here shows the no-answer message.
    if (!BorrowLink(frame, manager, node)) {
        Show(IDS_CD_NO_ANSWER, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    manager->GetLink()->AttatchWnd(manager->GetSafeHwnd());
    CString controller;
    if (!ReadControllerName(*manager, node, controller)) return false;
    return Generate(*manager, node, comPort, controller, frame);
}

bool CDlgTransportGenerationV2::RunOnFreeNode(int comPort, int node, const CString& scannedName)
{
    // The free road uses the scanned name and passes no window, so nothing is asked to re-read
    // afterwards.
    return Generate(OwnManager(), node, comPort, scannedName, nullptr);
}

bool CDlgTransportGenerationV2::Generate(CDataManager& manager, int node, int comPort, const CString& controller,
                                         CWnd* frame)
{
    CString robot;
    int mode = 0;
    // Both answers are needed; parameter 20 becomes the mode that TransportGenerationConfirm
    // checks.
    if (!QueryRobotName(manager.GetLink(), manager.GetProtocol(), node, robot) ||
        !QueryParameter(manager.GetLink(), manager.GetProtocol(), node, 20, mode)) {
        Show(IDS_CD_NO_ANSWER, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    ControllerDataStore store;
    // Any record from an earlier run is dropped before a fresh one is allocated.
    m_record.reset();
    store.AllocControllerData(m_record);
    m_record->controller = controller;
    m_record->robot = robot;
    bool done = false;
    // The order matters: a cancelled wizard ends silently, the questions come next, and the name
    // is read again just before writing.
    if (CompleteWithWizard(*m_record) &&
        TransportGenerationConfirm(comPort, controller, robot, mode, node) &&
        CheckSameController(manager, node, controller)) {
        done = TransportGenerationWrite(manager, node);
        // A non-zero answer from the window means the data were written but not re-read. The run
        // then counts as failed, and the dialog stays open.
        if (done && frame != nullptr &&
            ::SendMessage(frame->GetSafeHwnd(), UM_READFROMCONTROLLER, GetSafeHwnd().ToWParam(), 0) != 0) {
            Show(IDS_TRANSPORT_WRITTEN_NOT_SHOWN, MB_OK | MB_ICONEXCLAMATION);
            done = false;
        } else if (done) {
            CString text = TransportText(IDS_TRANSPORT_DONE);
            if (manager.NeedsRestart()) text += TransportText(IDS_WRITE_RESTART);
            Show(text, MB_OK | MB_ICONINFORMATION);
        } else {
            CString text;
            manager.FormatLinkError(text, IDS_TRANSPORT_FAILED);
            // The partly-written note is added only when the data write itself failed.
            if (m_partlyWritten) text += TransportText(IDS_TRANSPORT_PARTLY_WRITTEN);
            Show(text, MB_OK | MB_ICONSTOP);
        }
    }
    // The record is dropped on every path out.
    m_record.reset();
    return done;
}

bool CDlgTransportGenerationV2::TransportGenerationConfirm(int comPort, const CString& controller,
                                                           const CString& robot, int mode, int node)
{
    CString text;
    // A different controller refuses outright, while a different robot only asks.
    if (m_record->controller != controller) {
        text.Format(TransportText(IDS_TRANSPORT_OTHER_CONTROLLER), m_record->controller, controller);
        Show(text, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (m_record->robot != robot) {
        text.Format(TransportText(IDS_TRANSPORT_OTHER_ROBOT), m_record->robot, robot);
        if (Ask(text, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    }
    // Only the low two bits count. Mode 6 gives 6 & 3 = 2 and asks nothing; mode 1 gives 1, so the
    // user is asked.
    if ((mode & 0x3) != 2) {
        text.Format(TransportText(IDS_TRANSPORT_MODE), ModeNameOfCode(mode), mode);
        if (Ask(text, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    }
    text.Format(TransportText(IDS_TRANSPORT_ASK_NODE), controller, comPort, node);
    text += TransportText(IDS_TRANSPORT_ASK_GENERATE) + TransportText(IDS_ASK_WRITE_NOTE);
    return Ask(text, MB_OKCANCEL) == IDOK;
}

bool CDlgTransportGenerationV2::TransportGenerationWrite(CDataManager& manager, int node)
{
    // Reset for each write, so only this write's failure sets it.
    m_partlyWritten = false;
    auto wait = OpenProgress(IDS_TRANSPORT_WRITING, false);
    ControllerDataStore store;
    ControllerDataSlot current;
    store.AllocControllerData(current);
    SetNodeNumber(*current->FirstParamSet(), node);
    // The controller's current data are read first; they supply the settings that are kept.
    bool good = manager.ReadControllerIdentity(*current, TRUE, TRUE) != FALSE;
    if (good) {
        SetNodeNumber(*m_record->FirstParamSet(), node);
        // Default communication data are written only when KeepControllerNetworkSettings returns
        // true. A failure there is not reported as partly written.
        if (KeepControllerNetworkSettings(*m_record, *current)) good = manager.WriteDefaultComData(node) != FALSE;
        if (good && !manager.WriteControllerData(*m_record, *current, TRUE)) {
            good = false;
            m_partlyWritten = true;
        }
    }
    if (wait) wait->DestroyWindow();
    return good;
}
