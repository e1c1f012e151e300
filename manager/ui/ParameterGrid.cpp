/*
 * Shows one controller's parameters as a four-column grid in which only the value column can be
 * edited. LayoutParamGrid picks each parameter's variant for the controller model and interface
 * and builds parallel row tables. LoadParamValues then binds a value set and a reference set, and
 * ShowGroup and LockParamGrid decide which rows show and which can be edited. Edits, moves and
 * pastes all go through StoreParamRow, which checks the text, writes the value and refreshes the
 * row. Edits of payload or limit parameters are reported to the parent, which also receives
 * description and context menu requests.
 */
#include "manager/ui/ParameterGrid.h"

#include "controller/LibraryBindings.h"
#include "controller/NumberText.h"
#include "manager/ui/ManagerMessages.h"
#include "resources/manager/resource_ids.h"

#include <algorithm>
#include <array>

BEGIN_MESSAGE_MAP(CParameterGrid, CFlxGrid)
    ON_NOTIFY_REFLECT_EX(GN_ENDEDIT, &CParameterGrid::OnEndEdit)
    ON_NOTIFY_REFLECT_EX(GN_MOUSEUP, &CParameterGrid::OnMouseUpGrid)
    ON_NOTIFY_REFLECT_EX(GN_MOUSEMOVE, &CParameterGrid::OnMouseMoveGrid)
END_MESSAGE_MAP()

namespace {
// Order matters: LayoutParamGrid keeps the last entry found in the model text, and its position
// becomes the model number used by VariantKey.
constexpr std::array<const char16_t*, 11> kModels = {u"Q05", u"Q10", u"Q20", u"V05", u"V10", u"V20",
                                                     u"LA",  u"LB",  u"LA2", u"LB2", u"LC"};
constexpr std::array<const char16_t*, 5> kInterfaces = {u"----", u"NPN", u"PNP", u"CC-Link", u"DeviceNet"};
// Indexed by access level 0 to 5; levels 0 and 1 share a bit, and each show bit is the matching
// edit bit shifted left by eight.
constexpr std::array<std::uint16_t, 6> kEditBits = {1, 1, 2, 4, 8, 16};
constexpr std::array<std::uint16_t, 6> kShowBits = {256, 256, 512, 1024, 2048, 4096};
constexpr int kFixed = 1;
constexpr int kFixedCols = 3;

// Plain parameters are numbered from 1, so index 0 shows as 1; from kFirstHParamIndex on they are
// numbered H0, H1 and so on.
CString Label(int index)
{
    CString text;
    if (index >= kFirstHParamIndex) text.Format(u"H%d", index - kFirstHParamIndex);
    else text.Format(u"%d", index + 1);
    return text;
}
}  // namespace

// Chooses which variant of a table entry applies: index 73 takes variant 1 for model numbers 0 to
// 2 and 10, a few ranges take the interface or model number, and all others use variant 0.
int CParameterGrid::VariantKey(int index) const
{
    if (index == 73) return m_model <= 2 || m_model == 10 ? 1 : 0;
    if (index >= 79 && index <= 81) return m_interface;
    if (index >= 122 && index <= 124) return m_model;
    return 0;
}

// Example: a parameter of kind 'M' on a pulse-train model at level 1 is treated as level 3, so its
// edit bit is 4 and its show bit 1024. Levels outside 0 to 5 are clamped first.
std::uint16_t CParameterGrid::Bits(const ParamDef& def, bool show, int level) const
{
    level = std::clamp(level, 0, 5);
    if (def.kind == 'M' && m_pulseTrain && level == 1) level = 3;
    return show ? kShowBits[static_cast<size_t>(level)] : kEditBits[static_cast<size_t>(level)];
}

