/*
 * Holds the right-hand side of a controller window. It builds an information pane, a point pane
 * and a parameter pane for one controller, shows a wait bar while doing so, and keeps them in
 * numbered slots. Slot 0 is the information pane, slot 1 the point pane, and slots 3 and up all
 * point to the one parameter pane, each set to its own group. m_current picks the slot that is
 * shown and that menu commands act on. Edit, print and store/take calls go to that pane.
 * Manual-panel messages are passed on to the point pane. The pane is sized to the view, but never
 * below its minimum, so the view scrolls.
 */
#include "manager/ui/RightpaneFormView.h"

#include "manager/core/DataManager.h"
#include "manager/session/ControllerSession.h"
#include "manager/ui/ChildFrm.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/core/SystemHelpers.h"
#include "manager/widgets/ProgressWaitWnd.h"
#include "platform/core/CmdUI.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DC.h"
#include "platform/ui/WinApp.h"
#include "resources/manager/resource_ids.h"

#include <algorithm>

namespace {
// Edit > Point input: the point pane's dialog for the selected point.
constexpr UINT kPointInputCommand = 32804;
}  // namespace

IMPLEMENT_DYNCREATE(CRightpaneFormView, CScrollView)

BEGIN_MESSAGE_MAP(CRightpaneFormView, CScrollView)
    ON_WM_SIZE()
    ON_MESSAGE(UM_MANUALPOINTCHANGED, &CRightpaneFormView::OnToPointPane)
    ON_MESSAGE(UM_MANUALNOTIFY, &CRightpaneFormView::OnToPointPane)
    ON_MESSAGE(UM_MANUALQUERY, &CRightpaneFormView::OnToPointPane)
    ON_MESSAGE(UM_PARAMETERCHANGED, &CRightpaneFormView::OnParameterChanged)
    ON_COMMAND_EX(ID_EDIT_CLEAR, &CRightpaneFormView::OnEditCmd)
    ON_COMMAND_EX(ID_EDIT_COPY, &CRightpaneFormView::OnEditCmd)
    ON_COMMAND_EX(ID_EDIT_CUT, &CRightpaneFormView::OnEditCmd)
    ON_COMMAND_EX(ID_EDIT_PASTE, &CRightpaneFormView::OnEditCmd)
    ON_COMMAND(ID_FILE_PRINT, &CRightpaneFormView::OnPrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CRightpaneFormView::OnPrintPreview)
    ON_COMMAND(kPointInputCommand, &CRightpaneFormView::OnPointInput)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR, &CRightpaneFormView::OnUpdateEdit)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CRightpaneFormView::OnUpdateEdit)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, &CRightpaneFormView::OnUpdateEdit)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CRightpaneFormView::OnUpdateEdit)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, &CRightpaneFormView::OnUpdatePrint)
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_PREVIEW, &CRightpaneFormView::OnUpdatePrint)
END_MESSAGE_MAP()

namespace {
// Looked up by slot number when a parameter slot (3 and up) is selected, to choose the group the
// parameter pane shows.
constexpr std::array<char, 8> kGroups = {0, 0, 0, 'M', 'I', 'O', 'C', 'H'};
constexpr int kWaitWidth = 362;
constexpr int kWaitHeight = 100;
// The bar of the wait window: eleven steps of four.
constexpr int kBuildSteps = 44;
constexpr int kBuildStep = 4;
// After the bar is filled, this many messages are pumped so the full bar is painted before the
// wait window goes.
constexpr int kBuildPumpedMessages = 10;
}

CRightpaneFormView::CRightpaneFormView() = default;

CRightpaneFormView::~CRightpaneFormView() = default;

void CRightpaneFormView::OnDraw(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
}

void CRightpaneFormView::DestroyPanes()
{
    for (CPaneDialog* pane : {static_cast<CPaneDialog*>(&m_parameter), static_cast<CPaneDialog*>(&m_points),
                              static_cast<CPaneDialog*>(&m_information)})
        if (::IsWindow(pane->GetSafeHwnd())) pane->DestroyWindow();
    // Clearing the slots makes every slot-checking method skip the destroyed panes.
    m_slots.fill(nullptr);
}

