/*
 * Shows the controller status dialog as a child of a scrolling form view. OnInitialUpdate creates
 * the panel once, keeps the size it was created with, makes that the scroll size and asks the
 * child frame to fit it. OnSize then stretches the panel with the view but never below that size.
 * BindController feeds the panel from the document's data manager and reports whether the
 * controller is an LB model.
 */
#include "manager/ui/LeftpaneFormView.h"

#include "manager/core/DataManager.h"
#include "manager/ui/ChildFrm.h"
#include "manager/ui/QuorvaneDoc.h"
#include "resources/manager/resource_ids.h"

IMPLEMENT_DYNCREATE(CLeftpaneFormView, CFormView)

BEGIN_MESSAGE_MAP(CLeftpaneFormView, CFormView)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {


}  // namespace

CLeftpaneFormView::CLeftpaneFormView() : CFormView(IDD_LEFTPANE_FORM) {}

void CLeftpaneFormView::OnInitialUpdate()
{
    CFormView::OnInitialUpdate();
    // If the panel already exists, it is not created or laid out a second time.
    if (::IsWindow(m_panel.GetSafeHwnd())) return;
    if (!m_panel.Create(IDD_CONTROLLER_STATUS, this)) return;
    CRect r;
    m_panel.GetWindowRect(&r);
    // The panel's size as created becomes both the smallest size it is ever given and the view's
    // scroll size.
    m_panelWidth = r.Width();
    m_panelHeight = r.Height();
    m_panel.MoveWindow(0, 0, m_panelWidth, m_panelHeight);
    m_panel.ShowWindow(SW_SHOW);
    SetScrollSizes(MM_TEXT, CSize(m_panelWidth, m_panelHeight));
    if (auto* frame = dynamic_cast<CChildFrame*>(GetParentFrame())) frame->FitStatusPanel();
}

void CLeftpaneFormView::OnSize(UINT nType, int cx, int cy)
{
    CFormView::OnSize(nType, cx, cy);
    if (!::IsWindow(m_panel.GetSafeHwnd())) return;
    // The panel grows with the view but never shrinks; e.g. a 250×400 panel in a 300×350 view
    // becomes 300×400, and the view scrolls vertically.
    m_panel.SetWindowPos(nullptr, 0, 0, std::max(cx, m_panelWidth), std::max(cy, m_panelHeight),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CLeftpaneFormView::BindController(int index, int linkState)
{
    auto* doc = dynamic_cast<CQuorvaneDoc*>(GetDocument());
    if (!doc || !::IsWindow(m_panel.GetSafeHwnd())) return false;
    CDataManager& manager = doc->DataManager();
    ControllerData* data = manager.GetController(index);
    if (!data) return false;
    const RobotParameterSet* set = data->FirstParamSet();
    // Without a parameter set, 0 is passed for the decimals and the node number. The last alarm is
    // handed over as a callable on the data manager, not as a value.
    m_panel.SetController(set ? PositionDecimals(*set) : 0, [&manager] { return manager.GetLastAlarm(); },
                          linkState, manager.GetStatusSource(set ? NodeNumber(*set) : 0));
    const bool lb = data->controller.Find(u"LB") >= 0 || data->typeText.Find(u"LB") >= 0;
    // The LB model is set on the panel only when connected, but the LB answer is returned in every
    // link state.
    if (linkState == CDlgControllerStatus::kLinkConnected) m_panel.SetModelLB(lb);
    return lb;
}
