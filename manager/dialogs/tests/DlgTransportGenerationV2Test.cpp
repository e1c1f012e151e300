/*
 * The transport generation dialog runs against an emulated controller at node 1, preset with a
 * name, a robot, a mode, field-bus parameters 80 to 82 and a used point 9. Each test serves the
 * emulator, queues the message-box answers in the order they are expected, and passes RunDialogs
 * one script per dialog in the order they open: the transport tree, the serial node list, then the
 * add-new wizard. After the wizard, the emulated controller shows what was written.
 */
#include "manager/dialogs/DlgTransportGenerationV2.h"
#include "manager/dialogs/tests/TransportTestSupport.h"

#include "controller/LibraryBindings.h"
#include "resources/manager/transport_ids.h"

#include <gtest/gtest.h>

namespace {

using namespace transporttest;

class DlgTransportGenerationV2Test : public ::testing::Test, public TransportFixture {
protected:
    DlgTransportGenerationV2Test()
    {
        emu::ControllerModel& c = emulator.AddController(1, "Q10");
        c.SetControllerName("KX-Q10");
        c.SetRobot("SA6-L05");
        c.SetParameter(20, 2);
        c.SetParameter(80, 2);
        c.SetParameter(81, 17);
        c.SetParameter(82, 3);
        c.SetPoint(9, {1, 4444, 100, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0});
    }
};

TEST_F(DlgTransportGenerationV2Test, NewDataWrittenIntoTheControllerKeepItsFieldBusSettings)
{
    struct Case {
        const char* name;
        const char* interfaceText;
        bool defaultAddresses;
    };
    const Case cases[] = {{"CC-Link", "CC-Link", false}, {"EtherNet/IP", "EtherNet/IP", true}};
    ASSERT_TRUE(Serve()) << emulator.LastError();
    ControllerData expected;
    expected.paramSets.resize(1);
    // The expected data are filled from the database for the same controller and robot, so K12 can
    // be compared with the database's value.
    ASSERT_TRUE(FillControllerDataFromDatabase(expected, u"KX-Q10", u"SA6-L05"));
    // The wizard keeps the database's value of K12 and writes its stroke into K43.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator.Controller(1).SetInterface(c.interfaceText);
        // The values the first case overwrote are set again, so both cases start from the same
        // controller.
        emulator.Controller(1).SetParameter(20, 2);  // the first case wrote the new data's mode
        // K12 is set one above the database's value, so the check below sees whether the write
        // replaced it.
        emulator.Controller(1).SetParameter(12, expected.FirstParamSet()->K(12) + 1);
        emulator.Controller(1).SetPoint(9, {1, 4444, 100, 30, 30, 0, 0, 0, 0, 0, 0, 0, 0});
        boxes.Answer(IDOK, u"Controllers found");
        boxes.Answer(IDOK, u"Write the new data into this controller?");
        // The three boxes come in this order: the scan's list, the question before writing, and
        // the report after the transfer.
        boxes.Answer(IDOK, u"The data were transferred.");
        CDlgTransportGenerationV2 dlg;
        ASSERT_EQ(RunDialogs(dlg, {[&](uitest::DialogDriver& d) {
                                       EXPECT_FALSE(d.Visible(IDC_TRANSPORT_PATH));
                                       ChooseTreeItem(d, IDC_TRANSPORT_TREE, u"COM3");
                                       Picture(d, "transport-generation");
                                       d.Click(IDOK);
                                   },
                                   [](uitest::DialogDriver& d) {
                                       ChooseListRow(d, IDC_SERIAL_NODE_LIST, u"01");
                                       d.Click(IDOK);
                                   },
                                   [&](uitest::DialogDriver& d) {
                                       // The wizard for the connected controller and actuator.
                                       EXPECT_FALSE(d.Enabled(IDC_ADDNEW_NAME));
                                       // Column 2 of the summary list is expected to hold the
                                       // controller name and then the robot name.
                                       const auto summary = ListColumn(d, IDC_ADDNEW_SUMMARY, 2);
                                       ASSERT_GE(summary.size(), 2u);
                                       EXPECT_EQ(summary[0], CString(u"KX-Q10"));
                                       EXPECT_EQ(summary[1], CString(u"SA6-L05"));
                                       Picture(d, "addnew-generation");
                                       d.Click(IDOK);
                                   }}),
                  IDOK);
        const emu::ControllerModel& written = emulator.Controller(1);
        EXPECT_EQ(written.Parameter(12), expected.FirstParamSet()->K(12)) << "the database's value";
        EXPECT_EQ(written.Parameter(80), 2);
        EXPECT_EQ(written.Parameter(81), 17);
        EXPECT_EQ(written.Parameter(82), 3);
        EXPECT_FALSE(written.PointUsed(9)) << "new data have no points";
        // Only the EtherNet/IP case checks comments 9, 8 and 7 for the default address strings.
        if (c.defaultAddresses) {
            EXPECT_EQ(written.Comment(9), "c0a80001");
            EXPECT_EQ(written.Comment(8), "ffffff00");
            EXPECT_EQ(written.Comment(7), "c0a800fe");
        }
    }
    // Every queued answer across both cases was used, so each expected box appeared.
    EXPECT_EQ(boxes.PendingAnswers(), 0u);
}

TEST_F(DlgTransportGenerationV2Test, CancellingTheWizardEndsWithoutAMessageOrAWrite)
{
    ASSERT_TRUE(Serve()) << emulator.LastError();
    boxes.Answer(IDOK, u"Controllers found");
    CDlgTransportGenerationV2 dlg;
    const INT_PTR result = RunDialogs(dlg, {[&](uitest::DialogDriver& d) {
                                                ChooseTreeItem(d, IDC_TRANSPORT_TREE, u"COM3");
                                                d.Click(IDOK);
                                                // The OK click runs the node-list and wizard scripts
                                                // before it returns. The wizard's Cancel leaves this
                                                // first dialog open, and it is then closed with
                                                // Cancel.
                                                ASSERT_TRUE(StillOpen(d));
                                                d.Click(IDCANCEL);
                                            },
                                            [](uitest::DialogDriver& d) {
                                                ChooseListRow(d, IDC_SERIAL_NODE_LIST, u"01");
                                                d.Click(IDOK);
                                            },
                                            [](uitest::DialogDriver& d) { d.Click(IDCANCEL); }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(boxes.Shown().size(), 1u) << "only the scan's list";
    // Point 9 is still used, so nothing was written to the controller.
    EXPECT_TRUE(emulator.Controller(1).PointUsed(9));
}

}  // namespace
