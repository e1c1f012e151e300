// The passes of CHtmlDrawer: the pass driver, runs of text, lines, tags and
// the style stack.
#include "htmltip/HtmlDrawer.h"

#include "htmltip/MarkupHandleTable.h"

#include "htmltip/HtmlMath.h"
#include "htmltip/MarkupScanner.h"

#include <algorithm>

using namespace htmltip;

namespace {

// Characters after which a wrapped line may end. The break character stays on the line it ends,
// because OutputRun cuts after it.
bool IsBreakChar(char16_t ch)
{
    switch (ch) {
    case u' ':
    case u'-':
    case u'.':
    case u',':
    case u'!':
    case u':':
    case u';':
    case u')':
    case u'}':
    case u']':
    case u'?':
        return true;
    default:
        return false;
    }
}

// OutputRun uses this when it cuts a word between characters, so that a surrogate pair is never
// split across two lines.
bool IsHighSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }

// Text that is all blanks gives an empty view rather than substr(npos). After a wrap, the next
// line starts at the first non-blank character.
std::u16string_view TrimLeftSpaces(std::u16string_view text)
{
    const std::size_t first = text.find_first_not_of(u' ');
    return first == std::u16string_view::npos ? std::u16string_view() : text.substr(first);
}

// Blanks before a break point are dropped, so they neither add width nor count as justification
// blanks. For example, "foo " becomes "foo".
std::u16string_view TrimRightSpaces(std::u16string_view text)
{
    const std::size_t last = text.find_last_not_of(u' ');
    return last == std::u16string_view::npos ? std::u16string_view() : text.substr(0, last + 1);
}

// Only U+0020 counts. The total is what justification spreads the line's free space over.
int CountBlanks(std::u16string_view text) { return static_cast<int>(std::count(text.begin(), text.end(), u' ')); }

// The parameter text of "br" and "t" is "=N": the count follows its first character.
std::u16string_view CountText(std::u16string_view parameters)
{
    return parameters.empty() ? parameters : parameters.substr(1);
}

}  // namespace

// The height of "x" in the current font. With no canvas attached, as happens between passes, it is
// 0.
int CHtmlDrawer::PassUnits::XHeight() const
{
    return m_drawer.m_canvas ? m_drawer.m_canvas->GetTextExtent(m_drawer.m_font, u"x").cy : 0;
}

int CHtmlDrawer::PassUnits::CharHeight() const { return m_drawer.m_metrics.height; }

// With no canvas attached, 96 is returned in place of the device value.
int CHtmlDrawer::PassUnits::LogPixelsY() const { return m_drawer.m_canvas ? m_drawer.m_canvas->GetLogPixelsY() : 96; }

StyleContext CHtmlDrawer::Context(const SizeUnits& units) const { return StyleContext{units, Colors()}; }

// The canvas of a measure pass, writing down each question and its answer.
class CHtmlDrawer::RecordingCanvas : public IMarkupCanvas {
public:
    // The memo is written through a reference, so the recorder must not outlive the memo it fills.
    RecordingCanvas(IMarkupCanvas& canvas, MeasureMemo& memo) : m_canvas(canvas), m_memo(memo) {}

    // Each question appends one answer, in call order. MemoHolds replays the answers in that same
    // order against a new canvas.
    MarkupFontMetrics GetFontMetrics(const MarkupFont& font) override
    {
        MeasureMemo::Answer& answer = Add(MeasureMemo::Question::Metrics, font);
        answer.metrics = m_canvas.GetFontMetrics(font);
        return answer.metrics;
    }
    SIZE GetTextExtent(const MarkupFont& font, std::u16string_view text) override
    {
        MeasureMemo::Answer& answer = Add(MeasureMemo::Question::Extent, font);
        answer.text = text;
        answer.extent = m_canvas.GetTextExtent(font, text);
        return answer.extent;
    }
    // The call is forwarded first because extents is an output parameter; the answer then copies
    // the filled vector.
    void GetPartialExtents(const MarkupFont& font, std::u16string_view text, std::vector<int>& extents) override
    {
        m_canvas.GetPartialExtents(font, text, extents);
        MeasureMemo::Answer& answer = Add(MeasureMemo::Question::PartialExtents, font);
        answer.text = text;
        answer.extents = extents;
    }
    // The font is not used here: Add stores index 0 for this question, and MemoHolds never reads a
    // font for it.
    int GetLogPixelsY() override
    {
        MeasureMemo::Answer& answer = Add(MeasureMemo::Question::LogPixelsY, MarkupFont());
        answer.logPixelsY = m_canvas.GetLogPixelsY();
        return answer.logPixelsY;
    }
    // A measure pass draws nothing; one that did could not be skipped.
    void DrawText(const MarkupTextPaint& paint, int x, int y, std::u16string_view text, int justifyExtra) override
    {
        // Clearing keepable makes PrepareOutput drop the memo after the pass, since a replayed
        // memo would skip these drawing calls.
        m_memo.keepable = false;
        m_canvas.DrawText(paint, x, y, text, justifyExtra);
    }
    void DrawLine(int x1, int y1, int x2, int y2, COLORREF color, int style, int width) override
    {
        m_memo.keepable = false;
        m_canvas.DrawLine(x1, y1, x2, y2, color, style, width);
    }
    void DrawRectangle(const RECT& rect, COLORREF topLeft, COLORREF bottomRight, int style, int width) override
    {
        m_memo.keepable = false;
        m_canvas.DrawRectangle(rect, topLeft, bottomRight, style, width);
    }
    void FillEffect(int effect, const RECT& rect, COLORREF begin, COLORREF middle, COLORREF end,
                    int granularity) override
    {
        m_memo.keepable = false;
        m_canvas.FillEffect(effect, rect, begin, middle, end, granularity);
    }
    void TileImage(const IMarkupImage& image, const RECT& rect) override
    {
        m_memo.keepable = false;
        m_canvas.TileImage(image, rect);
    }
    void DrawImage(const MarkupImageDraw& draw) override
    {
        m_memo.keepable = false;
        m_canvas.DrawImage(draw);
    }

private:
    // Fonts are stored once and answers refer to them by index. For example, metrics for A, then
    // the extent for A, then the extent for B give fonts [A, B] and indices 0, 0, 1. The returned
    // reference is only good until the next emplace_back, so every caller fills its answer before
    // asking anything else.
    MeasureMemo::Answer& Add(MeasureMemo::Question question, const MarkupFont& font)
    {
        std::size_t index = 0;
        if (question != MeasureMemo::Question::LogPixelsY) {
            // A pass uses few fonts: each is kept once.
            const auto found = std::find(m_memo.fonts.begin(), m_memo.fonts.end(), font);
            index = static_cast<std::size_t>(found - m_memo.fonts.begin());
            if (found == m_memo.fonts.end()) m_memo.fonts.push_back(font);
        }
        MeasureMemo::Answer& answer = m_memo.answers.emplace_back();
        answer.question = question;
        answer.font = index;
        return answer;
    }

