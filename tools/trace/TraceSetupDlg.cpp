/*
 * Runs the trace set-up dialog and its target page, which edit copies of the trace window's
 * records. On opening, the dialog may read the controller and trace settings over the link. It
 * then keeps the values it started from (m_TraceSetIn, m_TrigSetIn) as the baseline for change
 * flags, and builds the tab pages as hidden children. The target page reports each signal choice
 * through OnTargetChosen, which pushes labels, limits and scaling into the dialog's copies and any
 * pages that exist. OnOK checks the targets, then the pages (ReadPages), derives the records and
 * change flags, may ask for confirmation, and commits through StorePages. The window copies the
 * records back only when the dialog returns IDOK.
 */
#include "tools/trace/TraceSetupDlg.h"

#include "tools/dialogs/CommMsgDlg.h"
#include "tools/trace/KXWatcherDlg.h"
#include "tools/trace/OptionPSheet.h"
#include "tools/tracedata/TraceScaling.h"
#include "tools/tracedata/TraceText.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "platform/core/MessageBox.h"
#include "platform/ui/ColorDialog.h"
#include "platform/ui/Edit.h"
#include "platform/ui/SpinButtonCtrl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <limits>

namespace {

// Upper bound of the sampling interval for both the spin range and validation; the lower bound
// comes from MinInterval (1 or 10, by the range flag).
constexpr int kMaxInterval = 1000;
// The tab shown last, shown first next time.
int g_nLastTab = CTraceSetupDlg::kTabTarget;

using platform::LoadText;

}  // namespace

// ---------------------------------------------------------------- target page

BEGIN_MESSAGE_MAP(CTraceTargetTPage, CDialog)
    ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_TTGT_DATA1, IDC_TTGT_DATA4, &CTraceTargetTPage::OnDataChange)
    ON_CONTROL_RANGE(CBN_SELCHANGE, IDC_TTGT_BIT1, IDC_TTGT_BIT4, &CTraceTargetTPage::OnBitChange)
END_MESSAGE_MAP()

CTraceTargetTPage::CTraceTargetTPage(CTraceSetupDlg& setup) : CDialog(IDD_TRACE_TARGET_PAGE), m_setup(setup) {}

// Loads the rows for this controller type and parameter set. True only when the load succeeds and
// yields at least one row; an empty table counts as missing, and a malformed one also shows the
// missing-table message after its own.
bool CTraceTargetTPage::LoadTables(const CString& strControllerType, std::int32_t nK72)
{
    const CTraceTargetTable::Result result =
        m_table.Load(strControllerType, nK72, m_setup.Model().m_ControllerParams);
    if (result == CTraceTargetTable::Result::Ok && !m_table.Rows().empty()) return true;
    if (result == CTraceTargetTable::Result::Malformed) AfxMessageBox(IDS_TRACE_TABLE_MALFORMED, MB_OK | MB_ICONERROR);
    AfxMessageBox(IDS_TRACE_TABLE_MISSING, MB_OK | MB_ICONERROR);
    return false;
}

// Fills every channel's signal combo with all table rows, then lets the table pick the row and bit
// that match the stored target. m_bInitialising is still true during the ApplySelection calls, so
// OnTargetChosen keeps earlier labels and leaves scaling alone.
BOOL CTraceTargetTPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    const tracesettag& trace = m_setup.m_TraceSet;
    for (int c = 0; c < kTraceChannelCount; ++c) {
        m_cmbData[c].SubclassDlgItem(IDC_TTGT_DATA1 + c, this);
        m_cmbBit[c].SubclassDlgItem(IDC_TTGT_BIT1 + c, this);
        for (const TraceTargetRow& row : m_table.Rows()) m_cmbData[c].AddString(row.strName);
        std::int32_t nBit = 0;
        m_nRow[c] = m_table.SelectRow(trace.SEL_DAT_CH[c], trace.SEL_BIT_CH[c], nBit);
        m_nBit[c] = nBit;
        m_cmbData[c].SetCurSel(m_nRow[c]);
        ApplySelection(c);
    }
    // Cleared only after every channel is set up, so later combo changes count as the user's
    // choices.
    m_bInitialising = false;
    if (m_setup.Model().IsFileShown()) {
        // A shown file's targets are what was recorded: not for changing.
        for (int c = 0; c < kTraceChannelCount; ++c) {
            ShowReadOnlyTwin(this, IDC_TTGT_DATA1 + c, IDC_TTGT_DATA_RO1 + c, TwinOf::kCombo);
            ShowReadOnlyTwin(this, IDC_TTGT_BIT1 + c, IDC_TTGT_BIT_RO1 + c, TwinOf::kCombo);
        }
    }
    return TRUE;
}

