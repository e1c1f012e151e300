/*
 * Shows one group of the first parameter set in a CParameterGrid, below a description box.
 * CreateParamPane builds the grid from the model's definition table and loads the values against
 * the reference set. RefreshPane shows the group again for the current access level and selects
 * its first visible row, whose description fills the box. StoreValues and TakeValues copy only the
 * indexes the grid has rows for. Grid messages are passed on: edits go to the frame, descriptions
 * to the box and context menus to the pane's menu; the network button edits the addresses in a
 * dialog with polling paused.
 */
#include "manager/ui/RightpaneParameter.h"

#include "manager/dialogs/DialogHelpers.h"

#include "manager/core/DataManager.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/QuorvaneApp.h"
#include "manager/ui/WindowAids.h"
#include "manager/widgets/GridPrintLayout.h"
#include "platform/ui/DC.h"
#include "platform/ui/Edit.h"
#include "resources/manager/resource_ids.h"
#include "tools/dialogs/NetworkParameter.h"

BEGIN_MESSAGE_MAP(CRightpaneParameter, CPaneDialog)
    ON_MESSAGE(UM_CELLDESCRIPTION, &CRightpaneParameter::OnCellDescription)
    ON_MESSAGE(UM_ACCESSLEVELCHANGED, &CRightpaneParameter::OnAccessLevel)
    ON_MESSAGE(UM_PARAMETEREDITED, &CRightpaneParameter::OnParameterEdited)
    ON_MESSAGE(UM_GRIDCONTEXTMENU, &CRightpaneParameter::OnContextMenuMessage)
    ON_BN_CLICKED(IDC_PANE_NETWORK_BUTTON, &CRightpaneParameter::OnNetworkParameter)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CRightpaneParameter::CRightpaneParameter() : CPaneDialog(IDD_PANE_PARAMETER, nullptr) {}

int CRightpaneParameter::AccessLevel() const
{
    const CQuorvaneApp* app = GetQuorvaneApp();
    // Level 0 when there is no application object.
    return app ? app->GetAccessLevel() : 0;
}

BOOL CRightpaneParameter::OnInitDialog()
{
    CPaneDialog::OnInitDialog();
    SetDlgItemText(IDC_PANE_NETWORK_BUTTON, LoadFrameText(IDS_PANE_NETWORK).GetString());
    m_grid.Create(CRect(0, 0, 100, 100), this, IDC_PANE_PARAM_GRID);
    // Loaded once: the pane object outlives its windows.
    if (!m_accelerators) m_accelerators = LoadMainAccelerators();
    // The brush is created once per pane object and handed out by OnCtlColor on each request.
    if (!m_descriptionBrush.GetSafeHandle()) m_descriptionBrush.CreateSolidBrush(kDescriptionBack);
    return TRUE;
}

void CRightpaneParameter::OnPaint()
{
    CPaintDC dc(this);
    // Only the frame around the description box is painted here; the box's own background comes
    // from OnCtlColor.
    DrawPaneFrame(&dc, GetDlgItem(IDC_PANE_PARAM_DESCRIPTION), this, kDescriptionFrame);
}

HBRUSH CRightpaneParameter::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // The read-only description box asks as a static does: it stands on its
    // own light blue, inside the frame painted around it.
    if (pWnd && pWnd->GetDlgCtrlID() == IDC_PANE_PARAM_DESCRIPTION && m_descriptionBrush.GetSafeHandle()) {
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetBkColor(kDescriptionBack);
        return HBRUSH(m_descriptionBrush.GetSafeHandle());
    }
    // Every other control keeps the base pane's colours.
    return CPaneDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

BOOL CRightpaneParameter::CreateParamPane(CWnd* pParent, ControllerData* pData, const WORD* pConnectionKind,
                                          RobotParameterSet* pReference, BOOL option)
{
    // The reference set is kept before the pane is created, so TakeValues can update it.
    m_pReference = pReference;
    if (!CreatePane(IDD_PANE_PARAMETER, pParent, pData, pConnectionKind)) return FALSE;
    const CQuorvaneApp* app = GetQuorvaneApp();
    // An "LB" controller takes definition table 1, any other controller table 0.
    const bool pulseTrain = pData && pData->controller.Find(u"LB") >= 0;
    const ParamDefTable* table = app ? app->ParamTable(pulseTrain ? 1 : 0) : nullptr;
    // Values are loaded only when the grid could be laid out. Otherwise the pane still exists with
    // an empty grid and the call returns TRUE; only a failed CreatePane returns FALSE.
    if (pData && m_grid.LayoutParamGrid(table, pData->controller, pData->interfaceText)) {
        m_grid.LoadParamValues(pData->FirstParamSet(), pReference);
        // The group chosen by SetGroup beforehand is shown, filtered by access level.
        m_grid.ShowGroup(m_group, AccessLevel());
        if (option) m_grid.StoreAllParamRows();
    }
    return TRUE;
}

