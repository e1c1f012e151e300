/*
 * Implements CGridCtrl's members as thin calls onto the GridView attached to the control's window
 * and onto that view's GridModel. Each member first finds the live view through ViewOf. When there
 * is none (no window, another thread, or a grid that has gone), it returns FALSE, 0, -1, a default
 * colour or an empty text, or does nothing. Changes that alter what is drawn end with the view's
 * CellsChanged, either through ForCell and ForRange or directly. Range members let
 * GridModel::ClipRange order and clamp their rectangle first. Printing passes the view and the
 * window handle to the platform::ui print functions.
 */
#include "platform/ui/GridCtrl.h"

#include "platform/ui/GridView.h"

#include <algorithm>

using platform::ui::GridCell;
using platform::ui::GridModel;
using platform::ui::GridPeer;
using platform::ui::GridView;
using platform::ui::ToCString;
using platform::ui::ToQString;

// Runtime class information tying CGridCtrl to CWnd, the counterpart of DECLARE_DYNAMIC in the
// class.
IMPLEMENT_DYNAMIC(CGridCtrl, CWnd)

namespace {

// The grid behind a window. Filling a table asks for it once per cell, and
// the lookup goes through the window registry and two casts: the last answer
// of this thread is kept while its grid stays attached to its window (window
// handles are not reused, and a grid leaves its window only as the window
// goes). Other threads never get a grid (the lookup refuses them).
GridView* ViewOf(const CWnd* wnd)
{
    const HWND hwnd = wnd->GetSafeHwnd();
    if (!hwnd) return nullptr;
    thread_local HWND lastHwnd{};
    thread_local QPointer<GridView> lastView;
    // The cache answers only for the same window, while the QPointer still points at a live view
    // that is still attached. A destroyed view nulls the QPointer, so it is never handed back.
    if (hwnd == lastHwnd && lastView && lastView->Attached()) return lastView.data();
    // A miss, a new window or a detached view goes through the full lookup, and its answer (null
    // included) becomes the new cached pair.
    GridView* view = GridPeer::ViewOf(hwnd);
    lastHwnd = hwnd;
    lastView = view;
    return view;
}

// A null text pointer becomes an empty QString rather than being converted.
QString Text(LPCTSTR text) { return text ? ToQString(text) : QString(); }

// Runs fn on each cell of a range of a live grid, then redraws it.
template <class Fn>
void ForRange(const CWnd* wnd, int r1, int c1, int r2, int c2, Fn fn)
{
    GridView* view = ViewOf(wnd);
    if (!view) return;
    GridModel& model = view->Model();
    // ClipRange swaps reversed corners and clamps them to the table. For example, rows 5..2 and
    // columns 3..10 on a 4x6 table become rows 2..3 and columns 3..5. A range wholly outside the
    // table does nothing and asks for no redraw.
    if (!model.ClipRange(r1, c1, r2, c2)) return;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) fn(model.Cell(r, c));
    // One redraw for the whole range, after every cell has changed.
    view->CellsChanged();
}

// Changes one cell of a live grid and redraws it; FALSE outside the table.
template <class Fn>
BOOL ForCell(const CWnd* wnd, int r, int c, Fn fn)
{
    GridView* view = ViewOf(wnd);
    if (!view || !view->Model().ValidCell(r, c)) return FALSE;
    fn(view->Model().Cell(r, c));
    view->CellsChanged();
    return TRUE;
}

// Reads one cell of a live grid, or gives fallback.
template <class T, class Fn>
T ReadCell(const CWnd* wnd, int r, int c, T fallback, Fn fn)
{
    GridView* view = ViewOf(wnd);
    // The fallback is returned both without a grid and for a cell outside the table, so a caller
    // cannot tell the two apart from the value.
    if (!view || !view->Model().ValidCell(r, c)) return fallback;
    return fn(view->Model().Cell(r, c));
}

}  // namespace

BOOL CGridCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // No extended style and an empty title. The class name makes the window carry the grid that
    // ViewOf later finds.
    return CreateEx(0, WC_GRIDCTRL, u"", dwStyle, rect, pParentWnd, nID);
}

// ---------------------------------------------------------------- shape

BOOL CGridCtrl::SetRows(int nRows)
{
    GridView* view = ViewOf(this);
    // Only the row count changes; the current column count is passed back unchanged. Rows that
    // remain keep their cells.
    return view && view->SetShape(nRows, view->Model().Cols()) ? TRUE : FALSE;
}

int CGridCtrl::GetRows() const
{
    GridView* view = ViewOf(this);
    return view ? view->Model().Rows() : 0;
}

