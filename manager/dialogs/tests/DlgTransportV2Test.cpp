/*
 * Works the transport dialog, and the node choice it opens, against an emulated controller on
 * COM3. The tests read controller data into files and write files back. The fixture gives node 1 a
 * known name, robot, parameters and point 5. ReadIntoFile and WriteFromFile wrap the two-dialog
 * runs, and ReadDataFile and WriteDataFile edit files offline through the program's own data
 * store. Answers to message boxes are queued before each run, and several tests check that none is
 * left over afterwards.
 */
#include "manager/dialogs/DlgTransportV2.h"
#include "manager/dialogs/tests/TransportTestSupport.h"

#include "resources/manager/transport_ids.h"

#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace transporttest;

// The node every test reads from, and writes to unless it picks another row.
constexpr int kNode = 1;

class DlgTransportV2Test : public ::testing::Test, public TransportFixture {
protected:
    DlgTransportV2Test()
    {
        emu::ControllerModel& c = emulator.AddController(kNode, "LB");
        c.SetControllerName("KX-LB");
        c.SetRobot("SA4-L06");
        c.SetInterface("NPN");
        // Parameter 20 starts at 2; the pre-write check test sets it to 4 and 6 to get a question
        // or a pass.
        c.SetParameter(20, 2);
        c.SetParameter(12, 500);
        // Point 5 holds 12345 in field 1; in the file it appears as points[4], one index lower,
        // which the round trip checks.
        c.SetPoint(5, {1, 12345, 100, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0});
    }

    // The transport dialog's part: the path typed, COM3 chosen, OK.
    static ModalScripts::Script TypePathAndChoose(const std::string& path, const char* port = "COM3",
                                                  std::function<void(uitest::DialogDriver&)> more = {})
    {
        // The lambda captures path, port and more by value because it runs later, inside DoModal,
        // after this function has returned.
        return [=](uitest::DialogDriver& d) {
            d.Retype(IDC_TRANSPORT_PATH, W(path.c_str()).view());
            ChooseTreeItem(d, IDC_TRANSPORT_TREE, W(port));
            // Extra checks or pictures run after the port is chosen and before OK closes the
            // dialog.
            if (more) more(d);
            d.Click(IDOK);
        };
    }
    // The node choice after the scan: node 1.
    static ModalScripts::Script ChooseNodeOne(std::function<void(uitest::DialogDriver&)> look = {})
    {
        return [=](uitest::DialogDriver& d) {
            // The node list must open with no row selected and OK disabled; choosing row 01 is
            // what enables OK.
            EXPECT_TRUE(SelectedRows(d, IDC_SERIAL_NODE_LIST).empty()) << "nothing is chosen before the user chooses";
            EXPECT_FALSE(d.Enabled(IDOK));
            ChooseListRow(d, IDC_SERIAL_NODE_LIST, u"01");
            EXPECT_TRUE(d.Enabled(IDOK));
            if (look) look(d);
            d.Click(IDOK);
        };
    }
    INT_PTR ReadIntoFile(const std::string& path)
    {
        // Three boxes in order: the scan result, the confirmation of the read, and the success
        // message.
        boxes.Answer(IDOK, u"Controllers found");
        boxes.Answer(IDOK, u"Read into the file");
        boxes.Answer(IDOK, u"The data were transferred.");
        CDlgTransportV2 dlg;
        // Scripts run in order: the first works the transport dialog, the second works the node
        // choice it opens.
        return RunDialogs(dlg, {TypePathAndChoose(path, "COM3",
                                                  [this](uitest::DialogDriver& d) { Picture(d, "transport-read"); }),
                                ChooseNodeOne([this](uitest::DialogDriver& d) { Picture(d, "serial-connect"); })});
    }
    INT_PTR WriteFromFile(const std::string& path)
    {
        CDlgTransportV2 dlg;
        dlg.SetMode(CDlgTransportV2::kToController);
        return RunDialogs(dlg, {TypePathAndChoose(path), ChooseNodeOne()});
    }
    // The data of a file as the program reads them.
    static ControllerData ReadDataFile(const std::string& path)
    {
        ControllerDataStore store;
        ControllerDataSlot data;
        store.AllocControllerData(data);
        // EXPECT is used rather than ASSERT because gtest's ASSERT cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(store.ReadControllerDataFile(W(path.c_str()).GetString(), *data, true, true, true)) << path;
        return *data;
    }
    static void WriteDataFile(const std::string& path, const ControllerData& data)
    {
        ControllerDataStore store;
        // ASSERT inside a void helper ends only this helper on failure; the calling test carries
        // on.
        ASSERT_TRUE(store.WriteControllerDataFile(W(path.c_str()).GetString(), data, true, true, true));
    }
};

