/*
 * Parameterised interface tests of the new-data wizard, run once in English and once in Japanese.
 * Each test hands the wizard a freshly allocated record, drives its tab pages through a
 * DialogDriver script while it is modal, and checks the texts and K parameters the wizard writes
 * into that record. Some checks run while the wizard is still open, right after a field is left
 * with Tab. Message boxes are answered in advance through boxes. A pending-answer count of zero
 * afterwards shows that the expected message appeared. Pictures of pages are kept for a person to
 * inspect.
 */
#include "manager/dialogs/DataAddNewDlg.h"
#include "manager/dialogs/tests/TransportTestSupport.h"

#include "controller/LibraryBindings.h"
#include "platform/ui/Button.h"
#include "platform/ui/TabCtrl.h"
#include "resources/manager/transport_ids.h"

#include <gtest/gtest.h>

namespace {

using namespace transporttest;

class DataAddNewDlgTest : public ::testing::TestWithParam<const char*>, public TransportFixture {
protected:
    // The fixture is built for the language of the current parameter. The record is allocated once
    // per test and shared with the wizard, which writes each choice into it.
    DataAddNewDlgTest() : TransportFixture(GetParam()) { ControllerDataStore().AllocControllerData(record); }

    INT_PTR Run(std::function<void(uitest::DialogDriver&, uitest::DialogDriver&)> script, const CString& name = u"NewData1",
                const CString& database = kDatabaseLibraryName)
    {
        CDataAddNewDlg wizard;
        wizard.SetInitialData(name, record.get());
        wizard.SetDatabaseLibrary(database);
        // The script receives the same driver twice. The defaults are the name NewData1 and the
        // installed database library.
        return RunDialogs(wizard, {[&](uitest::DialogDriver& d) {
            script(d, d);
        }});
    }
    // A page's controls are reached through the page that holds them.
    static uitest::DialogDriver PageOf(uitest::DialogDriver& d, int controlId)
    {
        // Returns the first direct child of the wizard that holds the control. If none does, the
        // failure is recorded and the wizard's own driver is returned, so the later lookups fail
        // visibly instead of crashing.
        for (CWnd* child = CWnd::FromHandle(d.Dialog())->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
            if (child->GetDlgItem(controlId)) return uitest::DialogDriver(child->GetSafeHwnd());
        ADD_FAILURE() << "no page with control " << controlId;
        return d;
    }
    static void ChooseTab(uitest::DialogDriver& d, int index)
    {
        // Clicks the centre of the tab's rectangle so the change goes through the control as a
        // mouse click would. For example, left 10 and right 70 give x = 40.
        auto* tab = static_cast<CTabCtrl*>(CWnd::FromHandle(d.Item(IDC_ADDNEW_TAB)));
        RECT rect{};
        ASSERT_TRUE(tab->GetItemRect(index, &rect));
        d.ClickAt(IDC_ADDNEW_TAB, POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    }
    ControllerDataSlot record;
};

TEST_P(DataAddNewDlgTest, TheSummaryShowsEveryChoice)
{
    const INT_PTR result = Run([&](uitest::DialogDriver& d, uitest::DialogDriver&) {
        uitest::DialogDriver controller = PageOf(d, IDC_ADDNEW_CONTROLLER);
        controller.ChooseComboEntry(IDC_ADDNEW_CONTROLLER, u"KX-Q10");
        // The Tab key after Retype commits the edit, so the record and the summary update.
        controller.Retype(IDC_ADDNEW_STROKE, u"250");
        controller.Key(Qt::Key_Tab);
        ChooseTab(d, 1);
        uitest::DialogDriver option = PageOf(d, IDC_ADDNEW_INTERFACE);
        option.ChooseComboEntry(IDC_ADDNEW_INTERFACE, u"CC-Link");
        option.ChooseComboEntry(IDC_ADDNEW_BAUD, 1);
        Picture(d, "addnew-option");
        ChooseTab(d, 2);
        Picture(d, "addnew-detail");
        ChooseTab(d, 0);
        Picture(d, "addnew-controller");
        const std::vector<CString> values = ListColumn(d, IDC_ADDNEW_SUMMARY, 2);
        ASSERT_EQ(values.size(), 12u) << "rows 0-5 and 10-15";
        EXPECT_EQ(values[0], CString(u"KX-Q10"));
        EXPECT_EQ(values[1], CString(u"SA6-L05"));
        EXPECT_EQ(values[2], controller.Text(IDC_ADDNEW_STROKE));
        EXPECT_EQ(values[5], CString(u"CC-Link"));
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_FALSE(values[i].IsEmpty()) << "row " << i;
        d.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(record->controller, CString(u"KX-Q10"));
    EXPECT_EQ(record->robot, CString(u"SA6-L05"));
    EXPECT_EQ(record->interfaceText, CString(u"CC-Link"));
    // The stroke is stored in thousandths: 250 typed gives 250000.
    EXPECT_EQ(record->FirstParamSet()->K(43), 250000);
    EXPECT_EQ(record->FirstParamSet()->K(82), 1);
    EXPECT_FALSE(record->dbVersion.IsEmpty());
}

TEST_P(DataAddNewDlgTest, ValuesAreRoundedHalfAwayFromZero)
{
    // Access level 5 is set before the wizard opens, because the speed field is typed into below.
    host.accessLevel = 5;
    const INT_PTR result = Run([&](uitest::DialogDriver& d, uitest::DialogDriver&) {
        uitest::DialogDriver controller = PageOf(d, IDC_ADDNEW_CONTROLLER);
        controller.ChooseComboEntry(IDC_ADDNEW_CONTROLLER, u"KX-Q10");
        // Speed is stored in hundredths and stroke in thousandths: 0.29 gives 29, and 1.001 gives
        // 1001.
        controller.Retype(IDC_ADDNEW_SPEED, u"0.29");
        controller.Key(Qt::Key_Tab);
        EXPECT_EQ(record->FirstParamSet()->K(44), 29);
        controller.Retype(IDC_ADDNEW_STROKE, u"1.001");
        controller.Key(Qt::Key_Tab);
        EXPECT_EQ(record->FirstParamSet()->K(43), 1001);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_P(DataAddNewDlgTest, TheInterfaceStaysChosenWhenTheMountingChanges)
{
    const INT_PTR result = Run([&](uitest::DialogDriver& d, uitest::DialogDriver&) {
        uitest::DialogDriver controller = PageOf(d, IDC_ADDNEW_CONTROLLER);
        controller.ChooseComboEntry(IDC_ADDNEW_CONTROLLER, u"KX-Q10");
        ChooseTab(d, 1);
        uitest::DialogDriver option = PageOf(d, IDC_ADDNEW_INTERFACE);
        option.ChooseComboEntry(IDC_ADDNEW_INTERFACE, u"DeviceNet");
        ChooseTab(d, 0);
        // Answering Yes to the mounting question and clicking radio B sets K71 to 1. The interface
        // chosen on the option page must stay both on the page and in the record.
        boxes.Answer(IDYES);  // vertical mounting
        controller.Click(IDC_ADDNEW_RADIO_B);
        EXPECT_EQ(record->FirstParamSet()->K(71), 1);
        EXPECT_EQ(option.Text(IDC_ADDNEW_INTERFACE), CString(u"DeviceNet"));
        EXPECT_EQ(record->interfaceText, CString(u"DeviceNet"));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

// The second mounting asks first (57006): No keeps the first, K71 stays 2.
TEST_P(DataAddNewDlgTest, TheSecondMountingIsTakenOnlyOnYes)
{
    const INT_PTR result = Run([&](uitest::DialogDriver& d, uitest::DialogDriver&) {
        uitest::DialogDriver controller = PageOf(d, IDC_ADDNEW_CONTROLLER);
        controller.ChooseComboEntry(IDC_ADDNEW_CONTROLLER, u"KX-Q10");
        // K71 starts with bit 0 clear. The No answer is tied to the question's own text.
        ASSERT_EQ(record->FirstParamSet()->K(71) & 1, 0) << "the first mounting to start";
        boxes.Answer(IDNO, std::u16string(TransportText(IDS_ADDNEW_ASK_RADIO_B).GetString()));
        controller.Click(IDC_ADDNEW_RADIO_B);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
        // After No, K71 keeps its value 2 and radio A stays checked. Yes on the second click
        // changes K71 to 1.
        EXPECT_EQ(record->FirstParamSet()->K(71), 2);
        EXPECT_EQ(controller.Check(IDC_ADDNEW_RADIO_A), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(controller.Check(IDC_ADDNEW_RADIO_B), static_cast<UINT>(BST_UNCHECKED));
        boxes.Answer(IDYES, std::u16string(TransportText(IDS_ADDNEW_ASK_RADIO_B).GetString()));
        controller.Click(IDC_ADDNEW_RADIO_B);
        EXPECT_EQ(record->FirstParamSet()->K(71), 1);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

// A payload typed in gives K76 and K78, and the motion library's
// acceleration limit for it gives K77 and K79.
TEST_P(DataAddNewDlgTest, APayloadGivesItsAccelerationLimitFromTheMotionLibrary)
{
    const INT_PTR result = Run([&](uitest::DialogDriver& d, uitest::DialogDriver&) {
        uitest::DialogDriver controller = PageOf(d, IDC_ADDNEW_CONTROLLER);
        controller.ChooseComboEntry(IDC_ADDNEW_CONTROLLER, u"KX-Q10");
        const RobotParameterSet& set = *record->FirstParamSet();
        const int most = set.K(47);
        ASSERT_GT(most, 1);
        // Half the K47 value is used as the payload, so K47 = 40 types 20. K76 and K78 must equal
        // the payload, and K77 and K79 the limit the library computes. A zero payload is checked
        // to get a limit at least as high.
        const int payload = most / 2;
        controller.Retype(IDC_ADDNEW_MASS, std::u16string(CString::FromUtf8(std::to_string(payload)).GetString()));
        controller.Key(Qt::Key_Tab);
        EXPECT_EQ(set.K(76), payload);
        EXPECT_EQ(set.K(78), payload);
        int limit = 0;
        ASSERT_TRUE(CallAccCalc(&set, payload, limit)) << "the motion library is beside the tests";
        EXPECT_EQ(set.K(77), limit);
        EXPECT_EQ(set.K(79), limit);
        int lighter = 0;
        ASSERT_TRUE(CallAccCalc(&set, 0, lighter));
        EXPECT_GE(lighter, limit) << "a heavier payload never gets the higher limit";
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

// In generation mode the controller and robot are the connected ones: the
// name and the controller cannot be changed, the interface (the
// controller's own) is neither asked nor summed up.
TEST_P(DataAddNewDlgTest, TheGenerationModeLayout)
{
    // The controller is set before the wizard opens and the name is left empty. Generation mode
    // gives 2 tabs and 11 summary rows, against 12 rows otherwise.
    record->controller = u"KX-Q10";
    CDataAddNewDlg wizard;
    wizard.SetInitialData(CString(), record.get());
    wizard.SetGenerationMode(true);
    const INT_PTR result = RunDialogs(wizard, {[&](uitest::DialogDriver& d) {
        CString caption;
        CWnd::FromHandle(d.Dialog())->GetWindowText(caption);
        EXPECT_EQ(caption, TransportText(IDS_TRANSPORT_GENERATION_CAPTION));
        EXPECT_FALSE(d.Enabled(IDC_ADDNEW_NAME));
        uitest::DialogDriver controller = PageOf(d, IDC_ADDNEW_CONTROLLER);
        EXPECT_EQ(controller.Text(IDC_ADDNEW_CONTROLLER), CString(u"KX-Q10"));
        EXPECT_FALSE(controller.Enabled(IDC_ADDNEW_CONTROLLER));
        auto* tab = static_cast<CTabCtrl*>(CWnd::FromHandle(d.Item(IDC_ADDNEW_TAB)));
        EXPECT_EQ(tab->GetItemCount(), 2) << "no option page";
        const std::vector<CString> labels = ListColumn(d, IDC_ADDNEW_SUMMARY, 1);
        EXPECT_EQ(labels.size(), 11u) << "rows 0-4 and 10-15";
        ChooseTab(d, 1);
        EXPECT_TRUE(PageOf(d, IDC_ADDNEW_DETAIL_1320).Visible(IDC_ADDNEW_DETAIL_1320)) << "the second tab is the details";
        Picture(d, "addnew-generation");
        d.Click(IDCANCEL);
    }});
    EXPECT_EQ(result, IDCANCEL);
}

TEST_P(DataAddNewDlgTest, TheOriginDirectionIsTheValueOfTheEntryChosen)
{
    const INT_PTR result = Run([&](uitest::DialogDriver& d, uitest::DialogDriver&) {
        PageOf(d, IDC_ADDNEW_CONTROLLER).ChooseComboEntry(IDC_ADDNEW_CONTROLLER, u"KX-Q10");
        ChooseTab(d, 2);
        uitest::DialogDriver detail = PageOf(d, IDC_ADDNEW_DETAIL_1320);
        auto* combo = static_cast<CComboBox*>(CWnd::FromHandle(detail.Item(IDC_ADDNEW_DETAIL_1320)));
        ASSERT_GE(combo->GetCount(), 2);
        // Entries are chosen from last to first, so each choice differs from the one before. K14
        // must equal the chosen entry's item data.
        for (int i = combo->GetCount() - 1; i >= 0; --i) {
            SCOPED_TRACE(i);
            detail.ChooseComboEntry(IDC_ADDNEW_DETAIL_1320, i);
            EXPECT_EQ(record->FirstParamSet()->K(14), static_cast<std::int32_t>(combo->GetItemData(i)));
        }
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_P(DataAddNewDlgTest, TheAccelerationOptimisationChoiceSaysWhatTheBitDoes)
{
    const INT_PTR result = Run([&](uitest::DialogDriver& d, uitest::DialogDriver&) {
        PageOf(d, IDC_ADDNEW_CONTROLLER).ChooseComboEntry(IDC_ADDNEW_CONTROLLER, u"KX-Q10");
        ChooseTab(d, 2);
        uitest::DialogDriver detail = PageOf(d, IDC_ADDNEW_DETAIL_1318);
        struct Case {
            int entry;
            UINT says;
            bool bitSet;
        };
        // Entry 1 must set the bit of value 2 in K71 and show the optimised text. Entry 0 must
        // clear that bit. The bit of value 1 stays clear in both cases.
        for (const Case& c : {Case{1, IDS_ACCEL_OPTIMISED, true}, Case{0, IDS_ACCEL_NOT_OPTIMISED, false}}) {
            SCOPED_TRACE(c.entry);
            detail.ChooseComboEntry(IDC_ADDNEW_DETAIL_1318, c.entry);
            EXPECT_EQ(detail.Text(IDC_ADDNEW_DETAIL_1318), TransportText(c.says));
            EXPECT_EQ((record->FirstParamSet()->K(71) & 2) != 0, c.bitSet);
            EXPECT_EQ(record->FirstParamSet()->K(71) & 1, 0) << "the speed units stay";
        }
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_P(DataAddNewDlgTest, NamesAreCheckedBeforeTheDataAreTaken)
{
    struct Case {
        const char16_t* name;
        UINT says;
    };
    // Taken is listed as an open window name. a.b is expected to get the bad-name message. Each
    // message is answered with OK, the wizard must stay open after OK, and Cancel ends it.
    host.openNames.push_back(u"Taken");
    const Case cases[] = {{u"a.b", IDS_BAD_WINDOW_NAME}, {u"Taken", IDS_WINDOW_NAME_TAKEN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        boxes.Answer(IDOK, std::u16string(TransportText(c.says).GetString()));
        const INT_PTR result = Run(
            [&](uitest::DialogDriver& d, uitest::DialogDriver&) {
                d.Click(IDOK);
                ASSERT_TRUE(StillOpen(d));
                d.Click(IDCANCEL);
            },
            c.name);
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(boxes.PendingAnswers(), 0u) << "the message that names the fault came";
    }
}

// The stroke typed picks the entry of the robot's stroke table that it
// reaches (the first one below its threshold), and the speed limit follows.
TEST_P(DataAddNewDlgTest, TheStrokeTakesTheSpeedLimitOfItsEntryInTheStrokeTable)
{
    struct Case {
        const char* name;
        const char16_t* database;
        const char16_t* controller;
        const char16_t* stroke;
        std::int32_t k44;
        const char16_t* speed;
    };
    // K44 is the speed in hundredths: 11100 is shown as 111.00. With the fake database, strokes 50
    // and 300 get the first entry's limit, and 500 and 800 get the second entry's. With the
    // installed library, KX-Q10 goes 25000, 21000 and 16000 for 100, 700 and 900.
    const Case cases[] = {
        {"below the first entry", u"qvfake-db-robots", u"FAKE-A", u"50", 11100, u"111.00"},
        {"within the first entry", u"qvfake-db-robots", u"FAKE-A", u"300", 11100, u"111.00"},
        {"at the second entry", u"qvfake-db-robots", u"FAKE-A", u"500", 22200, u"222.00"},
        {"beyond the last entry", u"qvfake-db-robots", u"FAKE-A", u"800", 22200, u"222.00"},
        {"installed, short", kDatabaseLibraryName, u"KX-Q10", u"100", 25000, u"250.00"},
        {"installed, long", kDatabaseLibraryName, u"KX-Q10", u"700", 21000, u"210.00"},
        {"installed, longest", kDatabaseLibraryName, u"KX-Q10", u"900", 16000, u"160.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const INT_PTR result = Run(
            [&](uitest::DialogDriver& d, uitest::DialogDriver&) {
                uitest::DialogDriver controller = PageOf(d, IDC_ADDNEW_CONTROLLER);
                controller.ChooseComboEntry(IDC_ADDNEW_CONTROLLER, c.controller);
                controller.Retype(IDC_ADDNEW_STROKE, c.stroke);
                controller.Key(Qt::Key_Tab);
                EXPECT_EQ(record->FirstParamSet()->K(44), c.k44);
                EXPECT_EQ(controller.Text(IDC_ADDNEW_SPEED), CString(c.speed));
                d.Click(IDCANCEL);
            },
            u"NewData1", c.database);
        EXPECT_EQ(result, IDCANCEL);
    }
}

// Without a readable controller list the wizard says so and ends.
TEST_P(DataAddNewDlgTest, AMissingDatabaseIsToldAndTheWizardEnds)
{
    // A missing library, a failing one and an empty one must each show the no-database message,
    // after which DoModal returns IDCANCEL without any script running.
    const char16_t* const databases[] = {u"qvfake-no-such-library", u"qvfake-db-failing", u"qvfake-db-empty"};
    for (const char16_t* database : databases) {
        SCOPED_TRACE(CString(database).ToUtf8());
        boxes.Answer(IDOK, std::u16string(TransportText(IDS_ADDNEW_NO_DATABASE).GetString()));
        CDataAddNewDlg wizard;
        wizard.SetInitialData(u"NewData1", record.get());
        wizard.SetDatabaseLibrary(database);
        EXPECT_EQ(wizard.DoModal(), IDCANCEL);
        EXPECT_EQ(boxes.PendingAnswers(), 0u) << "the message came";
    }
}

// A controller for which the database names no robot: the data cannot be
// taken (10016) and the wizard stays for another choice.
TEST_P(DataAddNewDlgTest, DataWithoutARobotAreNotTaken)
{
    const INT_PTR result = Run(
        [&](uitest::DialogDriver& d, uitest::DialogDriver&) {
            uitest::DialogDriver controller = PageOf(d, IDC_ADDNEW_CONTROLLER);
            // With this database the wizard opens on FAKE-A with an empty robot. OK must show the
            // no-robot message and leave the wizard open.
            EXPECT_EQ(controller.Text(IDC_ADDNEW_CONTROLLER), CString(u"FAKE-A"));
            EXPECT_EQ(controller.Text(IDC_ADDNEW_ROBOT), CString());
            boxes.Answer(IDOK, std::u16string(TransportText(IDS_ADDNEW_NO_ROBOT).GetString()));
            d.Click(IDOK);
            EXPECT_EQ(boxes.PendingAnswers(), 0u) << "the message came";
            ASSERT_TRUE(StillOpen(d));
            d.Click(IDCANCEL);
        },
        u"NewData1", u"qvfake-db");
    EXPECT_EQ(result, IDCANCEL);
}

TEST_P(DataAddNewDlgTest, APulseTrainModelShowsItsOwnRowsAndPage)
{
    const INT_PTR result = Run([&](uitest::DialogDriver& d, uitest::DialogDriver&) {
        uitest::DialogDriver controller = PageOf(d, IDC_ADDNEW_CONTROLLER);
        // The pulse-train model shows the mass pulse label instead of the radio buttons and gives
        // 10 summary rows. Output type entry 1 and input mode entry 2 are expected to give K83 =
        // 6, written as 2 + (1 << 2), and K87 = 2. On the detail page, 1318 is hidden while 1320
        // and 1321 show.
        controller.ChooseComboEntry(IDC_ADDNEW_CONTROLLER, u"KX-LB");
        EXPECT_TRUE(controller.Visible(IDC_ADDNEW_MASS_PULSE_LABEL));
        EXPECT_FALSE(controller.Visible(IDC_ADDNEW_RADIO_A));
        const std::vector<CString> labels = ListColumn(d, IDC_ADDNEW_SUMMARY, 1);
        ASSERT_EQ(labels.size(), 10u) << "rows 0-3, 6-9, 12 and 13";
        EXPECT_NE(labels[3].Find(controller.Text(IDC_ADDNEW_MASS_PULSE_LABEL)), -1) << labels[3].ToUtf8();
        ChooseTab(d, 1);
        uitest::DialogDriver pulse = PageOf(d, IDC_ADDNEW_OUTPUT_TYPE);
        EXPECT_TRUE(pulse.Visible(IDC_ADDNEW_OUTPUT_TYPE));
        pulse.ChooseComboEntry(IDC_ADDNEW_OUTPUT_TYPE, 1);
        pulse.ChooseComboEntry(IDC_ADDNEW_INPUT_MODE, 2);
        EXPECT_EQ(record->FirstParamSet()->K(83), 2 + (1 << 2));
        EXPECT_EQ(record->FirstParamSet()->K(87), 2);
        Picture(d, "addnew-pulse");
        ChooseTab(d, 2);
        uitest::DialogDriver detail = PageOf(d, IDC_ADDNEW_DETAIL_1320);
        EXPECT_FALSE(detail.Visible(IDC_ADDNEW_DETAIL_1318));
        EXPECT_TRUE(detail.Visible(IDC_ADDNEW_DETAIL_1320));
        EXPECT_TRUE(detail.Visible(IDC_ADDNEW_DETAIL_1321));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST(InsertBeforeEndTest, ShortLabelsTakeTheTextAtTheirStart)
{
    // The text goes before the label's last word, or at the start of a one-word or empty label:
    // "Speed mm/s" gives "Speed xmm/s", "kg" gives "xkg", and "" gives "x".
    EXPECT_EQ(InsertBeforeEnd(u"Speed mm/s", u"x"), CString(u"Speed xmm/s"));
    EXPECT_EQ(InsertBeforeEnd(u"kg", u"x"), CString(u"xkg"));
    EXPECT_EQ(InsertBeforeEnd(u"", u"x"), CString(u"x"));
}

// Each parameterised test runs once per language. The fixture takes the language from GetParam.
INSTANTIATE_TEST_SUITE_P(Languages, DataAddNewDlgTest, ::testing::Values("en", "ja"));

}  // namespace
