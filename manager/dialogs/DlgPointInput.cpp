/*
 * Implements the modal editor for one point record and the diagram it draws. A table of eleven
 * field rows ties each PointRecord field to its edit, text limit, label, unit, marker and help
 * text, and the loops below walk that table by index. LoadPoint fills the controls from the shared
 * point table and keeps both the record as loaded and each field's last accepted text.
 * ValidateField turns typed text back into that canonical text, and ReadPoint rebuilds a record
 * from the controls for Step and OnOK to compare or store. The picture child paints through
 * DrawDiagram, and PlaceMarkers moves the marker buttons over it using DiagramMarkersOf.
 */
#include "manager/dialogs/DlgPointInput.h"

#include "manager/dialogs/DialogHelpers.h"
#include "manager/dialogs/DlgSmallDialogs.h"

#include "controller/NumberText.h"

#include "resources/manager/ctrldlgs_ids.h"
#include "resources/manager/resource_ids.h"

#include "platform/core/MessageBox.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DC.h"
#include "platform/ui/Edit.h"

#include <algorithm>

namespace {

// One row per field edit; a unit or marker id of 0 means the field has none, and UnitText checks
// unit while the marker loops stop at kMarkers.
struct FieldControls {
    int field;  // index into PointRecord
    int edit;
    // Maximum number of characters the edit accepts, passed to LimitText in OnInitDialog.
    int limit;
    int label;
    UINT labelString;
    int unit;    // 0: none
    int marker;  // 0: none
    UINT help;
};

// P, S, AC, DC, Q, ZL, ZH, N, J, C, T; the first nine have a marker in this order.
constexpr FieldControls kFields[CDlgPointInput::kFieldEdits] = {
    {PointRecord::kP, IDC_PI_P, 9, IDC_PI_P_LABEL, IDS_CD_PI_LABEL_P, IDC_PI_P_UNIT, IDC_PI_MARKER_P, IDS_CD_PI_HELP_P},
    {PointRecord::kS, IDC_PI_S, 9, IDC_PI_S_LABEL, IDS_CD_PI_LABEL_S, IDC_PI_S_UNIT, IDC_PI_MARKER_S, IDS_CD_PI_HELP_S},
    {PointRecord::kAC, IDC_PI_AC, 9, IDC_PI_AC_LABEL, IDS_CD_PI_LABEL_AC, IDC_PI_AC_UNIT, IDC_PI_MARKER_AC,
     IDS_CD_PI_HELP_AC},
    {PointRecord::kDC, IDC_PI_DC, 3, IDC_PI_DC_LABEL, IDS_CD_PI_LABEL_DC, IDC_PI_DC_UNIT, IDC_PI_MARKER_DC,
     IDS_CD_PI_HELP_DC},
    {PointRecord::kQ, IDC_PI_Q, 3, IDC_PI_Q_LABEL, IDS_CD_PI_LABEL_Q, IDC_PI_Q_UNIT, IDC_PI_MARKER_Q, IDS_CD_PI_HELP_Q},
    {PointRecord::kZL, IDC_PI_ZL, 9, IDC_PI_ZL_LABEL, IDS_CD_PI_LABEL_ZL, IDC_PI_ZL_UNIT, IDC_PI_MARKER_ZL,
     IDS_CD_PI_HELP_ZL},
    {PointRecord::kZH, IDC_PI_ZH, 9, IDC_PI_ZH_LABEL, IDS_CD_PI_LABEL_ZH, IDC_PI_ZH_UNIT, IDC_PI_MARKER_ZH,
     IDS_CD_PI_HELP_ZH},
    {PointRecord::kN, IDC_PI_N, 9, IDC_PI_N_LABEL, IDS_CD_PI_LABEL_N, IDC_PI_N_UNIT, IDC_PI_MARKER_N, IDS_CD_PI_HELP_N},
    {PointRecord::kJ, IDC_PI_J, 3, IDC_PI_J_LABEL, IDS_CD_PI_LABEL_J, 0, IDC_PI_MARKER_J, IDS_CD_PI_HELP_J},
    {PointRecord::kC, IDC_PI_C, 3, IDC_PI_C_LABEL, IDS_CD_PI_LABEL_C, 0, 0, IDS_CD_PI_HELP_C},
    {PointRecord::kT, IDC_PI_T, 5, IDC_PI_T_LABEL, IDS_CD_PI_LABEL_T, 0, 0, IDS_CD_PI_HELP_T},
};
// Side in pixels of each square marker button; PlaceMarkers offsets by half of it so the button is
// centred on its diagram point.
constexpr int kMarkerSize = 14;

// Casts the child with the row's edit id; index must lie in 0 to kFieldEdits-1.
CEdit* EditOf(CWnd* dialog, int index) { return static_cast<CEdit*>(dialog->GetDlgItem(kFields[index].edit)); }

}  // namespace

