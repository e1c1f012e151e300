/*
 * Runs the calculator tool window and its set-up dialog. The set-up dialog edits a CalcSettings
 * through a pointer: OnInitDialog copies the show flags and the stretch into the check boxes and
 * radio buttons, and OnOK writes them back, so the settings change only on OK. The calculator
 * holds two copies of the settings: m_settings, which the set-up edits, and m_columnsBuilt, the
 * copy the list's columns were last built from. m_bColumnsStale marks that the two differ or that
 * the source window changed, and Calculate rebuilds the columns before it fills one row per drawn
 * channel of the source.
 */
#include "tools/trace/CalculatorDlg.h"

#include "tools/trace/KXWatcherDlg.h"
#include "tools/trace/TraceDrawing.h"
#include "tools/tracedata/TraceStatistics.h"
#include "tools/tracedata/TraceText.h"

#include "resources/tools/ZeblLangLib_ids.h"
#include "resources/tools/trdfile_ids.h"

#include "platform/ui/Button.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CCalcSetupDlg, CDialog)
IMPLEMENT_DYNAMIC(CCalculatorDlg, CTraceToolDlg)

namespace {

// Check box of each quantity, in the same order as nShow and kColumnTitles, so index i names the
// same quantity in all three arrays.
constexpr int kShowBoxes[CalcSettings::kColumnCount] = {IDC_CSET_MAX, IDC_CSET_MAX_TIME, IDC_CSET_MIN,
                                                         IDC_CSET_MIN_TIME, IDC_CSET_AVERAGE, IDC_CSET_RMS};
// Column titles in the order of the settings' words.
constexpr UINT kColumnTitles[CalcSettings::kColumnCount] = {IDS_TRACE_CALC_MAX, IDS_TRACE_CALC_MAX_TIME,
                                                             IDS_TRACE_CALC_MIN, IDS_TRACE_CALC_MIN_TIME,
                                                             IDS_TRACE_CALC_AVERAGE, IDS_TRACE_CALC_RMS};
constexpr int kColumnWidth = 60;
// Highest stretch value: 0 means between the cursors, and 1 to 4 select the four radio buttons,
// whose ids must be consecutive.
constexpr int kStretchChoices = 4;

}  // namespace

// ---------------------------------------------------------------- set-up

BEGIN_MESSAGE_MAP(CCalcSetupDlg, CDialog)
    ON_BN_CLICKED(IDC_CSET_BETWEEN_CURSORS, &CCalcSetupDlg::OnBetweenCursors)
END_MESSAGE_MAP()

CCalcSetupDlg::CCalcSetupDlg(CalcSettings* pSettings, CWnd* pParent)
    : CDialog(IDD_CALC_SETUP, pParent), m_pSettings(pSettings)
{
}

BOOL CCalcSetupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < CalcSettings::kColumnCount; ++i)
        CheckDlgButton(kShowBoxes[i], m_pSettings->nShow[i] ? BST_CHECKED : BST_UNCHECKED);
    // A stored value out of range still selects a valid radio: 7 becomes 4 and checks
    // IDC_CSET_STRETCH_4. With 0 the box is checked and, since max(-1, 0) is 0, radio 1 is
    // selected, so a choice exists once the box is cleared.
    const std::int32_t stretch = std::clamp(m_pSettings->nStretch, 0, kStretchChoices);
    CheckDlgButton(IDC_CSET_BETWEEN_CURSORS, stretch == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(IDC_CSET_STRETCH_1, IDC_CSET_STRETCH_4, IDC_CSET_STRETCH_1 + std::max(stretch - 1, 0));
    // Greys the radios to match the box just set.
    EnableStretchChoice();
    CenterWindow(GetParent());
    return TRUE;
}

void CCalcSetupDlg::EnableStretchChoice()
{
    // The radios count only while the between-cursors box is unchecked.
    const BOOL choose = IsDlgButtonChecked(IDC_CSET_BETWEEN_CURSORS) != BST_CHECKED;
    for (int id = IDC_CSET_STRETCH_1; id <= IDC_CSET_STRETCH_4; ++id) GetDlgItem(id)->EnableWindow(choose);
}

void CCalcSetupDlg::OnBetweenCursors() { EnableStretchChoice(); }

void CCalcSetupDlg::OnOK()
{
    for (int i = 0; i < CalcSettings::kColumnCount; ++i)
        m_pSettings->nShow[i] = IsDlgButtonChecked(kShowBoxes[i]) == BST_CHECKED ? 1 : 0;
    if (IsDlgButtonChecked(IDC_CSET_BETWEEN_CURSORS) == BST_CHECKED) {
        m_pSettings->nStretch = 0;
    } else {
        const int radio = GetCheckedRadioButton(IDC_CSET_STRETCH_1, IDC_CSET_STRETCH_4);
        // Radio id to stretch number: IDC_CSET_STRETCH_3 gives 3. When no radio is checked
        // GetCheckedRadioButton gives 0 and the stretch falls back to 1.
        m_pSettings->nStretch = radio ? radio - IDC_CSET_STRETCH_1 + 1 : 1;
    }
    CDialog::OnOK();
}

// ---------------------------------------------------------------- calculator

BEGIN_MESSAGE_MAP(CCalculatorDlg, CTraceToolDlg)
    ON_BN_CLICKED(IDC_CALC_CALCULATE, &CCalculatorDlg::Calculate)
    ON_BN_CLICKED(IDC_CALC_SETUP, &CCalculatorDlg::OnSetup)
END_MESSAGE_MAP()

CCalculatorDlg::CCalculatorDlg() : CTraceToolDlg(IDD_CALCULATOR, IDC_CALC_LIST) {}

