// Every dialog of the library in both languages, opened offline and kept as a
// picture for a person to look at; and every dialog's refusal to run without
// its language library.
#include "tools/dialogs/CommMsgDlg.h"
#include "tools/dialogs/CommSetPSheet.h"
#include "tools/dialogs/ConnectBoxDlg.h"
#include "tools/dialogs/KXContInitDlg.h"
#include "tools/dialogs/KXTerminalDlg.h"
#include "tools/dialogs/NetworkParameter.h"
#include "tools/dialogs/UserSpecdNameDlg.h"
#include "tools/tests/DialogTestSupport.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "comm/CommManager.h"

#include "platform/core/Module.h"
#include "platform/core/ResourceModule.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace toolstest;

// Each test runs once per language code. The constructor sets QV_LANG to that code, writes a
// settings file for four ports and initialises the link. Every dialog then receives that link
// without it ever being opened.
class DialogPicturesTest : public ::testing::TestWithParam<const char*> {
protected:
    // m_lang is the first member, so the language variable is set before the settings folder and
    // the link are built.
    DialogPicturesTest() : m_lang("QV_LANG", GetParam())
    {
        WriteCommIni(settings, 4);
        link.Initialize();
    }
    // For example, Name("KXTerminalDlg") under "ja" gives "KXTerminalDlg.ja".
    std::string Name(const char* dialog) const { return std::string(dialog) + "." + GetParam(); }

    ScopedEnv m_lang;
    ScopedSettingsFolder settings;
    // No number is mapped, so dialogs that list ports find none.
    ScopedSerialPorts ports{4, {}};
    ScriptedMessageBox boxes;
    CCommManager link;
};

TEST_P(DialogPicturesTest, CommunicationSettings)
{
    commsettag record;
    link.GetCommSet(&record);
    // The sheet is initialised from the record read back from the link, including this altered
    // field.
    record.nBaudRate = 9;
    CCommSetPSheet sheet;
    ASSERT_TRUE(sheet.Initialize(u"COM3", &record));
    // RunModal is told how to start the sheet and how to find its window, instead of being given a
    // dialog object.
    const INT_PTR result = uitest::RunModal(
        [&] { return sheet.DoModal(); }, [&] { return sheet.GetSafeHwnd(); },
        [&](uitest::DialogDriver& d) {
            KeepPicture(d, Name("CommSetPSheet"));
            // Switching pages inside the script lets the second page be captured in the same modal
            // run.
            sheet.SetActivePage(1);
            KeepPicture(d, Name("CommSetPSheet-page2"));
            d.Click(IDCANCEL);
        });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_P(DialogPicturesTest, Connection)
{
    CConnectBoxDlg dlg;
    dlg.m_pCommManager = &link;
    RunDialog(dlg, [&](uitest::DialogDriver& d) {
        // TCP is chosen first, so the picture shows the address controls enabled.
        d.Click(IDC_CONNECT_TCP);
        KeepPicture(d, Name("ConnectBoxDlg"));
        d.Click(IDCANCEL);
    });
}

TEST_P(DialogPicturesTest, ControllerInitialisation)
{
    CKXContInitDlg dlg;
    dlg.SetCommMan(&link);
    RunDialog(dlg, [&](uitest::DialogDriver& d) {
        KeepPicture(d, Name("KXContInitDlg"));
        d.Click(IDC_INIT_CLOSE);
    });
}

TEST_P(DialogPicturesTest, Terminal)
{
    CKXTerminalDlg dlg;
    dlg.SetCommMan(&link);
    RunDialog(dlg, [&](uitest::DialogDriver& d) {
        KeepPicture(d, Name("KXTerminalDlg"));
        d.Click(IDCANCEL);
    });
}

TEST_P(DialogPicturesTest, UserSpecifiedName)
{
    CString name = u"LINE-3 PRESS";
    CUserSpecdNameDlg dlg(name);
    dlg.SetCommMan(&link);
    dlg.SetNodeNo(1);
    RunDialog(dlg, [&](uitest::DialogDriver& d) {
        KeepPicture(d, Name("UserSpecdNameDlg"));
        d.Click(IDCANCEL);
    });
}

TEST_P(DialogPicturesTest, NetworkParameters)
{
    CString ip = u"c0a80002";
    CString mask = u"ffffff00";
    CString gateway = u"c0a800fe";
    CNetworkParameter dlg(ip, mask, gateway);
    dlg.SetCommMan(&link);
    dlg.SetNodeNo(1);
    RunDialog(dlg, [&](uitest::DialogDriver& d) {
        KeepPicture(d, Name("NetworkParameter"));
        d.Click(IDCANCEL);
    });
}

TEST_P(DialogPicturesTest, WaitMessage)
{
    // The wait window is shown outside any dialog run, so the test loads the language library's
    // resources itself for this scope.
    uitest::ScopedResources resources(u"ZeblLangLib", GetParam());
    ASSERT_TRUE(resources.Loaded());
    // Shown with no parent window; GetCommMessage must return it so the driver can capture it.
    ShowCommMessage(nullptr, IDS_WAIT_SCAN);
    ASSERT_NE(GetCommMessage(), nullptr);
    uitest::DialogDriver d(GetCommMessage()->GetSafeHwnd());
    KeepPicture(d, Name("CommMsgDlg"));
    HideCommMessage();
}

// Every test above runs twice, once in English and once in Japanese.
INSTANTIATE_TEST_SUITE_P(Languages, DialogPicturesTest, ::testing::Values("en", "ja"));

// Each dialog must refuse to start without its library. DoModal must return 0 after exactly one
// message, and the resource handle must be left as it was.
TEST(DialogLanguageTest, WithoutTheLanguageLibraryEveryDialogSaysSoOnceAndReturns0)
{
    ScopedSettingsFolder settings;
    // Points the library name at a file that does not exist, so every load fails.
    ScopedLangLibraryName missing(u"NoSuchLangLib.dll");
    CCommManager link;
    link.Initialize();
    CString a = u"c0a80002", b = u"ffffff00", c = u"c0a800fe", name = u"NAME";
    struct Case {
        const char* name;
        std::function<INT_PTR()> run;
    };
    // Each lambda builds its dialog inside itself, so the dialog is destroyed before the next case
    // starts.
    const Case cases[] = {
        {"connection", [&] { CConnectBoxDlg dlg; dlg.m_pCommManager = &link; return dlg.DoModal(); }},
        {"initialisation", [&] { CKXContInitDlg dlg; dlg.SetCommMan(&link); return dlg.DoModal(); }},
        {"terminal", [&] { CKXTerminalDlg dlg; dlg.SetCommMan(&link); return dlg.DoModal(); }},
        {"network", [&] { CNetworkParameter dlg(a, b, c); dlg.SetCommMan(&link); return dlg.DoModal(); }},
        {"user name", [&] { CUserSpecdNameDlg dlg(name); dlg.SetCommMan(&link); return dlg.DoModal(); }},
    };
    // The handle before any run; each failed start is compared against it.
    const HMODULE before = AfxGetResourceHandle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh box script for each case, so Shown counts only that dialog's messages.
        ScriptedMessageBox boxes;
        boxes.Answer(IDOK, u"Failed to load NoSuchLangLib.dll");
        EXPECT_EQ(c.run(), 0);
        EXPECT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(AfxGetResourceHandle(), before);
    }
    // The strings passed to the constructors by reference are unchanged after the failed runs.
    EXPECT_EQ(a, CString(u"c0a80002"));
    EXPECT_EQ(name, CString(u"NAME"));
}