BOOL CRightpaneParameter::Layout(int cx, int cy)
{
    // With the button shown and cx = 600, the box is 600 - 15 - 175 = 410 wide at x 5 and the
    // button is 170 wide at x 420. The grid is 590 wide from y 90, with height cy - 95 clamped at
    // zero.
    constexpr int kButtonWidth = 170;
    CWnd* button = GetDlgItem(IDC_PANE_NETWORK_BUTTON);
    const bool withButton = button && m_networkShown;
    if (CWnd* box = GetDlgItem(IDC_PANE_PARAM_DESCRIPTION))
        box->MoveWindow(5, 5, cx - 15 - (withButton ? kButtonWidth + 5 : 0), 80);
    if (withButton) button->MoveWindow(cx - 10 - kButtonWidth, 5, kButtonWidth, 28);
    if (::IsWindow(m_grid.GetSafeHwnd())) m_grid.MoveWindow(5, 90, cx - 10, std::max(cy - 95, 0));
    return TRUE;
}

void CRightpaneParameter::RefreshPane()
{
    // These parameters, given by number and passed one lower as indexes, are reread from the data;
    // the other rows keep the values loaded at creation.
    for (int k : {9, 10, 11, 20, 76, 77, 78, 79}) m_grid.RefreshParamRow(k - 1);
    m_grid.ShowGroup(m_group, AccessLevel());
    // Row 0 is the header. The first row with a height above zero, that is, not hidden by group or
    // level, becomes the top and current row.
    for (int row = 1; row < m_grid.GetRows(); ++row)
        if (m_grid.GetRowHeight(row) > 0) {
            m_grid.SetTopRow(row);
            m_grid.SelectCell(row, CParameterGrid::kValueCol, FALSE);
            break;
        }
    // The first row may have been the current cell already, which enters
    // nothing: its description is shown all the same.
    const int row = m_grid.GetCurrentRow();
    // The box is left empty when the current row is the header, is out of range, or is hidden.
    const bool shown = row > 0 && row < m_grid.GetRows() && m_grid.GetRowHeight(row) > 0;
    SetDlgItemText(IDC_PANE_PARAM_DESCRIPTION, shown ? m_grid.Description(row).GetString() : u"");
    m_grid.Refresh();
}

BOOL CRightpaneParameter::StoreValues(ControllerData* target)
{
    RobotParameterSet* mine = m_pData ? m_pData->FirstParamSet() : nullptr;
    RobotParameterSet* theirs = target ? target->FirstParamSet() : nullptr;
    if (!mine || !theirs) return FALSE;
    // Only indexes that have a grid row are copied, so the target keeps its own values for
    // parameters not shown here; rows with a negative index are skipped.
    for (int row = 1; row < m_grid.GetRows(); ++row) {
        const int index = m_grid.IndexOfRow(row);
        if (index >= 0) theirs->values[static_cast<size_t>(index)] = mine->values[static_cast<size_t>(index)];
    }
    return TRUE;
}

BOOL CRightpaneParameter::TakeValues(const ControllerData* source)
{
    RobotParameterSet* mine = m_pData ? m_pData->FirstParamSet() : nullptr;
    const RobotParameterSet* theirs = source ? source->FirstParamSet() : nullptr;
    if (!mine || !theirs) return FALSE;
    for (int row = 1; row < m_grid.GetRows(); ++row) {
        const int index = m_grid.IndexOfRow(row);
        if (index < 0) continue;
        mine->values[static_cast<size_t>(index)] = theirs->values[static_cast<size_t>(index)];
        // The reference set takes the same value, so data and reference agree for each copied row.
        if (m_pReference) m_pReference->values[static_cast<size_t>(index)] = theirs->values[static_cast<size_t>(index)];
        m_grid.RefreshParamRow(index);
    }
    // The grid is repainted once, after all rows are refreshed.
    m_grid.Refresh();
    return TRUE;
}

void CRightpaneParameter::ShowNetworkButton(bool show)
{
    // The flag is kept for Layout, which gives the button's width back to the description box when
    // the button is hidden; the layout reruns at the current client size.
    m_networkShown = show;
    if (CWnd* button = GetDlgItem(IDC_PANE_NETWORK_BUTTON)) button->ShowWindow(show ? SW_SHOW : SW_HIDE);
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
}

