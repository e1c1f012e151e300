/*
 * Implements the list-view control on top of a Qt QTreeWidget used as a flat, multi-column list.
 * Most CListCtrl methods pack their arguments into LVITEM, LVCOLUMN or RECT structures and send
 * list-view messages; ListPeer::ControlMessage unpacks those messages and drives the tree, keeping
 * per-column formats and per-row last-reported states beside it. Every state change, whether made
 * by a message or by the user through Qt signals, is compared against those stored states in Sync,
 * which sends LVN_ITEMCHANGED to the parent; the m_syncing flag holds this back during multi-step
 * edits. Painting asks the parent for custom-draw colours through ListDelegate, and MakeList is
 * registered as the factory for WC_LISTVIEW.
 */
#include "platform/ui/ListCtrl.h"

#include "platform/ui/WidgetPeer.h"
#include "platform/ui/WindowSurface.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <map>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The window is created with an empty title and no extended style; everything else comes from
    // the ListPeer that is built for the WC_LISTVIEW class.
    return CreateEx(0, WC_LISTVIEW, u"", dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* pColumn)
{
    return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn)));
}

// Builds the LVCOLUMN mask from the arguments: text and format are always sent, while width and
// sub-item are added only when the caller passes something other than -1, so the peer falls back
// to kDefaultColumnWidth when no width is given.
int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN column;
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPWSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

// A negative iCount means "all columns" and is replaced by the header's item count, or by 0 when
// there is no header. The peer rejects any count that differs from its own column count.
BOOL CListCtrl::GetColumnOrderArray(int* piArray, int iCount) const
{
    if (iCount < 0) {
        CHeaderCtrl* header = GetHeaderCtrl();
        iCount = header ? header->GetItemCount() : 0;
    }
    return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(iCount), reinterpret_cast<LPARAM>(piArray)));
}

// The peer answers LVM_GETHEADER with a window made lazily around the tree's QHeaderView, so every
// call after the first returns the same handle while that window lives.
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    const HWND header = HWND::FromLParam(SendMessage(LVM_GETHEADER));
    return static_cast<CHeaderCtrl*>(CWnd::FromHandle(header));
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

// Each field is set from an argument, and the mask decides which ones the peer reads. The two
// shorter overloads pass only LVIF_TEXT, or LVIF_TEXT with LVIF_IMAGE, and zero for everything
// else.
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam)
{
    LVITEM item;
    item.mask = nMask;
    item.iItem = nItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}

// No mask is set; for LVM_SETITEMTEXTW the peer reads only iSubItem and pszText, and it fails when
// the sub-item lies outside the current columns.
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    LVITEM item;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPWSTR>(lpszText);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

// Returns the number of characters copied, not counting the terminator. The peer truncates to nLen
// - 1 characters and always terminates the buffer, even when the row does not exist.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const
{
    LVITEM item;
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    item.cchTextMax = nLen;
    return static_cast<int>(SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

// Buffer sizes go 256, 1024, 4096, and so on up to 1 << 20, so at most seven tries are made; past
// the last one an empty string is returned.
CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // Asked with a growing buffer until the text fits.
    for (int size = 256; size <= (1 << 20); size *= 4) {
        std::u16string buffer(static_cast<std::size_t>(size), u'\0');
        const int n = GetItemText(nItem, nSubItem, buffer.data(), size);
        // A result shorter than size - 1 proves the text was not cut. A text of exactly size - 1
        // characters is treated as possibly truncated and is asked for again with the next size: a
        // 255-character text takes a second call with a 1024-character buffer.
        if (n < size - 1) return CString(buffer.c_str(), n);
    }
    return CString();
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return SetItem(&item);
}

// A failed GetItem yields 0, which cannot be told apart from an item whose stored data is 0. New
// items get 0 in their data role from NewItem.
DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

// Passing -1 as nItem makes the peer apply the state to every row; any other out-of-range index
// fails.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEM item;
    item.state = nState;
    item.stateMask = nMask;
    return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                pImageList ? pImageList->GetSafeHandle().ToLParam() : 0);
    return nullptr;
}

// The LVIR code goes in through lpRect->left, where the peer reads it before overwriting the whole
// rectangle with the result.
BOOL CListCtrl::GetItemRect(int nItem, RECT* lpRect, UINT nCode) const
{
    if (!lpRect) return FALSE;
    lpRect->left = static_cast<LONG>(nCode);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

// The peer reads the sub-item from ref.top. For a sub-item rectangle it returns the whole cell, so
// nArea does not change the result.
BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const
{
    ref.top = iSubItem;
    ref.left = nArea;
    return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), reinterpret_cast<LPARAM>(&ref)));
}

// The info structure is filled only with the point; the peer sets flags, item and sub-item. pFlags
// may be null when the caller wants only the index.
int CListCtrl::HitTest(POINT pt, UINT* pFlags) const
{
    LVHITTESTINFO info;
    info.pt = pt;
    const int item = HitTest(&info);
    if (pFlags) *pFlags = info.flags;
    return item;
}

namespace platform::ui {

namespace {

// Holds the caller's item data (LVITEM lParam) as a qlonglong, stored only in column 0 of each
// row.
constexpr int kDataRole = Qt::UserRole + 1;
// Image-list index per cell. A missing value means "no image" and is reported as -1 by GetItem.
constexpr int kImageRole = Qt::UserRole + 2;
// State-image index kept on column 0 when LVS_EX_CHECKBOXES is off; with check boxes on, the Qt
// check state stands in for it.
constexpr int kStateImageRole = Qt::UserRole + 3;
// Written into clrText and clrTextBk before the custom-draw notification, so ItemColors can tell
// whether the parent set a colour at all.
constexpr COLORREF kDefaultColor = 0xFF000000;
// Width given to a new column whose LVCOLUMN has no LVCF_WIDTH.
constexpr int kDefaultColumnWidth = 50;

class ListPeer;

// Paints each cell with the custom-draw colours the peer gets from the parent, keeping the style's
// colours for selected cells, and adds grid lines when LVS_EX_GRIDLINES is set.
class ListDelegate final : public QStyledItemDelegate {
public:
    ListDelegate(QObject* parent, ListPeer& peer) : QStyledItemDelegate(parent), m_peer(peer) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ListPeer& m_peer;
};

// Backs one list-view window with a QTreeWidget. It answers the list-view messages in
// ControlMessage and keeps three things in step with the tree's columns and rows: m_formats, one
// LVCFMT value per column, m_states, one last-reported state per row, and m_mark, the selection
// mark.
class ListPeer final : public WidgetPeer {
public:
    ListPeer(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : WidgetPeer(hwnd, cs)
    {
        const DWORD style = static_cast<DWORD>(cs.style);
        auto* tree = new QTreeWidget(parent);
        m_tree = tree;
        // Root decoration, expansion and uniform row heights make the tree behave as a flat list.
        // RowHeight relies on every row having the height of row 0.
        tree->setRootIsDecorated(false);
        tree->setItemsExpandable(false);
        tree->setUniformRowHeights(true);
        tree->setAllColumnsShowFocus(true);
        tree->setColumnCount(0);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        // LVS_SINGLESEL maps to single selection; otherwise Ctrl and Shift extend the selection,
        // as in the system list.
        tree->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                       : QAbstractItemView::ExtendedSelection);
        tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tree->setHeader(NewFilledHeader(tree));
        tree->header()->setMinimumSectionSize(0);
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionsMovable(false);
        // LVS_NOSORTHEADER turns off clicking, so no sectionClicked signal is sent and no
        // LVN_COLUMNCLICK reaches the parent.
        tree->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
        if (style & LVS_NOCOLUMNHEADER) tree->setHeaderHidden(true);
        // A frame is drawn only when the window has WS_BORDER or WS_EX_CLIENTEDGE.
        if (!(style & WS_BORDER) && !(static_cast<DWORD>(cs.dwExStyle) & WS_EX_CLIENTEDGE)) tree->setFrameShape(QFrame::NoFrame);
        tree->setItemDelegate(new ListDelegate(tree, *this));
        // The filter lets eventFilter send the whole-control CDDS_PREPAINT stage before each
        // viewport paint.
        tree->viewport()->installEventFilter(this);
        // Selection, current-item and item-data changes made by the user all reach Sync, which
        // diffs them against m_states. Changes made inside a Guard are skipped here and reported
        // by the explicit Sync that follows the edit.
        QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { Sync(); });
        QObject::connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { Sync(); });
        QObject::connect(tree, &QTreeWidget::itemChanged, this, [this] { Sync(); });
        // A header click is passed on as LVN_COLUMNCLICK, with iItem -1 and the clicked logical
        // column in iSubItem.
        QObject::connect(tree->header(), &QHeaderView::sectionClicked, this, [this](int section) {
            NMLISTVIEW info;
            info.iItem = -1;
            info.iSubItem = section;
            NotifyParent(info.hdr, LVN_COLUMNCLICK);
        });
        Attach(tree, cs);
    }

