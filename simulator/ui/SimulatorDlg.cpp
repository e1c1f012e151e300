/*
 * The simulator's main dialog: it edits one controller's points and servo parameters, builds a
 * list of motions over those points, runs them through the motion library and shows the times,
 * distances and currents in a result table and a detail window. Two copies of the controller data
 * are kept: m_work is edited, and m_reference is set equal to it after each load and save, so
 * comparing the two decides whether closing or opening asks to save. The data come from the
 * manager's shared block under "/ES", otherwise from the database or a data file the user opens;
 * the file commands are refused in the first case. Long work shows a wait window whose bar steps
 * are counted in the constants below. A change of the dialog's height moves the anchored controls
 * from the positions captured once at the end of OnInitDialog.
 */
#include "simulator/ui/SimulatorDlg.h"

#include "controller/NumberText.h"
#include "platform/core/File.h"
#include "platform/core/MessageBox.h"
#include "platform/core/ResourceModule.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "resources/simulator/pellarun_ids.h"
#include "simulator/core/CloseDecision.h"
#include "simulator/core/DecimalText.h"
#include "simulator/core/MotionSettingsFile.h"
#include "simulator/core/ServoParameters.h"
#include "simulator/ui/AboutDlg.h"
#include "simulator/ui/PointTableDetailDlg.h"
#include "simulator/ui/ResultDetailDlg.h"
#include "simulator/ui/SimulatorApp.h"
#include "manager/widgets/ProgressWaitWnd.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

// Row 0 of each grid is its fixed header, so motions use rows 1 to 255 and results rows 1 to 256;
// column 0 is the fixed label column and columns 1 to 3 hold the values.
constexpr int kMotionRows = 256;
constexpr int kResultRows = 257;
constexpr int kGridCols = 4;
// Motion rows alternate between these two backgrounds (row 1 pale blue, row 2 white); kLocked is
// the grey of cells that take no input.
constexpr COLORREF kMotionOddRow = RGB(239, 243, 255);
constexpr COLORREF kMotionEvenRow = RGB(255, 255, 255);
constexpr COLORREF kLocked = RGB(208, 208, 208);
// The wait windows' bars: loading the point list (2 per stage and per row),
// the run (25 for the commits, the motions' share of 255, the end).
constexpr int kPointListWaitSteps = 516;
// 25 for the commits plus 255 for the motions leaves 20 of the 300 steps, which a successful run
// fills by setting the bar to 300 at the end.
constexpr int kRunWaitSteps = 300;
constexpr int kRunCommitStep = 25;
constexpr int kRunMotionSteps = 255;
// During the run the bar moves once in this time at most: quick motions
// would otherwise paint it once each, far more often than anyone can see.
constexpr DWORD kRunBarIntervalMs = 40;
// Reading motion settings: 20 for reading and clearing, one per motion.
constexpr int kMotionReadWaitSteps = 20;

// Controls that follow the dialog's height, with how their top and bottom
// move: by 0, by half, or by the whole of the height's change.
struct Anchor {
    // The control ID, also the key under which CaptureLayout stores the control's starting
    // rectangle.
    int id;
    int top;     // 0, 1 (half) or 2 (whole)
    int bottom;
};
// Example: the point grid keeps its top and its bottom follows half the change, while the motion
// grid's top follows half and its bottom the whole change, so the two grids share any extra
// height; the mode and add/delete buttons move down by half with the motion group, and Execute,
// copy and detail move by the whole.
constexpr Anchor kAnchors[] = {
    {IDC_EXECUTE, 2, 2},         {IDC_POINT_GROUP, 0, 1},     {IDC_POINT_GRID, 0, 1},
    {IDC_MOTION_GROUP, 1, 2},    {IDC_MOTION_GRID, 1, 2},     {IDC_RESULT_GROUP, 1, 2},
    {IDC_RESULT_GRID, 1, 2},     {IDC_MODE_CONTINUOUS, 1, 1}, {IDC_MODE_INDIVIDUAL, 1, 1},
    {IDC_ADD_MOTION, 1, 1},      {IDC_DELETE_MOTION, 1, 1},   {IDC_COPY_RESULTS, 2, 2},
    {IDC_RESULT_DETAIL, 2, 2},
};

using platform::LoadText;

// The data file filter: the filter string resource formatted with the extension text given as both
// of its arguments.
CString DataFileFilter()
{
    const CString extension = LoadText(IDS_DATA_FILE_EXTENSION);
    CString filter;
    filter.Format(LoadText(IDS_DATA_FILE_FILTER), extension.GetString(), extension.GetString());
    return filter;
}

// With no application object (as in tests) the calls go to one static library object shared by the
// whole process, so the Load and Release calls in this file always have an object to act on.
MotionLibrary& Library()
{
    static MotionLibrary unbound;
    CSimulatorApp* app = SimulatorApp();
    return app ? app->m_motionLibrary : unbound;
}

// The separator used when motion cells are committed, taken from the number locale rather than
// from the keypad translator.
char16_t DecimalSeparator() { return GetNumberLocale().decimalSeparator; }

// The total of every deliberate wait made through Hold; it only grows, and SimulatorSetWaitMs
// reads it.
double g_setWaitMs = 0;

// A wait the program makes on purpose (so that a person sees the wait
// window), timed for SimulatorSetWaitMs.
void Hold(DWORD milliseconds)
{
    // The time is measured instead of adding the requested amount, because Sleep can take longer
    // than asked.
    const auto start = std::chrono::steady_clock::now();
    ::Sleep(milliseconds);
    g_setWaitMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Lets the windows paint and answer for a while during long work.
void PumpMessages(DWORD milliseconds)
{
    // The loop runs at least once; each pass sleeps about 1 ms through Hold, so this time is
    // counted in g_setWaitMs too. The unsigned subtraction stays correct when the tick counter
    // wraps around.
    const DWORD start = ::GetTickCount();
    do {
        platform::PumpPendingMessages();
        Hold(1);
    } while (::GetTickCount() - start < milliseconds);
}

// The wait window over the dialog while it works: a message and a bar from 0
// to upper, counted in steps of one.
constexpr int kWaitWidth = 362;
constexpr int kWaitHeight = 100;
// Returns null when the window cannot be created; every caller tests the pointer before touching
// the bar, so the work then goes on without a wait window.
std::unique_ptr<CProgressWaitWnd> ShowWaitWindow(CWnd* owner, UINT messageId, int upper)
{
    auto wait = std::make_unique<CProgressWaitWnd>(CProgressWaitWnd::Options{
        .style = CGradientProgressCtrl::kBlockStyle, .showPercent = true, .mirrored = true});
    if (!wait->Create(owner, kWaitWidth, kWaitHeight)) return nullptr;
    wait->SetMessage(LoadText(messageId));
    wait->SetBarRange(0, upper, 1);
    wait->Show();
    return wait;
}

// Null is a no-op. The short pump lets the bar's last position paint, the 100 ms hold keeps it
// visible, and resetting the caller's pointer makes its later "if (wait)" tests fail.
void CloseWaitWindow(std::unique_ptr<CProgressWaitWnd>& wait)
{
    if (!wait) return;
    PumpMessages(10);
    Hold(100);
    wait->DestroyWindow();
    wait.reset();
}

}  // namespace

// The milliseconds spent in deliberate waits since the program started; nothing in this file
// resets them.
double SimulatorSetWaitMs() { return g_setWaitMs; }