// Rebuilds the channel's bit combo from its row and reports the choice to the dialog. A bit index
// at or past the row's bit count falls back to 0: bit 5 on a row with 4 bits becomes bit 0. A row
// with no bits leaves the combo empty and disabled.
void CTraceTargetTPage::ApplySelection(int nChannel)
{
    if (m_nRow[nChannel] < 0 || m_nRow[nChannel] >= static_cast<int>(m_table.Rows().size())) return;
    const TraceTargetRow& row = m_table.Rows()[static_cast<std::size_t>(m_nRow[nChannel])];
    CComboBox& bits = m_cmbBit[nChannel];
    bits.ResetContent();
    for (int b = 0; b < row.nBitCount; ++b) bits.AddString(CTraceTargetTable::BitEntryText(row, b));
    if (m_nBit[nChannel] >= row.nBitCount) m_nBit[nChannel] = 0;
    if (row.nBitCount > 0) bits.SetCurSel(m_nBit[nChannel]);
    bits.EnableWindow(row.nBitCount > 0);
    m_setup.OnTargetChosen(nChannel, row, m_nBit[nChannel], m_bInitialising);
}

// Maps the control id to its channel (IDC_TTGT_DATA1 + c). A new signal always starts at bit 0,
// because the old bit index may mean nothing on the new row.
void CTraceTargetTPage::OnDataChange(UINT nID)
{
    const int c = static_cast<int>(nID - IDC_TTGT_DATA1);
    const int sel = m_cmbData[c].GetCurSel();
    if (sel < 0 || sel >= static_cast<int>(m_table.Rows().size())) return;
    m_nRow[c] = sel;
    m_nBit[c] = 0;
    ApplySelection(c);
}

// Only the bit changed, so the dialog is told directly, with initialising false, and the bit combo
// is not rebuilt.
void CTraceTargetTPage::OnBitChange(UINT nID)
{
    const int c = static_cast<int>(nID - IDC_TTGT_BIT1);
    if (m_nRow[c] < 0) return;
    const TraceTargetRow& row = m_table.Rows()[static_cast<std::size_t>(m_nRow[c])];
    const int sel = m_cmbBit[c].GetCurSel();
    if (sel < 0 || sel >= row.nBitCount) return;
    m_nBit[c] = sel;
    m_setup.OnTargetChosen(c, row, sel, false);
}

// Gives the channel's target number, bit and whether the row is a bit target, for writing into the
// trace record. Rows without bits report bit 0. The result is refused when the number falls
// outside 0..0xFFFF or the bit falls outside 0..0xFF or past the row's bit count.
bool CTraceTargetTPage::GetSelection(int nChannel, std::int32_t& nTarget, std::int32_t& nBit, bool& bitTarget) const
{
    const int nRow = m_nRow[nChannel];
    if (nRow < 0 || nRow >= static_cast<int>(m_table.Rows().size())) return false;
    const TraceTargetRow& row = m_table.Rows()[static_cast<std::size_t>(nRow)];
    // The record keeps a 16-bit target and an 8-bit bit index.
    if (row.nNumber < 0 || row.nNumber > 0xFFFF) return false;
    const int bit = row.nBitCount > 0 ? m_nBit[nChannel] : 0;
    if (bit < 0 || bit > 0xFF || (row.nBitCount > 0 && bit >= row.nBitCount)) return false;
    nTarget = row.nNumber;
    nBit = bit;
    bitTarget = row.nBitCount != 0;
    return true;
}

// ---------------------------------------------------------------- set-up dialog

BEGIN_MESSAGE_MAP(CTraceSetupDlg, CDialog)
    ON_EN_CHANGE(IDC_TSET_INTERVAL, &CTraceSetupDlg::OnCountChange)
    ON_EN_CHANGE(IDC_TSET_HUNDREDS, &CTraceSetupDlg::OnCountChange)
    ON_CBN_SELCHANGE(IDC_TSET_TRIG_SOURCE, &CTraceSetupDlg::OnSourceChange)
    ON_NOTIFY(TCN_SELCHANGE, IDC_TSET_TAB, &CTraceSetupDlg::OnTabChange)
    ON_CBN_SELCHANGE(IDC_TSET_GRAPH_COUNT, &CTraceSetupDlg::OnGraphCountChange)
    ON_BN_CLICKED(IDC_TSET_TITLE_FRAME, &CTraceSetupDlg::OnTitleFrame)
    ON_BN_CLICKED(IDC_TSET_FRAME_COLOUR, &CTraceSetupDlg::OnFrameColour)
END_MESSAGE_MAP()

CTraceSetupDlg::CTraceSetupDlg(int nRangeFlag, CKXWatcherDlg& owner, CTraceModel& model)
    : CDialog(IDD_TRACE_SETUP, &owner), m_nRangeFlag(nRangeFlag), m_owner(owner), m_model(model)
{
    // The dialog works on copies; the model changes only when the runner copies them back after
    // IDOK.
    m_TraceSet = model.m_TraceSet;
    m_TrigSet = model.m_TrigSet;
    m_GraphSet = model.m_GraphSet;
    m_RangeSet = model.m_RangeSet;
    m_ScaleSet = model.m_ScaleSet;
}

