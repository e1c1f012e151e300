/*
 * Shows the sampled channels of a trace as graphs, live from a controller link or from a .trd
 * file, and hosts the trace's tool windows. m_model holds settings, samples and cursors;
 * ComputeTraceLayout turns it into m_layout, m_view holds scroll and hover state, and OnPaint
 * redraws only the areas recorded by InvalidateRect and InvalidateCursorArea. In live mode a
 * CTraceAcquisition writes samples into the model and link events arrive in OnCommNotify, while a
 * CExecTraceDlg drives each trace through posted WM_TRACE_* messages handled here. The second
 * constructor makes a viewer that reaches its owner's tool windows through m_pToolOwner. Settings
 * and placement are read from the ini file at init and written back in OnDestroy.
 */
#include "tools/trace/KXWatcherDlg.h"

#include "tools/FileVersionReader.h"
#include "tools/controls/WindowPlacement.h"
#include "tools/dialogs/CommMsgDlg.h"
#include "tools/trace/ABCursorDlg.h"
#include "tools/trace/CalculatorDlg.h"
#include "tools/trace/ExecTraceDlg.h"
#include "tools/trace/SimpleToolDlgs.h"
#include "tools/trace/TRDFileDlg.h"
#include "tools/trace/TRDViewerDlg.h"
#include "tools/trace/TraceToolWindows.h"
#include "tools/tracedata/TraceIniFile.h"
#include "tools/tracedata/TraceText.h"
#include "tools/tracedata/TrcDatFile.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "comm/CommManager.h"

#include "platform/core/CmdUI.h"
#include "platform/core/File.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Module.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/Accelerator.h"
#include "platform/ui/ArrangeWindows.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/ResourceImages.h"
#include "platform/ui/Shell.h"

#include <algorithm>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

IMPLEMENT_DYNAMIC(CKXWatcherDlg, CDialog)

const std::int32_t* const CKXWatcherDlg::m_nZoomRate = CTraceModel::m_nZoomRate;

namespace {

// Timer ids: the redraw timer calls OnUpdateScreen every 100 ms during a monitor trace; the error
// pane timer restores the message pane 3000 ms after a line error.
constexpr UINT_PTR kRedrawTimer = 1000;
constexpr UINT_PTR kErrorPaneTimer = 1001;
constexpr UINT kRedrawPeriodMs = 100;
constexpr UINT kErrorPaneMs = 3000;
// Help contexts of the window's controls: this base plus the control's id.
constexpr DWORD_PTR kHelpContextBase = 0x10000;
// Smallest tracking size, also the smallest saved window rectangle accepted at start.
constexpr int kMinTrackWidth = 304;
constexpr int kMinTrackHeight = 340;
// Width of the three selector boxes right of the graphs.
constexpr int kSelectorWidth = 70;
constexpr UINT kMenuBarId = AFX_IDW_TOOLBAR + 1;
constexpr int kToolImageSize = 16;
// The tool bar's buttons, in the order of the images of IDR_KXW_TOOLBAR.
constexpr UINT kToolButtons[] = {ID_KXW_FILE_OPEN,     ID_KXW_FILE_SAVE,    ID_KXW_EDIT_SCREENCOPY, ID_SEPARATOR,
                                 ID_KXW_TRACE_SETTING, ID_KXW_START_TRACE,  ID_SEPARATOR,           ID_KXW_MONITOR_MODE,
                                 ID_KXW_TRIGGER_MODE,  ID_KXW_ERASE_RIPPLE, ID_SEPARATOR,           ID_KXW_ZOOM_IN,
                                 ID_KXW_ZOOM_OUT,      ID_SEPARATOR,        ID_KXW_A_CURSOR_SET,    ID_KXW_B_CURSOR_SET,
                                 ID_SEPARATOR,         ID_KXW_TOOL_ABCURSOR, ID_KXW_TOOL_CALC,      ID_KXW_TOOL_OPTION,
                                 ID_SEPARATOR,         ID_KXW_HELP_TOC};
// The status panes are named by these string ids; SetPaneText and SetPaneColors address panes by
// them.
constexpr UINT kStatusPanes[] = {IDS_TRACE_PANE_CONTROLLER, IDS_TRACE_PANE_VERSION, IDS_TRACE_PANE_ROBOT,
                                 IDS_TRACE_PANE_MODE, IDS_TRACE_PANE_MESSAGE};

// Function-local statics exist on first use and are shared by every trace window; an empty runner
// means no set-up dialog is available.
CKXWatcherDlg::TraceSetupRunner& SetupRunner()
{
    static CKXWatcherDlg::TraceSetupRunner runner;
    return runner;
}

CKXWatcherDlg::TraceSetupRunner& OptionsRunner()
{
    static CKXWatcherDlg::TraceSetupRunner runner;
    return runner;
}

using platform::LoadText;

}  // namespace

BEGIN_MESSAGE_MAP(CKXWatcherDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_HSCROLL()
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_MOUSEWHEEL, &CKXWatcherDlg::OnMouseWheel)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONUP()
    ON_WM_SETCURSOR()
    ON_WM_ACTIVATE()
    ON_MESSAGE(WM_DROPFILES, &CKXWatcherDlg::OnDropFiles)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_SYSCOMMAND()
    ON_MESSAGE(WM_COMM_LINK_EVENT, &CKXWatcherDlg::OnCommNotify)
    ON_MESSAGE(WM_TRACE_INIT_SETTING, &CKXWatcherDlg::OnInitSetting)
    ON_MESSAGE(WM_TRACE_UPDATE_SCREEN, &CKXWatcherDlg::OnUpdateScreen)
    ON_MESSAGE(WM_TRACE_START_MONITOR, &CKXWatcherDlg::OnStartMonitorModTrace)
    ON_MESSAGE(WM_TRACE_STOP_MONITOR, &CKXWatcherDlg::OnStopMonitorModTrace)
    ON_MESSAGE(WM_TRACE_START_TRIGGER, &CKXWatcherDlg::OnStartTriggerModTrace)
    ON_MESSAGE(WM_TRACE_END_TRIGGER, &CKXWatcherDlg::OnEndTrigModTrace)
    ON_MESSAGE(WM_TRACE_REPEAT_TRIGGER, &CKXWatcherDlg::OnRepeatTrigModTrace)
    ON_MESSAGE(WM_TRACE_ABORT_TRIGGER, &CKXWatcherDlg::OnAbortTrigModTrace)
    ON_MESSAGE(WM_TRACE_MANUAL_TRIGGER, &CKXWatcherDlg::OnManualTrigger)
    ON_COMMAND_RANGE(ID_KXW_MENU_FIRST, ID_KXW_MENU_LAST, &CKXWatcherDlg::OnMenuButton)
    ON_COMMAND(ID_KXW_HELP_TOC, &CKXWatcherDlg::OnKxwHelpToc)
    ON_COMMAND(ID_KXW_ABOUT, &CKXWatcherDlg::OnKxwAbout)
    ON_COMMAND(ID_KXW_FILE_EXIT, &CKXWatcherDlg::OnKxwFileExit)
    ON_COMMAND(ID_KXW_MONITOR_MODE, &CKXWatcherDlg::OnMonitorMode)
    ON_COMMAND(ID_KXW_TRIGGER_MODE, &CKXWatcherDlg::OnTriggerMode)
    ON_COMMAND(ID_KXW_ERASE_RIPPLE, &CKXWatcherDlg::OnEraseRipple)
    ON_COMMAND(ID_KXW_ZOOM_IN, &CKXWatcherDlg::OnZoomIn)
    ON_COMMAND(ID_KXW_ZOOM_OUT, &CKXWatcherDlg::OnZoomOut)
    ON_COMMAND(ID_KXW_A_CURSOR_SET, &CKXWatcherDlg::OnACursorSetMode)
    ON_COMMAND(ID_KXW_B_CURSOR_SET, &CKXWatcherDlg::OnBCursorSetMode)
    ON_COMMAND(ID_KXW_A_CURSOR_SHOW, &CKXWatcherDlg::OnACursorShow)
    ON_COMMAND(ID_KXW_B_CURSOR_SHOW, &CKXWatcherDlg::OnBCursorShow)
    ON_COMMAND(ID_KXW_RIPPLE_RANGE, &CKXWatcherDlg::OnRippleRange)
    ON_COMMAND(ID_KXW_LEGEND_TYPE, &CKXWatcherDlg::OnLegendType)
    ON_COMMAND(ID_KXW_GAUGE_TYPE, &CKXWatcherDlg::OnGaugeType)
    ON_COMMAND(ID_KXW_AB_DETAILS, &CKXWatcherDlg::OnABDetails)
    ON_COMMAND(ID_KXW_GRAPH_POS_SEL, &CKXWatcherDlg::OnGraphPosSel)
    ON_COMMAND(ID_KXW_TRACE_SETTING, &CKXWatcherDlg::OnTraceSetting)
    ON_COMMAND(ID_KXW_START_TRACE, &CKXWatcherDlg::OnStartTrace)
    ON_COMMAND(ID_KXW_TOOL_OPTION, &CKXWatcherDlg::OnKxwToolOption)
    ON_COMMAND(ID_KXW_EDIT_SCREENCOPY, &CKXWatcherDlg::OnKxwEditScreencopy)
    ON_COMMAND(ID_KXW_TOOL_STERM, &CKXWatcherDlg::OnKxwToolSTerm)
    ON_COMMAND(ID_KXW_TOOL_SOPE, &CKXWatcherDlg::OnKxwToolSOpeDlg)
    ON_COMMAND(ID_KXW_FILE_OPEN, &CKXWatcherDlg::OnKxwFileOpen)
    ON_COMMAND(ID_KXW_FILE_SAVE, &CKXWatcherDlg::OnKxwFileSave)
    ON_COMMAND(ID_KXW_FILE_SAVEAS, &CKXWatcherDlg::OnKxwFileSaveAs)
    ON_COMMAND(ID_KXW_FILE_CLOSE, &CKXWatcherDlg::OnKxwFileClose)
    ON_COMMAND(ID_KXW_WINDOW_CASCADE, &CKXWatcherDlg::OnKxwWindowCascade)
    ON_COMMAND(ID_KXW_WINDOW_TILE_HORZ, &CKXWatcherDlg::OnKxwWindowTileHorz)
    ON_COMMAND(ID_KXW_WINDOW_TILE_VERT, &CKXWatcherDlg::OnKxwWindowTileVert)
    ON_COMMAND(ID_KXW_TOOL_ABCURSOR, &CKXWatcherDlg::OnKxwToolABCrsrDlg)
    ON_COMMAND(ID_KXW_TOOL_CALC, &CKXWatcherDlg::OnKxwToolCalcDlg)
    ON_CBN_SELCHANGE(IDC_KXW_AB_CHANNEL, &CKXWatcherDlg::OnSelChangeABDetailsChCmb)
    ON_CBN_SELCHANGE(IDC_KXW_GRAPH_NO, &CKXWatcherDlg::OnSelChangeGraphNoCmb)
    ON_CBN_SELCHANGE(IDC_KXW_POSITION, &CKXWatcherDlg::OnSelChangePositionCmb)
    ON_UPDATE_COMMAND_UI(ID_KXW_FILE_EXIT, &CKXWatcherDlg::OnUpdateIdleTrace)
    ON_UPDATE_COMMAND_UI(ID_KXW_FILE_SAVE, &CKXWatcherDlg::OnUpdateIdleTrace)
    ON_UPDATE_COMMAND_UI(ID_KXW_FILE_SAVEAS, &CKXWatcherDlg::OnUpdateIdleTrace)
    ON_UPDATE_COMMAND_UI(ID_KXW_TRACE_SETTING, &CKXWatcherDlg::OnUpdateIdleTrace)
    ON_UPDATE_COMMAND_UI(ID_KXW_ERASE_RIPPLE, &CKXWatcherDlg::OnUpdateIdleLive)
    ON_UPDATE_COMMAND_UI(ID_KXW_MONITOR_MODE, &CKXWatcherDlg::OnUpdateMonitorMode)
    ON_UPDATE_COMMAND_UI(ID_KXW_TRIGGER_MODE, &CKXWatcherDlg::OnUpdateTriggerMode)
    ON_UPDATE_COMMAND_UI(ID_KXW_ZOOM_IN, &CKXWatcherDlg::OnUpdateZoomIn)
    ON_UPDATE_COMMAND_UI(ID_KXW_ZOOM_OUT, &CKXWatcherDlg::OnUpdateZoomOut)
    ON_UPDATE_COMMAND_UI(ID_KXW_A_CURSOR_SET, &CKXWatcherDlg::OnUpdateACursorSetMode)
    ON_UPDATE_COMMAND_UI(ID_KXW_B_CURSOR_SET, &CKXWatcherDlg::OnUpdateBCursorSetMode)
    ON_UPDATE_COMMAND_UI(ID_KXW_A_CURSOR_SHOW, &CKXWatcherDlg::OnUpdateACursorShow)
    ON_UPDATE_COMMAND_UI(ID_KXW_B_CURSOR_SHOW, &CKXWatcherDlg::OnUpdateBCursorShow)
    ON_UPDATE_COMMAND_UI(ID_KXW_RIPPLE_RANGE, &CKXWatcherDlg::OnUpdateRippleRange)
    ON_UPDATE_COMMAND_UI(ID_KXW_LEGEND_TYPE, &CKXWatcherDlg::OnUpdateLegendType)
    ON_UPDATE_COMMAND_UI(ID_KXW_GAUGE_TYPE, &CKXWatcherDlg::OnUpdateGaugeType)
    ON_UPDATE_COMMAND_UI(ID_KXW_AB_DETAILS, &CKXWatcherDlg::OnUpdateABDetails)
    ON_UPDATE_COMMAND_UI(ID_KXW_GRAPH_POS_SEL, &CKXWatcherDlg::OnUpdateGraphPosSel)
    ON_UPDATE_COMMAND_UI(ID_KXW_START_TRACE, &CKXWatcherDlg::OnUpdateStartTrace)
    ON_UPDATE_COMMAND_UI(ID_KXW_FILE_CLOSE, &CKXWatcherDlg::OnUpdateFileClose)
    ON_UPDATE_COMMAND_UI(ID_KXW_TOOL_SOPE, &CKXWatcherDlg::OnUpdateLiveWindow)
    ON_UPDATE_COMMAND_UI(ID_KXW_TOOL_STERM, &CKXWatcherDlg::OnUpdateLiveWindow)
    ON_MESSAGE(WM_KICKIDLE, &CKXWatcherDlg::OnKickIdle)
    ON_MESSAGE(WM_HELP, &CKXWatcherDlg::OnHelpInfo)