    IMarkupCanvas& m_canvas;
    MeasureMemo& m_memo;
};

// Every setting that can change a measurement is snapshotted here. MemoHolds compares snapshots
// with ==, so a setting left out would not invalidate a kept layout. The style sheet is compared
// by its generation, not its contents, and the image strip by pointer.
CHtmlDrawer::MeasureMemo::Settings CHtmlDrawer::MeasureSettings(const CString& text) const
{
    MeasureMemo::Settings s;
    s.text = text;
    s.newLineAsBreak = m_newLineAsBreak;
    s.maxWidth = m_maxWidth;
    s.tabSize = m_tabSize;
    s.colorMode = m_colorMode;
    s.disabledColor = m_disabledColor;
    s.shadow = m_shadow;
    s.imageStrip = m_imageList.strip.get();
    s.imageCell = m_imageList.cell;
    s.imageCount = m_imageList.count;
    s.imageMask = m_imageList.mask;
    s.resources = m_resources;
    s.module = m_module;
    s.hoveredLink = m_hoveredLink;
    s.styleSheet = m_styleSheet.Generation();
    return s;
}

// There are three checks, and any mismatch means a full remeasure. The settings must be equal.
// Each recorded image handle must still be found, or still be missing, with the same size. Each
// recorded canvas question, replayed on this canvas, must give the same answer, though for metrics
// only height and ascent are compared.
bool CHtmlDrawer::MemoHolds(IMarkupCanvas& canvas, const MeasureMemo::Settings& settings)
{
    const MeasureMemo& memo = m_memo;
    if (!memo.kept || !(memo.settings == settings)) return false;
    for (const MeasureMemo::HandleAnswer& h : memo.handles) {
        const std::shared_ptr<IMarkupImage> image = MarkupHandleTable::Instance().Find(h.number, h.kind);
        const SIZE size = image ? image->GetSize() : SIZE{};
        if (static_cast<bool>(image) != h.found || size.cx != h.size.cx || size.cy != h.size.cy) return false;
    }
    // One buffer is reused for every replayed partial-extent question.
    std::vector<int> extents;
    for (const MeasureMemo::Answer& a : memo.answers) {
        const auto font = [&]() -> const MarkupFont& { return memo.fonts[a.font]; };
        switch (a.question) {
        case MeasureMemo::Question::Metrics: {
            const MarkupFontMetrics m = canvas.GetFontMetrics(font());
            if (m.height != a.metrics.height || m.ascent != a.metrics.ascent) return false;
            break;
        }
        case MeasureMemo::Question::Extent: {
            const SIZE e = canvas.GetTextExtent(font(), a.text);
            if (e.cx != a.extent.cx || e.cy != a.extent.cy) return false;
            break;
        }
        case MeasureMemo::Question::PartialExtents:
            canvas.GetPartialExtents(font(), a.text, extents);
            if (extents != a.extents) return false;
            break;
        case MeasureMemo::Question::LogPixelsY:
            if (canvas.GetLogPixelsY() != a.logPixelsY) return false;
            break;
        }
    }
    return true;
}