// Only the menu buttons and the mode radios are mapped here; the other buttons, menu commands and
// combo changes are dispatched in OnCommand.
BEGIN_MESSAGE_MAP(CSimulatorDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_BN_CLICKED(IDC_MENU_FILE, &CSimulatorDlg::OnMenuFile)
    ON_BN_CLICKED(IDC_MENU_HELP, &CSimulatorDlg::OnMenuHelp)
    ON_BN_CLICKED(IDC_MODE_CONTINUOUS, &CSimulatorDlg::OnModeChanged)
    ON_BN_CLICKED(IDC_MODE_INDIVIDUAL, &CSimulatorDlg::OnModeChanged)
    ON_MESSAGE(UM_POINTSCHANGED, &CSimulatorDlg::OnPointsChanged)
    ON_MESSAGE(UM_CURRENTPARAMCHANGED, &CSimulatorDlg::OnCurrentParamChanged)
    ON_NOTIFY(TCN_SELCHANGE, IDC_PARAM_TAB, &CSimulatorDlg::OnTabChanged)
    ON_NOTIFY(GN_ENTERCELL, IDC_MOTION_GRID, &CSimulatorDlg::OnMotionGridNotify)
    ON_NOTIFY(GN_CELLCHANGED, IDC_MOTION_GRID, &CSimulatorDlg::OnMotionGridNotify)
    ON_NOTIFY(GN_ENDEDIT, IDC_MOTION_GRID, &CSimulatorDlg::OnMotionGridNotify)
    ON_NOTIFY(GN_MOUSEMOVE, IDC_MOTION_GRID, &CSimulatorDlg::OnMotionGridNotify)
    ON_NOTIFY(GN_DBLCLK, IDC_MOTION_GRID, &CSimulatorDlg::OnMotionGridNotify)
    ON_NOTIFY(GN_DBLCLK, IDC_RESULT_GRID, &CSimulatorDlg::OnResultGridDblClk)
END_MESSAGE_MAP()

CSimulatorDlg::CSimulatorDlg(CWnd* pParent) : CDialog(IDD_SIMULATOR, pParent)
{
    // Without an application object the dialog keeps its default and runs as if offline.
    if (const CSimulatorApp* app = SimulatorApp()) m_bExchange = app->m_bExchange;
    m_motionGrid.m_rules = FlxGridRules::Simulator;
    m_resultGrid.m_rules = FlxGridRules::Simulator;
}

CSimulatorDlg::~CSimulatorDlg()
{
    // The detail window goes first; both data copies are then freed through the store that
    // allocated them in OnInitDialog.
    CloseDetailWindow();
    m_store.FreeControllerData(m_work);
    m_store.FreeControllerData(m_reference);
}

void CSimulatorDlg::CloseDetailWindow()
{
    // The window deletes itself once its own window is gone.
    CResultDetailDlg* detail = m_pDetail;
    // The member is cleared before the window is destroyed or deleted, so it never points at a
    // deleted object.
    m_pDetail = nullptr;
    if (!detail) return;
    detail->DetachFromMain();
    // A window that still exists deletes its object when it goes; one whose window never existed
    // or is already gone would be deleted by nobody else, so it is deleted here.
    if (detail->GetSafeHwnd()) {
        detail->DestroyWindow();
    } else {
        delete detail;
    }
}

// The grids, combos and tab are bound to their dialog controls here, which CDialog::OnInitDialog
// runs; nothing may touch them before that.
void CSimulatorDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_POINT_GRID, m_pointGrid);
    DDX_Control(pDX, IDC_MOTION_GRID, m_motionGrid);
    DDX_Control(pDX, IDC_RESULT_GRID, m_resultGrid);
    DDX_Control(pDX, IDC_CONTROLLER_COMBO, m_controllerCombo);
    DDX_Control(pDX, IDC_ROBOT_COMBO, m_robotCombo);
    DDX_Control(pDX, IDC_PARAM_TAB, m_tab);
}

BOOL CSimulatorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CSimulatorApp* app = SimulatorApp();
    // Without an application object the plain program icon is used; WM_SETICON with 1 sets the
    // large icon.
    m_hIcon = AfxGetApp()->LoadIcon(app ? app->AppIconId() : IDI_APP);
    SendMessage(WM_SETICON, 1, m_hIcon.ToLParam());
    // An empty name gives the caption with no file named.
    SetTitleText(CString());

    // Both copies are allocated before any data arrive; the point grid keeps pointers to both for
    // the dialog's life.
    m_store.AllocControllerData(m_work);
    m_store.AllocControllerData(m_reference);
    m_pointGrid.SetData(m_work.get(), m_reference.get());

    m_tooltip.Create(this, TRUE);
    m_tooltip.SetCssStyles(LoadText(IDS_BALLOON_CSS));
    m_tooltip.SetColorBk(RGB(255, 255, 255), RGB(240, 247, 255), RGB(192, 192, 208));
    m_tooltip.SetEffectBk(13, 5);

    // The servo page fills the tab's display area.
    m_servoPage.SetData(m_work.get(), m_reference.get(), this);
    // The page is a child of the dialog, not of the tab, and covers the tab's display area widened
    // by 2 pixels on the left, right and bottom.
    m_servoPage.Create(IDD_SERVO_PAGE, this);
    m_tab.InsertItem(0, LoadText(IDS_TAB_SERVO));
    CRect tabRect;
    m_tab.GetWindowRect(&tabRect);
    ScreenToClient(&tabRect);
    m_tab.AdjustRect(FALSE, &tabRect);
    tabRect.left -= 2;
    tabRect.right += 2;
    tabRect.bottom += 2;
    m_servoPage.MoveWindow(&tabRect);
    m_servoPage.ShowWindow(SW_SHOW);

    // The grids are laid out before any data load, because LoadPointList and RefreshPointRefs
    // write into them.
    m_pointGrid.InitLayout();
    InitMotionGrid();
    // If the motion list refuses the text, the row is still drawn again from the list, so the grid
    // shows the list's text rather than the dropped edit.
    m_motionGrid.m_onEditDropped = [this](int row, int col, const CString& text) {
        // The motion takes back the text the grid shows again.
        if (m_motions.SetCellText(row, col, text)) m_motions.CommitCell(row, col, m_nDecimals, DecimalSeparator());
        RenderMotionRow(row);
    };
    InitResultGrid();
    // The range holds only the continuous button, so this checks continuous mode without touching
    // the individual button.
    CheckRadioButton(IDC_MODE_CONTINUOUS, IDC_MODE_CONTINUOUS, IDC_MODE_CONTINUOUS);
    CheckRadioButton(IDC_UNITS_STANDARD, IDC_UNITS_CUSTOM, IDC_UNITS_STANDARD);

    const CString libraryFile = app ? app->m_strMotionLibraryFile : CString(kMotionLibraryFileName);
    // A library already bound, by an earlier dialog or through the static object, is kept;
    // otherwise the file named by the application (or the default name without one) is loaded, and
    // the flag is 1 when either holds.
    m_bLibraryLoaded = Library().IsLoaded() || Library().Load(libraryFile.GetString()) ? 1 : 0;

    if (m_bExchange) {
        // A block that a data file could not have carried is refused whole:
        // nothing of it is shown, and the manager takes nothing back.
        const CSharedMemoryLink::ReadResult read =
            m_link.Load() ? m_link.ReadCheckedController(*m_work) : CSharedMemoryLink::ReadResult::kFailed;
        if (read != CSharedMemoryLink::ReadResult::kRead) {
            ShowMessageById(read == CSharedMemoryLink::ReadResult::kRefused ? IDS_EXCHANGE_DATA_REFUSED
                                                                            : IDS_NO_EXCHANGE_LIBRARY,
                            MB_ICONERROR);
            // Ending from OnInitDialog still returns TRUE: EndDialog has set the result, and the
            // modal loop ends with it instead of showing the dialog.
            EndWithResult(kExitNoExchangeLibrary);
            return TRUE;
        }
        // The reference equals the block as read, so nothing counts as edited until the user
        // changes it.
        CopyControllerData(m_reference.get(), m_work.get());
        m_pointGrid.LoadSpeeds();
        m_servoPage.ShowValues();
        m_servoPage.SetMassLimit();
        m_servoPage.LoadAccelInputs();
        LoadPointList();
        RefreshPointRefs();
        // The combos then hold only the block's controller and robot, and the unit and point
        // detail controls are disabled.
        ShowFileIdentity();
        // A title given on the command line replaces the empty-name caption.
        if (app && !app->m_strTitle.IsEmpty()) SetTitleText(app->m_strTitle);
    } else {
        int count = 0;
        // Without the controller list no data can be chosen, so the dialog ends with
        // kExitNoDatabase.
        if (!LoadControllerList(count, m_controllers)) {
            ShowMessageById(IDS_NO_DATABASE, MB_ICONERROR);
            EndWithResult(kExitNoDatabase);
            return TRUE;
        }
        for (const ControllerNamePair& pair : m_controllers) m_controllerCombo.AddString(pair.name);
        m_controllerCombo.SetCurSel(0);
        // Selecting the first controller loads its robot names and the first robot's data from the
        // database.
        OnSelchangeController();
    }
    // Both branches start with one motion in the list.
    AddMotion();
    if (app) app->m_hMainDialog = m_hWnd;
    // The layout is captured last, when every control has its final place; until then OnSize and
    // OnGetMinMaxInfo do nothing beyond the defaults.
    CaptureLayout();
    m_servoPage.UpdateSpeedLimitText();
    CenterWindow();
    return TRUE;
}