BOOL CParameterGrid::LayoutParamGrid(const ParamDefTable* table, const CString& model, const CString& interfaceText)
{
    if (!table) return FALSE;
    m_table = table;
    // 11 is one past the last model and so means no model found. For a text such as LB2, both LB
    // (7) and LB2 (9) match, and the later one, 9, wins.
    m_model = 11;
    for (size_t i = 0; i < kModels.size(); ++i)
        if (model.Find(kModels[i]) >= 0) m_model = static_cast<int>(i);
    m_pulseTrain = model.Find(u"LB") >= 0;
    // An interface text that matches none of the entries leaves m_interface as it was.
    for (size_t i = 0; i < kInterfaces.size(); ++i)
        if (interfaceText == kInterfaces[i]) m_interface = static_cast<int>(i);
    SetRedraw(FALSE);
    ApplyTableColors();
    SetCols(4);
    m_bCopyAllowed = m_bPasteAllowed = TRUE;
    m_bEnterMoves = TRUE;
    SetEditable(TRUE);
    m_rowIndex.clear();
    m_rowDef.clear();
    // Only parameters whose chosen variant exists and has a kind get a row. m_rowIndex and
    // m_rowDef stay parallel: entry i describes grid row i + kFixed.
    for (int index = 0; index < kParamCount; ++index) {
        const ParamDef* def = (*table)[static_cast<size_t>(index)].GetVariant(VariantKey(index));
        if (!def || def->kind == 0) continue;
        m_rowIndex.push_back(index);
        m_rowDef.push_back(def);
    }
    SetRows(kFixed + static_cast<int>(m_rowIndex.size()));
    SetFixedRows(kFixed);
    // Number, name and unit stay as headers; only the value is a cell of the table.
    SetFixedCols(kFixedCols);
    SetCellText(0, 0, LoadFrameText(IDS_PANE_PARAM_NUMBER).GetString());
    SetCellText(0, 1, LoadFrameText(IDS_PANE_PARAM_NAME).GetString());
    SetCellText(0, 2, LoadFrameText(IDS_PANE_PARAM_UNIT).GetString());
    SetCellText(0, 3, LoadFrameText(IDS_PANE_PARAM_VALUE).GetString());
    SetColWidth(0, 40);
    SetColWidth(1, 170);
    SetColWidth(2, 50);
    SetColWidth(3, 250);
    for (size_t i = 0; i < m_rowIndex.size(); ++i) {
        const int row = kFixed + static_cast<int>(i);
        const ParamDef& def = *m_rowDef[i];
        // K82 means nothing on EtherNet/IP: its number is shown as "-".
        const bool unusedOnEthernet = m_rowIndex[i] == 81 && interfaceText == u"EtherNet/IP";
        SetCellText(row, 0, unusedOnEthernet ? u"-" : Label(m_rowIndex[i]).GetString());
        SetCellText(row, 1, def.name.GetString());
        SetCellText(row, 2, def.unit.GetString());
        SetCellList(row, kValueCol, def.IsList() ? TRUE : FALSE);
        SetCellLocked(row, 1, TRUE);
        SetCellLocked(row, 2, TRUE);
    }
    // The name column widens to the longest name of the group (long English
    // names and other fonts would be cut), never narrower than its usual width.
    if (AutoFitColumn(1) && GetColWidth(1) < 170) SetColWidth(1, 170);
    SetRedraw(TRUE);
    return TRUE;
}

int CParameterGrid::IndexOfRow(int row) const
{
    const int i = row - kFixed;
    return i >= 0 && i < static_cast<int>(m_rowIndex.size()) ? m_rowIndex[static_cast<size_t>(i)] : -1;
}

int CParameterGrid::RowOfIndex(int index) const
{
    for (size_t i = 0; i < m_rowIndex.size(); ++i)
        if (m_rowIndex[i] == index) return kFixed + static_cast<int>(i);
    return -1;
}

const ParamDef* CParameterGrid::DefOfRow(int row) const
{
    const int i = row - kFixed;
    return i >= 0 && i < static_cast<int>(m_rowDef.size()) ? m_rowDef[static_cast<size_t>(i)] : nullptr;
}

// A list value without a choice text is shown as a plain number; other values are formatted with
// the parameter's decimals.
CString CParameterGrid::ValueText(const ParamDef& def, std::int32_t value) const
{
    if (def.IsList()) {
        if (CString choice = def.ChoiceText(value); !choice.IsEmpty()) return choice;
        CString text;
        text.Format(u"%d", value);
        return text;
    }
    return FormatFixedDecimals(value, GetParamDecimals(def, m_values));
}

