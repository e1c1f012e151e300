/*
 * Implements the transport dialog that copies a controller's data set between a controller and a
 * data file or an open window's data. The base dialog picks the connection, and this class
 * supplies captions, path checks and two run paths. RunOnOpenConnection borrows an open window's
 * link. RunOnFreeNode uses the dialog's own data manager. Both paths run the write checks in
 * TransportConfirm, ask the user, then call RunOperation. RunOperation records in m_failure why a
 * run failed, so ShowFailure can name the real cause. The two free path helpers stop a read from
 * overwriting a file that an open offline window shows.
 */
#include "manager/dialogs/DlgTransportV2.h"

#include "manager/app/FilePathRules.h"
#include "manager/core/ControllerCommands.h"
#include "manager/core/SystemHelpers.h"
#include "manager/dialogs/TransportHost.h"
#include "manager/widgets/ProgressWaitWnd.h"
#include "resources/manager/resource_ids.h"
#include "resources/manager/transport_ids.h"

#include "comm/CommManager.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/ui/FileDialog.h"

#include <filesystem>
#include <system_error>

namespace {

// K80 value for which WriteNote adds the field-bus text to the write question.
constexpr int kK80FieldBus = 2;

// Normalises the path through the platform first and hands it to std::filesystem as UTF-8, so
// weakly_canonical sees the same spelling the platform uses.
std::filesystem::path FsPath(const CString& path)
{
    return std::filesystem::path(platform::NormalizePath(path).ToUtf8());
}

// Used in question texts. A path whose file name comes back empty is shown whole.
CString FileTitleOrPath(const CString& path)
{
    const CString title = platform::FileNameOf(path);
    return title.IsEmpty() ? path : title;
}

}  // namespace

// An empty path never matches, not even another empty one. weakly_canonical resolves only the part
// that exists and keeps the rest as written, so a file not yet created can still match an open
// window's path. If either call reports an error, the comparison falls back to exact string
// equality.
bool IsSameFilePath(const CString& a, const CString& b)
{
    if (a.IsEmpty() || b.IsEmpty()) return false;
    std::error_code error;
    const std::filesystem::path first = std::filesystem::weakly_canonical(FsPath(a), error);
    if (error) return a == b;
    const std::filesystem::path second = std::filesystem::weakly_canonical(FsPath(b), error);
    if (error) return a == b;
    return first == second;
}

// Only entries of kind kOpenWindowOffline count. A host without a window registry means no file is
// open.
bool IsFileOpenInWindow(const CString& path)
{
    const COpenWindowRegistry* windows = GetTransportHost().GetOpenWindows();
    if (windows == nullptr) return false;
    for (const OpenWindowEntry& entry : windows->Entries())
        if (entry.kind == kOpenWindowOffline && IsSameFilePath(entry.name, path)) return true;
    return false;
}

CDlgTransportV2::CDlgTransportV2(CWnd* pParent) : CDlgTransportBase(pParent) {}

// A read always gets the read caption. A write's caption depends on whether window data is the
// source.
UINT CDlgTransportV2::CaptionId() const
{
    if (m_mode == kToFile) return IDS_TRANSPORT_READ_CAPTION;
    return m_project ? IDS_TRANSPORT_PROJECT_CAPTION : IDS_TRANSPORT_WRITE_CAPTION;
}

UINT CDlgTransportV2::PathLabelId() const
{
    return m_mode == kToFile ? IDS_TRANSPORT_FILE_LABEL : IDS_TRANSPORT_WRITE_LABEL;
}

std::vector<ConnectionTreeItem> CDlgTransportV2::BuildTree()
{
    // Reading a window's data into a file uses a tree built from the preset port and address
    // instead of the base class's tree.
    if (m_mode == kToFile && m_project) return BuildPresetConnectionTree(m_comPort, m_address);
    return CDlgTransportBase::BuildTree();
}

