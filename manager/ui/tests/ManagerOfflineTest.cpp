// Offline controller windows as a person works with them: a data file
// opened from the menu or dropped on the window, the same file activated
// instead of opened twice (whatever path names it), saved under a new name
// and opened again, and the question before a window with changes closes.
// The panes that edit the data come with their own work: here an edit is
// made in the window's data as a pane makes it.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "controller/ControllerData.h"
#include "manager/core/DataManager.h"
#include "manager/ui/RightpaneFormView.h"
#include "platform/core/File.h"
#include "platform/ui/DropFiles.h"

#include <QTest>
#include <QWindow>

#include <functional>
#include <sys/stat.h>

namespace {

using namespace mgrtest;

class ManagerOfflineTest : public ::testing::Test {
protected:
    void TearDown() override { uitest::FlushDeletedWidgets(); }
};

// Opens a file through File > Open data file.
void OpenFromMenu(ManagerWorld& world, const CString& path)
{
    ScriptedDialogs dialogs;
    dialogs.ChooseFile({path});
    world.Command(IDM_OPEN_DATA);
}

ControllerData* WindowData(CChildFrame* child) { return child->Document()->DataManager().GetCurrentController(); }

TEST_F(ManagerOfflineTest, OpenSaveReopenAndTheSameFileIsActivatedNotOpenedTwice)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    const CString path = WriteDataFile(world.Path("press.yvekd"));
    OpenFromMenu(world, path);
    ASSERT_EQ(world.ChildCount(), 1);
    CChildFrame* first = world.Active();
    EXPECT_FALSE(first->IsOnline());
    EXPECT_EQ(first->GetLeftpaneFormView(), nullptr) << "an offline window has no status panel";
    CTreeCtrl& tree = first->GetTreeView()->GetTreeCtrl();
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), u"KX-Q05");
    EXPECT_EQ(WindowData(first)->points[0].p, 1000);

    // Again, by the same path and by another path to the same file.
    OpenFromMenu(world, path);
    EXPECT_EQ(world.ChildCount(), 1);
    std::filesystem::create_directories(world.Folder() / "sub");
    OpenFromMenu(world, world.Path("sub/../press.yvekd"));
    EXPECT_EQ(world.ChildCount(), 1) << "another path to the same file activates its window";
    world.App().OpenDataFile(path);
    EXPECT_EQ(world.ChildCount(), 1);

    // Save under a new name: the file on disk holds the window's data, and
    // opening it activates this window.
    WindowData(first)->points[0].p = 2500;
    const CString copy = world.Path("press-copy.yvekd");
    {
        ScriptedDialogs dialogs;
        dialogs.ChooseFile({copy});
        world.Command(IDM_SAVE_AS);
    }
    ASSERT_TRUE(platform::FileExists(copy.GetString()));
    EXPECT_EQ(ReadDataFile(copy).points[0].p, 2500);
    EXPECT_EQ(ReadDataFile(path).points[0].p, 1000) << "the first file is left as it was";
    EXPECT_EQ(first->Document()->GetPathName(), copy);
    OpenFromMenu(world, copy);
    EXPECT_EQ(world.ChildCount(), 1);
    // The first file is no window's any more: it opens anew.
    OpenFromMenu(world, path);
    EXPECT_EQ(world.ChildCount(), 2);
    EXPECT_EQ(WindowData(world.Active())->points[0].p, 1000);
    EXPECT_TRUE(world.Boxes().Shown().empty());
}

