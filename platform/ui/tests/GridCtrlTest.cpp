// The grid control in a dialog, worked as a user would: shape and cells,
// moves with their leave and enter events, keyboard navigation over hidden
// rows and columns, typing through the character filter, list cells, mouse
// selection, scrolling, the cell texts it draws from texts laid out once,
// and printing to PDF files and into the preview.
#include "tests/support/ui/DialogTemplates.h"
#include "tests/support/ui/UiTest.h"

#include "platform/ui/Edit.h"
#include "platform/ui/GdiObject.h"
#include "platform/ui/GridCtrl.h"
#include "platform/ui/GridView.h"
#include "platform/ui/PrintDialog.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ui/PdfFiles.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QPainter>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Dialog item ids. OnNotify logs only notifications whose idFrom is kGridId, so a second grid
// created with kGridId + 10 is never logged or passed to react.
constexpr int kGridId = 1000;
constexpr int kEditId = 1001;

// Converts to std::string so gtest can compare and print cell texts.
std::string Utf8(const CString& s) { return s.ToUtf8(); }

// Popup dialog holding the grid and an edit box that can take the focus away from it. Each grid
// notification is first turned into a short text line in log and then handed to react. react can
// change the notification's fields (a new target row, a cancel flag, a replaced character), and
// the grid sees those changes once the notification returns.
class GridHost : public CDialog {
public:
    // Has no window until Open binds it to the template's grid item.
    CGridCtrl grid;
    // Lines such as "leave 1,1>2,3", "enter 2,3" or "down b1 s0 2,2", kept in arrival order; tests
    // pick out the kinds they check with Only.
    std::vector<std::string> log;
    // Runs for every notification of the grid, after it is logged.
    std::function<void(NMHDR*)> react;
    bool logMoves = false;

    // Builds the dialog from an in-memory template with the grid above and the edit below. Returns
    // false if creation fails, and SetUp asserts on that result.
    bool Open()
    {
        if (!CreateIndirect(uitest::TemplateBuilder(320, 200, WS_POPUP | WS_CAPTION)
                                .Font()
                                .Item(WC_GRIDCTRL, kGridId, WS_TABSTOP | WS_BORDER, 5, 5, 300, 160)
                                .Item(u"Edit", kEditId, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 5, 175, 100, 12)))
            return false;
        // Binds the CGridCtrl object to the window the template created, so calls on host.grid
        // reach it. This needs the dialog to exist, which is why it comes after CreateIndirect.
        grid.SubclassDlgItem(kGridId, this);
        // The dialog is shown because the tests give the grid keyboard focus, and a hidden Qt
        // widget does not take focus.
        ShowWindow(SW_SHOW);
        return true;
    }

protected:
    // Only grid notifications are logged and handed to react; every notification still goes on to
    // the base handler. Because react runs before this returns, the grid reads the handler's edits
    // back from the same structure.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // A null lParam or another control's id skips both the log and the handler.
        if (header && header->idFrom == kGridId) {
            Record(header);
            if (react) react(header);
        }
        return CDialog::OnNotify(wParam, lParam, pResult);
    }

private:
    // Casts the header to the structure that belongs to its code; codes not listed here are
    // ignored. For example, GN_LEAVECELL from 1,1 towards 2,3 logs "leave 1,1>2,3".
    void Record(NMHDR* header)
    {
        // Used for the notifications that carry a single row and column.
        auto cell = [](const char* what, const NMHDR* h) {
            const auto* g = reinterpret_cast<const NMGRID*>(h);
            return std::string(what) + " " + std::to_string(g->row) + "," + std::to_string(g->col);
        };
        // Logs the button and shift numbers as given. The mouse test expects a right click without
        // modifiers at 5,4 to log "down b2 s0 5,4".
        auto mouse = [](const char* what, const NMHDR* h) {
            const auto* m = reinterpret_cast<const NMGRIDMOUSE*>(h);
            return std::string(what) + " b" + std::to_string(m->button) + " s" + std::to_string(m->shift) + " " +
                   std::to_string(m->row) + "," + std::to_string(m->col);
        };
        const UINT code = header->code;
        if (code == GN_LEAVECELL) {
            const auto* m = reinterpret_cast<const NMGRIDMOVE*>(header);
            log.push_back("leave " + std::to_string(m->oldRow) + "," + std::to_string(m->oldCol) + ">" +
                          std::to_string(m->newRow) + "," + std::to_string(m->newCol));
        } else if (code == GN_ENTERCELL) {
            log.push_back(cell("enter", header));
        } else if (code == GN_ROWCHANGED) {
            log.push_back(cell("row", header));
        } else if (code == GN_KEYPRESS) {
            const auto* k = reinterpret_cast<const NMGRIDCHAR*>(header);
            // Record runs before react, so this logs the character the grid offered, not the one a
            // filter puts back.
            log.push_back("key " + std::to_string(static_cast<int>(k->ch)));
        } else if (code == GN_CELLCHANGED) {
            log.push_back(cell("changed", header));
        } else if (code == GN_ENDEDIT) {
            log.push_back(cell("endedit", header));
        } else if (code == GN_DROPDOWN) {
            log.push_back(cell("dropdown", header));
        } else if (code == GN_MOUSEDOWN) {
            log.push_back(mouse("down", header));
        } else if (code == GN_MOUSEUP) {
            log.push_back(mouse("up", header));
        } else if (code == GN_DBLCLK) {
            log.push_back(mouse("dblclk", header));
        } else if (code == GN_SCROLL) {
            log.push_back(cell("scroll", header));
        } else if (code == GN_COLRESIZED) {
            const auto* r = reinterpret_cast<const NMGRIDRANGE*>(header);
            // first and last are the range of columns that were resized; one dragged column gives
            // "resized 1,1".
            log.push_back("resized " + std::to_string(r->first) + "," + std::to_string(r->last));
        }
    }
};

// Only the entries that start with one of the prefixes.
std::vector<std::string> Only(const std::vector<std::string>& log, std::initializer_list<const char*> prefixes)
{
    // rfind(p, 0) == 0 is a prefix test. The break keeps a line that matches two prefixes from
    // appearing twice, and the log order is kept.
    std::vector<std::string> out;
    for (const std::string& line : log)
        for (const char* p : prefixes)
            if (line.rfind(p, 0) == 0) {
                out.push_back(line);
                break;
            }
    return out;
}