// ZL and ZH always sit at the top right, (7,8) and (8,8), and any type outside 1 to 8 shows only
// those two. Type 1 puts AC at (1,4), S at (4,7), DC at (7,4) and P at (8,0). Types 3 and 4 show J
// instead of DC, types 5 and 6 show Q instead of DC, and types 7 and 8 show DC, Q and N. Within
// each pair, only P's x (and J's for 3 and 4) differs.
std::array<DiagramMarker, 9> DiagramMarkersOf(int type)
{
    // Order: P, S, AC, DC, Q, ZL, ZH, N, J.
    std::array<DiagramMarker, 9> m{};
    // Marks marker i visible at (x, y); markers never set keep visible false from
    // value-initialisation.
    const auto at = [&](int i, int x, int y) { m[static_cast<size_t>(i)] = {true, x, y}; };
    at(5, 7, 8);
    at(6, 8, 8);
    switch (type) {
    case 1: at(2, 1, 4); at(1, 4, 7); at(3, 7, 4); at(0, 8, 0); break;
    case 2: at(2, 1, 4); at(1, 4, 7); at(3, 7, 4); at(0, 4, 0); break;
    case 3: at(2, 1, 3); at(1, 2, 4); at(0, 4, 0); at(8, 8, 0); break;
    case 4: at(2, 1, 3); at(1, 2, 4); at(0, 2, 0); at(8, 6, 0); break;
    case 5: at(2, 1, 4); at(1, 3, 7); at(4, 6, 4); at(0, 8, 0); break;
    case 6: at(2, 1, 4); at(1, 3, 7); at(4, 6, 4); at(0, 4, 0); break;
    case 7: at(2, 1, 4); at(1, 3, 7); at(3, 4, 6); at(4, 7, 2); at(7, 6, 5); at(0, 8, 0); break;
    case 8: at(2, 1, 4); at(1, 3, 7); at(3, 4, 6); at(4, 7, 2); at(7, 6, 5); at(0, 4, 0); break;
    default: break;
    }
    return m;
}

BEGIN_MESSAGE_MAP(CDlgPointInput, CDialog)
    ON_CBN_SELCHANGE(IDC_PI_TYPE, &CDlgPointInput::OnTypeChange)
    ON_BN_CLICKED(IDC_PI_PREVIOUS, &CDlgPointInput::OnPrevious)
    ON_BN_CLICKED(IDC_PI_NEXT, &CDlgPointInput::OnNext)
    ON_BN_CLICKED(IDC_PI_F0_CLEAR, &CDlgPointInput::OnReferenceRadio)
    ON_BN_CLICKED(IDC_PI_F0_SET, &CDlgPointInput::OnReferenceRadio)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CPointDiagram, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CDlgPointInput::CDlgPointInput(CWnd* pParent) : CDialog(IDD_POINT_INPUT, pParent) {}

// Returns the label as now shown, which OnInitDialog set from its string resource, so tips and the
// detail editor use the dialog's own words.
CString CDlgPointInput::LabelText(int index) const
{
    CString text;
    GetDlgItemText(kFields[index].label, text);
    return text;
}

CString CDlgPointInput::UnitText(int index) const
{
    CString text;
    // Empty for J, C and T, whose rows have no unit control.
    if (kFields[index].unit) GetDlgItemText(kFields[index].unit, text);
    return text;
}