END_MESSAGE_MAP()

CKXWatcherDlg::CKXWatcherDlg(int nAltTitle, int nRange, CWnd* pParent)
    : CDialog(IDD_KX_WATCHER, pParent),
      m_model(TRUE),
      m_nAltTitle(nAltTitle),
      m_nRange(nRange),
      m_pTools(std::make_unique<CTraceToolWindows>(*this))
{
}

// A viewer: no live model and no tool windows of its own; it takes the title choice and range from
// its owner.
CKXWatcherDlg::CKXWatcherDlg(UINT nIDTemplate, CKXWatcherDlg* pOwner, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_model(FALSE)
{
    if (pOwner) {
        m_nAltTitle = pOwner->m_nAltTitle;
        m_nRange = pOwner->m_nRange;
        m_pToolOwner = pOwner;
    }
}

CKXWatcherDlg::~CKXWatcherDlg()
{
    // The window goes before its members, while the handlers it may run still find them.
    if (GetSafeHwnd() && ::IsWindow(GetSafeHwnd())) DestroyWindow();
    // The acquisition goes before the model it writes.
    m_pAcq.reset();
    // The link is released last, after the acquisition that uses it.
    m_link.Release();
}

// Being static, a runner set here applies to every trace window.
void CKXWatcherDlg::SetTraceSetupRunner(TraceSetupRunner runner) { SetupRunner() = std::move(runner); }
void CKXWatcherDlg::SetTraceOptionsRunner(TraceSetupRunner runner) { OptionsRunner() = std::move(runner); }

INT_PTR CKXWatcherDlg::DoModal()
{
    // Without the language library the dialog does not open and 0 is returned; while it runs,
    // resources load from that library's module.
    if (!m_lang.Load()) return 0;
    const platform::ResourceScope resources(m_lang.GetModule());
    return CDialog::DoModal();
}

void CKXWatcherDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Binds the scroll bar and the three selector boxes to their controls.
    DDX_Control(pDX, IDC_KXW_SCROLL, m_scroll);
    DDX_Control(pDX, IDC_KXW_AB_CHANNEL, m_cmbABChannel);
    DDX_Control(pDX, IDC_KXW_GRAPH_NO, m_cmbGraphNo);
    DDX_Control(pDX, IDC_KXW_POSITION, m_cmbPosition);
}

BOOL CKXWatcherDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CString language = LoadText(IDS_LANGUAGE);
    // Language index for the fonts: 0 for JPN, 1 for ENG, 2 for anything else.
    m_nLanguage = language == u"JPN" ? 0 : language == u"ENG" ? 1 : 2;
    SetWindowText(LoadText(IDS_TRACE_TITLE));

    // A dialog has no menu bar of its own: a bar of text buttons stands in
    // for it, each opening one menu; under it the tool bar with the
    // commands used most, each with its tool tip.
    if (m_menuBar.CreateEx(this, TBSTYLE_FLAT | TBSTYLE_LIST, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0),
                           kMenuBarId)) {
        // The menu commands are a consecutive id range; each button's text is the string resource
        // with its command's id.
        UINT menus[ID_KXW_MENU_LAST - ID_KXW_MENU_FIRST + 1];
        for (UINT i = 0; i < std::size(menus); ++i) menus[i] = ID_KXW_MENU_FIRST + i;
        m_menuBar.SetButtons(menus, static_cast<int>(std::size(menus)));
        for (int i = 0; i < static_cast<int>(std::size(menus)); ++i) {
            m_menuBar.SetButtonStyle(i, TBBS_BUTTON | TBSTYLE_AUTOSIZE);
            m_menuBar.SetButtonText(i, LoadText(menus[i]));
        }
    }
    // Separators in kToolButtons keep their style; every other entry becomes a plain button.
    if (m_toolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS)) {
        m_toolBar.SetSizes(CSize(0, 0), CSize(kToolImageSize, kToolImageSize));
        m_toolBar.LoadBitmap(IDR_KXW_TOOLBAR);
        m_toolBar.SetButtons(kToolButtons, static_cast<int>(std::size(kToolButtons)));
        for (int i = 0; i < static_cast<int>(std::size(kToolButtons)); ++i)
            if (kToolButtons[i] != ID_SEPARATOR) m_toolBar.SetButtonStyle(i, TBBS_BUTTON);
    }
    if (m_statusBar.Create(this)) {
        m_statusBar.SetIndicators(kStatusPanes, static_cast<int>(std::size(kStatusPanes)));
        for (UINT id : kStatusPanes) m_statusBar.AddPane(id, false);
    }
    // Accelerators come from the current resource handle, the language library's while DoModal
    // runs.
    m_hAccel = ::LoadAcceleratorsW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_KXW_ACCEL));

    // The link: this window hears it while it lives.
    m_link.Borrow(m_pCommMan, GetSafeHwnd());
    // Live only with an open link; otherwise the window shows files alone.
    m_model.m_bLive = m_pCommMan && m_pCommMan->IsOpen() ? TRUE : FALSE;

    // Settings, with the window's current placement as the default one.
    if (m_strIniPath.IsEmpty()) m_strIniPath = GetTraceIniPath();
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // The current rectangle is stored before reading so an ini file without a placement leaves it
    // as the default.
    m_model.m_Layout.window.rcNormal = rcWindow;
    ReadTraceIniFile(m_model, m_strIniPath);
    const CRect rcSaved(m_model.m_Layout.window.rcNormal);
    // A saved rectangle smaller than the minimum tracking size is ignored.
    if (rcSaved.Width() >= kMinTrackWidth && rcSaved.Height() >= kMinTrackHeight && rcSaved != rcWindow)
        MoveWindow(&rcSaved);
    if (m_model.m_Layout.window.bZoomed) ShowWindow(SW_SHOWMAXIMIZED);
    // Buffers are sized after the ini file set the trace settings.
    m_model.AllocBuffers();

    if (m_model.m_bLive) {
        // Only a live window gets an acquisition; the controller is read from a posted message,
        // after the dialog has appeared.
        m_pAcq = std::make_unique<CTraceAcquisition>(m_model);
        m_pAcq->SetCommMan(m_pCommMan);
        m_pAcq->SetNodeNo(m_nNodeNo);
        PostMessage(WM_TRACE_INIT_SETTING);
    }

    m_fonts.Create(m_nLanguage);
    // Entries from 100% down to 0%: list index i corresponds to POSITION_CH i + 1, so index 0,
    // "100%", is position 1.
    for (int i = 10; i >= 0; --i) {
        CString text;
        text.Format(u"%d%%", i * 10);
        m_cmbPosition.AddString(text);
    }
    ::DragAcceptFiles(GetSafeHwnd(), TRUE);
    // Set before RecalcGraphSize, which does nothing until then.
    m_bCreated = TRUE;
    RecalcGraphSize();
    ShowABDetailsCombo();
    RefreshStatusPanes();
    m_scroll.SetFocus();
    Invalidate(FALSE);
    // FALSE because the focus was just given to the scroll bar.
    return FALSE;
}