void CRightpaneFormView::RebuildPanes(int index, BOOL option)
{
    DestroyPanes();
    // A negative index clears the side and leaves it empty.
    if (index >= 0) BuildPanes(index, option);
}

void CRightpaneFormView::BuildPanes(int index, BOOL option)
{
    // The panes of a controller take a moment: a wait window with a bar
    // that moves on with each pane says so.
    CProgressWaitWnd wait({.frame = true});
    // If the wait window cannot be made, the panes are still built without a bar.
    const bool waiting = wait.Create(AfxGetMainWnd(), kWaitWidth, kWaitHeight) != FALSE;
    if (waiting) {
        wait.SetMessageFont(GetFont());
        wait.SetMessage(LoadFrameText(IDS_PANE_BUILDING));
        wait.SetBarRange(0, kBuildSteps, kBuildStep);
        wait.Show();
    }
    auto step = [&] {
        if (waiting && ::IsWindow(wait.GetSafeHwnd())) wait.StepBar();
    };
    CControllerSession* session = SessionOfWindow(this);
    CDataManager* manager = session ? &session->DataManager() : nullptr;
    // An index outside the manager's controllers, or a missing session, leaves data null, and no
    // pane is built.
    ControllerData* data = manager && index >= 0 && index < manager->GetControllerCount() ? manager->GetController(index)
                                                                                             : nullptr;
    ControllerData* reference = data ? manager->GetReference(index) : nullptr;
    if (data && reference) {
        const CChildFrame* frame = dynamic_cast<const CChildFrame*>(GetParentFrame());
        // 0 means the frame is online and 1 means it is not. The panes keep a pointer to this
        // field, so they read its current value.
        m_connectionKind = frame && frame->IsOnline() ? 0 : 1;
        step();
        if (m_information.CreatePane(IDD_PANE_INFORMATION, this, data, &m_connectionKind)) m_slots[0] = &m_information;
        step();
        if (m_points.CreatePointPane(this, data, &m_connectionKind, &reference->points, option)) {
            m_slots[1] = &m_points;
            // The manual dialog is only made for an online window.
            if (m_connectionKind != 1) m_points.CreateManualDialog(*session, reference->FirstParamSet());
        }
        step();
        if (m_parameter.CreateParamPane(this, data, &m_connectionKind, reference->FirstParamSet(), option))
            for (int slot = 3; slot < kSlots; ++slot) {
                m_slots[static_cast<size_t>(slot)] = &m_parameter;
                step();
            }
        ScrollToPosition(CPoint(0, 0));
        // After a build the information pane is the current slot, though it is not shown until
        // SelectPane runs.
        m_current = 0;
        FollowPaneMinimum();
    }
    if (waiting && ::IsWindow(wait.GetSafeHwnd())) {
        // The bar is filled to its end whatever steps ran, so a build with no panes still shows a
        // full bar.
        wait.AdvanceBar(kBuildSteps);
        PumpMessages(kBuildPumpedMessages);
    }
    if (::IsWindow(wait.GetSafeHwnd())) wait.DestroyWindow();
}

void CRightpaneFormView::SelectPane(int slot)
{
    if (slot < 0 || slot >= kSlots) return;
    // The old pane is hidden first. If the new slot is empty, m_current still moves to it and
    // nothing is shown.
    if (CPaneDialog* shown = m_slots[static_cast<size_t>(m_current)]) shown->ShowWindow(SW_HIDE);
    m_current = slot;
    CPaneDialog* pane = m_slots[static_cast<size_t>(slot)];
    if (!pane) return;
    FollowPaneMinimum();
    const CSize size = PaneSize();
    const int cx = size.cx;
    const int cy = size.cy;
    pane->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
    // Slots 3 and up share one pane, so selecting one only changes its group. For example, slot 3
    // takes kGroups[3].
    if (slot >= 3) m_parameter.SetGroup(kGroups[static_cast<size_t>(slot)]);
    // The network settings are not offered from the parameter list.
    m_parameter.ShowNetworkButton(false);
    pane->RefreshPane();
    pane->Layout(cx, cy);
    pane->ShowWindow(SW_SHOW);
}