BOOL CDlgPointInput::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Without point data or a field table the dialog opens with its controls unfilled; LoadPoint
    // is never called, and the handlers below check the same two pointers.
    if (!m_pData || !m_pFieldTable) return TRUE;
    for (int i = 0; i < kFieldEdits; ++i) {
        SetDlgItemText(kFields[i].label, LoadText(kFields[i].labelString));
        EditOf(this, i)->LimitText(kFields[i].limit);
    }
    SetDlgItemText(IDC_PI_K44_LABEL, LoadText(IDS_CD_PI_K44_LABEL));
    SetDlgItemText(IDC_PI_REFERENCE_LABEL, LoadText(IDS_CD_PI_REFERENCE_LABEL));
    SetDlgItemText(IDC_PI_LABEL_TYPE, LoadText(IDS_CD_PI_TYPE_LABEL));
    SetDlgItemText(IDC_PI_F0_LABEL, LoadText(IDS_CD_PI_F0_LABEL));
    SetDlgItemText(IDC_PI_F1_LABEL, LoadText(IDS_CD_PI_F1_LABEL));
    SetDlgItemText(IDC_PI_F1_CLEAR, LoadText(IDS_CD_PI_F1_CLEAR));
    SetDlgItemText(IDC_PI_F1_SET, LoadText(IDS_CD_PI_F1_SET));
    // C and these other controls are hidden, but C's edit is still loaded, validated and read back
    // like the rest.
    for (int id : {IDC_PI_C_LABEL, IDC_PI_C, IDC_PI_HIDDEN_1035, IDC_PI_HIDDEN_1036, IDC_PI_HIDDEN_1007,
                   IDC_PI_HIDDEN_1017}) {
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);
    }
    m_diagram.m_pOwner = this;
    // Subclassing routes the picture's paint to CPointDiagram::OnPaint, which draws through
    // m_pOwner; the owner is set first so the first paint already has it.
    m_diagram.SubclassDlgItem(IDC_PI_PICTURE, this);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_PI_TYPE));
    // Names are added in type order, so list index is type minus 1, which LoadPoint relies on when
    // it selects a type.
    for (int t = 1; t <= 8; ++t) combo->AddString(LoadText(IDS_STATE_MOVE_1 + t - 1));
    combo->SetCurSel(0);

    m_tooltip.Create(this, TRUE);
    m_tooltip.SetCssStyles(IDS_CD_TIP_STYLES);
    m_tooltip.SetColorBk(RGB(255, 255, 255), RGB(240, 247, 255), RGB(192, 192, 208));
    m_tooltip.SetEffectBk(13, 5);
    // One tool per marker, with empty text until UpdateMarkerTip fills it from the field's label,
    // saved value and unit.
    for (int i = 0; i < kMarkers; ++i) m_tooltip.AddTool(GetDlgItem(kFields[i].marker), u"");

    // Radio captions, K44 and the speed units come from the first parameter set; with none, they
    // keep their template text.
    const RobotParameterSet* set = m_pData->FirstParamSet();
    if (set) {
        CString text;
        text.Format(IDS_CD_PI_F0_CLEAR, set->K(76));
        SetDlgItemText(IDC_PI_F0_CLEAR, text);
        text.Format(IDS_CD_PI_F0_SET, set->K(78));
        SetDlgItemText(IDC_PI_F0_SET, text);
        SetDlgItemText(IDC_PI_K44, FormatFixedDecimals(set->K(44), 2));
        if (PhysicalSpeedUnits(*set)) {
            SetDlgItemText(IDC_PI_S_UNIT, LoadText(IDS_CD_PI_UNIT_S_ALT));
            SetDlgItemText(IDC_PI_AC_UNIT, LoadText(IDS_CD_PI_UNIT_AC_ALT));
        }
    }
    // F1 is enabled only when the data's type text is LA; otherwise its radios are disabled, but
    // LoadPoint still checks one from bit 1 of f, so ReadPoint keeps that bit.
    if (m_pData->typeText != CString(u"LA")) {
        for (int id : {IDC_PI_F1_LABEL, IDC_PI_F1_CLEAR, IDC_PI_F1_SET}) GetDlgItem(id)->EnableWindow(FALSE);
    }
    // m_nPoint must be 1 to kPointCount, since LoadPoint uses it directly as an index into points.
    LoadPoint(m_nPoint);
    return TRUE;
}

