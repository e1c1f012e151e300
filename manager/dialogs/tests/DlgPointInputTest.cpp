// The point input dialog as a person fills it in: values checked and
// converted however they leave their edit (Enter included), stepping through
// the points with the question about changes, and the diagram's markers.
#include "manager/dialogs/tests/CtrlDialogTestSupport.h"

#include "manager/dialogs/DlgPointInput.h"

#include "resources/manager/ctrldlgs_ids.h"
#include "tests/support/ui/ModalDialogs.h"
#include "platform/ui/Edit.h"

#include "platform/ui/Button.h"

namespace {

using namespace ctrltest;

// The fixture holds one parameter set and point 3 with raw values. Run builds a field table from
// the first parameter set, runs the dialog modally on the chosen point, and records m_nStored.
class DlgPointInputTest : public ::testing::Test {
protected:
    DlgPointInputTest()
    {
        data.typeText = u"LA";
        data.paramSets.resize(1);
        // The fields of a controller with two position decimals and speeds in
        // mm/s (maximum and default 100.00), as the point-table grid gives them.
        data.paramSets[0].K(44) = 10000;
        data.paramSets[0].K(71) = 1;
        data.paramSets[0].K(72) = 2;
        data.paramSets[0].K(76) = 1;
        data.paramSets[0].K(78) = 2;
        PointRecord p;
        // Point number 3 sits at index 2, so points is indexed by number minus one.
        p.number = 3;
        p.m = 1;
        // With two decimals, the raw 10000 shows as "100.00".
        p.p = 10000;
        p.s = 5000;
        p.ac = 30;
        p.dc = 100;
        data.points[2] = p;
    }
    INT_PTR Run(int point, const std::function<void(uitest::DialogDriver&)>& script)
    {
        // The table lives on Run's stack, so the dialog's pointer to it is only valid while
        // RunModal runs.
        const PointFields table(data.FirstParamSet());
        CDlgPointInput dlg;
        dlg.m_nPoint = point;
        dlg.m_pData = &data;
        dlg.m_pFieldTable = &table;
        const INT_PTR result = uitest::RunModal(dlg, script);
        stored = dlg.m_nStored;
        return result;
    }