CSize CRightpaneFormView::LargestPaneMinimum() const
{
    CSize largest(0, 0);
    for (const CPaneDialog* pane : m_slots) {
        if (!pane || !::IsWindow(pane->GetSafeHwnd())) continue;
        const CSize size = pane->MinimumSize();
        largest = CSize(std::max(largest.cx, size.cx), std::max(largest.cy, size.cy));
    }
    return largest;
}

void CRightpaneFormView::FollowPaneMinimum()
{
    // The view scrolls over what the pane shown needs, never over less (the
    // information pane's size is the least any pane gets).
    CSize least(0, 0);
    if (::IsWindow(m_information.GetSafeHwnd())) least = m_information.MinimumSize();
    if (CPaneDialog* pane = m_slots[static_cast<size_t>(m_current)]) {
        const CSize wanted = pane->MinimumSize();
        least = CSize(std::max(least.cx, wanted.cx), std::max(least.cy, wanted.cy));
    }
    m_minWidth = least.cx;
    m_minHeight = least.cy;
    SetScrollSizes(MM_TEXT, least);
}

void CRightpaneFormView::OnSize(UINT nType, int cx, int cy)
{
    // The bars first: the pane takes the room they leave.
    CScrollView::OnSize(nType, cx, cy);
    if (CPaneDialog* pane = m_slots[static_cast<size_t>(m_current)]) {
        const CSize size = PaneSize();
        const CPoint scroll = GetScrollPosition();
        // The pane is placed at the negative scroll offset, so scrolling moves it under the view.
        pane->MoveWindow(-scroll.x, -scroll.y, size.cx, size.cy);
    }
}

CSize CRightpaneFormView::PaneSize() const
{
    const CRect area = GetViewArea();
    // Each side is the larger of the view area and the minimum. For example, a 300x200 area with a
    // 400x150 minimum gives 400x200, which adds a horizontal scroll range.
    return CSize(std::max(static_cast<int>(area.Width()), m_minWidth), std::max(static_cast<int>(area.Height()), m_minHeight));
}

BOOL CRightpaneFormView::StorePanes(ControllerData* target, BOOL both)
{
    if (both) {
        // Both panes are needed: with no point pane the result is FALSE, and the parameter pane is
        // only stored if the points stored.
        BOOL result = m_slots[1] ? m_points.StoreValues(target) : FALSE;
        if (result && m_slots[3]) result = m_parameter.StoreValues(target);
        return result;
    }
    // Only the current pane is stored. The information pane or an empty slot gives FALSE.
    if (m_current == 1 && m_slots[1]) return m_points.StoreValues(target);
    if (m_current >= 3 && m_slots[3]) return m_parameter.StoreValues(target);
    return FALSE;
}

BOOL CRightpaneFormView::TakePanes(const ControllerData* source, BOOL both)
{
    if (both) {
        BOOL result = m_slots[1] ? m_points.TakeValues(source) : FALSE;
        // Same order and failure rule as StorePanes: points first, then parameters only if the
        // points were taken.
        if (result && m_slots[3]) result = m_parameter.TakeValues(source);
        return result;
    }
    if (m_current == 1 && m_slots[1]) return m_points.TakeValues(source);
    if (m_current >= 3 && m_slots[3]) return m_parameter.TakeValues(source);
    return FALSE;
}

void CRightpaneFormView::LockPanes(BOOL lock, BOOL grids, BOOL manual)
{
    if (manual && m_slots[1]) m_points.LockManual(lock);
    if (grids) {
        if (m_slots[1]) m_points.Lock(lock);
        if (m_slots[3]) m_parameter.Lock(lock);
    }
    // The information pane follows the lock whatever the grids and manual flags are.
    if (m_slots[0]) m_information.Lock(lock);
}

void CRightpaneFormView::OnEditCommand(UINT id)
{
    // A locked pane (the simulator has its data, the controller is busy)
    // takes no change from the menus, as it takes none from its keys.
    if (CPaneDialog* pane = m_slots[static_cast<size_t>(m_current)]; pane && m_current != 0 && pane->AllowsEdit(id))
        pane->EditCommand(id);
}

BOOL CRightpaneFormView::OnEditCmd(UINT id)
{
    // Returning TRUE marks the command as handled, so it is not routed further.
    OnEditCommand(id);
    return TRUE;
}

void CRightpaneFormView::RefreshPointTable()
{
    if (m_slots[1]) m_points.RefreshPointTable();
}

