/*
 * Shows the controller's point records in a CPointTableGrid, with two view check boxes and, for a
 * connected controller, a manual panel embedded above the grid. CreatePointPane lays out and fills
 * the grid from the data against the reference copy, then applies the access rule for pulse-train
 * controllers. The view choices are written to the application's option bytes. While the panel
 * exists, it and the grid talk through messages: the panel highlights the running point, teaches a
 * position into the selected row and asks whether the points differ from the reference. Polling
 * requests are passed to the frame, and context menus to the pane's menu.
 */
#include "manager/ui/RightpanePointtable.h"

#include "manager/core/DataManager.h"
#include "manager/dialogs/DialogHelpers.h"
#include "manager/dialogs/DlgPointInput.h"
#include "manager/session/ControllerSession.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/QuorvaneApp.h"
#include "manager/widgets/GridPrintLayout.h"
#include "platform/ui/Button.h"
#include "resources/manager/resource_ids.h"

namespace {
constexpr UINT kPointInputCommand = 32804;
// The application's display options of this pane (bytes of the option
// record the main window keeps in the profile): the full-view choice carries
// over from one pane to the next and from one run to the next.
constexpr int kHideUndefinedOption = 2;
constexpr int kFullViewOption = 3;

// Returns a reference into the application's option bytes, so callers write the choice in place.
// Without an application object, one static byte shared by every index takes the write.
BYTE& DisplayOption(int index)
{
    static BYTE fallback = 0;
    CQuorvaneApp* app = GetQuorvaneApp();
    return app ? app->Options().Bytes()[static_cast<size_t>(index)] : fallback;
}

// Level 0 when there is no application object.
int AccessLevelNow() { return GetQuorvaneApp() ? GetQuorvaneApp()->GetAccessLevel() : 0; }
}  // namespace

BEGIN_MESSAGE_MAP(CRightpanePointtable, CPaneDialog)
    ON_BN_CLICKED(IDC_PANE_HIDE_UNDEFINED, &CRightpanePointtable::OnHideClicked)
    ON_BN_CLICKED(IDC_PANE_FULL_VIEW, &CRightpanePointtable::OnFullClicked)
    ON_BN_CLICKED(IDC_PANE_MANUAL_BUTTON, &CRightpanePointtable::OnManualClicked)
    ON_MESSAGE(UM_MANUAL_CURRENT_POINT, &CRightpanePointtable::OnManualPoint)
    ON_MESSAGE(UM_MANUAL_TEACH, &CRightpanePointtable::OnManualTeach)
    ON_MESSAGE(UM_CELLDESCRIPTION, &CRightpanePointtable::OnCellDescription)
    ON_MESSAGE(UM_MANUAL_HAS_UNSENT, &CRightpanePointtable::OnManualQuery)
    ON_MESSAGE(UM_PAUSEPOLLING, &CRightpanePointtable::OnToFrame)
    ON_MESSAGE(UM_RESUMEPOLLING, &CRightpanePointtable::OnToFrame)
    ON_MESSAGE(UM_GRIDCONTEXTMENU, &CRightpanePointtable::OnContextMenuMessage)
    ON_MESSAGE(UM_ACCESSLEVELCHANGED, &CRightpanePointtable::OnAccessLevel)
    ON_COMMAND(kPointInputCommand, &CRightpanePointtable::OnPointInput)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CRightpanePointtable::CRightpanePointtable() : CPaneDialog(IDD_PANE_POINTTABLE, nullptr) {}
CRightpanePointtable::~CRightpanePointtable() = default;

BOOL CRightpanePointtable::CreatePointPane(CWnd* pParent, ControllerData* pData, const WORD* pConnectionKind,
                                           std::array<PointRecord, kPointCount>* pReference, BOOL bStoreM)
{
    // The reference and the M flag are kept before the pane is created; RefreshPointTable refills
    // the grid with m_storeM later.
    m_pReference = pReference;
    m_storeM = bStoreM;
    if (!CreatePane(IDD_PANE_POINTTABLE, pParent, pData, pConnectionKind)) return FALSE;
    // The full-view box holds the saved option set in OnInitDialog; unchecked gives the simple
    // layout.
    m_grid.LayoutPointGrid(pData, pReference, IsDlgButtonChecked(IDC_PANE_FULL_VIEW) ? FALSE : TRUE);
    // The hide box starts unchecked, so undefined points show at creation.
    m_grid.FillPointGrid(IsDlgButtonChecked(IDC_PANE_HIDE_UNDEFINED), bStoreM, FALSE);
    // The first row below the fixed rows is selected when there is one.
    if (m_grid.GetRows() > CPointTableGrid::kFixedRows) m_grid.SelectCell(CPointTableGrid::kFixedRows, 1, FALSE);
    m_grid.Refresh();
    ApplyAccessRule(true);
    return TRUE;
}