// When the memo still holds, the layout products of the measure pass are copied back and the
// recorded size is returned without running a pass. Hyperlink areas are cleared either way,
// because only a draw pass builds them.
SIZE CHtmlDrawer::PrepareOutput(IMarkupCanvas& canvas, const CString& text)
{
    m_areas.clear();
    MeasureMemo::Settings settings = MeasureSettings(text);
    if (MemoHolds(canvas, settings)) {
        m_text = m_memo.text;
        m_lines = m_memo.lines;
        m_pieces = m_memo.pieces;
        m_tables = m_memo.tables;
        m_animations = m_memo.animations;
        return m_memo.size;
    }
    // The memo starts out keepable. Any drawing call made through the recorder during the pass
    // clears that flag.
    m_memo = MeasureMemo();
    m_memo.keepable = true;
    m_memo.settings = std::move(settings);
    m_text = m_vocabulary.PrepareText(text.view(), m_newLineAsBreak);
    m_lines.clear();
    m_pieces.clear();
    m_tables.clear();
    m_animations.clear();
    // With no maximum width, the right edge is kMaxCoord rather than 0.
    const Area area{0, 0, m_maxWidth > 0 ? m_maxWidth : kMaxCoord};
    RecordingCanvas recorder(canvas, m_memo);
    // m_recording points at the memo only while the measure pass runs. A draw pass therefore finds
    // it null.
    m_recording = &m_memo;
    SIZE size = RunPass(recorder, area, true);
    m_recording = nullptr;
    // A pass that yields nothing clears the text, so DrawPreparedOutput returns at once. Otherwise
    // the width is capped at the maximum width and each side grows by one. For example, 120 by 30
    // with a maximum of 100 gives 101 by 31. A measure of 0 by 20 gives 1 by 21.
    if (size.cx <= 0 && size.cy <= 0) {
        m_text.clear();
        size = SIZE{0, 0};
    } else {
        if (m_maxWidth > 0 && size.cx > m_maxWidth) size.cx = m_maxWidth;
        size.cx = std::max<LONG>(size.cx, 0) + 1;
        size.cy = std::max<LONG>(size.cy, 0) + 1;
    }
    // When the memo is not keepable it is reset, with kept false, so the next call measures again.
    if (m_memo.keepable) {
        m_memo.kept = true;
        m_memo.size = size;
        m_memo.text = m_text;
        m_memo.lines = m_lines;
        m_memo.pieces = m_pieces;
        m_memo.tables = m_tables;
        m_memo.animations = m_animations;
    } else {
        m_memo = MeasureMemo();
    }
    return size;
}

// The draw pass relies on the lines, pieces, tables and animations written when the text was
// prepared. Only the rectangle's left, top and right are used.
void CHtmlDrawer::DrawPreparedOutput(IMarkupCanvas& canvas, const RECT& rect)
{
    if (m_text.empty()) return;
    m_areas.clear();
    RunPass(canvas, Area{rect.left, rect.top, rect.right}, false);
}

// The text is measured, then drawn at the point with the measured size. A zero width or height
// skips the drawing.
SIZE CHtmlDrawer::DrawHtml(IMarkupCanvas& canvas, const CString& text, POINT point)
{
    const SIZE size = PrepareOutput(canvas, text);
    if (size.cx != 0 && size.cy != 0) {
        DrawPreparedOutput(canvas, RECT{point.x, point.y, AddCoord(point.x, size.cx), AddCoord(point.y, size.cy)});
    }
    return size;
}

// The counters are reset so that the draw pass reads pieces, tables, animations and link numbers
// in the same order the measure pass wrote them. m_canvas is set only for the duration of the
// pass, and afterwards PassUnits and SelectFont fall back to their canvas-free values.
SIZE CHtmlDrawer::RunPass(IMarkupCanvas& canvas, const Area& area, bool measure)
{
    m_canvas = &canvas;
    m_measure = measure;
    m_pieceCounter = 0;
    m_tableCounter = 0;
    m_animationCounter = 0;
    m_linkCounter = 0;
    m_stack.clear();
    ResetStyle();
    const SIZE size = RenderPieces(m_text, area, 0);
    m_stack.clear();
    m_canvas = nullptr;
    return size;
}

// The font is selected twice. The first time, the body rule's relative sizes are read against the
// default font. The second time, the result of the rule is picked up.
void CHtmlDrawer::ResetStyle()
{
    m_style = HtmlStyle();
    m_link = -1;
    // The body rule's sizes are read against the default font.
    SelectFont();
    ApplyRule(u"body", m_style);
    SelectFont();
}

// The text is split into runs separated by table elements, and they are stacked downwards. The
// width is the widest part and the height is the sum. For example, a 200 by 40 run followed by a
// 150 by 60 table gives 200 by 100.
SIZE CHtmlDrawer::RenderPieces(std::u16string_view text, const Area& area, int depth)
{
    SIZE total{0, 0};
    int y = area.top;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Find the next table tag the way the tokenizer reads the text, so an
        // escaped "<<table" or a "<table" inside a tag's text starts none.
        MarkupTokenizer tokenizer(text.substr(pos), MarkupTokenizer::Reading::TagNames);
        MarkupToken token;
        std::size_t tableStart = std::u16string_view::npos;
        while (tokenizer.Next(token)) {
            if (token.hasTag && token.tagName == u"table") {
                // tagStart is relative to the substring the tokenizer reads, so pos is added back.
                tableStart = pos + token.tagStart;
                break;
            }
        }
        const std::size_t runEnd = tableStart == std::u16string_view::npos ? text.size() : tableStart;
        if (runEnd > pos) {
            const SIZE size = RenderRun(text.substr(pos, runEnd - pos), Area{area.left, y, area.right});
            total.cx = std::max(total.cx, size.cx);
            total.cy = AddCoord(total.cy, size.cy);
            y = AddCoord(y, size.cy);
        }
        if (tableStart == std::u16string_view::npos) break;

        // The table runs to its matching "</table>", nested tables counted.
        MarkupTokenizer tableTokens(text.substr(tableStart), MarkupTokenizer::Reading::TagNames);
        // A table with no matching "</table>" takes the rest of the text.
        std::size_t tableEnd = text.size();
        int nesting = 0;
        while (tableTokens.Next(token)) {
            if (!token.hasTag) continue;
            // The first token is always the table tag found above, so nesting reaches 1 before any
            // closing tag can bring it back to 0.
            if (token.tagName == u"table") {
                ++nesting;
            } else if (token.tagName == u"/table" && --nesting == 0) {
                tableEnd = tableStart + token.tagEnd;
                break;
            }
        }
        const SIZE size = RenderTable(text.substr(tableStart, tableEnd - tableStart), Area{area.left, y, area.right},
                                      depth);
        total.cx = std::max(total.cx, size.cx);
        total.cy = AddCoord(total.cy, size.cy);
        y = AddCoord(y, size.cy);
        pos = tableEnd;
    }
    return total;
}