CTraceSetupDlg::~CTraceSetupDlg() = default;

// Keeps the dialog's copies and pages in step with a channel's new signal. Range limits always
// follow the row. Labels and units follow it too, except while the target page first fills in
// settings that were already applied. Scaling changes only on a user's choice, through the scaling
// page when it exists, or else directly on m_ScaleSet by the same rule.
void CTraceSetupDlg::OnTargetChosen(int nChannel, const TraceTargetRow& row, int nBit, bool initialising)
{
    // Labels typed earlier survive the opening of the dialog.
    if (!(initialising && m_model.m_bSettingsApplied)) {
        m_GraphSet.strLabel[nChannel] = CTraceTargetTable::LabelText(row, nBit);
        m_GraphSet.strUnit[nChannel] = CTraceTargetTable::UnitText(row);
        if (m_pLabelPage) m_pLabelPage->SetChannelText(nChannel, m_GraphSet.strLabel[nChannel], m_GraphSet.strUnit[nChannel]);
    }
    m_RangeSet.nLowerLimit[nChannel] = row.nLowerLimit;
    m_RangeSet.nUpperLimit[nChannel] = row.nUpperLimit;
    // During the target page's first fill the range and scaling pages do not exist yet; they are
    // built afterwards from the records updated above.
    if (initialising) return;
    if (m_pRangePage) m_pRangePage->RefreshChannel(nChannel);
    if (m_pScalingPage) {
        m_pScalingPage->SetScaleFromTarget(nChannel, row.dScale);
        return;
    }
    // A two-point scaling is left as typed. Otherwise a row scale of, say, 0.1 gives a ratio
    // scaling of 0.1, and a scale of exactly 1.0 gives no scaling.
    if (m_ScaleSet.SCL_TYPE_CH[nChannel] == kScaleTwoPoint) return;
    if (row.dScale != 1.0) {
        m_ScaleSet.SCL_TYPE_CH[nChannel] = kScaleRatio;
        m_ScaleSet.RATIO_CH[nChannel] = row.dScale;
    } else {
        m_ScaleSet.SCL_TYPE_CH[nChannel] = kScaleNone;
    }
}