// Only the pointers are kept: later edits write straight into values, and reference is compared on
// each refresh to mark changed values.
void CParameterGrid::LoadParamValues(RobotParameterSet* values, const RobotParameterSet* reference)
{
    m_values = values;
    m_reference = reference;
    SetRedraw(FALSE);
    for (size_t i = 0; i < m_rowIndex.size(); ++i) RefreshParamRow(m_rowIndex[i]);
    SetRedraw(TRUE);
    Refresh();
}

// Returns FALSE without touching anything when the parameter has no row or no values are loaded. A
// value that differs from the reference is bold, and both a changed value and one that is none of
// its choices get kChangedBackColor.
BOOL CParameterGrid::RefreshParamRow(int index)
{
    const int row = RowOfIndex(index);
    const ParamDef* def = DefOfRow(row);
    if (row < 0 || !def || !m_values) return FALSE;
    const std::int32_t value = m_values->values[static_cast<size_t>(index)];
    SetCellText(row, kValueCol, ValueText(*def, value).GetString());
    const bool changed = m_reference && m_reference->values[static_cast<size_t>(index)] != value;
    SetCellBold(row, kValueCol, changed ? TRUE : FALSE);
    SetCellBackColor(row, kValueCol, changed || IsNoChoice(row) ? kChangedBackColor : RowColor(row));
    SetCellTextColor(row, kValueCol, ValueTextColor(row));
    return TRUE;
}

// True only for a list parameter whose current value appears in none of its choice values; numeric
// parameters are never flagged.
bool CParameterGrid::IsNoChoice(int row) const
{
    const ParamDef* def = DefOfRow(row);
    const int index = IndexOfRow(row);
    if (!def || !def->IsList() || index < 0 || !m_values) return false;
    const std::int32_t value = m_values->values[static_cast<size_t>(index)];
    return std::find(def->choiceValues.begin(), def->choiceValues.end(), value) == def->choiceValues.end();
}

COLORREF CParameterGrid::ValueTextColor(int row) const
{
    // The lock greys what could be edited; otherwise a value that is none of
    // its choices stays red, however often the grid was locked meanwhile.
    if (m_locked && IsEditable(row, m_accessLevel)) return ::GetSysColor(COLOR_GRAYTEXT);
    return IsNoChoice(row) ? kNoChoiceTextColor : ::GetSysColor(COLOR_WINDOWTEXT);
}

bool CParameterGrid::IsEditable(int row, int accessLevel) const
{
    const ParamDef* def = DefOfRow(row);
    return def && (def->access & Bits(*def, false, accessLevel)) != 0;
}

// Group 0 shows every kind. Hidden rows keep their place with a height of zero, so row numbers and
// the row tables stay valid.
void CParameterGrid::ShowGroup(char group, int accessLevel)
{
    m_accessLevel = accessLevel;
    SetRedraw(FALSE);
    for (size_t i = 0; i < m_rowDef.size(); ++i) {
        const int row = kFixed + static_cast<int>(i);
        const ParamDef& def = *m_rowDef[i];
        const bool shown = (group == 0 || def.kind == group) && (def.access & Bits(def, true, accessLevel)) != 0;
        SetRowHeight(row, shown ? GetDefaultRowHeight() : 0);
        // A grid locked (busy mode, no data to edit) stays locked whatever is shown.
        const bool editable = IsEditable(row, accessLevel) && !m_locked;
        SetCellLocked(row, kValueCol, editable ? FALSE : TRUE);
        SetCellTextColor(row, kValueCol, ValueTextColor(row));
        SetCellLocked(row, 0, TRUE);
    }
    SetRedraw(TRUE);
    Refresh();
}

