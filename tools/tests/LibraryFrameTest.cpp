/*
 * Exercises the library's frame services one by one: the language-library swap and its search
 * rules, the module's own file name and version record, window placements kept in a profile file,
 * the bounded message pump, and resuming a thread that was suspended several times. Swap tests
 * check AfxGetResourceHandle before, inside and after each scope, so a swap never changes the
 * process's resource module on its own. Scripted message boxes both answer and count the reports a
 * failing load shows. The placement and pump tests use local record and window types that make
 * each side effect observable.
 */
#include "tools/FileVersionReader.h"
#include "tools/PlacementFile.h"
#include "tools/ToolsLibrary.h"
#include "tools/link/MessagePump.h"
#include "tools/tests/ToolsTestSupport.h"

#include "tests/support/ScriptedMessageBox.h"

#include "platform/core/Module.h"
#include "platform/core/Paths.h"
#include "platform/core/Profile.h"
#include "platform/core/ResourceModule.h"
#include "platform/core/Thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace toolstest;

TEST(LangLibraryTest, AMissingLibraryIsReportedOnceAndNothingIsSwapped)
{
    // With the library name swapped for one that does not exist, Load fails, IsLoaded stays false
    // and the resource handle is the same before, inside and after the swap; the box count then
    // shows the failure is reported once, not once per call.
    ScopedLangLibraryName missing(u"NoSuchLangLib.dll");
    ScriptedMessageBox boxes;
    boxes.Answer(IDOK, u"Failed to load NoSuchLangLib.dll");
    const HMODULE before = AfxGetResourceHandle();
    {
        CLangLibrarySwap swap;
        EXPECT_FALSE(swap.Load());
        EXPECT_FALSE(swap.IsLoaded());
        EXPECT_EQ(AfxGetResourceHandle(), before);
    }
    EXPECT_EQ(AfxGetResourceHandle(), before);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST(LangLibraryTest, TheLibraryServesItsOwnScopeOnlyAndIsFreedWithTheSwap)
{
    ScriptedMessageBox boxes;
    ScopedEnv english("QV_LANG", "en");
    const HMODULE before = AfxGetResourceHandle();
    HMODULE loaded;
    {
        // The library's string is visible only through a ResourceScope on the returned module;
        // outside that scope the host's handle is unchanged, so code running without a scope never
        // sees these texts.
        CLangLibrarySwap swap(u"toolstest-lang.dll");
        ASSERT_TRUE(swap.Load());
        ASSERT_TRUE(swap.Load()) << "a second load keeps the first";
        loaded = swap.GetModule();
        EXPECT_EQ(AfxGetResourceHandle(), before) << "the host's resources stay the process's";
        {
            const platform::ResourceScope scope(loaded);
            CString language;
            ASSERT_TRUE(language.LoadString(10000));
            EXPECT_EQ(language, CString(u"ENG"));
        }
        EXPECT_EQ(AfxGetResourceHandle(), before);
    }
    EXPECT_EQ(AfxGetResourceHandle(), before);
    // FreeLibrary failing on the saved handle is the proof that the swap's destructor released the
    // module; a second load that kept its own reference would leave this call succeeding.
    EXPECT_FALSE(FreeLibrary(loaded)) << "the library was freed with the swap";
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(LangLibraryTest, OnlyTheProgramFolderIsSearched)
{
    ScriptedMessageBox boxes;
    boxes.Answer(IDOK, u"Failed to load ../toolstest-lang.dll");
    // A relative path that leaves the program folder must fail with a report, even though a file
    // of that name exists one level up.
    EXPECT_FALSE(LoadLangLibrary(u"../toolstest-lang.dll"));
}

TEST(LibraryModuleTest, TheLibraryKnowsItsOwnFileAndVersion)
{
    const HMODULE module = GetLibraryModule();
    ASSERT_TRUE(module);
    char16_t path[1024] = {};
    ASSERT_GT(GetModuleFileNameW(module, path, 1024), 0u);
    EXPECT_EQ(platform::FileNameOf(path), CString(u"libSorvadelLib.so"));

    CFileVersionReader reader;
    ASSERT_TRUE(reader.Read(path));
    EXPECT_EQ(reader.GetProductName(), CString(u"SorvadelLib"));
    EXPECT_EQ(reader.GetCompanyName(), CString(u"Velbrook"));
    EXPECT_EQ(reader.GetProductVersion(), CString(u"1.0.0"));
    EXPECT_EQ(reader.GetFileVersion(), CString(u"1.0.0.0"));
    EXPECT_EQ(reader.GetInternalName(), CString(u"SorvadelLib"));
    EXPECT_EQ(reader.GetOriginalFileName(), CString(u"libSorvadelLib.so"));
    EXPECT_FALSE(reader.GetLegalCopyright().IsEmpty());
    EXPECT_TRUE(reader.GetSpecialBuild().IsEmpty()) << "a key the record lacks is empty";

    // Only kComments is checked after the three SetEntry calls; the failed Read that follows must
    // then clear every entry, the hand-set comment included.
    reader.SetEntry(13, u"ignored");
    reader.SetEntry(0, u"ignored");
    reader.SetEntry(CFileVersionReader::kComments, u"set");
    EXPECT_EQ(reader.GetComments(), CString(u"set"));
    EXPECT_FALSE(reader.Read(u"/no/such/file"));
    EXPECT_TRUE(reader.GetProductName().IsEmpty()) << "a failed read leaves every entry empty";
    EXPECT_TRUE(reader.GetComments().IsEmpty());
}

// A placement record with the fields of the system's.
struct TestPlacement {
    // Non-zero defaults make the read's effect visible: after ReadPlacementRecord flags is 0,
    // showCmd is 0 for a record that was not zoomed, and both points hold 1, although the points
    // start unset here.
    UINT flags = 7;
    UINT showCmd = 1;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

TEST(WindowPlacementTest, PlacementsGoToTheirSectionAndComeBack)
{
    ScopedSettingsFolder settings;
    const CString file = CString::FromUtf8(settings.Path()) + u"/placement.ini";

    RECT kept{1, 2, 3, 4};
    // No section of that name exists yet, so every key is missing and the rectangle must keep all
    // four values.
    ReadPlacementRect(kept, u"NONE", file);
    EXPECT_EQ(kept, (RECT{1, 2, 3, 4})) << "missing keys keep the current values";

    TestPlacement zoomed;
    zoomed.showCmd = kShowMaximized;
    zoomed.rcNormalPosition = RECT{10, 20, 300, 400};
    // Only the zoomed state and the normal rectangle are checked in the file; the ZOOMED key is 1
    // for the kShowMaximized record and 0 for the one left at showCmd 1.
    WritePlacementRecord(zoomed, u"WINDOW A", file);
    TestPlacement normal;
    normal.rcNormalPosition = RECT{-5, 6, 70, 80};
    WritePlacementRecord(normal, u"WINDOW B", file);
    EXPECT_EQ(platform::ReadPrivateProfileString(u"WINDOW A", u"ZOOMED", u"", file), CString(u"1"));
    EXPECT_EQ(platform::ReadPrivateProfileString(u"WINDOW B", u"ZOOMED", u"", file), CString(u"0"));

    TestPlacement a;
    ReadPlacementRecord(a, u"WINDOW A", file);
    EXPECT_EQ(a.showCmd, kShowMaximized) << "restored maximised over its normal rectangle";
    EXPECT_EQ(a.rcNormalPosition, (RECT{10, 20, 300, 400}));
    EXPECT_EQ(a.flags, 0u);
    EXPECT_EQ(a.ptMinPosition.x, 1);
    EXPECT_EQ(a.ptMaxPosition.y, 1);
    TestPlacement b;
    ReadPlacementRecord(b, u"WINDOW B", file);
    EXPECT_EQ(b.showCmd, 0u);
    EXPECT_EQ(b.rcNormalPosition, (RECT{-5, 6, 70, 80}));
}

// Counts the messages it gets; a handler may post itself again.
class CountingWindow : public CWnd {
public:
    // A private message in the WM_APP range, so no system message is ever counted by mistake.
    static constexpr UINT kTick = WM_APP + 1;
    CountingWindow() { CreateEx(0, AfxRegisterWndClass(0), u"", 0, RECT{}, nullptr, 0); }
    ~CountingWindow() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kTick) return CWnd::WindowProc(message, wParam, lParam);
        ++count;
        if (repost) PostMessageW(m_hWnd, kTick, 0, 0);
        return 0;
    }
    int count = 0;
    bool repost = false;
};

TEST(MessagePumpTest, PumpsWaitingMessagesWithinTheirBound)
{
    CountingWindow window;
    PumpAllMessages();
    PumpMessages(3);
    EXPECT_EQ(window.count, 0) << "nothing waits: nothing happens";

    // Four ticks wait: PumpMessages(0) handles one (count 1), PumpMessages(2) two more (count 3),
    // and PumpAllMessages the last (count 4).
    for (int i = 0; i < 4; ++i) PostMessageW(window.m_hWnd, CountingWindow::kTick, 0, 0);
    PumpMessages(0);
    EXPECT_EQ(window.count, 1) << "a count of 0 still pumps one";
    PumpMessages(2);
    EXPECT_EQ(window.count, 3);
    PumpAllMessages();
    EXPECT_EQ(window.count, 4);

    // With repost set, each handled tick posts a new one; PumpAllMessages must still return after
    // one tick, so it handles only what was waiting when it started.
    window.repost = true;
    PostMessageW(window.m_hWnd, CountingWindow::kTick, 0, 0);
    PumpAllMessages();
    EXPECT_EQ(window.count, 5) << "a handler that posts again does not keep the pump running";
    window.repost = false;
    // Drains the tick left by the last repost before the window is destroyed.
    PumpAllMessages();
}

TEST(ResumeFullyTest, ResumesAThreadSuspendedSeveralTimes)
{
    std::atomic<bool> ran{false};
    // Created suspended, then suspended twice more, the thread's suspend count is 3; one
    // ResumeThread would leave it at 2 and the wait below would time out.
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            static_cast<std::atomic<bool>*>(p)->store(true);
            return 0;
        },
        &ran, CREATE_SUSPENDED, nullptr);
    ASSERT_TRUE(thread);
    SuspendThread(thread);
    SuspendThread(thread);
    ResumeFully(thread);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(ran);
    ResumeFully(thread);  // an ended thread: nothing, no endless loop
    CloseHandle(thread);
}

}  // namespace