// Reads controller data only when the model is live and has a communication manager. The
// controller set-up is read once per model (m_bRobConRead); the trace set is read only while no
// settings have been applied. A failed read shows an error and goes on with the values already
// held.
BOOL CTraceSetupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_model.m_bLive && m_owner.GetCommMan()) {
        if (!m_model.m_bRobConRead) {
            ShowCommMessage(this, IDS_WAIT_READ_CONTROLLER);
            const int read = m_owner.GetRobConSet(m_model.m_RobConSet);
            HideCommMessage();
            if (read) {
                m_model.m_bRobConRead = TRUE;
                m_owner.Invalidate(FALSE);
            } else {
                AfxMessageBox(IDS_TRACE_CONTROLLER_READ_FAILED, MB_OK | MB_ICONERROR);
            }
        }
        if (!m_model.m_bSettingsApplied) {
            ShowCommMessage(this, IDS_WAIT_READ_TRACE_SET);
            const int read = m_owner.GetTraceSet(m_TraceSet);
            HideCommMessage();
            if (!read) AfxMessageBox(IDS_TRACE_SET_READ_FAILED, MB_OK | MB_ICONERROR);
        }
    }
    // Taken after the reads, so OnOK's change flags compare against what the controller reported
    // and not against older model values.
    m_TraceSetIn = m_TraceSet;
    m_TrigSetIn = m_TrigSet;

    // UDM_SETRANGE32 gives each spin a 32-bit range, which covers 1..1000 for the hundreds count
    // when the range flag is set. Missing spin controls are skipped.
    auto spin = [this](UINT id, int lower, int upper) {
        if (CWnd* p = GetDlgItem(id)) static_cast<CSpinButtonCtrl*>(p)->SendMessage(UDM_SETRANGE32, lower, upper);
    };
    spin(IDC_TSET_INTERVAL_SPIN, MinInterval(), kMaxInterval);
    spin(IDC_TSET_HUNDREDS_SPIN, 1, MaxHundreds());
    spin(IDC_TSET_PRE_TRIGGER_SPIN, 0, 100);

    CComboBox* pCount = static_cast<CComboBox*>(GetDlgItem(IDC_TSET_GRAPH_COUNT));
    for (int n = 1; n <= kTraceChannelCount; ++n) {
        CString entry;
        entry.Format(u"%d", n);
        pCount->AddString(entry + LoadText(IDS_TRACE_GRAPH_COUNT));
    }
    CComboBox* pMode = static_cast<CComboBox*>(GetDlgItem(IDC_TSET_TRIG_MODE));
    pMode->AddString(LoadText(IDS_TRACE_TRIGGER_SINGLE));
    pMode->AddString(LoadText(IDS_TRACE_TRIGGER_REPEAT));
    CComboBox* pSlope = static_cast<CComboBox*>(GetDlgItem(IDC_TSET_TRIG_SLOPE));
    pSlope->AddString(LoadText(IDS_TRACE_SLOPE_RISING));
    pSlope->AddString(LoadText(IDS_TRACE_SLOPE_FALLING));
    CComboBox* pSource = static_cast<CComboBox*>(GetDlgItem(IDC_TSET_TRIG_SOURCE));
    for (int n = 1; n <= kTraceChannelCount; ++n) {
        CString entry;
        entry.Format(u"%s %d", static_cast<LPCTSTR>(LoadText(IDS_TRACE_SOURCE_CHANNEL)), n);
        pSource->AddString(entry);
    }

    // Values out of range in the records are shown at the nearest valid one,
    // so the dialog never offers what it would refuse.
    m_strTitle = m_GraphSet.TITLE.Left(TraceGraphSettings::kMaxTitleLength);
    m_bTitleFrame = m_GraphSet.bTitleFrame ? 1 : 0;
    // Stored graph count 1..4 becomes combo index 0..3; a stored 0 shows as one graph and 7 shows
    // as four.
    m_nGraphCount = std::clamp(m_GraphSet.SPLIT_NUM, 1, kTraceChannelCount) - 1;
    // A stored interval of 0 is read as 10. With the range flag off, 5 shows as 10 (the minimum)
    // and 2000 as 1000.
    m_nInterval = std::clamp<int>(m_TraceSet.wInterval == 0 ? 10 : m_TraceSet.wInterval, MinInterval(), kMaxInterval);
    // The record holds a sample count and the dialog shows hundreds. A count of 250 shows as 2,
    // and 50 shows as 1, because 50 / 100 is 0 and 0 is replaced by 1. The result is clamped to
    // MaxHundreds (50 or 1000).
    m_nHundreds = std::clamp(m_TraceSet.TRACE_NUM / 100 == 0 ? 1 : m_TraceSet.TRACE_NUM / 100, 1, MaxHundreds());
    m_nPreTrigger = std::min<int>(m_TrigSet.PRE_TRIGGER, 100);
    m_nTrigMode = std::min<int>(m_TrigSet.MODE, 1);
    // A source beyond the channels (no channel watched) shows no entry and is kept.
    m_nTrigSource = m_TrigSet.SOURCE < kTraceChannelCount ? m_TrigSet.SOURCE : -1;
    m_nSlope = std::min<int>(m_TrigSet.SLOPE, 1);
    // The level is stored raw and shown in the source channel's engineering units through the
    // current scaling. Without a channel source it is shown unconverted.
    m_dLevel = m_TrigSet.SOURCE < kTraceChannelCount ? ScaleToEngineering(m_ScaleSet, m_TrigSet.SOURCE, m_TrigSet.LEVEL)
                                                     : static_cast<double>(m_TrigSet.LEVEL);
    // A scaling that divides by zero (two equal points from a damaged
    // settings file) shows the raw level; the scaling page refuses it on OK.
    if (!std::isfinite(m_dLevel)) m_dLevel = static_cast<double>(m_TrigSet.LEVEL);
    // Pushes the members into the controls. The handlers that follow read the controls' state
    // (source selection, title-frame check box), so they must run after this.
    UpdateData(FALSE);
    RefreshTotalTime();
    OnSourceChange();

    m_btnFrame.SubclassDlgItem(IDC_TSET_FRAME_COLOUR, this);
    m_btnFrame.SetColor(m_GraphSet.crTitleFrame);
    OnTitleFrame();

    m_tab.SubclassDlgItem(IDC_TSET_TAB, this);
    for (UINT id : {IDS_TRACE_TAB_TARGET, IDS_TRACE_TAB_LABEL, IDS_TRACE_TAB_GRAPH, IDS_TRACE_TAB_SCALING, IDS_TRACE_TAB_RANGE})
        m_tab.InsertItem(m_tab.GetItemCount(), LoadText(id));
    // On failure LoadTables or Create has already reported the problem. The posted WM_CLOSE ends
    // the dialog once initialisation returns.
    if (!CreatePages()) {
        PostMessage(WM_CLOSE);
        return TRUE;
    }
    // Reopens on the tab used last; the tab index is kept in a file-level variable shared by all
    // instances.
    ShowTab(g_nLastTab);
    // The graph page's lists for the stored count, keeping each channel's graph.
    OnGraphCountChange();
    m_bInitialising = false;

    // Each listed control is swapped for its read-only twin showing the same text; the spins are
    // hidden with their edits.
    if (m_model.IsFileShown()) {
        // The sampling and the trigger are the recording's; the pages stay editable.
        ShowReadOnlyTwin(this, IDC_TSET_INTERVAL, IDC_TSET_INTERVAL_RO, TwinOf::kEdit, IDC_TSET_INTERVAL_SPIN);
        ShowReadOnlyTwin(this, IDC_TSET_HUNDREDS, IDC_TSET_HUNDREDS_RO, TwinOf::kEdit, IDC_TSET_HUNDREDS_SPIN);
        ShowReadOnlyTwin(this, IDC_TSET_TRIG_MODE, IDC_TSET_TRIG_MODE_RO, TwinOf::kCombo);
        ShowReadOnlyTwin(this, IDC_TSET_PRE_TRIGGER, IDC_TSET_PRE_TRIGGER_RO, TwinOf::kEdit, IDC_TSET_PRE_TRIGGER_SPIN);
        ShowReadOnlyTwin(this, IDC_TSET_TRIG_SOURCE, IDC_TSET_TRIG_SOURCE_RO, TwinOf::kCombo);
        ShowReadOnlyTwin(this, IDC_TSET_TRIG_LEVEL, IDC_TSET_TRIG_LEVEL_RO, TwinOf::kEdit);
        ShowReadOnlyTwin(this, IDC_TSET_TRIG_SLOPE, IDC_TSET_TRIG_SLOPE_RO, TwinOf::kCombo);
    }
    return TRUE;
}

