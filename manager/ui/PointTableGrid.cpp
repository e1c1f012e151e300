/*
 * Shows one controller entry's point table: two fixed header rows (column titles, then units),
 * then one row per slot, with the label in column 0 and the point's fields from column 1 (M) on.
 * Every edit path (OnEndEdit, OnBeforeMove, PasteText, OnDeleted, SetPointPosition) ends in
 * StoreCell or PasteCell and then StoreText. StoreText parses the text with m_fields, writes the
 * record field, puts the field's own text back into the cell, and marks the cell bold on
 * kChangedBackColor where it differs from the reference copy. Column M decides whether a slot is
 * used: DefineSlot fills defaults and unlocks the row, ClearSlot locks it and clears the record.
 * LayoutPointGrid sets up the headers and must run before FillPointGrid adds the data rows;
 * m_fields is rebuilt from the entry's first parameter set at both.
 */
#include "manager/ui/PointTableGrid.h"

#include "controller/NumberText.h"
#include "manager/ui/ManagerMessages.h"
#include "resources/manager/resource_ids.h"

#include <algorithm>
#include <cmath>

BEGIN_MESSAGE_MAP(CPointTableGrid, CFlxGrid)
    ON_NOTIFY_REFLECT_EX(GN_ENDEDIT, &CPointTableGrid::OnEndEdit)
    ON_NOTIFY_REFLECT_EX(GN_DROPDOWN, &CPointTableGrid::OnDropDown)
    ON_NOTIFY_REFLECT_EX(GN_COLRESIZED, &CPointTableGrid::OnColResized)
    ON_NOTIFY_REFLECT_EX(GN_MOUSEUP, &CPointTableGrid::OnMouseUpGrid)
    ON_NOTIFY_REFLECT_EX(GN_MOUSEDOWN, &CPointTableGrid::OnMouseDownGrid)
    ON_NOTIFY_REFLECT_EX(GN_MOUSEMOVE, &CPointTableGrid::OnMouseMoveGrid)
END_MESSAGE_MAP()

namespace {

// One width per column; ApplyColumnWidths and OnColResized still force zero for column C and, in
// the simple view, for every column from ZL on.
constexpr std::array<int, CPointTableGrid::kColumns> kFullWidths = {74, 90, 64, 56, 56, 56, 56, 68, 68, 74, 40, 60, 0, 50};
constexpr int kColumnC = PointRecord::kC;

}  // namespace

// Types 1 to 8 map to consecutive string resources, so m = 3 loads IDS_STATE_MOVE_1 + 2; any other
// value, 0 included, gives empty text.
CString CPointTableGrid::MoveTypeName(int m)
{
    return m >= 1 && m <= 8 ? LoadFrameText(IDS_STATE_MOVE_1 + static_cast<UINT>(m - 1)) : CString();
}

// A linear search over the eight names; empty or unknown text falls through to type 1.
int CPointTableGrid::MoveTypeOf(const CString& name)
{
    for (int m = 1; m <= 8; ++m)
        if (name == MoveTypeName(m)) return m;
    return 1;
}

CString CPointTableGrid::FieldText(int col, std::int32_t value) const
{
    // J and F are shown as plain whole numbers; every other column except M takes its text from
    // the parameter-derived field descriptions.
    if (col == PointRecord::kM) return MoveTypeName(value);
    if (col == PointRecord::kJ || col == PointRecord::kF) return FormatFixedDecimals(value, 0);
    return m_fields.Text(col, value);
}

int CPointTableGrid::SlotOfRow(int row) const
{
    // Row 2 is slot 0 (P1) and row 256 is slot 254; the GetRows check makes every row -1 until
    // FillPointGrid has added the data rows.
    const int slot = row - kFixedRows;
    return slot >= 0 && slot < kPointCount && row < GetRows() ? slot : -1;
}

