// Data files and motion settings files, saved and opened through the menu
// commands and the file dialogs as a person does; failures keep the data.
#include "simulator/ui/tests/SimulatorTestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using simui::AppState;

// Reads at most 255 characters of the window text into the CString's buffer; a longer caption
// comes back cut short.
CString Caption(HWND dialog)
{
    CString caption;
    ::GetWindowTextW(dialog, caption.GetBuffer(256), 256);
    // ReleaseBuffer with no length takes the text up to the terminating null that GetWindowTextW
    // wrote, so the string's length matches the caption read.
    caption.ReleaseBuffer();
    return caption;
}


// simui::Fixture supplies the temporary folder dir, the scripted file dialogs and the scripted
// message boxes that the tests below queue answers on.
class FilesTest : public ::testing::Test, protected simui::Fixture {
protected:
    // The tests read this same file back through dir.Path() / "axis.yvekd", so both names must
    // stay in step.
    const CString path = dir.File("axis.yvekd");
};

// P1 ABS 12.34 and P2 INC 5.00.
void MakePoints(uitest::DialogDriver& d)
{
    // Column 1 is chosen from its list by entry index and column 2 is typed, row by row.
    simui::ChooseCellEntry(d, IDC_POINT_GRID, 1, 1, 1);
    simui::EditCell(d, IDC_POINT_GRID, 1, 2, u"12.34");
    simui::ChooseCellEntry(d, IDC_POINT_GRID, 2, 1, 2);
    // Typed as "5"; the tests later expect it shown as "5.00", with the two decimals the default
    // controller uses.
    simui::EditCell(d, IDC_POINT_GRID, 2, 2, u"5");
}

TEST_F(FilesTest, SavedDataReopenWithTheirPointsAndFixTheRobot)
{
    // Two file choices, used in the order the dialogs open: the first by Save As, the second by
    // Open.
    dialogs.ChooseFile({path}).ChooseFile({path});
    CSimulatorDlg dlg;
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        // The robot chosen here is the one the close below must bring back.
        d.ChooseComboEntry(IDC_ROBOT_COMBO, 1);
        MakePoints(d);
        simui::Command(d, ID_FILE_SAVE_DATA_AS);
        EXPECT_TRUE(std::filesystem::exists(dir.Path() / "axis.yvekd"));
        // After the save the caption carries the file name.
        EXPECT_EQ(Caption(d.Dialog()), CString(u"Pellarun - axis.yvekd"));
        // While a file is open the custom units choice is disabled.
        EXPECT_FALSE(d.Enabled(IDC_UNITS_CUSTOM)) << "a data file fixes the controller and robot";
        // Close: the free choice comes back with the file's robot chosen.
        simui::Command(d, ID_FILE_CLOSE_DATA);
        EXPECT_EQ(Caption(d.Dialog()), CString(u"Pellarun"));
        EXPECT_EQ(d.Text(IDC_ROBOT_COMBO), CString(u"SA4-L06"));
        EXPECT_TRUE(d.Enabled(IDC_UNITS_CUSTOM));
        // Points changed and then the file opened again.
        simui::EditCell(d, IDC_POINT_GRID, 1, 2, u"99");
        simui::Command(d, ID_FILE_OPEN_DATA);
        CGridCtrl* points = simui::Grid(d, IDC_POINT_GRID);
        EXPECT_EQ(points->GetCellText(1, 2), CString(u"12.34"));
        // The mode is compared with its leading space, as the grid shows it.
        EXPECT_EQ(points->GetCellText(2, 1), CString(u" INC"));
        EXPECT_EQ(points->GetCellText(2, 2), CString(u"5.00"));
        EXPECT_EQ(d.Text(IDC_ROBOT_COMBO), CString(u"SA4-L06"));
        simui::Command(d, ID_FILE_EXIT);
    });
    // Checked after RunModal returns, so it holds what was written by the save and left on disk.
    EXPECT_NE(testsupport::Slurp(dir.Path() / "axis.yvekd").find("ROBOT=SA4-L06"), std::string::npos);
}

