/*
 * Drives the communication settings sheet and EditLinkSettings through scripted modal runs. The
 * tests check what the port page shows, what is stored on OK, and what stays on Cancel or failure.
 * Each test gets English texts, its own settings folder with a communication ini, and message
 * boxes answered from a script. Run and EditWith both hand the script one driver for the sheet and
 * one for its active page. Run reaches the sheet it was given, while EditWith finds the sheet that
 * EditLinkSettings creates as the topmost modal dialog.
 */
#include "tools/dialogs/CommSetPSheet.h"
#include "tools/tests/DialogTestSupport.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "comm/CommManager.h"

#include "platform/core/ResourceModule.h"
#include "tests/support/ui/ModalDialogs.h"

#include <gtest/gtest.h>

namespace {

using namespace toolstest;

class CommSetPSheetTest : public ::testing::Test {
protected:
    // Writes the settings folder's communication ini before any test body runs.
    CommSetPSheetTest() { WriteCommIni(settings, 4); }

    // Runs the sheet on the record; the script works on the port page.
    INT_PTR Run(CCommSetPSheet& sheet, const std::function<void(uitest::DialogDriver&, uitest::DialogDriver&)>& script)
    {
        return uitest::RunModal(
            [&] { return sheet.DoModal(); }, [&] { return sheet.GetSafeHwnd(); },
            [&](uitest::DialogDriver& d) {
                // The active page is looked up once the sheet is up, so the script works on the
                // port page's own controls.
                CPropertyPage* page = sheet.GetActivePage();
                ASSERT_NE(page, nullptr);
                uitest::DialogDriver p(page->GetSafeHwnd());
                script(d, p);
            });
    }