BOOL CGridCtrl::SetCols(int nCols)
{
    GridView* view = ViewOf(this);
    // Mirror of SetRows: the current row count is kept and only the columns change.
    return view && view->SetShape(view->Model().Rows(), nCols) ? TRUE : FALSE;
}

int CGridCtrl::GetCols() const
{
    GridView* view = ViewOf(this);
    return view ? view->Model().Cols() : 0;
}

BOOL CGridCtrl::SetFixedRows(int nRows)
{
    GridView* view = ViewOf(this);
    return view && view->SetFixedRows(nRows) ? TRUE : FALSE;
}

int CGridCtrl::GetFixedRows() const
{
    GridView* view = ViewOf(this);
    return view ? view->Model().FixedRows() : 0;
}

BOOL CGridCtrl::SetFixedCols(int nCols)
{
    GridView* view = ViewOf(this);
    return view && view->SetFixedCols(nCols) ? TRUE : FALSE;
}

int CGridCtrl::GetFixedCols() const
{
    GridView* view = ViewOf(this);
    return view ? view->Model().FixedCols() : 0;
}

BOOL CGridCtrl::SetRowHeight(int nRow, int nHeight)
{
    GridView* view = ViewOf(this);
    return view && view->SetRowHeight(nRow, nHeight) ? TRUE : FALSE;
}

int CGridCtrl::GetRowHeight(int nRow) const
{
    GridView* view = ViewOf(this);
    return view ? view->Model().RowHeight(nRow) : 0;
}

void CGridCtrl::SetDefaultRowHeight(int nHeight)
{
    if (GridView* view = ViewOf(this)) view->SetDefaultRowHeight(nHeight);
}

int CGridCtrl::GetDefaultRowHeight() const
{
    GridView* view = ViewOf(this);
    return view ? view->Model().DefaultRowHeight() : 0;
}

BOOL CGridCtrl::SetColWidth(int nCol, int nWidth)
{
    GridView* view = ViewOf(this);
    return view && view->SetColWidth(nCol, nWidth) ? TRUE : FALSE;
}

int CGridCtrl::GetColWidth(int nCol) const
{
    GridView* view = ViewOf(this);
    return view ? view->Model().ColWidth(nCol) : 0;
}

BOOL CGridCtrl::AutoFitColumn(int nCol)
{
    GridView* view = ViewOf(this);
    return view && view->AutoFitColumn(nCol) ? TRUE : FALSE;
}

BOOL CGridCtrl::SetColMaxLength(int nCol, int nLength)
{
    GridView* view = ViewOf(this);
    // Zero is accepted and means no limit. Only the limit is stored, and no redraw is asked for
    // because nothing drawn depends on it.
    if (!view || !view->Model().ValidCol(nCol) || nLength < 0) return FALSE;
    view->Model().Column(nCol).maxLength = nLength;
    return TRUE;
}

BOOL CGridCtrl::SetColAlignment(int nCol, int nAlign)
{
    GridView* view = ViewOf(this);
    // Accepts GA_DEFAULT (-1) through GA_GENERAL (3). The redraw is needed because DrawCell
    // resolves a cell's alignment through its column when the cell has none of its own.
    if (!view || !view->Model().ValidCol(nCol) || nAlign < GA_DEFAULT || nAlign > GA_GENERAL) return FALSE;
    view->Model().Column(nCol).alignment = nAlign;
    view->CellsChanged();
    return TRUE;
}

BOOL CGridCtrl::SetColList(int nCol, BOOL bList)
{
    GridView* view = ViewOf(this);
    if (!view || !view->Model().ValidCol(nCol)) return FALSE;
    // Any nonzero BOOL counts as TRUE. The redraw lets list cells change their look at once.
    view->Model().Column(nCol).list = bList != FALSE;
    view->CellsChanged();
    return TRUE;
}

BOOL CGridCtrl::SetColListTyping(int nCol, BOOL bTyping)
{
    GridView* view = ViewOf(this);
    if (!view || !view->Model().ValidCol(nCol)) return FALSE;
    // Stored without a redraw, unlike SetColList.
    view->Model().Column(nCol).listTyping = bTyping != FALSE;
    return TRUE;
}

// ---------------------------------------------------------------- lists

void CGridCtrl::ListClear(int nCol)
{
    GridView* view = ViewOf(this);
    if (!view || !view->Model().ValidCol(nCol)) return;
    // Only the column's entries go. Cell texts chosen from the list earlier stay as they are.
    view->Model().Column(nCol).items.clear();
}