void CDlgPointInput::LoadPoint(int point)
{
    m_nPoint = point;
    CString text;
    text.Format(IDS_CD_PI_TITLE, point);
    SetWindowText(text);
    // Neighbour numbers wrap: on point 1 the previous button names kPointCount, and on the last
    // point the next button names 1, matching OnPrevious and OnNext.
    text.Format(IDS_CD_PI_PREVIOUS, point == 1 ? kPointCount : point - 1);
    SetDlgItemText(IDC_PI_PREVIOUS, text);
    text.Format(IDS_CD_PI_NEXT, point == kPointCount ? 1 : point + 1);
    SetDlgItemText(IDC_PI_NEXT, text);

    PointRecord record = m_pData->points[static_cast<size_t>(point - 1)];
    // A number of 0 marks an unused slot: it is shown with its own number and each field's default
    // from the field table, for fields from 1 up.
    if (record.number == 0) {
        record.number = point;
        for (int f = 1; f < PointRecord::kFieldCount; ++f) record.Field(f) = (*m_pFieldTable)[f].defaultValue;
    }
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_PI_TYPE));
    // Types outside 1 to 8 show as type 1.
    combo->SetCurSel(record.m >= 1 && record.m <= 8 ? record.m - 1 : 0);
    for (int i = 0; i < kFieldEdits; ++i) {
        const int f = kFields[i].field;
        const CString value = m_pFieldTable->Text(f, record.Field(f));
        SetDlgItemText(kFields[i].edit, value);
        // Clearing the modify flag after setting the text means only later typing makes
        // ValidateField check the field.
        EditOf(this, i)->SetModify(FALSE);
        // This canonical text is what SavedValue and the tips read until the field is next
        // accepted.
        m_saved[static_cast<size_t>(i)] = value;
    }
    // Bit 0 of f selects the F0 radio and bit 1 the F1 radio; ReadPoint rebuilds f the same way.
    CheckRadioButton(IDC_PI_F0_CLEAR, IDC_PI_F0_SET, (record.f & 1) ? IDC_PI_F0_SET : IDC_PI_F0_CLEAR);
    CheckRadioButton(IDC_PI_F1_CLEAR, IDC_PI_F1_SET, (record.f & 2) ? IDC_PI_F1_SET : IDC_PI_F1_CLEAR);
    // Runs after the radios are checked because it reads the F0 radio.
    ShowReference();
    // Kept with any defaults filled in, so a fresh point left untouched reads back equal and Step
    // asks nothing.
    m_loaded = record;
    // Reads the type back from the combo just set and writes that type's description, replacing
    // the F0 help ShowReference just wrote.
    ApplyType();
    // Tips come last, once m_saved holds this point's texts.
    for (int i = 0; i < kMarkers; ++i) UpdateMarkerTip(i);
}

void CDlgPointInput::ShowReference()
{
    const RobotParameterSet* set = m_pData ? m_pData->FirstParamSet() : nullptr;
    if (set) {
        const bool second = IsDlgButtonChecked(IDC_PI_F0_SET) == BST_CHECKED;
        // The reference shown is K79 when the F0 set radio is checked and K77 otherwise, with two
        // decimals.
        SetDlgItemText(IDC_PI_REFERENCE, FormatFixedDecimals(set->K(second ? 79 : 77), 2));
    }
    SetDlgItemText(IDC_PI_DESCRIPTION, LoadText(IDS_CD_PI_HELP_F0));
}

void CDlgPointInput::OnReferenceRadio() { ShowReference(); }

int CDlgPointInput::TypeFromCombo()
{
    CString text;
    GetDlgItemText(IDC_PI_TYPE, text);
    for (int t = 1; t <= 8; ++t) {
        // Matches the combo text against each type name; text matching none gives type 1.
        if (text == LoadText(IDS_STATE_MOVE_1 + t - 1)) return t;
    }
    return 1;
}

void CDlgPointInput::ApplyType()
{
    // Stored before the picture is invalidated, since the diagram's paint reads m_type.
    m_type = TypeFromCombo();
    PlaceMarkers(m_type);
    if (CWnd* picture = GetDlgItem(IDC_PI_PICTURE)) picture->Invalidate();
    // Description strings are taken in type order, starting at the type 1 string.
    SetDlgItemText(IDC_PI_DESCRIPTION, LoadText(IDS_CD_PI_DESC_TYPE_1 + m_type - 1));
}