BOOL CKXWatcherDlg::PreTranslateMessage(MSG* pMsg)
{
    // Accelerators take the key before any child control sees it.
    if (m_hAccel && ::TranslateAccelerator(GetSafeHwnd(), m_hAccel, pMsg)) return TRUE;
    // The scroll keys work whichever child has the focus.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd != GetSafeHwnd()) {
        switch (pMsg->wParam) {
        case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END: case VK_LEFT: case VK_RIGHT:
            // A dropped-down list keeps its own keys.
            if (m_cmbABChannel.GetDroppedState() || m_cmbGraphNo.GetDroppedState() || m_cmbPosition.GetDroppedState())
                break;
            // Forwarded to this window's own OnKeyDown, which maps the key to a scroll step.
            SendMessage(WM_KEYDOWN, pMsg->wParam, pMsg->lParam);
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CKXWatcherDlg::OnKickIdle(WPARAM, LPARAM)
{
    // Idle work: the title, the command state of the bars, the execution window's status and the
    // tool windows.
    UpdateTitle();
    if (m_menuBar.GetSafeHwnd()) m_menuBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    if (m_toolBar.GetSafeHwnd()) m_toolBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    if (m_statusBar.GetSafeHwnd()) m_statusBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    if (m_pExecDlg && m_pExecDlg->GetSafeHwnd()) m_pExecDlg->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    if (m_pTools) m_pTools->IdleUpdate();
    return 0;
}

void CKXWatcherDlg::UpdateTitle()
{
    // The Scroll Lock title shows only when m_nAltTitle is set and Scroll Lock is toggled on (low
    // bit of GetKeyState).
    CString title = LoadText(m_nAltTitle && (::GetKeyState(VK_SCROLL) & 1) ? IDS_TRACE_TITLE_SCROLL_LOCK : IDS_TRACE_TITLE);
    if (m_model.IsFileShown()) title += u" - " + m_model.m_strFileName;
    CString current;
    GetWindowText(current);
    if (current != title) SetWindowText(title);
}

// ---------------------------------------------------------------- layout

void CKXWatcherDlg::RecalcGraphSize()
{
    if (!m_bCreated) return;
    CRect rcClient;
    GetClientRect(&rcClient);
    // toolHeight covers menu bar and tool bar together; the tool bar gets what remains under the
    // menu bar.
    const int toolHeight = BarsHeight();
    int statusHeight = 0;
    if (m_menuBar.GetSafeHwnd()) {
        const int menuHeight = m_menuBar.CalcFixedLayout(TRUE, TRUE).cy;
        m_menuBar.MoveWindow(0, 0, rcClient.Width(), menuHeight);
        if (m_toolBar.GetSafeHwnd())
            m_toolBar.MoveWindow(0, menuHeight, rcClient.Width(), toolHeight - menuHeight);
    }
    if (m_statusBar.GetSafeHwnd()) {
        statusHeight = m_statusBar.CalcFixedLayout(TRUE, TRUE).cy;
        m_statusBar.MoveWindow(0, rcClient.bottom - statusHeight, rcClient.Width(), statusHeight);
    }
    // The layout is computed from the client rectangle minus the bars above and the status bar
    // below.
    m_layout = ComputeTraceLayout(m_model, rcClient, toolHeight, statusHeight);
    if (m_scroll.GetSafeHwnd()) m_scroll.MoveWindow(&m_layout.rcScroll);
    UpdateScrollBar();
    // Selectors sit 8 px right of the graphs, 27 px apart vertically.
    const int x = m_layout.rcGraph.right + 8;
    const int y = m_layout.rcGraph.top;
    if (m_cmbABChannel.GetSafeHwnd()) {
        // The lists drop down by themselves; the boxes keep one line's height.
        CRect rcCombo;
        m_cmbABChannel.GetWindowRect(&rcCombo);
        const int height = std::clamp(static_cast<int>(rcCombo.Height()), 18, 24);
        m_cmbABChannel.MoveWindow(x, y, kSelectorWidth, height);
        m_cmbGraphNo.MoveWindow(x, y + 27, kSelectorWidth, height);
        m_cmbPosition.MoveWindow(x, y + 54, kSelectorWidth, height);
    }
}

void CKXWatcherDlg::UpdateScrollBar()
{
    // The view is updated first, so m_view is current even when the scroll control does not exist.
    UpdateTraceScroll(m_view, m_layout, TraceTotalWidth(m_model), true);
    if (!m_scroll.GetSafeHwnd()) return;
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    // The view's total width is 64-bit; the range is capped at the largest int and the page is at
    // least 1 px.
    info.nMax = static_cast<int>(std::min<std::int64_t>(m_view.nTotalWidth, INT32_MAX));
    info.nPage = static_cast<UINT>(std::max(m_layout.rcGraph.Width(), 1));
    info.nPos = static_cast<int>(m_view.nScrollPos);
    m_scroll.SetScrollInfo(&info, TRUE);
    // A scroll bar not needed is disabled, not hidden, so the layout keeps its place.
    m_scroll.EnableWindow(m_view.bScrollShown ? TRUE : FALSE);
}

// Heights of the menu and tool bars present; 0 when neither exists.
int CKXWatcherDlg::BarsHeight()
{
    int height = 0;
    if (m_menuBar.GetSafeHwnd()) height += m_menuBar.CalcFixedLayout(TRUE, TRUE).cy;
    if (m_toolBar.GetSafeHwnd()) height += m_toolBar.CalcFixedLayout(TRUE, TRUE).cy;
    return height;
}

// Gathers what placing a tool window needs: the work area, this window's frame, the strip to keep
// clear, the graph area and the rectangles of the other visible tool windows, leaving out the tool
// being placed.
ModelessRoom CKXWatcherDlg::ToolWindowRoom(HWND tool)
{
    ModelessRoom room;
    if (!GetSafeHwnd()) return room;
    room.screen = WorkAreaOfWindow(GetSafeHwnd());
    CRect frame;
    GetWindowRect(&frame);
    room.controller = frame;
    // The caption, the menu bar and the tool bar, which the user reaches for.
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    // The bottom is at least the frame top, so the rectangle is never inverted.
    room.keepClear = RECT{frame.left, frame.top, frame.right, std::max(frame.top, client.top + BarsHeight())};
    CRect graphs(m_layout.rcGraph);
    ClientToScreen(&graphs);
    room.inside = graphs;
    std::vector<CWnd*> others{m_pExecDlg, m_pTermDlg, m_pOpeDlg};
    if (CTraceToolWindows* tools = ToolWindows()) {
        others.push_back(tools->ABCursor());
        others.push_back(tools->Calculator());
    }
    for (CWnd* other : others) {
        if (!other || !other->GetSafeHwnd() || other->GetSafeHwnd() == tool || !other->IsWindowVisible()) continue;
        CRect taken;
        other->GetWindowRect(&taken);
        room.taken.push_back(taken);
    }
    return room;
}

void CKXWatcherDlg::ShowToolWindow(CWnd& tool, const CRect& saved)
{
    const HWND self = tool.GetSafeHwnd();
    if (!self) return;
    // A saved place counts while a screen still shows it.
    ModelessRoom screenOnly;
    screenOnly.screen = WorkAreaShowing(saved);
    // A saved rectangle is used when it is not empty and a work area shows it; otherwise the tool
    // is placed anew clear of the other windows.
    const bool useSaved = !saved.IsRectEmpty() && !CRect(screenOnly.screen).IsRectEmpty();
    ShowWindowPlaced(self, [&](SIZE size) {
        // The callback gets the window's size and returns where it goes.
        return useSaved ? KeepModelessWindowClear(saved, screenOnly) : PlaceModelessWindow(size, ToolWindowRoom(self));
    });
}

void CKXWatcherDlg::ShowABDetailsCombo()
{
    const TraceOptions& options = m_model.m_Options;
    // The channel box serves both the details panel and the graph and position selectors.
    const BOOL showChannel = options.AB_DETAILS || options.GRAPH_POS_SEL;
    m_cmbABChannel.ResetContent();
    m_abChannels.clear();
    int keep = -1;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        if (!m_model.m_GraphSet.DRAW_CH[ch]) continue;
        CString text;
        text.Format(u"CH%d", ch + 1);
        // Each entry shows its channel's colour; the list holds only drawn channels.
        const int index = m_cmbABChannel.AddItem(text, static_cast<DWORD_PTR>(m_model.m_GraphSet.crChannel[ch]));
        if (index < 0) continue;
        // m_abChannels maps list index to channel; resize keeps it as long as the list. Drawn
        // channels CH2 and CH5 give indexes 0 and 1 and the vector {1, 4}.
        m_abChannels.resize(static_cast<std::size_t>(index) + 1, ch);
        m_abChannels[static_cast<std::size_t>(index)] = ch;
        if (ch == m_model.m_nABChannel) keep = index;
    }
    // When the chosen channel is no longer drawn, the first drawn one becomes chosen; with none
    // drawn the box stays empty and disabled.
    if (keep < 0 && !m_abChannels.empty()) {
        keep = 0;
        m_model.m_nABChannel = m_abChannels.front();
    }
    m_cmbABChannel.SetCurSel(keep);
    m_cmbABChannel.EnableWindow(m_cmbABChannel.GetCount() > 0);
    m_cmbABChannel.ShowWindow(showChannel ? SW_SHOW : SW_HIDE);
    m_cmbGraphNo.ShowWindow(options.GRAPH_POS_SEL ? SW_SHOW : SW_HIDE);
    m_cmbPosition.ShowWindow(options.GRAPH_POS_SEL ? SW_SHOW : SW_HIDE);
    UpdateGraphSetCombo();
}

void CKXWatcherDlg::UpdateGraphSetCombo()
{
    m_cmbGraphNo.ResetContent();
    // One entry per graph, G1 to GSPLIT_NUM, the split count clamped to 1..kMaxGraphs.
    for (int k = 1; k <= std::clamp(m_model.m_GraphSet.SPLIT_NUM, 1, kMaxGraphs); ++k) {
        CString text;
        text.Format(u"G%d", k);
        m_cmbGraphNo.AddString(text);
    }
    const BOOL chosen = m_cmbABChannel.GetCurSel() >= 0;
    m_cmbGraphNo.EnableWindow(chosen);
    m_cmbPosition.EnableWindow(chosen);
    if (!chosen) return;
    const int ch = m_model.m_nABChannel;
    // An open list is not reselected under the user; GRAPH_NO_CH is 0-based and POSITION_CH
    // 1-based, hence the minus 1.
    if (!m_cmbGraphNo.GetDroppedState()) m_cmbGraphNo.SetCurSel(m_model.m_GraphSet.GRAPH_NO_CH[ch]);
    if (!m_cmbPosition.GetDroppedState()) m_cmbPosition.SetCurSel(m_model.m_GraphSet.POSITION_CH[ch] - 1);
}

void CKXWatcherDlg::RefreshStatusPanes()
{
    if (!m_statusBar.GetSafeHwnd()) return;
    const robconsettag& robCon = m_model.m_RobConSet;
    m_statusBar.SetPaneText(IDS_TRACE_PANE_CONTROLLER, robCon.strController, TRUE);
    // The version pane reads "V" and the version, once.
    m_statusBar.SetPaneText(IDS_TRACE_PANE_VERSION,
                            robCon.strVersion.Left(1) == u"V" ? robCon.strVersion : u"V" + robCon.strVersion, TRUE);
    m_statusBar.SetPaneText(IDS_TRACE_PANE_ROBOT, robCon.strRobot, TRUE);
    // The mode texts are also the mode buttons' texts: the pane shows the part before their tool tip.
    CString mode = LoadText(m_model.m_TraceSet.TRACE_MODE ? IDS_TRACE_MODE_TRIGGER : IDS_TRACE_MODE_MONITOR);
    if (mode.Find(u'\n') >= 0) mode = mode.Left(mode.Find(u'\n'));
    m_statusBar.SetPaneText(IDS_TRACE_PANE_MODE, mode, TRUE);
    // While a line error shows, the message pane keeps it until the error pane timer clears
    // m_bErrorReported.
    if (!m_bErrorReported) {
        m_statusBar.SetPaneText(IDS_TRACE_PANE_MESSAGE,
                                LoadText(m_model.m_Options.ERROR_CHECK ? IDS_TRACE_ERROR_CHECK_ON : IDS_TRACE_ERROR_CHECK_OFF),
                                TRUE);
        m_statusBar.SetPaneColors(IDS_TRACE_PANE_MESSAGE, ::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_BTNFACE), TRUE);
    }
}

// Full invalidation goes through this class's InvalidateRect so it is recorded for OnPaint.
void CKXWatcherDlg::Invalidate(BOOL bErase) { InvalidateRect(nullptr, bErase); }

void CKXWatcherDlg::InvalidateRect(const RECT* lpRect, BOOL bErase)
{
    // No rectangle: the whole client area, whatever its size by the paint.
    constexpr int kEverywhere = 1 << 28;
    // With no rectangle, a huge one stands for the whole client area at any size.
    const CRect area = lpRect ? CRect(*lpRect) : CRect(-kEverywhere, -kEverywhere, kEverywhere, kEverywhere);
    CRect graphs;
    // Any invalidation that reaches the graphs, or comes before the layout has graphs, tells the
    // next paint that samples changed.
    if (graphs.IntersectRect(&area, &m_layout.rcGraph) || m_layout.rcGraph.IsRectEmpty()) m_bNewSamples = TRUE;
    NotePaintArea(area);
    CDialog::InvalidateRect(lpRect, bErase);
}

