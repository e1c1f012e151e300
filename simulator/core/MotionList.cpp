/*
 * Keeps the motion table's rows as name, start, end and dwell text, and decides by mode which
 * cells may be edited. In continuous mode each row after the first takes its start from the row
 * before's end, so those start cells are locked, and so is every end but the last row's. An edit
 * goes through SetCellText, which stores the text and sets one edited mark for the whole list, and
 * then CommitCell, which normalises the cell and clears the mark. Rows are numbered from 1 in
 * every public call.
 */
#include "simulator/core/MotionList.h"

#include "controller/ControllerParameters.h"
#include "resources/simulator/pellarun_ids.h"
#include "simulator/core/DecimalText.h"

#include <algorithm>

// A start naming a point (any 'P') is kept as typed. A start number is clamped and rounded to the
// position decimals, and a dwell is clamped to 0..kMaxDwellMs and rounded to whole ms, so "12,5"
// under a comma separator becomes "13". Empty text and other columns pass through unchanged.
CString NormalizeMotionCell(int column, const CString& text, int decimals, char16_t decimalSeparator)
{
    if (text.IsEmpty()) return text;
    const int d = PositionDecimals(decimals);
    CString result;
    if (column == kMotionStartColumn) {
        if (text.Find(u'P') >= 0) return text;
        // The limit sits one unit of the last shown place below kPositionLimitMm (0.01 below it
        // with 2 decimals), so the rounded text never shows the limit itself.
        const double limit = kPositionLimitMm - PowerOfTen(-d);
        const double value = std::clamp(ParseDecimalText(text.view(), decimalSeparator), -limit, limit);
        result.Format(u"%.*f", d, RoundedToDecimals(value, d));
        return result;
    }
    if (column == kMotionDwellColumn) {
        const double value =
            std::clamp(ParseDecimalText(text.view(), decimalSeparator), 0.0, static_cast<double>(kMaxDwellMs));
        result.Format(u"%.*f", 0, RoundedToDecimals(value, 0));
        return result;
    }
    return text;
}

// Any out-of-range number, 0 and negatives included, gives one shared empty row instead of
// failing, so callers may read any motion number.
const MotionRow& MotionList::Row(int motion) const
{
    static const MotionRow kEmpty;
    if (motion < 1 || motion > Count()) return kEmpty;
    return m_rows[static_cast<std::size_t>(motion - 1)];
}

CString MotionList::CellText(int row, int column) const
{
    const MotionRow& r = Row(row);
    switch (column) {
    case kMotionNameColumn: return r.name;
    case kMotionStartColumn: return r.start;
    case kMotionEndColumn: return r.end;
    case kMotionDwellColumn: return r.dwell;
    default: return CString();
    }
}

// There is no range check here: the row must be in 1..Count(). SetCellText and CommitCell only
// call it after IsCellLocked, which locks out-of-range rows. Any unknown column gives the name
// cell.
CString& MotionList::Cell(int row, int column)
{
    MotionRow& r = m_rows[static_cast<std::size_t>(row - 1)];
    switch (column) {
    case kMotionStartColumn: return r.start;
    case kMotionEndColumn: return r.end;
    case kMotionDwellColumn: return r.dwell;
    default: return r.name;
    }
}

// Asking for the current mode always succeeds, even when CanChangeMode would refuse a change.
bool MotionList::SetMode(MotionMode mode)
{
    if (mode == m_mode) return true;
    if (!CanChangeMode()) return false;
    m_mode = mode;
    return true;
}

// A row is refused past kMaxMotions, or while the last row lacks a start or end. In continuous
// mode, adding row 3 after a row 2 ending "P4" gives row 3 the start "P4".
MotionList::AddResult MotionList::Add()
{
    const int row = Count() + 1;
    if (row > kMaxMotions) return AddResult::kFull;
    if (row > 1) {
        const MotionRow& previous = m_rows.back();
        if (previous.start.IsEmpty() || previous.end.IsEmpty()) return AddResult::kPreviousIncomplete;
    }
    MotionRow added;
    added.name.Format(IDS_MOTION_NAME, row);
    if (m_mode == MotionMode::kContinuous && row > 1) added.start = m_rows.back().end;
    added.dwell = u"0";
    m_rows.push_back(added);
    return AddResult::kAdded;
}

bool MotionList::DeleteLast()
{
    if (m_rows.empty()) return false;
    m_rows.pop_back();
    // The mark is cleared so that a commit pending for the removed row does nothing.
    m_cellEdited = false;
    return true;
}

bool MotionList::IsContinuedEnd(int row) const
{
    // The last row's end stays editable; every earlier end is locked in continuous mode because
    // the next row starts there.
    return m_mode == MotionMode::kContinuous && row >= 1 && row < Count();
}

bool MotionList::IsCellLocked(int row, int column) const
{
    if (row < 1 || row > Count()) return true;
    switch (column) {
    case kMotionStartColumn: return m_mode == MotionMode::kContinuous && row > 1;
    case kMotionEndColumn: return IsContinuedEnd(row);
    case kMotionDwellColumn: return false;
    default: return true;
    }
}

// The end and name columns get no editor kind whatever the lock says, and the row is not
// range-checked here.
CellEditKind MotionList::EditKind(int row, int column) const
{
    switch (column) {
    case kMotionStartColumn:
        return m_mode == MotionMode::kContinuous && row != 1 ? CellEditKind::kNone : CellEditKind::kDecimal;
    case kMotionDwellColumn: return CellEditKind::kInteger;
    default: return CellEditKind::kNone;
    }
}

bool MotionList::SetCellText(int row, int column, const CString& text)
{
    if (IsCellLocked(row, column)) return false;
    Cell(row, column) = text;
    m_cellEdited = true;
    return true;
}

bool MotionList::CommitCell(int row, int column, int decimals, char16_t decimalSeparator)
{
    // False when the cell is locked or nothing was edited since the last commit or DeleteLast;
    // otherwise the cell's own text is replaced by its normal form.
    if (IsCellLocked(row, column) || !m_cellEdited) return false;
    CString& cell = Cell(row, column);
    cell = NormalizeMotionCell(column, cell, decimals, decimalSeparator);
    m_cellEdited = false;
    return true;
}