bool CRightpanePointtable::IsPulseTrainModel() const
{
    return m_pData && (m_pData->typeText.Find(u"LB") >= 0 || m_pData->controller.Find(u"LB") >= 0);
}

void CRightpanePointtable::ApplyAccessRule(bool atCreation)
{
    // Only pulse-train models are restricted; for any other model the grid stays as created.
    if (!IsPulseTrainModel()) return;
    const int level = AccessLevelNow();
    // A pulse-train controller's points belong to levels 1 and 5; at creation
    // any other level sees no grid, and only level 5 brings it back later.
    bool show = false;
    // At creation, levels 1 and 5 show the grid and any other level hides it. Later, level 5 shows
    // it and every other level returns without change, so a grid shown at level 1 stays shown
    // after a change to level 3.
    if (atCreation) {
        show = level == 1 || level == 5;
    } else {
        if (level != 5) return;
        show = true;
    }
    // A hidden grid is also marked redraw-locked.
    m_grid.m_bRedrawLocked = show ? FALSE : TRUE;
    m_grid.ShowWindow(show ? SW_SHOW : SW_HIDE);
    for (int id : {IDC_PANE_HIDE_UNDEFINED, IDC_PANE_FULL_VIEW})
        if (CWnd* box = GetDlgItem(id)) box->ShowWindow(show ? SW_SHOW : SW_HIDE);
    // The manual button shows only together with the grid and only when a panel exists.
    if (CWnd* button = GetDlgItem(IDC_PANE_MANUAL_BUTTON)) button->ShowWindow(show && m_manual ? SW_SHOW : SW_HIDE);
    if (show) m_grid.Refresh();
}

BOOL CRightpanePointtable::OnInitDialog()
{
    CPaneDialog::OnInitDialog();
    // Hide-undefined always starts unchecked, while full view is restored from its saved option
    // byte.
    CheckDlgButton(IDC_PANE_HIDE_UNDEFINED, BST_UNCHECKED);
    CheckDlgButton(IDC_PANE_FULL_VIEW, DisplayOption(kFullViewOption) != 0 ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_PANE_HIDE_UNDEFINED, LoadFrameText(IDS_PANE_HIDE_UNDEFINED).GetString());
    SetDlgItemText(IDC_PANE_FULL_VIEW, LoadFrameText(IDS_PANE_FULL_VIEW).GetString());
    SetDlgItemText(IDC_PANE_MANUAL_BUTTON, LoadFrameText(IDS_PANE_MANUAL_CLOSE).GetString());
    // The manual button stays hidden until CreateManualDialog makes the panel.
    if (CWnd* button = GetDlgItem(IDC_PANE_MANUAL_BUTTON)) button->ShowWindow(SW_HIDE);
    m_grid.Create(CRect(0, 0, 100, 100), this, IDC_PANE_POINT_GRID);
    // Loaded once: the pane object outlives its windows.
    if (!m_accelerators) m_accelerators = LoadMainAccelerators();
    return TRUE;
}

BOOL CRightpanePointtable::PreTranslateMessage(MSG* pMsg)
{
    if (TranslateMainWindowAccelerators(m_accelerators, pMsg)) return TRUE;
    return CPaneDialog::PreTranslateMessage(pMsg);
}

