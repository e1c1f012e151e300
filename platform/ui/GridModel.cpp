/*
 * Holds the grid's table and draws its cells. GridModel keeps the cells row by row together with
 * row heights, column settings and the ten role colours, and resolves each cell's effective colour
 * and alignment from cell, column and grid. GridTextCache lays each text out once per font, device
 * resolution and direction, then draws later calls of the same text from that layout. GridPainter
 * turns a cell into pixels: a background with the selection tint, then the text padded, aligned
 * and clipped (through the cache or the toolkit's drawText), then the grid lines on its right and
 * bottom edges, all scaled by one factor.
 */
#include "platform/ui/GridModel.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// Only the three colour bytes are used, so CLR_DEFAULT must already be resolved to a real colour,
// as BackColorOf and TextColorOf do.
QColor Q(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF Mix(COLORREF a, COLORREF b)
{
    // Channel-wise average with integer division. White mixed with RGB(0,120,215) gives
    // RGB(127,187,235).
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

}  // namespace

// Accepts an optional sign, then digits with at most one '.' or ',' among them, and needs at least
// one digit. For example, " -12,5 " and ".5" pass, while "1.2.3", "+", "1e3" and "" fail.
// GA_GENERAL uses it to right-align numbers.
bool LooksNumeric(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
    int digits = 0;
    bool separator = false;
    for (; i < t.size(); ++i) {
        const QChar ch = t[i];
        if (ch.isDigit()) {
            ++digits;
        } else if ((ch == u'.' || ch == u',') && !separator) {
            separator = true;
        } else {
            return false;
        }
    }
    return digits > 0;
}

// ---------------------------------------------------------------- model

GridModel::GridModel()
{
    m_colors.resize(GC_COUNT);
    m_colors[GC_BACKEVEN] = ::GetSysColor(COLOR_WINDOW);
    // Both row colours start equal, so rows show no striping until GC_BACKODD or GC_BACKEVEN is
    // set.
    m_colors[GC_BACKODD] = ::GetSysColor(COLOR_WINDOW);
    m_colors[GC_TEXT] = ::GetSysColor(COLOR_WINDOWTEXT);
    m_colors[GC_FIXEDBACK] = ::GetSysColor(COLOR_BTNFACE);
    m_colors[GC_FIXEDTEXT] = ::GetSysColor(COLOR_BTNTEXT);
    m_colors[GC_GRIDLINE] = RGB(192, 192, 192);
    m_colors[GC_FIXEDGRIDLINE] = ::GetSysColor(COLOR_BTNSHADOW);
    m_colors[GC_SELECTION] = ::GetSysColor(COLOR_HIGHLIGHT);
    m_colors[GC_FOCUSFRAME] = ::GetSysColor(COLOR_WINDOWTEXT);
    m_colors[GC_EMPTY] = ::GetSysColor(COLOR_APPWORKSPACE);
}

bool GridModel::SetShape(int rows, int cols)
{
    if (rows < 0 || cols < 0) return false;
    // The product is taken in long long so that two large counts cannot overflow int before the
    // comparison.
    if (static_cast<long long>(rows) * static_cast<long long>(cols) > kMaxCells) return false;
    // The same shape returns early, keeping the cells without rebuilding.
    if (rows == m_rows && cols == m_cols) return true;
    std::vector<GridCell> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    const int keepRows = std::min(rows, m_rows);
    const int keepCols = std::min(cols, m_cols);
    // Cells are read through Cell before m_cells, m_rows and m_cols change. They are placed
    // row-major at r * cols + c, so cell (1,2) of a table cut to 5 columns lands at index 7. Cells
    // beyond the new bounds are dropped.
    for (int r = 0; r < keepRows; ++r)
        for (int c = 0; c < keepCols; ++c)
            cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(c)] =
                std::move(Cell(r, c));
    m_cells = std::move(cells);
    // Added rows take the current default height, and added columns take kDefaultColumnWidth with
    // no list entries.
    m_rowHeights.resize(static_cast<std::size_t>(rows), m_defaultRowHeight);
    GridColumn fresh;
    fresh.width = kDefaultColumnWidth;
    m_columns.resize(static_cast<std::size_t>(cols), fresh);
    m_rows = rows;
    m_cols = cols;
    // Fixed counts shrink with the table so they never exceed it.
    m_fixedRows = std::min(m_fixedRows, rows);
    m_fixedCols = std::min(m_fixedCols, cols);
    return true;
}

