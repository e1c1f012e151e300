/*
 * Draws a GridModel's cells, scroll bars, in-place line editor and drop-down list, and turns
 * keyboard, mouse and input-method input into moves, selections and edits; GridPeer binds the view
 * to a window handle so that its parent window gets notifications. Every setter changes the model
 * and then calls Relayout, which keeps the current cell and selection on data cells, recomputes
 * the scroll bars and moves the editor. Each notification goes through Send, which returns false
 * when the handler destroyed the view, its peer link or its window, so callers stop touching
 * members at once. An edit is either Text (the line editor, whose every change is copied into the
 * cell) or List (the popup); EndEdit commits or restores the text saved when the edit began.
 * m_moveSerial counts entries to cells, so a handler that moves the current cell during a
 * notification overrides the move in progress.
 */
#include "platform/ui/GridView.h"

#include "platform/core/Time.h"
#include "platform/ui/ApplicationStyle.h"
#include "platform/ui/InputRouting.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

namespace platform::ui {

namespace {

// Half-width in pixels of the zone around a column's right edge, within the fixed header rows,
// where a press starts a column resize (see ResizeColumnAt).
constexpr int kResizeGrip = 3;
// Width of the drop-down button drawn at the right end of the current cell when that cell has a
// list.
constexpr int kListButtonWidth = 14;
// The popup list is sized to show at most this many items; with more items, a scroll bar's width
// is added to it.
constexpr int kListRowsShown = 10;
// Rows scrolled for each wheel notch of 120 units.
constexpr int kWheelRows = 3;

// Converts a COLORREF to an opaque QColor from its red, green and blue bytes.
QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Maps a Qt mouse button to its GMB_ code; any other button gives 0, which is also the code sent
// for plain moves.
int ButtonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return GMB_LEFT;
    case Qt::RightButton: return GMB_RIGHT;
    case Qt::MiddleButton: return GMB_MIDDLE;
    default: return 0;
    }
}

// Combines Shift, Ctrl and Alt into GMS_ flags; other modifiers are not reported.
int ShiftCode(Qt::KeyboardModifiers mods)
{
    int shift = 0;
    if (mods & Qt::ShiftModifier) shift |= GMS_SHIFT;
    if (mods & Qt::ControlModifier) shift |= GMS_CTRL;
    if (mods & Qt::AltModifier) shift |= GMS_ALT;
    return shift;
}

// A typed character that goes through the filter: printable ones and backspace.
bool IsFilteredChar(char16_t ch) { return ch == 8 || (ch >= 0x20 && ch != 0x7F); }

// The toolkit hands a fill, a line or a picture of 96 rows or more to its
// thread pool and waits for it; on a busy machine that wait is the other
// programs' turns. The grid's tall fills are drawn in bands of fewer rows,
// each clipped to its band: the same pixels, drawn here.
constexpr int kBandRows = 64;

// Calls draw once per band of kBandRows rows covering area. Example: an area from y 0 to 149 is
// drawn as bands at 0, 64 and 128, of 64, 64 and 22 rows; save and restore keep draw's pen and
// clip changes inside its band.
template <class Draw>
void InBands(QPainter& p, const QRect& area, Draw draw)
{
    for (int top = area.top(); top <= area.bottom(); top += kBandRows) {
        p.save();
        // IntersectClip keeps whatever clip the caller already set, so a band never paints outside
        // the dirty area.
        p.setClipRect(QRect(area.left(), top, area.width(), std::min(kBandRows, area.bottom() + 1 - top)),
                      Qt::IntersectClip);
        draw();
        p.restore();
    }
}

// The grid's scroll bars are drawn by the application's style, a band of
// rows at a time (see InBands): a vertical bar of a tall grid is a groove and
// edges of 96 rows or more. A style may set its own clip, so each band is
// drawn whole into a picture of its own rows, which clips it, and copied. A
// bar keeps its pictures while what the style is told of it stays the same:
// filling a grid repaints its bars as they were.
class BandedScrollBarStyle final : public QProxyStyle {
public:
    explicit BandedScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        // The device pixel ratio of what is painted on, or 1 when the painter has no device.
        const qreal ratio = painter && painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        // Band height in logical pixels, chosen so a band stays within kBandRows device rows: a
        // ratio of 2 gives 32-row bands; ratios below 1 count as 1, and a band is at least one
        // row.
        const int bandRows = std::max(1, static_cast<int>(kBandRows / std::max(1.0, ratio)));
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // Other controls, options that are not sliders, and bars no taller than one band are drawn
        // by the base style directly.
        if (control != CC_ScrollBar || !bar || !painter || option->rect.height() <= bandRows) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // Local store used when there is no widget: the pictures are made and dropped within this
        // call.
        Pictures drawn;
        // With a widget, pictures are kept per widget across paints, so an unchanged bar is only
        // copied.
        Pictures* pictures = widget ? &KeptFor(widget) : &drawn;
        const QByteArray key = KeyOf(*bar, ratio);
        // Redraws every band when anything the style is told differs from the last drawing, or
        // when nothing has been drawn yet.
        if (pictures->key != key || pictures->bands.empty()) {
            pictures->key = key;
            pictures->bands.clear();
            const QRect area = option->rect;
            for (int top = area.top(); top <= area.bottom(); top += bandRows) {
                const int rows = std::min(bandRows, area.bottom() + 1 - top);
                // Each band image is in device pixels (logical size times ratio); setting its
                // ratio lets the style paint it in logical coordinates.
                QImage band(QSize(area.width(), rows) * ratio, QImage::Format_ARGB32_Premultiplied);
                band.setDevicePixelRatio(ratio);
                // Starts transparent, so pixels the style leaves untouched show what lies under
                // the bar.
                band.fill(Qt::transparent);
                {
                    // The band's painter is scoped so it ends before the image is moved into the
                    // list.
                    QPainter bandPainter(&band);
                    bandPainter.setRenderHints(painter->renderHints());
                    // Shifts the bar so the band's top row lands on image row 0; the style draws
                    // the whole bar and the image keeps only its own rows.
                    bandPainter.translate(-area.left(), -top);
                    // Calls the base class, not this override, so drawing a band never recurses.
                    QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
                }
                pictures->bands.push_back(std::move(band));
            }
        }
        // Copies the bands one under another, bandRows apart; the last band may be shorter.
        int top = option->rect.top();
        for (const QImage& band : pictures->bands) {
            painter->drawImage(QPoint(option->rect.left(), top), band);
            top += bandRows;
        }
    }

private:
    // The key of what was drawn and the band images from top to bottom.
    struct Pictures {
        QByteArray key;
        std::vector<QImage> bands;
    };

    // All that the style is told of the bar.
    static QByteArray KeyOf(const QStyleOptionSlider& bar, qreal ratio)
    {
        // Each option member the bar's look depends on, widened to 64 bits; the palette's cache
        // key changes whenever the palette does, and the ratio is scaled by 1000 so ratios
        // differing in the third decimal give different keys.
        const qint64 fields[] = {bar.rect.x(),        bar.rect.y(),        bar.rect.width(),  bar.rect.height(),
                                 bar.state.toInt(),   bar.direction,       bar.palette.cacheKey(),
                                 bar.minimum,         bar.maximum,         bar.sliderPosition, bar.sliderValue,
                                 bar.singleStep,      bar.pageStep,        bar.orientation,    bar.upsideDown,
                                 bar.subControls.toInt(), bar.activeSubControls.toInt(),
                                 static_cast<qint64>(ratio * 1000)};
        // The key is the array's raw bytes, compared byte for byte with the kept key.
        return QByteArray(reinterpret_cast<const char*>(fields), sizeof fields);
    }

    // Finds or makes a widget's entry; on making one it hooks the widget's destroyed signal so the
    // entry is removed with it. The method is const, so the receiver for connect comes from a
    // const_cast.
    Pictures& KeptFor(const QWidget* widget) const
    {
        auto it = m_kept.find(widget);
        if (it == m_kept.end()) {
            it = m_kept.insert(widget, Pictures{});
            auto* self = const_cast<BandedScrollBarStyle*>(this);
            // The widget pointer is only used as a hash key after destruction, never dereferenced.
            QObject::connect(widget, &QObject::destroyed, self, [self, widget] { self->m_kept.remove(widget); });
        }
        return it.value();
    }

    // Mutable because drawComplexControl, which fills it, is const.
    mutable QHash<const QWidget*, Pictures> m_kept;
};