// A window of the host program, made outside any dialog: what its handler
// finds as the language string each time something reaches it.
class CHostProbe : public CWnd {
public:
    // Values from WM_APP upward are free for an application's own messages.
    static constexpr UINT kAsk = WM_APP + 9;
    // One entry per message handled, in the order of arrival.
    std::vector<CString> seen;

    // A hidden top-level window with no parent; returns false when creation fails.
    bool Create() { return CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 10, 10), nullptr, 0) != FALSE; }

protected:
    LRESULT OnAsk(WPARAM, LPARAM)
    {
        CString language;
        // LoadString reads through whatever resource handle is current when the message is
        // handled, and that is what the test inspects.
        language.LoadString(IDS_LANGUAGE);
        seen.push_back(language);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostProbe, CWnd)
    ON_MESSAGE(kAsk, &CHostProbe::OnAsk)
END_MESSAGE_MAP()

TEST(DialogLanguageTest, TheLanguageLibraryServesTheDialogAloneNeverTheHostsWindows)
{
    // The host module is the Japanese library while the dialog loads English, so each text shows
    // which module was current.
    ScopedSettingsFolder settings;
    ScriptedMessageBox boxes;
    // The host's own module is the Japanese library; the dialog loads the
    // English one, so each text tells whose it is.
    ScopedTestLanguage host("ja");
    ASSERT_TRUE(host.Loaded());
    ScopedEnv english("QV_LANG", "en");
    const HMODULE before = AfxGetResourceHandle();
    CHostProbe window;
    ASSERT_TRUE(window.Create());
    CString rule;
    CString name = u"NAME";
    {
        CUserSpecdNameDlg dlg(name);
        EXPECT_EQ(RunDialog(dlg,
                            [&](uitest::DialogDriver& d) {
                                rule = d.Text(IDC_NAME_RULE);
                                // A notice of the host while the dialog is up: sent, and posted
                                // through the dialog's own loop.
                                window.SendMessage(CHostProbe::kAsk);
                                window.PostMessage(CHostProbe::kAsk);
                                // Waiting pumps messages, so the posted notice is dispatched while
                                // the dialog is still up.
                                uitest::WaitUntil([&] { return window.seen.size() == 2; }, 5000);
                                d.Click(IDCANCEL);
                            }),
                  IDCANCEL);
        EXPECT_EQ(AfxGetResourceHandle(), before) << "the modal run is over: the host's module, dialog or not";
        // A third notice after the modal run, while the dialog object still exists.
        window.SendMessage(CHostProbe::kAsk);
    }
    EXPECT_EQ(AfxGetResourceHandle(), before);
    ASSERT_EQ(window.seen.size(), 3u);
    for (const CString& seen : window.seen) EXPECT_EQ(seen, CString(u"JPN")) << "the host's windows find the host's texts";
    // The expected rule text is read straight from the library file by name, independent of the
    // current resource handle.
    const HMODULE library = LoadLibraryW(kLangLibraryName);
    ASSERT_TRUE(library);
    CString expected;
    const char16_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text and returns
    // its length. The text is copied before FreeLibrary releases the module.
    if (LoadStringW(library, IDS_USER_NAME_RULE, reinterpret_cast<LPWSTR>(&text), 0) > 0) expected = text;
    FreeLibrary(library);
    EXPECT_FALSE(expected.IsEmpty());
    EXPECT_EQ(rule, expected) << "the dialog's own texts come from its library";
}

}  // namespace