void CKXWatcherDlg::InvalidateCursorArea(const CRect& rcArea)
{
    if (rcArea.IsRectEmpty()) return;
    NotePaintArea(rcArea);
    CDialog::InvalidateRect(&rcArea, FALSE);
}

void CKXWatcherDlg::NotePaintArea(const CRect& rcArea)
{
    m_paintAreas.push_back(rcArea);
    // A window that is not painted (minimised) keeps one area of them all.
    constexpr std::size_t kMostAreas = 64;
    if (m_paintAreas.size() <= kMostAreas) return;
    CRect all;
    // Beyond 64 areas they collapse into their union: fewer, larger areas get drawn.
    for (const CRect& area : m_paintAreas) all.UnionRect(&all, &area);
    m_paintAreas.assign(1, all);
}

void CKXWatcherDlg::InvalidateGraph()
{
    // The graphs with their marker area, widened 12 px to the left.
    CRect rc = m_layout.rcGraph;
    rc.UnionRect(&rc, &m_layout.rcMarker);
    rc.left -= 12;
    InvalidateRect(&rc, FALSE);
}

void CKXWatcherDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A minimised window keeps its layout; no layout is computed for a zero size.
    if (!m_bCreated || nType == SIZE_MINIMIZED) return;
    RecalcGraphSize();
    Invalidate(FALSE);
}

void CKXWatcherDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    lpMMI->ptMinTrackSize.x = kMinTrackWidth;
    lpMMI->ptMinTrackSize.y = kMinTrackHeight;
}

// ---------------------------------------------------------------- drawing

void CKXWatcherDlg::OnPaint()
{
    CPaintDC dc(this);
    const CRect paint(dc.m_ps.rcPaint);
    if (paint.IsRectEmpty()) return;
    CRect rcClient;
    GetClientRect(&rcClient);
    // The recorded areas are taken and cleared even if nothing gets drawn.
    std::vector<CRect> areas = std::exchange(m_paintAreas, {});
    // The changed-samples flag is consumed once per paint.
    if (std::exchange(m_bNewSamples, FALSE)) m_waves.SamplesChanged();
    if (rcClient.IsRectEmpty()) return;
    const bool resized = m_paintedSize.cx != rcClient.Width() || m_paintedSize.cy != rcClient.Height();
    m_paintedSize = CSize(rcClient.Width(), rcClient.Height());
    CRect asked;
    for (const CRect& area : areas) asked.UnionRect(&asked, &area);
    CRect beyond;
    beyond.UnionRect(&asked, &paint);
    // A new size, or a paint this window did not ask for (the toolkit's), draws all it names.
    if (resized) areas.assign(1, rcClient);
    else if (beyond != asked) areas.assign(1, paint);
    // Areas that meet or nearly touch (lines of the details) are drawn as one.
    for (CRect& area : areas) area.IntersectRect(&area, &rcClient);
    // Passes repeat until none merges, since a union may newly reach another area. (0,0,10,10)
    // grown by 2 px meets (11,0,20,10), so they become (0,0,20,10) and the second is emptied.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < areas.size(); ++i)
            for (std::size_t j = i + 1; j < areas.size(); ++j) {
                CRect reach = areas[i];
                reach.InflateRect(2, 2);
                CRect common;
                if (areas[i].IsRectEmpty() || !common.IntersectRect(&reach, &areas[j])) continue;
                areas[i].UnionRect(&areas[i], &areas[j]);
                areas[j].SetRectEmpty();
                merged = true;
            }
    }
    // What changed is drawn anew straight on the window's pixels, or else
    // into the memory picture and copied from there.
    CRect all;
    for (const CRect& area : areas) all.UnionRect(&all, &area);
    TraceCanvas window;
    // DrawOn says whether drawing goes straight to the window; otherwise the memory canvas, sized
    // to the client area, is drawn and each area copied at the same position.
    const bool straight = window.DrawOn(dc, all);
    // If the memory canvas cannot be sized nothing is drawn.
    if (!straight && !m_canvas.Resize(rcClient.Width(), rcClient.Height())) return;
    TraceCanvas& canvas = straight ? window : m_canvas;
    for (const CRect& area : areas) {
        if (area.IsRectEmpty()) continue;
        DrawTraceArea(canvas, m_model, m_layout, m_view, m_fonts, m_waves, area);
        if (!straight) dc.BitBlt(area.left, area.top, area.Width(), area.Height(), &m_canvas.DC(), area.left, area.top, SRCCOPY);
    }
}

LRESULT CKXWatcherDlg::OnUpdateScreen(WPARAM, LPARAM)
{
    // New samples change the graphs alone.
    InvalidateGraph();
    // The details panel at most once a second.
    if (m_model.m_Options.AB_DETAILS && (m_model.m_bCursorShown[0] || m_model.m_bCursorShown[1])) {
        // The counter advances only while details show with a cursor; with the 100 ms redraw
        // timer, 10 ticks make one refresh.
        if (++m_nDetailsRefresh >= 10) {
            m_nDetailsRefresh = 0;
            InvalidateRect(&m_layout.rcDetails, FALSE);
        }
    }
    return 0;
}

// ---------------------------------------------------------------- scrolling, zoom and cursors

void CKXWatcherDlg::ScrollTo(std::int64_t nPos)
{
    // Clamped to the scrollable range; nothing happens when no scrolling is possible or the
    // position is unchanged.
    const std::int64_t pos = ClampTraceScroll(nPos, m_view.nTotalWidth, m_layout.rcGraph.Width());
    if (!m_view.bScrollShown || pos == m_view.nScrollPos) return;
    m_view.nScrollPos = pos;
    m_scroll.SetScrollPos(static_cast<int>(pos), TRUE);
    InvalidateGraph();
    // The time axis scrolls with the graphs.
    InvalidateRect(&m_layout.rcTime, FALSE);
}

void CKXWatcherDlg::ZoomTo(std::int32_t nZoom)
{
    // Level 0 is the closest zoom; zooming in lowers the level.
    nZoom = std::clamp(nZoom, 0, kZoomLevels - 1);
    if (nZoom == m_model.m_GraphSet.ZOOM) return;
    m_model.m_GraphSet.ZOOM = nZoom;
    // The layout stays: only the scroll bar and what the graphs show change.
    UpdateScrollBar();
    InvalidateGraph();
    InvalidateRect(&m_layout.rcTime, FALSE);
}

void CKXWatcherDlg::OnZoomIn() { ZoomTo(m_model.m_GraphSet.ZOOM - 1); }
void CKXWatcherDlg::OnZoomOut() { ZoomTo(m_model.m_GraphSet.ZOOM + 1); }

void CKXWatcherDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // Other scroll bars are ignored; calls from keys and the wheel pass nullptr.
    if (pScrollBar && pScrollBar->GetSafeHwnd() != m_scroll.GetSafeHwnd()) return;
    const std::int64_t page = m_layout.rcGraph.Width();
    // A line is a tenth of the graph width, at least 1: a 500 px graph scrolls 50 px per line and
    // 499 px per page, keeping one column in view.
    const std::int64_t line = std::max<std::int64_t>(page / 10, 1);
    switch (nSBCode) {
    case SB_LINELEFT: ScrollTo(m_view.nScrollPos - line); break;
    case SB_LINERIGHT: ScrollTo(m_view.nScrollPos + line); break;
    case SB_PAGELEFT: ScrollTo(m_view.nScrollPos - (page - 1)); break;
    case SB_PAGERIGHT: ScrollTo(m_view.nScrollPos + (page - 1)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollTo(static_cast<std::int64_t>(nPos)); break;
    case SB_LEFT: ScrollTo(0); break;
    // ScrollTo clamps the total width to the last page.
    case SB_RIGHT: ScrollTo(m_view.nTotalWidth); break;
    default: break;
    }
}

void CKXWatcherDlg::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    switch (nChar) {
    case VK_PRIOR: OnHScroll(SB_PAGELEFT, 0, nullptr); break;
    case VK_NEXT: OnHScroll(SB_PAGERIGHT, 0, nullptr); break;
    case VK_HOME: OnHScroll(SB_LEFT, 0, nullptr); break;
    case VK_END: OnHScroll(SB_RIGHT, 0, nullptr); break;
    case VK_LEFT: OnHScroll(SB_LINELEFT, 0, nullptr); break;
    case VK_RIGHT: OnHScroll(SB_LINERIGHT, 0, nullptr); break;
    default: CDialog::OnKeyDown(nChar, nRepCnt, nFlags); break;
    }
}

LRESULT CKXWatcherDlg::OnMouseWheel(WPARAM wParam, LPARAM)
{
    // The signed wheel step is in the high word; with Ctrl the wheel zooms, otherwise scrolling up
    // moves left.
    const short delta = static_cast<short>(HIWORD(wParam));
    const bool control = (LOWORD(wParam) & MK_CONTROL) != 0;
    if (control) {
        if (delta > 0) OnZoomIn();
        else if (delta < 0) OnZoomOut();
    } else {
        OnHScroll(delta > 0 ? SB_LINELEFT : SB_LINERIGHT, 0, nullptr);
    }
    return 0;
}

// Records both cursor areas and the details texts, runs the change, then invalidates only cursors
// that moved, old and new places, and details lines whose text changed or that are new.
void CKXWatcherDlg::ChangeCursors(const std::function<void()>& change)
{
    CRect before[2];
    for (int c = 0; c < 2; ++c) before[c] = TraceCursorArea(m_model, m_layout, m_view, c);
    std::vector<TraceDetailsLine> lines;
    if (m_model.m_Options.AB_DETAILS) lines = TraceDetailsLines(m_model, m_layout);
    change();
    for (int c = 0; c < 2; ++c) {
        const CRect after = TraceCursorArea(m_model, m_layout, m_view, c);
        if (after == before[c]) continue;
        InvalidateCursorArea(before[c]);
        InvalidateCursorArea(after);
    }
    if (m_model.m_Options.AB_DETAILS) {
        const std::vector<TraceDetailsLine> after = TraceDetailsLines(m_model, m_layout);
        for (std::size_t i = 0; i < after.size(); ++i)
            if (i >= lines.size() || lines[i].text != after[i].text) InvalidateCursorArea(after[i].rc);
    }
}

void CKXWatcherDlg::MoveCursor(int nCursor, std::int32_t nSample, bool follow)
{
    ChangeCursors([&] {
        // The position is clamped to 0..allocated sample count and the cursor is shown.
        m_model.m_nCursorPos[nCursor] = std::clamp(nSample, 0, std::max(m_model.m_nAllocatedNum, 0));
        m_model.m_bCursorShown[nCursor] = TRUE;
        if (!follow) return;
        // The view follows a dragged cursor out of the graph.
        const std::int32_t rate = TraceZoomRate(m_model.m_GraphSet.ZOOM);
        const std::int64_t x = TraceSampleX(m_model.m_nCursorPos[nCursor], rate, m_view.nScrollPos);
        // A cursor left of the graph scrolls left by that distance; past the right edge it scrolls
        // just enough to land on the last column: width 400 and x 450 scroll by 51, leaving the
        // cursor at 399.
        if (x < 0) ScrollTo(m_view.nScrollPos + x);
        else if (x >= m_layout.rcGraph.Width()) ScrollTo(m_view.nScrollPos + x - m_layout.rcGraph.Width() + 1);
    });
    // Every move updates the A-B cursor window.
    RefreshToolWindows();
}

// Unlike MoveCursor, this neither shows the cursors nor refreshes the tool windows.
void CKXWatcherDlg::PlaceCursors(std::int32_t nA, std::int32_t nB)
{
    const std::int32_t n = std::max(m_model.m_nAllocatedNum, 0);
    ChangeCursors([&] {
        m_model.m_nCursorPos[0] = std::clamp(nA, 0, n);
        m_model.m_nCursorPos[1] = std::clamp(nB, 0, n);
    });
}

void CKXWatcherDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (!m_layout.rcGraph.PtInRect(point)) {
        CDialog::OnLButtonDown(nFlags, point);
        return;
    }
    const std::int32_t rate = TraceZoomRate(m_model.m_GraphSet.ZOOM);
    const std::int32_t sample =
        TraceSampleAt(point.x - m_layout.rcGraph.left, rate, m_view.nScrollPos, std::max(m_model.m_nAllocatedNum, 0));
    // Set mode 1 places cursor A (index 0) and mode 2 cursor B; the mode stays on for further
    // clicks.
    if (m_nCursorSetMode) {
        MoveCursor(m_nCursorSetMode - 1, sample, false);
        return;
    }
    // Grabbing a hovered cursor starts a drag; capture keeps moves arriving outside the window.
    if (m_view.nHoverCursor >= 0) {
        m_nDragCursor = m_view.nHoverCursor;
        ::SetCapture(GetSafeHwnd());
    }
}

void CKXWatcherDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    const std::int32_t rate = TraceZoomRate(m_model.m_GraphSet.ZOOM);
    // A drag follows the pointer and scrolls the view.
    if (m_nDragCursor >= 0) {
        MoveCursor(m_nDragCursor,
                   TraceSampleAt(point.x - m_layout.rcGraph.left, rate, m_view.nScrollPos,
                                 std::max(m_model.m_nAllocatedNum, 0)),
                   TRUE);
        return;
    }
    int hover = -1;
    // Hover is within 2 px of a shown cursor line; A is tested first and wins when both are near.
    if (!m_nCursorSetMode && m_layout.rcGraph.PtInRect(point)) {
        for (int c = 0; c < 2 && hover < 0; ++c) {
            if (!m_model.m_bCursorShown[c]) continue;
            const std::int64_t x = m_layout.rcGraph.left + TraceSampleX(m_model.m_nCursorPos[c], rate, m_view.nScrollPos);
            if (x - 2 <= point.x && point.x <= x + 2) hover = c;
        }
    }
    m_view.nHoverCursor = hover;
    CDialog::OnMouseMove(nFlags, point);
}

void CKXWatcherDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_nDragCursor >= 0) {
        // The end of a drag releases the capture and redraws the time axis.
        m_nDragCursor = -1;
        ::ReleaseCapture();
        InvalidateRect(&m_layout.rcTime, FALSE);
    }
    CDialog::OnLButtonUp(nFlags, point);
}

void CKXWatcherDlg::OnRButtonUp(UINT nFlags, CPoint point)
{
    // The whole menu at the pointer.
    CMenu menu;
    // Each top menu of the resource becomes a submenu of one popup; Detach keeps the popup from
    // being destroyed, since destroying it would also destroy submenus that still belong to menu.
    if (!menu.LoadMenu(IDR_KXW_MENU)) return;
    CMenu popup;
    popup.CreatePopupMenu();
    for (int i = 0; i < static_cast<int>(menu.GetMenuItemCount()); ++i) {
        CString text;
        menu.GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(static_cast<HMENU>(*menu.GetSubMenu(i)).Value()), text);
    }
    ClientToScreen(&point);
    popup.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
    popup.Detach();
    (void)nFlags;
}

BOOL CKXWatcherDlg::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    CPoint point;
    ::GetCursorPos(&point);
    ScreenToClient(&point);
    // Only the graph area gets the cursor pointers; elsewhere the default handling applies.
    if (nHitTest == HTCLIENT && m_layout.rcGraph.PtInRect(point)) {
        // The language library's pointers; the system's when one is missing.
        UINT id = 0;
        LPCWSTR fallback = IDC_ARROW;
        if (m_nCursorSetMode) {
            id = m_nCursorSetMode == 1 ? IDCUR_KXW_SET_A : IDCUR_KXW_SET_B;
            fallback = IDC_CROSS;
        } else if (m_nDragCursor >= 0) {
            id = m_nDragCursor == 0 ? IDCUR_KXW_DRAG_A : IDCUR_KXW_DRAG_B;
            fallback = IDC_SIZEWE;
        } else if (m_view.nHoverCursor >= 0) {
            id = IDCUR_KXW_OVER;
            fallback = IDC_SIZEWE;
        }
        HCURSOR cursor = id ? ::LoadCursorW(HINSTANCE(), MAKEINTRESOURCEW(id)) : HCURSOR();
        if (!cursor) cursor = ::LoadCursorW(HINSTANCE(), fallback);
        ::SetCursor(cursor);
        return TRUE;
    }
    return CDialog::OnSetCursor(pWnd, nHitTest, message);
}

void CKXWatcherDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    // Losing activation ends any drag and releases the capture.
    if (nState == WA_INACTIVE && m_nDragCursor >= 0) {
        m_nDragCursor = -1;
        ::ReleaseCapture();
    }
    // The tool windows read the trace window the user works in.
    if (nState != WA_INACTIVE && ToolWindows()) ToolWindows()->SourceActivated(*this);
}

// Each button toggles its own mode; choosing A while B is set switches straight to A.
void CKXWatcherDlg::OnACursorSetMode() { m_nCursorSetMode = m_nCursorSetMode == 1 ? 0 : 1; }
void CKXWatcherDlg::OnBCursorSetMode() { m_nCursorSetMode = m_nCursorSetMode == 2 ? 0 : 2; }

void CKXWatcherDlg::OnACursorShow()
{
    m_model.m_bCursorShown[0] = !m_model.m_bCursorShown[0];
    InvalidateGraph();
    InvalidateRect(&m_layout.rcDetails, FALSE);
    RefreshToolWindows();
}

void CKXWatcherDlg::OnBCursorShow()
{
    m_model.m_bCursorShown[1] = !m_model.m_bCursorShown[1];
    InvalidateGraph();
    InvalidateRect(&m_layout.rcDetails, FALSE);
    RefreshToolWindows();
}

// ---------------------------------------------------------------- options and selectors

void CKXWatcherDlg::OnRippleRange()
{
    // Range display changes the layout, so it is recomputed before the repaint.
    m_model.m_Options.RIPPLE_RANGE = !m_model.m_Options.RIPPLE_RANGE;
    RecalcGraphSize();
    Invalidate(FALSE);
}

void CKXWatcherDlg::OnLegendType()
{
    m_model.m_Options.RANGE_TYPE = 0;
    RecalcGraphSize();
    Invalidate(FALSE);
}

void CKXWatcherDlg::OnGaugeType()
{
    m_model.m_Options.RANGE_TYPE = 1;
    RecalcGraphSize();
    Invalidate(FALSE);
}

void CKXWatcherDlg::OnABDetails()
{
    m_model.m_Options.AB_DETAILS = !m_model.m_Options.AB_DETAILS;
    RecalcGraphSize();
    ShowABDetailsCombo();
    Invalidate(FALSE);
}

void CKXWatcherDlg::OnGraphPosSel()
{
    m_model.m_Options.GRAPH_POS_SEL = !m_model.m_Options.GRAPH_POS_SEL;
    RecalcGraphSize();
    ShowABDetailsCombo();
    Invalidate(FALSE);
}

void CKXWatcherDlg::OnSelChangeABDetailsChCmb()
{
    const int index = m_cmbABChannel.GetCurSel();
    // An index outside m_abChannels is ignored.
    if (index < 0 || index >= static_cast<int>(m_abChannels.size())) return;
    m_model.m_nABChannel = m_abChannels[static_cast<std::size_t>(index)];
    UpdateGraphSetCombo();
    if (m_model.m_Options.AB_DETAILS) InvalidateRect(&m_layout.rcDetails, FALSE);
}

void CKXWatcherDlg::OnSelChangeGraphNoCmb()
{
    const int index = m_cmbGraphNo.GetCurSel();
    if (index < 0 || m_cmbABChannel.GetCurSel() < 0) return;
    m_model.m_GraphSet.GRAPH_NO_CH[m_model.m_nABChannel] = index;
    // A channel moved to another graph changes the layout only when gauge-type ranges are shown.
    if (m_model.m_Options.RIPPLE_RANGE && m_model.m_Options.RANGE_TYPE == 1) RecalcGraphSize();
    Invalidate(FALSE);
}

void CKXWatcherDlg::OnSelChangePositionCmb()
{
    const int index = m_cmbPosition.GetCurSel();
    if (index < 0 || m_cmbABChannel.GetCurSel() < 0) return;
    // List index 0 ("100%") is stored as position 1.
    m_model.m_GraphSet.POSITION_CH[m_model.m_nABChannel] = index + 1;
    Invalidate(FALSE);
}

void CKXWatcherDlg::OnMenuButton(UINT nID)
{
    CMenu menu;
    if (!menu.LoadMenu(IDR_KXW_MENU)) return;
    // The menu buttons' ids map in order to the submenus of IDR_KXW_MENU.
    CMenu* popup = menu.GetSubMenu(static_cast<int>(nID - ID_KXW_MENU_FIRST));
    if (!popup) return;
    // With m_nRange the Tools menu gets the terminal item and a separator at its top.
    if (nID == ID_KXW_MENU_TOOLS && m_nRange) {
        popup->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_KXW_TOOL_STERM, LoadText(IDS_KXW_STERM_TEXT));
        popup->InsertMenu(1, MF_BYPOSITION | MF_SEPARATOR, 0, static_cast<LPCTSTR>(nullptr));
    }
    CRect rc;
    m_menuBar.GetItemRect(static_cast<int>(nID - ID_KXW_MENU_FIRST), &rc);
    m_menuBar.ClientToScreen(&rc);
    // The popup opens below its button.
    popup->TrackPopupMenu(TPM_LEFTALIGN, rc.left, rc.bottom, this);
}

// ---------------------------------------------------------------- update handlers

void CKXWatcherDlg::OnUpdateIdleTrace(CCmdUI* pCmdUI) { pCmdUI->Enable(!IsTracing()); }
void CKXWatcherDlg::OnUpdateIdleLive(CCmdUI* pCmdUI) { pCmdUI->Enable(!IsTracing() && !m_model.IsFileShown()); }

void CKXWatcherDlg::OnUpdateMonitorMode(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsTracing() && !m_model.IsFileShown());
    pCmdUI->SetCheck(m_model.m_TraceSet.TRACE_MODE == 0);
}

void CKXWatcherDlg::OnUpdateTriggerMode(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsTracing() && !m_model.IsFileShown());
    pCmdUI->SetCheck(m_model.m_TraceSet.TRACE_MODE == 1);
}

void CKXWatcherDlg::OnUpdateZoomIn(CCmdUI* pCmdUI) { pCmdUI->Enable(m_model.m_GraphSet.ZOOM > 0); }
void CKXWatcherDlg::OnUpdateZoomOut(CCmdUI* pCmdUI) { pCmdUI->Enable(m_model.m_GraphSet.ZOOM < kZoomLevels - 1); }
void CKXWatcherDlg::OnUpdateACursorSetMode(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nCursorSetMode == 1); }
void CKXWatcherDlg::OnUpdateBCursorSetMode(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nCursorSetMode == 2); }
void CKXWatcherDlg::OnUpdateACursorShow(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_model.m_bCursorShown[0]); }
void CKXWatcherDlg::OnUpdateBCursorShow(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_model.m_bCursorShown[1]); }
void CKXWatcherDlg::OnUpdateRippleRange(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_model.m_Options.RIPPLE_RANGE != 0); }
void CKXWatcherDlg::OnUpdateLegendType(CCmdUI* pCmdUI) { pCmdUI->SetRadio(m_model.m_Options.RANGE_TYPE == 0); }
void CKXWatcherDlg::OnUpdateGaugeType(CCmdUI* pCmdUI) { pCmdUI->SetRadio(m_model.m_Options.RANGE_TYPE == 1); }
void CKXWatcherDlg::OnUpdateABDetails(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_model.m_Options.AB_DETAILS != 0); }
void CKXWatcherDlg::OnUpdateGraphPosSel(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_model.m_Options.GRAPH_POS_SEL != 0); }