// One for the application's style of the time: a grid made after the style
// changed gets a proxy of the new one.
QStyle* ScrollBarStyle()
{
    // The QPointer turns null if the proxy is deleted, and baseName records which application
    // style it wraps, so either case makes a new proxy.
    static QPointer<QStyle> proxy;
    static QString baseName;
    QStyle* application = QApplication::style();
    if (!application) return nullptr;
    const QString name = StyleName(application);
    if (!proxy || baseName != name) {
        // QProxyStyle takes ownership of the base it is given, so the proxy gets a fresh style
        // from the factory rather than the application's own object; an unknown name gives null
        // and the bars keep their default style.
        QStyle* base = QStyleFactory::create(name);
        if (!base) return nullptr;
        proxy = new BandedScrollBarStyle(base);
        // Parented to the application so it lives until the end; a replaced proxy is not deleted
        // here, so grids made earlier keep theirs.
        proxy->setParent(qApp);
        baseName = name;
    }
    return proxy;
}

}  // namespace

// ---------------------------------------------------------------- list popup

GridListPopup::GridListPopup(GridView& view) : QListWidget(&view), m_view(view)
{
    // A popup window closes itself when the user clicks elsewhere, which reaches hideEvent and so
    // ListClosed.
    setWindowFlags(Qt::Popup);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A click chooses the clicked item by its row index.
    QObject::connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_view.ChooseListEntry(row(item));
    });
}

// Return or Enter chooses the highlighted item; Escape or F4 closes the list without a choice;
// other keys move through the list as usual.
void GridListPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_view.ChooseListEntry(currentRow());
        return;
    case Qt::Key_Escape:
    case Qt::Key_F4:
        hide();
        return;
    default:
        QListWidget::keyPressEvent(event);
    }
}

// Runs on every hide; after ChooseListEntry the edit state is already None, so ListClosed then
// does nothing.
void GridListPopup::hideEvent(QHideEvent* event)
{
    QListWidget::hideEvent(event);
    m_view.ListClosed();
}

// ---------------------------------------------------------------- view

GridView::GridView(QWidget* parent, GridPeer* peer) : QWidget(parent), m_peer(peer)
{
    // Strong focus lets both Tab and clicks focus the grid; mouse tracking makes moves without a
    // button send GN_MOUSEMOVE and update the resize cursor.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // paintEvent fills its whole area, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Lets a composition start on the grid itself (see inputMethodEvent).
    setAttribute(Qt::WA_InputMethodEnabled);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    // barStyle may be null, in which case the bars keep the default style.
    QStyle* barStyle = ScrollBarStyle();
    for (QScrollBar* bar : {m_vbar, m_hbar}) {
        if (barStyle) bar->setStyle(barStyle);
        // Clicking a bar leaves the focus with the grid or its editor.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
    }
    // Bar values are indices into the scrollable rows, not row numbers: with 2 fixed rows of 6 and
    // row 4 hidden, scrollable rows are {2, 3, 5} and value 2 makes row 5 the top row.
    QObject::connect(m_vbar, &QScrollBar::valueChanged, this, [this](int value) {
        const std::vector<int> rows = m_model.ScrollableRows();
        if (value >= 0 && value < static_cast<int>(rows.size())) SetTopRow(rows[static_cast<std::size_t>(value)]);
    });
    QObject::connect(m_hbar, &QScrollBar::valueChanged, this, [this](int value) {
        const std::vector<int> cols = m_model.ScrollableCols();
        if (value >= 0 && value < static_cast<int>(cols.size())) SetLeftCol(cols[static_cast<std::size_t>(value)]);
    });
    // The editor is a frameless child placed over the cell; the event filter routes its keys,
    // compositions and focus loss through eventFilter.
    m_editor = new QLineEdit(this);
    m_editor->setFrame(false);
    m_editor->hide();
    m_editor->installEventFilter(this);
    // Each change of the editor's text is copied into the cell at once, so the model holds the
    // typed text during the edit; m_syncing suppresses this while the view sets the editor's text
    // itself.
    QObject::connect(m_editor, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_syncing || m_edit != EditKind::Text || !m_model.ValidCell(m_editRow, m_editCol)) return;
        m_model.Cell(m_editRow, m_editCol).text = text;
    });
    // Default row height is the font's line height plus 4; changeEvent redoes this on a font
    // change until SetDefaultRowHeight is called.
    m_model.SetDefaultRowHeight(QFontMetrics(font()).height() + 4);
}

GridView::~GridView() = default;

// Returns false when there is no peer or when the parent's handler destroyed the view, cleared its
// peer or destroyed the window. The handle is read before the call because the peer may be gone
// after it; self turns null if the view was deleted.
bool GridView::Send(NMHDR& header, UINT code)
{
    if (!m_peer) return false;
    const HWND hwnd = m_peer->Handle();
    QPointer<GridView> self(this);
    m_peer->NotifyParent(header, code);
    return self && m_peer && ::IsWindow(hwnd);
}

// Sends a row and column notice; the result means the same as Send's.
bool GridView::SendCell(UINT code, int r, int c)
{
    NMGRID info;
    info.row = r;
    info.col = c;
    return Send(info.hdr, code);
}

// The position is in widget coordinates; row and column are both -1 when the point is not over a
// shown cell.
bool GridView::SendMouse(UINT code, QMouseEvent* event, int button)
{
    NMGRIDMOUSE info;
    info.button = button;
    info.shift = ShiftCode(event->modifiers());
    const QPoint pt = event->position().toPoint();
    info.x = pt.x();
    info.y = pt.y();
    if (!HitTest(pt, info.row, info.col)) info.row = info.col = -1;
    return Send(info.hdr, code);
}

// Each printable character or backspace is sent as GN_KEYPRESS; the handler may replace info.ch or
// set it to 0 to drop it, and other control characters pass unreported. Example: "ab" with a
// handler that zeroes 'a' gives "b". Returns nullopt when the grid went away during a notice.
std::optional<QString> GridView::FilterTyped(const QString& text)
{
    QString passed;
    for (const QChar ch : text) {
        if (!IsFilteredChar(ch.unicode())) {
            passed += ch;
            continue;
        }
        NMGRIDCHAR info;
        info.row = m_curRow;
        info.col = m_curCol;
        info.ch = ch.unicode();
        if (!Send(info.hdr, GN_KEYPRESS)) return std::nullopt;
        if (info.ch != 0) passed += QChar(info.ch);
    }
    return passed;
}

// Lets the owner see the end of a composition before committed text is filtered; a message its
// PreTranslateInput does not take is sent to the window, if the window still exists.
void GridView::TellEndOfComposition()
{
    if (!m_peer) return;
    // The owner's PreTranslateMessage sees the end of a composition as it
    // would see a key.
    MSG msg;
    msg.hwnd = m_peer->Handle();
    msg.message = WM_IME_ENDCOMPOSITION;
    // Stamped with the tick count as a posted message would be.
    msg.time = ::GetTickCount();
    if (!PreTranslateInput(&msg) && ::IsWindow(msg.hwnd)) ::SendMessageW(msg.hwnd, WM_IME_ENDCOMPOSITION, 0, 0);
}

// ---------------------------------------------------------------- shape

bool GridView::SetShape(int rows, int cols)
{
    // An unchanged shape succeeds without ending an edit.
    if (rows == m_model.Rows() && cols == m_model.Cols()) return true;
    // The model's limits are checked before EndEdit, so a refused shape leaves an edit open.
    // Example: 2000 by 1000 is 2,000,000 cells, over kMaxCells, so false; the product is taken in
    // long long so it cannot overflow int.
    if (rows < 0 || cols < 0 || static_cast<long long>(rows) * cols > GridModel::kMaxCells) return false;
    // The edit is committed before the cells move, as its row and column may not survive the
    // change.
    EndEdit(true);
    if (!m_model.SetShape(rows, cols)) return false;
    Relayout();
    return true;
}

bool GridView::SetFixedRows(int n)
{
    // Any edit is committed before the count is tried, even when the model then refuses it.
    EndEdit(true);
    if (!m_model.SetFixedRows(n)) return false;
    Relayout();
    return true;
}

bool GridView::SetFixedCols(int n)
{
    EndEdit(true);
    if (!m_model.SetFixedCols(n)) return false;
    Relayout();
    return true;
}

bool GridView::SetRowHeight(int r, int h)
{
    // Height 0 hides the row; negative heights are refused.
    if (!m_model.ValidRow(r) || h < 0) return false;
    if (m_model.RowHeight(r) == h) return true;
    // Hiding the edited row commits the edit, since hidden cells cannot be edited.
    if (h == 0 && r == m_editRow) EndEdit(true);
    m_model.SetRowHeight(r, h);
    Relayout();
    return true;
}

void GridView::SetDefaultRowHeight(int h)
{
    if (h < 0) return;
    // From now on font changes no longer reset the default row height.
    m_rowHeightSet = true;
    m_model.SetDefaultRowHeight(h);
    Relayout();
}

