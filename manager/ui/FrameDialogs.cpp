/*
 * Each function here builds one modal dialog on the stack, gives it the window's data, preset
 * connection or settings, runs it and reports the outcome as a bool or a number. The transport
 * dialogs share RunPreset for their port and address. Functions that need a session's data return
 * early, without a dialog, when the session has none.
 */
#include "manager/ui/FrameDialogs.h"

#include "manager/core/DataManager.h"
#include "manager/dialogs/DataAddNewDlg.h"
#include "manager/dialogs/DlgAlarm.h"
#include "manager/dialogs/DlgLauncher.h"
#include "manager/dialogs/DlgSerialConnect.h"
#include "manager/dialogs/DlgTransportAlarmV2.h"
#include "manager/dialogs/DlgTransportEditdatareadV2.h"
#include "manager/dialogs/DlgTransportGenerationV2.h"
#include "manager/dialogs/DlgTransportGlobalCommandV2.h"
#include "manager/dialogs/DlgTransportV2.h"
#include "manager/dialogs/PropertySheetOption.h"
#include "manager/session/ControllerSession.h"
#include "resources/manager/transport_ids.h"

bool RunAddNewWizard(CWnd* parent, const CString& proposedName, ControllerData& data, CString& chosenName)
{
    CDataAddNewDlg wizard(parent);
    wizard.SetInitialData(proposedName, &data);
    // On cancel chosenName keeps its old value.
    if (wizard.DoModal() != IDOK) return false;
    chosenName = wizard.GetDataName();
    return true;
}

namespace {

// Works for any dialog that has SetComPort and SetAddress; the DoModal result is ignored.
template <class Dialog>
void RunPreset(Dialog& dlg, const TransportPreset& preset)
{
    dlg.SetComPort(preset.comPort);
    dlg.SetAddress(preset.address);
    dlg.DoModal();
}

}  // namespace

void RunTransportDialog(TransportCommand command, CWnd* parent, const TransportPreset& preset)
{
    // A command not listed in the switch opens nothing.
    switch (command) {
    case TransportCommand::ReadToFile:
    case TransportCommand::WriteToController: {
        CDlgTransportV2 dlg(parent);
        // Reading to a file and writing to a controller use the same dialog; only the mode
        // differs.
        dlg.SetMode(command == TransportCommand::ReadToFile ? CDlgTransportV2::kToFile : CDlgTransportV2::kToController);
        RunPreset(dlg, preset);
        return;
    }
    case TransportCommand::Alarm: {
        CDlgTransportAlarmV2 dlg(parent);
        RunPreset(dlg, preset);
        return;
    }
    case TransportCommand::GlobalCommand: {
        CDlgTransportGlobalCommandV2 dlg(parent);
        RunPreset(dlg, preset);
        return;
    }
    case TransportCommand::Generation: {
        CDlgTransportGenerationV2 dlg(parent);
        RunPreset(dlg, preset);
        return;
    }
    }
}

void RunWindowDataTransport(CWnd* parent, CControllerSession& session)
{
    // A window without data opens no dialog.
    const ControllerData* data = session.CurrentData();
    if (!data) return;
    CDlgTransportV2 dlg(parent);
    dlg.SetMode(CDlgTransportV2::kToController);
    dlg.SetProjectData(data);
    dlg.SetPath(session.DisplayName());
    dlg.DoModal();
}

bool RunEditDataRead(CWnd* parent, CControllerSession& session)
{
    ControllerData* record = session.CurrentData();
    if (!record) return false;
    CDlgTransportEditdatareadV2 dlg(parent);
    dlg.SetRecord(record);
    dlg.SetDataName(session.DisplayName());
    // Only OK counts as the record having taken the read.
    return dlg.DoModal() == IDOK;
}

void RunAlarmFileDialog(CWnd* parent, const CString& path)
{
    CDlgAlarm dlg(parent);
    dlg.LoadAlarmFile(path);
    dlg.DoModal();
}

void RunOptionSheet(CWnd* parent, const CManagerSettings& settings)
{
    CPropertySheetOption sheet(IDS_OPTIONS_CAPTION, settings, parent);
    sheet.DoModal();
}

void RunLauncher(CWnd* parent, const CManagerSettings& settings, bool atStart)
{
    // atStart picks the startup layout, otherwise the short one.
    CDlgLauncher launcher(atStart ? CDlgLauncher::kStartupLayout : CDlgLauncher::kShortLayout, settings, parent);
    launcher.DoModal();
}

int ScanAndChooseNode(CWnd* parent, CControllerSession& session)
{
    CDataManager& manager = session.DataManager();
    // A failed scan returns 0, the same value as a cancelled choice, so callers cannot tell them
    // apart. The scan gets the parent's handle, or a null handle when there is no parent.
    if (!manager.ScanNetwork(session.Kind(), parent ? parent->GetSafeHwnd() : HWND())) return 0;
    // The window's own node is passed along with the scan results.
    return ChooseScannedNode(parent, manager, session.Kind(), session.Node());
}