void CDlgPointInput::OnTypeChange() { ApplyType(); }

void CDlgPointInput::PlaceMarkers(int type)
{
    CWnd* picture = GetDlgItem(IDC_PI_PICTURE);
    if (!picture) return;
    CRect area;
    picture->GetWindowRect(&area);
    // The picture's rectangle is converted to dialog client coordinates because the markers are
    // dialog children, not children of the picture.
    ScreenToClient(&area);
    const int w = area.Width();
    const int h = area.Height();
    // Same scale as DrawDiagram: d is one eighth of (width - 60), a one eighth of (height - 60),
    // and y 0 lies 20 pixels above the bottom. For a 220 by 140 picture, d is 20, a is 10 and base
    // is 120, so a marker at (4,7) is centred at left+100, top+50.
    const int a = (h - 60) / 8;
    const int d = (w - 60) / 8;
    const int base = h - 20;
    const std::array<DiagramMarker, 9> markers = DiagramMarkersOf(type);
    for (int i = 0; i < kMarkers; ++i) {
        CWnd* marker = GetDlgItem(kFields[i].marker);
        // A marker whose control is missing is skipped.
        if (!marker) continue;
        const DiagramMarker& m = markers[static_cast<size_t>(i)];
        if (!m.visible) {
            marker->ShowWindow(SW_HIDE);
            continue;
        }
        const int x = area.left + 20 + m.x * d;
        const int y = area.top + base - m.y * a;
        marker->SetWindowPos(nullptr, x - kMarkerSize / 2, y - kMarkerSize / 2, kMarkerSize, kMarkerSize,
                             SWP_NOZORDER | SWP_NOACTIVATE);
        marker->ShowWindow(SW_SHOW);
    }
}

// Uses the same scale as PlaceMarkers, so the markers line up with the lines: X and Y map diagram
// units to pixels, and the time axis lies at unit 1, one step above the base line.
void CDlgPointInput::DrawDiagram(CDC& dc, const CRect& client, int type)
{
    const int w = client.Width();
    const int h = client.Height();
    const int a = (h - 60) / 8;
    const int d = (w - 60) / 8;
    const int base = h - 20;
    const int axis = base - a;
    // Pixel offset of x unit 8, where the even types' base line ends.
    const int right = d * 8 + 20;
    const auto X = [&](int u) { return client.left + 20 + u * d; };
    const auto Y = [&](int u) { return client.top + base - u * a; };
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    CPen thick(PS_SOLID, 2, RGB(0, 0, 0));
    CPen thin(PS_SOLID, 1, RGB(0, 0, 0));
    CPen dashed(PS_DASH, 1, RGB(0, 0, 0));
    CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
    // The original pen is kept so it can be selected back before the local pens are destroyed on
    // return.
    CPen* old = dc.SelectObject(&thick);
    const int top = client.top;
    const int left = client.left;
    // Speed axis with its arrowhead at the top, then the time axis at unit 1 with its arrowhead at
    // the right edge.
    dc.MoveTo(left + 20, top + 20);
    dc.LineTo(left + 20, top + axis);
    dc.MoveTo(left + 15, top + 30);
    dc.LineTo(left + 20, top + 20);
    dc.LineTo(left + 25, top + 30);
    dc.MoveTo(left + 20, top + axis);
    dc.LineTo(left + w - 20, top + axis);
    dc.MoveTo(left + w - 30, top + axis - 5);
    dc.LineTo(left + w - 20, top + axis);
    dc.LineTo(left + w - 30, top + axis + 5);
    // Selects the pen, moves to the first point and draws lines through the rest; the pen stays
    // selected afterwards.
    const auto path = [&](CPen& pen, std::initializer_list<std::pair<int, int>> points) {
        dc.SelectObject(&pen);
        bool first = true;
        for (const auto& [x, y] : points) {
            if (first) dc.MoveTo(X(x), Y(y));
            else dc.LineTo(X(x), Y(y));
            first = false;
        }
    };
    // Each pair of types shares a shape: (type+1)/2 gives 1 for types 1 and 2, 2 for 3 and 4, 3
    // for 5 and 6, and the default case for 7, 8 and any other value.
    switch ((type + 1) / 2) {
    case 1: path(thin, {{0, 1}, {2, 7}, {6, 7}, {8, 1}}); break;
    case 2:
        path(thin, {{0, 1}, {1, 4}, {3, 4}, {4, 7}, {6, 7}, {8, 1}});
        path(dotted, {{4, 1}, {4, 7}});
        break;
    case 3:
        path(thin, {{0, 1}, {2, 7}, {5, 7}, {5, 1}});
        path(dashed, {{5, 7}, {6, 7}, {8, 1}});
        break;
    default:
        path(thin, {{0, 1}, {2, 7}, {4, 7}, {5, 4}, {6, 4}, {6, 1}});
        path(dashed, {{6, 4}, {7, 4}, {8, 1}});
        path(thick, {{5, 5}, {8, 5}});
        path(dotted, {{5, 1}, {5, 5}});
        path(dotted, {{8, 1}, {8, 5}});
        break;
    }
    // Even types add a base line at unit 0 with dotted drops from the time axis at x 0 and 8, plus
    // x 4 for type 4.
    if (type % 2 == 0) {
        dc.SelectObject(&thin);
        dc.MoveTo(left + 20, top + base);
        dc.LineTo(left + right, top + base);
        path(dotted, {{0, 0}, {0, 1}});
        path(dotted, {{8, 0}, {8, 1}});
        if (type == 4) path(dotted, {{4, 0}, {4, 1}});
    }
    // Selecting the old pen takes the local pens out of the DC before their destructors run.
    dc.SelectObject(old);
}