    QWidget* FocusWidget() const override { return m_tree; }
    // Arrow keys and characters go to the list instead of being used for dialog navigation.
    UINT DialogCode(const MSG*) const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

    void FocusChanged(bool gained) override
    {
        NMHDR header;
        NotifyParent(header, gained ? NM_SETFOCUS : NM_KILLFOCUS);
    }

    // Custom-draw colours of an item (and sub-item) as the parent chooses
    // them; CLR_INVALID keeps the list's own.
    void ItemColors(int row, int column, COLORREF& text, COLORREF& back)
    {
        text = m_textColor;
        back = m_textBackColor;
        if (!(m_prepaint & CDRF_NOTIFYITEMDRAW) || m_inCustomDraw) return;
        QTreeWidgetItem* item = m_tree ? m_tree->topLevelItem(row) : nullptr;
        if (!item) return;
        m_inCustomDraw = true;
        NMLVCUSTOMDRAW draw;
        draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        // The parent receives the caller's item data, read from column 0 whatever column is being
        // painted.
        draw.nmcd.lItemlParam = item->data(0, kDataRole).toLongLong();
        draw.nmcd.hdc = DrawDc();
        draw.nmcd.uItemState = (item->isSelected() ? CDIS_SELECTED : 0u);
        draw.clrText = kDefaultColor;
        draw.clrTextBk = kDefaultColor;
        const LRESULT itemResult = NotifyParent(draw.nmcd.hdr, NM_CUSTOMDRAW);
        if (itemResult & CDRF_NOTIFYSUBITEMDRAW) {
            draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
            draw.iSubItem = column;
            NotifyParent(draw.nmcd.hdr, NM_CUSTOMDRAW);
        }
        m_inCustomDraw = false;
        if (draw.clrText != kDefaultColor) text = draw.clrText;
        if (draw.clrTextBk != kDefaultColor) back = draw.clrTextBk;
    }

    bool GridLines() const { return (m_exStyle & LVS_EX_GRIDLINES) != 0; }