// Builds the five pages in tab order and positions them over the tab's display area. The target
// page must come first: creating it runs its first fill, which writes labels and limits into
// m_GraphSet and m_RangeSet, and the later pages copy those records in their constructors. The
// method stops at the first page that fails.
bool CTraceSetupDlg::CreatePages()
{
    m_pTargetPage = std::make_unique<CTraceTargetTPage>(*this);
    if (!m_pTargetPage->LoadTables(m_model.m_RobConSet.strController, m_model.m_RobConSet.nK72)) return false;
    // The target page's first choice has set labels and limits; the other
    // pages start from them.
    CRect rc;
    // Converts the tab control's client area to its display area and then to dialog coordinates,
    // so every page covers exactly the area below the tab strip.
    m_tab.GetClientRect(&rc);
    m_tab.AdjustRect(FALSE, &rc);
    m_tab.MapWindowPoints(this, &rc);
    auto place = [&](CDialog* page, UINT id) {
        if (!page->Create(id, this)) return false;
        // The page answers to its template's id among the dialog's controls.
        ::SetWindowLongPtrW(page->GetSafeHwnd(), GWLP_ID, id);
        page->SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_HIDEWINDOW);
        return true;
    };
    if (!place(m_pTargetPage.get(), IDD_TRACE_TARGET_PAGE)) return false;
    m_pLabelPage = std::make_unique<CLabelSettingTPage>(m_GraphSet);
    if (!place(m_pLabelPage.get(), IDD_TRACE_LABEL_PAGE)) return false;
    m_pGraphPage = std::make_unique<CGraphSettingTPage>(m_GraphSet);
    if (!place(m_pGraphPage.get(), IDD_TRACE_GRAPH_PAGE)) return false;
    m_pScalingPage = std::make_unique<CScalingTPage>(m_ScaleSet);
    if (!place(m_pScalingPage.get(), IDD_TRACE_SCALING_PAGE)) return false;
    m_pRangePage = std::make_unique<CRangeSettingTPage>(m_RangeSet);
    return place(m_pRangePage.get(), IDD_TRACE_RANGE_PAGE);
}

// Returns null for an index outside the tabs, and for pages not yet created.
CWnd* CTraceSetupDlg::Page(int nTab) const
{
    switch (nTab) {
    case kTabTarget: return m_pTargetPage.get();
    case kTabLabel: return m_pLabelPage.get();
    case kTabGraph: return m_pGraphPage.get();
    case kTabScaling: return m_pScalingPage.get();
    case kTabRange: return m_pRangePage.get();
    default: return nullptr;
    }
}

// An index out of range, such as a negative GetCurSel, falls back to the target tab. Pages whose
// windows do not exist are skipped.
void CTraceSetupDlg::ShowTab(int nTab)
{
    if (nTab < 0 || nTab >= kTabCount) nTab = kTabTarget;
    m_tab.SetCurSel(nTab);
    for (int t = 0; t < kTabCount; ++t)
        if (CWnd* page = Page(t); page && page->GetSafeHwnd()) page->ShowWindow(t == nTab ? SW_SHOW : SW_HIDE);
    g_nLastTab = nTab;
}

// A user's change of count has m_bInitialising false, so the graph page redistributes the channels
// over the new number of graphs.
void CTraceSetupDlg::OnGraphCountChange()
{
    const int sel = static_cast<CComboBox*>(GetDlgItem(IDC_TSET_GRAPH_COUNT))->GetCurSel();
    if (m_pGraphPage && sel >= 0) m_pGraphPage->FillGraphNumbers(sel, m_bInitialising);
}