TEST_F(FilesTest, AFailedSaveKeepsTheDialogOpenAndTheEdits)
{
    // One choice only, for Save As; the later save on exit goes to the open file without asking
    // for a path.
    dialogs.ChooseFile({path});
    CSimulatorDlg dlg;
    const INT_PTR result = uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        MakePoints(d);
        simui::Command(d, ID_FILE_SAVE_DATA_AS);
        // An edit after the save, so exit has unsaved data to ask about.
        simui::EditCell(d, IDC_POINT_GRID, 1, 2, u"40");
        // The file's place is taken by a folder: the save cannot replace it.
        std::filesystem::remove(dir.Path() / "axis.yvekd");
        // A folder now stands at the file's path.
        std::filesystem::create_directory(dir.Path() / "axis.yvekd");
        // A file inside keeps the folder from being empty.
        std::ofstream(dir.Path() / "axis.yvekd" / "keep").put('x');
        // Two answers queued, each matched by a piece of its box's text: Yes to the save question,
        // then OK to the error.
        boxes.Answer(IDYES, u"Save them before exiting?").Answer(IDOK, u"could not be saved");
        simui::Command(d, ID_FILE_EXIT);
        EXPECT_TRUE(::IsWindowVisible(d.Dialog())) << "the edits would be lost";
        // The folder removed, so the second save can write the file.
        std::filesystem::remove_all(dir.Path() / "axis.yvekd");
        boxes.Answer(IDYES, u"Save them before exiting?");
        simui::Command(d, ID_FILE_EXIT);
    });
    // After the successful save the dialog ends with kExitDataApplied.
    EXPECT_EQ(result, kExitDataApplied);
    // Positions are looked for in hundredths in the file text: 40 typed becomes "40.00" and is
    // expected as "4000".
    EXPECT_NE(testsupport::Slurp(dir.Path() / "axis.yvekd").find("PNT"), std::string::npos);
    EXPECT_NE(testsupport::Slurp(dir.Path() / "axis.yvekd").find("4000"), std::string::npos);
}

// Offline edits without a data file are asked about on exit as with one:
// Yes saves through Save As, No ends without writing, Cancel (or a Save As
// that is cancelled) keeps the window and the edits.
TEST_F(FilesTest, EditsWithoutAFileAreAskedAboutOnExit)
{
    // One case per answer to the exit question, with whether Save As gets a path and what remains
    // afterwards.
    const struct {
        const char* name;
        int answer;
        bool chooseFile;  // Save As is given a path (else it is cancelled)
        bool stays;       // the window is still open after the first exit, edits kept
        // Whether the data file exists once the dialog has ended.
        bool written;
    } cases[] = {
        {"yes saves through save as", IDYES, true, false, true},
        {"yes with save as cancelled stays", IDYES, false, true, false},
        {"no ends without writing", IDNO, false, false, false},
        {"cancel stays", IDCANCEL, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file a previous case may have written, so written is checked for this case
        // alone.
        std::filesystem::remove(dir.Path() / "axis.yvekd");
        // Save As opens only after Yes, so only then is a file choice queued: a path, or a cancel.
        if (c.answer == IDYES) {
            if (c.chooseFile) dialogs.ChooseFile({path});
            else dialogs.CancelFile();
        }
        CString question;
        // Loaded from the resources so the answer matches the question in the language loaded.
        question.LoadString(IDS_ASK_SAVE_BEFORE_EXIT);
        CSimulatorDlg dlg;
        const INT_PTR result = uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
            MakePoints(d);
            boxes.Answer(c.answer, question.str());
            simui::Command(d, ID_FILE_EXIT);
            if (!c.stays) return;  // the dialog must have ended: RunModal fails a script that leaves it open
            ASSERT_TRUE(::IsWindowVisible(d.Dialog()));
            CGridCtrl* points = simui::Grid(d, IDC_POINT_GRID);
            EXPECT_EQ(points->GetCellText(1, 2), CString(u"12.34")) << "the edits are kept";
            // Still edited: the next exit asks again.
            simui::ExitDiscardingEdits(d, boxes);
        });
        // Every queued box answer was used, including the second question asked by
        // ExitDiscardingEdits in the cases that stay.
        EXPECT_EQ(boxes.PendingAnswers(), 0u) << "every question asked";
        EXPECT_EQ(std::filesystem::exists(dir.Path() / "axis.yvekd"), c.written);
        if (c.written) {
            // 12.34 is looked for as "1234" below, in hundredths.
            EXPECT_EQ(result, kExitDataApplied);
            EXPECT_NE(testsupport::Slurp(dir.Path() / "axis.yvekd").find("PNT"), std::string::npos);
            EXPECT_NE(testsupport::Slurp(dir.Path() / "axis.yvekd").find("1234"), std::string::npos);
        } else {
            // Both No and the cases that stay end without writing, with kExitNothingToApply.
            EXPECT_EQ(result, kExitNothingToApply);
        }
    }
}