void CRightpaneFormView::RefreshParameters()
{
    CDataManager* manager = DataManagerOfWindow(this);
    const ControllerData* data = m_slots[3] ? m_parameter.Data() : nullptr;
    // The reference values for the current controller index are passed for comparison, or null
    // when there is no reference.
    if (manager && data) m_parameter.Grid().LoadParamValues(const_cast<ControllerData*>(data)->FirstParamSet(),
                                                            manager->GetReference(manager->GetCurrentIndex())
                                                                ? manager->GetReference(manager->GetCurrentIndex())->FirstParamSet()
                                                                : nullptr);
    if (m_slots[0]) m_information.RefreshPane();
}

void CRightpaneFormView::SetBusy(BOOL busy)
{
    if (m_slots[1]) m_points.SetBusy(busy);
    // While busy, the parameter pane is simply locked. It has no busy state of its own here.
    if (m_slots[3]) m_parameter.Lock(busy);
}

void CRightpaneFormView::RefreshParameter(int index)
{
    if (m_slots[3]) m_parameter.RefreshParameter(index);
}

void CRightpaneFormView::AccessLevelChanged()
{
    if (m_slots[1]) m_points.SendMessage(UM_ACCESSLEVELCHANGED);
    if (m_slots[3]) m_parameter.SendMessage(UM_ACCESSLEVELCHANGED);
}

void CRightpaneFormView::PrintCurrentPane()
{
    // Printing holds the user-interface thread for a while: the status poll,
    // whose replies that thread takes in, rests meanwhile instead of timing out.
    CPollingPause pause;
    if (CPaneDialog* pane = m_slots[static_cast<size_t>(m_current)]) pane->Print();
}

void CRightpaneFormView::PreviewCurrentPane()
{
    CPollingPause pause;
    if (CPaneDialog* pane = m_slots[static_cast<size_t>(m_current)]) pane->PrintPreview();
}

bool CRightpaneFormView::IsPaneCommand(UINT id)
{
    // The same set of commands this view routes to its panes in the message map.
    return id == kPointInputCommand || id == ID_EDIT_CLEAR || id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE || id == ID_FILE_PRINT ||
           id == ID_FILE_PRINT_PREVIEW;
}

void CRightpaneFormView::OnUpdateEdit(CCmdUI* pCmdUI)
{
    CPaneDialog* pane = m_slots[static_cast<size_t>(m_current)];
    bool enable = pane && m_current != 0 && pane->IsGridShown();
    // Cut and delete belong to the point table; paste needs text to paste.
    if (enable && (pCmdUI->m_nID == ID_EDIT_CUT || pCmdUI->m_nID == ID_EDIT_CLEAR)) enable = m_current == 1;
    if (enable && pCmdUI->m_nID == ID_EDIT_PASTE) enable = ::IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    if (enable) enable = pane->AllowsEdit(pCmdUI->m_nID) != FALSE;
    pCmdUI->Enable(enable ? TRUE : FALSE);
}

void CRightpaneFormView::OnUpdatePrint(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_slots[static_cast<size_t>(m_current)] ? TRUE : FALSE);
}

void CRightpaneFormView::OnPointInput()
{
    // Point input is only passed on when the point pane is the shown slot.
    if (m_current == 1 && m_slots[1]) m_points.SendMessage(WM_COMMAND, kPointInputCommand, 0);
}

void CRightpaneFormView::OnPrint() { PrintCurrentPane(); }
void CRightpaneFormView::OnPrintPreview() { PreviewCurrentPane(); }

LRESULT CRightpaneFormView::OnParameterChanged(WPARAM wParam, LPARAM)
{
    // The manual panel wrote K9, K10 or K11: the parameter grid shows the
    // value as the controller's now.
    RefreshParameter(static_cast<int>(wParam));
    return 0;
}

LRESULT CRightpaneFormView::OnToPointPane(WPARAM wParam, LPARAM lParam)
{
    const MSG* current = GetCurrentMessage();
    // The three manual-panel message ids share this handler. The message being handled is sent on
    // unchanged, and 0 is returned if there is no point pane.
    return m_slots[1] && current ? m_points.SendMessage(current->message, wParam, lParam) : 0;
}
