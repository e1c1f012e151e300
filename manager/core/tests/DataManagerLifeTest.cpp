// The life of data managers in a process: the status cells and the poll that
// the first one makes and the last one ends, the current manager and the
// modeless windows that follow it, and the controllers a window starts from
// (new data or a data file).
#include "manager/core/DataManager.h"
#include "manager/core/tests/DataManagerSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {

using namespace testfx;

// Joins gtest's Test with DataManagerFixture. The fixture's members (settings folder, resource
// module, scripted boxes, fake windows, emulator) are built before the test body runs, so the
// managers a test declares are destroyed before the windows and emulator they use.
class DataManagerLife : public testing::Test, protected DataManagerFixture {
protected:
    // Gives the position of the first log entry equal to entry, or -1 if it was never logged. The
    // tests compare two such positions to check that one event came before another.
    int IndexInLog(const std::string& entry) const
    {
        // Takes the entries into a local vector once, so the search and the distance below both
        // run over the same snapshot of the log.
        const std::vector<std::string> entries = windows.log.Entries();
        const auto found = std::find(entries.begin(), entries.end(), entry);
        // The distance from begin is the zero-based index. For example, a match at the third entry
        // gives 2.
        return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
    }
};

// Checks that the cells are created with the first manager, shared by all managers in the process,
// and freed only when the last manager goes, after the windows are destroyed.
TEST_F(DataManagerLife, TheFirstManagerMakesTheCellsAndTheLastFreesThemAfterItsWindows)
{
    EXPECT_EQ(CDataManager::GetStatusCells(), nullptr);
    auto first = std::make_unique<CDataManager>();
    ASSERT_NE(windows.cells, nullptr);
    EXPECT_EQ(windows.cells, CDataManager::GetStatusCells());
    EXPECT_EQ(windows.current, first.get());
    EXPECT_EQ(CDataManager::GetCurrent(), first.get());
    // Holding a shared_ptr keeps the first set of cells alive. This means the cells made later for
    // the third manager cannot reuse the same address, so the inequality at the end proves they
    // are new.
    const std::shared_ptr<StatusCells> cells = windows.cells;

    auto second = std::make_unique<CDataManager>();
    EXPECT_EQ(windows.cells, cells) << "one set of cells per process";
    EXPECT_EQ(windows.current, first.get()) << "a new manager is not current by itself";

    // Showing any of the windows makes the manager that showed them current, even though it was
    // not current when created.
    second->ShowDesktopTerminal(u"KX-LB", u"Node 1", FALSE);
    second->ShowIoMonitor(u"KX-LB", u"Node 1");
    second->ShowStatusMonitor(u"KX-LB", u"Node 1");
    EXPECT_EQ(windows.current, second.get());
    EXPECT_TRUE(windows.terminalAlive && windows.ioMonitorAlive && windows.statusMonitorAlive);
    EXPECT_EQ(windows.log.Count("terminal show"), 1);

    // Destroying a manager that is not current leaves the cells, the current manager and the
    // windows in place.
    first.reset();
    EXPECT_EQ(windows.cells, cells);
    EXPECT_TRUE(windows.terminalAlive) << "the windows live as long as a manager does";

    // Destroying the last manager tears down the windows first and then clears the cells. The log
    // positions below check that order.
    second.reset();
    EXPECT_EQ(windows.cells, nullptr);
    EXPECT_EQ(windows.current, nullptr);
    EXPECT_EQ(CDataManager::GetCurrent(), nullptr);
    EXPECT_FALSE(windows.terminalAlive || windows.ioMonitorAlive || windows.statusMonitorAlive);
    EXPECT_LT(IndexInLog("status monitor destroyed"), IndexInLog("cells cleared"));
    EXPECT_LT(IndexInLog("terminal destroyed"), IndexInLog("cells cleared"));

    // A later manager starts afresh.
    CDataManager third;
    EXPECT_NE(windows.cells, nullptr);
    EXPECT_NE(windows.cells, cells);
}