// The frame colour controls are enabled only while the title frame box is checked.
void CTraceSetupDlg::OnTitleFrame()
{
    const BOOL bFrame = ::IsDlgButtonChecked(GetSafeHwnd(), IDC_TSET_TITLE_FRAME) == BST_CHECKED;
    GetDlgItem(IDC_TSET_FRAME_COLOUR_LABEL)->EnableWindow(bFrame);
    GetDlgItem(IDC_TSET_FRAME_COLOUR)->EnableWindow(bFrame);
}

// The chosen colour goes only to the button; OnOK copies it into the graph record. The custom
// colour slots are those of m_GraphSet, so edits to them travel with that record.
void CTraceSetupDlg::OnFrameColour()
{
    CColorDialog dlg(m_btnFrame.GetColor(), CC_FULLOPEN | CC_RGBINIT, this);
    dlg.m_cc.lpCustColors = m_GraphSet.crCustom;
    if (dlg.DoModal() != IDOK) return;
    m_btnFrame.SetColor(dlg.GetColor());
    m_btnFrame.Invalidate();
}

// On load the DDV calls do nothing; on save each refuses its value and stops the exchange. A
// trigger source index of -1 leaves the source combo with no selection.
void CTraceSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TSET_TITLE, m_strTitle);
    DDV_MaxChars(pDX, m_strTitle, TraceGraphSettings::kMaxTitleLength);
    DDX_Check(pDX, IDC_TSET_TITLE_FRAME, m_bTitleFrame);
    DDX_CBIndex(pDX, IDC_TSET_GRAPH_COUNT, m_nGraphCount);
    DDX_Text(pDX, IDC_TSET_INTERVAL, m_nInterval);
    DDV_MinMaxInt(pDX, m_nInterval, MinInterval(), kMaxInterval);
    DDX_Text(pDX, IDC_TSET_HUNDREDS, m_nHundreds);
    DDV_MinMaxInt(pDX, m_nHundreds, 1, MaxHundreds());
    DDX_CBIndex(pDX, IDC_TSET_TRIG_MODE, m_nTrigMode);
    DDX_CBIndex(pDX, IDC_TSET_TRIG_SOURCE, m_nTrigSource);
    DDX_Text(pDX, IDC_TSET_PRE_TRIGGER, m_nPreTrigger);
    DDV_MinMaxInt(pDX, m_nPreTrigger, 0, 100);
    DDX_Text(pDX, IDC_TSET_TRIG_LEVEL, m_dLevel);
    // Keeps the level within the 32-bit signed range of the raw trigger level.
    DDV_MinMaxDouble(pDX, m_dLevel, -2147483648.0, 2147483647.0);
    DDX_CBIndex(pDX, IDC_TSET_TRIG_SLOPE, m_nSlope);
}

// Works from the edits' current text, not the members, so it follows typing before validation.
// Interval 10 and hundreds 5 give 10 × 5 × 100 = 5000. Text that does not parse gives 0, and the
// line is then left empty.
void CTraceSetupDlg::RefreshTotalTime()
{
    CString interval, hundreds;
    GetDlgItemText(IDC_TSET_INTERVAL, interval);
    GetDlgItemText(IDC_TSET_HUNDREDS, hundreds);
    const double total = std::atof(interval.ToUtf8().c_str()) * std::atof(hundreds.ToUtf8().c_str()) * 100.0;
    CString text;
    if (total != 0.0)
        text.Format(u"%s %s", static_cast<LPCTSTR>(LoadText(IDS_TRACE_TOTAL_TIME)),
                    static_cast<LPCTSTR>(FormatTraceTime(total)));
    SetDlgItemText(IDC_TSET_TOTAL_TIME, text);
}

void CTraceSetupDlg::OnCountChange() { RefreshTotalTime(); }

// The level and slope apply only to a channel source, and never while a recorded file is shown.
void CTraceSetupDlg::OnSourceChange()
{
    CComboBox* pSource = static_cast<CComboBox*>(GetDlgItem(IDC_TSET_TRIG_SOURCE));
    const int sel = pSource ? pSource->GetCurSel() : -1;
    const BOOL bChannel = sel >= 0 && sel < kTraceChannelCount && !m_model.IsFileShown();
    GetDlgItem(IDC_TSET_TRIG_LEVEL)->EnableWindow(bChannel);
    GetDlgItem(IDC_TSET_TRIG_SLOPE)->EnableWindow(bChannel);
}

void CTraceSetupDlg::OnTabChange(NMHDR*, LRESULT* pResult)
{
    ShowTab(m_tab.GetCurSel());
    *pResult = 0;
}