bool GridView::SetColWidth(int c, int w)
{
    if (!m_model.ValidCol(c) || w < 0) return false;
    if (m_model.ColWidth(c) == w) return true;
    // Hiding the edited column commits the edit, as for rows.
    if (w == 0 && c == m_editCol) EndEdit(true);
    m_model.Column(c).width = w;
    Relayout();
    return true;
}

// A hidden column stays hidden and counts as success. The width is the largest TextWidth over
// shown rows with text, fixed rows included, and at least 2 * kPadding + 1 = 7 pixels.
bool GridView::AutoFitColumn(int c)
{
    if (!m_model.ValidCol(c)) return false;
    if (m_model.ColWidth(c) == 0) return true;
    // Measures at scale 1 and the screen's resolution, as paintEvent draws.
    const GridPainter painter(m_model, font(), 1.0, logicalDpiY());
    int width = 2 * GridPainter::kPadding + 1;
    for (int r = 0; r < m_model.Rows(); ++r) {
        if (m_model.RowHeight(r) == 0 || m_model.Cell(r, c).text.isEmpty()) continue;
        width = std::max(width, painter.TextWidth(r, c));
    }
    return SetColWidth(c, width);
}

// After outside changes to cell texts, the editor is brought in line with its cell; m_syncing
// keeps textChanged from writing the text back.
void GridView::CellsChanged()
{
    if (m_edit == EditKind::Text && m_model.ValidCell(m_editRow, m_editCol)) {
        const QString& text = m_model.Cell(m_editRow, m_editCol).text;
        if (m_editor->text() != text) {
            m_syncing = true;
            m_editor->setText(text);
            m_syncing = false;
        }
    }
    update();
}

// Changes the text without sending any notice.
bool GridView::SetCellText(int r, int c, const QString& text)
{
    if (!m_model.ValidCell(r, c)) return false;
    m_model.Cell(r, c).text = text;
    CellsChanged();
    return true;
}

// ---------------------------------------------------------------- current cell

bool GridView::MoveCurrent(int r, int c)
{
    // Only data cells can become current.
    if (!m_model.IsDataCell(r, c)) return false;
    if (m_edit != EditKind::None) {
        // An open edit is committed first; if that notice broke the peer link, the move stops.
        EndEdit(true);
        if (!m_peer) return false;
    }
    if (r != m_curRow || c != m_curCol) {
        // No leave notice is sent when there is no current data cell, for example after the grid
        // had no data cells.
        if (m_model.IsDataCell(m_curRow, m_curCol)) {
            NMGRIDMOVE move;
            move.oldRow = m_curRow;
            move.oldCol = m_curCol;
            move.newRow = r;
            move.newCol = c;
            // A handler that calls MoveCurrent itself bumps m_moveSerial, and this move is then
            // dropped in favour of the handler's.
            const unsigned serial = m_moveSerial;
            if (!Send(move.hdr, GN_LEAVECELL)) return false;
            // A handler that moved the cell itself has the last word.
            if (serial != m_moveSerial || move.cancel) return false;
            // The handler may redirect the move by changing newRow and newCol; the new target must
            // be a data cell.
            if (!m_model.IsDataCell(move.newRow, move.newCol)) return false;
            r = move.newRow;
            c = move.newCol;
        }
    }
    // Computed again because the handler may have redirected the move back to the current cell.
    const bool moved = r != m_curRow || c != m_curCol;
    const bool rowChanged = r != m_curRow;
    // A move collapses the selection to the current cell.
    m_curRow = m_anchorRow = m_endRow = r;
    m_curCol = m_anchorCol = m_endCol = c;
    EnsureVisible(r, c);
    update();
    // EnsureVisible has already run, so a move to the current cell only scrolls it into view.
    if (!moved) return true;
    // Bumped before GN_ENTERCELL, so a handler that moves elsewhere during it suppresses this
    // move's GN_ROWCHANGED; its own move sends its own notices.
    const unsigned serial = ++m_moveSerial;
    // The move happened even when the grid went away during the notice, so true is returned.
    if (!SendCell(GN_ENTERCELL, r, c)) return true;
    if (rowChanged && serial == m_moveSerial) SendCell(GN_ROWCHANGED, r, c);
    return true;
}

bool GridView::SetSelection(int r1, int c1, int r2, int c2)
{
    // ClipRange clips to the table and puts the first corner first; the corners are then pulled
    // off the fixed rows and columns. Example: with one fixed row, a range of rows 0 to 0 becomes
    // 1 to 0 and is refused. The current cell does not move.
    if (!m_model.ClipRange(r1, c1, r2, c2)) return false;
    r1 = std::max(r1, m_model.FixedRows());
    c1 = std::max(c1, m_model.FixedCols());
    if (r1 > r2 || c1 > c2) return false;
    m_anchorRow = r1;
    m_anchorCol = c1;
    m_endRow = r2;
    m_endCol = c2;
    update();
    return true;
}

bool GridView::Selection(int& r1, int& c1, int& r2, int& c2) const
{
    // Both corners must be data cells; otherwise all four outputs are -1.
    if (!m_model.IsDataCell(m_anchorRow, m_anchorCol) || !m_model.IsDataCell(m_endRow, m_endCol)) {
        r1 = c1 = r2 = c2 = -1;
        return false;
    }
    // Anchor and end may lie in any order, so the corners are normalized.
    r1 = std::min(m_anchorRow, m_endRow);
    r2 = std::max(m_anchorRow, m_endRow);
    c1 = std::min(m_anchorCol, m_endCol);
    c2 = std::max(m_anchorCol, m_endCol);
    return true;
}

// ---------------------------------------------------------------- editing

void GridView::SetEditable(bool editable)
{
    // Turning editing off commits an open edit first.
    if (!editable) EndEdit(true);
    m_editable = editable;
    update();
}

bool GridView::CanEdit(int r, int c) const
{
    // A cell is editable only when the grid allows editing, is enabled, the cell is an unlocked
    // data cell, and its row and column are shown.
    return m_editable && isEnabled() && m_model.IsDataCell(r, c) && !m_model.Cell(r, c).locked &&
           m_model.RowHeight(r) > 0 && m_model.ColWidth(c) > 0;
}

bool GridView::StartEdit()
{
    // An edit already open counts as started.
    if (m_edit != EditKind::None) return true;
    if (!CanEdit(m_curRow, m_curCol)) return false;
    // List cells open their list; other cells edit their current text in edit mode, where arrows
    // move the caret.
    if (m_model.HasList(m_curRow, m_curCol)) return OpenList();
    return StartTextEdit(QString(), false, false);
}

// replace starts from text instead of the cell's text; enterMode makes left and right arrows leave
// the cell. m_editStart keeps the old text for cancelling and for the change check.
bool GridView::StartTextEdit(const QString& text, bool replace, bool enterMode)
{
    const int r = m_curRow;
    const int c = m_curCol;
    if (!CanEdit(r, c)) return false;
    EnsureVisible(r, c);
    // The painter is used only for the font the cell is drawn with.
    const GridPainter painter(m_model, font(), 1.0, logicalDpiY());
    m_edit = EditKind::Text;
    m_editRow = r;
    m_editCol = c;
    m_editStart = m_model.Cell(r, c).text;
    m_enterMode = enterMode;
    m_editor->setFont(painter.FontOf(r, c));
    // The editor takes the cell's colours so editing looks like the cell.
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, Q(m_model.BackColorOf(r, c)));
    palette.setColor(QPalette::Text, Q(m_model.TextColorOf(r, c)));
    m_editor->setPalette(palette);
    const int align = m_model.Alignment(r, c);
    // Right and centre alignment are kept; any other value edits left-aligned.
    m_editor->setAlignment(Qt::AlignVCenter | (align == GA_RIGHT    ? Qt::AlignRight
                                                : align == GA_CENTER ? Qt::AlignHCenter
                                                                     : Qt::AlignLeft));
    const int maxLength = m_model.Column(c).maxLength;
    m_syncing = true;
    // A column maximum of 0 or less means the line edit's own default of 32767.
    m_editor->setMaxLength(maxLength > 0 ? maxLength : 32767);
    // setText truncates to the maximum length, so the cell is then set from the editor's text
    // rather than from text.
    m_editor->setText(replace ? text : m_editStart);
    m_syncing = false;
    m_model.Cell(r, c).text = m_editor->text();
    // Caret at the end, nothing selected.
    m_editor->end(false);
    PlaceEditor();
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    update();
    return true;
}