PointRecord* CPointTableGrid::Record(int row) const
{
    const int slot = SlotOfRow(row);
    // A null result (no entry, or a header row) is what makes StoreCell, DefineSlot, ClearSlot and
    // the others do nothing.
    return m_pData && slot >= 0 ? &m_pData->points[static_cast<size_t>(slot)] : nullptr;
}

const PointRecord* CPointTableGrid::Reference(int row) const
{
    const int slot = SlotOfRow(row);
    return m_pReference && slot >= 0 ? &(*m_pReference)[static_cast<size_t>(slot)] : nullptr;
}

void CPointTableGrid::ApplyColumnWidths()
{
    for (int c = 0; c < kColumns; ++c) {
        int width = kFullWidths[static_cast<size_t>(c)];
        // Column C is never shown, and the simple view also hides every column from ZL to the
        // last.
        if ((m_simple && c >= PointRecord::kZL) || c == kColumnC) width = 0;
        SetColWidth(c, width);
    }
}

void CPointTableGrid::LayoutPointGrid(ControllerData* pData, const std::array<PointRecord, kPointCount>* pReference,
                                      BOOL bSimple)
{
    SetRedraw(FALSE);
    m_pData = pData;
    m_pReference = pReference;
    m_simple = bSimple ? 1 : 0;
    ApplyTableColors();
    SetCols(kColumns);
    SetRows(kFixedRows);
    SetFixedRows(kFixedRows);
    SetFixedCols(1);
    m_bCutAllowed = m_bCopyAllowed = m_bPasteAllowed = m_bDeleteAllowed = TRUE;
    m_bEnterMoves = TRUE;
    SetEditable(TRUE);
    for (int c = 0; c < kColumns; ++c) SetCellText(0, c, LoadFrameText(IDS_PANE_COL_FIRST + static_cast<UINT>(c)).GetString());
    const RobotParameterSet* set = pData ? pData->FirstParamSet() : nullptr;
    // Speed and acceleration get physical units only when the first parameter set says so;
    // otherwise they, like the other rate columns, show percent.
    const bool fine = set && PhysicalSpeedUnits(*set);
    for (int c : {2, 7, 8, 9}) SetCellText(1, c, LoadFrameText(IDS_PANE_UNIT_POSITION).GetString());
    for (int c : {5, 6}) SetCellText(1, c, LoadFrameText(IDS_PANE_UNIT_PERCENT).GetString());
    SetCellText(1, 13, LoadFrameText(IDS_PANE_UNIT_TIME).GetString());
    SetCellText(1, 3, LoadFrameText(fine ? IDS_PANE_UNIT_SPEED : IDS_PANE_UNIT_PERCENT).GetString());
    SetCellText(1, 4, LoadFrameText(fine ? IDS_PANE_UNIT_ACCEL : IDS_PANE_UNIT_PERCENT).GetString());
    ApplyColumnWidths();
    // M needs room for a type name (20 characters); every other column takes at most 9.
    for (int c = 0; c < kColumns; ++c) SetColMaxLength(c, c == 1 ? 20 : 9);
    SetColList(1, TRUE);
    ListClear(1);
    // The list starts at m = 0, whose name is empty, so the user can choose an empty M; OnEndEdit
    // takes that as clearing the slot.
    for (int m = 0; m <= 8; ++m) ListAdd(1, MoveTypeName(m).GetString());
    m_fields = PointFields(m_pData ? m_pData->FirstParamSet() : nullptr);
    SetRedraw(TRUE);
}

void CPointTableGrid::WriteRow(int row)
{
    const PointRecord* record = Record(row);
    if (!record) return;
    for (int c = 1; c < kColumns; ++c) SetCellText(row, c, FieldText(c, record->Field(c)).GetString());
}