TEST_F(FilesTest, AFailedOpenLeavesTheDataAndThePath)
{
    // A folder with a data file's name, which the Open must fail to read.
    std::filesystem::create_directory(dir.Path() / "broken.yvekd");
    // The first choice is used by Save As, the second by the failing Open.
    dialogs.ChooseFile({path}).ChooseFile({dir.File("broken.yvekd")});
    CSimulatorDlg dlg;
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        MakePoints(d);
        simui::Command(d, ID_FILE_SAVE_DATA_AS);
        boxes.Answer(IDOK, u"could not be read");
        simui::Command(d, ID_FILE_OPEN_DATA);
        CGridCtrl* points = simui::Grid(d, IDC_POINT_GRID);
        EXPECT_EQ(points->GetCellText(1, 2), CString(u"12.34"));
        // The caption still names the file saved before.
        EXPECT_EQ(Caption(d.Dialog()), CString(u"Pellarun - axis.yvekd"));
        // Save still writes the points into the file that is open.
        simui::EditCell(d, IDC_POINT_GRID, 1, 2, u"7");
        // Save without a dialog writes to axis.yvekd; 7 becomes "7.00" and is looked for as "700".
        simui::Command(d, ID_FILE_SAVE_DATA);
        simui::Command(d, ID_FILE_EXIT);
    });
    EXPECT_NE(testsupport::Slurp(dir.Path() / "axis.yvekd").find("700"), std::string::npos);
}

// A file the simulator cannot read as a data file is refused by its name as
// it was chosen (in a folder whose name has spaces and Japanese letters), in
// the window's language; the data shown, the file open and the caption stay.
class RefusedFileTest : public ::testing::TestWithParam<const char*> {
protected:
    // Loads the resources in the language given by the parameter; this class does not use
    // simui::Fixture, so it declares the members it needs.
    uitest::ScopedResources module{u"pellarun", GetParam()};
    AppState state;
    ScriptedDialogs dialogs;
    simui::TempDir dir;
};

TEST_P(RefusedFileTest, TheMessageNamesTheFileAsItWasChosen)
{
    const std::string language = GetParam();
    // A folder name with spaces and Japanese letters, so the message must carry the path as it was
    // chosen.
    const std::filesystem::path folder = dir.Path() / std::filesystem::path(u8"Line 2 ライン");
    std::filesystem::create_directories(folder);
    // Builds the path as the file dialog hands it over, a CString made from the path's UTF-8 text.
    const auto pathOf = [&](const std::u8string& name) {
        return CString::FromUtf8((folder / std::filesystem::path(name)).string());
    };
    const CString kept = pathOf(u8"axis.yvekd");
    const struct {
        const char* name;
        std::u8string file;
        std::function<void(const std::filesystem::path&)> make;
    } cases[] = {
        {"a folder", u8"folder.yvekd", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        {"a line longer than any data line", u8"長い行 long.yvekd",
         [](const std::filesystem::path& p) { std::ofstream(p) << std::string(5000, 'x') << "\r\n"; }},
        {"gone when it was opened", u8"gone.yvekd", [](const std::filesystem::path&) {}},
    };
    // The first choice is used by Save As, then one per case in table order, used by the opens in
    // the loop below in that same order.
    dialogs.ChooseFile({kept});
    for (const auto& c : cases) {
        // The case that is gone makes nothing, so its path does not exist when opened.
        c.make(folder / std::filesystem::path(c.file));
        dialogs.ChooseFile({pathOf(c.file)});
    }
    CSimulatorDlg dlg;
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        MakePoints(d);
        simui::Command(d, ID_FILE_SAVE_DATA_AS);
        ASSERT_EQ(Caption(d.Dialog()), CString(u"Pellarun - axis.yvekd"));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const CString chosen = pathOf(c.file);
            // The open runs with real message boxes, whose texts are returned and kept under a
            // name made of the case index (&c - cases, 0 to 2) and the language.
            const std::vector<uitest::RealBox> boxes = uitest::WithRealMessageBoxes(
                [&] { simui::Command(d, ID_FILE_OPEN_DATA); },
                uitest::ArtifactFolder("simulator") + "/refused-file-" + std::to_string(&c - cases) + "." + language);
            // Exactly one box per refused file.
            ASSERT_EQ(boxes.size(), 1u);
            // The expected text: the heading line in the window's language, the chosen path
            // unchanged, then the note that the data shown did not change.
            const std::u16string expected =
                (language == "ja" ? u"データファイルを読み込めませんでした:\n" : u"The data file could not be read:\n") +
                std::u16string(chosen.GetString()) +
                (language == "ja" ? u"\n表示中のデータは変更されていません。" : u"\nThe data shown are unchanged.");
            EXPECT_EQ(boxes[0].text.toStdU16String(), expected) << boxes[0].text.toStdString();
            EXPECT_EQ(Caption(d.Dialog()), CString(u"Pellarun - axis.yvekd"));
            EXPECT_EQ(simui::Grid(d, IDC_POINT_GRID)->GetCellText(1, 2), CString(u"12.34"));
        }
        simui::Command(d, ID_FILE_EXIT);
    });
}