void CKXWatcherDlg::OnUpdateStartTrace(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsTracing() && m_model.m_bLive && !m_model.IsFileShown() && m_pCommMan && m_pCommMan->IsOpen());
}

void CKXWatcherDlg::OnUpdateFileClose(CCmdUI* pCmdUI) { pCmdUI->Enable(m_model.IsFileShown()); }
void CKXWatcherDlg::OnUpdateLiveWindow(CCmdUI* pCmdUI) { pCmdUI->Enable(m_model.m_bLive); }

// ---------------------------------------------------------------- trace commands

void CKXWatcherDlg::OnMonitorMode() { ChangeTraceMode(0); }

void CKXWatcherDlg::OnTriggerMode() { ChangeTraceMode(1); }

void CKXWatcherDlg::ChangeTraceMode(std::int32_t mode)
{
    // Same mode or a running trace changes nothing; data present asks first, and Cancel keeps
    // everything.
    if (m_model.m_TraceSet.TRACE_MODE == mode || IsTracing()) return;
    if (m_model.m_bDataPresent && AfxMessageBox(IDS_TRACE_MODE_CHANGE_ASK, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    // The data is cleared and the view returned to the start before the new mode applies.
    m_model.ResetData();
    m_view.nScrollPos = 0;
    m_model.m_TraceSet.TRACE_MODE = mode;
    RefreshStatusPanes();
    RecalcGraphSize();
    Invalidate(FALSE);
}

void CKXWatcherDlg::OnEraseRipple()
{
    if (IsTracing() || m_model.IsFileShown()) return;
    if (AfxMessageBox(IDS_TRACE_ERASE_ASK, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    m_model.ResetData();
    m_view.nScrollPos = 0;
    RecalcGraphSize();
    Invalidate(FALSE);
}

void CKXWatcherDlg::ApplySetup()
{
    tracesettag& trace = m_model.m_TraceSet;
    m_model.UpdatePreTriggerCount();
    const bool countChanged = (trace.byChangeFlags & kTraceNumChanged) != 0;
    // Buffers are reallocated when the count changed or no longer matches TRACE_NUM.
    if (countChanged || m_model.m_nAllocatedNum != trace.TRACE_NUM) m_model.ReallocBuffers();
    if (m_model.m_bLive) {
        // In a live window other changes clear the data; after a count change the reallocation has
        // run instead.
        if (!countChanged && (trace.byTargetChange || trace.byChangeFlags || m_model.m_TrigSet.dwChangeMask))
            m_model.ResetData();
        // The controller is written only when one of the low four bits of byTargetChange or a
        // change flag is set; a failed write is reported but the settings still apply.
        if ((trace.byTargetChange & 0x0F) || trace.byChangeFlags) {
            ShowCommMessage(this, IDS_WAIT_WRITE_TRACE_SET);
            const int written = m_pAcq ? m_pAcq->SetTraceSet(trace) : 0;
            HideCommMessage();
            if (!written) AfxMessageBox(IDS_TRACE_SET_WRITE_FAILED, MB_OK | MB_ICONERROR);
        }
    }
    // Flags are cleared so the next set-up starts fresh, and applied settings keep OnStartTrace
    // from asking again.
    trace.byTargetChange = 0;
    trace.byChangeFlags = 0;
    m_model.m_TrigSet.dwChangeMask = 0;
    m_model.m_bSettingsApplied = TRUE;
    RecalcGraphSize();
    ShowABDetailsCombo();
    RefreshStatusPanes();
    Invalidate(FALSE);
    RefreshToolWindows();
}

void CKXWatcherDlg::OnTraceSetting()
{
    if (IsTracing()) return;
    // With a runner the set-up dialog runs modally and applies only on OK.
    if (SetupRunner()) {
        m_bModalRunning = TRUE;
        const INT_PTR result = SetupRunner()(*this, m_model);
        m_bModalRunning = FALSE;
        if (result == IDOK) ApplySetup();
    } else if (m_model.m_bLive && m_pAcq) {
        // Without the set-up dialog the trace takes the controller's own
        // targets and interval.
        ShowCommMessage(this, IDS_WAIT_READ_TRACE_SET);
        const int read = m_pAcq->GetTraceSet(m_model.m_TraceSet);
        HideCommMessage();
        if (!read) AfxMessageBox(IDS_KXW_NO_SETUP, MB_OK | MB_ICONWARNING);
        ApplySetup();
    }
    m_scroll.SetFocus();
}

void CKXWatcherDlg::OnStartTrace()
{
    if (IsTracing() || !m_model.m_bLive || m_model.IsFileShown() || !m_pCommMan || !m_pCommMan->IsOpen()) return;
    // Not yet set up: Yes runs the set-up first, No starts with the current settings, Cancel does
    // nothing.
    if (!m_model.m_bSettingsApplied) {
        const int answer = AfxMessageBox(IDS_TRACE_NOT_SET_UP_ASK, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return;
        if (answer == IDYES) OnTraceSetting();
    }
    // One execution window at a time.
    if (m_pExecDlg) return;
    // A failed reallocation starts no trace.
    if (m_model.m_nAllocatedNum != m_model.m_TraceSet.TRACE_NUM && !m_model.ReallocBuffers()) return;
    auto exec = std::make_unique<CExecTraceDlg>();
    exec->m_nTraceMode = m_model.m_TraceSet.TRACE_MODE;
    exec->m_byRepeat = m_model.m_TrigSet.MODE;
    exec->m_pTrigState = &m_model.m_TrigState;
    // Set before Show, so the start handlers triggered by its first showing find it.
    m_pExecDlg = exec.get();
    // When Show fails the pointer is cleared and the unique_ptr frees the object.
    if (!exec->Show(this)) {
        m_pExecDlg = nullptr;
        return;
    }
    // Its window frees it when it is destroyed.
    exec.release();
}

void CKXWatcherDlg::SetCloseEnabled(bool enable)
{
    // During a trace the close command is greyed and dropped files are refused.
    if (CMenu* menu = GetSystemMenu(FALSE)) menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
    ::DragAcceptFiles(GetSafeHwnd(), enable ? TRUE : FALSE);
}

void CKXWatcherDlg::ShowLinkErrorMessage()
{
    CString message;
    message.Format(u"%s\n\n%s", LoadText(IDS_TRACE_LINE_ERROR).GetString(), LoadText(IDS_TRACE_STOPPED_BY_ERROR).GetString());
    AfxMessageBox(message, MB_OK | MB_ICONERROR);
}

LRESULT CKXWatcherDlg::OnStartMonitorModTrace(WPARAM, LPARAM)
{
    if (!m_pAcq || IsTracing()) return 0;
    SetCloseEnabled(false);
    m_pAcq->StartMonitorTrace();
    m_view.nScrollPos = 0;
    RecalcGraphSize();
    // Only monitor mode redraws on a timer; trigger mode redraws when a trace ends or repeats.
    SetTimer(kRedrawTimer, kRedrawPeriodMs);
    Invalidate(FALSE);
    // The execution window shows the new state at once.
    if (m_pExecDlg) m_pExecDlg->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    return 0;
}

LRESULT CKXWatcherDlg::OnStopMonitorModTrace(WPARAM, LPARAM)
{
    if (!m_pAcq) return 0;
    KillTimer(kRedrawTimer);
    // StopMonitorTrace reports a link error, shown after the window is usable again.
    const bool linkError = m_pAcq->StopMonitorTrace();
    SetCloseEnabled(true);
    InvalidateGraph();
    InvalidateRect(&m_layout.rcDetails, FALSE);
    if (linkError) ShowLinkErrorMessage();
    return 0;
}

LRESULT CKXWatcherDlg::OnStartTriggerModTrace(WPARAM, LPARAM)
{
    if (!m_pAcq || IsTracing()) return 0;
    SetCloseEnabled(false);
    // The acquisition gets the execution window's handle; EndExecTrcDlg clears it again.
    if (m_pExecDlg) m_pAcq->SetExecWindow(m_pExecDlg->GetSafeHwnd());
    m_pAcq->StartTriggerTrace();
    if (m_pExecDlg) m_pExecDlg->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    return 0;
}

LRESULT CKXWatcherDlg::OnEndTrigModTrace(WPARAM, LPARAM)
{
    if (!m_pAcq) return 0;
    m_pAcq->EndTriggerTrace();
    SetCloseEnabled(true);
    RecalcGraphSize();
    Invalidate(FALSE);
    // An open A-B window reads its cursors in the trace just finished.
    RefreshToolWindows();
    return 0;
}

LRESULT CKXWatcherDlg::OnRepeatTrigModTrace(WPARAM, LPARAM)
{
    if (!m_pAcq) return 0;
    m_pAcq->RepeatTriggerTrace();
    Invalidate(FALSE);
    RefreshToolWindows();
    return 0;
}

LRESULT CKXWatcherDlg::OnAbortTrigModTrace(WPARAM, LPARAM)
{
    if (!m_pAcq) return 0;
    const bool linkError = m_pAcq->AbortTriggerTrace();
    SetCloseEnabled(true);
    Invalidate(FALSE);
    if (linkError) ShowLinkErrorMessage();
    return 0;
}

LRESULT CKXWatcherDlg::OnManualTrigger(WPARAM, LPARAM)
{
    if (m_pAcq) m_pAcq->ManualTrigger();
    return 0;
}

void CKXWatcherDlg::EndExecTrcDlg()
{
    // The execution window stopped its trace before it went (CExecTraceDlg::DestroyWindow).
    m_pExecDlg = nullptr;
    if (m_pAcq) m_pAcq->SetExecWindow(HWND());
}

// ---------------------------------------------------------------- link

LRESULT CKXWatcherDlg::OnCommNotify(WPARAM, LPARAM lParam)
{
    if (!m_pAcq) return 0;
    // The event kind is in the low word of lParam.
    const WORD kind = LOWORD(static_cast<std::uintptr_t>(lParam));
    if (kind == LINK_EVENT_READ) {
        // Received data may yield text for an open terminal window.
        const CString text = m_pAcq->OnDataReceived();
        if (!text.IsEmpty() && m_pTermDlg) m_pTermDlg->AppendText(text);
        return 0;
    }
    // Reported means nothing more happens here.
    CTraceAcquisition::LineError what = CTraceAcquisition::LineError::Reported;
    if (kind == LINK_EVENT_ERROR) {
        what = m_pAcq->OnLineError();
    } else if (kind == LINK_EVENT_CLOSE && m_model.m_TrigState.bActive) {
        // A link that is gone ends the trace; what was received stays shown.
        m_model.m_TrigState.bLinkError = 1;
        what = CTraceAcquisition::LineError::StopTrace;
    }
    switch (what) {
    case CTraceAcquisition::LineError::ShowWarning:
        // The warning shows white on red once until the error pane timer clears it after 3 s.
        if (!m_bErrorReported && m_statusBar.GetSafeHwnd()) {
            m_bErrorReported = TRUE;
            m_statusBar.SetPaneText(IDS_TRACE_PANE_MESSAGE, LoadText(IDS_TRACE_LINE_ERROR), TRUE);
            m_statusBar.SetPaneColors(IDS_TRACE_PANE_MESSAGE, RGB(255, 255, 255), RGB(255, 0, 0), TRUE);
            SetTimer(kErrorPaneTimer, kErrorPaneMs);
        }
        break;
    case CTraceAcquisition::LineError::StopTrace:
        // With an execution window open the stop goes through its button, so it ends the trace and
        // closes; otherwise this window stops the trace itself.
        if (m_pExecDlg && m_pExecDlg->GetSafeHwnd())
            m_pExecDlg->PostMessage(WM_COMMAND, m_model.m_TraceSet.TRACE_MODE ? IDC_EXEC_ABORT : IDC_EXEC_STOP);
        else if (m_model.m_TraceSet.TRACE_MODE) PostMessage(WM_TRACE_ABORT_TRIGGER);
        else PostMessage(WM_TRACE_STOP_MONITOR);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CKXWatcherDlg::OnInitSetting(WPARAM, LPARAM)
{
    if (!m_pAcq) return 0;
    ShowCommMessage(this, IDS_WAIT_READ_CONTROLLER);
    const BOOL read = m_pAcq->InitSetting();
    HideCommMessage();
    RefreshStatusPanes();
    Invalidate(FALSE);
    // After a successful read the set-up command follows through the message queue.
    if (read) PostMessage(WM_COMMAND, ID_KXW_TRACE_SETTING);
    else AfxMessageBox(IDS_TRACE_CONTROLLER_READ_FAILED, MB_OK | MB_ICONERROR);
    return 0;
}

void CKXWatcherDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kRedrawTimer) {
        OnUpdateScreen(0, 0);
        return;
    }
    if (nIDEvent == kErrorPaneTimer) {
        // The error pane timer fires only once.
        KillTimer(kErrorPaneTimer);
        m_bErrorReported = FALSE;
        RefreshStatusPanes();
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

// ---------------------------------------------------------------- files

BOOL CKXWatcherDlg::DoFileSave()
{
    const CString& path = m_model.m_strFilePath;
    // A file that is gone or read-only is saved under a name asked for.
    if (!path.IsEmpty() && platform::FileExists(path) && ::access(path.ToUtf8().c_str(), W_OK) == 0) return DoSave(path);
    return DoSave(CString());
}

BOOL CKXWatcherDlg::DoSave(const CString& strPath)
{
    CString path = strPath;
    if (path.IsEmpty()) {
        // The last file's name in its folder, or a name of its own: a
        // pattern such as "*.trd" would be taken for a name here.
        CString initial = m_model.m_strFilePath;
        if (initial.IsEmpty()) {
            // Without a previous file the name comes from the trace title and the local time.
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            initial = SuggestTraceFileName(m_model.m_GraphSet.TITLE, local);
        }
        CTRDFileDlg dialog(FALSE, u"trd", initial, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                           LoadText(IDS_TRACE_FILE_FILTER), this);
        m_bModalRunning = TRUE;
        const INT_PTR result = dialog.DoModal();
        m_bModalRunning = FALSE;
        if (result != IDOK) return FALSE;
        path = dialog.GetPathName();
    }
    BeginWaitCursor();
    int phase = 0;
    // phase tells at which step saving failed; it is kept in m_nLastPhase and put into the
    // message.
    const TrcDatResult saved = SaveTrcDat(path, m_model, phase);
    EndWaitCursor();
    if (!saved) {
        m_nLastPhase = phase;
        AfxMessageBox(TrcDatFailureText(saved, IDS_TRD_CANNOT_SAVE, phase), MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // The file names change only after a successful save.
    m_model.m_strFilePath = path;
    m_model.m_strFileName = FileNameOfPath(path);
    m_model.m_strFileTitle = FileTitleOfPath(path);
    return TRUE;
}

void CKXWatcherDlg::OnKxwFileSave()
{
    if (!IsTracing()) DoFileSave();
}

void CKXWatcherDlg::OnKxwFileSaveAs()
{
    if (!IsTracing()) DoSave(CString());
}

bool CKXWatcherDlg::LoadFileIntoWindow(const CString& strPath)
{
    TraceFileContents file;
    int phase = 0;
    BeginWaitCursor();
    const TrcDatResult loaded = LoadTrcDat(strPath, file, phase);
    EndWaitCursor();
    if (!loaded) {
        m_nLastPhase = phase;
        // The shown trace stays as it was: the file was read apart from it.
        AfxMessageBox(TrcDatFailureText(loaded, IDS_TRD_CANNOT_LOAD, phase), MB_OK | MB_ICONERROR);
        return false;
    }
    // The live window keeps its own trace to come back to; a viewer has none.
    if (m_pTools) m_model.ShowFile(file);
    else m_model.TakeFile(file);
    m_model.m_strFilePath = strPath;
    m_model.m_strFileName = FileNameOfPath(strPath);
    m_model.m_strFileTitle = FileTitleOfPath(strPath);
    m_view.nScrollPos = 0;
    // Cursors beyond the loaded trace are moved to its last sample count.
    m_model.m_nCursorPos[0] = std::min(m_model.m_nCursorPos[0], m_model.m_nAllocatedNum);
    m_model.m_nCursorPos[1] = std::min(m_model.m_nCursorPos[1], m_model.m_nAllocatedNum);
    RecalcGraphSize();
    ShowABDetailsCombo();
    RefreshStatusPanes();
    UpdateTitle();
    Invalidate(FALSE);
    RefreshToolWindows();
    return true;
}

void CKXWatcherDlg::OnKxwFileOpen()
{
    // While a trace runs the live trace keeps the window: a file opens in a viewer.
    const BOOL tracing = IsTracing();
    // The dialog is told whether a trace runs.
    CTRDFileDlg dialog(TRUE, u"trd", m_model.m_strFilePath, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                       LoadText(IDS_TRACE_FILE_FILTER), this, tracing);
    dialog.m_bOpenInViewer = m_model.m_Layout.OPEN_W_VIEWER ? TRUE : FALSE;
    m_bModalRunning = TRUE;
    const INT_PTR result = dialog.DoModal();
    m_bModalRunning = FALSE;
    if (result != IDOK) return;
    // The viewer choice is remembered only when no trace ran.
    if (!tracing) m_model.m_Layout.OPEN_W_VIEWER = dialog.m_bOpenInViewer ? 1 : 0;
    // IsTracing is read again after the modal dialog. A viewer opens when asked for or while
    // tracing; otherwise the file loads here unless a trace now runs.
    if ((dialog.m_bOpenInViewer || IsTracing()) && m_pTools) m_pTools->OpenViewer(dialog.GetPathName());
    else if (!IsTracing()) LoadFileIntoWindow(dialog.GetPathName());
}

LRESULT CKXWatcherDlg::OnDropFiles(WPARAM wParam, LPARAM)
{
    const HDROP drop = HDROP::FromValue(static_cast<std::uint64_t>(wParam));
    // Only a drop of exactly one file is taken; index 0xFFFFFFFF asks for the count.
    if (!IsTracing() && ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
        std::vector<char16_t> buffer(4096);
        ::DragQueryFileW(drop, 0, buffer.data(), static_cast<UINT>(buffer.size()));
        m_scroll.SetFocus();
        // A dropped file that loads resets GRAPH_DISP_MODE to 0.
        if (LoadFileIntoWindow(CString(buffer.data()))) m_model.m_Options.GRAPH_DISP_MODE = 0;
    }
    ::DragFinish(drop);
    return 0;
}

void CKXWatcherDlg::OnKxwFileClose()
{
    // When the model does not close the file nothing else changes.
    if (!m_model.CloseFile()) return;
    m_view.nScrollPos = 0;
    m_model.m_strFilePath.Empty();
    m_model.m_strFileName.Empty();
    m_model.m_strFileTitle.Empty();
    const std::int32_t n = std::max(m_model.m_nAllocatedNum, 0);
    // Cursors are clamped to the live trace's sample count.
    m_model.m_nCursorPos[0] = std::min(m_model.m_nCursorPos[0], n);
    m_model.m_nCursorPos[1] = std::min(m_model.m_nCursorPos[1], n);
    RecalcGraphSize();
    ShowABDetailsCombo();
    RefreshStatusPanes();
    UpdateTitle();
    Invalidate(FALSE);
    RefreshToolWindows();
}

// ---------------------------------------------------------------- screen copy

namespace {

// The window's pixels in the area (client coordinates), as a 32-bit image
// drawn the way the screen shows it.
bool GrabArea(CKXWatcherDlg& window, const CRect& rcArea, std::vector<std::uint8_t>& pixels, int& width, int& height)
{
    // Copies the screen pixels into a compatible bitmap, then reads them as 32-bit rows; success
    // means every row was read.
    width = rcArea.Width();
    height = rcArea.Height();
    if (width <= 0 || height <= 0) return false;
    CClientDC screen(&window);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    if (!bitmap.CreateCompatibleBitmap(&screen, width, height)) return false;
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.BitBlt(0, 0, width, height, &screen, rcArea.left, rcArea.top, SRCCOPY);
    // The bitmap is deselected before GetDIBits reads it, since GetDIBits needs a bitmap not
    // selected into a device context.
    memory.SelectObject(old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up, as a bitmap file keeps it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // 4 bytes per pixel, so every row is already a multiple of 4 bytes.
    pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) == height;
}

void PutLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    // Little-endian: 0x12345678 with 4 bytes appends 78 56 34 12.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

BOOL CKXWatcherDlg::CopyToClipBoard(const CRect& rcArea)
{
    CClientDC screen(this);
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    // The clipboard takes a device-dependent bitmap of the area.
    if (!bitmap.CreateCompatibleBitmap(&screen, rcArea.Width(), rcArea.Height())) return FALSE;
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.BitBlt(0, 0, rcArea.Width(), rcArea.Height(), &screen, rcArea.left, rcArea.top, SRCCOPY);
    memory.SelectObject(old);
    if (!::OpenClipboard(GetSafeHwnd())) return FALSE;
    // The user's clipboard is replaced only when the new picture is ready.
    ::EmptyClipboard();
    const BOOL placed = ::SetClipboardData(CF_BITMAP, HBITMAP(bitmap)) ? TRUE : FALSE;
    // On success the clipboard owns the bitmap, so it is detached; otherwise CBitmap deletes it.
    if (placed) bitmap.Detach();
    ::CloseClipboard();
    return placed;
}

BOOL CKXWatcherDlg::CopyToBmpFile(const CRect& rcArea)
{
    CFileDialog dialog(FALSE, u"bmp", u"bitmap", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LoadText(IDS_BITMAP_FILE_FILTER),
                       this);
    m_bModalRunning = TRUE;
    const INT_PTR result = dialog.DoModal();
    m_bModalRunning = FALSE;
    if (result != IDOK) return FALSE;
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    if (!GrabArea(*this, rcArea, pixels, width, height)) return FALSE;
    // A Windows bitmap file: file header "BM", info header, 32-bit rows bottom-up.
    std::vector<std::uint8_t> out;
    // A 14-byte file header and a 40-byte info header put the pixels at offset 54; a 100 x 50 area
    // has 20000 pixel bytes and a 20054-byte file.
    const std::uint32_t headers = 14 + 40;
    PutLE(out, 'B' | ('M' << 8), 2);
    PutLE(out, headers + static_cast<std::uint32_t>(pixels.size()), 4);
    PutLE(out, 0, 4);
    PutLE(out, headers, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<std::uint32_t>(width), 4);
    PutLE(out, static_cast<std::uint32_t>(height), 4);
    PutLE(out, 1, 2);
    PutLE(out, 32, 2);
    PutLE(out, 0, 4);
    PutLE(out, static_cast<std::uint32_t>(pixels.size()), 4);
    PutLE(out, 3780, 4);
    PutLE(out, 3780, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    CFile file;
    if (!file.Open(dialog.GetPathName(), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic)) {
        AfxMessageBox(IDS_KXW_COPY_FAILED, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    file.Write(out.data(), static_cast<UINT>(out.size()));
    // A failed close is also reported as a failed copy.
    if (!file.Close()) {
        AfxMessageBox(IDS_KXW_COPY_FAILED, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

void CKXWatcherDlg::OnKxwEditScreencopy()
{
    // Where a copy goes is the live window's setting, for its viewers too.
    const TraceOptions& options = m_pToolOwner ? m_pToolOwner->Model().m_Options : m_model.m_Options;
    CRect area;
    GetClientRect(&area);
    // COPY_AREA 1 leaves out the bars above and the status bar.
    if (options.COPY_AREA == 1) {
        // Between the tool bar and the status bar.
        area.top += BarsHeight();
        if (m_statusBar.GetSafeHwnd()) area.bottom -= m_statusBar.CalcFixedLayout(TRUE, TRUE).cy;
    }
    // Pending paints finish before the pixels are read.
    UpdateWindow();
    // COPY_TO 1 writes a file, which reports its own failures; anything else copies to the
    // clipboard.
    if (options.COPY_TO == 1) CopyToBmpFile(area);
    else if (!CopyToClipBoard(area)) AfxMessageBox(IDS_KXW_COPY_FAILED, MB_OK | MB_ICONERROR);
}

// ---------------------------------------------------------------- tools, help, closing

bool CKXWatcherDlg::RunOptionsSheet(CTraceModel& model)
{
    // The options sheet comes with the set-up dialogs; the view options are
    // also in the View menu.
    if (!OptionsRunner()) return false;
    m_bModalRunning = TRUE;
    const INT_PTR result = OptionsRunner()(*this, model);
    m_bModalRunning = FALSE;
    return result == IDOK;
}

void CKXWatcherDlg::OnKxwToolOption()
{
    if (!RunOptionsSheet(m_model)) return;
    RecalcGraphSize();
    ShowABDetailsCombo();
    RefreshStatusPanes();
    Invalidate(FALSE);
}

void CKXWatcherDlg::OnKxwToolSTerm()
{
    // The terminal opens only in a live window with m_nRange set; an open one is brought to the
    // top.
    if (!m_model.m_bLive || !m_nRange) return;
    if (m_pTermDlg) {
        m_pTermDlg->BringWindowToTop();
        return;
    }
    auto term = std::make_unique<CSimpleTermDlg>();
    m_pTermDlg = term.get();
    if (!term->Create(this)) {
        m_pTermDlg = nullptr;
        return;
    }
    // Its window frees it when it is destroyed.
    term.release();
}

void CKXWatcherDlg::OnKxwToolSOpeDlg()
{
    if (!m_model.m_bLive || !m_pAcq) return;
    if (m_pOpeDlg) {
        m_pOpeDlg->BringWindowToTop();
        return;
    }
    auto ope = std::make_unique<CSmplOpeDlg>(this);
    // Values are clamped before the dialog gets them: speed 1..100, program 1..255.
    ope->m_nSpeed = std::clamp(m_model.m_RobConSet.nK9, 1, 100);
    ope->m_nProgram = std::clamp(m_model.m_Layout.S_OPE_POINT, 1, 255);
    m_pOpeDlg = ope.get();
    if (!ope->Create(this)) {
        m_pOpeDlg = nullptr;
        return;
    }
    // Its window frees it when it is destroyed.
    ope.release();
}

void CKXWatcherDlg::EndTermDlg() { m_pTermDlg = nullptr; }

void CKXWatcherDlg::EndOpeDlg()
{
    if (m_pOpeDlg) {
        // The program is always taken back, the speed only when the dialog wrote it.
        m_model.m_Layout.S_OPE_POINT = m_pOpeDlg->m_nProgram;
        if (m_pOpeDlg->m_bSpeedWritten) m_model.m_RobConSet.nK9 = m_pOpeDlg->m_nSpeed;
    }
    m_pOpeDlg = nullptr;
}

void CKXWatcherDlg::WinHelpW(DWORD_PTR dwData, UINT nCmd)
{
    // A missing help file is reported with its path.
    if (m_strHelpPath.IsEmpty() || !platform::FileExists(m_strHelpPath)) {
        CString message;
        message.Format(LoadText(IDS_KXW_HELP_NOT_FOUND), m_strHelpPath.GetString());
        AfxMessageBox(message, MB_OK | MB_ICONWARNING);
        return;
    }
    ::HtmlHelpW(GetSafeHwnd(), m_strHelpPath, nCmd == 3 ? HH_DISPLAY_TOC : HH_HELP_CONTEXT, dwData);
}

void CKXWatcherDlg::OnKxwHelpToc() { WinHelpW(0, 3); }

LRESULT CKXWatcherDlg::OnHelpInfo(WPARAM, LPARAM lParam)
{
    // F1 on a control opens that control's page; elsewhere the contents.
    const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
    // A control id comes only from a window help request; id 0 or IDHELP opens the contents.
    const int id = info && info->iContextType == HELPINFO_WINDOW ? info->iCtrlId : 0;
    if (id >= 1 && id != IDHELP) WinHelpW(kHelpContextBase + static_cast<DWORD_PTR>(id), 1);
    else OnKxwHelpToc();
    return TRUE;
}

namespace {

// The about box: the product, its version and copyright from the tools
// library's own version record.
class CKXWAboutDlg : public CDialog {
public:
    explicit CKXWAboutDlg(CWnd* pParent) : CDialog(IDD_KXW_ABOUT, pParent) {}

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        char16_t path[4096] = {};
        ::GetModuleFileNameW(GetLibraryModule(), path, 4096);
        CFileVersionReader reader;
        reader.Read(CString(path));
        const CString version = reader.GetProductVersion();
        const CString copyright = reader.GetEntry(CFileVersionReader::kLegalCopyright);
        SetDlgItemText(IDC_ABOUT_PRODUCT, LoadText(IDS_TRACE_TITLE));
        SetDlgItemText(IDC_ABOUT_VERSION, version.IsEmpty() ? CString(u"99.99.9999") : version);
        SetDlgItemText(IDC_ABOUT_COPYRIGHT, copyright.IsEmpty() ? CString(u"COPYRIGHT") : copyright);
        CenterWindow(GetParent());
        return TRUE;
    }
};

}  // namespace

void CKXWatcherDlg::OnKxwAbout()
{
    CKXWAboutDlg about(this);
    m_bModalRunning = TRUE;
    about.DoModal();
    m_bModalRunning = FALSE;
}

BOOL CKXWatcherDlg::ArrangeKXWindows(int nHow)
{
    // The live window first, then its viewers (whichever of them asks).
    std::vector<HWND> windows{m_pToolOwner->GetSafeHwnd()};
    if (const CTraceToolWindows* tools = ToolWindows()) {
        for (CTRDViewerDlg* viewer : tools->Viewers())
            if (viewer->GetSafeHwnd()) windows.push_back(viewer->GetSafeHwnd());
    }
    const UINT count = static_cast<UINT>(windows.size());
    const WORD arranged = nHow == kArrangeCascade
                              ? ::CascadeWindows(HWND(), 0, nullptr, count, windows.data())
                              : ::TileWindows(HWND(), nHow == kArrangeTileHorz ? MDITILE_HORIZONTAL : MDITILE_VERTICAL,
                                              nullptr, count, windows.data());
    // A zero count of arranged windows reports the system error code.
    if (arranged) return TRUE;
    CString message;
    message.Format(u"Error tiling windows: [%i].", static_cast<int>(::GetLastError()));
    AfxMessageBox(message, MB_OK | MB_ICONERROR);
    return FALSE;
}

void CKXWatcherDlg::OnKxwWindowCascade() { ArrangeKXWindows(kArrangeCascade); }
void CKXWatcherDlg::OnKxwWindowTileHorz() { ArrangeKXWindows(kArrangeTileHorz); }
void CKXWatcherDlg::OnKxwWindowTileVert() { ArrangeKXWindows(kArrangeTileVert); }

void CKXWatcherDlg::OnKxwFileExit()
{
    // Exit goes through SC_CLOSE so the same checks apply.
    if (!IsTracing()) PostMessage(WM_SYSCOMMAND, SC_CLOSE);
}

void CKXWatcherDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // The low four bits of a system command are masked before comparing.
    if ((nID & 0xFFF0) != SC_CLOSE) {
        CDialog::OnSysCommand(nID, lParam);
        return;
    }
    // Closing is refused with a message while a modal dialog of this window or its tool windows is
    // open; during a trace it is ignored.
    if (IsModalOpen()) {
        AfxMessageBox(IDS_TRACE_CLOSE_REFUSED, MB_OK | MB_ICONWARNING);
        return;
    }
    if (IsTracing()) return;
    // Whether Shift is held is passed on when the controller is closed.
    if (m_pAcq) m_pAcq->CloseController((::GetKeyState(VK_SHIFT) & 0x8000) != 0);
    if (m_pTermDlg) m_pTermDlg->DestroyWindow();
    if (m_pOpeDlg) m_pOpeDlg->DestroyWindow();
    if (m_pTools) m_pTools->DestroyAll();
    EndDialog(1);
}

void CKXWatcherDlg::OnDestroy()
{
    // The execution window goes first; its DestroyWindow sends its stop or abort to this
    // still-living window.
    if (m_pExecDlg) m_pExecDlg->DestroyWindow();
    if (m_pTermDlg) m_pTermDlg->DestroyWindow();
    if (m_pOpeDlg) m_pOpeDlg->DestroyWindow();
    if (m_pTools) m_pTools->DestroyAll();
    KillTimer(kRedrawTimer);
    KillTimer(kErrorPaneTimer);
    // The live settings are saved, not those of a shown file.
    if (m_model.IsFileShown()) OnKxwFileClose();
    if (m_bCreated && !m_strIniPath.IsEmpty()) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        if (GetWindowPlacement(&placement)) {
            // The normal rectangle and the maximised state are saved for the next start.
            m_model.m_Layout.window.rcNormal = placement.rcNormalPosition;
            m_model.m_Layout.window.bZoomed = placement.showCmd == SW_SHOWMAXIMIZED ? 1 : 0;
        }
        WriteTraceIniFile(m_model, m_strIniPath);
    }
    CDialog::OnDestroy();
}

// ---------------------------------------------------------------- A-B cursor window, calculator, viewers

CTraceToolWindows* CKXWatcherDlg::ToolWindows() const { return m_pToolOwner ? m_pToolOwner->m_pTools.get() : nullptr; }

void CKXWatcherDlg::OnKxwToolABCrsrDlg()
{
    if (CTraceToolWindows* tools = ToolWindows()) tools->ShowABCursor(*this);
}

void CKXWatcherDlg::OnKxwToolCalcDlg()
{
    if (CTraceToolWindows* tools = ToolWindows()) tools->ShowCalculator(*this);
}

void CKXWatcherDlg::RefreshToolWindows()
{
    // Only the A-B cursor window is refreshed.
    if (CTraceToolWindows* tools = ToolWindows()) tools->RefreshABCursor(*this);
}

void CKXWatcherDlg::EndABCursorDlg()
{
    // This window's own tool windows, not ToolWindows().
    if (m_pTools) m_pTools->ABCursorGone();
}

void CKXWatcherDlg::EndCalcDlg()
{
    if (m_pTools) m_pTools->CalculatorGone();
}

void CKXWatcherDlg::CloseViewer(CTRDViewerDlg* pViewer)
{
    if (m_pTools && pViewer) m_pTools->ViewerClosing(*pViewer);
}

BOOL CKXWatcherDlg::IsModalOpen() const
{
    // A modal open in any tool window also counts.
    return m_bModalRunning || (m_pTools && m_pTools->IsModalOpen());
}