void GridView::EndEdit(bool commit)
{
    // List edits take no commit: the popup is closed and the cell keeps its text.
    if (m_edit == EditKind::None) return;
    if (m_edit == EditKind::List) {
        // Cleared before hiding, so the hideEvent's ListClosed does nothing.
        m_edit = EditKind::None;
        if (m_list && m_list->isVisible()) m_list->hide();
        return;
    }
    const int r = m_editRow;
    const int c = m_editCol;
    // Read before the editor is hidden; m_edit is cleared first so the focus loss this causes is
    // not handled as another EndEdit.
    const QString text = m_editor->text();
    m_edit = EditKind::None;
    // The focus stays with the grid rather than wandering to the next control.
    if (m_editor->hasFocus()) setFocus(Qt::OtherFocusReason);
    m_editor->hide();
    // The edited cell may have gone with a shape change; then nothing is written.
    if (!m_model.ValidCell(r, c)) return;
    // Committing keeps the typed text; cancelling restores the text the edit began with, and sends
    // no notice.
    m_model.Cell(r, c).text = commit ? text : m_editStart;
    update();
    if (!commit) return;
    // GN_CELLCHANGED only when the text differs from the start; no GN_ENDEDIT if the grid went
    // away during it.
    if (text != m_editStart && !SendCell(GN_CELLCHANGED, r, c)) return;
    SendCell(GN_ENDEDIT, r, c);
}

bool GridView::OpenList()
{
    const int r = m_curRow;
    const int c = m_curCol;
    if (!CanEdit(r, c) || !m_model.HasList(r, c)) return false;
    // An open text edit is committed first; an open list makes this a success without reopening.
    if (m_edit == EditKind::Text) EndEdit(true);
    if (m_edit != EditKind::None) return m_edit == EditKind::List;
    const unsigned serial = m_moveSerial;
    // GN_DROPDOWN lets the handler fill the column's items; afterwards the list opens only if no
    // move or edit happened meanwhile and the cell is still editable.
    if (!SendCell(GN_DROPDOWN, r, c)) return false;
    if (serial != m_moveSerial || m_edit != EditKind::None || !CanEdit(r, c)) return false;
    const std::vector<QString>& items = m_model.Column(c).items;
    if (items.empty()) return false;
    if (!m_list) m_list = new GridListPopup(*this);
    m_list->clear();
    m_list->setFont(font());
    // The highlighted item is the last one equal to the cell's text, or the first item when none
    // is.
    int current = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        m_list->addItem(items[i]);
        if (items[i] == m_model.Cell(r, c).text) current = static_cast<int>(i);
    }
    m_list->setCurrentRow(current);
    EnsureVisible(r, c);
    // The popup opens one pixel below the cell's bottom-left corner, at least as wide as the cell.
    // Example: 25 items of 18 pixels and a frame width of 2 give 10 * 18 + 4 = 184 pixels, plus a
    // scroll bar's width across.
    const QRect cell = CellRect(r, c);
    const int frame = 2 * m_list->frameWidth();
    const int shown = std::min(static_cast<int>(items.size()), kListRowsShown);
    const int itemHeight = std::max(1, m_list->sizeHintForRow(0));
    int width = std::max(cell.width(), m_list->sizeHintForColumn(0) + frame);
    if (static_cast<int>(items.size()) > kListRowsShown) width += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_list->setGeometry(QRect(mapToGlobal(cell.bottomLeft() + QPoint(0, 1)), QSize(width, shown * itemHeight + frame)));
    // The state is set just before showing, so closing the popup from now on ends this edit.
    m_edit = EditKind::List;
    m_editRow = r;
    m_editCol = c;
    m_editStart = m_model.Cell(r, c).text;
    m_list->show();
    m_list->setFocus(Qt::PopupFocusReason);
    return true;
}

void GridView::ChooseListEntry(int index)
{
    // Ends the list edit and returns focus to the grid; an index outside the items leaves the cell
    // unchanged.
    if (m_edit != EditKind::List) return;
    const int r = m_editRow;
    const int c = m_editCol;
    m_edit = EditKind::None;
    if (m_list) m_list->hide();
    setFocus(Qt::OtherFocusReason);
    if (!m_model.ValidCell(r, c)) return;
    GridColumn& column = m_model.Column(c);
    if (index < 0 || index >= static_cast<int>(column.items.size())) return;
    // Remembers the chosen index in the column, then notifies as a committed text edit does.
    column.chosen = index;
    const QString text = column.items[static_cast<std::size_t>(index)];
    const QString old = m_model.Cell(r, c).text;
    m_model.Cell(r, c).text = text;
    update();
    if (text != old && !SendCell(GN_CELLCHANGED, r, c)) return;
    SendCell(GN_ENDEDIT, r, c);
}

void GridView::ListClosed()
{
    // Closing without a choice leaves the cell unchanged and sends no notice.
    if (m_edit != EditKind::List) return;
    m_edit = EditKind::None;
    setFocus(Qt::OtherFocusReason);
}

QWidget* GridView::FocusTarget() const
{
    // The editor while a text edit is open, so focus returns there.
    return m_edit == EditKind::Text ? static_cast<QWidget*>(m_editor) : const_cast<GridView*>(this);
}