// Only rows editable at the current access level are touched, so read-only rows stay locked after
// unlocking. Copy and paste are off while the grid is locked.
void CParameterGrid::LockParamGrid(BOOL lock)
{
    m_locked = lock != FALSE;
    for (int row = kFixed; row < GetRows(); ++row) {
        if (!IsEditable(row, m_accessLevel)) continue;
        SetCellLocked(row, kValueCol, lock);
        SetCellTextColor(row, kValueCol, ValueTextColor(row));
    }
    m_bCopyAllowed = m_bPasteAllowed = lock ? FALSE : TRUE;
}

// Builds the text for the parent's description box: the description with _crlf_ markers turned
// into line breaks, then the scaled range for numeric parameters, then one note for each flag that
// is set.
CString CParameterGrid::Description(int row) const
{
    const ParamDef* def = DefOfRow(row);
    if (!def) return CString();
    CString text = def->description;
    text.Replace(u"_crlf_", u"\r\n");
    if (!text.IsEmpty()) text += u"\r\n\r\n";
    if (!def->IsList()) {
        std::int32_t minimum = def->minimum, maximum = def->maximum;
        ScaleParamValue(*def, m_values, IndexOfRow(row), minimum, maximum);
        // A parameter without limits has no range to tell.
        if (minimum != 0 || maximum != 0) {
            const int d = GetParamDecimals(*def, m_values);
            CString range;
            range.Format(LoadFrameText(IDS_PARAM_RANGE), FormatFixedDecimals(minimum, d).GetString(),
                         FormatFixedDecimals(maximum, d).GetString());
            text += range;
        }
    }
    if (!IsEditable(row, m_accessLevel)) text += LoadFrameText(IDS_PARAM_NOT_EDITABLE);
    if (def->flags & kParamFlagDerivedRange) text += LoadFrameText(IDS_PARAM_NOTE_DERIVED);
    const std::pair<std::uint16_t, UINT> notes[] = {{kParamFlagNote1, IDS_PARAM_NOTE_DATABASE},
                                                    {kParamFlagNote2, IDS_PARAM_NOTE_CHECK_MOTION},
                                                    {kParamFlagRestart, IDS_PARAM_NOTE_RESTART},
                                                    {kParamFlagNote4, IDS_PARAM_NOTE_LINK}};
    for (const auto& [bit, id] : notes)
        if (def->flags & bit) text += LoadFrameText(id);
    return text;
}

// List cells get their choices reloaded each time they are entered, skipping empty texts, and take
// no typed input. Numeric cells accept decimals only when the parameter has any. The parent is
// told synchronously which cell was entered.
void CParameterGrid::OnCellEntered(int nRow, int nCol)
{
    CFlxGrid::OnCellEntered(nRow, nCol);
    const ParamDef* def = DefOfRow(nRow);
    if (def && nCol == kValueCol) {
        if (def->IsList()) {
            ListClear(kValueCol);
            for (const CString& choice : def->choiceTexts)
                if (!choice.IsEmpty()) ListAdd(kValueCol, choice.GetString());
            m_nInputMode = kInputNothing;
        } else {
            m_nInputMode = GetParamDecimals(*def, m_values) > 0 ? kInputDecimal : kInputWhole;
        }
    } else {
        m_nInputMode = kInputNothing;
    }
    if (CWnd* parent = GetParent()) parent->SendMessage(UM_CELLDESCRIPTION, static_cast<WPARAM>(nRow), nCol);
}

