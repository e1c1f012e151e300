// The alarm dialog against the emulated controller: the live lists and the
// history as read, saving the history file and opening it again offline, a
// reset that clears the alarms, and a controller that stops answering.
#include "manager/dialogs/tests/CtrlDialogTestSupport.h"

#include "manager/dialogs/DlgAlarm.h"

#include "controller/tests/Fixtures.h"
#include "resources/manager/ctrldlgs_ids.h"
#include "tests/support/ui/ScriptedDialogs.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/ListCtrl.h"

#include <filesystem>

namespace {

using namespace ctrltest;

// Reads one cell by wrapping the list control's window handle, so it works only while the dialog
// is running; row 0 is the top row.
CString Cell(uitest::DialogDriver& d, int id, int row, int column)
{
    auto* list = static_cast<CListCtrl*>(CWnd::FromHandle(d.Item(id)));
    return list->GetItemText(row, column);
}
// Counts the rows the dialog has put into a list so far; the tests poll it with PumpUntil, because
// the lists fill on the dialog's refresh rather than at once.
int Rows(uitest::DialogDriver& d, int id)
{
    return static_cast<CListCtrl*>(CWnd::FromHandle(d.Item(id)))->GetItemCount();
}

// Each test starts with the emulated controller opened as Q05, holding two history records: code
// 0x05 with every field set, and code 0x1A with only a time.
class DlgAlarmTest : public ::testing::Test, protected OnlineController {
protected:
    void SetUp() override
    {
        // Failing here stops the test before any record is added and prints the emulator's last
        // error.
        ASSERT_TRUE(Open("Q05")) << emulator.LastError();
        Data().FirstParamSet()->K(72) = 2;
        Data().FirstParamSet()->K(20) = 2;
        emu::AlarmRecord first;
        first.code = 0x05;
        first.time = 1501;
        first.position = 12345;
        first.speed = -250;
        first.inputs = 0x00FF;
        // Added first, so it is the oldest record and is expected in the last history row.
        Controller().AddRecord(first);
        emu::AlarmRecord second;
        second.code = 0x1A;
        second.time = 59;
        Controller().AddRecord(second);
    }
    void SetSource(CDlgAlarm& dlg)
    {
        // The type and model strings also name the save file: the test below expects "Alarms - Q05
        // / RB-100".
        dlg.SetOnlineSource(&Data(), manager->GetLink(), manager->GetProtocol(), 1, u"Q05", u"RB-100");
    }

    // files answers the file dialogs in place of a person, and folder is a temporary directory
    // that holds the saved history.
    ScriptedDialogs files;
    testfx::TempDir folder;
};

TEST_F(DlgAlarmTest, ShowsTheControllersAlarmsAndHistorySavesItAndOpensTheFileAgain)
{
    const CString path = folder.File("history.yveka");
    CString saved;
    CDlgAlarm dlg;
    SetSource(dlg);
    // Raised before the dialog opens, so its first read should show one alarm and one warning.
    Controller().RaiseAlarm(0x02);
    Controller().RaiseWarning(0x21);
    const INT_PTR result = uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        // Waits until the first refresh has filled the alarm list and has put more than the two
        // seeded records into the history.
        ASSERT_TRUE(PumpUntil([&] { return Rows(d, IDC_ALM_ALARM_LIST) == 1 && Rows(d, IDC_ALM_HISTORY_LIST) >= 3; }));
        // Column 2 holds the code with a leading space (" 2") and column 3 holds its name.
        EXPECT_EQ(Cell(d, IDC_ALM_ALARM_LIST, 0, 2), CString(u" 2"));
        EXPECT_EQ(Cell(d, IDC_ALM_ALARM_LIST, 0, 3), CString(u"Overvoltage"));
        EXPECT_EQ(Rows(d, IDC_ALM_WARNING_LIST), 1);
        // The history lists the newest record first; the oldest is the last row.
        const int rows = Rows(d, IDC_ALM_HISTORY_LIST);
        EXPECT_EQ(Cell(d, IDC_ALM_HISTORY_LIST, rows - 1, 2), CString(u" 5"));
        EXPECT_EQ(Cell(d, IDC_ALM_HISTORY_LIST, rows - 1, 4), CString(u"1:01:01"));
        // The seeded position 12345 is shown as 123.45, the speed -250 as -2.50, and the inputs
        // 0x00FF as four lowercase hex digits.
        EXPECT_EQ(Cell(d, IDC_ALM_HISTORY_LIST, rows - 1, 5), CString(u"123.45"));
        EXPECT_EQ(Cell(d, IDC_ALM_HISTORY_LIST, rows - 1, 6), CString(u"-2.50"));
        EXPECT_EQ(Cell(d, IDC_ALM_HISTORY_LIST, rows - 1, 11), CString(u"00ff"));
        KeepPicture(d.Dialog(), "DlgAlarm-online.en");

        // A new alarm appears within the refresh.
        Controller().RaiseAlarm(0x03);
        EXPECT_TRUE(PumpUntil([&] { return Rows(d, IDC_ALM_ALARM_LIST) == 2; }, 5s));

        // The save dialog may name a file that does not exist yet.
        files.ChooseFile({path});
        // Queues the answer to the message box that is expected after the save.
        boxes.Answer(IDOK, u"saved");
        d.Click(IDC_ALM_SAVE);
        ASSERT_EQ(files.FileRequests().size(), 1u);
        // The save request must not set OFN_FILEMUSTEXIST, or a new file name could not be chosen.
        EXPECT_EQ(files.FileRequests()[0].flags & OFN_FILEMUSTEXIST, 0u);
        EXPECT_EQ(files.FileRequests()[0].fileName, CString(u"Alarms - Q05 / RB-100"));

        // Reset clears the alarms on the controller and in the list.
        d.Click(IDC_ALM_RESET);
        EXPECT_TRUE(Controller().Alarms().empty());
        EXPECT_TRUE(PumpUntil([&] { return Rows(d, IDC_ALM_ALARM_LIST) == 0; }, 5s));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_TRUE(std::filesystem::exists(folder.Native("history.yveka")));
    const std::string text = testfx::Slurp(folder.Native("history.yveka"));
    // The saved text is expected to hold a "//CONT=" header, tab-separated rows with the same
    // formatting as the list, and CRLF line ends.
    EXPECT_NE(text.find("//CONT="), std::string::npos);
    EXPECT_NE(text.find(" 5\tOverload\t1:01:01\t123.45\t-2.50\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n"), std::string::npos);

    // Opened from the file with no controller, so the live alarm list and Reset are hidden, and
    // only the history and a non-empty title are checked.
    CDlgAlarm offline;
    offline.LoadAlarmFile(path);
    uitest::RunModal(offline, [&](uitest::DialogDriver& d) {
        EXPECT_FALSE(d.Visible(IDC_ALM_ALARM_LIST));
        EXPECT_FALSE(d.Visible(IDC_ALM_RESET));
        EXPECT_GE(Rows(d, IDC_ALM_HISTORY_LIST), 2);
        EXPECT_EQ(::GetWindowTextLengthW(d.Dialog()) > 0, true);
        KeepPicture(d.Dialog(), "DlgAlarm-offline.en");
        d.Click(IDCANCEL);
    });
}

TEST_F(DlgAlarmTest, ASaveUnderAnotherExtensionWritesNothing)
{
    CDlgAlarm dlg;
    SetSource(dlg);
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        files.ChooseFile({folder.File("history.txt")});
        boxes.Answer(IDOK, u"extension");
        d.Click(IDC_ALM_SAVE);
        d.Click(IDCANCEL);
    });
    // The box about the extension is answered, and no file with the other extension may appear.
    EXPECT_FALSE(std::filesystem::exists(folder.Native("history.txt")));
}

