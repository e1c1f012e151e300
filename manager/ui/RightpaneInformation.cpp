/*
 * Fills the information pane from the window's controller data. OnInitDialog hides the boxes that
 * do not apply to an offline window or an "LB" controller, builds the hidden two-column print grid
 * and calls RefreshPane. RefreshPane writes each box from the data and its first parameter set,
 * then copies the label and value pairs into the print grid; Print and PrintPreview refill that
 * grid before use. The user-name button opens a dialog on the data manager's link with polling
 * paused, then either takes back what the controller holds or keeps the typed name as an edit of
 * the data.
 */
#include "manager/ui/RightpaneInformation.h"

#include "manager/core/DataManager.h"
#include "controller/NumberText.h"
#include "manager/core/ParamDef.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/QuorvaneApp.h"
#include "manager/widgets/GridPrintLayout.h"
#include "resources/manager/resource_ids.h"
#include "tools/dialogs/UserSpecdNameDlg.h"

#include <array>
#include <utility>

BEGIN_MESSAGE_MAP(CRightpaneInformation, CPaneDialog)
    ON_BN_CLICKED(IDC_PANE_USER_NAME_BUTTON, &CRightpaneInformation::OnUserName)
END_MESSAGE_MAP()

namespace {
// Parameter numbers whose choice texts fill the boxes from IDC_INFO_EXTRA_FIRST + 2 on, in this
// order. k() reads each one by its number, while the definition table is looked up one lower: 14
// reads table row 13.
constexpr std::array<int, 4> kChoiceParams = {14, 66, 15, 74};
// Value boxes in the order of the print table.
constexpr std::array<std::pair<int, int>, 10> kBoxes = {{{IDC_INFO_LABEL_CONT, IDC_INFO_CONT},
                                                         {IDC_INFO_LABEL_USER, IDC_INFO_USER},
                                                         {IDC_INFO_LABEL_IF, IDC_INFO_IF},
                                                         {IDC_INFO_LABEL_VER, IDC_INFO_VER},
                                                         {IDC_INFO_LABEL_UNIT, IDC_INFO_UNIT},
                                                         {IDC_INFO_LABEL_NODE, IDC_INFO_NODE},
                                                         {IDC_INFO_LABEL_ROBOT, IDC_INFO_ROBOT},
                                                         {IDC_INFO_LABEL_STROKE, IDC_INFO_STROKE},
                                                         {IDC_INFO_LABEL_SPEED, IDC_INFO_SPEED},
                                                         {IDC_INFO_LABEL_LOAD, IDC_INFO_LOAD}}};
}  // namespace

CRightpaneInformation::CRightpaneInformation() : CPaneDialog(IDD_PANE_INFORMATION, nullptr) {}

// Returns empty for a missing table or an index outside 0 to kParamCount - 1. Otherwise it returns
// the definition's text for the value, or the value in decimal when the definition has none, so a
// value 7 with no choice reads "7".
CString CRightpaneInformation::ChoiceText(const ParamDefTable* table, int index, std::int32_t value)
{
    if (!table || index < 0 || index >= kParamCount) return CString();
    if (CString choice = (*table)[static_cast<size_t>(index)].ChoiceText(value); !choice.IsEmpty()) return choice;
    CString text;
    text.Format(u"%d", value);
    return text;
}