// Checks that when the current manager dies, the current role, the terminal's binding and the poll
// all pass to the remaining manager.
TEST_F(DataManagerLife, DestroyingTheCurrentManagerMovesThePollAndTheWindowsToAnother)
{
    // Each manager opens its own link and polls its own node: node 1 for the first manager, node 2
    // for the second.
    emulator.AddController(1, "LB");
    emulator.AddController(2, "LB");
    ASSERT_TRUE(Serve(Transport::kTcp)) << emulator.LastError();
    auto first = std::make_unique<CDataManager>();
    auto second = std::make_unique<CDataManager>();
    for (auto* manager : {first.get(), second.get()}) {
        ASSERT_TRUE(Open(*manager, Transport::kTcp));
        manager->SetPollingEnabled(TRUE);
    }
    ASSERT_TRUE(first->AddOnlineController(1));
    ASSERT_TRUE(second->AddOnlineController(2));
    first->MakeCurrent(u"first", FALSE);
    second->ShowDesktopTerminal(u"second", u"Node 2", FALSE);
    ASSERT_NE(windows.terminal, nullptr);
    EXPECT_EQ(windows.terminal->binding.link, second->GetLink());
    EXPECT_EQ(windows.terminal->binding.node, 2);
    // Waits for two IN queries to node 2, so the poll is known to be running for the second
    // manager before that manager is destroyed.
    ASSERT_TRUE(PumpUntil([&] { return CountCommands("@?IN1.2") >= 2; }));

    second.reset();
    EXPECT_EQ(windows.current, first.get());
    EXPECT_EQ(CDataManager::GetCurrent(), first.get());
    EXPECT_EQ(windows.terminal->binding.link, first->GetLink()) << "never a link that is gone";
    EXPECT_EQ(windows.terminal->binding.node, 1);
    EXPECT_EQ(windows.terminal->binding.text, CString(u"first"));
    // Clears the log so the counts that follow cover only what happened after the handover. That
    // is why node 2 must show zero queries.
    emulator.ClearLog();
    EXPECT_TRUE(PumpUntil([&] { return CountCommands("@?IN1.1") >= 2; })) << "the poll went on, for the other";
    EXPECT_EQ(CountCommands("@?IN1.2"), 0);
}

// Checks that MakeCurrent pushes the controller's name, the text, the online flag and the
// parameters into every window it binds.
TEST_F(DataManagerLife, MakeCurrentBindsTheWindowsAndPassesModeAndRunState)
{
    // Parameter 20 = 4 should show up as the terminal's mode, and parameter 72 = 3 as the status
    // monitor's decimals.
    emulator.AddController(1, "Q10").SetParameter(20, 4);
    emulator.Controller(1).SetParameter(72, 3);
    emulator.Controller(1).SetControllerName("KX-Q10");
    ASSERT_TRUE(Serve(Transport::kTcp)) << emulator.LastError();
    CDataManager manager;
    ASSERT_TRUE(Open(manager, Transport::kTcp));
    ASSERT_TRUE(manager.AddOnlineController(1));
    // Shown with TRUE, the terminal starts with online false. The MakeCurrent call with TRUE below
    // sets it online.
    manager.ShowDesktopTerminal(u"KX-Q10", u"Node 1", TRUE);
    ASSERT_NE(windows.terminal, nullptr);
    EXPECT_FALSE(windows.terminal->binding.online) << "a busy window's terminal offers no operations";
    manager.ShowStatusMonitor(u"KX-Q10", u"Node 1");
    manager.ShowIoMonitor(u"KX-Q10", u"Node 1");

    manager.SetRunState(1);
    manager.MakeCurrent(u"Cell 4", TRUE);
    EXPECT_EQ(windows.terminal->binding.name, CString(u"KX-Q10"));
    EXPECT_EQ(windows.terminal->binding.text, CString(u"Cell 4"));
    EXPECT_TRUE(windows.terminal->binding.online);
    EXPECT_EQ(windows.terminal->mode, 4);
    EXPECT_EQ(manager.GetRunState(), 1) << "the terminal keeps the run state";
    EXPECT_EQ(windows.statusMonitor->binding.decimals, 3);
    EXPECT_EQ(windows.statusMonitor->binding.model, CString(u"Q10"));
    EXPECT_EQ(windows.ioMonitor->binding.text, CString(u"Cell 4"));
    manager.NotifyTerminalMode(5);
    EXPECT_EQ(windows.terminal->mode, 5);

    // Hides the IO monitor first, so minimizing all monitors is expected to touch only the status
    // monitor.
    windows.ioMonitor->shown = false;
    CDataManager::ShowMonitorsMinimized(true);
    EXPECT_EQ(windows.log.Count("status minimized"), 1);
    EXPECT_EQ(windows.log.Count("io minimized"), 0) << "a hidden monitor stays as it is";
}