// Returns false without writing for fixed, unknown or locked rows and for refused text; a refused
// text is replaced by the stored value.
bool CParameterGrid::StoreParamRow(int row)
{
    const ParamDef* def = DefOfRow(row);
    const int index = IndexOfRow(row);
    if (!def || index < 0 || !m_values || GetCellLocked(row, kValueCol)) return false;
    CString text = GetCellText(row, kValueCol);
    text.Trim();
    std::int32_t value = 0;
    if (def->IsList()) {
        bool found = false;
        // The loop does not stop at a match, so when two choices share a text the later value is
        // written.
        for (size_t i = 0; i < def->choiceTexts.size() && i < def->choiceValues.size(); ++i)
            if (def->choiceTexts[i] == text) {
                value = def->choiceValues[i];
                found = true;
            }
        // A text that is no choice (typed over a list cell) puts the old text back.
        if (!found) {
            RefreshParamRow(index);
            return false;
        }
    } else {
        const int d = GetParamDecimals(*def, m_values);
        std::int32_t minimum = def->minimum, maximum = def->maximum;
        ScaleParamValue(*def, m_values, index, minimum, maximum);
        const std::u16string_view view(text.GetString(), static_cast<size_t>(text.GetLength()));
        // A minus sign is accepted only when the scaled minimum is below zero.
        if (!IsNumericText(view, d, minimum < 0)) {
            CString message;
            message.Format(LoadFrameText(IDS_PANE_NOT_A_NUMBER), text.GetString());
            RefreshParamRow(index);
            if (!m_untyped) AfxMessageBox(message.GetString(), MB_OK | MB_ICONWARNING);
            return false;
        }
        // The text becomes an integer in the same fixed-decimal units as the scaled limits, and
        // both limits count as inside the range.
        const std::int64_t scaled = RoundToDecimals(NumericTextToDouble(view), d);
        if (scaled < minimum || scaled > maximum) {
            CString message;
            message.Format(LoadFrameText(IDS_PANE_PARAM_OUT_OF_RANGE), def->name.GetString(), text.GetString(),
                           FormatFixedDecimals(minimum, d).GetString(), FormatFixedDecimals(maximum, d).GetString());
            RefreshParamRow(index);
            if (!m_untyped) AfxMessageBox(message.GetString(), MB_OK | MB_ICONWARNING);
            return false;
        }
        value = static_cast<std::int32_t>(scaled);
    }
    // Written by the row's own parameter number.
    m_values->values[static_cast<size_t>(index)] = value;
    if (index == 82) {
        // K87 follows K83: 2 when any of bits 2 to 9 is set, else 4.
        m_values->K(87) = (value & 0x3FC) ? 2 : 4;
        // The derived value is written without passing through the grid, so its row has to be
        // redrawn here.
        RefreshParamRow(86);
    }
    RefreshParamRow(index);
    // Bulk stores stop here: no acceleration limit is recalculated and no edit is reported to the
    // parent.
    if (m_untyped) return true;
    // The acceleration limit belonging to each of these two payloads is taken to sit at the next
    // index.
    if (index == KParamIndex(76) || index == KParamIndex(78)) TakeAccelerationLimit(index + 1, value);
    if (IsPayloadOrLimit(index)) NotifyEdited(row);
    return true;
}

void CParameterGrid::StoreAllParamRows()
{
    // Nobody typed these values: one that is refused keeps what it holds
    // without a message for each.
    m_storing = true;
    m_untyped = true;
    // Every row is stored, including rows whose text is unchanged. m_storing keeps OnBeforeMove
    // and OnEndEdit from storing again in the meantime.
    for (int row = kFixed; row < GetRows(); ++row) StoreParamRow(row);
    m_untyped = false;
    m_storing = false;
}

bool CParameterGrid::IsPayloadOrLimit(int index)
{
    return index >= KParamIndex(76) && index <= KParamIndex(79);
}

// Row 0 is the header and -1 means no row, so neither is reported.
void CParameterGrid::NotifyEdited(int row)
{
    if (CWnd* parent = GetParent(); parent && row > 0)
        parent->SendMessage(UM_PARAMETEREDITED, static_cast<WPARAM>(row), kValueCol);
}

void CParameterGrid::TakeAccelerationLimit(int limitIndex, std::int32_t payload)
{
    // A heavier payload lowers the acceleration the axis may take: the limit
    // follows from the motion library, so it is never written with the old,
    // higher figure. Without the library the limit stays as it was.
    int limit = 0;
    if (!CallAccCalc(m_values, payload, limit)) return;
    if (const ParamDef* def = DefOfRow(RowOfIndex(limitIndex))) {
        std::int32_t minimum = def->minimum, maximum = def->maximum;
        ScaleParamValue(*def, m_values, limitIndex, minimum, maximum);
        // The library's figure is clamped only when the scaled range is well formed. A limit that
        // has no row is written unclamped and, because its row is -1, is not reported.
        if (minimum <= maximum) limit = std::clamp<std::int32_t>(limit, minimum, maximum);
    }
    m_values->values[static_cast<size_t>(limitIndex)] = limit;
    RefreshParamRow(limitIndex);
    NotifyEdited(RowOfIndex(limitIndex));
}