void CPointTableGrid::FillPointGrid(BOOL bHideUndefined, BOOL bStoreM, BOOL bRedraw)
{
    if (!m_pData) {
        SetRows(kFixedRows);
        return;
    }
    SetRedraw(FALSE);
    // Rebuilt before any text is written, so each field's text follows the parameters as they are
    // now.
    m_fields = PointFields(m_pData ? m_pData->FirstParamSet() : nullptr);
    SetRows(kFixedRows + kPointCount);
    m_rowCount = kPointCount;
    const int last = kFixedRows + kPointCount - 1;
    // Formats and texts are reset first, so a slot that was used before and is now unused shows
    // empty cells.
    ResetRangeFormat(kFixedRows, 0, last, kColumns - 1);
    ClearRange(kFixedRows, 0, last, kColumns - 1);
    for (int slot = 0; slot < kPointCount; ++slot) {
        const int row = RowOfSlot(slot);
        CString label, data;
        label.Format(u"P%d", slot + 1);
        // The label cell also carries the slot index (0-based) as its data text.
        data.Format(u"%d", slot);
        SetCellText(row, 0, label.GetString());
        SetCellData(row, 0, data.GetString());
        const PointRecord& record = m_pData->points[static_cast<size_t>(slot)];
        if (record.IsUsed()) {
            LockRow(row, FALSE);
            SetCellLocked(row, 1, FALSE);
            SetRowHeight(row, GetDefaultRowHeight());
            WriteRow(row);
            // Showing the points never changes them: the cells are only
            // marked where they differ from the controller's copy.
            const PointRecord* reference = Reference(row);
            for (int c = 1; c < kColumns; ++c) {
                const bool changed = !reference || !reference->IsUsed() || reference->Field(c) != record.Field(c);
                SetCellBold(row, c, changed ? TRUE : FALSE);
                SetCellBackColor(row, c, changed ? kChangedBackColor : RowColor(row));
            }
        } else {
            // An unused slot keeps only M unlocked, so choosing a type there defines it; with
            // bHideUndefined its row gets zero height.
            LockRow(row, TRUE);
            SetRowHeight(row, bHideUndefined ? 0 : GetDefaultRowHeight());
        }
        // With bStoreM, each row's M text goes through StoreCell, so M's value and change mark
        // come from what the cell shows.
        if (bStoreM) StoreCell(row, 1);
    }
    SetRedraw(TRUE);
    if (bRedraw) Refresh();
    // Sends the current cell's description and input mode again, since the row contents under it
    // have changed.
    OnCellEntered(GetCurrentRow(), GetCurrentCol());
}