void CRightpanePointtable::CreateManualDialog(CControllerSession& session, RobotParameterSet* referenceSet)
{
    // The panel moves the controller whose points this pane shows.
    if (m_manual || IsOffline() || !m_pData || session.CurrentData() != m_pData) return;
    // There is at most one panel per pane, and only for a connected controller whose session
    // currently holds this pane's data. A failed Create leaves no panel and changes nothing.
    auto manual = std::make_unique<CDlgManual>();
    manual->SetAccessLevel(AccessLevelNow());
    if (!manual->Create(IDD_MANUAL, this, session, referenceSet)) return;
    manual->ShowWindow(SW_SHOW);
    CRect made;
    // The panel's size as created is kept for MinimumSize, because Layout later stretches its
    // width.
    manual->GetWindowRect(&made);
    m_manualSize = CSize(made.Width(), made.Height());
    m_manual = std::move(manual);
    // A new panel starts active and unlocked; EnableManual reads these two flags.
    m_manualActive = true;
    m_manualLocked = false;
    // While the panel is active the grid follows the point its program runs.
    m_manual->SetFollowCurrentPoint(true);
    // The toggle button appears only if the grid is shown; it stays hidden for a pulse-train model
    // at a level that hid the grid.
    if (CWnd* button = GetDlgItem(IDC_PANE_MANUAL_BUTTON)) button->ShowWindow(IsGridShown() ? SW_SHOW : SW_HIDE);
    CRect client;
    GetClientRect(&client);
    // The relayout pushes the check boxes and the grid below the panel.
    Layout(client.Width(), client.Height());
}

void CRightpanePointtable::OnDestroy()
{
    // The panel's window is destroyed while the pane's window still exists, then the object is
    // released, so a later CreateManualDialog can make a new one.
    if (m_manual) {
        if (::IsWindow(m_manual->GetSafeHwnd())) m_manual->DestroyWindow();
        m_manual.reset();
    }
    CPaneDialog::OnDestroy();
}