TEST_F(DlgTransportV2Test, AControllerReadIntoAFileChangedOfflineAndWrittenBackIsHeldByTheController)
{
    ASSERT_TRUE(Serve()) << emulator.LastError();
    const std::string path = TempPath("axis.yvekd");
    ASSERT_EQ(ReadIntoFile(path), IDOK);
    ControllerData data = ReadDataFile(path);
    EXPECT_EQ(data.controller, W("KX-LB"));
    EXPECT_EQ(data.robot, W("SA4-L06"));
    EXPECT_EQ(data.FirstParamSet()->K(12), 500);
    EXPECT_EQ(data.points[4].p, 12345);

    // Offline: another position, a new point and another parameter value.
    data.points[4].p = 23456;
    // A copy of point 5 renumbered 7 goes into points[6], one below its number, so the write must
    // also create a point the fixture never gave node 1.
    data.points[6] = data.points[4];
    data.points[6].number = 7;
    data.points[6].p = 777;
    data.FirstParamSet()->K(12) = 650;
    WriteDataFile(path, data);

    boxes.Answer(IDOK, u"Controllers found");
    boxes.Answer(IDOK, u"Write the file axis.yvekd");
    boxes.Answer(IDOK, u"The data were transferred.");
    ASSERT_EQ(WriteFromFile(path), IDOK);
    const emu::ControllerModel& c = emulator.Controller(kNode);
    // Each value checked here was changed offline, so matching values prove the write reached the
    // controller.
    EXPECT_EQ(c.Parameter(12), 650);
    EXPECT_EQ(c.Point(5)[1], 23456);
    EXPECT_EQ(c.Point(7)[1], 777);
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
}

TEST_F(DlgTransportV2Test, AWriteCutShortSaysSoAndNeverReportsSuccess)
{
    struct Case {
        const char* name;
        emu::Fault fault;
        std::u16string says;
        // The time-out case sets this to true and the refusal case sets it to false; it decides
        // whether K12 is checked below.
        bool mayHoldValue;  // a lost reply does not undo the write
    };
    const std::vector<Case> cases = {
        {"time-out on a parameter", emu::Fault::NoReply(), u"did not answer in time", true},
        {"parameter refused", emu::Fault::Ng(0x43), u"refused", false},
    };
    ASSERT_TRUE(Serve()) << emulator.LastError();
    const std::string path = TempPath("cut.yvekd");
    ASSERT_EQ(ReadIntoFile(path), IDOK);
    ControllerData data = ReadDataFile(path);
    // value is incremented before use, so the cases write 641 and 642 to K12 and 1541 and 1542 to
    // point 5. None of these equals what the controller already holds.
    int value = 640;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data.FirstParamSet()->K(12) = ++value;
        data.points[4].p = 900 + value;
        WriteDataFile(path, data);
        // Clear drops the previous case's fault, so only this case's fault is attached to the K12
        // line.
        emulator.Script().Clear();
        emulator.Script().OnLine("@K12.", c.fault);
        boxes.Answer(IDOK, u"Controllers found");
        boxes.Answer(IDOK, u"Write the file");
        boxes.Answer(IDOK, c.says);
        // Counting beforehand lets the checks below look only at the boxes this case shows.
        const std::size_t before = boxes.Shown().size();
        // The dialog stays open after the failure; the user then cancels it.
        CDlgTransportV2 dlg;
        dlg.SetMode(CDlgTransportV2::kToController);
        // TypePathAndChoose runs inline here, so after the node dialog and the failure the same
        // script can check the restored controls and then cancel.
        const INT_PTR result = RunDialogs(dlg, {[&](uitest::DialogDriver& d) {
                                                    TypePathAndChoose(path)(d);
                                                    EXPECT_TRUE(d.Enabled(IDOK)) << "the controls come back";
                                                    d.Click(IDCANCEL);
                                                },
                                                ChooseNodeOne()});
        EXPECT_EQ(result, IDCANCEL);
        const auto shown = boxes.Shown();
        // The three boxes are the scan result, the confirmation and the failure; a fourth would be
        // a success box or a stacked error.
        ASSERT_EQ(shown.size(), before + 3) << "one message for the failure, nothing more";
        EXPECT_NE(shown.back().text.Find(u"part of the new data"), -1) << shown.back().text.ToUtf8();
        for (std::size_t i = before; i < shown.size(); ++i)
            EXPECT_EQ(shown[i].text.Find(u"were transferred"), -1) << "no success after a failure";
        // Point 5 is checked in both cases: the test expects it to be written after K12, so a
        // failure on K12 must leave point 5 unchanged.
        if (!c.mayHoldValue) EXPECT_NE(emulator.Controller(kNode).Parameter(12), value) << "the refused value";
        EXPECT_NE(emulator.Controller(kNode).Point(5)[1], 900 + value) << "nothing after the failure was written";
    }
    // Leaves the emulator with no fault attached once the loop is done.
    emulator.Script().Clear();
}