// Reads into a file are rejected when the target is an open window's file. Writes always pass this
// check.
bool CDlgTransportV2::CheckPath()
{
    // The file about to be written may be typed as well as browsed: it must
    // not be the file of an open window, whatever its spelling.
    if (m_mode == kToFile && IsFileOpenInWindow(m_path)) {
        Show(IDS_TRANSPORT_FILE_IN_WINDOW, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void CDlgTransportV2::OnBrowse()
{
    const CString extension = DefaultExtension(IDS_DATA_FILE_EXTENSION);
    CString filter;
    filter.Format(TransportText(IDS_DATA_FILE_FILTER), extension, extension);
    // A save dialog when reading into a file (with an overwrite prompt), an open dialog when
    // writing. The file-must-exist flag is set in both modes.
    const DWORD flags = (m_mode == kToFile ? OFN_OVERWRITEPROMPT : 0) | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                        OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    CFileDialog dialog(m_mode == kToFile ? FALSE : TRUE, extension, PathText(), flags, filter, nullptr);
    if (dialog.DoModal() != IDOK) return;
    const CString path = dialog.GetPathName();
    // A rejected path shows the path-too-long message and leaves the current path text unchanged.
    if (!IsAcceptedFilePath(path, IDS_DATA_FILE_EXTENSION)) {
        Show(IDS_PATH_TOO_LONG, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (m_mode == kToFile && IsFileOpenInWindow(path)) {
        Show(IDS_TRANSPORT_FILE_IN_WINDOW, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    SetDlgItemText(IDC_TRANSPORT_PATH, path);
}

// For example, k80 == 2 gives the base note plus a newline and the field-bus text. Any other value
// gives the base note alone.
CString CDlgTransportV2::WriteNote(int k80) const
{
    CString note = TransportText(IDS_ASK_WRITE_NOTE);
    if (k80 == kK80FieldBus) note += u"\n" + TransportText(IDS_ASK_WRITE_FIELD_BUS);
    return note;
}

// The port argument is unused. The link and node come from the frame's window. The controller
// name, robot name and parameter 20 are queried only for writes. For reads they stay empty and 0,
// and TransportConfirm returns at once.
bool CDlgTransportV2::RunOnOpenConnection(CWnd* frame, int)
{
    CDataManager* manager = nullptr;
    int node = 0;
    if (!BorrowLink(frame, manager, node)) {
        Show(IDS_CD_NO_ANSWER, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    CString controller;
    CString robot;
    int mode = 0;
    if (m_mode == kToController) {
        manager->GetLink()->AttatchWnd(manager->GetSafeHwnd());
        if (!QueryControllerName(manager->GetLink(), manager->GetProtocol(), node, controller) ||
            !QueryRobotName(manager->GetLink(), manager->GetProtocol(), node, robot) ||
            !QueryParameter(manager->GetLink(), manager->GetProtocol(), node, 20, mode)) {
            Show(IDS_CD_NO_ANSWER, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    int k80 = 0;
    if (!TransportConfirm(controller, robot, mode, k80)) return false;
    CString question = TransportText(IDS_TRANSPORT_ASK_WINDOW);
    if (m_mode == kToController) question += WriteNote(k80);
    // Only reads get the question icon.
    if (Ask(question, MB_OKCANCEL | (m_mode == kToFile ? MB_ICONQUESTION : 0)) != IDOK) return false;

    // Only a write re-checks, after the user's answer, that the node still holds the same
    // controller.
    if (m_mode == kToController && !CheckSameController(*manager, node, controller)) return false;
    if (!RunOperation(*manager, node)) {
        ShowFailure(*manager);
        return false;
    }
    // After a write the frame is asked to re-read the controller. A nonzero answer means the data
    // were written but the window does not show them, and that is reported as a failure.
    if (m_mode == kToController) {
        // The window shows what the controller now holds.
        if (::SendMessage(frame->GetSafeHwnd(), UM_READFROMCONTROLLER, GetSafeHwnd().ToWParam(), 0) != 0) {
            Show(IDS_TRANSPORT_WRITTEN_NOT_SHOWN, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    CString done = TransportText(IDS_TRANSPORT_DONE);
    // The restart note is added only after a write, and only when the manager reports that one is
    // needed.
    if (m_mode == kToController && manager->NeedsRestart()) done += TransportText(IDS_WRITE_RESTART);
    Show(done, MB_OK | MB_ICONINFORMATION);
    return true;
}

// The name found by the scan stands in for the controller-name query. The robot name and parameter
// 20 are queried in both modes. The question is built in this order: the file, then the scanned
// name with its port and node, then the direction, then the write note for writes.
// CheckSameController runs for reads too on this path.
bool CDlgTransportV2::RunOnFreeNode(int comPort, int node, const CString& scannedName)
{
    CDataManager& manager = OwnManager();
    CString robot;
    int mode = 0;
    if (!QueryRobotName(manager.GetLink(), manager.GetProtocol(), node, robot) ||
        !QueryParameter(manager.GetLink(), manager.GetProtocol(), node, 20, mode)) {
        Show(IDS_CD_NO_ANSWER, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    int k80 = 0;
    if (!TransportConfirm(scannedName, robot, mode, k80)) return false;

    CString question;
    question.Format(TransportText(m_mode == kToFile ? IDS_TRANSPORT_ASK_READ_FILE : IDS_TRANSPORT_ASK_WRITE_FILE),
                    FileTitleOrPath(m_path));
    CString where;
    where.Format(TransportText(IDS_TRANSPORT_ASK_NODE), scannedName, comPort, node);
    question += where;
    question += TransportText(m_mode == kToFile ? IDS_TRANSPORT_ASK_READ : IDS_TRANSPORT_ASK_WRITE);
    if (m_mode == kToController) question += WriteNote(k80);
    if (Ask(question, MB_OKCANCEL | (m_mode == kToFile ? MB_ICONQUESTION : 0)) != IDOK) return false;

    if (!CheckSameController(manager, node, scannedName)) return false;
    if (!RunOperation(manager, node)) {
        ShowFailure(manager);
        return false;
    }
    CString done = TransportText(IDS_TRANSPORT_DONE);
    if (m_mode == kToController && manager.NeedsRestart()) done += TransportText(IDS_WRITE_RESTART);
    Show(done, MB_OK | MB_ICONINFORMATION);
    return true;
}

bool CDlgTransportV2::RunOperation(CDataManager& manager, int node)
{
    // Reset before every run so a cause left from an earlier run never reaches ShowFailure.
    m_failure = Failure::None;
    return m_mode == kToFile ? TransportReadToFile(manager, node) : TransportWriteFromFile(manager, node);
}

// None and Link both fall through to the manager's link error. PartlyWritten joins the link error
// text with the partly-written note.
void CDlgTransportV2::ShowFailure(CDataManager& manager)
{
    CString text;
    switch (m_failure) {
    case Failure::FileWrite:
        text.Format(TransportText(IDS_TRANSPORT_FILE_NOT_WRITTEN), m_path);
        Show(text, MB_OK | MB_ICONSTOP);
        return;
    case Failure::FileRead:
        text.Format(TransportText(IDS_TRANSPORT_FILE_UNREADABLE), m_path);
        Show(text, MB_OK | MB_ICONSTOP);
        return;
    case Failure::PartlyWritten:
        manager.FormatLinkError(text, IDS_TRANSPORT_FAILED);
        text += TransportText(IDS_TRANSPORT_PARTLY_WRITTEN);
        Show(text, MB_OK | MB_ICONSTOP);
        return;
    default:
        ShowLinkError(manager, IDS_TRANSPORT_FAILED);
        return;
    }
}

// k80 is reset first, so reads report 0. Reads always go on. A write whose source cannot be read
// stops here. Each planned check is handled in order. A Stop check shows its message and ends the
// run. Any other check asks Yes/No, and any answer but Yes ends the run. The mode message is
// formatted with the check's code instead of its second text.
bool CDlgTransportV2::TransportConfirm(const CString& controller, const CString& robot, int mode, int& k80)
{
    k80 = 0;
    if (m_mode == kToFile) return true;
    CString dataController;
    CString dataRobot;
    bool readable = true;
    TransportReadSourceSummary(dataController, dataRobot, k80, readable);
    if (!readable) {
        CString text;
        text.Format(TransportText(IDS_TRANSPORT_FILE_UNREADABLE), m_path);
        Show(text, MB_OK | MB_ICONSTOP);
        return false;
    }
    for (const WriteCheck& check : PlanWriteChecks(dataController, dataRobot, controller, robot, mode, m_pairs)) {
        CString text;
        if (check.messageId == IDS_TRANSPORT_MODE) text.Format(TransportText(check.messageId), check.first, check.code);
        else text.Format(TransportText(check.messageId), check.first, check.second);
        if (check.kind == WriteCheck::Kind::Stop) {
            Show(text, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        if (Ask(text, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    }
    return true;
}

// Window data are summarised without reading a file, and readable stays true. K80 comes from the
// first parameter set, or is 0 without one. When the file cannot be read, all outputs are cleared
// and readable goes false. Missing identity texts give one warning that lists each missing part on
// its own line. The values are still returned with true, so the warning alone never stops the
// write.
bool CDlgTransportV2::TransportReadSourceSummary(CString& controller, CString& robot, int& k80, bool& readable)
{
    readable = true;
    if (m_project) {
        controller = m_project->controller;
        robot = m_project->robot;
        const RobotParameterSet* set = m_project->FirstParamSet();
        k80 = set ? set->K(80) : 0;
        return true;
    }
    ControllerDataStore store;
    ControllerDataSlot record;
    store.AllocControllerData(record);
    if (!store.ReadControllerDataFile(m_path.GetString(), *record, true, false, true)) {
        readable = false;
        controller.Empty();
        robot.Empty();
        k80 = 0;
        return false;
    }
    const CString missingController = record->controller.IsEmpty() ? TransportText(IDS_DM_MISSING_CONTROLLER) : CString();
    const CString missingRobot = record->robot.IsEmpty() ? TransportText(IDS_DM_MISSING_ROBOT) : CString();
    const CString missingInterface =
        record->interfaceText.IsEmpty() ? TransportText(IDS_DM_MISSING_INTERFACE) : CString();
    if (!missingController.IsEmpty() || !missingRobot.IsEmpty() || !missingInterface.IsEmpty()) {
        CString text = TransportText(IDS_DM_FILE_INCOMPLETE);
        for (const CString& part : {missingController, missingRobot, missingInterface})
            if (!part.IsEmpty()) text += u"\n" + part;
        Show(text, MB_OK | MB_ICONEXCLAMATION);
    }
    controller = record->controller;
    robot = record->robot;
    const RobotParameterSet* set = record->FirstParamSet();
    k80 = set ? set->K(80) : 0;
    return true;
}

bool CDlgTransportV2::TransportReadToFile(CDataManager& manager, int node)
{
    auto wait = OpenProgress(IDS_TRANSPORT_READING, true);
    ControllerDataStore store;
    ControllerDataSlot record;
    store.AllocControllerData(record);
    bool good = false;
    // Window data are copied instead of read over the link. Otherwise the node number is set in
    // the fresh record first, so the identity read addresses the chosen node.
    if (m_project) {
        good = CopyControllerData(record.get(), m_project);
    } else {
        SetNodeNumber(*record->FirstParamSet(), node);
        good = manager.ReadControllerIdentity(*record, TRUE, TRUE) != FALSE;
    }
    // Separates a link failure from a file that could not be written. The progress window is
    // closed on every path before the return.
    if (!good) {
        m_failure = Failure::Link;
    } else if (!store.WriteControllerDataFile(m_path.GetString(), *record, true, true, true)) {
        m_failure = Failure::FileWrite;
        good = false;
    }
    if (wait) wait->DestroyWindow();
    return good;
}

// The controller's current data are read first, and a failure there counts as a link failure.
// Those values seed the target before the file or window data are loaded. A failure during the
// write itself is reported as partly written.
bool CDlgTransportV2::TransportWriteFromFile(CDataManager& manager, int node)
{
    auto wait = OpenProgress(IDS_TRANSPORT_WRITING, false);
    ControllerDataStore store;
    ControllerDataSlot target;
    ControllerDataSlot current;
    store.AllocControllerData(target);
    store.AllocControllerData(current);
    SetNodeNumber(*current->FirstParamSet(), node);
    bool good = manager.ReadControllerIdentity(*current, TRUE, TRUE) != FALSE;
    if (!good) {
        m_failure = Failure::Link;
    } else {
        // Parameters the file does not list keep the controller's values.
        target->FirstParamSet()->values = current->FirstParamSet()->values;
        if (m_project) {
            good = CopyControllerData(target.get(), m_project);
            if (!good) m_failure = Failure::FileRead;
        } else if (!store.ReadControllerDataFile(m_path.GetString(), *target, true, true, true)) {
            good = false;
            m_failure = Failure::FileRead;
        }
        // The data address the node chosen, whatever node the file was read from.
        if (good) SetNodeNumber(*target->FirstParamSet(), node);
        if (good && !manager.WriteControllerData(*target, *current, TRUE)) {
            good = false;
            m_failure = Failure::PartlyWritten;
        }
    }
    if (wait) wait->DestroyWindow();
    return good;
}