BOOL CRightpanePointtable::Layout(int cx, int cy)
{
    // h is the panel's height, or 0 without a panel, and every other control is placed h lower. A
    // panel 200 high puts the check boxes at y 210, the button at 206 and the grid at 245, with
    // height cy - 250.
    int h = 0;
    if (m_manual && ::IsWindow(m_manual->GetSafeHwnd())) {
        CRect r;
        m_manual->GetWindowRect(&r);
        h = r.Height();
        m_manual->MoveWindow(5, 5, cx - 10, h);
    }
    auto place = [&](int id, int x) {
        CWnd* item = GetDlgItem(id);
        if (!item) return;
        CRect r;
        item->GetWindowRect(&r);
        item->SetWindowPos(nullptr, x, h + 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    };
    place(IDC_PANE_HIDE_UNDEFINED, 5);
    CRect hide;
    if (CWnd* item = GetDlgItem(IDC_PANE_HIDE_UNDEFINED)) item->GetWindowRect(&hide);
    // Full view sits at x 170, or further right when the hide box is wider than 155, so the two
    // boxes never overlap.
    place(IDC_PANE_FULL_VIEW, std::max(170, hide.Width() + 15));
    // The manual button is 160 wide and 5 in from the right edge.
    if (CWnd* button = GetDlgItem(IDC_PANE_MANUAL_BUTTON)) button->MoveWindow(cx - 165, h + 6, 160, 30);
    if (::IsWindow(m_grid.GetSafeHwnd())) m_grid.MoveWindow(5, h + 45, cx - 10, std::max(cy - h - 50, 0));
    return TRUE;
}

CSize CRightpanePointtable::MinimumSize() const
{
    // Without a panel the base minimum stands. With one, a 400 by 300 panel needs at least 410 by
    // 465.
    CSize size = CPaneDialog::MinimumSize();
    if (!m_manual) return size;
    // The panel and its margins, the row of check boxes and the grid's header with a few points.
    constexpr int kMarginsX = 10;
    constexpr int kBelowPanel = 45 + 120;
    size.cx = std::max(size.cx, m_manualSize.cx + kMarginsX);
    size.cy = std::max(size.cy, m_manualSize.cy + kBelowPanel);
    return size;
}

void CRightpanePointtable::RefreshPane()
{
    // Only the panel has values to reread here; the grid is refilled by RefreshPointTable.
    if (m_manual) m_manual->RefreshParameterValues();
}

void CRightpanePointtable::RefreshPointTable()
{
    // The grid is filled from the data alone: the link is not needed.
    m_grid.FillPointGrid(IsDlgButtonChecked(IDC_PANE_HIDE_UNDEFINED), m_storeM, TRUE);
    // The manual panel's K9 to K11 are the same data: a value handed back
    // (the simulator's speed override) shows there too.
    RefreshPane();
}

BOOL CRightpanePointtable::StoreValues(ControllerData* target)
{
    if (!target || !m_pData) return FALSE;
    // The target's points are cleared first and then only used slots are copied, so a slot unused
    // here ends up cleared in the target.
    for (PointRecord& record : target->points) record.Clear();
    for (int slot = 0; slot < kPointCount; ++slot)
        if (m_pData->points[static_cast<size_t>(slot)].IsUsed())
            target->points[static_cast<size_t>(slot)] = m_pData->points[static_cast<size_t>(slot)];
    return TRUE;
}

BOOL CRightpanePointtable::TakeValues(const ControllerData* source)
{
    if (!source || !m_pData) return FALSE;
    // Whole arrays, used slots or not, are copied into both the data and the reference; then the
    // grid is refilled and its point rows repainted.
    m_pData->points = source->points;
    if (m_pReference) *m_pReference = source->points;
    RefreshPointTable();
    m_grid.RepaintPointRows();
    return TRUE;
}

bool CRightpanePointtable::PointsDiffer() const
{
    // No data or no reference counts as no difference.
    if (!m_pData || !m_pReference) return false;
    for (int slot = 0; slot < kPointCount; ++slot) {
        const PointRecord& mine = m_pData->points[static_cast<size_t>(slot)];
        const PointRecord& theirs = (*m_pReference)[static_cast<size_t>(slot)];
        // A slot unused on both sides is skipped, and the field kC is never compared, so a change
        // only in that field does not count.
        if (!mine.IsUsed() && !theirs.IsUsed()) continue;
        for (int c = 0; c < PointRecord::kFieldCount; ++c)
            if (c != PointRecord::kC && mine.Field(c) != theirs.Field(c)) return true;
    }
    return false;
}

void CRightpanePointtable::LockManual(BOOL lock)
{
    // The lock is kept apart from the active toggle: the panel operates only when it is both
    // active and unlocked.
    m_manualLocked = lock != FALSE;
    EnableManual();
}

void CRightpanePointtable::EnableManual()
{
    if (m_manual) m_manual->EnableOperation(m_manualActive && !m_manualLocked ? TRUE : FALSE, TRUE);
}

void CRightpanePointtable::SetBusy(BOOL busy)
{
    // Without a panel nothing is marked busy, not even the grid.
    if (!m_manual) return;
    m_manual->SetBusy(busy);
    LockPointGrid(busy);
}

void CRightpanePointtable::OnHideClicked()
{
    // The choice is saved to its option byte. Redraw is held off while rows are hidden or shown,
    // then the grid repaints once.
    DisplayOption(kHideUndefinedOption) = IsDlgButtonChecked(IDC_PANE_HIDE_UNDEFINED) ? 1 : 0;
    m_grid.SetRedraw(FALSE);
    m_grid.ShowUndefinedPoints(IsDlgButtonChecked(IDC_PANE_HIDE_UNDEFINED));
    m_grid.SetRedraw(TRUE);
    m_grid.Refresh();
}

void CRightpanePointtable::OnFullClicked()
{
    const bool full = IsDlgButtonChecked(IDC_PANE_FULL_VIEW) != 0;
    // Saved so the next pane and the next run start with the same view; checked means full view,
    // that is, not the simple view.
    DisplayOption(kFullViewOption) = full ? 1 : 0;
    m_grid.SetRedraw(FALSE);
    m_grid.SetSimpleView(full ? FALSE : TRUE);
    m_grid.SetRedraw(TRUE);
    m_grid.Refresh();
}

void CRightpanePointtable::OnManualClicked()
{
    if (!m_manual) return;
    // Switches between operating the panel and using the grid. While active, the view check boxes
    // are disabled and the grid follows the running point; deactivating passes point 0 to
    // HighlightPoint.
    m_manualActive = !m_manualActive;
    SetDlgItemText(IDC_PANE_MANUAL_BUTTON, LoadFrameText(m_manualActive ? IDS_PANE_MANUAL_CLOSE : IDS_PANE_MANUAL_OPEN).GetString());
    EnableManual();
    m_manual->SetFollowCurrentPoint(m_manualActive);
    if (!m_manualActive) m_grid.HighlightPoint(0);
    if (CWnd* box = GetDlgItem(IDC_PANE_HIDE_UNDEFINED)) box->EnableWindow(m_manualActive ? FALSE : TRUE);
    if (CWnd* box = GetDlgItem(IDC_PANE_FULL_VIEW)) box->EnableWindow(m_manualActive ? FALSE : TRUE);
}

void CRightpanePointtable::OnPointInput()
{
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // A selection within one row is required; no selection or a selection over several rows shows
    // a message and stops.
    if (!m_grid.GetSelection(&r1, &c1, &r2, &c2) || r1 != r2) {
        ShowMessage(IDS_PANE_ONE_ROW, MB_OK);
        return;
    }
    // Rows that are not point rows give a negative slot and are ignored.
    const int slot = m_grid.SlotOfRow(r1);
    if (slot < 0 || !m_pData) return;
    // The dialog checks every value by the fields the grid shows.
    const PointFields fields = m_grid.Fields();
    CDlgPointInput dlg(this);
    // The dialog takes 1-based point numbers, so slot 0 is point 1.
    dlg.m_nPoint = slot + 1;
    dlg.m_pData = m_pData;
    dlg.m_pFieldTable = &fields;
    dlg.DoModal();
    // The grid follows the data it shows, never the clipboard.
    if (dlg.m_nStored) RefreshPointTable();
}

LRESULT CRightpanePointtable::OnManualPoint(WPARAM wParam, LPARAM)
{
    // A zero point number leaves the highlight as it is.
    if (wParam != 0) m_grid.HighlightPoint(static_cast<int>(wParam));
    return 1;
}

LRESULT CRightpanePointtable::OnManualTeach(WPARAM wParam, LPARAM)
{
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    // The position in wParam goes into the first selected row, and only when that row is a point
    // row; otherwise the handler returns 0.
    if (!m_grid.GetSelection(&r1, &c1, &r2, &c2) || m_grid.SlotOfRow(r1) < 0) return 0;
    m_grid.SetPointPosition(r1, static_cast<std::int32_t>(wParam));
    return 1;
}

LRESULT CRightpanePointtable::OnCellDescription(WPARAM wParam, LPARAM)
{
    const int slot = m_grid.SlotOfRow(static_cast<int>(wParam));
    // When the grid's current row moves, the panel is told which point is selected, as a 1-based
    // number.
    if (m_manual && slot >= 0) m_manual->SetSelectedPoint(slot + 1);
    return 1;
}

// Answers 1 while the points differ from the reference, 0 otherwise.
LRESULT CRightpanePointtable::OnManualQuery(WPARAM, LPARAM) { return PointsDiffer() ? 1 : 0; }

LRESULT CRightpanePointtable::OnToFrame(WPARAM, LPARAM)
{
    // Both the pause and the resume message arrive here; the message's own id is resent to the
    // frame with zero arguments, and the frame's result is dropped.
    const MSG* current = GetCurrentMessage();
    CFrameWnd* frame = AfxGetParentFrame(this);
    if (frame && current) frame->SendMessage(current->message, 0, 0);
    return 0;
}

LRESULT CRightpanePointtable::OnContextMenuMessage(WPARAM wParam, LPARAM lParam)
{
    const int x = static_cast<int>(static_cast<LONG_PTR>(wParam));
    const int y = static_cast<int>(lParam);
    // A position of (-1, -1) is answered as handled, without showing a menu.
    if (x == -1 && y == -1) return 1;
    if (!MayShowContextMenu()) return 0;
    return ShowPaneContextMenu(kPointContextMenu, CPoint(x, y)) ? 1 : 0;
}

LRESULT CRightpanePointtable::OnAccessLevel(WPARAM, LPARAM)
{
    // Later access changes take the rule's non-creation branch, then the panel is told the new
    // level.
    ApplyAccessRule(false);
    if (m_manual) m_manual->SendMessage(UM_ACCESSLEVELCHANGED, static_cast<WPARAM>(AccessLevelNow()), 0);
    return 0;
}

void CRightpanePointtable::PreparePrint()
{
    SetupGridPrintLayout(m_grid);
    CString title;
    if (CFrameWnd* frame = AfxGetParentFrame(this)) frame->GetWindowText(title);
    // The heading kinds are the tree's texts: string 202 ("Points") is what
    // the layout calls its parameter-table kind.
    if (m_pData) SetGridPrintHeadings(m_grid, title, TRUE, 0, *m_pData);
}

void CRightpanePointtable::Print()
{
    // Print and preview share PreparePrint, so both carry the same layout and headings.
    PreparePrint();
    m_grid.Print();
}

void CRightpanePointtable::PrintPreview()
{
    PreparePrint();
    m_grid.PrintPreview();
}