bool GridModel::SetFixedRows(int n)
{
    // n may equal the row count, which makes every row fixed.
    if (n < 0 || n > m_rows) return false;
    m_fixedRows = n;
    return true;
}

bool GridModel::SetFixedCols(int n)
{
    if (n < 0 || n > m_cols) return false;
    m_fixedCols = n;
    return true;
}

void GridModel::SetDefaultRowHeight(int h)
{
    // Negative heights are ignored, as is a repeat of the current default.
    if (h < 0 || h == m_defaultRowHeight) return;
    // Only rows still at the old default follow. With default 20 and heights {20, 0, 30}, setting
    // 25 gives {25, 0, 30}, so hidden rows and rows set by hand keep their heights.
    for (int& height : m_rowHeights)
        if (height == m_defaultRowHeight) height = h;
    m_defaultRowHeight = h;
}

int GridModel::Alignment(int r, int c) const
{
    // The order is the cell's own value, then the column's, then centred for fixed cells and
    // general for others.
    if (!ValidCell(r, c)) return GA_LEFT;
    if (Cell(r, c).alignment != GA_DEFAULT) return Cell(r, c).alignment;
    if (Column(c).alignment != GA_DEFAULT) return Column(c).alignment;
    return IsFixed(r, c) ? GA_CENTER : GA_GENERAL;
}

COLORREF GridModel::BackColorOf(int r, int c) const
{
    const COLORREF own = Cell(r, c).backColor;
    if (own != CLR_DEFAULT) return own;
    if (IsFixed(r, c)) return Color(GC_FIXEDBACK);
    // Parity counts from row 0 including fixed rows, so with one fixed row the first data row (row
    // 1) takes GC_BACKODD.
    return Color(r % 2 == 0 ? GC_BACKEVEN : GC_BACKODD);
}

COLORREF GridModel::TextColorOf(int r, int c) const
{
    const COLORREF own = Cell(r, c).textColor;
    if (own != CLR_DEFAULT) return own;
    return Color(IsFixed(r, c) ? GC_FIXEDTEXT : GC_TEXT);
}

int GridModel::FixedHeight() const
{
    int h = 0;
    // Hidden rows add 0, so this is the height the fixed rows actually take.
    for (int r = 0; r < m_fixedRows; ++r) h += RowHeight(r);
    return h;
}

int GridModel::FixedWidth() const
{
    int w = 0;
    for (int c = 0; c < m_fixedCols; ++c) w += ColWidth(c);
    return w;
}

std::vector<int> GridModel::ScrollableRows() const
{
    std::vector<int> rows;
    // Lists the rows that can scroll, in order: rows after the fixed ones with a height above 0.
    for (int r = m_fixedRows; r < m_rows; ++r)
        if (RowHeight(r) > 0) rows.push_back(r);
    return rows;
}

std::vector<int> GridModel::ScrollableCols() const
{
    std::vector<int> cols;
    for (int c = m_fixedCols; c < m_cols; ++c)
        if (ColWidth(c) > 0) cols.push_back(c);
    return cols;
}

bool GridModel::ClipRange(int& r1, int& c1, int& r2, int& c2) const
{
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    r1 = std::max(r1, 0);
    c1 = std::max(c1, 0);
    r2 = std::min(r2, m_rows - 1);
    c2 = std::min(c2, m_cols - 1);
    // False for an empty table, where m_rows - 1 is -1, and for ranges lying wholly outside it.
    return r1 <= r2 && c1 <= c2;
}

// ---------------------------------------------------------------- laid-out texts

namespace {

// The only flags Draw handles itself. Any other flag sends the caller to the toolkit's drawText.
constexpr int kAlignments = Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignBottom |
                            Qt::AlignVCenter;
// Wider than any line: the toolkit lays a single line out unwrapped in it.
constexpr qreal kUnwrappedLineWidth = 0x01000000;

}  // namespace