// The library is released before the dialog ends, on every path that ends it.
void CSimulatorDlg::EndWithResult(int result)
{
    Library().Release();
    m_bLibraryLoaded = 0;
    EndDialog(result);
}

// Rectangles are kept in client coordinates; an anchored control that does not exist is skipped
// here, and OnSize then skips it too.
void CSimulatorDlg::CaptureLayout()
{
    GetClientRect(&m_initialClient);
    GetWindowRect(&m_initialWindow);
    for (const Anchor& anchor : kAnchors) {
        CWnd* control = GetDlgItem(anchor.id);
        if (!control) continue;
        CRect rect;
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
        m_initialRects[anchor.id] = rect;
    }
    m_bLayoutReady = true;
}

// Every data cell starts locked and grey; RenderMotionRow unlocks and colours the rows that hold
// motions.
void CSimulatorDlg::InitMotionGrid()
{
    CFlxGrid& grid = m_motionGrid;
    // Redraw stays off while the grid is set up, so it paints once at Refresh.
    grid.SetRedraw(FALSE);
    grid.SetRows(kMotionRows);
    grid.SetCols(kGridCols);
    grid.ApplyTableColors();
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    grid.SetRowHeight(0, 20);
    // The start and end columns choose from lists that RefreshPointRefs fills with point names.
    grid.SetColList(kMotionStartColumn, TRUE);
    grid.SetColList(kMotionEndColumn, TRUE);
    // A start is a point of the list or a position typed in mm (where the
    // motion's start may be edited: the input mode of the cell says).
    grid.SetColListTyping(kMotionStartColumn, TRUE);
    grid.SetCellText(0, kMotionStartColumn, LoadText(IDS_MOTION_HEAD_START));
    grid.SetCellText(0, kMotionEndColumn, LoadText(IDS_MOTION_HEAD_END));
    grid.SetCellText(0, kMotionDwellColumn, LoadText(IDS_MOTION_HEAD_DWELL));
    grid.SetRangeBold(0, 0, 0, kGridCols - 1, TRUE);
    grid.SetRangeFontSize(0, 0, 0, kGridCols - 1, 10);
    // Widths of columns 0 to 3 in order: label, start, end, dwell.
    static constexpr int kWidths[kGridCols] = {65, 80, 80, 100};
    for (int c = 0; c < kGridCols; ++c) grid.SetColWidth(c, kWidths[c]);
    grid.SetRangeAlignment(1, 1, kMotionRows - 1, kGridCols - 1, GA_RIGHT);
    grid.SetRangeLocked(1, 1, kMotionRows - 1, kGridCols - 1, TRUE);
    // Unlike the result grid, the grey here includes the label column 0.
    grid.SetRangeBackColor(1, 0, kMotionRows - 1, kGridCols - 1, kLocked);
    grid.SetRedraw(TRUE);
    grid.Refresh();
}

void CSimulatorDlg::InitResultGrid()
{
    CFlxGrid& grid = m_resultGrid;
    grid.SetRedraw(FALSE);
    grid.SetRows(kResultRows);
    grid.SetCols(kGridCols);
    grid.ApplyTableColors();
    grid.SetFixedRows(1);
    grid.SetFixedCols(1);
    grid.SetRowHeight(0, 20);
    grid.SetCellText(0, 1, LoadText(IDS_RESULT_HEAD_TIME));
    grid.SetCellText(0, 2, LoadText(IDS_RESULT_HEAD_DISTANCE));
    grid.SetCellText(0, 3, LoadText(IDS_RESULT_HEAD_CURRENT));
    grid.SetRangeBold(0, 0, 0, kGridCols - 1, TRUE);
    grid.SetRangeFontSize(0, 0, 0, kGridCols - 1, 10);
    // Column 3 gets width 0: the currents are filled and copied but take no room on screen.
    static constexpr int kWidths[kGridCols] = {80, 115, 115, 0};
    for (int c = 0; c < kGridCols; ++c) grid.SetColWidth(c, kWidths[c]);
    grid.SetRangeAlignment(1, 1, kResultRows - 1, kGridCols - 1, GA_RIGHT);
    grid.SetRangeLocked(1, 1, kResultRows - 1, kGridCols - 1, TRUE);
    // The grey starts at column 1, so the label column keeps the grid's own colour.
    grid.SetRangeBackColor(1, 1, kResultRows - 1, kGridCols - 1, kLocked);
    grid.SetRedraw(TRUE);
    grid.Refresh();
}

void CSimulatorDlg::SetTitleText(const CString& name) { SetWindowText(SimulatorCaption(name)); }

// ---------------------------------------------------------------- data

void CSimulatorDlg::LoadPointList()
{
    // Reading a file takes a moment: a wait window offline (the manager's
    // hand-over comes with its own).
    std::unique_ptr<CProgressWaitWnd> wait =
        m_bExchange ? nullptr : ShowWaitWindow(this, IDS_WAIT_READING_FILE, kPointListWaitSteps);
    // Without a parameter set the speed flags and decimals stay as they were.
    RobotParameterSet* params = m_work->FirstParamSet();
    m_pointGrid.SetRedraw(FALSE);
    if (params) {
        m_nSpeedFlags = params->K(kParamPointFlags);
        m_nDecimals = PositionDecimals(*params);
    }
    // Bit 0 of the point flags selects the custom speed units; the radios follow it.
    m_nSpeedUnits = m_nSpeedFlags & 1;
    CheckRadioButton(IDC_UNITS_STANDARD, IDC_UNITS_CUSTOM, m_nSpeedUnits ? IDC_UNITS_CUSTOM : IDC_UNITS_STANDARD);
    if (wait) wait->AdvanceBar(2);
    m_pointGrid.ClearAll();
    m_pointGrid.DisableAll();
    m_pointGrid.ShowSpeedUnits(m_nSpeedUnits);
    if (wait) wait->AdvanceBar(2);
    for (int row = 1; row <= kPointCount; ++row) {
        m_pointGrid.FillRow(row);
        // Each row advances 2 steps; with the two stages before, that is 2 + 2 + 2 × kPointCount
        // steps against the range of 516.
        if (wait) wait->AdvanceBar(2);
    }
    m_pointGrid.SetRedraw(TRUE);
    m_pointGrid.Refresh();
    CloseWaitWindow(wait);
}

// A failed database call returns false and leaves the robot combo untouched. Names are added up to
// the first empty one: for {"A", "", "B"} only "A" is listed. Execute is enabled only when the
// first name is not empty.
bool CSimulatorDlg::LoadRobotNames(int controllerIndex)
{
    std::vector<CString> names;
    if (!::LoadRobotNames(controllerIndex, names)) return false;
    m_robotCombo.ResetContent();
    GetDlgItem(IDC_EXECUTE)->EnableWindow(!names.empty() && !names.front().IsEmpty());
    for (const CString& name : names) {
        if (name.IsEmpty()) break;
        m_robotCombo.AddString(name);
    }
    return true;
}

// The last mass is cleared on every change, but with a file or the block shown the controller and
// robot are fixed, so nothing else happens.
void CSimulatorDlg::OnSelchangeController()
{
    m_servoPage.SetLastMass(0);
    if (m_bExchange || m_bFileOpen) return;
    // Redraw of the robot combo stays off while it is refilled and the first robot is chosen, so
    // it paints once.
    m_robotCombo.SetRedraw(FALSE);
    LoadRobotNames(m_controllerCombo.GetCurSel());
    m_robotCombo.SetCurSel(0);
    OnSelchangeRobot();
    m_robotCombo.SetRedraw(TRUE);
    m_robotCombo.Invalidate();
}