// The target page is left out: its combos are checked in OnOK. Field-level reading runs first for
// every page. After that the dialog's own controls are read, the scaling is checked, and last the
// range limits are checked against the scaling just read, not against m_ScaleSet.
bool CTraceSetupDlg::ReadPages()
{
    // Pages in tab order; the first refusal shows its page.
    for (int t = kTabLabel; t < kTabCount; ++t) {
        auto* page = static_cast<CTraceSetupPage*>(Page(t));
        if (!page || !page->GetSafeHwnd()) return false;
        if (!page->ReadValues()) {
            ShowTab(t);
            return false;
        }
    }
    if (!UpdateData(TRUE)) return false;
    if (!m_pScalingPage->CheckValues()) {
        ShowTab(kTabScaling);
        m_pScalingPage->FocusFaulty();
        return false;
    }
    if (!m_pRangePage->CheckValues(m_pScalingPage->Scale())) {
        ShowTab(kTabRange);
        m_pRangePage->FocusFaulty();
        return false;
    }
    return true;
}

// Copies the pages' values into the dialog's records; call it only after ReadPages succeeds. Width
// and position combo indices are 0-based and the records are 1-based, so width index 2 is stored
// as 3.
void CTraceSetupDlg::StorePages()
{
    const TraceScaleSettings& scale = m_pScalingPage->Scale();
    for (int c = 0; c < kTraceChannelCount; ++c) {
        m_GraphSet.LINE_WIDTH_CH[c] = m_pGraphPage->m_nWidthIndex[c] + 1;
        m_GraphSet.crChannel[c] = m_pGraphPage->Colour(c);
        m_GraphSet.DRAW_CH[c] = m_pGraphPage->m_bDraw[c] ? 1 : 0;
        m_GraphSet.GRAPH_NO_CH[c] = m_pGraphPage->m_nGraphNo[c];
        m_GraphSet.POSITION_CH[c] = m_pGraphPage->m_nPositionIndex[c] + 1;
        m_GraphSet.strUnit[c] = m_pLabelPage->m_strUnit[c];
        m_GraphSet.strLabel[c] = m_pLabelPage->m_strLabel[c];
        // Only the values of the chosen scaling change.
        m_ScaleSet.SCL_TYPE_CH[c] = scale.SCL_TYPE_CH[c];
        if (scale.SCL_TYPE_CH[c] == kScaleRatio) {
            m_ScaleSet.RATIO_CH[c] = scale.RATIO_CH[c];
            m_ScaleSet.OFFSET_CH[c] = scale.OFFSET_CH[c];
        } else if (scale.SCL_TYPE_CH[c] == kScaleTwoPoint) {
            m_ScaleSet.POINT_1_CH[c] = scale.POINT_1_CH[c];
            m_ScaleSet.POINT_1_SC_CH[c] = scale.POINT_1_SC_CH[c];
            m_ScaleSet.POINT_2_CH[c] = scale.POINT_2_CH[c];
            m_ScaleSet.POINT_2_SC_CH[c] = scale.POINT_2_SC_CH[c];
        }
        // A channel on automatic range keeps its earlier manual limits in the record.
        m_RangeSet.AUTO_RANGE_CH[c] = m_pRangePage->m_bAuto[c] ? 1 : 0;
        if (!m_pRangePage->m_bAuto[c]) {
            m_RangeSet.MANU_MIN_REAL_CH[c] = m_pRangePage->m_dLower[c];
            m_RangeSet.MANU_MAX_REAL_CH[c] = m_pRangePage->m_dUpper[c];
            m_RangeSet.MANU_MIN_CH[c] = m_pRangePage->m_nRawMin[c];
            m_RangeSet.MANU_MAX_CH[c] = m_pRangePage->m_nRawMax[c];
        }
    }
}