void CPointDiagram::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    // Drawn off screen and copied in one transfer.
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&paint, client.Width(), client.Height());
    CBitmap* old = memory.SelectObject(&bitmap);
    // With no owner the picture is plain white.
    if (m_pOwner) m_pOwner->DrawDiagram(memory, client, m_pOwner->m_type);
    else memory.FillSolidRect(&client, RGB(255, 255, 255));
    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The old bitmap is selected back before the memory DC and bitmap are destroyed.
    memory.SelectObject(old);
}

void CDlgPointInput::UpdateMarkerTip(int index)
{
    // Only the first kMarkers fields have a tip, and nothing is updated before the tooltip window
    // exists.
    if (index >= kMarkers || !m_tooltip.GetSafeHwnd()) return;
    CString tip;
    // Label, last accepted text and unit are combined through the format string; square brackets
    // are then removed from the whole tip.
    tip.Format(IDS_CD_PI_MARKER_TIP, static_cast<const char16_t*>(LabelText(index)),
               static_cast<const char16_t*>(m_saved[static_cast<size_t>(index)]),
               static_cast<const char16_t*>(UnitText(index)));
    tip.Remove(u'[');
    tip.Remove(u']');
    m_tooltip.UpdateTipText(tip, GetDlgItem(kFields[index].marker));
}

void CDlgPointInput::ValidateField(int index, bool force)
{
    CEdit* edit = EditOf(this, index);
    // A field not typed in since it was last set is left alone unless forced; a missing edit is
    // skipped.
    if (!edit || (!force && !edit->GetModify())) return;
    const int field = kFields[index].field;
    CString text;
    edit->GetWindowText(text);
    // What is not a value of the field gives way to the text it replaced.
    std::optional<std::int32_t> value = m_pFieldTable->ParseText(field, text.view(), TypedDigits::kRefused);
    if (!value) value = SavedValue(index);
    // The value's canonical text replaces the typed text and becomes the saved text, so SavedValue
    // and ReadPoint see the same value the user now sees.
    const CString shown = m_pFieldTable->Text(field, *value);
    edit->SetWindowText(shown);
    m_saved[static_cast<size_t>(index)] = shown;
    edit->SetModify(FALSE);
    UpdateMarkerTip(index);
}

std::int32_t CDlgPointInput::SavedValue(int index) const
{
    // The saved text is canonical: the field's own text of a value within its limits.
    const CString& saved = m_saved[static_cast<size_t>(index)];
    // A saved text that does not parse gives 0.
    return m_pFieldTable->ParseText(kFields[index].field, saved.view(), TypedDigits::kCut).value_or(0);
}

void CDlgPointInput::ValidateAll()
{
    // Unmodified fields are skipped, since their saved text already matches the edit.
    for (int i = 0; i < kFieldEdits; ++i) ValidateField(i, false);
}

