// DoDataExchange on the test dialog run modally: values go out to the
// controls and come back on OK; a refused value shows its box, keeps the
// dialog open and puts the focus on the control; Cancel keeps the members.
#include "platform/ui/tests/TestDialog.h"

#include "tests/support/ScriptedMessageBox.h"
#include "tests/support/TestFiles.h"


namespace {

using uitest::AllControlsDialog;
using uitest::DialogDriver;

// The boxes speak the language that QV_LANG chooses; pinned for the tests.
using testsupport::ScopedLanguage;

// Drives the test dialog modally through a DialogDriver callback and checks how DoDataExchange
// moves member values into the controls and back. The callback acts while the dialog runs, and the
// member checks after RunModal returns show what the closing exchange wrote. A ScriptedMessageBox
// answers any refusal box, so a refused OK can be followed by a corrected one in the same run.
// Cancel, Escape and the close box are checked to leave the members untouched, and an exchange
// naming an absent control is checked to fail without closing the dialog.
class DataExchangeTest : public ::testing::Test {
protected:
    // Deletes widgets still waiting for deletion, so one test's dialogs do not outlive it into the
    // next.
    void TearDown() override { uitest::FlushDeletedWidgets(); }
    ScopedLanguage m_lang{"en"};
    uitest::ScopedResources m_resources{u"uitest", "en"};
};

TEST_F(DataExchangeTest, ValuesGoOutToTheControlsAndTypedOnesComeBackOnOK)
{
    // Each pass loads that language's resources, yet the members and expected texts stay the same,
    // so the exchange must not depend on the resource language.
    for (const char* lang : uitest::kLanguages) {
        SCOPED_TRACE(lang);
        uitest::ScopedResources resources(u"uitest", lang);
        AllControlsDialog dlg;
        const INT_PTR result = uitest::RunModal(dlg, [](DialogDriver& d) {
            EXPECT_EQ(d.Text(IDC_NAME), CString(u"Axis 1"));
            EXPECT_EQ(d.Text(IDC_COUNT), CString(u"250"));
            EXPECT_EQ(d.Text(IDC_RATIO), CString(u"0.5"));
            EXPECT_EQ(d.Check(IDC_ENABLE), static_cast<UINT>(BST_CHECKED));
            EXPECT_EQ(d.Check(IDC_FAST), static_cast<UINT>(BST_UNCHECKED));
            EXPECT_EQ(d.Check(IDC_SLOW), static_cast<UINT>(BST_CHECKED));
            EXPECT_EQ(d.ComboSelection(IDC_MODE), 1);
            EXPECT_EQ(d.Text(IDC_PORT), CString(u"COM3"));
            EXPECT_EQ(d.ComboSelection(IDC_PORT), 2);

            // This text is four characters, so the fill, the clear and the typing give the six
            // EN_CHANGE counted at the end.
            d.Retype(IDC_NAME, u"主軸 2");
            d.Retype(IDC_COUNT, u"42");
            d.Retype(IDC_RATIO, u"0.125");
            // Both clicks flip the start state: Enable goes from checked to unchecked, and Fast
            // takes the group's check from Slow, so the group's index goes from 1 to 0.
            d.Click(IDC_ENABLE);
            d.Click(IDC_FAST);
            d.ChooseComboEntry(IDC_MODE, 2);
            d.Retype(IDC_PORT, u"COM9");
            d.Click(IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.m_name, CString(u"主軸 2"));
        EXPECT_EQ(dlg.m_count, 42);
        EXPECT_DOUBLE_EQ(dlg.m_ratio, 0.125);
        EXPECT_EQ(dlg.m_enabled, FALSE);
        EXPECT_EQ(dlg.m_speed, 0);
        EXPECT_EQ(dlg.m_mode, 2);
        EXPECT_EQ(dlg.m_port, CString(u"COM9"));
        // Filling the edit is one EN_CHANGE, clearing it one, and each
        // typed character one.
        EXPECT_EQ(dlg.m_nameChanges, 6);
    }
}

TEST_F(DataExchangeTest, RefusedValueShowsItsBoxKeepsTheDialogAndFocusesTheControl)
{
    struct Row {
        const char* name;
        int id;
        const char16_t* typed;
        const char16_t* boxPart;
    };
    // Each row pairs a refused entry with text its box must contain; English is pinned by the
    // fixture, so a comma is not a decimal separator here.
    const Row rows[] = {
        {"count above its range", IDC_COUNT, u"900", u"between 0 and 500"},
        {"count empty", IDC_COUNT, u"", u"enter an integer"},
        {"ratio not a number", IDC_RATIO, u"abc", u"enter a number"},
        {"ratio above its range", IDC_RATIO, u"1.5", u"between 0 and 1"},
        {"ratio with a comma", IDC_RATIO, u"0,5", u"enter a number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedMessageBox boxes;
        boxes.Answer(IDOK, row.boxPart);
        AllControlsDialog dlg;
        const INT_PTR result = uitest::RunModal(dlg, [&](DialogDriver& d) {
            // The name is changed too, so that after the refusal and the retry it shows that the
            // whole exchange went through.
            d.Retype(IDC_NAME, u"changed");
            d.Retype(row.id, row.typed);
            d.Click(IDOK);
            ASSERT_TRUE(dlg.ContinueModal()) << "the dialog closed with a refused value";
            EXPECT_EQ(d.Focus(), row.id);
            // Putting it right lets OK through.
            d.Retype(row.id, row.id == IDC_COUNT ? u"7" : u"0.75");
            d.Click(IDOK);
        });
        EXPECT_EQ(result, IDOK);
        // Only the first OK showed a box; the corrected value raised none.
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_TRUE(boxes.Shown()[0].type & MB_ICONEXCLAMATION);
        EXPECT_EQ(dlg.m_name, CString(u"changed"));
        if (row.id == IDC_COUNT) {
            EXPECT_EQ(dlg.m_count, 7);
        }
        if (row.id == IDC_RATIO) {
            EXPECT_DOUBLE_EQ(dlg.m_ratio, 0.75);
        }
    }
}

TEST_F(DataExchangeTest, MaxCharsLimitsTheEditSoTheTextNeverNeedsRefusing)
{
    ScriptedMessageBox boxes;  // no box expected
    AllControlsDialog dlg;
    const INT_PTR result = uitest::RunModal(dlg, [](DialogDriver& d) {
        // Twenty characters are typed and the edit keeps twelve, so no refusal is needed on OK.
        d.Retype(IDC_NAME, u"abcdefghijklmnopqrst");
        EXPECT_EQ(d.Text(IDC_NAME), CString(u"abcdefghijkl"));
        d.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.m_name, CString(u"abcdefghijkl"));
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(DataExchangeTest, CancelLeavesTheMembersAsTheyWere)
{
    struct Row {
        const char* name;
        // Each row closes the dialog a different way; all three must end with IDCANCEL.
        std::function<void(DialogDriver&)> close;
    };
    const Row rows[] = {
        {"Cancel button", [](DialogDriver& d) { d.Click(IDCANCEL); }},
        {"Escape key", [](DialogDriver& d) { d.Key(Qt::Key_Escape); }},
        {"close box", [](DialogDriver& d) {
             // The dialog posts itself IDCANCEL, as a click on Cancel does.
             ::SendMessageW(d.Dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);
             // Handles the posted IDCANCEL so the dialog closes before the callback returns.
             uitest::Pump(0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AllControlsDialog dlg;
        const INT_PTR result = uitest::RunModal(dlg, [&](DialogDriver& d) {
            d.Retype(IDC_NAME, u"thrown away");
            // Cancel runs no exchange, so this out-of-range value raises no box.
            d.Retype(IDC_COUNT, u"900");  // would be refused by OK
            d.Click(IDC_FAST);
            row.close(d);
        });
        EXPECT_EQ(result, IDCANCEL);
        // The members keep the values they had before the dialog opened.
        EXPECT_EQ(dlg.m_name, CString(u"Axis 1"));
        EXPECT_EQ(dlg.m_count, 250);
        EXPECT_EQ(dlg.m_speed, 1);
    }
}

TEST_F(DataExchangeTest, MissingControlFailsTheExchangeInsteadOfCrashing)
{
    class Wrong : public AllControlsDialog {
    protected:
        void DoDataExchange(CDataExchange* pDX) override
        {
            AllControlsDialog::DoDataExchange(pDX);
            // Control 4321 is not in the template, so this exchange cannot find it.
            DDX_Text(pDX, 4321, m_missing);
        }
        CString m_missing;
    };
    Wrong dlg;
    const INT_PTR result = uitest::RunModal(dlg, [&](DialogDriver& d) {
        // Both the explicit exchange and the one OK runs fail, so the dialog stays open and only
        // Cancel ends it.
        EXPECT_FALSE(dlg.UpdateData(TRUE));
        d.Click(IDOK);
        EXPECT_TRUE(dlg.ContinueModal());
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