BOOL CRightpaneInformation::OnInitDialog()
{
    CPaneDialog::OnInitDialog();
    // A pane rebuilt on a new window starts unlocked; only Lock sets the flag again.
    m_locked = false;
    // The node number and the user-name button need a connected controller, so an offline window
    // hides them.
    const bool offline = IsOffline();
    for (int id : {IDC_INFO_LABEL_NODE, IDC_INFO_NODE, IDC_PANE_USER_NAME_BUTTON})
        if (CWnd* item = GetDlgItem(id)) item->ShowWindow(offline ? SW_HIDE : SW_SHOW);
    // For an "LB" controller the unit box and the further listed controls are hidden, and
    // FillPrintGrid then leaves the unit row out while the pane is visible.
    if (m_pData && m_pData->controller.Find(u"LB") >= 0) {
        for (int id : {IDC_INFO_LABEL_UNIT, IDC_INFO_UNIT, 1350, 1340, 1351, 1341, 1354, 1344, 1355, 1345})
            if (CWnd* item = GetDlgItem(id)) item->ShowWindow(SW_HIDE);
    }
    // Created without WS_VISIBLE, the grid serves only as the printed table: a label column 160
    // wide, a value column 320 wide, and no fixed rows or columns.
    m_print.Create(CRect(0, 0, 10, 10), this, IDC_PANE_PRINT_GRID, nullptr, WS_CHILD);
    m_print.SetCols(2);
    m_print.SetFixedRows(0);
    m_print.SetFixedCols(0);
    m_print.SetColWidth(0, 160);
    m_print.SetColWidth(1, 320);
    RefreshPane();
    return TRUE;
}

void CRightpaneInformation::RefreshPane()
{
    // Nothing is shown before the data is attached and the dialog exists. Without a parameter set
    // every k() reads 0, so the numbers show as zero.
    if (!m_pData || !::IsWindow(GetSafeHwnd())) return;
    const RobotParameterSet* set = m_pData->FirstParamSet();
    auto k = [&](int n) { return set ? set->K(n) : 0; };
    SetDlgItemText(IDC_INFO_CONT, m_pData->controller.GetString());
    SetDlgItemText(IDC_INFO_USER, m_pData->user.GetString());
    SetDlgItemText(IDC_INFO_ROBOT, m_pData->robot.GetString());
    SetDlgItemText(IDC_INFO_IF, m_pData->interfaceText.GetString());
    SetDlgItemText(IDC_INFO_VER, m_pData->version.GetString());
    // Stroke, speed and load below are K43, K44 and K47, shown with 3, 2 and 0 decimals and their
    // units; the unit text falls back to the normal text when there is no set.
    SetDlgItemText(IDC_INFO_UNIT, LoadFrameText(set && PhysicalSpeedUnits(*set) ? IDS_INFO_UNIT_FINE : IDS_INFO_UNIT_NORMAL).GetString());
    SetDlgItemText(IDC_INFO_STROKE, (FormatFixedDecimals(k(43), 3) + u" mm").GetString());
    SetDlgItemText(IDC_INFO_SPEED, (FormatFixedDecimals(k(44), 2) + u" mm/s").GetString());
    SetDlgItemText(IDC_INFO_LOAD, (FormatFixedDecimals(k(47), 0) + u" kg").GetString());
    SetDlgItemText(IDC_INFO_NODE, FormatFixedDecimals(k(kParamNode), 0).GetString());
    // K71 bit 1, the simulator's acceleration optimisation; this pane's texts name it the origin side.
    SetDlgItemText(IDC_INFO_EXTRA_FIRST, LoadFrameText(set && AccelerationOptimised(*set) ? IDS_ACCEL_OPTIMISED : IDS_ACCEL_NOT_OPTIMISED).GetString());
    // The stored value as it is: a value out of range is seen here, not hidden.
    SetDlgItemText(IDC_INFO_EXTRA_FIRST + 1, FormatFixedDecimals(k(kParamPositionDecimals), 0).GetString());
    const CQuorvaneApp* app = GetQuorvaneApp();
    // The definition table follows the model as in the parameter pane: table 1 for an "LB"
    // controller, 0 otherwise. Without the application object the choice boxes come out empty.
    const ParamDefTable* table = app ? app->ParamTable(m_pData->controller.Find(u"LB") >= 0 ? 1 : 0) : nullptr;
    for (size_t i = 0; i < kChoiceParams.size(); ++i)
        SetDlgItemText(IDC_INFO_EXTRA_FIRST + 2 + static_cast<int>(i),
                       ChoiceText(table, kChoiceParams[i] - 1, k(kChoiceParams[i])).GetString());
    // The print grid is filled last, so it copies the texts just written.
    FillPrintGrid();
}