PointRecord CDlgPointInput::ReadPoint()
{
    // Every field is in canonical form after this; its value is read with its own decimals.
    ValidateAll();
    // Starting from the loaded record keeps every PointRecord member the dialog has no control
    // for.
    PointRecord record = m_loaded;
    record.number = m_nPoint;
    record.m = TypeFromCombo();
    for (int i = 0; i < kFieldEdits; ++i) {
        record.Field(kFields[i].field) = SavedValue(i);
    }
    // F1 adds 2 and F0 adds 1: both set makes f 3, and only F1 set makes 2.
    record.f = (IsDlgButtonChecked(IDC_PI_F1_SET) == BST_CHECKED ? 2 : 0) +
               (IsDlgButtonChecked(IDC_PI_F0_SET) == BST_CHECKED ? 1 : 0);
    return record;
}

void CDlgPointInput::Step(int to)
{
    if (!m_pData || !m_pFieldTable) return;
    const PointRecord record = ReadPoint();
    // Compares whole records, so a field changed and changed back asks nothing.
    if (!(record == m_loaded)) {
        const int answer = ShowMessage(GetSafeHwnd(), IDS_CD_PI_KEEP_CHANGES, MB_YESNOCANCEL | MB_ICONWARNING);
        // Cancel stays on the current point with its edits, No drops them, and Yes writes the
        // record into the table and flags m_nStored for the caller.
        if (answer == IDCANCEL) return;
        if (answer == IDYES) {
            m_pData->points[static_cast<size_t>(m_nPoint - 1)] = record;
            m_nStored = 1;
        }
    }
    LoadPoint(to);
}

void CDlgPointInput::OnPrevious() { Step(m_nPoint == 1 ? kPointCount : m_nPoint - 1); }
void CDlgPointInput::OnNext() { Step(m_nPoint == kPointCount ? 1 : m_nPoint + 1); }

void CDlgPointInput::OnOK()
{
    if (m_pData && m_pFieldTable) {
        // OK stores the current point even when unchanged and always sets m_nStored; points stored
        // earlier by Step stay stored if the dialog is cancelled instead.
        m_pData->points[static_cast<size_t>(m_nPoint - 1)] = ReadPoint();
        m_nStored = 1;
    }
    CDialog::OnOK();
}

BOOL CDlgPointInput::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (m_pData && m_pFieldTable) {
        for (int i = 0; i < kFieldEdits; ++i) {
            // Leaving an edit validates it, the same check ReadPoint applies on OK or a step.
            if (id == kFields[i].edit && code == EN_KILLFOCUS) ValidateField(i, false);
            if (id == kFields[i].edit && code == EN_SETFOCUS) SetDlgItemText(IDC_PI_DESCRIPTION, LoadText(kFields[i].help));
            // A marker click opens the detail editor on the field's edit. A true result
            // revalidates the field, which takes effect only if the edit's modify flag is set. The
            // click is consumed here.
            if (i < kMarkers && id == kFields[i].marker && code == BN_CLICKED) {
                SetDlgItemText(IDC_PI_DESCRIPTION, LoadText(kFields[i].help));
                if (OpenPointDetailEditor(LabelText(i), UnitText(i), 0, EditOf(this, i), this)) ValidateField(i, false);
                return TRUE;
            }
        }
        if ((id == IDC_PI_F0_CLEAR || id == IDC_PI_F0_SET) && code == BN_SETFOCUS)
            SetDlgItemText(IDC_PI_DESCRIPTION, LoadText(IDS_CD_PI_HELP_F0));
        // F1 help also follows a click, while an F0 click reaches OnReferenceRadio, whose
        // ShowReference writes the F0 help.
        if ((id == IDC_PI_F1_CLEAR || id == IDC_PI_F1_SET) && (code == BN_SETFOCUS || code == BN_CLICKED))
            SetDlgItemText(IDC_PI_DESCRIPTION, LoadText(IDS_CD_PI_HELP_F1));
    }
    // Each command not consumed above still reaches the base class, so the message-map handlers
    // for the combo, the step buttons and the F0 radios run too.
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CDlgPointInput::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip sees mouse messages only when they are relayed to it here.
    if (m_tooltip.GetSafeHwnd()) m_tooltip.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}