// Each test gets a freshly opened host. view is the Qt widget behind the grid window: mouse events
// are sent to it and its picture is grabbed.
class GridCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Open());
        ASSERT_TRUE(host.grid.GetSafeHwnd());
        // Maps the grid's window handle to its view; a null result would stop the test here.
        view = platform::ui::GridPeer::ViewOf(host.grid.GetSafeHwnd());
        ASSERT_NE(view, nullptr);
    }

    void TearDown() override
    {
        // Cleared first because handlers capture the test's locals by reference, and a
        // notification sent while the windows go down would otherwise reach a finished test's
        // objects.
        host.react = nullptr;
        if (host.GetSafeHwnd()) host.DestroyWindow();
        // Pending deletions are processed so that no widget from this test is left when the next
        // one starts.
        uitest::FlushDeletedWidgets();
    }

    // rows x cols with one fixed row and column, cells "r,c".
    void Fill(int rows, int cols)
    {
        // Row 0 and column 0 are headers, so the current cell starts at 1,1, as the move test
        // asserts. A failed ASSERT here only returns from Fill.
        CGridCtrl& g = host.grid;
        ASSERT_TRUE(g.SetRows(rows));
        ASSERT_TRUE(g.SetCols(cols));
        ASSERT_TRUE(g.SetFixedRows(1));
        ASSERT_TRUE(g.SetFixedCols(1));
        // Header cells get texts too, e.g. 0,3 holds "0,3".
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                CString text;
                text.Format(u"%d,%d", r, c);
                g.SetCellText(r, c, text);
            }
    }

    void Focus()
    {
        // Pumping lets the focus change take effect before any key is sent.
        host.grid.SetFocus();
        uitest::Pump(0);
    }

    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
    {
        // Keys go wherever Qt's focus is, which may be the grid, its cell editor or an open list.
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(target, &press);
        // A press can move the focus, for example into an editor or a popup, so the release goes
        // to the widget that has it now.
        QWidget* after = QApplication::focusWidget();
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(after ? after : target, &release);
        uitest::Pump(0);
    }

    void Type(const std::u16string& text)
    {
        // Each UTF-16 unit becomes one press and release that carries the character as text.
        for (char16_t ch : text) {
            const QString s(QChar{ch});
            // Letters use Qt's key codes, which are the uppercase codes; other characters use
            // their own code. For example, ',' gives 0x2C, which is Qt::Key_Comma, and '7' gives
            // Qt::Key_7.
            int key = QChar(ch).toUpper().unicode();
            if (ch >= u'a' && ch <= u'z') key = Qt::Key_A + (ch - u'a');
            Key(key, Qt::NoModifier, s);
        }
    }

    QPoint CenterOf(int r, int c)
    {
        // Zero-initialised: if GetCellRect fails, only an EXPECT fails and the point returned is
        // 0,0.
        RECT rc{};
        EXPECT_TRUE(host.grid.GetCellRect(r, c, &rc));
        return QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }

    void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // A release reports no buttons held; a press, double click or move reports the given
        // button as held.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, buttons, mods);
        QCoreApplication::sendEvent(view, &event);
        uitest::Pump(0);
    }

    // Press and release at the same cell centre, with the same button and modifiers.
    void Click(int r, int c, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        const QPoint at = CenterOf(r, c);
        Mouse(QEvent::MouseButtonPress, at, button, mods);
        Mouse(QEvent::MouseButtonRelease, at, button, mods);
    }

    // A pair, so a position compares with std::make_pair in one expectation.
    std::pair<int, int> Current() const { return {host.grid.GetCurrentRow(), host.grid.GetCurrentCol()}; }

    GridHost host;
    platform::ui::GridView* view = nullptr;
};