// In the measure pass a piece record starts with no lines at the current end of m_lines. The draw
// pass takes the record with the same index. The saved scope keeps style changes and unclosed tags
// made inside the run from leaking into what follows.
SIZE CHtmlDrawer::RenderRun(std::u16string_view text, const Area& area)
{
    if (m_measure) {
        m_piece = PieceRecord{m_lines.size(), 0};
    } else {
        // The draw pass reads only the lines that this run wrote when measured.
        m_piece = m_pieceCounter < m_pieces.size() ? m_pieces[m_pieceCounter] : PieceRecord{m_lines.size(), 0};
        ++m_pieceCounter;
    }
    const Scope scope = SaveScope();
    m_area = area;
    m_y = area.top;
    m_lineInPiece = 0;
    m_runWidth = 0;
    BeginLine();

    // Each run is a body of its own, so the body rule starts it afresh. The
    // body tags act around the text rather than being joined to it, so a "<"
    // at the end of the text or an unclosed tag cannot swallow them.
    MarkupToken token;
    token.hasTag = true;
    token.tagName = u"body";
    HandleTag(token);
    MarkupTokenizer tokenizer(text);
    while (tokenizer.Next(token)) {
        // Each text segment is transformed and output before the tag that ends it is handled.
        if (!token.run.empty()) OutputRun(Transform(token.run));
        if (token.hasTag) HandleTag(token);
    }
    token = MarkupToken();
    token.hasTag = true;
    token.tagName = u"/body";
    HandleTag(token);
    // The last line is always closed, so every run writes at least one line record.
    EndLine(1, false);
    RestoreScope(scope);

    if (m_measure) {
        m_pieces.push_back(m_piece);
    }
    // The result is the widest line and the height advanced from the top of the area.
    return SIZE{m_runWidth, m_y - area.top};
}

// In the draw pass, the line takes the record the measure pass wrote for it, and the free space
// drives alignment. For example, with width 300 and a line width of 200, free is 100. Centre then
// starts at left plus 50 and right starts at left plus 100. Justify applies only to wrapped lines
// that have blanks, so the last line of a paragraph is not stretched.
void CHtmlDrawer::BeginLine()
{
    m_x = m_area.left;
    m_lineStart = m_area.left;
    m_lineTop = m_y;
    m_justifyFree = 0;
    m_justifySeen = 0;
    m_lineHasContent = false;
    if (m_measure) {
        m_line = LineRecord();
        return;
    }
    // Both the piece's own line count and the size of m_lines bound the lookup.
    if (m_lineInPiece < m_piece.lineCount && m_piece.firstLine + m_lineInPiece < m_lines.size()) {
        m_line = m_lines[m_piece.firstLine + m_lineInPiece];
    } else {
        // A line the measure pass did not see (the rectangle is narrower than
        // measured): it gets the current font's height and no alignment.
        m_line = LineRecord();
        m_line.ascent = m_metrics.ascent;
        m_line.descent = m_metrics.height - m_metrics.ascent;
        m_line.align = kAlignLeft;
    }
    ++m_lineInPiece;
    const int available = m_area.Width();
    // The percentage comes from rules. For example, 50 percent of 300 adds 150 to the used width.
    const std::int64_t used = static_cast<std::int64_t>(m_line.width) + htmltip::MulDiv(m_line.percent, available, 100);
    const int free = ClampCoord(available - used);
    if (free > 0) {
        if (m_line.align == kAlignCenter) {
            m_lineStart = AddCoord(m_area.left, free / 2);
        } else if (m_line.align == kAlignRight) {
            m_lineStart = AddCoord(m_area.left, free);
        } else if (m_line.align == kAlignJustify && m_line.wrapped && m_line.blanks > 0) {
            m_justifyFree = free;
        }
    }
    m_x = m_lineStart;
}