void CRightpaneInformation::FillPrintGrid()
{
    if (!::IsWindow(m_print.GetSafeHwnd())) return;
    // The rows are the ten fixed boxes followed by the six extra boxes, each paired with its label
    // at the same offset.
    std::vector<std::pair<int, int>> rows(kBoxes.begin(), kBoxes.end());
    for (int i = 0; i < 6; ++i) rows.emplace_back(IDC_INFO_EXTRA_LABEL_FIRST + i, IDC_INFO_EXTRA_FIRST + i);
    // Emptying the grid and growing it one row at a time keeps its row count equal to the rows
    // written.
    m_print.SetRows(0);
    int row = 0;
    for (const auto& [label, box] : rows) {
        CWnd* item = GetDlgItem(box);
        // A hidden box is skipped only while the pane itself is visible, because a hidden pane
        // reports every child invisible; while the pane is hidden, every box that exists is
        // printed.
        if (!item || (!item->IsWindowVisible() && ::IsWindowVisible(GetSafeHwnd()))) continue;
        // The node row is dropped offline by the connection kind, which holds even when visibility
        // can't tell.
        if (IsOffline() && box == IDC_INFO_NODE) continue;
        m_print.SetRows(row + 1);
        CString labelText, value;
        GetDlgItemText(label, labelText);
        GetDlgItemText(box, value);
        m_print.SetCellText(row, 0, labelText.GetString());
        m_print.SetCellText(row, 1, value.GetString());
        ++row;
    }
}

void CRightpaneInformation::Print()
{
    // The grid is refilled before each print, so the table matches the boxes even if RefreshPane
    // has not run since they changed.
    FillPrintGrid();
    SetupGridPrintLayout(m_print);
    m_print.Print();
}

void CRightpaneInformation::PrintPreview()
{
    FillPrintGrid();
    SetupGridPrintLayout(m_print);
    m_print.PrintPreview();
}

void CRightpaneInformation::Lock(BOOL lock)
{
    // Locking also disables the user-name button, and OnUserName refuses to run while the flag is
    // set.
    m_locked = lock != FALSE;
    if (CWnd* button = GetDlgItem(IDC_PANE_USER_NAME_BUTTON)) button->EnableWindow(lock ? FALSE : TRUE);
}

void CRightpaneInformation::OnUserName()
{
    if (!m_pData || m_locked) return;
    CDataManager* manager = DataManagerOfWindow(this);
    CString name = m_pData->user;
    const RobotParameterSet* set = m_pData->FirstParamSet();
    // Node 1 is asked when there is no parameter set.
    const int node = set ? NodeNumber(*set) : 1;
    {
        // Polling stays paused for the whole exchange, dialog and read-back together, and resumes
        // when this scope ends.
        CPollingPause pause;
        {
            // Gone before the controller is asked: it gives the link back to
            // the window whose replies the question waits for.
            CUserSpecdNameDlg dlg(name, nullptr);
            if (manager) {
                dlg.SetCommMan(manager->GetLink());
                dlg.SetNodeNo(node);
            }
            dlg.DoModal();
        }
        // What the controller holds now is the name, whatever was typed; a
        // name handed back without reaching a controller is an edit of the
        // window's data, written with the next write and saved with the file.
        const bool readBack = manager && manager->TakeBackComData(TRUE);
        if (!readBack && name != m_pData->user) m_pData->user = name;
    }
    // The frame refreshes from the data first, then this pane rereads it.
    if (CFrameWnd* frame = AfxGetParentFrame(this)) frame->SendMessage(UM_REFRESH);
    RefreshPane();
}