TEST_F(DlgTransportV2Test, AnUnreadableFileIsReportedAsSuchAndNothingIsWritten)
{
    ASSERT_TRUE(Serve()) << emulator.LastError();
    // Nothing is ever written at this path, so reading the file fails.
    const std::string path = TempPath("missing.yvekd");
    boxes.Answer(IDOK, u"Controllers found");
    boxes.Answer(IDOK, u"cannot be read");
    CDlgTransportV2 dlg;
    dlg.SetMode(CDlgTransportV2::kToController);
    const INT_PTR result = RunDialogs(dlg, {[&](uitest::DialogDriver& d) {
                                                TypePathAndChoose(path)(d);
                                                d.Click(IDCANCEL);
                                            },
                                            ChooseNodeOne()});
    EXPECT_EQ(result, IDCANCEL);
    for (const auto& box : boxes.Shown()) EXPECT_EQ(box.text.Find(u"is for the controller"), -1);
    // CountWriteCommands skips the scan's own K99, K75 and query lines, so any line it counts
    // would be a real write.
    EXPECT_EQ(CountWriteCommands(emulator), 0) << "nothing but the scan went to the line";
}

// Serve is not called: every COM port is bound to no device, so the refusal has to come before any
// connection attempt.
TEST_F(DlgTransportV2Test, TheFileOfAnOpenWindowIsRefusedUnderAnySpelling)
{
    const std::string folder = TempPath("sub");
    // The folder must exist for the second spelling, sub/.., to resolve to the same file.
    std::filesystem::create_directories(folder);
    const std::string path = TempPath("open.yvekd");
    testsupport::Spit(path, "CONT=KX-LB\r\n");
    // An offline window is registered on the file's path, which makes that path one the dialog
    // should refuse.
    OpenWindowEntry entry;
    entry.kind = kOpenWindowOffline;
    entry.name = W(path.c_str());
    CWnd frame;
    entry.frame = &frame;
    host.registry.Add(entry);

    // The second spelling differs in text but names the same file, so a plain string comparison
    // would not catch it.
    for (const std::string& typed : {path, folder + "/../open.yvekd"}) {
        SCOPED_TRACE(typed);
        boxes.Answer(IDOK, u"open in a window");
        CDlgTransportV2 dlg;
        const INT_PTR result = RunDialogs(dlg, {[&](uitest::DialogDriver& d) {
            d.Retype(IDC_TRANSPORT_PATH, W(typed.c_str()).view());
            // No port at all is free here: the refusal comes before the connection.
            d.Click(IDOK);
            // A refusal keeps the dialog open, which the Cancel that follows relies on.
            EXPECT_TRUE(d.Visible(IDOK));
            d.Click(IDCANCEL);
        }});
        EXPECT_EQ(result, IDCANCEL);
    }
    // The file's bytes must match what Spit wrote, proving nothing was read into it.
    EXPECT_EQ(testsupport::Slurp(path), "CONT=KX-LB\r\n") << "the window's file is untouched";
}