// In the measure pass, a line with no content takes the alignment in force at its end. A line with
// no ascent takes the full font height, so an empty line still advances. count multiplies the line
// height, so a break with a count of 3 advances three lines.
void CHtmlDrawer::EndLine(int count, bool wrapped)
{
    count = std::max(count, 1);
    if (m_measure) {
        if (!m_lineHasContent) m_line.align = m_style.horizontalAlign;
        if (m_line.ascent == 0) m_line.ascent = m_metrics.height;
        m_line.wrapped = wrapped ? 1 : 0;
        m_lines.push_back(m_line);
        ++m_piece.lineCount;
    }
    // The run width comes from the recorded width when measuring and from the space actually used
    // when drawing.
    m_runWidth = std::max(m_runWidth, m_measure ? m_line.width : LineUsed());
    const std::int64_t lineHeight = static_cast<std::int64_t>(m_line.ascent) + m_line.descent;
    m_y = AddCoord(m_y, lineHeight * count);
}

void CHtmlDrawer::MarkContent()
{
    // The line takes the alignment in force where its content starts.
    if (m_measure && !m_lineHasContent) m_line.align = m_style.horizontalAlign;
    m_lineHasContent = true;
}

void CHtmlDrawer::NewLine(int count, bool wrapped)
{
    EndLine(count, wrapped);
    BeginLine();
}

// Returns the top at which a piece of the given height and ascent is drawn. For example, take a
// line with ascent 20 and descent 5, and a piece with height 12 and ascent 10. Top gives lineTop,
// middle gives lineTop + (25 - 12) / 2 = lineTop + 6, and baseline gives lineTop + 10.
int CHtmlDrawer::PlaceVertically(int height, int ascent) const
{
    switch (m_style.verticalAlign) {
    case kVAlignTop:
        return m_lineTop;
    case kVAlignMiddle:
        // Centred in the whole line, so a line of one font stays in its place.
        return AddCoord(m_lineTop, (static_cast<std::int64_t>(m_line.ascent) + m_line.descent - height) / 2);
    default:
        // Bottom and baseline both sit the piece on the line's baseline.
        return AddCoord(m_lineTop, static_cast<std::int64_t>(m_line.ascent) - ascent);
    }
}

// Capitalize lowers every character, then raises an ASCII letter at the start or after a blank by
// subtracting 32. For example, "hELLO wORLD" becomes "Hello World". Each call sees one token's
// text, so its first letter counts as the start of a word.
std::u16string CHtmlDrawer::Transform(std::u16string_view text) const
{
    std::u16string result(text);
    switch (m_style.textTransform) {
    case kTransformUpper:
        for (char16_t& ch : result) ch = ToUpperChar(ch);
        break;
    case kTransformLower:
        for (char16_t& ch : result) ch = ToLowerChar(ch);
        break;
    case kTransformCapitalize:
        for (std::size_t i = 0; i < result.size(); ++i) {
            char16_t& ch = result[i];
            ch = ToLowerChar(ch);
            if (ch >= u'a' && ch <= u'z' && (i == 0 || result[i - 1] == u' ')) ch = static_cast<char16_t>(ch - 32);
        }
        break;
    default:
        break;
    }
    return result;
}

// While wrapping is on, the run is split into lines. Each cut is output and a new wrapped line is
// begun, until the remainder fits and is output whole.
void CHtmlDrawer::OutputRun(std::u16string_view text)
{
    std::vector<int> extents;
    // How many characters a line is measured over; grows while lines need more.
    std::size_t window = 64;
    while (!text.empty()) {
        if (Wrapping()) {
            // Room left on the current line, measured from the line start.
            const int rest = m_area.Width() - LineUsed();
            // Prefix widths only as far as the room left on the line reaches,
            // so a long run costs its length, not its length for every line.
            std::size_t measured = 0;
            // The window doubles until the prefix is wider than the room or covers the whole text.
            // For example, with 500 characters and room for 90, widths over 64 all fit, so 128 are
            // measured and the loop stops. The window keeps its size for later lines of the same
            // run.
            for (;;) {
                measured = std::min(window, text.size());
                m_canvas->GetPartialExtents(m_font, text.substr(0, measured), extents);
                // A short result is padded with its last width, or 0, so every index below
                // measured is valid.
                extents.resize(measured, extents.empty() ? 0 : extents.back());
                if (measured == text.size() || extents.back() > rest) break;
                window *= 2;
            }
            // A measured prefix already too wide means the whole run is.
            if (measured < text.size() || m_canvas->GetTextExtent(m_font, text).cx > rest) {
                // The longest prefix ending at a break character whose text before that character fits.
                std::size_t breakAt = std::u16string_view::npos;
                // i is where the break would fall, so only the text before it must fit, not the
                // break character itself. For example, with room 100 and "hello world" where
                // "hello" measures 40, the blank at 5 is taken. The piece is then "hello" and the
                // remainder "world".
                for (std::size_t i = 0; i < measured; ++i) {
                    const int before = i == 0 ? 0 : extents[i - 1];
                    if (before > rest) break;
                    if (IsBreakChar(text[i])) breakAt = i;
                }
                std::u16string_view piece;
                std::u16string_view remainder = text;
                if (breakAt != std::u16string_view::npos) {
                    piece = TrimRightSpaces(text.substr(0, breakAt + 1));
                    remainder = TrimLeftSpaces(text.substr(breakAt + 1));
                } else if (LineUsed() == 0) {
                    // A word wider than the whole line is cut between characters.
                    std::size_t count = 0;
                    while (count < measured && extents[count] <= rest) ++count;
                    // At least one character is always taken, so a character wider than the line
                    // still makes progress.
                    if (count == 0) count = 1;
                    if (count < text.size() && IsHighSurrogate(text[count - 1])) ++count;
                    piece = text.substr(0, count);
                    remainder = text.substr(count);
                }
                if (!piece.empty()) OutputPiece(piece);
                // Marking the line as wrapped lets the draw pass justify it.
                NewLine(1, true);
                text = remainder;
                continue;
            }
        }
        OutputPiece(text);
        break;
    }
}