TEST_F(ManagerOfflineTest, ClosingAWindowWithChangesAsks)
{
    struct Case {
        const char* name;
        std::function<void(ControllerData&)> edit;
    };
    const Case cases[] = {
        {"a point", [](ControllerData& d) { d.points[0].s = 75; }},
        {"a parameter only", [](ControllerData& d) { d.paramSets[0].K(10) = 321; }},
        {"the user's text", [](ControllerData& d) { d.user = u"Line B"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManagerWorld world;
        ASSERT_TRUE(world.Start());
        const CString path = WriteDataFile(world.Path("edit.yvekd"));
        OpenFromMenu(world, path);
        ASSERT_EQ(world.ChildCount(), 1);
        CChildFrame* child = world.Active();
        c.edit(*WindowData(child));

        // Cancel keeps the window and its edit.
        world.Boxes().Answer(IDCANCEL, u"have changed");
        world.Command(IDM_CLOSE_WINDOW);
        ASSERT_EQ(world.ChildCount(), 1);
        // Yes saves, then closes.
        world.Boxes().Answer(IDYES, u"have changed");
        world.Command(IDM_CLOSE_WINDOW);
        EXPECT_EQ(world.ChildCount(), 0);
        EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
        // The file holds the edit: opened again, the window shows it.
        OpenFromMenu(world, path);
        ASSERT_EQ(world.ChildCount(), 1);
        const ControllerData reopened = *WindowData(world.Active());
        ControllerData edited = reopened;
        c.edit(edited);
        EXPECT_EQ(edited, reopened) << "the edit was saved";
        // No changes: the window closes without a question.
        world.Command(IDM_CLOSE_WINDOW);
        EXPECT_EQ(world.ChildCount(), 0);
    }
}

TEST_F(ManagerOfflineTest, NoThrowsAwayTheChangesAndAPlacementIsKeptOnlyForAWindowThatCloses)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    const CString path = WriteDataFile(world.Path("keep.yvekd"));
    OpenFromMenu(world, path);
    CChildFrame* child = world.Active();
    ASSERT_NE(child, nullptr);
    WindowData(child)->points[0].p = 4242;
    const ChildWindowPlacement before = world.App().Settings()->LoadChildWindowPlacement();
    child->MoveWindow(10, 10, 500, 400);
    world.Boxes().Answer(IDCANCEL, u"have changed");
    world.Command(IDM_CLOSE_WINDOW);
    EXPECT_EQ(world.App().Settings()->LoadChildWindowPlacement(), before) << "a refused close stores nothing";
    world.Boxes().Answer(IDNO, u"have changed");
    world.Command(IDM_CLOSE_WINDOW);
    EXPECT_EQ(world.ChildCount(), 0);
    EXPECT_EQ(ReadDataFile(path).points[0].p, 1000) << "No leaves the file as it was";
    const ChildWindowPlacement after = world.App().Settings()->LoadChildWindowPlacement();
    EXPECT_EQ(after.right - after.left, 500);
    EXPECT_EQ(after.bottom - after.top, 400);
}

TEST_F(ManagerOfflineTest, DroppedFilesOpenOnlyDataFilesAndTheSameOneOnce)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    const CString data = WriteDataFile(world.Path("dropped.yvekd"));
    const CString text = world.Path("notes.txt");
    std::ofstream(world.Folder() / "notes.txt") << "not controller data\n";
    platform::DeliverDroppedFiles(world.FrameHwnd(), {data, text});
    uitest::Pump(20);
    EXPECT_EQ(world.ChildCount(), 1);
    platform::DeliverDroppedFiles(world.FrameHwnd(), {data});
    uitest::Pump(20);
    EXPECT_EQ(world.ChildCount(), 1) << "the same file activates its window";
    EXPECT_TRUE(world.Boxes().Shown().empty()) << "the text file is skipped without a message";
}

TEST_F(ManagerOfflineTest, AFileThatCannotBeReadLeavesNoWindowAndSaysWhichAndWhy)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    std::filesystem::create_directories(world.Folder() / "folder.yvekd");
    // A pipe would hold the program until someone wrote to it; a link to an
    // endless device would fill the memory; a line of a million characters
    // would become a controller name.
    ASSERT_EQ(::mkfifo((world.Folder() / "pipe.yvekd").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", world.Folder() / "zero.yvekd");
    std::ofstream(world.Folder() / "long.yvekd", std::ios::binary) << "CONT=" << std::string(1000000, 'C') << "\r\n";
    const struct {
        const char* name;
        const char16_t* why;
    } files[] = {{"folder.yvekd", u"a folder, a device or a pipe"},
                 {"pipe.yvekd", u"a folder, a device or a pipe"},
                 {"zero.yvekd", u"a folder, a device or a pipe"},
                 {"long.yvekd", u"longer than 4096 bytes"}};
    const struct {
        const char* name;
        std::function<void(const CString&)> open;
    } roads[] = {{"File > Open", [&](const CString& path) { OpenFromMenu(world, path); }},
                 {"dropped", [&](const CString& path) {
                      platform::DeliverDroppedFiles(world.FrameHwnd(), {path});
                      uitest::Pump(20);
                  }},
                 {"recent file", [&](const CString& path) { world.App().OpenDataFile(path); }}};
    for (const auto& road : roads) {
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(road.name) + ": " + file.name);
            const CString path = world.Path(file.name);
            world.Boxes().Answer(IDOK, file.why);
            const std::size_t before = world.Boxes().Shown().size();
            road.open(path);
            EXPECT_EQ(world.ChildCount(), 0);
            EXPECT_EQ(world.App().Registry().Count(), 0);
            ASSERT_EQ(world.Boxes().Shown().size(), before + 1);
            // Named as the window would have been: the link by what it leads to.
            const CString named = W(std::filesystem::weakly_canonical(world.Folder() / file.name).string());
            EXPECT_GE(world.Boxes().Shown().back().text.Find(named), 0) << "the message names the file";
            EXPECT_TRUE(world.Enabled(IDM_OPEN_DATA)) << "the frame is idle again";
        }
    }
}