int CGridCtrl::ListAdd(int nCol, LPCTSTR lpszText)
{
    GridView* view = ViewOf(this);
    if (!view || !view->Model().ValidCol(nCol)) return -1;
    auto& items = view->Model().Column(nCol).items;
    items.push_back(Text(lpszText));
    // The index of the new entry. With two entries already present, the third add returns 2. A
    // null text adds an empty entry.
    return static_cast<int>(items.size()) - 1;
}

int CGridCtrl::ListGetCount(int nCol) const
{
    GridView* view = ViewOf(this);
    return view && view->Model().ValidCol(nCol) ? static_cast<int>(view->Model().Column(nCol).items.size()) : 0;
}

CString CGridCtrl::ListGetText(int nCol, int nIndex) const
{
    GridView* view = ViewOf(this);
    if (!view || !view->Model().ValidCol(nCol)) return CString();
    const auto& items = view->Model().Column(nCol).items;
    // An index outside the list gives an empty text, the same as an invalid column.
    if (nIndex < 0 || nIndex >= static_cast<int>(items.size())) return CString();
    return ToCString(items[static_cast<std::size_t>(nIndex)]);
}

// ---------------------------------------------------------------- cells

BOOL CGridCtrl::SetCellText(int nRow, int nCol, LPCTSTR lpszText)
{
    GridView* view = ViewOf(this);
    // Unlike SetCellData, the text goes through the view rather than straight into the model, so
    // the view can redraw the cell.
    return view && view->SetCellText(nRow, nCol, Text(lpszText)) ? TRUE : FALSE;
}

CString CGridCtrl::GetCellText(int nRow, int nCol) const
{
    return ReadCell(this, nRow, nCol, CString(), [](const GridCell& cell) { return ToCString(cell.text); });
}

BOOL CGridCtrl::SetCellData(int nRow, int nCol, LPCTSTR lpszData)
{
    // The conversion happens before the lookup. The value is written to the model directly with no
    // redraw, since DrawCell shows only cell.text.
    const QString data = Text(lpszData);
    GridView* view = ViewOf(this);
    if (!view || !view->Model().ValidCell(nRow, nCol)) return FALSE;
    view->Model().Cell(nRow, nCol).data = data;
    return TRUE;
}

CString CGridCtrl::GetCellData(int nRow, int nCol) const
{
    return ReadCell(this, nRow, nCol, CString(), [](const GridCell& cell) { return ToCString(cell.data); });
}

BOOL CGridCtrl::SetCellLocked(int nRow, int nCol, BOOL bLocked)
{
    return ForCell(this, nRow, nCol, [&](GridCell& cell) { cell.locked = bLocked != FALSE; });
}

BOOL CGridCtrl::GetCellLocked(int nRow, int nCol) const
{
    return ReadCell(this, nRow, nCol, FALSE, [](const GridCell& cell) { return cell.locked ? TRUE : FALSE; });
}

BOOL CGridCtrl::SetCellTextColor(int nRow, int nCol, COLORREF color)
{
    return ForCell(this, nRow, nCol, [&](GridCell& cell) { cell.textColor = color; });
}

COLORREF CGridCtrl::GetCellTextColor(int nRow, int nCol) const
{
    return ReadCell(this, nRow, nCol, CLR_DEFAULT, [](const GridCell& cell) { return cell.textColor; });
}

BOOL CGridCtrl::SetCellBackColor(int nRow, int nCol, COLORREF color)
{
    return ForCell(this, nRow, nCol, [&](GridCell& cell) { cell.backColor = color; });
}

COLORREF CGridCtrl::GetCellBackColor(int nRow, int nCol) const
{
    return ReadCell(this, nRow, nCol, CLR_DEFAULT, [](const GridCell& cell) { return cell.backColor; });
}

BOOL CGridCtrl::SetCellBold(int nRow, int nCol, BOOL bBold)
{
    // Stores 1 or 0, which overrides the grid font's boldness. Only ResetRangeFormat puts back -1,
    // which means follow the font.
    return ForCell(this, nRow, nCol, [&](GridCell& cell) { cell.bold = bBold ? 1 : 0; });
}

BOOL CGridCtrl::GetCellBold(int nRow, int nCol) const
{
    GridView* view = ViewOf(this);
    if (!view || !view->Model().ValidCell(nRow, nCol)) return FALSE;
    const int bold = view->Model().Cell(nRow, nCol).bold;
    // A cell with bold -1 has no boldness of its own, so the answer is the grid font's, as FontOf
    // draws it.
    if (bold >= 0) return bold ? TRUE : FALSE;
    return view->font().bold() ? TRUE : FALSE;
}

BOOL CGridCtrl::SetCellList(int nRow, int nCol, BOOL bList)
{
    return ForCell(this, nRow, nCol, [&](GridCell& cell) { cell.list = bList != FALSE; });
}