// Loads the chosen robot's data from the database into m_work; the type code is the code of the
// first controller entry whose name matches, and stays empty when none matches.
void CSimulatorDlg::OnSelchangeRobot()
{
    m_servoPage.SetLastMass(0);
    if (m_bExchange || m_bFileOpen) return;
    CString controller, robot;
    m_controllerCombo.GetWindowText(controller);
    m_robotCombo.GetWindowText(robot);
    FillControllerDataFromDatabase(*m_work, controller, robot);
    m_work->typeText.Empty();
    for (const ControllerNamePair& pair : m_controllers)
        if (pair.name == controller) {
            m_work->typeText = pair.code;
            break;
        }
    m_nStrokeResult = m_servoPage.LoadStrokeData(robot);
    m_servoPage.ShowValues();
    m_servoPage.LoadAccelInputs();
    RobotParameterSet* params = m_work->FirstParamSet();
    // With no parameter set there is nothing to adjust, but the reference still takes the new
    // parameters so the change of robot is not taken for an edit.
    if (!params) {
        m_reference->paramSets = m_work->paramSets;
        return;
    }
    // The user's speed unit choice is carried into the new robot's parameters, so it survives a
    // change of robot.
    params->K(kParamPointFlags) = m_nSpeedFlags;
    const int oldDecimals = m_nDecimals;
    m_nDecimals = PositionDecimalsForCode(m_work->typeText);
    SetPositionDecimals(*params, m_nDecimals);
    // Positions are rescaled only when the type code gives a different number of decimals, for
    // example from 2 to 3.
    if (oldDecimals != m_nDecimals) m_pointGrid.RescalePositions(oldDecimals, m_nDecimals);
    m_servoPage.SetMassLimit();
    m_servoPage.OnChangeStroke();
    // In custom units the grid's speeds are committed again against the new robot's parameters.
    if (m_nSpeedUnits) m_pointGrid.RecommitSpeeds();
    m_servoPage.UpdateSpeedLimitText();
    // The chosen robot's own parameters are where editing starts, not an
    // edit: only what the user changes afterwards is asked about on close.
    m_reference->paramSets = m_work->paramSets;
}

// Nothing happens when the checked radio already matches. Switching to custom units asks first,
// and No checks standard again.
void CSimulatorDlg::OnSpeedUnitsChanged()
{
    const int units = IsDlgButtonChecked(IDC_UNITS_CUSTOM) == BST_CHECKED ? 1 : 0;
    if (units == m_nSpeedUnits) return;
    if (units == 1 && ShowMessageById(IDS_ASK_CUSTOM_UNITS, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
        CheckRadioButton(IDC_UNITS_STANDARD, IDC_UNITS_CUSTOM, IDC_UNITS_STANDARD);
        return;
    }
    // The cell being edited is committed first, so its value is converted with the others.
    m_pointGrid.CommitCurrentCell();
    m_nSpeedUnits = units;
    // Flag value 1 has bit 0 set (custom units), 2 has it clear (standard).
    m_nSpeedFlags = units ? 1 : 2;
    if (RobotParameterSet* params = m_work->FirstParamSet()) params->K(kParamPointFlags) = m_nSpeedFlags;
    m_pointGrid.ConvertSpeedUnits(units);
    m_pointGrid.SetRedraw(FALSE);
    m_pointGrid.ShowSpeedUnits(units);
    m_pointGrid.SetRedraw(TRUE);
    m_pointGrid.Refresh();
}

// Does nothing without a parameter set. Each value the detail dialog returns is applied only where
// it differs, and the grid is redrawn once at the end.
void CSimulatorDlg::OnPointDetail()
{
    RobotParameterSet* params = m_work->FirstParamSet();
    if (!params) return;
    CPointTableDetailDlg dlg(this);
    dlg.SetValues(params->K(kParamPointFlags), params->K(kParamPositionDecimals), m_work->typeText);
    if (dlg.DoModal() != IDOK) return;
    std::int32_t flags = 0, decimals = 0;
    dlg.GetValues(flags, decimals);
    m_pointGrid.CommitCurrentCell();
    m_pointGrid.SetRedraw(FALSE);
    if (flags != params->K(kParamPointFlags)) {
        // The old units are read before the flags are overwritten; speeds are converted only when
        // bit 0 of the flags changes, not for other flag bits.
        const int oldUnits = PhysicalSpeedUnits(*params) ? 1 : 0;
        params->K(kParamPointFlags) = flags;
        m_nSpeedFlags = flags;
        m_nSpeedUnits = flags & 1;
        CheckRadioButton(IDC_UNITS_STANDARD, IDC_UNITS_CUSTOM, m_nSpeedUnits ? IDC_UNITS_CUSTOM : IDC_UNITS_STANDARD);
        if (oldUnits != m_nSpeedUnits) {
            m_pointGrid.ConvertSpeedUnits(m_nSpeedUnits);
            m_pointGrid.ShowSpeedUnits(m_nSpeedUnits);
        }
    }
    if (decimals != params->K(kParamPositionDecimals)) {
        const int oldDecimals = PositionDecimals(*params);
        SetPositionDecimals(*params, decimals);
        // The stored value and the decimals count are not the same thing: the count is derived
        // from the value, and the rescale goes from the old count to the new.
        m_nDecimals = PositionDecimals(decimals);
        m_pointGrid.RescalePositions(oldDecimals, m_nDecimals);
    }
    m_pointGrid.SetRedraw(TRUE);
    m_pointGrid.Refresh();
}

bool CSimulatorDlg::PointsModified() const { return ::PointsModified(m_work->points, m_reference->points); }

// With either copy lacking a parameter set, the parameters count as unchanged.
bool CSimulatorDlg::ParametersModified() const
{
    const RobotParameterSet* current = m_work->FirstParamSet();
    const RobotParameterSet* reference = m_reference->FirstParamSet();
    if (!current || !reference) return false;
    return ::ParametersModified(*current, *reference);
}

// Both lists are rebuilt whole. Points numbered 0 are left out; each other point goes into the end
// list, and into the start list only when bit 0 of its m is set: P3 with m 1 is in both, P4 with m
// 0 only in the end list.
void CSimulatorDlg::RefreshPointRefs()
{
    m_motionGrid.ListClear(kMotionStartColumn);
    m_motionGrid.ListClear(kMotionEndColumn);
    for (const PointRecord& point : m_work->points) {
        if (point.number == 0) continue;
        CString text;
        text.Format(u"P%d", point.number);
        m_motionGrid.ListAdd(kMotionEndColumn, text);
        if (point.m & 1) m_motionGrid.ListAdd(kMotionStartColumn, text);
    }
}

LRESULT CSimulatorDlg::OnPointsChanged(WPARAM, LPARAM)
{
    RefreshPointRefs();
    return 0;
}

// Takes the message and does nothing with it.
LRESULT CSimulatorDlg::OnCurrentParamChanged(WPARAM, LPARAM) { return 0; }

// Empty before the combo's window exists.
CString CSimulatorDlg::GetRobotName() const
{
    CString name;
    if (m_robotCombo.GetSafeHwnd()) m_robotCombo.GetWindowText(name);
    return name;
}

// Each combo holds just one entry, the data's own controller and robot, so the user cannot pick
// another; the unit radios and point detail stay disabled until RestoreControllerLists enables
// them.
void CSimulatorDlg::ShowFileIdentity()
{
    m_controllerCombo.ResetContent();
    m_robotCombo.ResetContent();
    m_controllerCombo.SetCurSel(m_controllerCombo.AddString(m_work->controller));
    m_robotCombo.SetCurSel(m_robotCombo.AddString(m_work->robot));
    GetDlgItem(IDC_UNITS_STANDARD)->EnableWindow(FALSE);
    GetDlgItem(IDC_UNITS_CUSTOM)->EnableWindow(FALSE);
    GetDlgItem(IDC_POINT_DETAIL)->EnableWindow(FALSE);
    m_servoPage.SetFixedRobot(1);
}

// Runs after a file is closed: the lists come back from the database and the previous controller
// and robot are chosen again by their whole names. Only when the robot is not found is the first
// robot chosen and its data loaded; a robot found keeps the file's data in m_work.
void CSimulatorDlg::RestoreControllerLists()
{
    m_servoPage.SetFixedRobot(0);
    CString controller, robot;
    m_controllerCombo.GetWindowText(controller);
    m_robotCombo.GetWindowText(robot);
    m_controllerCombo.ResetContent();
    m_robotCombo.ResetContent();
    m_controllers.clear();
    int count = 0;
    LoadControllerList(count, m_controllers);
    for (const ControllerNamePair& pair : m_controllers) m_controllerCombo.AddString(pair.name);
    // Whole names only: a name that begins another must not pick that one.
    int index = m_controllerCombo.FindStringExact(-1, controller);
    m_controllerCombo.SetCurSel(index < 0 ? 0 : index);
    LoadRobotNames(m_controllerCombo.GetCurSel());
    index = m_robotCombo.FindStringExact(-1, robot);
    if (index < 0) {
        m_robotCombo.SetCurSel(0);
        // This reload takes effect because OnFileClose has cleared m_bFileOpen before calling
        // here.
        OnSelchangeRobot();
    } else {
        m_robotCombo.SetCurSel(index);
    }
    GetDlgItem(IDC_UNITS_STANDARD)->EnableWindow(TRUE);
    GetDlgItem(IDC_UNITS_CUSTOM)->EnableWindow(TRUE);
    GetDlgItem(IDC_POINT_DETAIL)->EnableWindow(TRUE);
}

// ---------------------------------------------------------------- files

void CSimulatorDlg::OnFileOpen()
{
    // File commands are refused while the data belong to the manager's block.
    if (m_bExchange) return;
    const CString filter = DataFileFilter();
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, filter, this);
    m_pointGrid.CommitCurrentCell();
    m_robotCombo.SetFocus();
    // Only an open file's edits are asked about; edits to database data with no file open are
    // replaced without a question. Cancel, or Yes with a save that fails, keeps the current data.
    if (m_bFileOpen && (PointsModified() || ParametersModified())) {
        const int answer = ShowMessageById(IDS_ASK_SAVE_BEFORE_OPEN, MB_YESNOCANCEL | MB_ICONINFORMATION);
        if (answer == IDCANCEL) return;
        if (answer == IDYES && !OnFileSave()) return;
    }
    if (dialog.DoModal() != IDOK) return;
    const CString path = dialog.GetPathName();
    // Read into a copy: a file that cannot be read leaves the data and the
    // path as they were, so a later Save cannot overwrite a file with zeros.
    ControllerData read = *m_work;
    // The copy's points are emptied so that points the file does not hold are not carried over
    // from the current data; the other fields start as the current ones.
    for (PointRecord& point : read.points) point.Clear();
    if (!m_store.ReadControllerDataFile(path, read, true, true, true)) {
        // The file is named as it was chosen: the user sees which one was refused.
        CString text;
        text.Format(IDS_DATA_FILE_UNREADABLE, path.GetString());
        ShowMessageText(text, MB_ICONERROR);
        return;
    }
    CString code;
    // A controller name the lookup does not know leaves the copy's type code as it was.
    if (LookupControllerName(read.controller, code)) read.typeText = code;
    *m_work = read;
    m_bFileOpen = 1;
    m_pointGrid.SetMarkChanges(true);
    m_strPath = path;
    m_pointGrid.LoadSpeeds();
    m_servoPage.ShowValues();
    m_servoPage.LoadAccelInputs();
    LoadPointList();
    ShowFileIdentity();
    m_servoPage.SetMassLimit();
    RefreshPointRefs();
    SetTitleText(platform::FileNameOf(path));
    // The reference is set last, after the grids have taken the file's values, so opening a file
    // counts as no edit.
    CopyControllerData(m_reference.get(), m_work.get());
    m_servoPage.ResetFixedFonts();
    m_servoPage.UpdateSpeedLimitText();
}