// When measuring, the line grows to the tallest font on it, its blanks are counted, and x and the
// recorded width advance. When drawing, the text is placed and painted, and a hyperlink area is
// added.
void CHtmlDrawer::OutputPiece(std::u16string_view text)
{
    const int width = m_canvas->GetTextExtent(m_font, text).cx;
    const int blanks = CountBlanks(text);
    MarkContent();
    if (m_measure) {
        m_line.ascent = std::max(m_line.ascent, m_metrics.ascent);
        m_line.descent = std::max(m_line.descent, m_metrics.height - m_metrics.ascent);
        m_line.blanks += blanks;
        m_x = AddCoord(m_x, width);
        m_line.width = std::max(m_line.width, LineUsed());
        return;
    }
    int extra = 0;
    // The free space is shared over the line's blanks using cumulative rounding: each piece gets
    // F*after/B minus F*before/B. For example, with F = 10 and B = 3, pieces holding one blank
    // each get 3, 3 and 4, so the shares always add up to exactly F.
    if (m_justifyFree > 0 && blanks > 0) {
        const std::int64_t before = std::min(m_justifySeen, m_line.blanks);
        const std::int64_t after = std::min(m_justifySeen + blanks, m_line.blanks);
        extra = static_cast<int>(m_justifyFree * after / m_line.blanks - m_justifyFree * before / m_line.blanks);
        m_justifySeen += blanks;
    }
    const int y = PlaceVertically(m_metrics.height, m_metrics.ascent);
    MarkupTextPaint paint;
    paint.font = m_font;
    // With the colour mode off even text that no rule coloured is drawn disabled.
    paint.textColor = m_colorMode ? m_style.textColor : m_disabledColor;
    // The background is filled only in colour mode with an opaque background.
    paint.opaque = m_colorMode && m_style.backgroundMode == kBackgroundOpaque;
    paint.backgroundColor = m_style.backgroundColor;
    m_canvas->DrawText(paint, m_x, y, text, extra);
    const int right = AddCoord(m_x, static_cast<std::int64_t>(width) + extra);
    if (m_style.overline) {
        // The overline is drawn along the top of the text, and is 2 thick from weight 700 upwards.
        m_canvas->DrawLine(m_x, y, right, y, paint.textColor, kBorderSolid, m_style.weight >= 700 ? 2 : 1);
    }
    AddArea(RECT{m_x, y, right, AddCoord(y, m_metrics.height)});
    m_x = right;
}

void CHtmlDrawer::AddArea(const RECT& rect)
{
    // Areas are where the link was drawn, so hover and click find it.
    if (m_measure || m_link < 0) return;
    m_areas.push_back(HyperlinkArea{rect, m_style.linkKind, m_style.linkText, m_link});
}

// Unknown tags are ignored. Tags without a style name are empty elements that act at once. Styled
// tags push a scope when they open and pop it when they close. The name is set before Push, so
// each stack entry carries the name of the tag that opened it, and Pop compares the closing tag's
// name against it. For example, in "<b><i>x</b>", the "</b>" does not close anything.
void CHtmlDrawer::HandleTag(const MarkupToken& token)
{
    const TagInfo tag = m_vocabulary.LookupTag(token.tagName);
    if (tag.kind == TagKind::None) return;
    m_style.name = CString(tag.styleName);
    if (tag.styleName.empty()) {
        // Empty elements have no closing form.
        if (tag.closing) return;
        switch (tag.kind) {
        case TagKind::Break:
            HandleBreak(token.parameters);
            break;
        case TagKind::Tab:
            HandleTab(token.parameters);
            break;
        case TagKind::Rule:
            HandleRule(token.parameters);
            break;
        case TagKind::Bitmap:
        case TagKind::Icon:
        case TagKind::ImageList:
            HandleImage(tag.kind, token.parameters);
            break;
        case TagKind::String:
            HandleString(token.parameters);
            break;
        default:
            break;
        }
        return;
    }
    if (tag.closing) {
        if (Pop(m_style.name)) SelectFont();
        return;
    }
    Push();
    PassUnits units(*this);
    switch (tag.kind) {
    case TagKind::Bold:
        // Doubling is capped: 400 becomes 800, and 800 becomes 900.
        m_style.weight = std::min(m_style.weight * 2, 900);
        break;
    case TagKind::Italic:
        // These flags toggle, so nested "<i><i>" turns italics off again.
        m_style.italic = !m_style.italic;
        break;
    case TagKind::Underline:
        m_style.underline = !m_style.underline;
        break;
    case TagKind::StrikeOut:
        m_style.strikeOut = !m_style.strikeOut;
        break;
    case TagKind::Font:
        ApplyFontAttributes(token.parameters);
        break;
    case TagKind::Left:
        m_style.horizontalAlign = kAlignLeft;
        break;
    case TagKind::Center:
        m_style.horizontalAlign = kAlignCenter;
        break;
    case TagKind::Right:
        m_style.horizontalAlign = kAlignRight;
        break;
    case TagKind::Justify:
        m_style.horizontalAlign = kAlignJustify;
        break;
    case TagKind::Baseline:
        m_style.verticalAlign = kVAlignBaseline;
        break;
    case TagKind::Top:
        m_style.verticalAlign = kVAlignTop;
        break;
    case TagKind::VCenter:
        m_style.verticalAlign = kVAlignMiddle;
        break;
    case TagKind::Bottom:
        m_style.verticalAlign = kVAlignBottom;
        break;
    case TagKind::NamedStyle:
        ApplyRule(tag.styleName, m_style);
        break;
    case TagKind::Span:
        ApplySpanAttributes(token.parameters);
        break;
    case TagKind::Link:
        ApplyLinkAttributes(token.parameters);
        break;
    default:
        break;
    }
    // The font is reselected so that the metrics follow the changed style.
    SelectFont();
}