// Each RefusedFileTest runs once with English resources and once with Japanese.
INSTANTIATE_TEST_SUITE_P(Languages, RefusedFileTest, ::testing::Values("en", "ja"));

TEST_F(FilesTest, ClosingAFileOfAnUnknownControllerDoesNotPickOneByItsPrefix)
{
    dialogs.ChooseFile({path}).ChooseFile({path});
    CSimulatorDlg dlg;
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        // Saved with nothing entered, so the file holds the first controller's name.
        simui::Command(d, ID_FILE_SAVE_DATA_AS);
        simui::Command(d, ID_FILE_CLOSE_DATA);
        // "KX-L" begins "KX-LA" but is no controller of the database.
        std::string text = testsupport::Slurp(dir.Path() / "axis.yvekd");
        const std::size_t at = text.find("CONT=KX-Q05");
        ASSERT_NE(at, std::string::npos);
        // 11 is the length of "CONT=KX-Q05" (5 + 6), so the whole name is replaced.
        text.replace(at, 11, "CONT=KX-L");
        // Written in binary so the file's line endings stay as they were.
        std::ofstream(dir.Path() / "axis.yvekd", std::ios::binary) << text;
        simui::Command(d, ID_FILE_OPEN_DATA);
        // The combo shows the unknown name as the file has it.
        EXPECT_EQ(d.Text(IDC_CONTROLLER_COMBO), CString(u"KX-L"));
        simui::Command(d, ID_FILE_CLOSE_DATA);
        // The close returns to the first controller and its first robot.
        EXPECT_EQ(d.Text(IDC_CONTROLLER_COMBO), CString(u"KX-Q05"));
        EXPECT_EQ(d.Text(IDC_ROBOT_COMBO), CString(u"SA4-L03"));
        simui::Command(d, ID_FILE_EXIT);
    });
}

TEST_F(FilesTest, MotionSettingsSaveAndOpenAgain)
{
    // A motion settings file, named here in place of the fixture's data file.
    const CString path = dir.File("cycle.mos");
    dialogs.ChooseFile({path}).ChooseFile({path});
    CSimulatorDlg dlg;
    uitest::RunModal(dlg, [&](uitest::DialogDriver& d) {
        simui::ChooseCellEntry(d, IDC_POINT_GRID, 1, 1, 1);
        simui::ChooseCellEntry(d, IDC_POINT_GRID, 2, 1, 1);
        // Motion 1 goes from P1 (entry 0) to P2 (entry 1).
        simui::ChooseCellEntry(d, IDC_MOTION_GRID, 1, 1, 0);
        simui::ChooseCellEntry(d, IDC_MOTION_GRID, 1, 2, 1);
        // Motion 2 starts where motion 1 ends, P2, as the open below expects.
        d.Click(IDC_ADD_MOTION);
        simui::ChooseCellEntry(d, IDC_MOTION_GRID, 2, 2, 0);
        simui::EditCell(d, IDC_MOTION_GRID, 2, 3, u"40000");
        CGridCtrl* motions = simui::Grid(d, IDC_MOTION_GRID);
        // 40000 typed is held at 30000.
        EXPECT_EQ(motions->GetCellText(2, 3), CString(u"30000")) << "a dwell is held within 30000 ms";
        simui::Command(d, ID_MOTION_FILE_SAVE);
        // Two deletes leave no motion rows, so the open below must fill them all from the file.
        d.Click(IDC_DELETE_MOTION);
        d.Click(IDC_DELETE_MOTION);
        EXPECT_TRUE(motions->GetCellText(1, 0).IsEmpty());
        simui::Command(d, ID_MOTION_FILE_OPEN);
        EXPECT_EQ(motions->GetCellText(1, 1), CString(u"P1"));
        EXPECT_EQ(motions->GetCellText(1, 2), CString(u"P2"));
        EXPECT_EQ(motions->GetCellText(2, 1), CString(u"P2"));
        EXPECT_EQ(motions->GetCellText(2, 2), CString(u"P1"));
        EXPECT_EQ(motions->GetCellText(2, 3), CString(u"30000"));
        simui::ExitDiscardingEdits(d, boxes);
    });
    const std::string text = testsupport::Slurp(dir.Path() / "cycle.mos");
    // Each motion is kept as MotionData<n>=start,end,dwell.
    EXPECT_NE(text.find("MotionData1=P1,P2,0"), std::string::npos) << text;
    EXPECT_NE(text.find("MotionData2=P2,P1,30000"), std::string::npos) << text;
}

}  // namespace