void CPointTableGrid::LockRow(int row, BOOL lock)
{
    // Columns from 2 only: M stays open so an unused slot can still be defined. Locking or
    // unlocking also drops any change mark on these cells.
    for (int c = 2; c < kColumns; ++c) {
        SetCellLocked(row, c, lock);
        SetCellTextColor(row, c, ::GetSysColor(lock ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        SetCellBackColor(row, c, lock ? kLockedBackColor : RowColor(row));
        SetCellBold(row, c, FALSE);
    }
}

void CPointTableGrid::StoreCell(int row, int col)
{
    // Header rows, the label column, locked cells and rows without a record are skipped, so locked
    // or unused fields ignore stores.
    if (!Record(row) || col < 1 || col >= kColumns || GetCellLocked(row, col)) return;
    StoreText(row, col, GetCellText(row, col));
}

void CPointTableGrid::PasteCell(int row, int col, const CString& text)
{
    // As the text written into the cell and then stored, in one step: a
    // paste of whole points does this for thousands of cells.
    if (!Record(row) || col < 1 || col >= kColumns || GetCellLocked(row, col)) {
        // A refused target still shows the pasted text, as a typed text would.
        SetCellText(row, col, text.GetString());
        return;
    }
    StoreText(row, col, text);
}

void CPointTableGrid::StoreText(int row, int col, const CString& cellText)
{
    PointRecord* record = Record(row);
    const PointRecord* reference = Reference(row);
    const PointField& column = m_fields[col];
    CString text = cellText;
    text.Trim();
    bool changed = false;
    // A slot the controller's copy does not use is new, so any text in it counts as a change.
    const bool referenceDefined = reference && reference->IsUsed();
    if (!referenceDefined && !text.IsEmpty()) changed = true;
    // An emptied numeric field becomes its default and is always marked, even when the default
    // equals the reference value.
    if (text.IsEmpty() && column.kind != PointField::kList) {
        text = FieldText(col, column.defaultValue);
        changed = true;
    }
    std::int32_t value = 0;
    if (!text.IsEmpty()) {
        if (column.kind == PointField::kList) {
            // List (M) text becomes a type number; text that names no type counts as 1.
            value = MoveTypeOf(text);
        } else if (const auto typed = m_fields.ParseText(col, text.view(), TypedDigits::kCut)) {
            value = *typed;
        } else {
            // What does not parse is refused: the field keeps what it held.
            m_lastRefused = text;
            // For a slot not yet used, the refused field gets its default instead.
            value = record->IsUsed() ? record->Field(col) : column.defaultValue;
        }
        SetCellText(row, col, FieldText(col, value).GetString());
        if (reference && value != reference->Field(col)) changed = true;
    } else {
        // Empty list text is left as given and stored below as value 0.
        SetCellText(row, col, cellText.GetString());
    }
    record->Field(col) = value;
    SetCellBold(row, col, changed ? TRUE : FALSE);
    SetCellBackColor(row, col, changed ? kChangedBackColor : RowColor(row));
}

void CPointTableGrid::DefineSlot(int row)
{
    PointRecord* record = Record(row);
    if (!record) return;
    // The point number is the 1-based slot, so row 2 gets number 1.
    record->number = SlotOfRow(row) + 1;
    for (int c = 1; c < kColumns; ++c) record->Field(c) = m_fields[c].defaultValue;
    LockRow(row, FALSE);
    for (int c = 1; c < kColumns; ++c) {
        // Only empty cells get the default text; a cell that already holds text (a paste in
        // progress) keeps it until it is stored.
        if (GetCellText(row, c).IsEmpty()) SetCellText(row, c, FieldText(c, record->Field(c)).GetString());
        SetCellBold(row, c, TRUE);
        SetCellBackColor(row, c, kChangedBackColor);
    }
}

void CPointTableGrid::ClearSlot(int row)
{
    PointRecord* record = Record(row);
    if (!record) return;
    for (int c = 1; c < kColumns; ++c) SetCellText(row, c, u"");
    LockRow(row, TRUE);
    // M is not locked by LockRow, so this stores the now-empty M as 0 before the record is
    // cleared.
    StoreCell(row, 1);
    record->Clear();
    const PointRecord* reference = Reference(row);
    // Clearing counts as a change only when the controller's copy uses the point.
    const bool changed = reference && reference->IsUsed();
    SetCellBold(row, 1, changed ? TRUE : FALSE);
    SetCellBackColor(row, 1, changed ? kChangedBackColor : RowColor(row));
}

void CPointTableGrid::OnCellEntered(int nRow, int nCol)
{
    CFlxGrid::OnCellEntered(nRow, nCol);
    // Label and list columns take no typed characters; whole and decimal fields restrict input to
    // numbers.
    const BYTE kind = nCol >= 0 && nCol < kColumns ? m_fields[nCol].kind : 0;
    m_nInputMode = kind == PointField::kLabel || kind == PointField::kList ? kInputNothing
                   : kind == PointField::kWhole                          ? kInputWhole
                   : kind == PointField::kDecimal                        ? kInputDecimal
                                                          : kInputFree;
    if (CWnd* parent = GetParent()) parent->SendMessage(UM_CELLDESCRIPTION, static_cast<WPARAM>(nRow), nCol);
}

void CPointTableGrid::OnBeforeMove(int nOldRow, int nOldCol, int* pNewRow, int* pNewCol, BOOL* pCancel)
{
    CFlxGrid::OnBeforeMove(nOldRow, nOldCol, pNewRow, pNewCol, pCancel);
    m_bImeEnded = FALSE;
    // M is left to OnEndEdit, which defines or clears the slot rather than only storing it.
    if (!m_pData || nOldRow < kFixedRows || nOldCol < 1 || nOldCol == PointRecord::kM) return;
    // Only text that differs from the text saved on entry is stored, so moving through cells
    // changes nothing.
    if (GetCellText(nOldRow, nOldCol) != m_strSavedText) StoreCell(nOldRow, nOldCol);
}

BOOL CPointTableGrid::OnEndEdit(NMHDR* pNMHDR, LRESULT*)
{
    const auto* info = reinterpret_cast<const NMGRID*>(pNMHDR);
    const int row = info->row, col = info->col;
    if (SlotOfRow(row) < 0 || !m_pData) return FALSE;
    const CString text = GetCellText(row, col);
    if (text == m_strSavedText) return FALSE;
    SetRedraw(FALSE);
    // Emptying M clears the slot. Giving a type to a slot whose M was empty first defines it with
    // defaults, then stores the type.
    if (col == PointRecord::kM) {
        if (text.IsEmpty()) {
            ClearSlot(row);
        } else {
            if (m_strSavedText.IsEmpty()) DefineSlot(row);
            StoreCell(row, 1);
        }
    } else {
        StoreCell(row, col);
    }
    CFlxGrid::OnCellEntered(row, col);
    SetRedraw(TRUE);
    Refresh();
    // FALSE lets the parent see the reflected notification too.
    return FALSE;
}

BOOL CPointTableGrid::OnDropDown(NMHDR*, LRESULT*) { return FALSE; }

BOOL CPointTableGrid::OnColResized(NMHDR* pNMHDR, LRESULT*)
{
    // The user's widths stay; only the columns that are never shown (the
    // details in the simple view, C always) go back to nothing.
    const auto* range = reinterpret_cast<const NMGRIDRANGE*>(pNMHDR);
    // In the simple view, any resize hides every detail column again, not only the one dragged.
    if (m_simple) {
        for (int c = PointRecord::kZL; c < kColumns; ++c) SetColWidth(c, 0);
    } else if (range->first <= kColumnC && kColumnC <= range->last) {
        SetColWidth(kColumnC, 0);
    }
    return FALSE;
}

BOOL CPointTableGrid::OnMouseMoveGrid(NMHDR* pNMHDR, LRESULT*)
{
    // Column dividers are dragged in the two header rows, right of the labels.
    const auto* info = reinterpret_cast<const NMGRIDMOUSE*>(pNMHDR);
    const int headerHeight = GetRowHeight(0) + GetRowHeight(1);
    // A 2-pixel margin keeps the first column's own divider and the first data row's top edge out
    // of the resize zone.
    const bool overHeader = info->y < headerHeight - 2 && info->x > GetColWidth(0) - 2;
    if ((GetUserResizing() != FALSE) != overHeader) SetUserResizing(overHeader ? TRUE : FALSE);
    return FALSE;
}

BOOL CPointTableGrid::OnMouseDownGrid(NMHDR* pNMHDR, LRESULT*)
{
    const auto* info = reinterpret_cast<const NMGRIDMOUSE*>(pNMHDR);
    // Only the right button over a data cell right of the label column changes the selection.
    if (info->button != GMB_RIGHT || info->row < kFixedRows || info->col < 1) return FALSE;
    // The context menu works on the cell under the pointer unless it lies in the selection.
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    const bool inside = GetSelection(&r1, &c1, &r2, &c2) && info->row >= std::min(r1, r2) &&
                        info->row <= std::max(r1, r2) && info->col >= std::min(c1, c2) && info->col <= std::max(c1, c2);
    if (!inside) SelectCell(info->row, info->col, TRUE);
    return FALSE;
}

BOOL CPointTableGrid::OnMouseUpGrid(NMHDR* pNMHDR, LRESULT*)
{
    const auto* info = reinterpret_cast<const NMGRIDMOUSE*>(pNMHDR);
    // Shift or Ctrl with a left click also asks for the menu; the screen point is posted, so the
    // menu opens after this mouse handling returns.
    const bool menu = info->button == GMB_RIGHT || (info->button == GMB_LEFT && (info->shift & (GMS_SHIFT | GMS_CTRL)));
    if (menu && info->row >= 0 && info->col >= 0) {
        CPoint pt(info->x, info->y);
        ClientToScreen(&pt);
        if (CWnd* parent = GetParent()) parent->PostMessage(UM_GRIDCONTEXTMENU, static_cast<WPARAM>(pt.x), pt.y);
    }
    return FALSE;
}

void CPointTableGrid::OnCopied(int nFirstRow, int nLastRow, int nFirstCol, int nLastCol, BOOL bCut)
{
    // A cut empties its range after the copy, through the same path as a delete.
    if (bCut) OnDeleted(nFirstRow, nLastRow, nFirstCol, nLastCol);
}

void CPointTableGrid::OnDeleted(int nFirstRow, int nLastRow, int nFirstCol, int nLastCol)
{
    SetRedraw(FALSE);
    for (int row = std::max(nFirstRow, kFixedRows); row <= nLastRow && row < GetRows(); ++row) {
        if (!Record(row)) continue;
        // A range that takes in the label or M column clears whole slots.
        if (nFirstCol <= PointRecord::kM) {
            ClearSlot(row);
            continue;
        }
        if (!Record(row)->IsUsed()) continue;
        for (int col = nFirstCol; col <= nLastCol && col < kColumns; ++col) {
            // Storing an emptied field turns it into its default, so deleting a field resets it.
            SetCellText(row, col, u"");
            StoreCell(row, col);
        }
    }
    SetRedraw(TRUE);
    Refresh();
}

void CPointTableGrid::PasteText(const CString& strText)
{
    CWnd* parent = GetParent();
    // The parent's polling is paused for the whole paste and resumed at the end, even when nothing
    // was selected.
    if (parent) parent->SendMessage(UM_PAUSEPOLLING, 0, 0);
    std::size_t widest = 0;
    const std::vector<std::vector<CString>> lines = SplitTable(strText.view(), &widest);
    int firstRow = 0, firstCol = 0, lastRow = 0, lastCol = 0;
    if (m_pData && GetSelection(&firstRow, &firstCol, &lastRow, &lastCol)) {
        // A whole copied point (13 fields, or 14 with its label) starts at M
        // whatever cell is selected.
        if (widest > 12) firstCol = 1;
        if (widest > 13) firstCol = 0;
        firstRow = std::max(firstRow, kFixedRows);
        firstCol = std::max(firstCol, 1);
        SetRedraw(FALSE);
        const int cols = kColumns;
        for (std::size_t i = 0; i < lines.size() && firstRow + static_cast<int>(i) < GetRows(); ++i) {
            const int row = firstRow + static_cast<int>(i);
            const std::vector<CString>& cells = lines[i];
            // With the label column pasted too, the cells move one column on.
            const std::size_t skip = widest > 13 ? 1 : 0;
            bool blank = true;
            for (const CString& cell : cells) blank = blank && cell.IsEmpty();
            const bool mEmpty = GetCellText(row, 1).IsEmpty();
            // A blank line clears an existing slot only when the paste starts at M; otherwise the
            // row is left as it is.
            if (blank) {
                if (firstCol == 1 && !mEmpty) ClearSlot(row);
                continue;
            }
            if (mEmpty) {
                // The M text of the line, when pasted, decides the type.
                DefineSlot(row);
            }
            for (std::size_t j = skip; j < widest; ++j) {
                const int col = firstCol + static_cast<int>(j - skip);
                if (col >= cols) break;
                CString cell = j < cells.size() ? cells[j] : CString();
                // Empty cells paste as 0, not as the default a delete gives; an empty M cell is
                // skipped, so the type set by DefineSlot stays.
                if (cell.IsEmpty() && col != PointRecord::kM) cell = u"0";
                if (col == PointRecord::kM && cell.IsEmpty()) continue;
                PasteCell(row, col, cell);
            }
        }
        CFlxGrid::OnCellEntered(firstRow, firstCol);
        SetRedraw(TRUE);
        Refresh();
    }
    if (parent) parent->SendMessage(UM_RESUMEPOLLING, 0, 0);
}

void CPointTableGrid::ShowUndefinedPoints(BOOL bHide)
{
    if (!m_pData) return;
    for (int slot = 0; slot < kPointCount; ++slot)
        if (!m_pData->points[static_cast<size_t>(slot)].IsUsed())
            SetRowHeight(RowOfSlot(slot), bHide ? 0 : GetDefaultRowHeight());
    const int row = GetCurrentRow();
    // If the current row has just been hidden, the selection moves to the first visible row, at
    // column 1 or later; with none visible it stays.
    if (row >= kFixedRows && GetRowHeight(row) == 0) {
        for (int r = kFixedRows; r < GetRows(); ++r)
            if (GetRowHeight(r) > 0) {
                SelectCell(r, std::max(GetCurrentCol(), 1), FALSE);
                break;
            }
    }
}

void CPointTableGrid::SetSimpleView(BOOL bSimple)
{
    m_simple = bSimple ? 1 : 0;
    ApplyColumnWidths();
    // Column 1 is re-selected because the current column may just have been hidden.
    if (GetRows() > kFixedRows) SelectCell(std::max(GetCurrentRow(), kFixedRows), 1, FALSE);
}

void CPointTableGrid::LockPointGrid(BOOL bLock)
{
    if (!m_pData) return;
    for (int row = kFixedRows; row < GetRows(); ++row) {
        const PointRecord* record = Record(row);
        if (!record) continue;
        // An unused slot locks or unlocks only M; a used one locks or unlocks every field. The
        // cell colours are left alone.
        const int first = 1, last = record->IsUsed() ? kColumns - 1 : 1;
        for (int c = first; c <= last; ++c) {
            SetCellLocked(row, c, bLock);
            SetCellTextColor(row, c, ::GetSysColor(bLock ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        }
    }
    m_bCutAllowed = m_bCopyAllowed = m_bPasteAllowed = m_bDeleteAllowed = bLock ? FALSE : TRUE;
}

void CPointTableGrid::HighlightPoint(int point)
{
    // Points 1 to 255 select their row, so point 5 selects row 6.
    if (point > 0 && point <= kPointCount) {
        // Once per point: a row the user chose meanwhile is left to the user
        // until the controller runs another point.
        const int row = RowOfSlot(point - 1);
        if (row == m_highlighted || row >= GetRows()) return;
        m_highlighted = row;
        // The row becomes current too, so the panel's selected point (what
        // START and teach name) is the row shown.
        SetCurrentCell(row, 1);
        SetSelection(row, 1, row, kColumns - 1);
        return;
    }
    // Any other number hands the selection back to the last highlighted row (or the first data
    // row) and resets the record, so the next run selects again.
    const int row = m_highlighted > 0 ? m_highlighted : kFixedRows;
    if (row < GetRows()) SelectCell(row, 1, TRUE);
    m_highlighted = 0;
}

void CPointTableGrid::SetPointPosition(int row, std::int32_t position)
{
    PointRecord* record = Record(row);
    if (!record) return;
    // An unused slot is defined first so its P cell is unlocked and StoreCell accepts the
    // position.
    if (!record->IsUsed()) DefineSlot(row);
    SetCellText(row, PointRecord::kP, FieldText(PointRecord::kP, position).GetString());
    StoreCell(row, PointRecord::kP);
    Refresh();
}

void CPointTableGrid::RepaintPointRows()
{
    if (!m_pData) return;
    SetRedraw(FALSE);
    for (int row = kFixedRows; row < GetRows(); ++row) {
        const PointRecord* record = Record(row);
        if (!record) continue;
        // LockRow also drops the change marks from columns 2 onward; M only gets its row colour
        // back.
        LockRow(row, record->IsUsed() ? FALSE : TRUE);
        SetCellBackColor(row, 1, RowColor(row));
    }
    SetRedraw(TRUE);
    Refresh();
}