void CParameterGrid::OnBeforeMove(int nOldRow, int nOldCol, int* pNewRow, int* pNewCol, BOOL* pCancel)
{
    CFlxGrid::OnBeforeMove(nOldRow, nOldCol, pNewRow, pNewCol, pCancel);
    // Leaving the value cell stores its text only when it differs from m_strSavedText. m_storing
    // keeps a store from starting again through the moves and message boxes it causes.
    if (m_storing || nOldCol != kValueCol || nOldRow < kFixed) return;
    if (GetCellText(nOldRow, nOldCol) == m_strSavedText) return;
    m_storing = true;
    StoreParamRow(nOldRow);
    m_storing = false;
}

BOOL CParameterGrid::OnEndEdit(NMHDR* pNMHDR, LRESULT*)
{
    const auto* info = reinterpret_cast<const NMGRID*>(pNMHDR);
    // After a store, m_strSavedText takes the new text, so the move that follows the edit does not
    // store the same value again. Returning FALSE lets the notification go on to the parent as
    // well.
    if (info->col != kValueCol || GetCellText(info->row, info->col) == m_strSavedText || m_storing) return FALSE;
    m_storing = true;
    StoreParamRow(info->row);
    m_strSavedText = GetCellText(info->row, info->col);
    m_storing = false;
    return FALSE;
}

// Pasted lines fill rows downward from the top of the selection, one row per line, using only the
// last field of each line. Lines past the last row are dropped, and locked rows are skipped
// without shifting the lines that follow.
void CParameterGrid::PasteText(const CString& strText)
{
    const std::vector<std::vector<CString>> lines = SplitTable(strText.view());
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    if (!GetSelection(&r1, &c1, &r2, &c2)) return;
    SetRedraw(FALSE);
    for (size_t i = 0; i < lines.size() && r1 + static_cast<int>(i) < GetRows(); ++i) {
        const int row = r1 + static_cast<int>(i);
        if (GetCellLocked(row, kValueCol) || lines[i].empty()) continue;
        // A value pasted over the same text is no change: it is not stored
        // again, so a payload pasted as it stands keeps its limit.
        if (GetCellText(row, kValueCol) == lines[i].back()) continue;
        SetCellText(row, kValueCol, lines[i].back().GetString());
        m_storing = true;
        StoreParamRow(row);
        m_storing = false;
    }
    SetRedraw(TRUE);
    Refresh();
}

BOOL CParameterGrid::OnMouseUpGrid(NMHDR* pNMHDR, LRESULT*)
{
    const auto* info = reinterpret_cast<const NMGRIDMOUSE*>(pNMHDR);
    if (info->button != GMB_RIGHT) return FALSE;
    CPoint pt(info->x, info->y);
    ClientToScreen(&pt);
    // Posted rather than sent, so the parent opens the menu after the grid has finished handling
    // the release. The point is in screen coordinates.
    if (CWnd* parent = GetParent()) parent->PostMessage(UM_GRIDCONTEXTMENU, static_cast<WPARAM>(pt.x), pt.y);
    return FALSE;
}

BOOL CParameterGrid::OnMouseMoveGrid(NMHDR* pNMHDR, LRESULT*)
{
    // Column dividers are dragged in the header row.
    const auto* info = reinterpret_cast<const NMGRIDMOUSE*>(pNMHDR);
    // Resizing is on only while the pointer is in the header row, stopping two pixels short of its
    // bottom edge, and it is switched only when that state changes.
    const bool overHeader = info->y < GetRowHeight(0) - 2;
    if ((GetUserResizing() != FALSE) != overHeader) SetUserResizing(overHeader ? TRUE : FALSE);
    return FALSE;
}