// What reached the dialog before its box came up (a second Enter, the second
// half of a double click on the tree) is handled inside the box's own loop:
// it must not run OK again under the box, nor show a box over the box.
TEST_F(DlgTransportV2Test, AnOKThatArrivesWhileItsBoxIsUpDoesNotRunAgain)
{
    // Stands in for the message box and, while the first box is up, feeds the dialog a queued OK
    // and a double click on the tree. The depth counters record whether a second box opened inside
    // the first.
    class QueuedInputBoxes final : public platform::IMessageBoxService {
    public:
        int Show(const platform::MessageBoxRequest&) override
        {
            ++shown;
            deepest = std::max(deepest, ++depth);
            if (shown == 1) {
                ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                NMHDR click{::GetDlgItem(dialog, IDC_TRANSPORT_TREE), IDC_TRANSPORT_TREE, NM_DBLCLK};
                ::SendMessageW(dialog, WM_NOTIFY, IDC_TRANSPORT_TREE, reinterpret_cast<LPARAM>(&click));
                uitest::Pump(50);
            }
            --depth;
            return IDOK;
        }
        // Left unset until the script stores the dialog's handle, before the first click that can
        // open a box.
        HWND dialog;
        int shown = 0;
        int depth = 0;
        int deepest = 0;
    } queued;
    platform::ScopedMessageBoxService installed(&queued);
    CDlgTransportV2 dlg;
    const INT_PTR result = RunDialogs(dlg, {[&](uitest::DialogDriver& d) {
        queued.dialog = d.Dialog();
        // No file name: OK refuses with a box.
        d.Click(IDOK);
        // A count of 1 means neither the posted OK nor the double click ran OK again under the
        // box.
        EXPECT_EQ(queued.shown, 1) << "OK ran once";
        EXPECT_TRUE(d.Visible(IDOK)) << "the dialog stays";
        // A second OK, clicked after the box has closed, must still work normally.
        d.Click(IDOK);
        EXPECT_EQ(queued.shown, 2) << "a later OK runs again";
        d.Click(IDCANCEL);
    }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(queued.deepest, 1) << "never a box over the box";
}

TEST_F(DlgTransportV2Test, AWindowsConnectionIsPreselectedAndItsControllerIsWrittenThroughIt)
{
    ASSERT_TRUE(Serve()) << emulator.LastError();
    // OpenFrame opens the frame's manager on COM3 and registers the frame, so the dialog sees COM3
    // as held by a window.
    FakeControllerFrame frame;
    ASSERT_TRUE(OpenFrame(frame));
    const std::string path = TempPath("window.yvekd");
    // The file is read from the controller through the window first.
    boxes.Answer(IDOK, u"Start the transfer");
    boxes.Answer(IDOK, u"were transferred");
    {
        CDlgTransportV2 dlg;
        // Presetting the window's port means the dialog works through the frame's link: no scan
        // box and no node dialog appear, so one script is enough.
        dlg.SetComPort(kEmulatorPort);
        ASSERT_EQ(RunDialogs(dlg, {[&](uitest::DialogDriver& d) {
                      EXPECT_EQ(SelectedTreeText(d, IDC_TRANSPORT_TREE), W("COM3")) << "the window's port is preselected";
                      const auto texts = TreeTexts(d, IDC_TRANSPORT_TREE);
                      EXPECT_EQ(texts.front(), W("Serial connections in use"));
                      // host.accessLevel keeps its default of 0 here, which hides the settings
                      // button.
                      EXPECT_FALSE(d.Visible(IDC_TRANSPORT_SETTINGS)) << "level 0 has no settings";
                      d.Retype(IDC_TRANSPORT_PATH, W(path.c_str()).view());
                      Picture(d, "transport-window");
                      d.Click(IDOK);
                  }}),
                  IDOK);
    }
    ControllerData data = ReadDataFile(path);
    data.FirstParamSet()->K(12) = 321;
    WriteDataFile(path, data);

    boxes.Answer(IDOK, u"points and parameters will be overwritten");
    boxes.Answer(IDOK, u"were transferred");
    CDlgTransportV2 dlg;
    dlg.SetMode(CDlgTransportV2::kToController);
    dlg.SetComPort(kEmulatorPort);
    ASSERT_EQ(RunDialogs(dlg, {[&](uitest::DialogDriver& d) {
                  d.Retype(IDC_TRANSPORT_PATH, W(path.c_str()).view());
                  d.Click(IDOK);
              }}),
              IDOK);
    EXPECT_EQ(emulator.Controller(kNode).Parameter(12), 321);
    // reloads counts the frame's read-again requests; exactly one shows the dialog asked the
    // window to refresh after writing.
    EXPECT_EQ(frame.reloads, 1) << "the window read its controller again";
    EXPECT_EQ(frame.reloaded.FirstParamSet()->K(12), 321);
    // The dialog must not close a port it only borrowed from the window.
    EXPECT_TRUE(frame.manager.IsPortOpen()) << "the borrowed link stays with its window";
}

TEST_F(DlgTransportV2Test, ChecksBeforeAWriteStopOrAskAsTheDataAndTheControllerDiffer)
{
    struct Case {
        const char* name;
        const char* controller;
        const char* robot;
        int mode;
        // Lists the boxes expected after the scan box, each with the answer to give it; written
        // says whether K12 should end up at this case's value.
        std::vector<std::pair<int, std::u16string>> answers;  // after the scan's box
        bool written;
    };
    const std::vector<Case> cases = {
        {"another controller: refused", "KX-Q05", "SA4-L06", 2, {{IDOK, u"cannot be written"}}, false},
        {"another robot, declined", "KX-LB", "RD4-L03", 2, {{IDNO, u"actuator RD4-L03"}}, false},
        {"mode 6 passes", "KX-LB", "SA4-L06", 6, {{IDOK, u"Write the file"}, {IDOK, u"were transferred"}}, true},
        {"mode 4 asks, declined", "KX-LB", "SA4-L06", 4, {{IDNO, u"(4)"}}, false},
    };
    ASSERT_TRUE(Serve()) << emulator.LastError();
    const std::string path = TempPath("checks.yvekd");
    ASSERT_EQ(ReadIntoFile(path), IDOK);
    const ControllerData original = ReadDataFile(path);
    // value goes 701 to 704, one per case, so a K12 left over from an earlier case cannot pass for
    // this case's write.
    int value = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the original file data, so an earlier case's controller or robot
        // change cannot carry over.
        ControllerData data = original;
        data.controller = W(c.controller);
        data.robot = W(c.robot);
        data.FirstParamSet()->K(12) = ++value;
        WriteDataFile(path, data);
        // Parameter 20 on the node is set to the case's mode: 6 passes, 4 asks and is declined,
        // and 2 leaves the identity checks to decide.
        emulator.Controller(kNode).SetParameter(20, c.mode);
        boxes.Answer(IDOK, u"Controllers found");
        for (const auto& [answer, text] : c.answers) boxes.Answer(answer, text);
        CDlgTransportV2 dlg;
        dlg.SetMode(CDlgTransportV2::kToController);
        const INT_PTR result = RunDialogs(dlg, {[&](uitest::DialogDriver& d) {
                                                    TypePathAndChoose(path)(d);
                                                    // Refused or declined cases leave the dialog open; a
                                                    // successful write has already closed it.
                                                    if (StillOpen(d)) d.Click(IDCANCEL);
                                                },
                                                ChooseNodeOne()});
        EXPECT_EQ(result, c.written ? IDOK : IDCANCEL);
        // Comparing the equality to the written flag checks the value in both directions.
        EXPECT_EQ(emulator.Controller(kNode).Parameter(12) == value, c.written);
    }
}

TEST_F(DlgTransportV2Test, AFileReadFromOneNodeIsWrittenIntoTheNodeChosen)
{
    // The second node gets the same identity as node 1, so the node number is the only thing that
    // tells them apart.
    emu::ControllerModel& second = emulator.AddController(2, "LB");
    second.SetControllerName("KX-LB");
    second.SetRobot("SA4-L06");
    second.SetInterface("NPN");
    second.SetParameter(20, 2);
    second.SetParameter(12, 500);
    ASSERT_TRUE(Serve()) << emulator.LastError();
    const std::string path = TempPath("node1.yvekd");
    ASSERT_EQ(ReadIntoFile(path), IDOK);
    ControllerData data = ReadDataFile(path);
    // K38 in the file records the node the data came from; here that is 1, while the write below
    // targets node 2.
    ASSERT_EQ(data.FirstParamSet()->K(38), kNode) << "the file names the node it was read from";
    data.FirstParamSet()->K(12) = 612;
    WriteDataFile(path, data);

    boxes.Answer(IDOK, u"Controllers found");
    // The box that names node 2 gets an OK, letting the write go to a node other than the one the
    // file came from.
    boxes.Answer(IDOK, u"node 2");
    boxes.Answer(IDOK, u"were transferred");
    CDlgTransportV2 dlg;
    dlg.SetMode(CDlgTransportV2::kToController);
    ASSERT_EQ(RunDialogs(dlg, {TypePathAndChoose(path),
                               [](uitest::DialogDriver& d) {
                                   ChooseListRow(d, IDC_SERIAL_NODE_LIST, u"02");
                                   d.Click(IDOK);
                               }}),
              IDOK);
    EXPECT_EQ(emulator.Controller(2).Parameter(12), 612);
    EXPECT_EQ(emulator.Controller(kNode).Parameter(12), 500) << "the node the file came from is untouched";
}

TEST_F(DlgTransportV2Test, AFileThatCannotBeWrittenIsNotReportedAsTransferred)
{
    ASSERT_TRUE(Serve()) << emulator.LastError();
    // The folder does not exist, so the read from the controller succeeds but saving the file
    // fails.
    const std::string path = TempPath("no-such-folder/axis.yvekd");
    boxes.Answer(IDOK, u"Controllers found");
    boxes.Answer(IDOK, u"Read into the file");
    boxes.Answer(IDOK, u"could not be written");
    CDlgTransportV2 dlg;
    const INT_PTR result = RunDialogs(dlg, {[&](uitest::DialogDriver& d) {
                                                TypePathAndChoose(path)(d);
                                                d.Click(IDCANCEL);
                                            },
                                            ChooseNodeOne()});
    EXPECT_EQ(result, IDCANCEL);
    for (const auto& box : boxes.Shown()) EXPECT_EQ(box.text.Find(u"were transferred"), -1);
    // No answers may be left unused, so the success box must not even have been expected.
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
}

TEST_F(DlgTransportV2Test, AWindowsDataAreSavedWithoutAskingTheController)
{
    ASSERT_TRUE(Serve()) << emulator.LastError();
    FakeControllerFrame frame;
    ASSERT_TRUE(OpenFrame(frame));
    ControllerDataStore store;
    ControllerDataSlot project;
    store.AllocControllerData(project);
    // These values exist only in memory and never on the controller, so K12 equal to 999 in the
    // file proves they came from the window.
    project->controller = u"KX-LB";
    project->robot = u"SA4-L06";
    project->FirstParamSet()->K(12) = 999;
    const std::string path = TempPath("project.yvekd");
    boxes.Answer(IDOK, u"Start the transfer");
    boxes.Answer(IDOK, u"were transferred");
    // The log is cleared before the run, so the check at the end sees only traffic caused by this
    // dialog.
    emulator.ClearLog();
    CDlgTransportV2 dlg;
    dlg.SetProjectData(project.get());
    dlg.SetComPort(kEmulatorPort);
    ASSERT_EQ(RunDialogs(dlg, {[&](uitest::DialogDriver& d) {
                  // With project data given, the tree lists only the window's own connection under
                  // its heading.
                  EXPECT_EQ(TreeTexts(d, IDC_TRANSPORT_TREE), (std::vector<CString>{u"Serial connections in use", u"COM3"}))
                      << "only the window's own connection";
                  d.Retype(IDC_TRANSPORT_PATH, W(path.c_str()).view());
                  // A double click on the connection is OK.
                  ChooseTreeItem(d, IDC_TRANSPORT_TREE, u"COM3", true);
              }}),
              IDOK);
    EXPECT_EQ(ReadDataFile(path).FirstParamSet()->K(12), 999);
    EXPECT_TRUE(emulator.ReceivedCommands().empty()) << "the controller was not asked for its data";
}

TEST_F(DlgTransportV2Test, PortSettingsAreForAFreePortOnly)
{
    ASSERT_TRUE(Serve()) << emulator.LastError();
    FakeControllerFrame frame;
    ASSERT_TRUE(OpenFrame(frame));
    // Access level 4 makes the settings button usable, unlike level 0.
    host.accessLevel = 4;
    // COM3 is held by the window, so the settings request must be refused with this box and not
    // open port settings.
    boxes.Answer(IDOK, u"free COM port only");
    CDlgTransportV2 dlg;
    RunDialogs(dlg, {[&](uitest::DialogDriver& d) {
        ChooseTreeItem(d, IDC_TRANSPORT_TREE, u"COM3");
        d.Click(IDC_TRANSPORT_SETTINGS);
        d.Click(IDCANCEL);
    }});
    // The refusal box was shown and answered, which leaves no answer pending.
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
}

}  // namespace