    // Runs on every viewport paint and stores the parent's answer in m_prepaint, which ItemColors
    // then checks for each cell of that paint. Returning false lets the paint go on normally.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_tree && watched == m_tree->viewport() && event->type() == QEvent::Paint) {
            // The parent's whole-control stage comes first; it says whether
            // items are asked too.
            NMLVCUSTOMDRAW draw;
            draw.nmcd.dwDrawStage = CDDS_PREPAINT;
            draw.nmcd.hdc = DrawDc();
            m_prepaint = NotifyParent(draw.nmcd.hdr, NM_CUSTOMDRAW);
        }
        return false;
    }

    // Returns true when the message was handled here, with its answer in result; any other message
    // returns false and is left to the base class. The wParam is read as a signed index, so -1
    // keeps its meaning.
    bool ControlMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (!m_tree) return false;
        const int count = m_tree->topLevelItemCount();
        const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
        switch (message) {
        case LVM_INSERTCOLUMNW:
            result = InsertColumn(index, reinterpret_cast<const LVCOLUMNW*>(lParam));
            return true;
        case LVM_DELETECOLUMN:
            if (index < 0 || index >= m_tree->columnCount()) {
                result = FALSE;
                return true;
            }
            DeleteColumn(index);
            // m_formats is erased after the tree column is gone, keeping it index-parallel with
            // the columns.
            if (index < static_cast<int>(m_formats.size())) m_formats.erase(m_formats.begin() + index);
            result = TRUE;
            return true;
        case LVM_GETCOLUMNW:
            result = GetColumn(index, reinterpret_cast<LVCOLUMNW*>(lParam));
            return true;
        case LVM_SETCOLUMNW:
            result = SetColumn(index, reinterpret_cast<const LVCOLUMNW*>(lParam));
            return true;
        case LVM_GETCOLUMNWIDTH:
            result = index < 0 || index >= m_tree->columnCount() ? 0 : m_tree->header()->sectionSize(index);
            return true;
        case LVM_SETCOLUMNWIDTH:
            // The width is read as a signed SHORT, so the negative LVSCW_AUTOSIZE codes reach
            // SetColumnWidth intact.
            result = SetColumnWidth(index, static_cast<SHORT>(LOWORD(lParam)));
            return true;
        case LVM_SETCOLUMNORDERARRAY:
        case LVM_GETCOLUMNORDERARRAY:
            result = ColumnOrder(message == LVM_SETCOLUMNORDERARRAY, index, reinterpret_cast<int*>(lParam));
            return true;
        case LVM_GETHEADER:
            // The header window is made on first request and made again if the previous one has
            // been destroyed, so repeated calls share one handle while it lives.
            if (!m_headerWindow || !::IsWindow(m_headerWindow)) {
                m_headerWindow = platform::CreateAdoptedHeader(m_hwnd, m_tree->header());
            }
            result = m_headerWindow.ToLParam();
            return true;
        case LVM_INSERTITEMW:
            result = InsertItem(reinterpret_cast<const LVITEMW*>(lParam));
            return true;
        case LVM_DELETEITEM:
            result = DeleteItem(index);
            return true;
        case LVM_DELETEALLITEMS:
            result = DeleteAll();
            return true;
        case LVM_GETITEMCOUNT:
            result = count;
            return true;
        // The requested count is not used; rows exist only as they are inserted.
        case LVM_SETITEMCOUNT:
            result = TRUE;
            return true;
        case LVM_GETITEMW:
            result = GetItem(reinterpret_cast<LVITEMW*>(lParam));
            return true;
        case LVM_SETITEMW:
            result = SetItem(reinterpret_cast<const LVITEMW*>(lParam));
            return true;
        case LVM_SETITEMTEXTW: {
            auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            QTreeWidgetItem* row = m_tree->topLevelItem(index);
            // Fails for a missing row or a sub-item outside the current columns, and leaves the
            // text unchanged.
            if (!item || !row || item->iSubItem < 0 || item->iSubItem >= m_tree->columnCount()) {
                result = FALSE;
                return true;
            }
            row->setText(item->iSubItem, ToQString(item->pszText));
            result = TRUE;
            return true;
        }
        case LVM_GETITEMTEXTW: {
            auto* item = reinterpret_cast<LVITEMW*>(lParam);
            QTreeWidgetItem* row = m_tree->topLevelItem(index);
            // Nothing is written without a buffer of at least one character. A missing row or
            // negative sub-item gives an empty, terminated string and a result of 0.
            if (!item || !item->pszText || item->cchTextMax <= 0) {
                result = 0;
                return true;
            }
            const QString text = row && item->iSubItem >= 0 ? row->text(item->iSubItem) : QString();
            // Leaves room for the terminator: with cchTextMax 4 and the text "hello", n is 3 and
            // the buffer receives "hel".
            const int n = std::min<int>(static_cast<int>(text.size()), item->cchTextMax - 1);
            std::memcpy(item->pszText, text.utf16(), static_cast<std::size_t>(n) * sizeof(char16_t));
            item->pszText[n] = 0;
            result = n;
            return true;
        }
        case LVM_SETITEMSTATE: {
            auto* item = reinterpret_cast<const LVITEMW*>(lParam);
            if (!item) {
                result = FALSE;
                return true;
            }
            // Index -1 applies the state to every row. A single Sync after the loop reports all
            // resulting changes together.
            if (index == -1) {
                for (int row = 0; row < count; ++row) ApplyState(row, item->state, item->stateMask);
            } else if (index >= 0 && index < count) {
                ApplyState(index, item->state, item->stateMask);
            } else {
                result = FALSE;
                return true;
            }
            Sync();
            result = TRUE;
            return true;
        }
        case LVM_GETITEMSTATE:
            // lParam is the mask of state bits the caller wants; bits outside it read as 0.
            result = index >= 0 && index < count ? static_cast<LRESULT>(StateOf(index) & static_cast<UINT>(lParam)) : 0;
            return true;
        case LVM_GETNEXTITEM:
            result = NextItem(index, LOWORD(lParam));
            return true;
        case LVM_GETSELECTEDCOUNT:
            result = static_cast<LRESULT>(m_tree->selectedItems().size());
            return true;
        case LVM_GETSELECTIONMARK:
            result = m_mark;
            return true;
        // Returns the previous mark and stores the new one unchecked. A click updates the mark
        // too, and a deletion resets it to -1 when it falls past the last row.
        case LVM_SETSELECTIONMARK:
            result = m_mark;
            m_mark = static_cast<int>(lParam);
            return true;
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            result = m_exStyle;
            // A zero wParam means every bit may change. Otherwise only the masked bits are taken
            // from lParam: with an old style of bits A, a mask of B and a value of B, the new
            // style is A|B.
            const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
            SetExtendedStyle((m_exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask));
            return true;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            result = m_exStyle;
            return true;
        case LVM_SETIMAGELIST: {
            // Any image-list type other than LVSIL_STATE or LVSIL_NORMAL selects the small list.
            // The previous handle is returned, and icons are rebuilt from the new list.
            HIMAGELIST& slot = index == LVSIL_STATE ? m_stateImages : index == LVSIL_NORMAL ? m_normalImages : m_smallImages;
            result = slot.ToLParam();
            slot = HIMAGELIST::FromLParam(lParam);
            RefreshIcons();
            return true;
        }
        case LVM_GETIMAGELIST:
            result = (index == LVSIL_STATE ? m_stateImages : index == LVSIL_NORMAL ? m_normalImages : m_smallImages).ToLParam();
            return true;
        case LVM_ENSUREVISIBLE:
            if (QTreeWidgetItem* row = m_tree->topLevelItem(index)) m_tree->scrollToItem(row);
            result = TRUE;
            return true;
        case LVM_SCROLL:
            m_tree->horizontalScrollBar()->setValue(m_tree->horizontalScrollBar()->value() + index);
            // dx is applied to the horizontal bar as pixels, while dy is turned into rows for the
            // vertical bar: dy 48 with 16-pixel rows moves three rows. The max(1, ...) guards
            // against a zero row height.
            m_tree->verticalScrollBar()->setValue(m_tree->verticalScrollBar()->value() + static_cast<int>(lParam) / std::max(1, RowHeight()));
            result = TRUE;
            return true;
        case LVM_GETTOPINDEX: {
            // The row under the viewport's top-left pixel is the first visible one; an empty or
            // scrolled-off view gives 0.
            QTreeWidgetItem* top = m_tree->itemAt(QPoint(1, 1));
            result = top ? m_tree->indexOfTopLevelItem(top) : 0;
            return true;
        }
        case LVM_GETCOUNTPERPAGE:
            // Counts only whole rows: a 200-pixel viewport with 18-pixel rows gives 11.
            result = m_tree->viewport()->height() / std::max(1, RowHeight());
            return true;
        case LVM_GETITEMRECT:
            result = ItemRect(index, -1, reinterpret_cast<RECT*>(lParam));
            return true;
        case LVM_GETSUBITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            // For LVM_GETSUBITEMRECT the sub-item arrives in rect->top, as
            // CListCtrl::GetSubItemRect puts it there.
            result = rect ? ItemRect(index, rect->top, rect) : FALSE;
            return true;
        }
        case LVM_HITTEST:
        case LVM_SUBITEMHITTEST: {
            auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
            result = info ? HitTest(*info) : -1;
            return true;
        }
        case LVM_FINDITEMW:
            result = Find(index, reinterpret_cast<const LVFINDINFOW*>(lParam));
            return true;
        case LVM_SORTITEMS:
            result = Sort(reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam));
            return true;
        case LVM_SETBKCOLOR:
        case LVM_SETTEXTCOLOR:
        case LVM_SETTEXTBKCOLOR: {
            // Each message sets one colour. CLR_INVALID restores the default: ApplyPalette then
            // leaves that palette entry alone, and the getters report the system colour.
            COLORREF& slot = message == LVM_SETBKCOLOR ? m_backColor : message == LVM_SETTEXTCOLOR ? m_textColor : m_textBackColor;
            slot = static_cast<COLORREF>(lParam);
            ApplyPalette();
            result = TRUE;
            return true;
        }
        case LVM_GETBKCOLOR:
            // A colour left at CLR_INVALID is reported as the matching system colour, not as
            // CLR_INVALID.
            result = m_backColor == CLR_INVALID ? ::GetSysColor(COLOR_WINDOW) : m_backColor;
            return true;
        case LVM_GETTEXTCOLOR:
            result = m_textColor == CLR_INVALID ? ::GetSysColor(COLOR_WINDOWTEXT) : m_textColor;
            return true;
        case LVM_GETTEXTBKCOLOR:
            result = m_textBackColor == CLR_INVALID ? ::GetSysColor(COLOR_WINDOW) : m_textBackColor;
            return true;
        case LVM_REDRAWITEMS:
        case LVM_UPDATE:
            m_tree->viewport()->update();
            result = TRUE;
            return true;
        case LVM_GETSTRINGWIDTHW:
            result = m_tree->fontMetrics().horizontalAdvance(ToQString(reinterpret_cast<LPCWSTR>(lParam)));
            return true;
        // LVN_KEYDOWN is sent for every key, and NM_RETURN follows for Enter only if the parent's
        // handler did not destroy the window.
        case WM_KEYDOWN: {
            NMLVKEYDOWN info;
            info.wVKey = static_cast<WORD>(wParam);
            NotifyParent(info.hdr, LVN_KEYDOWN);
            if (wParam == VK_RETURN && ::IsWindow(m_hwnd)) {
                NMHDR header;
                NotifyParent(header, NM_RETURN);
            }
            MarkDefaultReached(message, wParam);
            return true;
        }
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONUP: {
            MarkDefaultReached(message, wParam);
            const QPoint client(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
            const QPoint inViewport = client - m_tree->viewport()->geometry().topLeft();
            // Clicks above the viewport, over the header, send no notification but still count as
            // handled.
            if (inViewport.y() < 0) return true;
            NMITEMACTIVATE info;
            QTreeWidgetItem* item = m_tree->itemAt(inViewport);
            info.iItem = item ? m_tree->indexOfTopLevelItem(item) : -1;
            // A click past the last column gives -1 from the header, which is clamped to sub-item
            // 0.
            info.iSubItem = std::max(0, m_tree->header()->logicalIndexAt(inViewport.x()));
            info.ptAction = POINT{client.x(), client.y()};
            if (item) info.lParam = item->data(0, kDataRole).toLongLong();
            // Only a left-button release on a row moves the selection mark; right clicks and
            // double clicks leave it.
            if (message == WM_LBUTTONUP && info.iItem >= 0) m_mark = info.iItem;
            NotifyParent(info.hdr, message == WM_LBUTTONUP ? NM_CLICK : message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RCLICK);
            return true;
        }
        default:
            return false;
        }
    }