// The tree chooses a pane as a person expects: a new window opens on its
// points; selecting an item only selects it; Enter or a double click opens
// the item's pane; the parameters folder has no pane of its own, so opening
// it keeps the pane shown; a folder shows itself open or closed.
TEST_F(ManagerOfflineTest, TreeItemsOpenTheirPanesOnEnterOrADoubleClick)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    OpenFromMenu(world, WriteDataFile(world.Path("tree.yvekd")));
    CChildFrame* child = world.Active();
    ASSERT_NE(child, nullptr);
    CRightpaneFormView* right = child->GetRightpaneFormView();
    CTreeCtrl& tree = child->GetTreeView()->GetTreeCtrl();
    const HWND treeHwnd = tree.GetSafeHwnd();
    auto shown = [&](int slot) {
        CPaneDialog* pane = right->Pane(slot);
        return right->CurrentSlot() == slot && pane && pane->IsWindowVisible();
    };
    auto enter = [&] {
        ::SendMessageW(treeHwnd, WM_KEYDOWN, VK_RETURN, 1);
        uitest::Pump(10);
    };
    EXPECT_TRUE(shown(1)) << "a new window opens on its points";

    tree.SelectItem(TreeItemOfKind(child, 3));
    uitest::Pump(10);
    EXPECT_TRUE(shown(1)) << "a selection alone opens nothing";
    enter();
    EXPECT_TRUE(shown(3));

    const HTREEITEM folder = TreeItemOfKind(child, 2);
    ASSERT_NE(folder, nullptr);
    tree.SelectItem(folder);
    enter();
    EXPECT_TRUE(shown(3)) << "the folder keeps the pane that was shown";

    tree.SelectItem(tree.GetRootItem());
    enter();
    EXPECT_TRUE(shown(0));
    CRect r;
    ASSERT_TRUE(tree.GetItemRect(TreeItemOfKind(child, 1), &r, TRUE));
    QWidget* widget = platform::ui::WidgetOf(treeHwnd);
    ASSERT_NE(widget, nullptr);
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                       widget->mapTo(widget->window(), QPoint(r.CenterPoint().x, r.CenterPoint().y)));
    uitest::Pump(10);
    EXPECT_TRUE(shown(1)) << "a double click opens the item's pane";

    auto image = [&](HTREEITEM item) {
        int normal = -1, selected = -1;
        tree.GetItemImage(item, normal, selected);
        return normal;
    };
    const int open = image(folder);
    tree.SelectItem(folder);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Left);
    uitest::Pump(10);
    ASSERT_EQ(tree.GetItemState(folder, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
    const int closed = image(folder);
    EXPECT_NE(open, closed) << "a closed folder shows another image";
    QTest::keyClick(widget, Qt::Key_Right);
    uitest::Pump(10);
    EXPECT_EQ(image(folder), open);
}

TEST_F(ManagerOfflineTest, AFileWithoutItsIdentityOpensAndSaysWhatItLacks)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    std::ofstream(world.Folder() / "bare.yvekd") << "this is no controller data\n";
    world.Boxes().Answer(IDOK, u"lacks");
    OpenFromMenu(world, world.Path("bare.yvekd"));
    EXPECT_EQ(world.ChildCount(), 1);
    EXPECT_EQ(world.Boxes().PendingAnswers(), 0u);
}

}  // namespace