// Covers both starting points for a window: new data supplied through the windows, or a data file
// on disk.
TEST_F(DataManagerLife, AFirstControllerComesFromNewDataOrFromADataFile)
{
    {
        CDataManager manager;
        boxes.Answer(IDOK, u"could not be read");
        EXPECT_FALSE(manager.AddFirstController()) << "no new data";
        EXPECT_EQ(manager.GetControllerCount(), 0);

        ControllerData fresh;
        fresh.paramSets.resize(1);
        fresh.controller = u"KX-LB";
        fresh.user = u"Spare";
        fresh.FirstParamSet()->K(38) = 1;
        // Points at a local. The pointer is reset to nullptr before fresh goes out of scope at the
        // end of the block.
        windows.newData = &fresh;
        ASSERT_TRUE(manager.AddFirstController());
        EXPECT_EQ(manager.GetCurrentIndex(), 0);
        EXPECT_EQ(manager.GetCurrentController()->controller, CString(u"KX-LB"));
        EXPECT_EQ(manager.GetCurrentController()->user, CString(u"Spare"));
        EXPECT_FALSE(manager.AddFirstController()) << "only into an empty list";
        EXPECT_FALSE(manager.IsPortOpen());
        windows.newData = nullptr;
    }

    TempDir folder;
    const CString missing = folder.File("none.txt");
    {
        CDataManager manager;
        EXPECT_FALSE(manager.LoadControllerFile(missing)) << "quietly";
    }
    // Writes a file that has lines for the controller, user, interface, one point and one
    // parameter, but no actuator name.
    Spit(folder.Native("lb.txt"), "CONT=KX-LB\r\nUSER=Cell\r\nIF=Standard\r\nPNT3=M1,P100,S5\r\nK12=500\r\n");
    {
        CDataManager manager;
        boxes.Answer(IDOK, u"- the actuator name");
        ASSERT_TRUE(manager.LoadControllerFile(folder.File("lb.txt")));
        const ControllerData& record = *manager.GetCurrentController();
        EXPECT_EQ(record.typeText, CString(u"LB")) << "the model code from the database";
        // PNT3 lands at index 2, because point numbers in the file start at 1 and the array starts
        // at 0.
        EXPECT_EQ(record.points[2].p, 100);
        EXPECT_EQ(record.FirstParamSet()->K(12), 500);
        // Shown() counts boxes across the whole test. So the two boxes are the earlier no-new-data
        // box and the missing-actuator box; the missing file at 161 adds none.
        EXPECT_EQ(boxes.Shown().size(), 2u);
        EXPECT_EQ(boxes.Shown().back().text.Find(u"controller name"), -1) << "only what is missing";
    }
}

// Checks that a named pipe, or a file with a line longer than 4096 bytes, is refused with a
// message that names the path.
TEST_F(DataManagerLife, ADataFileThatIsAPipeOrHasAnOverlongLineIsRefusedByName)
{
    TempDir folder;
    ASSERT_EQ(::mkfifo(folder.Native("pipe.yvekd").c_str(), 0600), 0);
    // A single 200000-byte line, well past the 4096-byte limit.
    Spit(folder.Native("long.yvekd"), "CONT=" + std::string(200000, 'X') + "\r\n");
    const struct {
        const char* name;
        const char16_t* reason;
    } cases[] = {{"pipe.yvekd", u"not a file"}, {"long.yvekd", u"longer than 4096 bytes"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString path = folder.File(c.name);
        CDataManager manager;
        // Records the count of boxes shown so far, so each case checks for exactly one new box.
        const std::size_t before = boxes.Shown().size();
        boxes.Answer(IDOK, c.reason);
        EXPECT_FALSE(manager.LoadControllerFile(path));
        EXPECT_EQ(manager.GetControllerCount(), 0);
        ASSERT_EQ(boxes.Shown().size(), before + 1);
        EXPECT_GE(boxes.Shown().back().text.Find(path), 0) << "the message names the file";
    }
}

}  // namespace