    ScopedEnv english{"QV_LANG", "en"};
    ScopedSettingsFolder settings;
    ScriptedMessageBox boxes;
};

TEST_F(CommSetPSheetTest, OpensOnTheRecordAndStoresTheChoicesOnOk)
{
    commsettag record;
    // The record holds codes, not shown values. The checks below expect baud 9 to show 115200,
    // data bit 0 to show 7, parity 1 Even, stop bit 1 two bits and flow control 0 XON/XOFF.
    record.nBaudRate = 9;
    record.nDataBit = 0;
    record.nParityBit = 1;
    record.nStopBit = 1;
    record.nFlowControl = 0;
    CCommSetPSheet sheet;
    ASSERT_TRUE(sheet.Initialize(u"COM7", &record));
    const INT_PTR result = Run(sheet, [&](uitest::DialogDriver& d, uitest::DialogDriver& p) {
        EXPECT_EQ(sheet.GetActiveIndex(), 0) << "the port page comes first";
        EXPECT_EQ(::GetDlgItem(d.Dialog(), static_cast<int>(ID_APPLY_NOW)), HWND()) << "no Apply button";
        EXPECT_EQ(::GetDlgItem(d.Dialog(), IDHELP), HWND()) << "no Help button";
        CString caption;
        CWnd::FromHandle(d.Dialog())->GetWindowText(caption);
        EXPECT_EQ(caption, CString(u"Communication settings"));
        EXPECT_EQ(p.Text(IDC_PORT_NAME), CString(u"COM7"));
        EXPECT_EQ(p.Text(IDC_PORT_BAUD_RATE), CString(u"115200"));
        EXPECT_EQ(p.Text(IDC_PORT_DATA_BITS), CString(u"7"));
        EXPECT_EQ(p.Text(IDC_PORT_PARITY), CString(u"Even"));
        EXPECT_EQ(p.Text(IDC_PORT_STOP_BITS), CString(u"2"));
        EXPECT_EQ(p.Text(IDC_PORT_FLOW_CONTROL), CString(u"XON/XOFF"));
        // Choosing 9600 and None is expected to store 5 and 2; the flow control entry is chosen by
        // the number 1 and expected back as 1.
        p.ChooseComboEntry(IDC_PORT_BAUD_RATE, u"9600");
        p.ChooseComboEntry(IDC_PORT_PARITY, u"None");
        p.ChooseComboEntry(IDC_PORT_FLOW_CONTROL, 1);
        d.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(record.nBaudRate, 5);
    // Fields the script does not touch keep their codes.
    EXPECT_EQ(record.nDataBit, 0);
    EXPECT_EQ(record.nParityBit, 2);
    EXPECT_EQ(record.nStopBit, 1);
    EXPECT_EQ(record.nFlowControl, 1);
}

TEST_F(CommSetPSheetTest, CancelLeavesTheRecordAsItWas)
{
    commsettag record;
    record.nBaudRate = 3;
    CCommSetPSheet sheet;
    ASSERT_TRUE(sheet.Initialize(u"COM1", &record));
    const INT_PTR result = Run(sheet, [&](uitest::DialogDriver& d, uitest::DialogDriver& p) {
        p.ChooseComboEntry(IDC_PORT_BAUD_RATE, u"230400");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // The 230400 chosen before Cancel must not reach the record.
    EXPECT_EQ(record.nBaudRate, 3);
}

// The sheet EditLinkSettings opens, worked by the script on its port page;
// the result is what EditLinkSettings returned.
bool EditWith(CCommManager* link, const CString& port,
              const std::function<void(uitest::DialogDriver&, uitest::DialogDriver&)>& script)
{
    bool edited = false;
    uitest::RunModal(
        [&] {
            // EditLinkSettings runs as the modal call; its bool is kept aside, and a 0 is returned
            // as the modal result.
            edited = EditLinkSettings(link, port);
            return INT_PTR(0);
        },
        [] { return uitest::TopModalDialog(); },
        [&](uitest::DialogDriver& d) {
            // FromHandlePermanent finds only windows MFC itself attached, so the cast checks that
            // the topmost dialog is the sheet object that EditLinkSettings made.
            auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(d.Dialog()));
            ASSERT_NE(sheet, nullptr);
            ASSERT_NE(sheet->GetActivePage(), nullptr);
            uitest::DialogDriver p(sheet->GetActivePage()->GetSafeHwnd());
            script(d, p);
        });
    return edited;
}

TEST_F(CommSetPSheetTest, EditLinkSettingsHandsTheLinkWhatTheUserConfirmsAndItsFileKeepsIt)
{
    {
        // The link lives in its own block, so it is gone before the ini is read below.
        CCommManager link;
        ASSERT_TRUE(link.Initialize());
        EXPECT_TRUE(EditWith(&link, u"COM2", [](uitest::DialogDriver& d, uitest::DialogDriver& p) {
            EXPECT_EQ(p.Text(IDC_PORT_NAME), CString(u"COM2"));
            p.ChooseComboEntry(IDC_PORT_BAUD_RATE, u"57600");
            p.ChooseComboEntry(IDC_PORT_STOP_BITS, u"2");
            d.Click(IDOK);
        }));
        commsettag record;
        link.GetCommSet(&record);
        // Stop bit code 1 stands for the 2 stop bits chosen, as StopBit=2 in the ini confirms.
        EXPECT_EQ(record.nStopBit, 1) << "2 stop bits";
    }
    const std::string ini = settings.ReadCommIni();
    // The ini keeps the shown values, 57600 and 2, not the record's codes.
    EXPECT_NE(ini.find("BaudRate=57600"), std::string::npos) << ini;
    EXPECT_NE(ini.find("StopBit=2"), std::string::npos) << ini;
}

TEST_F(CommSetPSheetTest, EditLinkSettingsLeavesTheLinkAsItWasWhenNothingIsConfirmed)
{
    CCommManager link;
    ASSERT_TRUE(link.Initialize());
    commsettag before;
    link.GetCommSet(&before);
    EXPECT_FALSE(EditWith(&link, u"COM1", [](uitest::DialogDriver& d, uitest::DialogDriver& p) {
        p.ChooseComboEntry(IDC_PORT_BAUD_RATE, u"230400");
        d.Click(IDCANCEL);
    }));
    {
        // With the language library missing, EditLinkSettings shows exactly one load-failure box
        // and returns false.
        ScopedLangLibraryName missing(u"NoSuchLangLib.dll");
        boxes.Answer(IDOK, u"Failed to load NoSuchLangLib.dll");
        EXPECT_FALSE(EditLinkSettings(&link, u"COM1"));
        EXPECT_EQ(boxes.Shown().size(), 1u);
    }
    EXPECT_FALSE(EditLinkSettings(nullptr, u"COM1")) << "no link, no sheet";
    commsettag after;
    link.GetCommSet(&after);
    // Cancel, the missing library and the null link all leave the link's settings as they were
    // read before.
    EXPECT_EQ(after.nBaudRate, before.nBaudRate);
    EXPECT_EQ(after.nStopBit, before.nStopBit);
    // No modal dialog may be left open after the failed attempts.
    EXPECT_EQ(uitest::TopModalDialog(), HWND());
}

TEST_F(CommSetPSheetTest, WithoutTheLanguageLibraryNothingRunsAndTheRecordStays)
{
    ScopedLangLibraryName missing(u"NoSuchLangLib.dll");
    boxes.Answer(IDOK, u"Failed to load NoSuchLangLib.dll");
    // The resource handle is kept so the test can check that it is restored after the failed
    // Initialize.
    const HMODULE before = AfxGetResourceHandle();
    commsettag record;
    record.nBaudRate = 4;
    {
        CCommSetPSheet sheet;
        EXPECT_FALSE(sheet.Initialize(u"COM1", &record));
        // A failed Initialize adds no pages and leaves the record alone.
        EXPECT_EQ(sheet.GetPageCount(), 0);
    }
    EXPECT_EQ(record.nBaudRate, 4);
    EXPECT_EQ(AfxGetResourceHandle(), before);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

}  // namespace