TEST_F(GridCtrlTest, ShapeKeepsCellsAndRefusesUnsafeSizes)
{
    // Growing to 5x4 keeps the old texts and leaves the new cells empty; shrinking to 2 rows keeps
    // the cells that remain.
    CGridCtrl& g = host.grid;
    Fill(3, 3);
    ASSERT_TRUE(g.SetRows(5));
    ASSERT_TRUE(g.SetCols(4));
    EXPECT_EQ(Utf8(g.GetCellText(2, 2)), "2,2");
    EXPECT_EQ(Utf8(g.GetCellText(4, 3)), "");
    ASSERT_TRUE(g.SetRows(2));
    EXPECT_EQ(Utf8(g.GetCellText(1, 2)), "1,2");

    struct Case {
        const char* name;
        std::function<BOOL()> call;
    };
    // Each call must fail and leave the shape at 2x4 with one fixed row. 600000 columns times 2
    // rows is 1,200,000 cells, above a million; 3 fixed rows exceed the 2 rows; row 0 is a header,
    // so it cannot hold the current cell.
    const Case cases[] = {
        {"negative rows", [&] { return g.SetRows(-1); }},
        {"negative columns", [&] { return g.SetCols(-5); }},
        {"more than a million cells", [&] { return g.SetCols(600000); }},
        {"more fixed rows than rows", [&] { return g.SetFixedRows(3); }},
        {"negative row height", [&] { return g.SetRowHeight(1, -2); }},
        {"row outside the table", [&] { return g.SetRowHeight(7, 20); }},
        {"cell outside the table", [&] { return g.SetCellText(9, 9, u"x"); }},
        {"current cell in a header", [&] { return g.SetCurrentCell(0, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(g.GetRows(), 2);
        EXPECT_EQ(g.GetCols(), 4);
        EXPECT_EQ(g.GetFixedRows(), 1);
    }
    // The refused SetCellText(9, 9) stored nothing, and reading outside the table gives an empty
    // text.
    EXPECT_EQ(Utf8(g.GetCellText(9, 9)), "");
}

// A cell keeps the text it was given, character for character, also one
// that starts with what a decoder would take for a byte-order mark (and drop,
// or read the rest byte-swapped).
TEST_F(GridCtrlTest, ACellKeepsItsTextAsGiven)
{
    CGridCtrl& g = host.grid;
    Fill(2, 2);
    // The empty text is the last case, so the loop also checks that a cell can be cleared.
    const char16_t* const texts[] = {u"12.50", u"\uFEFF12.50", u"\uFFFE12.50", u"\uFEFF", u"\u52D5\u4F5C1", u""};
    for (const char16_t* text : texts) {
        SCOPED_TRACE(Utf8(CString(text)));
        ASSERT_TRUE(g.SetCellText(1, 1, text));
        // Compared as CString, so no conversion stands between the text given and the text read
        // back.
        EXPECT_EQ(g.GetCellText(1, 1), CString(text));
    }
}

// The grid's vertical bar looks as a bar of the application's style, where
// its position puts it, also after a scroll: it is drawn in bands and keeps
// its picture only while nothing it shows has changed.
TEST_F(GridCtrlTest, ItsScrollBarLooksAsTheStylesOwnWhereverItIs)
{
    CGridCtrl& g = host.grid;
    // 80 rows do not fit the grid's height, so the vertical bar must be shown.
    Fill(80, 3);
    QScrollBar* bar = nullptr;
    // If several vertical bars are children of the view, the last one found is used.
    for (QScrollBar* b : view->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Vertical) bar = b;
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(bar->height(), 96) << "a bar short enough to be drawn at once";
    // A plain, hidden bar given the same geometry, range, page step and value is the reference
    // picture; grab renders it although it is hidden.
    QScrollBar plain(Qt::Vertical, view);
    plain.hide();
    plain.setGeometry(bar->geometry());
    plain.setRange(bar->minimum(), bar->maximum());
    plain.setPageStep(bar->pageStep());
    auto looksAsPlain = [&] {
        plain.setValue(bar->value());
        return bar->grab().toImage() == plain.grab().toImage();
    };
    EXPECT_TRUE(looksAsPlain());
    // Kept so the return to the top can be checked against it.
    const QImage atTop = bar->grab().toImage();
    ASSERT_TRUE(g.SetTopRow(40));
    ASSERT_GT(bar->value(), 0);
    // The picture must change after the scroll, so a picture kept from before the scroll does not
    // pass.
    EXPECT_NE(bar->grab().toImage(), atTop);
    EXPECT_TRUE(looksAsPlain());
    ASSERT_TRUE(g.SetTopRow(1));
    EXPECT_EQ(bar->grab().toImage(), atTop);
}

// Each grid object reaches its own window's cells, however the calls
// alternate; a grid whose window is gone, and a thread that does not own the
// window, reach none.
TEST_F(GridCtrlTest, CallsReachOnlyTheGridOfTheirOwnLiveWindow)
{
    CGridCtrl& a = host.grid;
    Fill(3, 3);
    // A second grid in the same dialog, under an id that the host does not log.
    CGridCtrl b;
    ASSERT_TRUE(b.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 100), &host, kGridId + 10));
    ASSERT_TRUE(b.SetRows(4));
    ASSERT_TRUE(b.SetCols(2));
    // Writes alternate between the two grids, so any state shared between grid objects would show
    // up as a wrong text.
    for (int r = 0; r < 3; ++r) {
        ASSERT_TRUE(b.SetCellText(r, 1, u"b"));
        ASSERT_TRUE(a.SetCellText(r, 1, u"a"));
    }
    EXPECT_EQ(Utf8(a.GetCellText(2, 1)), "a");
    EXPECT_EQ(Utf8(b.GetCellText(2, 1)), "b");
    EXPECT_EQ(a.GetRows(), 3);
    EXPECT_EQ(b.GetRows(), 4);

    // A window that is gone answers nothing, and a new one starts empty.
    ASSERT_TRUE(b.DestroyWindow());
    // A destroyed window reports 0 rows and refuses writes; creating it again starts it empty,
    // while a's cells stay as they were.
    EXPECT_EQ(b.GetRows(), 0);
    EXPECT_FALSE(b.SetCellText(1, 1, u"x"));
    ASSERT_TRUE(b.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 100), &host, kGridId + 10));
    ASSERT_TRUE(b.SetRows(4));
    ASSERT_TRUE(b.SetCols(2));
    EXPECT_EQ(Utf8(b.GetCellText(2, 1)), "");
    EXPECT_EQ(Utf8(a.GetCellText(1, 1)), "a");

    int rowsSeenElsewhere = -1;
    // Asked from a thread that does not own the window, a reports 0 rows, while the owning thread
    // still reads 3.
    std::thread([&] { rowsSeenElsewhere = a.GetRows(); }).join();
    EXPECT_EQ(rowsSeenElsewhere, 0);
    EXPECT_EQ(a.GetRows(), 3);
}