const GridTextCache::Shaped* GridTextCache::Find(QPainter& p, const QString& text, const QFont& font)
{
    // A painter without a device gets dpi 0, which still keys a face of its own.
    const int dpi = p.device() ? p.device()->logicalDpiY() : 0;
    const Qt::LayoutDirection direction = p.layoutDirection();
    auto same = [&](const std::unique_ptr<Face>& f) {
        return f->dpi == dpi && f->direction == direction && f->font == font;
    };
    auto face = std::find_if(m_faces.begin(), m_faces.end(), same);
    if (face != m_faces.end()) {
        const auto found = (*face)->texts.find(text);
        if (found != (*face)->texts.end()) return &found->second;
    }
    // At kMaxEntries the whole cache is dropped, not the oldest entry. Pointers from earlier calls
    // become invalid, and face is reset because its iterator is gone.
    if (m_size >= kMaxEntries) {
        Clear();
        face = m_faces.end();
    }
    if (face == m_faces.end()) {
        m_faces.push_back(std::make_unique<Face>(Face{font, dpi, direction, {}}));
        face = std::prev(m_faces.end());
    }
    // Laid out as the toolkit lays out one line for drawText: in the font the
    // painter resolves for its device, control characters as spaces, in the
    // painter's direction, aligned left (the alignment is done here) and
    // without wrapping.
    p.setFont(font);
    QString line = text;
    for (QChar& ch : line)
        if (ch == u'\r' || ch == u'\n' || ch == u'\t') ch = u' ';
    Shaped shaped;
    shaped.layout = std::make_unique<QTextLayout>(line, p.font());
    QTextOption option = shaped.layout->textOption();
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    shaped.layout->setTextOption(option);
    shaped.layout->setCacheEnabled(true);
    shaped.layout->beginLayout();
    QTextLine first = shaped.layout->createLine();
    if (first.isValid()) {
        first.setLineWidth(kUnwrappedLineWidth);
        first.setPosition(QPointF(0, 0));
    }
    shaped.layout->endLayout();
    // A layout that is not exactly one line is neither stored nor counted. The face pushed above
    // may stay, with no texts in it.
    if (!first.isValid() || shaped.layout->lineCount() != 1) return nullptr;
    // width is what the clipping test measures; advance is what the line is positioned by.
    shaped.width = first.naturalTextWidth();
    shaped.advance = first.horizontalAdvance();
    shaped.height = first.ascent() + first.descent();
    ++m_size;
    return &(*face)->texts.emplace(text, std::move(shaped)).first->second;
}

bool GridTextCache::Draw(QPainter& p, const QRectF& r, int flags, const QString& text, const QFont& font)
{
    // What this draws as the toolkit does: one line, aligned by the plain
    // flags (a right-to-left painter would swap them), without decorations or
    // length variants.
    if (text.isEmpty() || (flags & ~kAlignments) != 0 || p.layoutDirection() == Qt::RightToLeft ||
        font.underline() || font.overline() || font.strikeOut() || text.contains(QChar(0x9C)) ||
        p.pen().style() == Qt::NoPen)
        return false;
    const Shaped* shaped = Find(p, text, font);
    if (!shaped) return false;
    const QTextLine line = shaped->layout->lineAt(0);
    qreal top = 0;
    if (flags & Qt::AlignBottom) {
        // A 20-pixel rectangle and a 14-pixel line give top 3 when centred and 6 at the bottom.
        top = r.height() - shaped->height;
    } else if (flags & Qt::AlignVCenter) {
        top = (r.height() - shaped->height) / 2;
    }
    qreal boundsLeft = 0;
    qreal left = 0;
    // A 100-pixel rectangle and an advance of 40 put the line at x 60 when right-aligned and at x
    // 30 when centred.
    if (flags & Qt::AlignRight) {
        boundsLeft = r.width() - shaped->width;
        left = r.width() - shaped->advance;
    } else if (flags & Qt::AlignHCenter) {
        boundsLeft = (r.width() - shaped->width) / 2;
        left = (r.width() - shaped->advance) / 2;
    }
    // A text larger than its rectangle is cut at it.
    const bool clip = !r.contains(QRectF(r.x() + boundsLeft, r.y() + top, shaped->width, shaped->height));
    // The save and clip happen only when the text would spill over, so most cells skip that cost.
    if (clip) {
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
    }
    line.draw(&p, QPointF(r.x() + left, r.y() + top));
    if (clip) p.restore();
    return true;
}

std::size_t GridTextCache::Size() const { return m_size; }