void CHtmlDrawer::HandleBreak(std::u16string_view parameters)
{
    PassUnits units(*this);
    // Size values are bounded, and so is the advance of a break however large its count.
    const int count = ParseSizeValue(CountText(parameters), 1, false, units);
    // The break ends the current line and advances count times the height of that line.
    NewLine(std::max(count, 1), false);
}

// Moves x to a later tab stop, measured from the line start, and draws nothing. For example, with
// a tab size of 40, an offset of 50 and a count of 1, the target is (1 + 1) * 40 = 80. From 80 it
// is 120. From 0 with a count of 2 it is 80.
void CHtmlDrawer::HandleTab(std::u16string_view parameters)
{
    // Without a tab width there are no tab stops to move to.
    if (m_tabSize <= 0) return;
    PassUnits units(*this);
    const std::int64_t count = std::max(ParseSizeValue(CountText(parameters), 1, false, units), 1);
    const std::int64_t offset = std::max(LineUsed(), 0);
    std::int64_t target;
    if (offset % m_tabSize != 0) {
        target = (offset / m_tabSize + count) * m_tabSize;
    } else {
        target = offset + count * m_tabSize;
    }
    MarkContent();
    m_x = AddCoord(m_lineStart, target);
    if (m_measure) m_line.width = std::max(m_line.width, LineUsed());
}

void CHtmlDrawer::HandleRule(std::u16string_view parameters)
{
    PassUnits units(*this);
    const StyleContext context = Context(units);
    // The hr rule is applied to a copy, so the current style is unchanged after the rule.
    HtmlStyle rule = m_style;
    ApplyRule(u"hr", rule);
    int percent = 100;
    int width = 0;
    int thickness = 1;
    COLORREF color = m_colorMode ? rule.textColor : m_disabledColor;
    MarkupAttributeReader reader(parameters);
    MarkupAttribute attribute;
    while (reader.Next(attribute)) {
        const std::u16string_view value = attribute.value;
        if (attribute.name == u"width") {
            // A plain number or "N%" is a percentage; a number with a unit a width.
            const bool plainNumber =
                !value.empty() && std::all_of(value.begin(), value.end(), [](char16_t ch) { return IsAsciiDigit(ch); });
            // "50" or "50%" sets a percentage, clamped to 0 to 100, once digits are found. "120px"
            // sets an absolute width and drops the percentage.
            if (!value.empty() && (value.back() == u'%' || plainNumber)) {
                bool digits = false;
                const int number = ParseDecimal(value, &digits);
                if (digits) {
                    percent = std::clamp(number, 0, 100);
                    width = 0;
                }
            } else if (!value.empty()) {
                width = ParseSizeValue(value, width, false, units);
                percent = 0;
            }
        } else if (attribute.name == u"size") {
            thickness = ParseSizeValue(value, thickness, false, units);
        } else if (attribute.name == u"color") {
            color = context.colors.PropertyValue(value, color);
        }
    }
    // A rule is a line of its own.
    if (m_lineHasContent) NewLine(1, false);
    MarkContent();
    // When measuring, the line records the width and percentage, and is at least as tall as the
    // font and the thickness. When drawing, length is the width plus the percentage of the area.
    // For example, 50 percent of 300 gives 150, drawn across the middle of the line.
    if (m_measure) {
        m_line.percent = percent;
        m_line.width = std::max(m_line.width, width);
        m_line.ascent = std::max({m_line.ascent, m_metrics.height, thickness});
    } else {
        const int length = ClampCoord(static_cast<std::int64_t>(width) + htmltip::MulDiv(percent, m_area.Width(), 100));
        const int y = AddCoord(m_lineTop, (static_cast<std::int64_t>(m_line.ascent) + m_line.descent) / 2);
        // The rule's border style is used unless it is none, in which case the line is solid.
        const int style = rule.borderStyle != kBorderNone ? rule.borderStyle : kBorderSolid;
        if (length > 0 && thickness > 0) m_canvas->DrawLine(m_x, y, AddCoord(m_x, length), y, color, style, thickness);
        m_x = AddCoord(m_x, length);
    }
    // A line break after the rule gives it the whole line.
    NewLine(1, false);
}

// Style stack.

void CHtmlDrawer::Push() { m_stack.push_back(StackEntry{m_style, m_link}); }