    uitest::ScopedResources english{u"resource", "en"};
    ScriptedMessageBox boxes;
    ControllerData data;
    int stored = 0;
};

TEST_F(DlgPointInputTest, AValueConfirmedWithEnterIsStoredInItsCanonicalForm)
{
    const INT_PTR result = Run(3, [&](uitest::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_PI_P), CString(u"100.00"));
        d.Retype(IDC_PI_P, u"12.5");
        // Enter confirms without the field losing the focus, yet the value must still be converted
        // before storing.
        d.Key(Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(data.points[2].p, 1250) << "12.5 with two decimals is 1250, never 125";
    // S was not touched and keeps its raw 5000.
    EXPECT_EQ(data.points[2].s, 5000);
}

TEST_F(DlgPointInputTest, EveryFieldIsCheckedWhenItIsLeft)
{
    // The cases run in order on one open dialog. A rejected value falls back to what the field
    // held: "1.234" restores 100.00, and "-5" in DC restores the stored 100.
    const struct {
        int id;
        const char16_t* typed;
        const char16_t* shown;
    } cases[] = {
        {IDC_PI_P, u"1.234", u"100.00"},    // more decimals than the field has
        {IDC_PI_DC, u"-5", u"100"},         // a minus sign in a whole-number field
        {IDC_PI_S, u"-5", u"0.01"},         // a decimal field takes it, held to the minimum
        {IDC_PI_S, u"99999", u"100.00"},    // above the maximum
        {IDC_PI_P, u"-2.5", u"-2.50"},      // signed field
        {IDC_PI_DC, u"0", u"1"},            // below the minimum
        {IDC_PI_T, u"abc", u"0"},
    };
    Run(3, [&](uitest::DialogDriver& d) {
        for (const auto& c : cases) {
            SCOPED_TRACE(CString(c.typed).ToUtf8());
            d.Retype(c.id, c.typed);
            // Moving the focus to ZL is what makes the left field be checked.
            CWnd::FromHandle(d.Item(IDC_PI_ZL))->SetFocus();
            uitest::Pump(0);
            EXPECT_EQ(d.Text(c.id), CString(c.shown));
        }
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(stored, 0) << "Cancel stores nothing";
    // Cancel leaves the raw 10000 even though the field last showed -2.50.
    EXPECT_EQ(data.points[2].p, 10000);
}

// A marker opens the field in a dialog of its own: what is confirmed there
// comes back into the field, marked as typed, and is checked at once; Cancel
// leaves the field as it was and checks nothing.
TEST_F(DlgPointInputTest, AMarkerEditsItsFieldInADialogOfItsOwn)
{
    // detail wraps a script as one driver step, which picks out the detail dialog by its having an
    // IDC_PD_VALUE control.
    auto detail = [](std::function<void(uitest::DialogDriver&)> script) {
        return std::vector<uitest::ModalDialogDriver::Step>{
            {[](HWND open) { return ::GetDlgItem(open, IDC_PD_VALUE) != HWND(); }, std::move(script)}};
    };
    Run(3, [&](uitest::DialogDriver& d) {
        auto* p = static_cast<CEdit*>(CWnd::FromHandle(d.Item(IDC_PI_P)));
        {
            bool seen = false;
            // Each block holds one modal driver for exactly one marker click.
            uitest::ModalDialogDriver driver(detail([&](uitest::DialogDriver& box) {
                EXPECT_EQ(box.Text(IDC_PD_VALUE), CString(u"100.00")) << "the field's text";
                EXPECT_FALSE(box.Text(IDC_PD_LABEL).IsEmpty());
                EXPECT_EQ(static_cast<CEdit*>(CWnd::FromHandle(box.Item(IDC_PD_VALUE)))->GetLimitText(), p->GetLimitText())
                    << "no more characters than the field takes";
                box.Retype(IDC_PD_VALUE, u"7.5");
                box.Click(IDOK);
                seen = true;
            }));
            d.Click(IDC_PI_MARKER_P);
            EXPECT_TRUE(seen);
        }
        EXPECT_EQ(d.Text(IDC_PI_P), CString(u"7.50")) << "checked and shown in its canonical form at once";
        // The modify flag is cleared so the Cancel round can show that the marker leaves it clear.
        p->SetModify(FALSE);
        {
            uitest::ModalDialogDriver driver(detail([&](uitest::DialogDriver& box) {
                box.Retype(IDC_PD_VALUE, u"abc");
                box.Click(IDCANCEL);
            }));
            d.Click(IDC_PI_MARKER_P);
        }
        EXPECT_EQ(d.Text(IDC_PI_P), CString(u"7.50")) << "Cancel leaves the field";
        EXPECT_FALSE(p->GetModify());
        EXPECT_TRUE(boxes.Shown().empty()) << "and checks nothing";
        {
            uitest::ModalDialogDriver driver(detail([&](uitest::DialogDriver& box) {
                box.Retype(IDC_PD_VALUE, u"5");
                box.Click(IDOK);
            }));
            d.Click(IDC_PI_MARKER_P);
        }
        EXPECT_EQ(d.Text(IDC_PI_P), CString(u"5.00"));
        d.Click(IDOK);
    });
    EXPECT_EQ(stored, 1);
    // "5" is shown as 5.00 and stored with two decimals as 500.
    EXPECT_EQ(data.points[2].p, 500);
}

TEST_F(DlgPointInputTest, SteppingWrapsAndAsksAboutChanges)
{
    Run(1, [&](uitest::DialogDriver& d) {
        // Point 1 wraps backwards to 255.
        EXPECT_EQ(d.Text(IDC_PI_PREVIOUS), CString(u"<< Point 255"));
        EXPECT_EQ(d.Text(IDC_PI_NEXT), CString(u"Point 2 >>"));
        EXPECT_EQ(d.Text(IDC_PI_S), CString(u"100.00")) << "an empty slot opens with the defaults";
        d.Click(IDC_PI_PREVIOUS);
        EXPECT_EQ(d.Text(IDC_PI_NEXT), CString(u"Point 1 >>"));
        // From 255, three Next clicks pass points 1 and 2 and land on 3.
        d.Click(IDC_PI_NEXT);
        d.Click(IDC_PI_NEXT);
        d.Click(IDC_PI_NEXT);  // point 3
        EXPECT_EQ(d.Text(IDC_PI_P), CString(u"100.00"));

        d.Retype(IDC_PI_P, u"7");
        // Cancel on the question keeps the dialog on point 3 with the edit intact.
        boxes.Answer(IDCANCEL, u"Keep the changes");
        d.Click(IDC_PI_NEXT);
        EXPECT_EQ(d.Text(IDC_PI_P), CString(u"7.00")) << "Cancel stays with the edits";
        // No moves on to point 4 and drops the edit, so the next button reads "Point 5 >>".
        boxes.Answer(IDNO, u"Keep the changes");
        d.Click(IDC_PI_NEXT);
        EXPECT_EQ(d.Text(IDC_PI_NEXT), CString(u"Point 5 >>"));
        d.Click(IDC_PI_PREVIOUS);
        EXPECT_EQ(d.Text(IDC_PI_P), CString(u"100.00")) << "No forgot the change";
        d.Retype(IDC_PI_P, u"8.25");
        // Yes stores 8.25 before moving to point 2. The final Cancel does not undo that store, so
        // stored is 1 and p is 825.
        boxes.Answer(IDYES, u"Keep the changes");
        d.Click(IDC_PI_PREVIOUS);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(data.points[2].p, 825);
}

TEST_F(DlgPointInputTest, MarkersSitWhereTheTypeSaysAndPaintingLeavesTheFocusAlone)
{
    // The marker x values are eighths of the time axis: type 1 puts P at 8 and type 4 at 2,
    // matching the shares 1.0 and 0.25 below. Index 8 is J and index 3 is DC.
    EXPECT_EQ(DiagramMarkersOf(1)[0].x, 8);
    EXPECT_EQ(DiagramMarkersOf(4)[0].x, 2);
    EXPECT_TRUE(DiagramMarkersOf(3)[8].visible) << "J shows for push moves";
    EXPECT_FALSE(DiagramMarkersOf(3)[3].visible) << "and DC does not";
    Run(3, [&](uitest::DialogDriver& d) {
        const auto centreX = [&](int id) {
            CRect r;
            ::GetWindowRect(d.Item(id), &r);
            return r.CenterPoint().x;
        };
        CRect picture;
        ::GetWindowRect(d.Item(IDC_PI_PICTURE), &picture);
        const struct {
            int type;
            double pAt;  // share of the time axis
        } cases[] = {{1, 1.0}, {5, 1.0}, {7, 1.0}, {2, 0.5}, {3, 0.5}, {6, 0.5}, {8, 0.5}, {4, 0.25}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.type);
            d.ChooseComboEntry(IDC_PI_TYPE, c.type - 1);
            // d8 is the picture width less 60, rounded down to a multiple of 8. For example, a
            // width of 303 gives 243, which rounds down to 240. The marker centre is expected
            // within 2 px of left + 20 plus the share times d8.
            const int d8 = (picture.Width() - 60) / 8 * 8;
            EXPECT_NEAR(centreX(IDC_PI_MARKER_P), picture.left + 20 + c.pAt * d8, 2);
            EXPECT_EQ(d.Visible(IDC_PI_MARKER_J), c.type == 3 || c.type == 4);
        }
        // Entry 6 is type 7. Five repaints with the focus on S must not move the focus.
        d.ChooseComboEntry(IDC_PI_TYPE, 6);
        CWnd::FromHandle(d.Item(IDC_PI_S))->SetFocus();
        for (int i = 0; i < 5; ++i) {
            CWnd::FromHandle(d.Dialog())->Invalidate();
            uitest::Pump(20);
        }
        EXPECT_EQ(d.Focus(), IDC_PI_S);
        KeepPicture(d.Dialog(), "DlgPointInput.en");
        d.Click(IDCANCEL);
    });
}

TEST_F(DlgPointInputTest, PictureInJapanese)
{
    uitest::ScopedResources japanese(u"resource", "ja");
    Run(3, [&](uitest::DialogDriver& d) {
        // Entry 3 selects type 4.
        d.ChooseComboEntry(IDC_PI_TYPE, 3);
        KeepPicture(d.Dialog(), "DlgPointInput.ja");
        d.Click(IDCANCEL);
    });
}

}  // namespace