void GridTextCache::Clear()
{
    m_faces.clear();
    m_size = 0;
}

// ---------------------------------------------------------------- painter

GridPainter::GridPainter(const GridModel& model, const QFont& font, double scale, int screenDpi, GridTextCache* texts)
    : m_model(model), m_font(font), m_scale(scale), m_screenDpi(screenDpi > 0 ? screenDpi : 96), m_texts(texts)
{
}

QFont GridPainter::FontOf(int r, int c) const
{
    QFont f = m_font;
    const GridCell& cell = m_model.Cell(r, c);
    if (cell.bold >= 0) f.setBold(cell.bold != 0);
    const bool ownSize = cell.fontSize > 0;
    // At scale 1 a cell with no size of its own uses the base font, with only its boldness
    // applied.
    if (!ownSize && m_scale == 1.0) return f;
    double pixels = 0;
    if (ownSize) {
        pixels = cell.fontSize * m_screenDpi / 72.0;
    } else if (m_font.pixelSize() > 0) {
        pixels = m_font.pixelSize();
    } else {
        pixels = m_font.pointSizeF() * m_screenDpi / 72.0;
    }
    // A 12-point cell at 96 dpi is 16 pixels, and 24 pixels at scale 1.5. The result is at least 1
    // pixel.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels * m_scale))));
    return f;
}

int GridPainter::TextWidth(int r, int c) const
{
    const QFontMetrics metrics(FontOf(r, c));
    // Padding on both sides, plus the one-pixel line that DrawCell takes from the cell's right
    // edge at scale 1.
    return metrics.horizontalAdvance(m_model.Cell(r, c).text) + 2 * kPadding + 1;
}

void GridPainter::DrawCell(QPainter& p, const QRect& rect, int r, int c, const GridCellLook& look) const
{
    // Hidden rows and columns have a height or width of 0 and draw nothing.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    const bool fixed = m_model.IsFixed(r, c);
    // The line thickness follows the scale, rounded and at least 1, so lines stay visible when
    // printing small.
    const int line = std::max(1, static_cast<int>(std::lround(m_scale)));
    const QRect inner(rect.left(), rect.top(), std::max(0, rect.width() - line), std::max(0, rect.height() - line));

    COLORREF back = m_model.BackColorOf(r, c);
    // Fixed cells never show the selection tint.
    if (look.selected && !fixed) back = Mix(back, m_model.Color(GC_SELECTION));
    p.fillRect(inner, Q(back));

    const GridCell& cell = m_model.Cell(r, c);
    if (!cell.text.isEmpty() && inner.width() > 0) {
        const int pad = static_cast<int>(std::lround(GridPainter::kPadding * m_scale));
        const QRect textRect = inner.adjusted(pad, 0, -pad, 0);
        int align = m_model.Alignment(r, c);
        // GA_GENERAL is resolved per text, so "42" goes right and "abc" left in the same column.
        if (align == GA_GENERAL) align = LooksNumeric(cell.text) ? GA_RIGHT : GA_LEFT;
        Qt::Alignment flags = Qt::AlignVCenter;
        flags |= align == GA_RIGHT ? Qt::AlignRight : align == GA_CENTER ? Qt::AlignHCenter : Qt::AlignLeft;
        p.save();
        // The clip keeps both drawing paths inside the cell, away from its grid lines.
        p.setClipRect(inner, Qt::IntersectClip);
        p.setPen(Q(m_model.TextColorOf(r, c)));
        const QFont font = FontOf(r, c);
        if (!m_texts || !m_texts->Draw(p, QRectF(textRect), static_cast<int>(flags), cell.text, font)) {
            p.setFont(font);
            p.drawText(textRect, static_cast<int>(flags | Qt::TextSingleLine), cell.text);
        }
        p.restore();
    }

    const QColor lines = Q(m_model.Color(fixed ? GC_FIXEDGRIDLINE : GC_GRIDLINE));
    // QRect::right() is left + width - 1, so a 50-pixel cell at x 0 with a 1-pixel line gets its
    // vertical line at x 49, outside the inner rectangle.
    p.fillRect(QRect(rect.right() - line + 1, rect.top(), line, rect.height()), lines);
    p.fillRect(QRect(rect.left(), rect.bottom() - line + 1, rect.width(), line), lines);
}

}  // namespace platform::ui