private:
    friend class ListDelegate;

    // One memory DC per thread, made on first use and shared by every list on that thread.
    HDC DrawDc()
    {
        // Custom draw hands out a DC; what the parent draws into it is not
        // shown (only the colours it chooses are).
        thread_local HDC dc = ::CreateCompatibleDC(HDC());
        return dc;
    }

    // Uses row 0's on-screen height when it is positive; otherwise it falls back to the font
    // height plus 4, or to 16 when the tree has been destroyed.
    int RowHeight() const
    {
        if (m_tree && m_tree->topLevelItemCount() > 0) {
            const int h = m_tree->visualItemRect(m_tree->topLevelItem(0)).height();
            if (h > 0) return h;
        }
        return m_tree ? m_tree->fontMetrics().height() + 4 : 16;
    }

    // Maps the column's LVCFMT justification to a Qt alignment. Columns with no stored format
    // count as LVCFMT_LEFT.
    Qt::Alignment AlignmentOf(int column) const
    {
        const int fmt = column >= 0 && column < static_cast<int>(m_formats.size()) ? m_formats[column] : LVCFMT_LEFT;
        // The first column is always left-aligned, as the system's.
        if (column == 0) return Qt::AlignLeft | Qt::AlignVCenter;
        const int justify = fmt & LVCFMT_JUSTIFYMASK;
        return (justify == LVCFMT_RIGHT ? Qt::AlignRight : justify == LVCFMT_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) |
               Qt::AlignVCenter;
    }

    // The position is clamped into 0..columnCount, so any index past the end appends. With no
    // columns yet, the first column is made by setting the column count instead of inserting into
    // the model. The format is inserted into m_formats at the same position, and every existing
    // row gets the new column's alignment. Returns the position actually used.
    int InsertColumn(int at, const LVCOLUMNW* column)
    {
        if (!column) return -1;
        const int columns = m_tree->columnCount();
        at = std::clamp(at, 0, columns);
        if (columns == 0) {
            m_tree->setColumnCount(1);
        } else {
            m_tree->model()->insertColumn(at);
        }
        m_formats.insert(m_formats.begin() + at, (column->mask & LVCF_FMT) ? column->fmt : LVCFMT_LEFT);
        QTreeWidgetItem* header = m_tree->headerItem();
        header->setText(at, (column->mask & LVCF_TEXT) ? ToQString(column->pszText) : QString());
        header->setTextAlignment(at, AlignmentOf(at));
        m_tree->header()->resizeSection(at, (column->mask & LVCF_WIDTH) ? std::max(0, column->cx) : kDefaultColumnWidth);
        for (int row = 0; row < m_tree->topLevelItemCount(); ++row) m_tree->topLevelItem(row)->setTextAlignment(at, AlignmentOf(at));
        return at;
    }

    // The tree's own model cannot take a column out: the later columns move
    // one place to the left (texts, images, alignment, colours, widths) and
    // the last one goes.
    void DeleteColumn(int index)
    {
        const int columns = m_tree->columnCount();
        // Returns at once if the model did take the column out, so the manual shift below runs
        // only when the column count is unchanged.
        if (m_tree->model()->removeColumn(index) || m_tree->columnCount() < columns) return;
        // Data is copied role by role from each column to the one before it, on the header item as
        // well as on every row, so headings move with their cells.
        static constexpr int kRoles[] = {Qt::DisplayRole,    Qt::DecorationRole, Qt::TextAlignmentRole,
                                         Qt::ForegroundRole, Qt::BackgroundRole, Qt::UserRole};
        auto shift = [&](QTreeWidgetItem* item) {
            for (int c = index; c + 1 < columns; ++c)
                for (int role : kRoles) item->setData(c, role, item->data(c + 1, role));
        };
        shift(m_tree->headerItem());
        for (int row = 0; row < m_tree->topLevelItemCount(); ++row) shift(m_tree->topLevelItem(row));
        // Widths move left one place in the same way, before the last column is dropped.
        for (int c = index; c + 1 < columns; ++c) m_tree->header()->resizeSection(c, m_tree->header()->sectionSize(c + 1));
        m_tree->setColumnCount(columns - 1);
    }

    // Fills only the fields named in the mask. Text is truncated to cchTextMax - 1 characters and
    // terminated. LVCF_ORDER reports the column's visual position in the header, which can differ
    // from its index once columns are moved.
    BOOL GetColumn(int index, LVCOLUMNW* column) const
    {
        if (!column || index < 0 || index >= m_tree->columnCount()) return FALSE;
        if (column->mask & LVCF_FMT) column->fmt = index < static_cast<int>(m_formats.size()) ? m_formats[index] : 0;
        if (column->mask & LVCF_WIDTH) column->cx = m_tree->header()->sectionSize(index);
        if ((column->mask & LVCF_TEXT) && column->pszText && column->cchTextMax > 0) {
            const QString text = m_tree->headerItem()->text(index);
            const int n = std::min<int>(static_cast<int>(text.size()), column->cchTextMax - 1);
            std::memcpy(column->pszText, text.utf16(), static_cast<std::size_t>(n) * sizeof(char16_t));
            column->pszText[n] = 0;
        }
        if (column->mask & LVCF_SUBITEM) column->iSubItem = index;
        if (column->mask & LVCF_ORDER) column->iOrder = m_tree->header()->visualIndex(index);
        return TRUE;
    }

    // A new format is re-aligned on the header and on every row of that column. LVCF_ORDER moves
    // the column from its current visual position to iOrder, clamped into the valid range.
    BOOL SetColumn(int index, const LVCOLUMNW* column)
    {
        if (!column || index < 0 || index >= m_tree->columnCount()) return FALSE;
        if (column->mask & LVCF_FMT) {
            m_formats[static_cast<std::size_t>(index)] = column->fmt;
            m_tree->headerItem()->setTextAlignment(index, AlignmentOf(index));
            for (int row = 0; row < m_tree->topLevelItemCount(); ++row) {
                m_tree->topLevelItem(row)->setTextAlignment(index, AlignmentOf(index));
            }
        }
        if (column->mask & LVCF_TEXT) m_tree->headerItem()->setText(index, ToQString(column->pszText));
        if (column->mask & LVCF_WIDTH) m_tree->header()->resizeSection(index, std::max(0, column->cx));
        if (column->mask & LVCF_ORDER) {
            m_tree->header()->moveSection(m_tree->header()->visualIndex(index),
                                          std::clamp(column->iOrder, 0, m_tree->columnCount() - 1));
        }
        return TRUE;
    }

    BOOL SetColumnWidth(int index, int cx)
    {
        if (index < 0 || index >= m_tree->columnCount()) return FALSE;
        // Auto-size takes the widest cell text in the column, measured in the tree's font; the
        // header variant also counts the heading plus 8. Either way 12 is added: rows up to 80
        // pixels and a 90-pixel heading give max(80, 98) + 12 = 110.
        if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
            int width = 0;
            const QFontMetrics metrics = m_tree->fontMetrics();
            for (int row = 0; row < m_tree->topLevelItemCount(); ++row) {
                width = std::max(width, metrics.horizontalAdvance(m_tree->topLevelItem(row)->text(index)));
            }
            if (cx == LVSCW_AUTOSIZE_USEHEADER) {
                width = std::max(width, metrics.horizontalAdvance(m_tree->headerItem()->text(index)) + 8);
            }
            cx = width + 12;
        }
        m_tree->header()->resizeSection(index, std::max(0, cx));
        return TRUE;
    }

    // The count must equal the header's column count exactly, otherwise nothing is read or
    // changed.
    BOOL ColumnOrder(bool set, int count, int* order)
    {
        QHeaderView* header = m_tree->header();
        if (!order || count != header->count()) return FALSE;
        if (!set) {
            for (int v = 0; v < count; ++v) order[v] = header->logicalIndex(v);
            return TRUE;
        }
        // Every entry is checked before any section moves, so an out-of-range value leaves the
        // order untouched.
        for (int v = 0; v < count; ++v) {
            if (order[v] < 0 || order[v] >= count) return FALSE;
        }
        // Fills visual slots from the left: for {2,0,1}, column 2 moves to slot 0, after which
        // column 0 already sits at slot 1 and column 1 at slot 2.
        for (int v = 0; v < count; ++v) header->moveSection(header->visualIndex(order[v]), v);
        return TRUE;
    }

    // Every new row is selectable and enabled, carries item data 0, and is aligned per column.
    // With LVS_EX_CHECKBOXES it starts unchecked, which StateOfItem reports as state image 1.
    QTreeWidgetItem* NewItem()
    {
        auto* item = new QTreeWidgetItem;
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | ((m_exStyle & LVS_EX_CHECKBOXES) ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
        if (m_exStyle & LVS_EX_CHECKBOXES) item->setCheckState(0, Qt::Unchecked);
        item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(0));
        for (int c = 0; c < m_tree->columnCount(); ++c) item->setTextAlignment(c, AlignmentOf(c));
        return item;
    }

    // Only iSubItem 0 can be inserted. The index is clamped, so any index past the end appends.
    int InsertItem(const LVITEMW* info)
    {
        if (!info || info->iSubItem != 0) return -1;
        const int count = m_tree->topLevelItemCount();
        int at = std::clamp(info->iItem, 0, count);
        const QString text = (info->mask & LVIF_TEXT) ? ToQString(info->pszText) : QString();
        const DWORD style = Style();
        // In a sorted list the requested index is ignored. The row goes before the first existing
        // text that compares above it (ascending) or below it (descending), ignoring case.
        // Inserting "b" into "a","c" ascending stops at index 1; equal texts go after those
        // already there.
        if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
            const bool ascending = (style & LVS_SORTASCENDING) != 0;
            at = 0;
            while (at < count) {
                const int cmp = QString::compare(m_tree->topLevelItem(at)->text(0), text, Qt::CaseInsensitive);
                if (ascending ? cmp > 0 : cmp < 0) break;
                ++at;
            }
        }
        QTreeWidgetItem* item = NewItem();
        if (m_tree->columnCount() == 0) m_tree->setColumnCount(1);
        item->setText(0, text);
        if (info->mask & LVIF_PARAM) item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(info->lParam));
        if (info->mask & LVIF_IMAGE) item->setData(0, kImageRole, info->iImage);
        {
            // The row and its m_states entry are added together under the guard, with the entry
            // set to the row's current state, so the insertion alone is never reported as an
            // LVN_ITEMCHANGED.
            Guard guard(m_syncing);
            m_tree->insertTopLevelItem(at, item);
            m_states.insert(m_states.begin() + at, StateOfItem(item));
        }
        SetIcons(item);
        // A state given in the LVITEM is applied after insertion; the Sync below reports it as a
        // change of the new row.
        if (info->mask & LVIF_STATE) ApplyState(at, info->state, info->stateMask);
        NMLISTVIEW notify;
        notify.iItem = at;
        notify.lParam = item->data(0, kDataRole).toLongLong();
        NotifyParent(notify.hdr, LVN_INSERTITEM);
        Sync();
        return at;
    }

    BOOL DeleteItem(int index)
    {
        QTreeWidgetItem* item = m_tree->topLevelItem(index);
        if (!item) return FALSE;
        NMLISTVIEW notify;
        notify.iItem = index;
        notify.lParam = item->data(0, kDataRole).toLongLong();
        // The parent is told before the row goes. Its handler may destroy the window or change the
        // list, so both are checked and the row is fetched again before removal.
        NotifyParent(notify.hdr, LVN_DELETEITEM);
        if (!::IsWindow(m_hwnd) || !m_tree) return FALSE;
        item = m_tree->topLevelItem(index);
        if (!item) return FALSE;
        {
            Guard guard(m_syncing);
            delete m_tree->takeTopLevelItem(index);
            if (index < static_cast<int>(m_states.size())) m_states.erase(m_states.begin() + index);
        }
        // The mark is cleared only when it now lies past the last row; a mark below the deleted
        // row is not shifted.
        if (m_mark >= m_tree->topLevelItemCount()) m_mark = -1;
        Sync();
        return TRUE;
    }

    BOOL DeleteAll()
    {
        NMLISTVIEW notify;
        notify.iItem = -1;
        // A non-zero answer spares the item-by-item notifications.
        const bool each = NotifyParent(notify.hdr, LVN_DELETEALLITEMS) == 0;
        if (!::IsWindow(m_hwnd) || !m_tree) return FALSE;
        if (each) {
            for (int row = 0; row < m_tree->topLevelItemCount(); ++row) {
                NMLISTVIEW one;
                one.iItem = row;
                one.lParam = m_tree->topLevelItem(row)->data(0, kDataRole).toLongLong();
                NotifyParent(one.hdr, LVN_DELETEITEM);
                // Stops without clearing if the parent destroyed the window during a notification.
                if (!::IsWindow(m_hwnd) || !m_tree) return FALSE;
            }
        }
        // The guard and the cleared m_states keep the removal from being reported as
        // LVN_ITEMCHANGED for each row.
        Guard guard(m_syncing);
        m_tree->clear();
        m_states.clear();
        m_mark = -1;
        return TRUE;
    }

    BOOL GetItem(LVITEMW* info) const
    {
        if (!info) return FALSE;
        QTreeWidgetItem* item = m_tree->topLevelItem(info->iItem);
        // With no columns, sub-item 0 is still accepted, since InsertItem ensures at least one
        // column.
        if (!item || info->iSubItem < 0 || info->iSubItem >= std::max(1, m_tree->columnCount())) return FALSE;
        if ((info->mask & LVIF_TEXT) && info->pszText && info->cchTextMax > 0) {
            const QString text = item->text(info->iSubItem);
            const int n = std::min<int>(static_cast<int>(text.size()), info->cchTextMax - 1);
            std::memcpy(info->pszText, text.utf16(), static_cast<std::size_t>(n) * sizeof(char16_t));
            info->pszText[n] = 0;
        }
        if (info->mask & LVIF_PARAM) info->lParam = static_cast<LPARAM>(item->data(0, kDataRole).toLongLong());
        if (info->mask & LVIF_IMAGE) {
            // The image is read per sub-item; a cell with no stored index reports -1.
            const QVariant image = item->data(info->iSubItem, kImageRole);
            info->iImage = image.isValid() ? image.toInt() : -1;
        }
        // Only state bits named in stateMask are returned, taken from the live tree, not from
        // m_states.
        if (info->mask & LVIF_STATE) info->state = StateOf(info->iItem) & info->stateMask;
        return TRUE;
    }

    // Text and image apply to the given sub-item, while item data always goes to column 0. Image
    // changes rebuild the row's icons, and a state change is reported at once through Sync.
    BOOL SetItem(const LVITEMW* info)
    {
        if (!info) return FALSE;
        QTreeWidgetItem* item = m_tree->topLevelItem(info->iItem);
        if (!item || info->iSubItem < 0 || info->iSubItem >= std::max(1, m_tree->columnCount())) return FALSE;
        if (info->mask & LVIF_TEXT) item->setText(info->iSubItem, ToQString(info->pszText));
        if (info->mask & LVIF_PARAM) item->setData(0, kDataRole, QVariant::fromValue<qlonglong>(info->lParam));
        if (info->mask & LVIF_IMAGE) {
            item->setData(info->iSubItem, kImageRole, info->iImage);
            SetIcons(item);
        }
        if (info->mask & LVIF_STATE) {
            ApplyState(info->iItem, info->state, info->stateMask);
            Sync();
        }
        return TRUE;
    }

    // Builds the list-view state from the tree: selection, current item and a state-image index in
    // the bits that INDEXTOSTATEIMAGEMASK fills. With check boxes, checked gives index 2 and
    // anything else index 1. Without them, the stored index is cut to its low four bits.
    UINT StateOfItem(QTreeWidgetItem* item) const
    {
        UINT state = 0;
        if (item->isSelected()) state |= LVIS_SELECTED;
        if (m_tree->currentItem() == item) state |= LVIS_FOCUSED;
        if (m_exStyle & LVS_EX_CHECKBOXES) {
            state |= INDEXTOSTATEIMAGEMASK(item->checkState(0) == Qt::Checked ? 2 : 1);
        } else {
            state |= INDEXTOSTATEIMAGEMASK(static_cast<UINT>(item->data(0, kStateImageRole).toInt()) & 0xF);
        }
        return state;
    }

    UINT StateOf(int row) const
    {
        QTreeWidgetItem* item = m_tree->topLevelItem(row);
        return item ? StateOfItem(item) : 0;
    }

    // Applies only the bits named in mask. Focus moves with NoUpdate, so it never changes the
    // selection, and clearing focus takes effect only when this row holds it. With check boxes, a
    // state image of 2 checks the row and any other value unchecks it.
    void ApplyState(int row, UINT state, UINT mask)
    {
        QTreeWidgetItem* item = m_tree->topLevelItem(row);
        if (!item) return;
        Guard guard(m_syncing);
        if (mask & LVIS_SELECTED) item->setSelected((state & LVIS_SELECTED) != 0);
        if (mask & LVIS_FOCUSED) {
            if (state & LVIS_FOCUSED) {
                m_tree->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            } else if (m_tree->currentItem() == item) {
                m_tree->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
            }
        }
        if (mask & LVIS_STATEIMAGEMASK) {
            const UINT image = (state & LVIS_STATEIMAGEMASK) >> 12;
            if (m_exStyle & LVS_EX_CHECKBOXES) {
                item->setCheckState(0, image == 2 ? Qt::Checked : Qt::Unchecked);
            } else {
                item->setData(0, kStateImageRole, static_cast<int>(image));
            }
        }
    }

    // Tells LVN_ITEMCHANGED for every item whose state moved since last time.
    void Sync()
    {
        // Returns at once when called from inside a Guard, including the Qt signals fired by its
        // own edits. m_states is resized first so that rows added without an entry start at state
        // 0.
        if (m_syncing || !m_tree) return;
        Guard guard(m_syncing);
        const int count = m_tree->topLevelItemCount();
        m_states.resize(static_cast<std::size_t>(count), 0);
        std::vector<std::pair<int, std::pair<UINT, UINT>>> changes;
        for (int row = 0; row < count; ++row) {
            const UINT now = StateOf(row);
            if (now != m_states[static_cast<std::size_t>(row)]) {
                changes.push_back({row, {m_states[static_cast<std::size_t>(row)], now}});
                m_states[static_cast<std::size_t>(row)] = now;
            }
        }
        // Items that lose a state come before those that gain it.
        std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) {
            const bool aLoses = (a.second.first & ~a.second.second) != 0;
            const bool bLoses = (b.second.first & ~b.second.second) != 0;
            return aLoses && !bLoses;
        });
        for (const auto& [row, states] : changes) {
            // A parent handler may destroy the window; the remaining notifications are then
            // dropped, though m_states already holds the new states.
            if (!::IsWindow(m_hwnd) || !m_tree) return;
            NMLISTVIEW notify;
            notify.iItem = row;
            notify.uOldState = states.first;
            notify.uNewState = states.second;
            notify.uChanged = LVIF_STATE;
            if (QTreeWidgetItem* item = m_tree->topLevelItem(row)) notify.lParam = item->data(0, kDataRole).toLongLong();
            NotifyParent(notify.hdr, LVN_ITEMCHANGED);
        }
    }

    // LVNI_ABOVE searches upward from the row before start. Otherwise the search runs downward
    // from the row after start, or from row 0 when start is negative. Returns -1 when no row
    // matches.
    int NextItem(int start, UINT flags) const
    {
        const int count = m_tree->topLevelItemCount();
        if (flags & LVNI_ABOVE) {
            for (int row = start - 1; row >= 0; --row)
                if (Matches(row, flags)) return row;
            return -1;
        }
        for (int row = start < 0 ? 0 : start + 1; row < count; ++row)
            if (Matches(row, flags)) return row;
        return -1;
    }

    // Only LVNI_SELECTED and LVNI_FOCUSED narrow the match; with neither set, every row matches.
    bool Matches(int row, UINT flags) const
    {
        const UINT state = StateOf(row);
        if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) return false;
        if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) return false;
        return true;
    }

    void SetExtendedStyle(DWORD style)
    {
        const DWORD changed = style ^ m_exStyle;
        m_exStyle = style;
        // Switching check boxes on or off resets every row to unchecked, or removes its check
        // data. The Sync at the end reports the resulting state-image changes.
        if (changed & LVS_EX_CHECKBOXES) {
            Guard guard(m_syncing);
            for (int row = 0; row < m_tree->topLevelItemCount(); ++row) {
                QTreeWidgetItem* item = m_tree->topLevelItem(row);
                if (style & LVS_EX_CHECKBOXES) {
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(0, Qt::Unchecked);
                } else {
                    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
                    item->setData(0, Qt::CheckStateRole, QVariant());
                }
            }
        }
        if (changed & LVS_EX_HEADERDRAGDROP) m_tree->header()->setSectionsMovable((style & LVS_EX_HEADERDRAGDROP) != 0);
        m_tree->viewport()->update();
        Sync();
    }

    void SetIcons(QTreeWidgetItem* item)
    {
        // Icons come only from the small image list. Sub-items get one only with
        // LVS_EX_SUBITEMIMAGES, and a cell with no index, or an index the list cannot supply, is
        // left blank.
        for (int c = 0; c < std::max(1, m_tree->columnCount()); ++c) {
            const QVariant index = item->data(c, kImageRole);
            const bool wanted = c == 0 || (m_exStyle & LVS_EX_SUBITEMIMAGES);
            if (!index.isValid() || !wanted || !m_smallImages) {
                item->setIcon(c, QIcon());
                continue;
            }
            const QImage image = ImageFromImageList(m_smallImages, index.toInt());
            item->setIcon(c, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
        }
    }

    void RefreshIcons()
    {
        for (int row = 0; row < m_tree->topLevelItemCount(); ++row) SetIcons(m_tree->topLevelItem(row));
        int cx = 0;
        int cy = 0;
        // The tree's icon size follows the small list's image size whenever that list reports one.
        if (m_smallImages && ImageList_GetIconSize(m_smallImages, &cx, &cy)) m_tree->setIconSize(QSize(cx, cy));
    }

    // Only the background and text colours go into the palette. The text background colour is used
    // by ItemColors when cells are painted.
    void ApplyPalette()
    {
        QPalette palette = m_tree->palette();
        if (m_backColor != CLR_INVALID) palette.setColor(QPalette::Base, ToQColor(m_backColor));
        if (m_textColor != CLR_INVALID) palette.setColor(QPalette::Text, ToQColor(m_textColor));
        m_tree->setPalette(palette);
        m_tree->viewport()->update();
    }

    QPoint Offset() const { return m_tree->viewport()->geometry().topLeft(); }

    // A part of the first cell of a row (check box, image, text) in the
    // viewport, as the style lays it out.
    QRect PartRect(int row, QStyle::SubElement part) const
    {
        const QModelIndex index = m_tree->model()->index(row, 0);
        QStyleOptionViewItem option;
        option.initFrom(m_tree);
        option.rect = m_tree->visualRect(index);
        option.decorationSize = m_tree->iconSize();
        option.features = QStyleOptionViewItem::HasDisplay;
        if (index.data(Qt::CheckStateRole).isValid()) {
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            option.checkState = index.data(Qt::CheckStateRole).value<Qt::CheckState>();
        }
        if (!index.data(Qt::DecorationRole).value<QIcon>().isNull()) option.features |= QStyleOptionViewItem::HasDecoration;
        option.text = index.data(Qt::DisplayRole).toString();
        const QRect r = m_tree->style()->subElementRect(part, &option, m_tree);
        if (r.isValid()) return r;
        // No such part: an empty rectangle at the cell's left.
        return QRect(option.rect.topLeft(), QSize(0, option.rect.height()));
    }

    // Results are in client coordinates: the viewport rectangle is shifted by the viewport's
    // offset, for example by the header height. For a whole row the LVIR code comes in through
    // rect->left; LVIR_LABEL and LVIR_ICON narrow the rectangle to those parts of the first cell,
    // and any other code keeps the full row. RECT right and bottom are exclusive, hence left +
    // width.
    BOOL ItemRect(int row, int subItem, RECT* rect) const
    {
        QTreeWidgetItem* item = m_tree->topLevelItem(row);
        if (!rect || !item) return FALSE;
        const QPoint offset = m_tree->viewport()->geometry().topLeft();
        QRect r;
        if (subItem < 0) {
            r = m_tree->visualItemRect(item);
            const int code = rect->left;
            if (code == LVIR_LABEL) r = PartRect(row, QStyle::SE_ItemViewItemText);
            if (code == LVIR_ICON) r = PartRect(row, QStyle::SE_ItemViewItemDecoration);
        } else {
            r = m_tree->visualRect(m_tree->model()->index(row, subItem));
        }
        r.translate(offset);
        *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        return TRUE;
    }

    // Items, sub-items and flags are all filled in. A point over a row counts as on its label
    // unless, in column 0, it falls in the check indicator (state icon) or the decoration (icon).
    // A point above the viewport gives LVHT_ABOVE with no item.
    int HitTest(LVHITTESTINFO& info) const
    {
        const QPoint inViewport = QPoint(info.pt.x, info.pt.y) - m_tree->viewport()->geometry().topLeft();
        QTreeWidgetItem* item = inViewport.y() >= 0 ? m_tree->itemAt(inViewport) : nullptr;
        info.iItem = item ? m_tree->indexOfTopLevelItem(item) : -1;
        info.iSubItem = item ? std::max(0, m_tree->header()->logicalIndexAt(inViewport.x())) : 0;
        info.flags = item ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
        if (item && info.iSubItem == 0) {
            const QPoint at(info.pt.x, info.pt.y);
            if (PartRect(info.iItem, QStyle::SE_ItemViewItemCheckIndicator).translated(Offset()).contains(at)) {
                info.flags = LVHT_ONITEMSTATEICON;
            } else if (PartRect(info.iItem, QStyle::SE_ItemViewItemDecoration).translated(Offset()).contains(at)) {
                info.flags = LVHT_ONITEMICON;
            }
        }
        if (inViewport.y() < 0) info.flags = LVHT_ABOVE;
        return info.iItem;
    }

    // The search starts after start, so -1 searches from row 0. LVFI_PARAM takes precedence over
    // text, and text matches ignore case, with LVFI_PARTIAL matching on a prefix. With LVFI_WRAP,
    // start 5 and 10 rows, rows 6 to 9 are tried first and then rows 0 to 5.
    int Find(int start, const LVFINDINFOW* find) const
    {
        if (!find) return -1;
        const int count = m_tree->topLevelItemCount();
        const QString text = ToQString(find->psz);
        auto matches = [&](int row) {
            QTreeWidgetItem* item = m_tree->topLevelItem(row);
            if (find->flags & LVFI_PARAM) return item->data(0, kDataRole).toLongLong() == static_cast<qlonglong>(find->lParam);
            if (find->flags & (LVFI_STRING | LVFI_PARTIAL)) {
                return (find->flags & LVFI_PARTIAL) ? item->text(0).startsWith(text, Qt::CaseInsensitive)
                                                    : QString::compare(item->text(0), text, Qt::CaseInsensitive) == 0;
            }
            return false;
        };
        for (int row = start + 1; row < count; ++row)
            if (matches(row)) return row;
        if (find->flags & LVFI_WRAP) {
            for (int row = 0; row <= std::min(start, count - 1); ++row)
                if (matches(row)) return row;
        }
        return -1;
    }

    // The guard holds back Sync for the whole sort. Rows are taken out in reverse order so the
    // remaining indices stay valid, ordered by the caller's compare on their item data, with a
    // negative result putting a first, and added back. Selection and current item are then
    // restored from the saved flags.
    BOOL Sort(PFNLVCOMPARE compare, LPARAM data)
    {
        if (!compare) return FALSE;
        Guard guard(m_syncing);
        const int count = m_tree->topLevelItemCount();
        struct Row {
            QTreeWidgetItem* item;
            bool selected;
            bool current;
        };
        std::vector<Row> rows;
        QTreeWidgetItem* current = m_tree->currentItem();
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem* item = m_tree->topLevelItem(i);
            rows.push_back({item, item->isSelected(), item == current});
        }
        for (int i = count - 1; i >= 0; --i) m_tree->takeTopLevelItem(i);
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            return compare(static_cast<LPARAM>(a.item->data(0, kDataRole).toLongLong()),
                           static_cast<LPARAM>(b.item->data(0, kDataRole).toLongLong()), data) < 0;
        });
        for (const Row& r : rows) m_tree->addTopLevelItem(r.item);
        for (const Row& r : rows) {
            r.item->setSelected(r.selected);
            if (r.current) m_tree->setCurrentItem(r.item, 0, QItemSelectionModel::NoUpdate);
        }
        // The states moved with their items: no change to tell.
        m_states.clear();
        for (int i = 0; i < count; ++i) m_states.push_back(StateOf(i));
        return TRUE;
    }

    // Sets the flag for its lifetime and then restores the earlier value, so nested guards keep it
    // set until the outermost one ends.
    struct Guard {
        explicit Guard(bool& flag) : m_flag(flag), m_saved(flag) { flag = true; }
        ~Guard() { m_flag = m_saved; }
        bool& m_flag;
        bool m_saved;
    };

    QPointer<QTreeWidget> m_tree;
    // One LVCFMT value per column, index-parallel with the tree's columns.
    std::vector<int> m_formats;
    // The state last reported for each row; Sync compares live states against it to decide which
    // LVN_ITEMCHANGED notifications to send.
    std::vector<UINT> m_states;
    DWORD m_exStyle = 0;
    HIMAGELIST m_smallImages;
    HIMAGELIST m_normalImages;
    HIMAGELIST m_stateImages;
    HWND m_headerWindow;
    COLORREF m_backColor = CLR_INVALID;
    COLORREF m_textColor = CLR_INVALID;
    COLORREF m_textBackColor = CLR_INVALID;
    // The parent's answer to the latest CDDS_PREPAINT; ItemColors asks about items only when it
    // includes CDRF_NOTIFYITEMDRAW.
    LRESULT m_prepaint = 0;
    bool m_inCustomDraw = false;
    bool m_syncing = false;
    // The selection mark, -1 when there is none.
    int m_mark = -1;
};

void ListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    COLORREF text = CLR_INVALID;
    COLORREF back = CLR_INVALID;
    m_peer.ItemColors(index.row(), index.column(), text, back);
    QStyleOptionViewItem o = option;
    const bool selected = (o.state & QStyle::State_Selected) != 0;
    // Selected cells keep the style's highlight; the parent's colours apply only to unselected
    // ones.
    if (!selected && back != CLR_INVALID) painter->fillRect(o.rect, ToQColor(back));
    if (!selected && text != CLR_INVALID) o.palette.setColor(QPalette::Text, ToQColor(text));
    QStyledItemDelegate::paint(painter, o, index);
    // Grid lines are drawn on each cell's right and bottom edge, so neighbouring cells together
    // form the grid.
    if (m_peer.GridLines()) {
        painter->save();
        painter->setPen(ToQColor(::GetSysColor(COLOR_3DLIGHT)));
        painter->drawLine(o.rect.topRight(), o.rect.bottomRight());
        painter->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
        painter->restore();
    }
}

// Builds the peer for one list-view window; the tree is parented to the given widget.
std::unique_ptr<WidgetPeer> MakeList(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent)
{
    return std::make_unique<ListPeer>(hwnd, cs, parent);
}

// Runs during static initialisation of this file, passing MakeList as the factory for the
// WC_LISTVIEW class.
const bool kRegistered = RegisterWindowClass(WC_LISTVIEW, &MakeList, &NewStandIn<CListCtrl>);

}  // namespace

}  // namespace platform::ui