// Returns whether the data reached a file, which open, close and CloseDialog rely on. With no path
// yet it becomes Save As.
bool CSimulatorDlg::OnFileSave()
{
    if (m_bExchange) return false;
    m_pointGrid.CommitCurrentCell();
    m_servoPage.CommitAll();
    if (m_strPath.IsEmpty()) return OnFileSaveAs();
    // The grid's speeds are written into m_work first, so the file holds what the grid shows.
    m_pointGrid.StoreSpeeds();
    if (!m_store.WriteControllerDataFile(m_strPath, *m_work, true, true, true)) {
        ShowMessageById(IDS_DATA_FILE_NOT_SAVED, MB_ICONERROR);
        return false;
    }
    m_pointGrid.SetRedraw(FALSE);
    m_pointGrid.ClearChangeMarks();
    // After a successful write the saved data become the reference, so nothing counts as edited.
    CopyControllerData(m_reference.get(), m_work.get());
    m_pointGrid.SetRedraw(TRUE);
    m_pointGrid.Refresh();
    m_servoPage.ResetFixedFonts();
    return true;
}

// The default extension is appended to a name typed without one; an existing file is overwritten
// only on OK, which is not the default button.
bool CSimulatorDlg::OnFileSaveAs()
{
    if (m_bExchange) return false;
    const CString filter = DataFileFilter();
    const CString extension = LoadText(IDS_DATA_FILE_EXTENSION);
    CFileDialog dialog(FALSE, extension, nullptr, OFN_HIDEREADONLY, filter, this);
    m_pointGrid.CommitCurrentCell();
    m_servoPage.CommitAll();
    if (dialog.DoModal() != IDOK) return false;
    const CString path = dialog.GetPathName();
    if (platform::FileExists(path) &&
        ShowMessageById(IDS_ASK_OVERWRITE, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return false;
    m_pointGrid.StoreSpeeds();
    if (!m_store.WriteControllerDataFile(path, *m_work, true, true, true)) {
        ShowMessageById(IDS_DATA_FILE_NOT_SAVED, MB_ICONERROR);
        return false;
    }
    // After writing, the new file is the open file: its identity fixes the combos and names the
    // title.
    m_bFileOpen = 1;
    m_pointGrid.SetMarkChanges(true);
    m_strPath = path;
    m_pointGrid.SetRedraw(FALSE);
    m_pointGrid.ClearChangeMarks();
    ShowFileIdentity();
    SetTitleText(platform::FileNameOf(path));
    CopyControllerData(m_reference.get(), m_work.get());
    m_pointGrid.SetRedraw(TRUE);
    m_pointGrid.Refresh();
    m_servoPage.ResetFixedFonts();
    return true;
}

// Nothing happens without an open file. Cancel, or Yes with a save that fails, keeps the file
// open.
void CSimulatorDlg::OnFileClose()
{
    if (!m_bFileOpen) return;
    m_pointGrid.CommitCurrentCell();
    m_servoPage.CommitAll();
    if (PointsModified() || ParametersModified()) {
        const int answer = ShowMessageById(IDS_ASK_SAVE_BEFORE_CLOSE, MB_YESNOCANCEL | MB_ICONINFORMATION);
        if (answer == IDCANCEL) return;
        if (answer == IDYES && !OnFileSave()) return;
    }
    m_bFileOpen = 0;
    m_pointGrid.SetMarkChanges(false);
    m_pointGrid.ClearChangeMarks();
    m_strPath.Empty();
    RestoreControllerLists();
    SetTitleText(CString());
}

// ---------------------------------------------------------------- motion list

void CSimulatorDlg::ReadControls()
{
    const MotionMode mode =
        IsDlgButtonChecked(IDC_MODE_INDIVIDUAL) == BST_CHECKED ? MotionMode::kIndividual : MotionMode::kContinuous;
    if (mode != m_motions.Mode() && m_motions.CanChangeMode()) m_motions.SetMode(mode);
    m_nMotionMode = static_cast<int>(m_motions.Mode());
}

// When the list cannot change its mode, only the button of the current mode stays enabled.
void CSimulatorDlg::ShowMotionModeButtons()
{
    CheckRadioButton(IDC_MODE_INDIVIDUAL, IDC_MODE_CONTINUOUS,
                     m_motions.Mode() == MotionMode::kIndividual ? IDC_MODE_INDIVIDUAL : IDC_MODE_CONTINUOUS);
    const bool free = m_motions.CanChangeMode();
    GetDlgItem(IDC_MODE_CONTINUOUS)->EnableWindow(free || m_motions.Mode() == MotionMode::kContinuous);
    GetDlgItem(IDC_MODE_INDIVIDUAL)->EnableWindow(free || m_motions.Mode() == MotionMode::kIndividual);
}

void CSimulatorDlg::OnModeChanged()
{
    ReadControls();
    ShowMotionModeButtons();
    RenderAllMotions();
}

// Rows outside 1 to 255 are ignored. Rows past the last motion are emptied, locked and grey. A
// motion row is filled from the list, column 0 is never locked or unlocked here, and the end is
// greyed when it continues from the previous motion.
void CSimulatorDlg::RenderMotionRow(int row)
{
    if (row < 1 || row >= kMotionRows) return;
    CFlxGrid& grid = m_motionGrid;
    if (row > m_motions.Count()) {
        for (int c = 0; c < kGridCols; ++c) {
            grid.SetCellText(row, c, u"");
            grid.SetCellTextColor(row, c, ::GetSysColor(COLOR_WINDOWTEXT));
        }
        grid.SetRangeLocked(row, 1, row, kGridCols - 1, TRUE);
        grid.SetRangeBackColor(row, 0, row, kGridCols - 1, kLocked);
        return;
    }
    const COLORREF back = row % 2 == 1 ? kMotionOddRow : kMotionEvenRow;
    for (int c = 0; c < kGridCols; ++c) {
        grid.SetCellText(row, c, m_motions.CellText(row, c));
        grid.SetCellBackColor(row, c, back);
        if (c > 0) grid.SetCellLocked(row, c, m_motions.IsCellLocked(row, c) ? TRUE : FALSE);
    }
    grid.SetCellTextColor(row, kMotionEndColumn,
                          ::GetSysColor(m_motions.IsContinuedEnd(row) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
}

void CSimulatorDlg::RenderAllMotions()
{
    m_motionGrid.SetRedraw(FALSE);
    for (int r = 1; r < kMotionRows; ++r) RenderMotionRow(r);
    m_motionGrid.SetRedraw(TRUE);
    m_motionGrid.Refresh();
}

// The mode radios are read first, so the new motion follows the chosen mode. A full list gets a
// message; any other result that did not add returns false silently.
bool CSimulatorDlg::AddMotion()
{
    ReadControls();
    const MotionList::AddResult result = m_motions.Add();
    if (result == MotionList::AddResult::kFull) {
        ShowMessageById(IDS_TOO_MANY_MOTIONS, MB_ICONERROR);
        return false;
    }
    if (result != MotionList::AddResult::kAdded) return false;
    const int row = m_motions.Count();
    // The row before the new one is drawn again as well; for the first motion that is row 0, which
    // RenderMotionRow ignores.
    RenderMotionRow(row - 1);
    RenderMotionRow(row);
    ShowMotionModeButtons();
    m_motionGrid.Refresh();
    return true;
}

bool CSimulatorDlg::DeleteMotion()
{
    // The count is taken before the delete, so the row that held the removed motion is emptied.
    const int row = m_motions.Count();
    if (!m_motions.DeleteLast()) return false;
    RenderMotionRow(row);
    RenderMotionRow(row - 1);
    // The radios are read again after the delete, since the mode may be free to change now.
    ReadControls();
    ShowMotionModeButtons();
    m_motionGrid.Refresh();
    return true;
}

// Any edit in progress is ended first, so its text is part of what is committed; the row is
// redrawn only when the list reports a commit.
void CSimulatorDlg::CommitMotionCell(int row, int col)
{
    if (m_motionGrid.IsEditing()) m_motionGrid.EndEdit(TRUE);
    if (m_motions.CommitCell(row, col, m_nDecimals, DecimalSeparator())) RenderMotionRow(row);
}

void CSimulatorDlg::OnMotionGridNotify(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (pNMHDR->code == GN_MOUSEMOVE || pNMHDR->code == GN_DBLCLK) {
        const auto* mouse = reinterpret_cast<const NMGRIDMOUSE*>(pNMHDR);
        // Example: with 3 motions, a double-click on row 5 of a data column adds motion 4, not
        // motion 5.
        if (pNMHDR->code == GN_DBLCLK) {
            // Acting on the empty part of the list adds the next motion.
            if (mouse->row >= 1 && mouse->col >= 1 && m_motionGrid.GetCellLocked(mouse->row, mouse->col) &&
                mouse->row > m_motions.Count())
                AddMotion();
            return;
        }
        // Only column 0 of a row that shows a name gets a balloon.
        if (mouse->row < 1 || mouse->col != 0 || m_motionGrid.GetCellText(mouse->row, 0).IsEmpty()) {
            // Off a motion's name: its balloon goes, and coming back shows it again.
            if (m_nBalloonRow != 0) m_tooltip.HideTooltip();
            m_nBalloonRow = 0;
            return;
        }
        // Moving over the name whose balloon is up shows it once only.
        if (mouse->row == m_nBalloonRow) return;
        m_nBalloonRow = mouse->row;
        POINT point{mouse->x, mouse->y};
        m_motionGrid.ClientToScreen(&point);
        ShowMotionBalloon(mouse->row, point);
        return;
    }
    const auto* cell = reinterpret_cast<const NMGRID*>(pNMHDR);
    switch (pNMHDR->code) {
    case GN_ENTERCELL: {
        // The input mode of the grid follows the kind of value the motion cell takes: whole
        // numbers, decimals or free text.
        const CellEditKind kind = m_motions.EditKind(cell->row, cell->col);
        m_motionGrid.m_nInputMode = kind == CellEditKind::kInteger   ? CFlxGrid::kInputWhole
                                    : kind == CellEditKind::kDecimal ? CFlxGrid::kInputDecimal
                                                                     : CFlxGrid::kInputFree;
        break;
    }
    case GN_CELLCHANGED:
        // Each change of a cell's text goes into the list at once; turning it into a value waits
        // for GN_ENDEDIT.
        m_motions.SetCellText(cell->row, cell->col, m_motionGrid.GetCellText(cell->row, cell->col));
        break;
    case GN_ENDEDIT: CommitMotionCell(cell->row, cell->col); break;
    default: break;
    }
}

// Without a parameter set, an empty static set stands for the parameters, so the bundle always has
// one.
MoveSource CSimulatorDlg::Source() const
{
    static const RobotParameterSet kNoParameters{};
    const RobotParameterSet* params = m_work->FirstParamSet();
    return MoveSource{m_work->points, params ? *params : kNoParameters, m_pointGrid.Speeds(), m_nDecimals};
}

void CSimulatorDlg::ShowMotionBalloon(int row, POINT screenPoint)
{
    // The cell being edited is committed first, so the balloon reflects what is shown.
    CommitMotionCell(m_motionGrid.GetCurrentRow(), m_motionGrid.GetCurrentCol());
    m_tooltip.HideTooltip();
    m_tooltip.SetCssStyles(LoadText(IDS_BALLOON_CSS));
    // A null instance with IDI_HAND loads the system's error icon; its handle is passed on as a
    // number.
    const HICON errorIcon = ::LoadIconW(HINSTANCE(), IDI_HAND);
    const CString text = MotionBalloonText(Source(), m_motions, row, static_cast<std::uint32_t>(errorIcon.ToWParam()),
                                           m_error);
    m_tooltip.ShowHelpTooltip(screenPoint, text);
}

// ---------------------------------------------------------------- run

void CSimulatorDlg::OnExecute()
{
    // A speed over the limit asks first, with No as the default; No ends without a run.
    if (m_servoPage.IsSpeedOverLimit() &&
        ShowMessageById(IDS_ASK_SPEED_OVER_LIMIT, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    ReadControls();
    // The detail window is disabled during the run and enabled again at the end, whatever the
    // outcome.
    if (m_pDetail && m_pDetail->GetSafeHwnd()) m_pDetail->EnableWindow(FALSE);
    std::unique_ptr<CProgressWaitWnd> wait = ShowWaitWindow(this, IDS_WAIT_RUNNING, kRunWaitSteps);
    // The short hold lets the wait window be seen before the commits start.
    if (wait) Hold(100);
    m_pointGrid.CommitCurrentCell();
    CommitMotionCell(m_motionGrid.GetCurrentRow(), m_motionGrid.GetCurrentCol());
    if (wait) wait->AdvanceBar(kRunCommitStep);

    // Only a run in which every motion passed replaces the results.
    const int step = kRunMotionSteps / std::max(m_motions.Count(), 1);
    int unshownSteps = 0;
    DWORD shownAt = ::GetTickCount();
    // Steps build up in unshownSteps and reach the bar at most once every 40 ms; steps still
    // unshown at the end are dropped, but a successful run sets the bar full anyway.
    const RunOutcome outcome = RunMotions(Source(), m_motions, Library(), m_results, m_error, [&](int) {
        if (!wait) return;
        unshownSteps += step;
        if (::GetTickCount() - shownAt < kRunBarIntervalMs) return;
        wait->AdvanceBar(unshownSteps);
        unshownSteps = 0;
        shownAt = ::GetTickCount();
    });
    if (wait && outcome == RunOutcome::kOk) {
        if (CGradientProgressCtrl* bar = wait->GetBar()) bar->SetPos(kRunWaitSteps);
    }
    // The messages below come after the wait window has gone.
    CloseWaitWindow(wait);
    switch (outcome) {
    case RunOutcome::kNoMotion:
        ShowMessageById(IDS_NO_MOTION, MB_ICONERROR);
        // The first motion cell is selected for the user to start there.
        m_motionGrid.SelectCell(1, 1, TRUE);
        break;
    case RunOutcome::kNoLibrary: ShowMessageById(IDS_NO_MOTION_LIBRARY, MB_ICONERROR); break;
    case RunOutcome::kCheckFailed:
        ShowMessageText(m_error.Message(false), MB_ICONERROR);
        // The motion and column of the failing check are selected, with column 0 raised to 1, the
        // first data column.
        m_motionGrid.SelectCell(m_error.Motion(), std::max(1, static_cast<int>(m_error.Column())), TRUE);
        break;
    case RunOutcome::kOk: {
        ReadControls();
        static const RobotParameterSet kNoParameters{};
        const RobotParameterSet* params = m_work->FirstParamSet();
        // The detail settings are built from the parameters as they stand at this run.
        m_detailSettings = MakeResultDetailSettings(params ? *params : kNoParameters, m_work->typeText, 0);
        FillResultTable();
        if (m_pDetail && m_pDetail->GetSafeHwnd()) {
            m_pDetail->EnableWindow(TRUE);
            // An open detail window shows the new results at once.
            OpenResultDetail();
        }
        break;
    }
    }
    if (m_pDetail && m_pDetail->GetSafeHwnd()) m_pDetail->EnableWindow(TRUE);
}

// Cells are unlocked while the rows are written and locked again at the end.
void CSimulatorDlg::FillResultTable()
{
    CFlxGrid& grid = m_resultGrid;
    grid.SetRedraw(FALSE);
    grid.SetRangeLocked(1, 1, kResultRows - 1, kGridCols - 1, FALSE);
    // The rows shown are the rows copied: rows 1 to n, every cell set; the
    // rows after them are emptied and grey.
    m_resultRows = BuildResultTable(m_results, m_motions.Mode(), m_nDecimals);
    int filled = 0;
    for (const ResultTableRow& row : m_resultRows) {
        // Rows are taken only while they run on from 1 and stay below 257: for rows 1, 2 and 4,
        // only rows 1 and 2 are filled.
        if (row.row != filled + 1 || row.row >= kResultRows) break;
        grid.SetCellText(row.row, 0, row.label);
        grid.SetCellText(row.row, 1, row.time);
        grid.SetCellText(row.row, 2, row.distance);
        grid.SetCellText(row.row, 3, row.current);
        grid.SetCellBackColor(row.row, 1, row.back);
        grid.SetCellBackColor(row.row, 2, row.back);
        grid.SetCellBackColor(row.row, 3, kResultLockedColour);
        filled = row.row;
    }
    // Every row after the last filled one is emptied and greyed, clearing what an earlier run
    // left.
    if (filled + 1 < kResultRows) {
        grid.ClearRange(filled + 1, 0, kResultRows - 1, kGridCols - 1);
        grid.SetRangeBackColor(filled + 1, 1, kResultRows - 1, kGridCols - 1, kLocked);
    }
    grid.SetRangeLocked(1, 1, kResultRows - 1, kGridCols - 1, TRUE);
    grid.SetRedraw(TRUE);
    grid.Refresh();
}

// The headers of columns 1 to 3 are taken, the hidden current column included; nothing goes on the
// clipboard when the text is empty.
void CSimulatorDlg::OnCopyResults()
{
    std::vector<CString> headers;
    for (int c = 1; c < kGridCols; ++c) headers.push_back(m_resultGrid.GetCellText(0, c));
    const CString text = ResultsClipboardText(headers, m_resultRows);
    if (!text.IsEmpty()) CFlxGrid::PlaceClipboardText(m_hWnd, text);
}

void CSimulatorDlg::OpenResultDetail()
{
    const CString first = m_resultGrid.GetCellText(1, 0);
    if (first.IsEmpty()) return;
    // The first label decides whether the window shows one motion or the totals.
    const bool single = first != CString(u"TOTAL");
    // A window already open takes the new results and comes to the front instead of opening a
    // second one.
    if (m_pDetail && m_pDetail->GetSafeHwnd()) {
        m_pDetail->Refresh(first, single);
        m_pDetail->BringWindowToTop();
        return;
    }
    // An object whose window is gone is deleted before a new one is made; deleting null does
    // nothing.
    delete m_pDetail;
    m_pDetail = new CResultDetailDlg(first, single, this);
    // A window that cannot be created leaves no object behind.
    if (!m_pDetail->CreateWindowFor(this)) {
        delete m_pDetail;
        m_pDetail = nullptr;
        return;
    }
    m_pDetail->ShowWindow(SW_SHOW);
}

void CSimulatorDlg::OnResultGridDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    OpenResultDetail();
}

// ---------------------------------------------------------------- motion settings file

void CSimulatorDlg::OnSaveMotionSettings()
{
    // The current motion cell is committed before the dialog opens, so the file holds what the
    // grid shows; an existing file is overwritten only on OK.
    CFileDialog dialog(FALSE, u"mos", nullptr, OFN_HIDEREADONLY, LoadText(IDS_MOTION_FILE_FILTER), this);
    CommitMotionCell(m_motionGrid.GetCurrentRow(), m_motionGrid.GetCurrentCol());
    if (dialog.DoModal() != IDOK) return;
    const CString path = dialog.GetPathName();
    if (platform::FileExists(path) &&
        ShowMessageById(IDS_ASK_OVERWRITE, MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2) != IDOK)
        return;
    if (!WriteMotionSettings(path)) ShowMessageById(IDS_MOTION_FILE_NOT_SAVED, MB_ICONERROR);
}

bool CSimulatorDlg::WriteMotionSettings(const CString& path)
{
    // The radios are read first, so the file records the mode shown.
    ReadControls();
    return WriteMotionSettingsFile(path, GetAppProductVersion(), m_motions);
}

void CSimulatorDlg::OnOpenMotionSettings()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, LoadText(IDS_MOTION_FILE_FILTER), this);
    if (dialog.DoModal() != IDOK) return;
    ReadMotionSettings(dialog.GetPathName());
}

bool CSimulatorDlg::ReadMotionSettings(const CString& path)
{
    // The bar's range is first only the 20 fixed steps; it is widened once the count of motions is
    // known.
    std::unique_ptr<CProgressWaitWnd> wait = ShowWaitWindow(this, IDS_WAIT_READING_MOTIONS, kMotionReadWaitSteps);
    MotionSettings settings;
    int invalidRow = 0;
    const MotionFileStatus status = ReadMotionSettingsFile(path, settings, &invalidRow);
    if (status == MotionFileStatus::kUnreadable) {
        CloseWaitWindow(wait);
        // The list the user has stays.
        ShowMessageById(IDS_MOTION_FILE_UNREADABLE, MB_ICONERROR);
        return false;
    }
    const int motions = static_cast<int>(settings.entries.size());
    if (wait) {
        // Example: 8 motions give a range of 28, with 10 steps before loading and 18 after.
        wait->SetBarRange(0, motions + kMotionReadWaitSteps, 1);
        wait->AdvanceBar(kMotionReadWaitSteps / 2);
    }
    LoadMotionSettings(m_motions, settings, m_nDecimals, DecimalSeparator());
    ShowMotionModeButtons();
    RenderAllMotions();
    if (wait) wait->AdvanceBar(kMotionReadWaitSteps / 2 + motions);
    CloseWaitWindow(wait);
    // A file with invalid values is still loaded, and the message comes after the wait window is
    // gone; only an unreadable file returns false.
    if (status == MotionFileStatus::kInvalidValue) ShowMessageById(IDS_MOTION_FILE_INVALID, MB_ICONINFORMATION);
    return true;
}

// ---------------------------------------------------------------- commands and menus

BOOL CSimulatorDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // Buttons arrive as BN_CLICKED and the popup menu's commands as posted WM_COMMAND with lParam
    // 0, so one switch handles both.
    if (code == BN_CLICKED || lParam == 0) {
        switch (id) {
        case ID_FILE_OPEN_DATA: OnFileOpen(); return TRUE;
        case ID_FILE_SAVE_DATA: OnFileSave(); return TRUE;
        case ID_FILE_SAVE_DATA_AS: OnFileSaveAs(); return TRUE;
        case ID_FILE_CLOSE_DATA: OnFileClose(); return TRUE;
        // Exit takes the same path as the close box, with the same save questions.
        case ID_FILE_EXIT: CloseDialog(); return TRUE;
        case ID_MOTION_FILE_OPEN: OnOpenMotionSettings(); return TRUE;
        case ID_MOTION_FILE_SAVE: OnSaveMotionSettings(); return TRUE;
        case ID_HELP_ABOUT: {
            CAboutDlg about(this);
            about.DoModal();
            return TRUE;
        }
        case ID_HELP_CAUTION: {
            // The argument 1 shows the notice even when it is switched off.
            CCautionDlg caution(1);
            caution.DoModal();
            return TRUE;
        }
        case IDC_UNITS_STANDARD:
        case IDC_UNITS_CUSTOM: OnSpeedUnitsChanged(); return TRUE;
        case IDC_POINT_DETAIL: OnPointDetail(); return TRUE;
        case IDC_ADD_MOTION: AddMotion(); return TRUE;
        case IDC_DELETE_MOTION: DeleteMotion(); return TRUE;
        case IDC_EXECUTE: OnExecute(); return TRUE;
        case IDC_COPY_RESULTS: OnCopyResults(); return TRUE;
        case IDC_RESULT_DETAIL: OpenResultDetail(); return TRUE;
        default: break;
        }
    }
    // Combo selections are handled here rather than in the message map.
    if (code == CBN_SELCHANGE && id == IDC_CONTROLLER_COMBO) {
        OnSelchangeController();
        return TRUE;
    }
    if (code == CBN_SELCHANGE && id == IDC_ROBOT_COMBO) {
        OnSelchangeRobot();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Open, save and save as are grey in exchange mode; close data is enabled only while a file is
// open. Other items keep their resource state.
void CSimulatorDlg::UpdateMenuItems(HMENU menu)
{
    const UINT fileState = m_bExchange ? MF_GRAYED : MF_ENABLED;
    ::EnableMenuItem(menu, ID_FILE_OPEN_DATA, MF_BYCOMMAND | fileState);
    ::EnableMenuItem(menu, ID_FILE_SAVE_DATA, MF_BYCOMMAND | fileState);
    ::EnableMenuItem(menu, ID_FILE_SAVE_DATA_AS, MF_BYCOMMAND | fileState);
    ::EnableMenuItem(menu, ID_FILE_CLOSE_DATA, MF_BYCOMMAND | (m_bFileOpen ? MF_ENABLED : MF_GRAYED));
}

void CSimulatorDlg::ShowMenu(UINT buttonId, int popupIndex)
{
    // The menu is loaded fresh for each click, so the item states always match the current data.
    const HMENU menu = ::LoadMenuW(HMODULE(), MAKEINTRESOURCEW(IDR_SIMULATOR_MENU));
    if (!menu) return;
    const HMENU popup = ::GetSubMenu(menu, popupIndex);
    if (popup) {
        UpdateMenuItems(popup);
        CRect rect;
        GetDlgItem(static_cast<int>(buttonId))->GetWindowRect(&rect);
        // With TPM_RETURNCMD the chosen command is returned instead of sent, and 0 means the menu
        // was dismissed.
        const UINT command = static_cast<UINT>(
            ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, rect.left, rect.bottom, 0, m_hWnd, nullptr));
        // The command is posted, so it runs after the menu is destroyed; lParam 0 lets OnCommand
        // take it as a menu command.
        if (command) PostMessage(WM_COMMAND, command, 0);
    }
    ::DestroyMenu(menu);
}

void CSimulatorDlg::OnMenuFile() { ShowMenu(IDC_MENU_FILE, 0); }
void CSimulatorDlg::OnMenuHelp() { ShowMenu(IDC_MENU_HELP, 1); }

BOOL CSimulatorDlg::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip sees each message first, so the balloons follow the mouse.
    if (m_tooltip.GetSafeHwnd()) m_tooltip.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

void CSimulatorDlg::OnTabChanged(NMHDR*, LRESULT* pResult)
{
    // Only the servo tab exists; its page is shown for index 0 and hidden otherwise.
    m_servoPage.ShowWindow(m_tab.GetCurSel() == 0 ? SW_SHOW : SW_HIDE);
    *pResult = 0;
}

// ---------------------------------------------------------------- size and close

void CSimulatorDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    // Until the layout is captured the default limits stand; then the width is fixed at its start
    // and the height may grow but not shrink below it.
    CDialog::OnGetMinMaxInfo(lpMMI);
    if (!m_bLayoutReady) return;
    const int width = m_initialWindow.right - m_initialWindow.left;
    lpMMI->ptMinTrackSize.x = width;
    lpMMI->ptMaxTrackSize.x = width;
    lpMMI->ptMinTrackSize.y = m_initialWindow.bottom - m_initialWindow.top;
}

void CSimulatorDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (!m_bLayoutReady || nType == SIZE_MINIMIZED) return;
    // d is the change in client height from the start: with d = 100 a half-moving edge goes down
    // 50 and a whole-moving edge 100.
    const int d = cy - (m_initialClient.bottom - m_initialClient.top);
    for (const Anchor& anchor : kAnchors) {
        const auto found = m_initialRects.find(anchor.id);
        CWnd* control = GetDlgItem(anchor.id);
        if (found == m_initialRects.end() || !control) continue;
        const RECT& start = found->second;
        const int top = start.top + (anchor.top == 2 ? d : anchor.top == 1 ? d / 2 : 0);
        const int bottom = start.bottom + (anchor.bottom == 2 ? d : anchor.bottom == 1 ? d / 2 : 0);
        // Controls are moved without painting, and the one Invalidate below repaints the dialog
        // once.
        control->MoveWindow(start.left, top, start.right - start.left, bottom - top, FALSE);
    }
    Invalidate();
}

void CSimulatorDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The low four bits of a system command are used by the system itself, so they are masked
    // before comparing.
    const UINT command = nID & 0xFFF0;
    // Maximize is ignored, since the width is fixed.
    if (command == SC_MAXIMIZE) return;
    if (command == SC_CLOSE) {
        CloseDialog();
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void CSimulatorDlg::CloseDialog()
{
    // Focus moves to the controller combo and every pending edit is committed, so the edited test
    // sees the final values.
    m_controllerCombo.SetFocus();
    m_pointGrid.CommitCurrentCell();
    CommitMotionCell(m_motionGrid.GetCurrentRow(), m_motionGrid.GetCurrentCol());
    m_servoPage.CommitAll();
    CloseState state;
    state.exchange = m_bExchange != 0;
    state.fileOpen = m_bFileOpen != 0;
    state.edited = PointsModified() || ParametersModified();
    state.linkAllocated = m_link.IsAllocated() != 0;
    const UINT question = CloseQuestion(state);
    // A question of 0 means none is asked, and DecideClose receives 0 as the answer.
    const int answer = question ? ShowMessageById(question, MB_YESNOCANCEL | MB_ICONINFORMATION) : 0;
    const CloseOutcome outcome = DecideClose(state, answer);
    if (outcome.stay) return;
    // A save that failed keeps the dialog open: ending would lose the edits.
    if (outcome.saveFile && !OnFileSave()) return;
    if (outcome.writeBack) {
        // The block holds the edits for Yes and for No alike; the manager
        // takes them only for the result of Yes.
        m_pointGrid.StoreSpeeds();
        // A block that cannot be written keeps the dialog open.
        if (!m_link.WriteController(*m_work)) {
            ShowMessageById(IDS_EXCHANGE_NOT_WRITTEN, MB_ICONERROR);
            return;
        }
    }
    // The shared block is released only in exchange mode, before the dialog ends with the decided
    // result.
    if (m_bExchange) m_link.Release();
    EndWithResult(outcome.result);
}

void CSimulatorDlg::OnDestroy()
{
    // The tooltip and the detail window go before the dialog's own window.
    m_tooltip.DestroyWindow();
    CloseDetailWindow();
    CDialog::OnDestroy();
}