BOOL CGridCtrl::GetCellRect(int nRow, int nCol, RECT* lpRect) const
{
    GridView* view = ViewOf(this);
    if (!lpRect || !view || !view->Model().ValidCell(nRow, nCol)) return FALSE;
    const QRect r = view->CellRect(nRow, nCol);
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

BOOL CGridCtrl::HitTest(POINT pt, int* pRow, int* pCol) const
{
    GridView* view = ViewOf(this);
    int r = -1;
    int c = -1;
    // Without a live grid the outputs stay -1. Otherwise they hold whatever the view's HitTest
    // left in them.
    const bool hit = view && view->HitTest(QPoint(pt.x, pt.y), r, c);
    // Either output pointer may be null; it is then simply not written.
    if (pRow) *pRow = r;
    if (pCol) *pCol = c;
    return hit ? TRUE : FALSE;
}

// ---------------------------------------------------------------- ranges

void CGridCtrl::ClearRange(int nRow1, int nCol1, int nRow2, int nCol2)
{
    ForRange(this, nRow1, nCol1, nRow2, nCol2, [](GridCell& cell) { cell.text.clear(); });
}

void CGridCtrl::ResetRangeFormat(int nRow1, int nCol1, int nRow2, int nCol2)
{
    // Text and lock are left as they were. The values here are the "no own value" markers that
    // BackColorOf, TextColorOf, FontOf and Alignment fall through.
    ForRange(this, nRow1, nCol1, nRow2, nCol2, [](GridCell& cell) {
        cell.textColor = CLR_DEFAULT;
        cell.backColor = CLR_DEFAULT;
        cell.bold = -1;
        cell.fontSize = 0;
        cell.alignment = GA_DEFAULT;
    });
}

void CGridCtrl::SetRangeLocked(int nRow1, int nCol1, int nRow2, int nCol2, BOOL bLocked)
{
    ForRange(this, nRow1, nCol1, nRow2, nCol2, [&](GridCell& cell) { cell.locked = bLocked != FALSE; });
}

void CGridCtrl::SetRangeBackColor(int nRow1, int nCol1, int nRow2, int nCol2, COLORREF color)
{
    ForRange(this, nRow1, nCol1, nRow2, nCol2, [&](GridCell& cell) { cell.backColor = color; });
}

void CGridCtrl::SetRangeBold(int nRow1, int nCol1, int nRow2, int nCol2, BOOL bBold)
{
    ForRange(this, nRow1, nCol1, nRow2, nCol2, [&](GridCell& cell) { cell.bold = bBold ? 1 : 0; });
}

void CGridCtrl::SetRangeFontSize(int nRow1, int nCol1, int nRow2, int nCol2, int nPoints)
{
    // Zero is allowed and means the grid font's size, because FontOf uses a cell size only when it
    // is above 0. Values outside 0..400 are dropped silently, and 400 fits the int16 field.
    if (nPoints < 0 || nPoints > 400) return;
    ForRange(this, nRow1, nCol1, nRow2, nCol2,
             [&](GridCell& cell) { cell.fontSize = static_cast<std::int16_t>(nPoints); });
}

void CGridCtrl::SetRangeAlignment(int nRow1, int nCol1, int nRow2, int nCol2, int nAlign)
{
    // The checked range GA_DEFAULT..GA_GENERAL (-1..3) fits the int8 field.
    if (nAlign < GA_DEFAULT || nAlign > GA_GENERAL) return;
    ForRange(this, nRow1, nCol1, nRow2, nCol2,
             [&](GridCell& cell) { cell.alignment = static_cast<std::int8_t>(nAlign); });
}

// ---------------------------------------------------------------- current cell

int CGridCtrl::GetCurrentRow() const
{
    GridView* view = ViewOf(this);
    // -1 both when the grid has no current cell and when there is no grid.
    return view ? view->CurrentRow() : -1;
}

int CGridCtrl::GetCurrentCol() const
{
    GridView* view = ViewOf(this);
    return view ? view->CurrentCol() : -1;
}

BOOL CGridCtrl::SetCurrentCell(int nRow, int nCol)
{
    GridView* view = ViewOf(this);
    return view && view->MoveCurrent(nRow, nCol) ? TRUE : FALSE;
}

BOOL CGridCtrl::GetSelection(int* pRow1, int* pCol1, int* pRow2, int* pCol2) const
{
    GridView* view = ViewOf(this);
    // Every output that is passed in is written, and all of them are -1 when there is no live
    // grid.
    int r1 = -1, c1 = -1, r2 = -1, c2 = -1;
    const bool ok = view && view->Selection(r1, c1, r2, c2);
    if (pRow1) *pRow1 = r1;
    if (pCol1) *pCol1 = c1;
    if (pRow2) *pRow2 = r2;
    if (pCol2) *pCol2 = c2;
    return ok ? TRUE : FALSE;
}

BOOL CGridCtrl::SetSelection(int nRow1, int nCol1, int nRow2, int nCol2)
{
    GridView* view = ViewOf(this);
    return view && view->SetSelection(nRow1, nCol1, nRow2, nCol2) ? TRUE : FALSE;
}

// ---------------------------------------------------------------- editing

void CGridCtrl::SetEditable(BOOL bEditable)
{
    if (GridView* view = ViewOf(this)) view->SetEditable(bEditable != FALSE);
}

BOOL CGridCtrl::IsEditing() const
{
    GridView* view = ViewOf(this);
    return view && view->IsEditing() ? TRUE : FALSE;
}

BOOL CGridCtrl::StartEdit()
{
    GridView* view = ViewOf(this);
    return view && view->StartEdit() ? TRUE : FALSE;
}

void CGridCtrl::EndEdit(BOOL bCommit)
{
    if (GridView* view = ViewOf(this)) view->EndEdit(bCommit != FALSE);
}

// ---------------------------------------------------------------- scrolling

BOOL CGridCtrl::SetTopRow(int nRow)
{
    GridView* view = ViewOf(this);
    return view && view->SetTopRow(nRow) ? TRUE : FALSE;
}

BOOL CGridCtrl::SetLeftCol(int nCol)
{
    GridView* view = ViewOf(this);
    return view && view->SetLeftCol(nCol) ? TRUE : FALSE;
}

void CGridCtrl::EnsureVisible(int nRow, int nCol)
{
    if (GridView* view = ViewOf(this)) view->EnsureVisible(nRow, nCol);
}

// ---------------------------------------------------------------- look

void CGridCtrl::SetGridColor(int nRole, COLORREF color)
{
    GridView* view = ViewOf(this);
    // Roles run from 0 to GC_COUNT - 1. Other roles are ignored here and give CLR_INVALID from
    // GetGridColor.
    if (!view || nRole < 0 || nRole >= GC_COUNT) return;
    view->Model().SetColor(nRole, color);
    view->CellsChanged();
}

COLORREF CGridCtrl::GetGridColor(int nRole) const
{
    GridView* view = ViewOf(this);
    if (!view || nRole < 0 || nRole >= GC_COUNT) return CLR_INVALID;
    return view->Model().Color(nRole);
}

void CGridCtrl::SetUserResizing(BOOL bAllow)
{
    if (GridView* view = ViewOf(this)) view->SetUserResizing(bAllow != FALSE);
}

BOOL CGridCtrl::GetUserResizing() const
{
    GridView* view = ViewOf(this);
    return view && view->UserResizing() ? TRUE : FALSE;
}

void CGridCtrl::EnableDrawing(BOOL bEnable)
{
    if (GridView* view = ViewOf(this)) view->SetDrawing(bEnable != FALSE);
}

BOOL CGridCtrl::IsDrawingEnabled() const
{
    GridView* view = ViewOf(this);
    return view && view->Drawing() ? TRUE : FALSE;
}

void CGridCtrl::Refresh()
{
    if (GridView* view = ViewOf(this)) view->Refresh();
}

// ---------------------------------------------------------------- printing

void CGridCtrl::SetPrintLayout(const platform::GridPrintLayout& layout)
{
    // The layout is stored with the view, so it lasts as long as the window's grid, not the
    // CGridCtrl object.
    if (GridView* view = ViewOf(this)) view->printLayout = layout;
}

platform::GridPrintLayout CGridCtrl::GetPrintLayout() const
{
    GridView* view = ViewOf(this);
    return view ? view->printLayout : platform::GridPrintLayout();
}

BOOL CGridCtrl::ChoosePrinter()
{
    GridView* view = ViewOf(this);
    // The control's window is the owner passed to the dialog. The print functions read the layout
    // and the chosen printer from the view.
    return view && platform::ui::GridChoosePrinter(*view, m_hWnd) ? TRUE : FALSE;
}

BOOL CGridCtrl::PrintGrid()
{
    GridView* view = ViewOf(this);
    return view && platform::ui::GridPrint(*view, m_hWnd) ? TRUE : FALSE;
}

BOOL CGridCtrl::PrintPreview(const RECT* lpScreenRect)
{
    GridView* view = ViewOf(this);
    return view && platform::ui::GridPreview(*view, m_hWnd, lpScreenRect) ? TRUE : FALSE;
}