// Both return references into the owner's model layout, so the base class reads and writes the
// window's placement there.
RECT& CCalculatorDlg::SavedRect() { return m_pOwner->Model().m_Layout.rcCalc; }
std::int32_t& CCalculatorDlg::ShownOnce() { return m_pOwner->Model().m_Layout.nCalcShownOnce; }
void CCalculatorDlg::TellOwnerGone()
{
    // The owner keeps the settings for the next opening.
    if (CTraceToolWindows* tools = m_pOwner->ToolWindows()) tools->m_calcSettings = m_settings;
    // Called after the settings are copied, so the tool windows forget this window only once they
    // hold its settings.
    m_pOwner->EndCalcDlg();
}

BOOL CCalculatorDlg::OnInitDialog()
{
    CTraceToolDlg::OnInitDialog();
    // Column 0 holds the channel number and is never removed; BuildColumns deletes and inserts
    // only from column 1 on.
    m_list.InsertColumn(0, u"CH", LVCFMT_LEFT, 40);
    // Dashes mark that no stretch has been worked out yet.
    SetDlgItemText(IDC_CALC_FROM, u"-----");
    SetDlgItemText(IDC_CALC_TO, u"-----");
    return TRUE;
}

void CCalculatorDlg::SetSource(CKXWatcherDlg* pSource)
{
    // Columns are rebuilt only when the base call leaves a different source window handle; setting
    // the same source again keeps them.
    const HWND before = m_hSource;
    CTraceToolDlg::SetSource(pSource);
    if (m_hSource != before) m_bColumnsStale = TRUE;
}

void CCalculatorDlg::BuildColumns()
{
    // Deleting column 1 until that fails removes every quantity column and keeps the channel
    // column.
    while (m_list.DeleteColumn(1)) {
    }
    int column = 1;
    for (int i = 0; i < CalcSettings::kColumnCount; ++i) {
        if (!m_settings.nShow[i]) continue;
        CString title;
        title.LoadString(kColumnTitles[i]);
        // Wide enough for its title in either language.
        const int width = std::max(kColumnWidth, m_list.GetStringWidth(title) + 16);
        m_list.InsertColumn(column++, title, LVCFMT_RIGHT, width);
    }
    // Calculate places its texts by this snapshot, not by m_settings, so rows always match the
    // headers even after the set-up changes settings without a rebuild.
    m_columnsBuilt = m_settings;
    m_bColumnsStale = FALSE;
}

void CCalculatorDlg::Calculate()
{
    // Also reached from OnSourceGone, possibly when no window exists.
    if (!GetSafeHwnd()) return;
    CKXWatcherDlg* source = Source();
    SetWindowText(CaptionFor(source));
    // Columns first, so the rows cleared and refilled below use the new layout.
    if (m_bColumnsStale) BuildColumns();
    ClearRows();
    const CTraceModel* model = source ? &source->Model() : nullptr;
    const SampleStretch stretch = model ? TraceCalcStretch(*model, m_settings.nStretch) : SampleStretch{};
    SetDlgItemText(IDC_CALC_FROM,
                   stretch.bValid ? FormatTraceTime(TracePositionTimeMs(*model, stretch.nFrom)) : CString(u"-----"));
    SetDlgItemText(IDC_CALC_TO,
                   stretch.bValid ? FormatTraceTime(TracePositionTimeMs(*model, stretch.nTo)) : CString(u"-----"));
    // An invalid stretch leaves an empty list with dashes in both time boxes.
    if (!stretch.bValid) return;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        if (!model->m_GraphSet.DRAW_CH[ch]) continue;
        ChannelStatistics stats;
        // A channel whose statistics cannot be computed gets no row.
        if (!ComputeChannelStatistics(*model, ch, stretch, stats)) continue;
        CString number;
        number.Format(u"%d", ch + 1);
        // The row's image is the channel's drawing colour.
        const int item = m_list.InsertItem(m_list.GetItemCount(), number, AddChannelImage(model->m_GraphSet.crChannel[ch]));
        // Texts in the order of kColumnTitles, one per quantity whether shown or not.
        const CString texts[CalcSettings::kColumnCount] = {
            TraceValueText(*model, ch, stats.nMaxRaw), FormatTraceTime(TracePositionTimeMs(*model, stats.nMaxPos)),
            TraceValueText(*model, ch, stats.nMinRaw), FormatTraceTime(TracePositionTimeMs(*model, stats.nMinPos)),
            TraceRealText(stats.dAverage),             TraceRealText(stats.dRms)};
        // The column counter skips hidden quantities: with only the minimum and the RMS shown, the
        // minimum goes to column 1 and the RMS to column 2.
        int column = 1;
        for (int i = 0; i < CalcSettings::kColumnCount; ++i)
            if (m_columnsBuilt.nShow[i]) m_list.SetItemText(item, column++, texts[i]);
    }
    WidenColumnsToValues();
}

void CCalculatorDlg::OnSetup()
{
    // Only one set-up dialog at a time.
    if (m_bModalRunning) return;
    // The handle is kept because this object may be destroyed while the modal loop runs.
    const HWND self = GetSafeHwnd();
    CCalcSetupDlg setup(&m_settings, this);
    m_bModalRunning = TRUE;
    const INT_PTR result = setup.DoModal();
    // The window may have been closed with its owner meanwhile.
    if (!::IsWindow(self)) return;
    // Reset only after the window is known to exist, so nothing is written into a destroyed
    // object.
    m_bModalRunning = FALSE;
    // Only a change of the shown columns marks them stale; a changed stretch alone keeps the
    // columns and takes effect at the next Calculate.
    if (result == IDOK && !m_settings.SameColumns(m_columnsBuilt)) m_bColumnsStale = TRUE;
}