void GridView::PlaceEditor()
{
    if (m_edit != EditKind::Text) return;
    const QRect cell = CellRect(m_editRow, m_editCol);
    // Covers the cell except its right and bottom pixel, where grid lines are drawn.
    m_editor->setGeometry(cell.adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------- geometry

QRect GridView::Viewport() const
{
    // The widget inside its frame, less any shown scroll bar.
    return QRect(m_frame, m_frame, width() - 2 * m_frame - (m_vbar->isVisible() ? m_vbar->width() : 0),
                 height() - 2 * m_frame - (m_hbar->isVisible() ? m_hbar->height() : 0));
}

// Fixed rows are placed from the top frame; other rows from the top row down, with rows above the
// top row at negative offsets behind the fixed band. Example: frame 1, fixed height 20, top row 5,
// rows of 20: row 7 is at 61 and row 3 at -19.
int GridView::RowY(int r) const
{
    const int fixedRows = m_model.FixedRows();
    if (r < fixedRows) {
        int y = m_frame;
        for (int i = 0; i < r; ++i) y += m_model.RowHeight(i);
        return y;
    }
    int y = m_frame + m_model.FixedHeight();
    if (r >= m_topRow) {
        for (int i = m_topRow; i < r; ++i) y += m_model.RowHeight(i);
    } else {
        for (int i = r; i < m_topRow; ++i) y -= m_model.RowHeight(i);
    }
    return y;
}

// Same as RowY across columns, from the left column.
int GridView::ColX(int c) const
{
    const int fixedCols = m_model.FixedCols();
    if (c < fixedCols) {
        int x = m_frame;
        for (int i = 0; i < c; ++i) x += m_model.ColWidth(i);
        return x;
    }
    int x = m_frame + m_model.FixedWidth();
    if (c >= m_leftCol) {
        for (int i = m_leftCol; i < c; ++i) x += m_model.ColWidth(i);
    } else {
        for (int i = c; i < m_leftCol; ++i) x -= m_model.ColWidth(i);
    }
    return x;
}

QRect GridView::CellRect(int r, int c) const
{
    // Empty for a cell outside the table; a hidden row or column gives zero size.
    if (!m_model.ValidCell(r, c)) return QRect();
    return QRect(ColX(c), RowY(r), m_model.ColWidth(c), m_model.RowHeight(r));
}

// A point in the fixed band is searched among fixed rows, otherwise from the top row down; hidden
// rows and columns are skipped. Points outside the viewport or past the last shown cell give false
// and -1 for both.
bool GridView::HitTest(const QPoint& pt, int& r, int& c) const
{
    r = c = -1;
    if (!Viewport().contains(pt)) return false;
    const int fixedH = m_model.FixedHeight();
    const int fixedW = m_model.FixedWidth();
    auto findRow = [&](int first, int last, int y0) {
        for (int i = first, y = y0; i < last; ++i) {
            const int h = m_model.RowHeight(i);
            if (h > 0 && pt.y() >= y && pt.y() < y + h) return i;
            y += h;
        }
        return -1;
    };
    auto findCol = [&](int first, int last, int x0) {
        for (int i = first, x = x0; i < last; ++i) {
            const int w = m_model.ColWidth(i);
            if (w > 0 && pt.x() >= x && pt.x() < x + w) return i;
            x += w;
        }
        return -1;
    };
    const int y0 = m_frame;
    const int x0 = m_frame;
    r = pt.y() < y0 + fixedH ? findRow(0, m_model.FixedRows(), y0) : findRow(m_topRow, m_model.Rows(), y0 + fixedH);
    c = pt.x() < x0 + fixedW ? findCol(0, m_model.FixedCols(), x0) : findCol(m_leftCol, m_model.Cols(), x0 + fixedW);
    if (r < 0 || c < 0) {
        r = c = -1;
        return false;
    }
    return true;
}

// The largest top row that still fills the viewport, found by summing heights up from the bottom.
// Example: room 100, scrollable rows 1 to 10 of 30: three rows fit and the fourth exceeds it, so
// row 8 is returned; when the last row alone is too tall, it is returned.
int GridView::LastTopRow() const
{
    const std::vector<int> rows = m_model.ScrollableRows();
    if (rows.empty()) return m_model.FixedRows();
    const int room = Viewport().height() - m_model.FixedHeight();
    int used = 0;
    std::size_t i = rows.size();
    while (i > 0) {
        used += m_model.RowHeight(rows[i - 1]);
        if (used > room) break;
        --i;
    }
    return rows[std::min(i, rows.size() - 1)];
}

int GridView::LastLeftCol() const
{
    const std::vector<int> cols = m_model.ScrollableCols();
    if (cols.empty()) return m_model.FixedCols();
    const int room = Viewport().width() - m_model.FixedWidth();
    int used = 0;
    std::size_t i = cols.size();
    while (i > 0) {
        used += m_model.ColWidth(cols[i - 1]);
        if (used > room) break;
        --i;
    }
    return cols[std::min(i, cols.size() - 1)];
}

// Moves the top row to the first scrollable row at or after it, or the last when past the end, and
// then no further than LastTopRow. Example: scrollable {2, 3, 5} and top row 4 give 5.
void GridView::ClampPosition()
{
    auto clamp = [](const std::vector<int>& shown, int value, int last, int fallback) {
        if (shown.empty()) return fallback;
        const auto it = std::lower_bound(shown.begin(), shown.end(), value);
        const int v = it == shown.end() ? shown.back() : *it;
        return std::min(v, last);
    };
    m_topRow = clamp(m_model.ScrollableRows(), m_topRow, LastTopRow(), m_model.FixedRows());
    m_leftCol = clamp(m_model.ScrollableCols(), m_leftCol, LastLeftCol(), m_model.FixedCols());
}

// Two passes because a horizontal bar takes height and a vertical one width. Example: rows that
// exactly fit but columns that do not: the first pass needs only the horizontal bar, the second
// also the vertical one.
void GridView::UpdateScrollBars()
{
    const std::vector<int> rows = m_model.ScrollableRows();
    const std::vector<int> cols = m_model.ScrollableCols();
    int totalH = m_model.FixedHeight();
    for (int r : rows) totalH += m_model.RowHeight(r);
    int totalW = m_model.FixedWidth();
    for (int c : cols) totalW += m_model.ColWidth(c);
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    bool needV = false;
    bool needH = false;
    const int innerW = width() - 2 * m_frame;
    const int innerH = height() - 2 * m_frame;
    for (int pass = 0; pass < 2; ++pass) {
        needV = totalH > innerH - (needH ? extent : 0);
        needH = totalW > innerW - (needV ? extent : 0);
    }
    m_vbar->setVisible(needV);
    m_hbar->setVisible(needH);
    // Bars sit inside the frame on the right and bottom, each shortened by the other's extent.
    if (needV) m_vbar->setGeometry(m_frame + innerW - extent, m_frame, extent, innerH - (needH ? extent : 0));
    if (needH) m_hbar->setGeometry(m_frame, m_frame + innerH - extent, innerW - (needV ? extent : 0), extent);
    // The viewport size has just changed, so the position is clamped again.
    ClampPosition();
    // Index of the first scrollable entry at or after value.
    auto indexOf = [](const std::vector<int>& shown, int value) {
        const auto it = std::lower_bound(shown.begin(), shown.end(), value);
        return static_cast<int>(it - shown.begin());
    };
    {
        // Signals are blocked so setting the range and value does not call SetTopRow back.
        const QSignalBlocker block(m_vbar);
        // The maximum is the index of LastTopRow and the page step the rows beyond it, at least 1:
        // ten rows with last top index 7 give a step of 3.
        m_vbar->setRange(0, rows.empty() ? 0 : indexOf(rows, LastTopRow()));
        m_vbar->setPageStep(std::max(1, static_cast<int>(rows.size()) - m_vbar->maximum()));
        m_vbar->setValue(indexOf(rows, m_topRow));
    }
    {
        const QSignalBlocker block(m_hbar);
        m_hbar->setRange(0, cols.empty() ? 0 : indexOf(cols, LastLeftCol()));
        m_hbar->setPageStep(std::max(1, static_cast<int>(cols.size()) - m_hbar->maximum()));
        m_hbar->setValue(indexOf(cols, m_leftCol));
    }
}

void GridView::Relayout()
{
    // The current cell and the selection stay on data cells.
    if (!m_model.IsDataCell(m_curRow, m_curCol)) {
        // With no data cells, the current cell and selection become -1.
        const bool any = m_model.FixedRows() < m_model.Rows() && m_model.FixedCols() < m_model.Cols();
        m_curRow = any ? m_model.FixedRows() : -1;
        m_curCol = any ? m_model.FixedCols() : -1;
        m_anchorRow = m_endRow = m_curRow;
        m_anchorCol = m_endCol = m_curCol;
    } else {
        auto fit = [](int v, int lo, int hi) { return std::clamp(v, lo, hi); };
        // The selection corners are clamped into the data area.
        m_anchorRow = fit(m_anchorRow, m_model.FixedRows(), m_model.Rows() - 1);
        m_endRow = fit(m_endRow, m_model.FixedRows(), m_model.Rows() - 1);
        m_anchorCol = fit(m_anchorCol, m_model.FixedCols(), m_model.Cols() - 1);
        m_endCol = fit(m_endCol, m_model.FixedCols(), m_model.Cols() - 1);
    }
    // A text edit on a cell that is no longer a data cell is cancelled.
    if (m_edit == EditKind::Text && !m_model.IsDataCell(m_editRow, m_editCol)) EndEdit(false);
    UpdateScrollBars();
    PlaceEditor();
    update();
}

bool GridView::SetTopRow(int r)
{
    const std::vector<int> rows = m_model.ScrollableRows();
    // r must be a data row; ClampPosition may move it, and an unchanged position succeeds without
    // a notice.
    if (rows.empty() || r < m_model.FixedRows() || r >= m_model.Rows()) return false;
    const int before = m_topRow;
    m_topRow = r;
    ClampPosition();
    if (m_topRow == before) return true;
    UpdateScrollBars();
    PlaceEditor();
    update();
    // GN_SCROLL carries the new top row and left column.
    SendCell(GN_SCROLL, m_topRow, m_leftCol);
    return true;
}

bool GridView::SetLeftCol(int c)
{
    const std::vector<int> cols = m_model.ScrollableCols();
    // The column counterpart of SetTopRow.
    if (cols.empty() || c < m_model.FixedCols() || c >= m_model.Cols()) return false;
    const int before = m_leftCol;
    m_leftCol = c;
    ClampPosition();
    if (m_leftCol == before) return true;
    UpdateScrollBars();
    PlaceEditor();
    update();
    SendCell(GN_SCROLL, m_topRow, m_leftCol);
    return true;
}

void GridView::EnsureVisible(int r, int c)
{
    const QRect view = Viewport();
    int top = m_topRow;
    int left = m_leftCol;
    // Only shown data cells scroll into view; a row above the top row becomes the top row.
    if (m_model.IsDataCell(r, c) && r >= m_model.FixedRows() && m_model.RowHeight(r) > 0) {
        if (r < m_topRow) {
            top = r;
        } else {
            // Scrolls down until the row's bottom is in view (or it is the top row).
            int bottom = m_model.FixedHeight();
            // Drops top rows until the row's bottom fits. Example: view height 100, fixed 20, rows
            // of 30, top row 1, row 4: the bottom is 140, then 110, then 80, so row 3 becomes top.
            for (int i = m_topRow; i <= r; ++i) bottom += m_model.RowHeight(i);
            while (bottom > view.height() && top < r) {
                bottom -= m_model.RowHeight(top);
                ++top;
            }
        }
    }
    // The same for columns, from the left column.
    if (m_model.IsDataCell(r, c) && c >= m_model.FixedCols() && m_model.ColWidth(c) > 0) {
        if (c < m_leftCol) {
            left = c;
        } else {
            int right = m_model.FixedWidth();
            for (int i = m_leftCol; i <= c; ++i) right += m_model.ColWidth(i);
            while (right > view.width() && left < c) {
                right -= m_model.ColWidth(left);
                ++left;
            }
        }
    }
    if (top == m_topRow && left == m_leftCol) return;
    const int beforeTop = m_topRow;
    const int beforeLeft = m_leftCol;
    m_topRow = top;
    m_leftCol = left;
    ClampPosition();
    // ClampPosition may undo the change, and then nothing is sent.
    if (m_topRow == beforeTop && m_leftCol == beforeLeft) return;
    UpdateScrollBars();
    PlaceEditor();
    update();
    SendCell(GN_SCROLL, m_topRow, m_leftCol);
}

int GridView::ResizeColumnAt(const QPoint& pt) const
{
    // Only the fixed header rows offer grips; columns scrolled off to the left are skipped, and
    // the first column whose right edge lies within the grip wins.
    if (pt.y() >= m_frame + m_model.FixedHeight() || !Viewport().contains(pt)) return -1;
    for (int c = 0; c < m_model.Cols(); ++c) {
        const int w = m_model.ColWidth(c);
        if (w == 0) continue;
        if (c >= m_model.FixedCols() && c < m_leftCol) continue;
        const int right = ColX(c) + w;
        if (std::abs(pt.x() - right) <= kResizeGrip) return c;
    }
    return -1;
}

QRect GridView::ListButtonRect() const
{
    // Inside the current cell's grid lines; a cell no wider than the button gets the whole cell as
    // its button.
    const QRect cell = CellRect(m_curRow, m_curCol).adjusted(0, 0, -1, -1);
    if (cell.width() <= kListButtonWidth) return cell;
    return QRect(cell.right() - kListButtonWidth + 1, cell.top(), kListButtonWidth, cell.height());
}

// ---------------------------------------------------------------- drawing

void GridView::SetDrawing(bool on)
{
    // Updates run only when both the grid's drawing switch and the window's WM_SETREDRAW switch
    // are on; turning drawing on catches up with changes made meanwhile.
    m_drawing = on;
    setUpdatesEnabled(m_drawing && m_windowRedraw);
    if (on) Relayout();
}

void GridView::SetWindowRedraw(bool on)
{
    // Set by the window's WM_SETREDRAW (see GridPeer::ControlMessage).
    m_windowRedraw = on;
    setUpdatesEnabled(m_drawing && m_windowRedraw);
}

void GridView::Refresh()
{
    // Relayout marks the grid for painting; what its window has pending is
    // painted now. A repaint() on top would mark the whole grid once more, to
    // be painted a second time from the window down.
    Relayout();
    // Delivers the top-level window's pending update requests now, so painting happens before
    // Refresh returns.
    if (updatesEnabled() && isVisible()) QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
}

void GridView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect view = Viewport();
    // Only the cells under what is to be painted are drawn: a scroll bar's
    // repaint goes through the grid under it.
    const QRect dirty = event->rect() & rect();
    // The background and frame are drawn in bands, clipped to the dirty area.
    InBands(p, dirty, [&] {
        p.fillRect(rect(), Q(m_model.Color(GC_EMPTY)));
        if (m_frame > 0) {
            // A one-pixel frame in the system button-shadow colour when the grid has a border.
            p.setPen(Q(::GetSysColor(COLOR_BTNSHADOW)));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    });
    // This painter uses the view's text cache, kept across paints.
    const GridPainter painter(m_model, font(), 1.0, logicalDpiY(), &m_texts);
    int s1 = 0, sc1 = 0, s2 = 0, sc2 = 0;
    const bool selection = Selection(s1, sc1, s2, sc2);
    // A one-cell selection is not highlighted, and the current cell is never drawn as selected; it
    // gets the focus frame instead.
    const bool single = s1 == s2 && sc1 == sc2;
    const int fixedH = m_model.FixedHeight();
    const int fixedW = m_model.FixedWidth();
    const int ox = view.left();
    const int oy = view.top();

    // Draws one region's cells, stopping below and right of the clip and skipping hidden rows and
    // columns.
    auto drawBlock = [&](int rowFirst, int rowLast, int y0, int colFirst, int colLast, int x0, const QRect& block) {
        const QRect clip = block & dirty;
        if (clip.isEmpty()) return;
        p.save();
        p.setClipRect(clip);
        for (int r = rowFirst, y = y0; r < rowLast && y < clip.bottom() + 1; ++r) {
            const int h = m_model.RowHeight(r);
            if (h == 0) continue;
            for (int c = colFirst, x = x0; c < colLast && x < clip.right() + 1; ++c) {
                const int w = m_model.ColWidth(c);
                if (w == 0) continue;
                // Cells above or left of the clip are skipped but still advance x.
                if (y + h <= clip.top() || x + w <= clip.left()) {
                    x += w;
                    continue;
                }
                GridCellLook look;
                look.selected = selection && !single && r >= s1 && r <= s2 && c >= sc1 && c <= sc2 &&
                                !(r == m_curRow && c == m_curCol);
                painter.DrawCell(p, QRect(x, y, w, h), r, c, look);
                x += w;
            }
            y += h;
        }
        p.restore();
    };
    const int rows = m_model.Rows();
    const int cols = m_model.Cols();
    const int fixedRows = m_model.FixedRows();
    const int fixedCols = m_model.FixedCols();
    // Each region is cut to the viewport, so fixed sizes larger than it do not spill over the
    // bars.
    const QRect data = QRect(ox + fixedW, oy + fixedH, view.width() - fixedW, view.height() - fixedH) & view;
    // Four regions each clipped to their own area, so scrolled cells never paint over the fixed
    // headers or corner.
    drawBlock(m_topRow, rows, oy + fixedH, m_leftCol, cols, ox + fixedW, data);
    drawBlock(0, fixedRows, oy, m_leftCol, cols, ox + fixedW, QRect(ox + fixedW, oy, view.width() - fixedW, fixedH) & view);
    drawBlock(m_topRow, rows, oy + fixedH, 0, fixedCols, ox, QRect(ox, oy + fixedH, fixedW, view.height() - fixedH) & view);
    drawBlock(0, fixedRows, oy, 0, fixedCols, ox, QRect(ox, oy, fixedW, fixedH) & view);

    // No current-cell decoration when there is none or it is hidden.
    if (!m_model.IsDataCell(m_curRow, m_curCol) || m_model.RowHeight(m_curRow) == 0 ||
        m_model.ColWidth(m_curCol) == 0)
        return;
    // Clipped to the data area so a partly scrolled cell's decoration stays off the headers.
    p.setClipRect(data);
    const QRect cell = CellRect(m_curRow, m_curCol).adjusted(0, 0, -1, -1);
    // The button shows only while no text edit is open, on an editable list cell.
    if (m_edit != EditKind::Text && m_model.HasList(m_curRow, m_curCol) && CanEdit(m_curRow, m_curCol)) {
        const QRect button = ListButtonRect();
        // The value is drawn again left of the button: a right-aligned
        // choice would otherwise hide under it.
        QRect beside = CellRect(m_curRow, m_curCol);
        beside.setRight(button.left() - 1);
        if (beside.width() > 0) painter.DrawCell(p, beside, m_curRow, m_curCol, GridCellLook{});
        p.fillRect(button, palette().button());
        p.setPen(palette().shadow().color());
        p.drawLine(button.topLeft(), button.bottomLeft());
        const QPoint mid = button.center();
        // A downward triangle 6 pixels wide and 3 tall around the button's centre.
        const QPoint arrow[] = {mid + QPoint(-3, -1), mid + QPoint(3, -1), mid + QPoint(0, 2)};
        p.setBrush(palette().buttonText());
        p.setPen(Qt::NoPen);
        p.drawPolygon(arrow, 3);
    }
    // A 2-pixel mitred frame, inset 1 pixel so the pen, centred on the edges, stays inside the
    // cell.
    QPen frame(Q(m_model.Color(GC_FOCUSFRAME)));
    frame.setWidth(2);
    frame.setJoinStyle(Qt::MiterJoin);
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    p.drawRect(cell.adjusted(1, 1, -1, -1));
}

// A new size changes the viewport, so scroll bars and position are recomputed.
void GridView::resizeEvent(QResizeEvent*) { Relayout(); }

void GridView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Entries for the old font would no longer be used, so the cache is emptied.
    if (event->type() == QEvent::FontChange) m_texts.Clear();
    if (event->type() == QEvent::FontChange && !m_rowHeightSet) {
        m_model.SetDefaultRowHeight(QFontMetrics(font()).height() + 4);
        Relayout();
    } else if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // Disabling the grid commits an open edit.
        EndEdit(true);
    }
}