// Nothing is committed until every check passes and any confirmation is accepted. A return before
// that point leaves the dialog open with its records unchanged.
void CTraceSetupDlg::OnOK()
{
    tracesettag trace = m_TraceSet;
    for (int c = 0; c < kTraceChannelCount; ++c) {
        std::int32_t nTarget = 0, nBit = 0;
        bool bBit = false;
        // A channel without a valid target switches to the target tab and only beeps.
        if (!m_pTargetPage || !m_pTargetPage->GetSelection(c, nTarget, nBit, bBit)) {
            ShowTab(kTabTarget);
            ::MessageBeep(MB_ICONEXCLAMATION);
            return;
        }
        trace.SEL_DAT_CH[c] = static_cast<std::uint16_t>(nTarget);
        trace.SEL_BIT_CH[c] = static_cast<std::uint8_t>(nBit);
        trace.bBitTarget[c] = bBit ? 1 : 0;
    }
    if (!ReadPages()) return;
    const TraceScaleSettings& scale = m_pScalingPage->Scale();
    // Hundreds 2 gives 200 samples, so a stored count of 250 comes back as 200 and counts as
    // changed.
    trace.TRACE_NUM = m_nHundreds * 100;
    trace.wInterval = static_cast<std::uint16_t>(m_nInterval);

    TraceTriggerSettings trig = m_TrigSet;
    trig.SLOPE = static_cast<std::uint8_t>(std::max(m_nSlope, 0));
    trig.PRE_TRIGGER = static_cast<std::uint8_t>(m_nPreTrigger);
    // A source of -1 (stored beyond the channels and not touched) keeps the stored source.
    if (m_nTrigSource >= 0) trig.SOURCE = static_cast<std::uint8_t>(std::min(m_nTrigSource, kTraceChannelCount - 1));
    trig.MODE = static_cast<std::uint8_t>(std::max(m_nTrigMode, 0));
    // Converts the engineering level back to raw with the scaling just validated, clamped to 32
    // bits. A non-channel source takes the typed value truncated.
    trig.LEVEL = trig.SOURCE < kTraceChannelCount ? ClampToRaw32(ScaleToRaw(scale, trig.SOURCE, m_dLevel))
                                                  : static_cast<std::int32_t>(m_dLevel);

    // Intervals of 5 or less are possible only with the range flag set (minimum 1). They are
    // accepted, with a notice.
    if (m_nInterval <= 5) AfxMessageBox(IDS_TRACE_SHORT_INTERVAL, MB_OK | MB_ICONINFORMATION);

    trace.byTargetChange = 0;
    trace.byChangeFlags = 0;
    // While a file is shown, target and sampling changes are not flagged. Target flags use bit c
    // for a changed signal and bit c + 4 for a changed bit, so a new bit on channel 2 sets 0x40.
    if (!m_model.IsFileShown()) {
        for (int c = 0; c < kTraceChannelCount; ++c) {
            if (trace.SEL_DAT_CH[c] != m_TraceSetIn.SEL_DAT_CH[c]) trace.byTargetChange |= 1u << c;
            if (trace.SEL_BIT_CH[c] != m_TraceSetIn.SEL_BIT_CH[c]) trace.byTargetChange |= 1u << (c + 4);
        }
        if (trace.wInterval != m_TraceSetIn.wInterval) trace.byChangeFlags |= kIntervalChanged;
        if (trace.TRACE_NUM != m_TraceSetIn.TRACE_NUM) trace.byChangeFlags |= kTraceNumChanged;
    }
    // Trigger change bits: source 0x1, slope 0x2, pre-trigger 0x4, level 0x8.
    trig.dwChangeMask = 0;
    if (trig.SOURCE != m_TrigSetIn.SOURCE) trig.dwChangeMask |= 0x1;
    if (trig.SLOPE != m_TrigSetIn.SLOPE) trig.dwChangeMask |= 0x2;
    if (trig.PRE_TRIGGER != m_TrigSetIn.PRE_TRIGGER) trig.dwChangeMask |= 0x4;
    if (trig.LEVEL != m_TrigSetIn.LEVEL) trig.dwChangeMask |= 0x8;
    const bool changed = trace.byTargetChange || trace.byChangeFlags || trig.dwChangeMask;
    // Confirmation is asked only for an actual change, and only when the sample count changed or
    // settings had already been applied; Cancel keeps the dialog open.
    if (changed && ((trace.byChangeFlags & kTraceNumChanged) || m_model.m_bSettingsApplied)) {
        if (AfxMessageBox(IDS_TRACE_SETUP_CHANGE_ASK, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    }
    m_TraceSet = trace;
    m_TrigSet = trig;
    StorePages();
    m_GraphSet.TITLE = m_strTitle;
    m_GraphSet.bTitleFrame = m_bTitleFrame ? 1 : 0;
    m_GraphSet.crTitleFrame = m_btnFrame.GetColor();
    m_GraphSet.SPLIT_NUM = std::clamp(m_nGraphCount + 1, 1, kTraceChannelCount);
    CDialog::OnOK();
}

// Registers a runner with the watcher window that builds the dialog on the window and its model.
// runModal replaces DoModal when given. Any result other than IDOK is reported as IDCANCEL and
// leaves the model untouched; IDOK copies all five records back. Also installs the options sheet.
void InstallTraceSetupDialog(std::function<INT_PTR(CDialog&)> runModal)
{
    CKXWatcherDlg::SetTraceSetupRunner([runModal](CKXWatcherDlg& window, CTraceModel& model) -> INT_PTR {
        CTraceSetupDlg dlg(window.GetRangeFlag(), window, model);
        const INT_PTR result = runModal ? runModal(dlg) : dlg.DoModal();
        if (result != IDOK) return IDCANCEL;
        model.m_TraceSet = dlg.m_TraceSet;
        model.m_TrigSet = dlg.m_TrigSet;
        model.m_GraphSet = dlg.m_GraphSet;
        model.m_RangeSet = dlg.m_RangeSet;
        model.m_ScaleSet = dlg.m_ScaleSet;
        return IDOK;
    });
    InstallTraceOptionsSheet();
}