TEST_F(GridCtrlTest, MovingTheCurrentCellSendsLeaveThenEnter)
{
    // The cases run in order, each starting where the previous one landed.
    Fill(6, 5);
    CGridCtrl& g = host.grid;
    ASSERT_EQ(Current(), std::make_pair(1, 1));
    struct Case {
        const char* name;
        int row, col;
        std::function<void(NMHDR*)> react;
        std::pair<int, int> landsOn;
        std::vector<std::string> events;
    };
    // Rewrites the target row during the leave notification: asked for 3,2, the move lands on 4,2.
    // The leave line still shows 3,2, while enter and row show 4,2.
    auto redirect = [](NMHDR* h) {
        if (h->code == GN_LEAVECELL) reinterpret_cast<NMGRIDMOVE*>(h)->newRow = 4;
    };
    // A cancelled move logs only the leave and stays on 4,2.
    auto cancel = [](NMHDR* h) {
        if (h->code == GN_LEAVECELL) reinterpret_cast<NMGRIDMOVE*>(h)->cancel = TRUE;
    };
    // A row event follows only when the row changes; a move to the current cell sends nothing.
    const Case cases[] = {
        {"another row", 2, 3, nullptr, {2, 3}, {"leave 1,1>2,3", "enter 2,3", "row 2,3"}},
        {"same row", 2, 1, nullptr, {2, 1}, {"leave 2,3>2,1", "enter 2,1"}},
        {"the current cell", 2, 1, nullptr, {2, 1}, {}},
        {"redirected by the handler", 3, 2, redirect, {4, 2}, {"leave 2,1>3,2", "enter 4,2", "row 4,2"}},
        {"cancelled by the handler", 5, 4, cancel, {4, 2}, {"leave 4,2>5,4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        host.react = c.react;
        g.SetCurrentCell(c.row, c.col);
        host.react = nullptr;
        EXPECT_EQ(Current(), c.landsOn);
        EXPECT_EQ(Only(host.log, {"leave", "enter", "row"}), c.events);
        int r1, c1, r2, c2;
        // After each move, the selection is the landed cell alone.
        ASSERT_TRUE(g.GetSelection(&r1, &c1, &r2, &c2));
        EXPECT_EQ(std::make_pair(r1, c1), c.landsOn);
        EXPECT_EQ(std::make_pair(r2, c2), c.landsOn);
    }
}

TEST_F(GridCtrlTest, KeyboardMovesSkipHiddenRowsAndColumns)
{
    Fill(6, 5);
    CGridCtrl& g = host.grid;
    // Row 3 and column 2 are hidden by giving them zero size.
    g.SetRowHeight(3, 0);
    g.SetColWidth(2, 0);
    Focus();
    struct Case {
        const char* name;
        std::pair<int, int> from;
        int key;
        Qt::KeyboardModifiers mods;
        std::pair<int, int> to;
    };
    // Each case first places the cell. Down from 2,1 passes hidden row 3 and lands on 4,1; Tab
    // from the last column wraps to column 1 of the next row; Ctrl+Down goes to the last row, 5.
    const Case cases[] = {
        {"down over a hidden row", {2, 1}, Qt::Key_Down, Qt::NoModifier, {4, 1}},
        {"up over a hidden row", {4, 1}, Qt::Key_Up, Qt::NoModifier, {2, 1}},
        {"right over a hidden column", {1, 1}, Qt::Key_Right, Qt::NoModifier, {1, 3}},
        {"right in the last column stays", {1, 4}, Qt::Key_Right, Qt::NoModifier, {1, 4}},
        {"up in the first row stays", {1, 3}, Qt::Key_Up, Qt::NoModifier, {1, 3}},
        {"tab to the next column", {1, 3}, Qt::Key_Tab, Qt::NoModifier, {1, 4}},
        {"tab from the last column wraps", {1, 4}, Qt::Key_Tab, Qt::NoModifier, {2, 1}},
        {"back tab from the first column wraps", {2, 1}, Qt::Key_Backtab, Qt::ShiftModifier, {1, 4}},
        {"ctrl down to the last row", {2, 3}, Qt::Key_Down, Qt::ControlModifier, {5, 3}},
        {"ctrl home to the first cell", {5, 4}, Qt::Key_Home, Qt::ControlModifier, {1, 1}},
        {"end of the row", {4, 1}, Qt::Key_End, Qt::NoModifier, {4, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(g.SetCurrentCell(c.from.first, c.from.second));
        Key(c.key, c.mods);
        EXPECT_EQ(Current(), c.to);
    }

    // Shift+arrows extend the selection while the current cell stays at the anchor. Down reaches
    // row 2 and Right passes hidden column 2 to column 3, which gives 1,1 to 2,3.
    ASSERT_TRUE(g.SetCurrentCell(1, 1));
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(Current(), std::make_pair(1, 1));
    int r1, c1, r2, c2;
    ASSERT_TRUE(g.GetSelection(&r1, &c1, &r2, &c2));
    EXPECT_EQ(std::vector<int>({r1, c1, r2, c2}), std::vector<int>({1, 1, 2, 3}));
}

TEST_F(GridCtrlTest, TypingEditsTheCellThroughTheFilter)
{
    Fill(4, 4);
    CGridCtrl& g = host.grid;
    // Column 2 accepts at most 4 characters.
    g.SetColMaxLength(2, 4);
    // The owner refuses letters and turns commas into points.
    host.react = [](NMHDR* h) {
        // Setting ch to 0 refuses the character.
        if (h->code != GN_KEYPRESS) return;
        auto* k = reinterpret_cast<NMGRIDCHAR*>(h);
        if (k->ch >= u'a' && k->ch <= u'z') k->ch = 0;
        if (k->ch == u',') k->ch = u'.';
    };
    Focus();

    ASSERT_TRUE(g.SetCurrentCell(1, 1));
    host.log.clear();
    // x is refused and the comma becomes a point, so "1x2,5" gives "12.5". Typing replaces the
    // cell's old text "1,1".
    Type(u"1x2,5");
    EXPECT_TRUE(g.IsEditing());
    EXPECT_EQ(Utf8(g.GetCellText(1, 1)), "12.5") << "the cell follows the editor";
    Key(Qt::Key_Return);
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(Utf8(g.GetCellText(1, 1)), "12.5");
    EXPECT_EQ(Only(host.log, {"changed", "endedit"}), (std::vector<std::string>{"changed 1,1", "endedit 1,1"}));
    // All five characters are logged, including the refused x, because logging happens before the
    // filter runs.
    EXPECT_EQ(Only(host.log, {"key"}).size(), 5u) << "every typed character is offered";

    // Each SCOPED_TRACE stays active until the test ends, so a later failure lists every section
    // before it.
    SCOPED_TRACE("escape puts the text back and reports nothing");
    host.log.clear();
    Type(u"99");
    Key(Qt::Key_Escape);
    EXPECT_EQ(Utf8(g.GetCellText(1, 1)), "12.5");
    EXPECT_TRUE(Only(host.log, {"changed", "endedit"}).empty());

    SCOPED_TRACE("the column's length limit");
    ASSERT_TRUE(g.SetCurrentCell(1, 2));
    // The column's limit of 4 keeps "1234".
    Type(u"123456");
    Key(Qt::Key_Return);
    EXPECT_EQ(Utf8(g.GetCellText(1, 2)), "1234");

    SCOPED_TRACE("a locked cell is not edited");
    g.SetCellLocked(2, 2, TRUE);
    ASSERT_TRUE(g.SetCurrentCell(2, 2));
    // Typing on a locked cell starts no edit and leaves its text unchanged.
    Type(u"7");
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(Utf8(g.GetCellText(2, 2)), "2,2");

    SCOPED_TRACE("typing over a cell: an arrow ends the edit and moves");
    ASSERT_TRUE(g.SetCurrentCell(2, 1));
    Type(u"5");
    // After typing, Right commits "5" and moves to 2,2.
    Key(Qt::Key_Right);
    EXPECT_EQ(Utf8(g.GetCellText(2, 1)), "5");
    EXPECT_EQ(Current(), std::make_pair(2, 2));

    SCOPED_TRACE("editing with F2: arrows move the caret");
    ASSERT_TRUE(g.SetCurrentCell(3, 1));
    // F2 keeps the text "3,1" with the caret at its end. Left puts the caret before the "1", so
    // typing "0" gives "3,01", and Return stays on 3,1.
    Key(Qt::Key_F2);
    Key(Qt::Key_Left);
    Type(u"0");
    Key(Qt::Key_Return);
    EXPECT_EQ(Utf8(g.GetCellText(3, 1)), "3,01");
    EXPECT_EQ(Current(), std::make_pair(3, 1));
}

TEST_F(GridCtrlTest, AnEditEndsWhenTheFocusLeavesTheGrid)
{
    Fill(3, 3);
    CGridCtrl& g = host.grid;
    Focus();
    // Typing at the starting cell 1,1 opens an edit.
    Type(u"42");
    host.log.clear();
    // Moving the focus to the edit box commits the text and reports changed, then endedit.
    host.GetDlgItem(kEditId)->SetFocus();
    uitest::Pump(0);
    EXPECT_FALSE(g.IsEditing());
    EXPECT_EQ(Utf8(g.GetCellText(1, 1)), "42");
    EXPECT_EQ(Only(host.log, {"changed", "endedit"}), (std::vector<std::string>{"changed 1,1", "endedit 1,1"}));
}

TEST_F(GridCtrlTest, AnInputMethodCompositionPassesTheFilterAndIsAnnounced)
{
    Fill(3, 3);
    CGridCtrl& g = host.grid;
    // Refuses x, whether it comes from a key or from an input method.
    host.react = [](NMHDR* h) {
        if (h->code == GN_KEYPRESS && reinterpret_cast<NMGRIDCHAR*>(h)->ch == u'x') reinterpret_cast<NMGRIDCHAR*>(h)->ch = 0;
    };
    Focus();
    // Commits "3x4" all at once. Each character goes through the filter, and the commit opens an
    // edit just as typing does, so the cell ends up "34".
    QInputMethodEvent compose(QString(), {});
    compose.setCommitString(QStringLiteral("3x4"));
    QCoreApplication::sendEvent(QApplication::focusWidget(), &compose);
    uitest::Pump(0);
    ASSERT_TRUE(g.IsEditing());
    Key(Qt::Key_Return);
    EXPECT_EQ(Utf8(g.GetCellText(1, 1)), "34");
}

TEST_F(GridCtrlTest, AListCellOpensTheListItsOwnerFillsAndReportsTheChoice)
{
    Fill(4, 4);
    CGridCtrl& g = host.grid;
    // Column 2's cells choose from a list.
    g.SetColList(2, TRUE);
    // The owner refills the list on each dropdown with an empty item, "ABS" and "INC".
    host.react = [&](NMHDR* h) {
        if (h->code != GN_DROPDOWN) return;
        g.ListClear(2);
        for (const char16_t* item : {u"", u"ABS", u"INC"}) g.ListAdd(2, item);
    };
    Focus();
    ASSERT_TRUE(g.SetCurrentCell(1, 2));
    host.log.clear();
    // A typed character opens the list instead of entering text.
    Type(u"q");
    auto* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "a typed character opens the list";
    // Down then Return chooses "ABS", closes the list and reports dropdown, changed and endedit in
    // that order.
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Utf8(g.GetCellText(1, 2)), "ABS");
    EXPECT_EQ(Only(host.log, {"dropdown", "changed", "endedit"}),
              (std::vector<std::string>{"dropdown 1,2", "changed 1,2", "endedit 1,2"}));

    SCOPED_TRACE("escape closes the list without a choice");
    host.log.clear();
    // F4 opens the list; Escape closes it without changing the text or reporting a change.
    Key(Qt::Key_F4);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    Key(Qt::Key_Down);
    Key(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Utf8(g.GetCellText(1, 2)), "ABS");
    EXPECT_EQ(Only(host.log, {"changed", "endedit"}), std::vector<std::string>{});

    SCOPED_TRACE("a second click on the current list cell opens it");
    // 1,2 is already current, so this click is the second one on it and opens the list.
    Click(1, 2);
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    // Closes the list before the test ends.
    Key(Qt::Key_Escape);
}

TEST_F(GridCtrlTest, MouseSelectsCellsRowsAndColumns)
{
    Fill(6, 5);
    CGridCtrl& g = host.grid;
    // Read as a vector so that all four corners compare at once.
    auto selection = [&] {
        int r1, c1, r2, c2;
        g.GetSelection(&r1, &c1, &r2, &c2);
        return std::vector<int>{r1, c1, r2, c2};
    };
    struct Case {
        const char* name;
        int row, col;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        std::pair<int, int> current;
        std::vector<int> selected;
        std::string down;
    };
    // The cases build on one another. A shift click extends from the anchor 2,2 while the current
    // cell stays there; a right click is reported but changes nothing; a column header selects
    // rows 1 to 5 of that column; a row header selects columns 1 to 4; the corner selects every
    // scrollable cell.
    const Case cases[] = {
        {"a cell", 2, 2, Qt::LeftButton, Qt::NoModifier, {2, 2}, {2, 2, 2, 2}, "down b1 s0 2,2"},
        {"shift extends", 4, 3, Qt::LeftButton, Qt::ShiftModifier, {2, 2}, {2, 2, 4, 3}, "down b1 s1 4,3"},
        {"right button leaves the selection", 5, 4, Qt::RightButton, Qt::NoModifier, {2, 2}, {2, 2, 4, 3},
         "down b2 s0 5,4"},
        {"a column header", 0, 3, Qt::LeftButton, Qt::NoModifier, {1, 3}, {1, 3, 5, 3}, "down b1 s0 0,3"},
        {"a row header", 3, 0, Qt::LeftButton, Qt::NoModifier, {3, 1}, {3, 1, 3, 4}, "down b1 s0 3,0"},
        {"the corner", 0, 0, Qt::LeftButton, Qt::NoModifier, {1, 1}, {1, 1, 5, 4}, "down b1 s0 0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.log.clear();
        Click(c.row, c.col, c.button, c.mods);
        EXPECT_EQ(Current(), c.current);
        EXPECT_EQ(selection(), c.selected);
        const auto mouse = Only(host.log, {"down", "up"});
        // Each click logs exactly one down and one up, and the down names the button, the shift
        // flag and the cell.
        ASSERT_EQ(mouse.size(), 2u);
        EXPECT_EQ(mouse[0], c.down);
    }

    SCOPED_TRACE("a drag selects from the cell pressed to the cell released");
    Mouse(QEvent::MouseButtonPress, CenterOf(1, 1));
    {
        const QPoint to = CenterOf(3, 3);
        // The move reports the left button as held, which is what makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(view->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        Mouse(QEvent::MouseButtonRelease, to);
    }
    // The cell that was pressed stays current, and the selection runs to the cell where the button
    // was released.
    EXPECT_EQ(Current(), std::make_pair(1, 1));
    EXPECT_EQ(selection(), (std::vector<int>{1, 1, 3, 3}));

    SCOPED_TRACE("a double click edits the cell and is reported");
    host.log.clear();
    const QPoint at = CenterOf(2, 2);
    // The event order Qt delivers for a double click: press, release, double click, release.
    Mouse(QEvent::MouseButtonPress, at);
    Mouse(QEvent::MouseButtonRelease, at);
    Mouse(QEvent::MouseButtonDblClick, at);
    Mouse(QEvent::MouseButtonRelease, at);
    EXPECT_EQ(Only(host.log, {"dblclk"}), std::vector<std::string>{"dblclk b1 s0 2,2"});
    EXPECT_TRUE(g.IsEditing());
    // Ends the edit that the double click opened.
    g.EndEdit(FALSE);
}

TEST_F(GridCtrlTest, TheUserResizesAColumnInTheHeaderWhenAllowed)
{
    Fill(3, 4);
    CGridCtrl& g = host.grid;
    const int before = g.GetColWidth(1);
    RECT rc{};
    g.GetCellRect(0, 1, &rc);
    // The right border of header cell 0,1, at half its height.
    const QPoint edge(rc.right, (rc.top + rc.bottom) / 2);
    auto drag = [&] {
        Mouse(QEvent::MouseButtonPress, edge);
        // Drags the border 30 pixels to the right with the left button held.
        QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(30, 0)), QPointF(view->mapToGlobal(edge + QPoint(30, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        Mouse(QEvent::MouseButtonRelease, edge + QPoint(30, 0));
    };
    drag();
    EXPECT_EQ(g.GetColWidth(1), before) << "resizing is off by default";
    g.SetUserResizing(TRUE);
    host.log.clear();
    drag();
    // Once resizing is allowed, the width grows by exactly the 30 pixels dragged, and the resize
    // reports column 1 as both first and last.
    EXPECT_EQ(g.GetColWidth(1), before + 30);
    EXPECT_EQ(Only(host.log, {"resized"}), std::vector<std::string>{"resized 1,1"});
}

// The first scrolled row and column in view: the cell just past the fixed
// ones at the top left.
std::pair<int, int> TopLeftShown(CGridCtrl& g)
{
    // The fixed cells stay at the top left, so the corner cell's far edge marks where the scrolled
    // cells begin.
    RECT corner{};
    EXPECT_TRUE(g.GetCellRect(0, 0, &corner));
    int r = -1, c = -1;
    // Probes 2 pixels inside that edge. If the hit test fails, the expectation fails and -1,-1 is
    // returned.
    EXPECT_TRUE(g.HitTest(POINT{corner.right + 2, corner.bottom + 2}, &r, &c));
    return {r, c};
}

TEST_F(GridCtrlTest, ScrollingKeepsTheCurrentCellInViewAndGeometryConsistent)
{
    Fill(120, 12);
    CGridCtrl& g = host.grid;
    // Rows 10 to 19 are hidden.
    for (int r = 10; r < 20; ++r) g.SetRowHeight(r, 0);
    host.log.clear();
    // Making 100,11 current scrolls both ways, sends a scroll notification and brings the cell
    // fully inside the client area.
    ASSERT_TRUE(g.SetCurrentCell(100, 11));
    const auto [topRow, leftCol] = TopLeftShown(g);
    EXPECT_GT(topRow, 1);
    EXPECT_GT(leftCol, 1);
    EXPECT_FALSE(Only(host.log, {"scroll"}).empty());
    RECT client{};
    g.GetClientRect(&client);
    RECT cell{};
    ASSERT_TRUE(g.GetCellRect(100, 11, &cell));
    EXPECT_LE(cell.bottom, client.bottom);
    EXPECT_LE(cell.right, client.right);

    // Every cell in view is found where GetCellRect puts it.
    const struct {
        int row, col;
    } probes[] = {{0, 0}, {0, 11}, {100, 0}, {100, 11}, {topRow, leftCol}};
    for (const auto& p : probes) {
        SCOPED_TRACE(std::to_string(p.row) + "," + std::to_string(p.col));
        ASSERT_TRUE(g.GetCellRect(p.row, p.col, &cell));
        int r = -1, c = -1;
        EXPECT_TRUE(g.HitTest(POINT{cell.left + 2, cell.top + 2}, &r, &c));
        EXPECT_EQ(std::make_pair(r, c), std::make_pair(p.row, p.col));
    }

    SCOPED_TRACE("a hidden row is never the top row");
    // Asked to start at hidden row 12, the view starts at row 20, the first shown row after rows
    // 10 to 19.
    ASSERT_TRUE(g.SetTopRow(12));
    EXPECT_EQ(TopLeftShown(g).first, 20);
    // Making 1,1 current scrolls back so that row 1 is on top again.
    ASSERT_TRUE(g.SetCurrentCell(1, 1));
    EXPECT_EQ(TopLeftShown(g).first, 1);
}

// ---------------------------------------------------------------- drawing

// A text drawn from its laid-out line comes out pixel for pixel as the
// toolkit draws it into the same rectangle (aligned, centred on fractions
// of a pixel, cut when too large); drawn again from the kept line, it comes
// out the same again.
TEST(GridTextCacheTest, DrawsEachTextAsTheToolkitDoes)
{
    // Single-line drawing with various alignments, fonts and rectangles, some too small for their
    // text.
    constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;
    constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
    constexpr int kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
    const QString dejaVu = QStringLiteral("DejaVu Sans");
    const QString ipa = QStringLiteral("IPAGothic");
    const struct Case {
        const char* name;
        QString text;
        int flags;
        QRect rect;
        QString family;
        int pixels;
        bool bold;
    } cases[] = {
        {"number right", QStringLiteral("12.34"), kRight, QRect(3, 2, 60, 19), dejaVu, 12, false},
        {"number right, even height", QStringLiteral("-0.50"), kRight, QRect(3, 2, 60, 20), dejaVu, 12, false},
        {"word left", QStringLiteral("Absolute"), kLeft, QRect(3, 2, 80, 19), dejaVu, 12, false},
        {"header centred", QStringLiteral("Speed"), kCentre, QRect(0, 0, 63, 21), dejaVu, 12, true},
        {"centred on half a pixel", QStringLiteral("P12"), kCentre, QRect(1, 1, 40, 18), dejaVu, 13, false},
        {"wider than its cell", QStringLiteral("1234567.891"), kRight, QRect(3, 2, 30, 19), dejaVu, 12, false},
        {"taller than its cell", QStringLiteral("Ag"), kLeft, QRect(3, 2, 40, 8), dejaVu, 14, false},
        {"trailing spaces", QStringLiteral("50  "), kRight, QRect(3, 2, 50, 19), dejaVu, 12, false},
        {"leading spaces", QStringLiteral("  50"), kLeft, QRect(3, 2, 50, 19), dejaVu, 12, false},
        {"tab and line break as spaces", QStringLiteral("a\tb\nc\rd"), kLeft, QRect(3, 2, 80, 19), dejaVu, 12, false},
        {"Japanese", QStringLiteral("絶対位置"), kLeft, QRect(3, 2, 80, 19), ipa, 12, false},
        {"Japanese centred", QStringLiteral("動作12"), kCentre, QRect(3, 2, 70, 19), ipa, 13, true},
        {"top", QStringLiteral("Top"), Qt::AlignLeft | Qt::AlignTop, QRect(2, 2, 50, 30), dejaVu, 12, false},
        {"bottom right", QStringLiteral("7"), Qt::AlignRight | Qt::AlignBottom, QRect(2, 2, 50, 30), dejaVu, 12,
         false},
    };
    // One cache serves every case, so a line laid out for one text, font or rectangle must not
    // show up under another.
    platform::ui::GridTextCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFont font(c.family);
        font.setPixelSize(c.pixels);
        font.setBold(c.bold);
        auto picture = [&](const std::function<void(QPainter&)>& draw) {
            // Each picture has the same size, background and pen, so any difference comes from the
            // text drawing itself.
            QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(239, 243, 255));
            QPainter p(&image);
            p.setPen(QColor(20, 30, 40));
            draw(p);
            p.end();
            return image;
        };
        // The reference: Qt's own drawText with TextSingleLine.
        const QImage toolkit = picture([&](QPainter& p) {
            p.setFont(font);
            p.drawText(c.rect, c.flags | Qt::TextSingleLine, c.text);
        });
        bool drawn = false;
        // The first Draw lays the text out; the second draws from the kept line. Both must match
        // the reference pixel for pixel.
        const QImage first = picture([&](QPainter& p) { drawn = cache.Draw(p, QRectF(c.rect), c.flags, c.text, font); });
        ASSERT_TRUE(drawn);
        const QImage again = picture([&](QPainter& p) { cache.Draw(p, QRectF(c.rect), c.flags, c.text, font); });
        EXPECT_TRUE(first == toolkit);
        EXPECT_TRUE(again == toolkit);
    }

    SCOPED_TRACE("what only the toolkit draws is left to it");
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QFont underlined(dejaVu);
    underlined.setUnderline(true);
    // Underlined fonts, word wrap and a right-to-left painter make Draw return false.
    EXPECT_FALSE(cache.Draw(p, QRectF(0, 0, 20, 20), kLeft, QStringLiteral("x"), underlined));
    EXPECT_FALSE(cache.Draw(p, QRectF(0, 0, 20, 20), kLeft | Qt::TextWordWrap, QStringLiteral("x"), QFont(dejaVu)));
    p.setLayoutDirection(Qt::RightToLeft);
    EXPECT_FALSE(cache.Draw(p, QRectF(0, 0, 20, 20), kLeft, QStringLiteral("x"), QFont(dejaVu)));
}

// A grid that keeps laid-out texts shows what its cells hold now: after texts,
// looks and the font change it looks as a grid given the new state at once.
TEST_F(GridCtrlTest, ThePictureFollowsChangedTextsAndFont)
{
    // A second dialog, opened before any change, to hold the rebuilt grid.
    GridHost fresh;
    ASSERT_TRUE(fresh.Open());
    Fill(30, 6);
    CGridCtrl& g = host.grid;
    auto picture = [](CGridCtrl& grid) {
        return platform::ui::GridPeer::ViewOf(grid.GetSafeHwnd())->grab().toImage();
    };
    // The grid's picture before anything changes.
    const QImage before = picture(g);
    // Texts that were shown elsewhere and texts never shown, a bold cell and
    // a new font.
    const struct {
        int row, col;
        const char16_t* text;
    } changes[] = {{1, 1, u"2,3"}, {2, 2, u"new"}, {3, 3, u""}, {4, 4, u"1,1"}};
    // "2,3" and "1,1" are texts that other cells show, "new" has not been drawn before, and the
    // empty text clears a cell.
    for (const auto& change : changes) g.SetCellText(change.row, change.col, change.text);
    g.SetCellBold(5, 1, TRUE);
    CFont font;
    // Point sizes here are in tenths, so 110 is 11 points.
    font.CreatePointFont(110, u"DejaVu Sans");
    g.SetFont(&font);
    const QImage after = picture(g);
    EXPECT_FALSE(after == before);

    CGridCtrl& other = fresh.grid;
    ASSERT_TRUE(other.SetRows(30));
    ASSERT_TRUE(other.SetCols(6));
    ASSERT_TRUE(other.SetFixedRows(1));
    ASSERT_TRUE(other.SetFixedCols(1));
    other.SetFont(&font);
    // The fresh grid is given the final state directly; its picture must equal the changed grid's
    // picture.
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 6; ++c) other.SetCellText(r, c, g.GetCellText(r, c));
    other.SetCellBold(5, 1, TRUE);
    EXPECT_TRUE(picture(other) == after);
    // The fresh dialog is not TearDown's host, so it is destroyed here.
    fresh.DestroyWindow();
}

// ---------------------------------------------------------------- printing

std::vector<std::string> Pages(const std::string& text)
{
    // Splits at form feeds. Text after the last form feed is dropped, so the input must end every
    // page with one.
    std::vector<std::string> pages;
    std::string page;
    for (char ch : text) {
        if (ch == '\f') {
            pages.push_back(page);
            page.clear();
        } else {
            page += ch;
        }
    }
    return pages;
}

TEST_F(GridCtrlTest, PrintsEveryPageWithHeadingsHeaderRowsAndFooter)
{
    CGridCtrl& g = host.grid;
    // A header row plus 150 data rows labelled "P1" to "P150", with 10 times the row number in the
    // Position column.
    ASSERT_TRUE(g.SetRows(151));
    ASSERT_TRUE(g.SetCols(3));
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.SetCellText(0, 1, u"Position");
    g.SetCellText(0, 2, u"Speed");
    for (int r = 1; r < 151; ++r) {
        CString label;
        label.Format(u"P%d", r);
        g.SetCellText(r, 0, label);
        label.Format(u"%d.00", r * 10);
        g.SetCellText(r, 1, label);
    }
    // Hides row 5.
    g.SetRowHeight(5, 0);
    platform::GridPrintLayout layout;
    layout.headings = {{CString(u"Point table"), 30, 16, TRUE}, {CString(u"  Controller : Q10"), 20, 11, FALSE}};
    // The test expects this footer to come out as "- 1/N -" on page 1 of N.
    layout.footer = CString(u"- &P/&N -");
    g.SetPrintLayout(layout);

    testsupport::TempDir tmp("qv-grid");
    const fs::path pdf = tmp.Native("grid.pdf");
    // Sends the printer dialogs to the PDF file in the temporary directory.
    uitest::PdfPrintDialogs dialogs(pdf);
    ASSERT_TRUE(g.ChoosePrinter());
    ASSERT_TRUE(g.PrintGrid());
    ASSERT_TRUE(fs::exists(pdf));
    const std::vector<std::string> pages = Pages(uitest::PdfText(pdf, {u"-layout"}));
    ASSERT_GE(pages.size(), 2u);
    const std::string count = std::to_string(pages.size());
    // Every page must carry both headings, the header row and its own footer number.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_NE(pages[i].find("Point table"), std::string::npos);
        EXPECT_NE(pages[i].find("Controller : Q10"), std::string::npos);
        EXPECT_NE(pages[i].find("Position"), std::string::npos) << "header row on every page";
        EXPECT_NE(pages[i].find("- " + std::to_string(i + 1) + "/" + count + " -"), std::string::npos);
    }
    // The trailing space tells "P1 " apart from "P10" to "P19", and "P5 " apart from "P50" to
    // "P59".
    EXPECT_NE(pages.front().find("P1 "), std::string::npos);
    EXPECT_EQ(pages.front().find("P5 "), std::string::npos) << "a hidden row is not printed";
    EXPECT_NE(pages.back().find("P150"), std::string::npos);
}

TEST_F(GridCtrlTest, AWideTableSplitsAcrossPagesAndThePreviewPagesThrough)
{
    CGridCtrl& g = host.grid;
    ASSERT_TRUE(g.SetRows(4));
    ASSERT_TRUE(g.SetCols(20));
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    // The 19 scrollable columns at 120 pixels each are the 2280 pixels in the message below.
    for (int c = 0; c < 20; ++c) g.SetColWidth(c, 120);
    testsupport::TempDir tmp("qv-grid");
    uitest::PdfPrintDialogs dialogs(tmp.Native("wide.pdf"));
    ASSERT_TRUE(g.ChoosePrinter());

    // The preview's page label: "page / pages", and after a step on when asked.
    const auto previewLabels = [&](bool stepOn) {
        // Runs the preview modally and drives it: reads the page label, steps once when asked,
        // then cancels.
        std::vector<std::string> labels;
        uitest::RunModal([&] { return static_cast<INT_PTR>(g.PrintPreview(nullptr)); },
                         [] { return platform::ui::GridPreviewWindow(); },
                         [&](uitest::DialogDriver& d) {
                             labels.push_back(Utf8(d.Text(104)));
                             if (stepOn) {
                                 d.Click(102);
                                 labels.push_back(Utf8(d.Text(104)));
                             }
                             d.Click(IDCANCEL);
                         });
        return labels;
    };
    const std::vector<std::string> labels = previewLabels(true);
    ASSERT_EQ(labels.size(), 2u);
    ASSERT_EQ(labels[0].rfind("1 / ", 0), 0u) << labels[0];
    // Skips "1 / " to read the page count.
    const int pages = std::stoi(labels[0].substr(4));
    EXPECT_GE(pages, 3) << "2280 pixels of columns do not fit one sheet";
    EXPECT_EQ(labels[1], "2 / " + std::to_string(pages));

    platform::GridPrintLayout layout = g.GetPrintLayout();
    // At a zoom of 25 the whole table fits one sheet, so the preview shows "1 / 1".
    layout.zoom = 25;
    g.SetPrintLayout(layout);
    EXPECT_EQ(previewLabels(false), std::vector<std::string>{"1 / 1"}) << "a quarter of the size fits one sheet";
}

}  // namespace