// ---------------------------------------------------------------- keyboard

bool GridView::event(QEvent* event)
{
    // Tab moves between cells here, not to the next control.
    if (event->type() == QEvent::KeyPress) {
        // QWidget::event would use Tab and Backtab to move the focus before keyPressEvent saw
        // them; returning true marks them handled.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

int GridView::NextVisibleRow(int from, int step) const
{
    // The first shown data row after from in the direction of step, or -1. From FixedRows() - 1
    // with step 1 it finds the first; from Rows() with -1 the last.
    for (int r = from + step; r >= m_model.FixedRows() && r < m_model.Rows(); r += step)
        if (m_model.RowHeight(r) > 0) return r;
    return -1;
}

int GridView::NextVisibleCol(int from, int step) const
{
    // The column counterpart of NextVisibleRow.
    for (int c = from + step; c >= m_model.FixedCols() && c < m_model.Cols(); c += step)
        if (m_model.ColWidth(c) > 0) return c;
    return -1;
}

void GridView::MoveOrExtend(int r, int c, bool extend)
{
    // Without extend the current cell moves, with its notices; with extend only the selection's
    // end corner moves, and the current cell and anchor stay.
    if (!m_model.IsDataCell(r, c)) return;
    if (!extend) {
        MoveCurrent(r, c);
        return;
    }
    m_endRow = r;
    m_endCol = c;
    EnsureVisible(r, c);
    update();
}

void GridView::Navigate(int dr, int dc, bool extend, bool toEdge)
{
    // Extending moves from the end corner; toEdge (Ctrl) goes to the first or last shown row or
    // column instead of the next one.
    const int fromR = extend ? m_endRow : m_curRow;
    const int fromC = extend ? m_endCol : m_curCol;
    int r = fromR;
    int c = fromC;
    if (dr != 0) {
        const int next = !toEdge ? NextVisibleRow(fromR, dr)
                         : dr < 0 ? NextVisibleRow(m_model.FixedRows() - 1, 1)
                                  : NextVisibleRow(m_model.Rows(), -1);
        if (next >= 0) r = next;
    }
    if (dc != 0) {
        const int next = !toEdge ? NextVisibleCol(fromC, dc)
                         : dc < 0 ? NextVisibleCol(m_model.FixedCols() - 1, 1)
                                  : NextVisibleCol(m_model.Cols(), -1);
        if (next >= 0) c = next;
    }
    if (r != fromR || c != fromC) MoveOrExtend(r, c, extend);
}

void GridView::NavigatePage(int direction, bool extend)
{
    // Moves by as many rows as fit in the data area, at least one. Example: room 100 and rows of
    // 30: 30, 60 and 90 fit, 120 does not, so three rows.
    const int room = std::max(1, Viewport().height() - m_model.FixedHeight());
    const int from = extend ? m_endRow : m_curRow;
    int r = from;
    int used = 0;
    for (int next = NextVisibleRow(r, direction); next >= 0; next = NextVisibleRow(r, direction)) {
        used += m_model.RowHeight(next);
        if (used > room && r != from) break;
        r = next;
    }
    if (r != from) MoveOrExtend(r, extend ? m_endCol : m_curCol, extend);
}

void GridView::NavigateHomeEnd(bool end, bool wholeGrid, bool extend)
{
    // Home and End go to the first or last shown column of the same row; wholeGrid (Ctrl) also
    // goes to the first or last shown row.
    int r = extend ? m_endRow : m_curRow;
    int c = end ? NextVisibleCol(m_model.Cols(), -1) : NextVisibleCol(m_model.FixedCols() - 1, 1);
    if (wholeGrid) r = end ? NextVisibleRow(m_model.Rows(), -1) : NextVisibleRow(m_model.FixedRows() - 1, 1);
    if (r < 0 || c < 0) return;
    MoveOrExtend(r, c, extend);
}

void GridView::TabMove(bool forward)
{
    if (!m_model.IsDataCell(m_curRow, m_curCol)) return;
    const int step = forward ? 1 : -1;
    int r = m_curRow;
    // Tab goes to the next shown column, wrapping to the first column of the next row, or
    // backwards for Shift+Tab; it stops at the grid's ends.
    int c = NextVisibleCol(m_curCol, step);
    if (c < 0) {
        r = NextVisibleRow(m_curRow, step);
        if (r < 0) return;
        c = forward ? NextVisibleCol(m_model.FixedCols() - 1, 1) : NextVisibleCol(m_model.Cols(), -1);
        if (c < 0) return;
    }
    MoveCurrent(r, c);
}

void GridView::TypeText(const QString& text)
{
    // Backspace clears what came before it and marks an erase: "ab" then backspace starts editing
    // empty text, and "ab", backspace, "c" gives "c".
    if (!m_model.IsDataCell(m_curRow, m_curCol)) return;
    const std::optional<QString> passed = FilterTyped(text);
    if (!passed) return;
    QString typed;
    bool erase = false;
    for (const QChar ch : *passed) {
        if (ch.unicode() == 8) {
            erase = true;
            typed.clear();
        } else if (ch.unicode() >= 0x20 && ch.unicode() != 0x7F) {
            typed += ch;
        }
    }
    if (typed.isEmpty() && !erase) return;
    if (!CanEdit(m_curRow, m_curCol)) return;
    // Cells whose list alone gives the value open the list; the typed text is not used.
    if (m_model.ListOnly(m_curRow, m_curCol)) {
        OpenList();
        return;
    }
    // Otherwise typing replaces the cell's text, in typing mode.
    StartTextEdit(typed, true, true);
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    // Without a current data cell, keys get the default handling.
    if (!m_model.IsDataCell(m_curRow, m_curCol)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = (mods & Qt::ShiftModifier) != 0;
    const bool ctrl = (mods & Qt::ControlModifier) != 0;
    const bool alt = (mods & Qt::AltModifier) != 0;
    switch (event->key()) {
    case Qt::Key_Up: Navigate(-1, 0, shift, ctrl); return;
    case Qt::Key_Down:
        // Alt+Down opens the list, as on a combo box.
        if (alt) OpenList();
        else Navigate(1, 0, shift, ctrl);
        return;
    case Qt::Key_Left: Navigate(0, -1, shift, ctrl); return;
    case Qt::Key_Right: Navigate(0, 1, shift, ctrl); return;
    case Qt::Key_PageUp: NavigatePage(-1, shift); return;
    case Qt::Key_PageDown: NavigatePage(1, shift); return;
    case Qt::Key_Home: NavigateHomeEnd(false, ctrl, shift); return;
    case Qt::Key_End: NavigateHomeEnd(true, ctrl, shift); return;
    case Qt::Key_Tab: TabMove(!shift); return;
    case Qt::Key_Backtab: TabMove(false); return;
    case Qt::Key_F2: StartEdit(); return;
    case Qt::Key_F4: OpenList(); return;
    // These keys are consumed without action while no edit is open.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Delete:
        return;
    case Qt::Key_A:
        if (ctrl) {
            // Ctrl+A selects all data cells; the current cell stays.
            SetSelection(m_model.FixedRows(), m_model.FixedCols(), m_model.Rows() - 1, m_model.Cols() - 1);
            return;
        }
        break;
    default: break;
    }
    // Ctrl with a key is a command, not typing (Ctrl with Alt types on some keyboards).
    if (!event->text().isEmpty() && (!ctrl || alt)) TypeText(event->text());
}

bool GridView::HandleEditorKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool shift = (mods & Qt::ShiftModifier) != 0;
    switch (event->key()) {
    case Qt::Key_Escape: EndEdit(false); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: EndEdit(true); return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        EndEdit(true);
        if (m_peer) TabMove(event->key() == Qt::Key_Tab && !shift);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        EndEdit(true);
        if (m_peer) Navigate(event->key() == Qt::Key_Up ? -1 : 1, 0, false, false);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        EndEdit(true);
        if (m_peer) NavigatePage(event->key() == Qt::Key_PageUp ? -1 : 1, false);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Typing over a cell: arrows leave it, as in a spreadsheet; editing
        // it (F2, double click): they move the caret.
        if (!m_enterMode || (mods & (Qt::ShiftModifier | Qt::ControlModifier))) return false;
        EndEdit(true);
        if (m_peer) Navigate(0, event->key() == Qt::Key_Left ? -1 : 1, false, false);
        return true;
    // F2 turns typing mode into edit mode, so arrows then move the caret.
    case Qt::Key_F2: m_enterMode = false; return true;
    default: break;
    }
    const QString text = event->text();
    // Keys that type nothing filtered go to the editor.
    if (text.isEmpty() || !IsFilteredChar(text[0].unicode())) return false;
    // Ctrl shortcuts such as copy and paste go to the editor unfiltered.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) return false;
    const std::optional<QString> passed = FilterTyped(text);
    if (!passed) return true;
    // Unchanged text is left for the editor to insert; otherwise the filtered characters are
    // inserted here, a backspace as a backspace, and a fully dropped text inserts nothing.
    if (*passed == text) return false;
    for (const QChar ch : *passed) {
        if (ch.unicode() == 8) m_editor->backspace();
        else m_editor->insert(QString(ch));
    }
    return true;
}

bool GridView::eventFilter(QObject* watched, QEvent* event)
{
    // Only the editor's events during a text edit are handled.
    if (watched != m_editor || m_edit != EditKind::Text) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: return HandleEditorKey(static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod: {
        auto* ime = static_cast<QInputMethodEvent*>(event);
        // Preedit-only updates pass through unfiltered.
        if (ime->commitString().isEmpty()) return false;
        TellEndOfComposition();
        // The owner may have ended the edit or the peer link during the message.
        if (!m_peer || m_edit != EditKind::Text) return true;
        const std::optional<QString> passed = FilterTyped(ime->commitString());
        if (!passed) return true;
        // The event goes on to the editor with the filtered text in place of what was committed.
        ime->setCommitString(*passed, ime->replacementStart(), ime->replacementLength());
        return false;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus moving to another window or a popup keeps the edit open.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        QWidget* now = QApplication::focusWidget();
        // Focus moving to the grid or one of its children keeps the edit open; anywhere else
        // commits it.
        if (now == this || (now && isAncestorOf(now))) return false;
        EndEdit(true);
        return false;
    }
    default: return false;
    }
}

void GridView::inputMethodEvent(QInputMethodEvent* event)
{
    // A composition that starts on a cell opens its editor, which takes it.
    if (event->commitString().isEmpty() && event->preeditString().isEmpty()) return;
    // No editor is opened while an edit is open, on a cell that cannot be edited, or on a
    // list-only cell.
    if (m_edit != EditKind::None || !CanEdit(m_curRow, m_curCol) || m_model.ListOnly(m_curRow, m_curCol)) return;
    // The editor starts empty in typing mode, and the same event is sent on so the composition
    // continues there.
    if (!StartTextEdit(QString(), true, true)) return;
    QCoreApplication::sendEvent(m_editor, event);
}

// ---------------------------------------------------------------- mouse

void GridView::mousePressEvent(QMouseEvent* event)
{
    // Every press is notified first; only the left button acts further.
    const int button = ButtonCode(event->button());
    if (!SendMouse(GN_MOUSEDOWN, event, button)) return;
    if (event->button() != Qt::LeftButton) return;
    const QPoint pt = event->position().toPoint();
    // A grip under the pointer takes priority over selecting; the edit is committed before
    // resizing.
    if (m_userResizing) {
        const int col = ResizeColumnAt(pt);
        if (col >= 0) {
            EndEdit(true);
            m_drag = Drag::Resize;
            m_resizeCol = col;
            m_resizeStartX = pt.x();
            m_resizeStartWidth = m_model.ColWidth(col);
            return;
        }
    }
    int r = -1;
    int c = -1;
    if (!HitTest(pt, r, c)) return;
    const int fixedRows = m_model.FixedRows();
    const int fixedCols = m_model.FixedCols();
    const int lastRow = m_model.Rows() - 1;
    const int lastCol = m_model.Cols() - 1;
    // Header cells select their column, their row, or everything; the current cell moves to the
    // first shown cell of that column or row, and the selection is set only if the move succeeded.
    if (r < fixedRows || c < fixedCols) {
        // Header cells select their column, their row, or everything.
        const int firstRow = NextVisibleRow(fixedRows - 1, 1);
        const int firstCol = NextVisibleCol(fixedCols - 1, 1);
        if (firstRow < 0 || firstCol < 0) return;
        if (r < fixedRows && c >= fixedCols) {
            if (MoveCurrent(firstRow, c)) SetSelection(fixedRows, c, lastRow, c);
        } else if (c < fixedCols && r >= fixedRows) {
            if (MoveCurrent(r, firstCol)) SetSelection(r, fixedCols, r, lastCol);
        } else if (MoveCurrent(firstRow, firstCol)) {
            SetSelection(fixedRows, fixedCols, lastRow, lastCol);
        }
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // Shift+click commits any edit and extends the selection from the anchor, then keeps
        // extending while dragging.
        EndEdit(true);
        if (m_peer) MoveOrExtend(r, c, true);
        m_drag = Drag::Select;
        return;
    }
    if (r == m_curRow && c == m_curCol && m_model.HasList(r, c) && m_edit == EditKind::None) {
        // A cell that also takes a typed value opens its list from its button.
        if (m_model.ListOnly(r, c) || ListButtonRect().contains(pt)) {
            OpenList();
            return;
        }
    }
    // Drag selection starts only when the move succeeded.
    if (MoveCurrent(r, c)) m_drag = Drag::Select;
}

void GridView::mouseMoveEvent(QMouseEvent* event)
{
    if (!SendMouse(GN_MOUSEMOVE, event, 0)) return;
    const QPoint pt = event->position().toPoint();
    if (m_drag == Drag::Resize) {
        // The width follows the drag distance and never goes below 0, which hides the column: from
        // 64 pixels, a drag of -80 gives 0.
        SetColWidth(m_resizeCol, std::max(0, m_resizeStartWidth + pt.x() - m_resizeStartX));
        return;
    }
    if (m_drag == Drag::Select && (event->buttons() & Qt::LeftButton)) {
        const QRect view = Viewport();
        const int minX = view.left() + m_model.FixedWidth();
        const int minY = view.top() + m_model.FixedHeight();
        // The point is kept inside the data area, so dragging beyond its edges extends to the edge
        // cells.
        const QPoint inside(std::clamp(pt.x(), minX, std::max(minX, view.right())),
                            std::clamp(pt.y(), minY, std::max(minY, view.bottom())));
        int r = -1;
        int c = -1;
        if (HitTest(inside, r, c) && m_model.IsDataCell(r, c) && (r != m_endRow || c != m_endCol)) MoveOrExtend(r, c, true);
        return;
    }
    // Without a drag, the cursor shows a split over a resize grip.
    const bool grip = m_userResizing && ResizeColumnAt(pt) >= 0;
    if (grip) setCursor(Qt::SplitHCursor);
    else unsetCursor();
}

void GridView::mouseReleaseEvent(QMouseEvent* event)
{
    // The drag ends before the notice, so its handler sees no drag in progress.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (!SendMouse(GN_MOUSEUP, event, ButtonCode(event->button()))) return;
    // The parent learns of a finished column resize after the left button is released.
    if (drag == Drag::Resize && event->button() == Qt::LeftButton) {
        NMGRIDRANGE range;
        range.first = range.last = m_resizeCol;
        Send(range.hdr, GN_COLRESIZED);
    }
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!SendMouse(GN_DBLCLK, event, ButtonCode(event->button()))) return;
    if (event->button() != Qt::LeftButton) return;
    int r = -1;
    int c = -1;
    if (!HitTest(event->position().toPoint(), r, c)) return;
    // The press that came before already made the cell current, so double-clicking it starts an
    // edit.
    if (r == m_curRow && c == m_curCol && m_edit == EditKind::None) StartEdit();
}

void GridView::wheelEvent(QWheelEvent* event)
{
    // 120 units per notch; smaller deltas are ignored. Wheeling up (positive) moves the top row
    // three shown rows up per notch, down moves it down; SetTopRow clamps the result.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) return;
    int r = m_topRow;
    for (int i = 0; i < std::abs(steps) * kWheelRows; ++i) {
        const int next = NextVisibleRow(r, steps > 0 ? -1 : 1);
        if (next < 0) break;
        r = next;
    }
    SetTopRow(r);
}

// ---------------------------------------------------------------- peer

GridPeer::GridPeer(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent) : WidgetPeer(hwnd, cs)
{
    // The view is made with this peer for its notices; WS_BORDER or a client edge gives it a
    // one-pixel frame.
    m_view = new GridView(parent, this);
    const bool border = (static_cast<DWORD>(cs.style) & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE);
    m_view->SetFrame(border ? 1 : 0);
    Attach(m_view, cs);
}

GridPeer::~GridPeer()
{
    if (m_view) {
        // An open edit is cancelled, not committed, before the view is detached.
        m_view->EndEdit(false);
        m_view->Detach();
    }
}

GridView* GridPeer::ViewOf(HWND hwnd)
{
    // Null when the handle does not belong to a grid.
    auto* peer = dynamic_cast<GridPeer*>(WidgetPeer::Of(hwnd));
    return peer ? peer->m_view : nullptr;
}

QWidget* GridPeer::FocusWidget() const { return m_view ? m_view->FocusTarget() : nullptr; }

UINT GridPeer::DialogCode(const MSG*) const
{
    // Asks the dialog manager for all keys, arrows, characters and Tab, so the grid handles
    // navigation itself.
    return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
}

bool GridPeer::ControlMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result)
{
    // Only WM_SETREDRAW is handled; other messages return false for the default handling.
    if (message != WM_SETREDRAW || !m_view) return false;
    m_redraw = wParam != 0;
    m_view->SetWindowRedraw(m_redraw);
    result = 0;
    return true;
}

namespace {

std::unique_ptr<WidgetPeer> MakeGrid(HWND hwnd, const CREATESTRUCTW& cs, QWidget* parent)
{
    // Factory registered for the grid's window class.
    return std::make_unique<GridPeer>(hwnd, cs, parent);
}

// Registers the class when the program's statics are initialised.
const bool kRegistered = RegisterWindowClass(WC_GRIDCTRL, &MakeGrid);

}  // namespace

}  // namespace platform::ui