bool CHtmlDrawer::Pop(const CString& name)
{
    // Only the innermost open scope can be closed.
    if (m_stack.empty() || m_stack.back().style.name != name) return false;
    // Closing restores both the style and the link number saved when the scope opened.
    m_style = std::move(m_stack.back().style);
    m_link = m_stack.back().link;
    m_stack.pop_back();
    return true;
}

// The stack depth is recorded so that RestoreScope can drop entries opened after this point.
CHtmlDrawer::Scope CHtmlDrawer::SaveScope() const { return Scope{m_style, m_link, m_stack.size()}; }

// Entries left by unclosed tags are dropped, and the saved style, link and font come back.
void CHtmlDrawer::RestoreScope(const Scope& scope)
{
    m_style = scope.style;
    m_link = scope.link;
    if (m_stack.size() > scope.depth) m_stack.resize(scope.depth);
    SelectFont();
}

// Without a canvas, the height stands in for both height and ascent. Clamping keeps the ascent
// within the height, so the descent (height minus ascent) is never negative.
void CHtmlDrawer::SelectFont()
{
    m_font.face = m_style.face;
    m_font.height = m_style.size;
    m_font.weight = m_style.weight;
    m_font.italic = m_style.italic != 0;
    m_font.underline = m_style.underline != 0;
    m_font.strikeOut = m_style.strikeOut != 0;
    m_metrics = m_canvas ? m_canvas->GetFontMetrics(m_font) : MarkupFontMetrics{m_font.height, m_font.height};
    m_metrics.height = std::clamp(m_metrics.height, 0, kMaxSizeValue);
    m_metrics.ascent = std::clamp(m_metrics.ascent, 0, m_metrics.height);
}

void CHtmlDrawer::ApplyRule(std::u16string_view selector, HtmlStyle& style)
{
    // Selectors are kept in lower case, so class names match whatever case the markup uses.
    const std::u16string* declarations = m_styleSheet.FindLowerCase(selector);
    // A selector with no rule changes nothing. Otherwise the declarations are read with the
    // current units, so relative sizes refer to the current font.
    if (!declarations) return;
    PassUnits units(*this);
    ApplyLowerCaseDeclarations(*declarations, style, Context(units));
}

void CHtmlDrawer::ApplyFontAttributes(std::u16string_view parameters)
{
    PassUnits units(*this);
    const StyleContext context = Context(units);
    MarkupAttributeReader reader(parameters);
    MarkupAttribute attribute;
    while (reader.Next(attribute)) {
        const std::u16string& name = attribute.name;
        const std::u16string& value = attribute.value;
        if (name == u"face") {
            // An empty face keeps the face already in force.
            if (!value.empty()) m_style.face = CString(value);
        } else if (name == u"size") {
            m_style.size = ParseSizeValue(value, m_style.size, true, units);
        } else if (name == u"color") {
            m_style.textColor = context.colors.PropertyValue(value, m_style.textColor);
        } else if (name == u"style") {
            // A "+" or "-" sets the state for the next letter only; after each letter the state
            // goes back to on. For example, "b-i" turns bold on and italic off, and "-bi" turns
            // bold off and italic on.
            bool on = true;
            for (const char16_t letter : value) {
                if (letter == u'+' || letter == u'-') {
                    on = letter == u'+';
                    continue;
                }
                switch (letter) {
                case u'b':
                    m_style.weight = on ? 700 : 400;
                    break;
                case u'i':
                    m_style.italic = on;
                    break;
                case u'u':
                    m_style.underline = on;
                    break;
                case u's':
                    m_style.strikeOut = on;
                    break;
                case u'o':
                    m_style.overline = on;
                    break;
                default:
                    break;
                }
                on = true;
            }
        } else if (name == u"weight") {
            ApplyProperty(u"font-weight", value, m_style, context);
        } else if (name == u"bkgnd") {
            ApplyProperty(u"background-color", value, m_style, context);
        } else if (name == u"class") {
            // The class name is looked up as the selector ".name".
            ApplyRule(u"." + value, m_style);
        }
    }
}

void CHtmlDrawer::ApplySpanAttributes(std::u16string_view parameters)
{
    MarkupAttributeReader reader(parameters);
    MarkupAttribute attribute;
    // Only the class attribute is read; any other attribute is ignored.
    while (reader.Next(attribute)) {
        if (attribute.name == u"class") ApplyRule(u"." + attribute.value, m_style);
    }
}

void CHtmlDrawer::ApplyLinkAttributes(std::u16string_view parameters)
{
    MarkupAttributeReader reader(parameters);
    MarkupAttribute attribute;
    // If several href or msg attributes appear, the last one sets the kind. An empty value keeps
    // the link text already in force.
    while (reader.Next(attribute)) {
        int kind = kLinkNone;
        if (attribute.name == u"href") {
            kind = kLinkHref;
        } else if (attribute.name == u"msg") {
            kind = kLinkMessage;
        } else {
            continue;
        }
        m_style.linkKind = kind;
        if (!attribute.value.empty()) m_style.linkText = CString(attribute.value);
    }
    // A link gets a number even when it has neither attribute. The counter restarts each pass, so
    // the measure and draw passes number links alike, and the number that matches m_hoveredLink
    // takes the "a:hover" rule.
    m_link = m_linkCounter++;
    ApplyRule(m_link == m_hoveredLink ? u"a:hover" : u"a:link", m_style);
}