TEST_F(DlgAlarmTest, AControllerThatStopsAnsweringIsToldOnceAndTheDialogStaysUsable)
{
    CDlgAlarm dlg;
    SetSource(dlg);
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        // Only the alarm command goes unanswered, so the history read (REC) below is still
        // answered.
        emulator.Script().OnKeyword("ALM", emu::Fault::NoReply(), -1);
        boxes.Answer(IDOK, u"does not answer");
        EXPECT_TRUE(PumpUntil([&] { return dlg.IsRefreshStopped(); }, 10s));
        // Keeps pumping after the refresh has stopped, to prove that no second box follows.
        PumpFor(1500ms);
        EXPECT_EQ(boxes.Shown().size(), 1u) << "told once";
        emulator.Script().Clear();
        emulator.ClearLog();
        d.Click(IDC_ALM_READ_HISTORY);
        EXPECT_GE(Count("@?REC1.1"), 1) << "reading the history still works";
        d.Click(IDCANCEL);
    });
}

TEST_F(DlgAlarmTest, AHistoryReadThatTimesOutKeepsTheHistoryAndTheTimeItWasReadAt)
{
    CDlgAlarm dlg;
    SetSource(dlg);
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        ASSERT_TRUE(PumpUntil([&] { return Rows(d, IDC_ALM_HISTORY_LIST) == 2; }));
        const CString label = d.Text(IDC_ALM_HISTORY_LABEL);
        // The clock moves on by more than the label's resolution (seconds).
        PumpFor(1100ms);
        emulator.Script().OnKeyword("REC", emu::Fault::NoReply(), -1);
        boxes.Answer(IDOK, u"does not answer");
        d.Click(IDC_ALM_READ_HISTORY);
        EXPECT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(Rows(d, IDC_ALM_HISTORY_LIST), 2) << "the history shown stays";
        EXPECT_EQ(d.Text(IDC_ALM_HISTORY_LABEL), label) << "and so does the time it was read at";
        emulator.Script().Clear();
        d.Click(IDCANCEL);
    });
}

TEST_F(DlgAlarmTest, PicturesInJapanese)
{
    // A Japanese program reads its texts in the Japanese code page.
    testfx::AnsiCodePageScope codePage(932);
    // Loads the dialog's Japanese resources for as long as this scope lasts.
    uitest::ScopedResources japanese(u"resource", "ja");
    CDlgAlarm dlg;
    SetSource(dlg);
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        ASSERT_TRUE(PumpUntil([&] { return Rows(d, IDC_ALM_HISTORY_LIST) == 2; }));
        KeepPicture(d.Dialog(), "DlgAlarm-online.ja");
        d.Click(IDCANCEL);
    });
}

}  // namespace