LRESULT CRightpaneParameter::OnCellDescription(WPARAM wParam, LPARAM)
{
    // wParam is the grid row whose description is shown.
    SetDlgItemText(IDC_PANE_PARAM_DESCRIPTION, m_grid.Description(static_cast<int>(wParam)).GetString());
    return 1;
}

LRESULT CRightpaneParameter::OnParameterEdited(WPARAM wParam, LPARAM lParam)
{
    // Sent on to the frame synchronously, with its arguments unchanged.
    if (CFrameWnd* frame = AfxGetParentFrame(this)) frame->SendMessage(UM_PARAMETEREDITED, wParam, lParam);
    return 0;
}

LRESULT CRightpaneParameter::OnAccessLevel(WPARAM, LPARAM)
{
    m_grid.ShowGroup(m_group, AccessLevel());
    const RobotParameterSet* set = m_pData ? m_pData->FirstParamSet() : nullptr;
    // The grid is locked only on a connected controller whose K20 has its low two bits equal to 1.
    // K20 = 5 gives 5 & 3 = 1 and locks; K20 = 2 does not. Offline data stays editable.
    const bool locked = !IsOffline() && set && (set->K(20) & 3) == 1;
    m_grid.LockParamGrid(locked ? TRUE : FALSE);
    return 0;
}

void CRightpaneParameter::OnNetworkParameter()
{
    if (!m_pData) return;
    CDataManager* manager = DataManagerOfWindow(this);
    // The dialog edits copies of the addresses; the data changes only after the dialog closes.
    CString ip = m_pData->ipAddress, mask = m_pData->subnetMask, gateway = m_pData->gateway;
    {
        // The polling paused here is resumed here, whatever the dialog's
        // outcome and whichever frame is active by then.
        CPollingPause pause;
        {
            // Gone before the controller is asked: it gives the link back to
            // the window whose replies the questions wait for.
            CNetworkParameter dlg(ip, mask, gateway, nullptr);
            if (manager) {
                dlg.SetCommMan(manager->GetLink());
                const RobotParameterSet* set = m_pData->FirstParamSet();
                // Node 1 is asked when there is no parameter set.
                dlg.SetNodeNo(set ? NodeNumber(*set) : 1);
            }
            dlg.DoModal();
        }
        // The addresses the controller holds now are the data; values handed
        // back without reaching a controller are edits of the window's data,
        // as the dialog's message says.
        if (!manager || !manager->TakeBackComData(FALSE)) {
            m_pData->ipAddress = ip;
            m_pData->subnetMask = mask;
            m_pData->gateway = gateway;
        }
    }
    // The frame refreshes from the data first, then the grid repaints.
    if (CFrameWnd* frame = AfxGetParentFrame(this)) frame->SendMessage(UM_REFRESH);
    m_grid.Refresh();
}

void CRightpaneParameter::PreparePrint()
{
    // The page layout is set before the headings, which carry the frame's title and the current
    // group.
    SetupGridPrintLayout(m_grid);
    CString title;
    if (CFrameWnd* frame = AfxGetParentFrame(this)) frame->GetWindowText(title);
    // The heading kinds are the tree's texts: the group's name (strings 206 to
    // 210), or "Parameters" (205) for all groups.
    if (m_pData) SetGridPrintHeadings(m_grid, title, FALSE, static_cast<char16_t>(m_group), *m_pData);
}

void CRightpaneParameter::Print()
{
    PreparePrint();
    m_grid.Print();
}

void CRightpaneParameter::PrintPreview()
{
    PreparePrint();
    m_grid.PrintPreview();
}

BOOL CRightpaneParameter::PreTranslateMessage(MSG* pMsg)
{
    // The main window's accelerators get the first chance at each message, so its shortcuts work
    // while the focus is in the pane.
    if (TranslateMainWindowAccelerators(m_accelerators, pMsg)) return TRUE;
    return CPaneDialog::PreTranslateMessage(pMsg);
}

LRESULT CRightpaneParameter::OnContextMenuMessage(WPARAM wParam, LPARAM lParam)
{
    // wParam and lParam carry the point's x and y; wParam goes through LONG_PTR so that a negative
    // x keeps its sign. The handler returns 1 only when a menu was shown.
    if (!MayShowContextMenu()) return 0;
    return ShowPaneContextMenu(kParameterContextMenu, CPoint(static_cast<int>(static_cast<LONG_PTR>(wParam)), static_cast<int>(lParam)))
               ? 1
               : 0;
}
