/*
 * Tests the registry of open windows and the opening flow built on it. COpenWindowRegistry holds
 * entries that pair a frame with a kind plus a file name, COM port or TCP address. It answers
 * lookups, connection lists and default names. OpenPendingWindow consults it first and activates a
 * window that already shows the request; otherwise it asks an IWindowOpener to create one and
 * enters it only when that succeeds. FakeOpener logs each call to the opener so the order of steps
 * can be compared, and the last tests check file-path rules, window names and different spellings
 * of one file.
 */
#include "manager/app/FilePathRules.h"
#include "manager/app/OpenWindowRegistry.h"
#include "manager/app/PendingOpen.h"
#include "resources/manager/resource_ids.h"

#include "AppFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>


namespace {

// The windows are never touched: any distinct address stands for one.
alignas(16) char g_frames[8][16];
// Frame(i) is the address of the i-th 16-byte slot, so indices 0 to 7 give eight distinct pointers
// that FakeOpener can turn back into indices.
CWnd* Frame(int i) { return reinterpret_cast<CWnd*>(g_frames[i]); }

// Builds an entry or a lookup key. Only the field matching the kind matters in these tests: name
// for offline, port for serial, address for TCP.
OpenWindowEntry Entry(std::int16_t kind, CWnd* frame, const char16_t* name = u"", int port = 0, DWORD address = 0)
{
    OpenWindowEntry e;
    e.kind = kind;
    e.frame = frame;
    e.name = name;
    e.comPort = static_cast<std::int16_t>(port);
    e.address = address;
    return e;
}

class Registry : public testing::Test {
protected:
    appfx::ManagerModule m_module{"en"};
    COpenWindowRegistry m_registry;

    // Six windows, in this order: an offline file (0), serial port 3 (1), two unnamed offline
    // windows (2 and 3), a TCP address (4) and serial port 1 (5). Later expectations, such as port
    // order and default names, depend on this order and these counts.
    void SetUp() override
    {
        m_registry.Add(Entry(kOpenWindowOffline, Frame(0), u"/data/line1.yvekd"));
        m_registry.Add(Entry(kOpenWindowSerial, Frame(1), u"", 3));
        m_registry.Add(Entry(kOpenWindowOffline, Frame(2)));
        m_registry.Add(Entry(kOpenWindowOffline, Frame(3)));
        m_registry.Add(Entry(kOpenWindowTcp, Frame(4), u"", 0, 0xC0A80002));
        m_registry.Add(Entry(kOpenWindowSerial, Frame(5), u"", 1));
    }
};

TEST_F(Registry, FindsByTheWholeKeyOnly)
{
    struct Row {
        const char* name;
        OpenWindowEntry key;
        CWnd* found;
    };
    // Names are compared with letter case, and a port or address counts only within its own kind.
    // An empty-name key finds the first unnamed offline window, Frame(2), not Frame(3).
    const Row rows[] = {
        {"same file", Entry(kOpenWindowOffline, nullptr, u"/data/line1.yvekd"), Frame(0)},
        {"same file in other letter case", Entry(kOpenWindowOffline, nullptr, u"/data/LINE1.yvekd"), nullptr},
        {"new data never match by name", Entry(kOpenWindowOffline, nullptr, u""), Frame(2)},
        {"same port", Entry(kOpenWindowSerial, nullptr, u"", 1), Frame(5)},
        {"port of another kind", Entry(kOpenWindowTcp, nullptr, u"", 3), nullptr},
        {"free port", Entry(kOpenWindowSerial, nullptr, u"", 2), nullptr},
        {"same address", Entry(kOpenWindowTcp, nullptr, u"", 0, 0xC0A80002), Frame(4)},
        {"kind none", Entry(kOpenWindowNone, nullptr), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_registry.Find(row.key), row.found);
    }
}

TEST_F(Registry, ConnectionsOfAWindowAndOfAll)
{
    // A window that is not serial, a null frame and a frame never added all give port 0.
    EXPECT_EQ(m_registry.GetComPortOfWindow(Frame(1)), 3);
    EXPECT_EQ(m_registry.GetComPortOfWindow(Frame(0)), 0);
    EXPECT_EQ(m_registry.GetComPortOfWindow(nullptr), 0);
    EXPECT_EQ(m_registry.GetComPortOfWindow(Frame(7)), 0);
    EXPECT_EQ(m_registry.GetAddressOfWindow(Frame(4)), 0xC0A80002u);
    std::vector<int> ports;
    ASSERT_TRUE(m_registry.GetOpenComPorts(ports));
    // Ports come back in registry order, not sorted.
    EXPECT_EQ(ports, (std::vector<int>{3, 1}));
    std::vector<DWORD> addresses;
    ASSERT_TRUE(m_registry.GetOpenTcpAddresses(addresses));
    EXPECT_EQ(addresses, std::vector<DWORD>{0xC0A80002});

    // With no connected windows both list calls return false and leave the caller's vector as it
    // was.
    COpenWindowRegistry offlineOnly;
    offlineOnly.Add(Entry(kOpenWindowOffline, Frame(0)));
    std::vector<int> untouched{42};
    EXPECT_FALSE(offlineOnly.GetOpenComPorts(untouched));
    EXPECT_EQ(untouched, std::vector<int>{42});
    std::vector<DWORD> untouchedAddresses{7};
    EXPECT_FALSE(offlineOnly.GetOpenTcpAddresses(untouchedAddresses));
    EXPECT_EQ(untouchedAddresses, std::vector<DWORD>{7});
}

// The names the windows show, as a frame would tell them.
using ShownNames = std::map<CWnd*, CString>;
// The returned function holds a reference to shown, so the map must outlive every call made
// through it; the tests keep it as a local for that reason.
std::function<CString(CWnd*)> NamesShown(const ShownNames& shown)
{
    return [&shown](CWnd* frame) {
        const auto it = shown.find(frame);
        return it == shown.end() ? CString() : it->second;
    };
}

TEST_F(Registry, DefaultNamesCountTheWindowsOfTheirKind)
{
    const ShownNames shown;
    const auto nameOf = NamesShown(shown);
    // The default is the count of open windows of that kind plus one: three offline give NewData4,
    // two serial give Online3 and one TCP gives Online2. Serial and TCP share the Online prefix
    // but are counted apart. A kind with no default name gives an empty text.
    EXPECT_EQ(m_registry.MakeNewWindowName(kOpenWindowOffline, nameOf), u"NewData4");
    EXPECT_EQ(m_registry.MakeNewWindowName(kOpenWindowSerial, nameOf), u"Online3");
    EXPECT_EQ(m_registry.MakeNewWindowName(kOpenWindowTcp, nameOf), u"Online2");
    EXPECT_EQ(m_registry.MakeNewWindowName(kOpenWindowNone, nameOf), u"");
    EXPECT_EQ(m_registry.MakeNewWindowName(7, nameOf), u"");
    // Removing one offline window lowers the count, so the next default drops to NewData3.
    m_registry.Remove(Frame(2));
    EXPECT_EQ(m_registry.MakeNewWindowName(kOpenWindowOffline, nameOf), u"NewData3");
}

TEST_F(Registry, ANewDefaultNameNeverRepeatsAnOpenWindowsName)
{
    // NewData1 and NewData2 were opened, NewData1 was closed: counting alone
    // would hand out NewData2 a second time.
    COpenWindowRegistry registry;
    registry.Add(Entry(kOpenWindowOffline, Frame(1)));
    ShownNames shown{{Frame(1), u"NewData2"}};
    // One offline window makes NewData2 by count, but Frame(1) shows that name, so the next number
    // is taken.
    EXPECT_EQ(registry.MakeNewWindowName(kOpenWindowOffline, NamesShown(shown)), u"NewData3");

    // Online windows: "Online2" and "Online3" are both shown by open windows.
    registry.Add(Entry(kOpenWindowSerial, Frame(2), u"", 4));
    registry.Add(Entry(kOpenWindowSerial, Frame(3), u"", 5));
    shown[Frame(2)] = u"Online3";
    shown[Frame(3)] = u"Online4";
    // Two serial windows give Online3, which is shown, then Online4, also shown, so the result is
    // Online5.
    EXPECT_EQ(registry.MakeNewWindowName(kOpenWindowSerial, NamesShown(shown)), u"Online5");
    // A window of another kind that took the name blocks it as well.
    shown[Frame(1)] = u"Online5";
    EXPECT_EQ(registry.MakeNewWindowName(kOpenWindowSerial, NamesShown(shown)), u"Online6");
    // Without a way to ask the windows, the count alone.
    EXPECT_EQ(registry.MakeNewWindowName(kOpenWindowSerial, nullptr), u"Online3");
}

TEST_F(Registry, RemoveAndRenameTouchTheFirstEntryOfTheFrame)
{
    // Removing a null or unknown frame changes nothing.
    m_registry.Remove(nullptr);
    m_registry.Remove(Frame(7));
    EXPECT_EQ(m_registry.Count(), 6);
    m_registry.Remove(Frame(1));
    EXPECT_EQ(m_registry.Count(), 5);
    EXPECT_EQ(m_registry.Find(Entry(kOpenWindowSerial, nullptr, u"", 3)), nullptr);

    // Rename refuses a null frame, an empty name and a window kind that has no file.
    EXPECT_FALSE(m_registry.Rename(nullptr, u"/x.yvekd"));
    EXPECT_FALSE(m_registry.Rename(Frame(2), u""));
    EXPECT_FALSE(m_registry.Rename(Frame(5), u"/x.yvekd"));  // a serial window has no file
    ASSERT_TRUE(m_registry.Rename(Frame(2), u"/data/saved.yvekd"));
    EXPECT_EQ(m_registry.Find(Entry(kOpenWindowOffline, nullptr, u"/data/saved.yvekd")), Frame(2));
    // The other new-data window still has no name.
    EXPECT_EQ(m_registry.Find(Entry(kOpenWindowOffline, nullptr, u"")), Frame(3));
}

TEST_F(Registry, ControllerNamesShownByTheWindows)
{
    const std::map<CWnd*, CString> shown = {{Frame(0), u"Press 1"}, {Frame(1), u"Press 2"}};
    const auto nameOf = [&](CWnd* frame) {
        const auto it = shown.find(frame);
        return it == shown.end() ? CString() : it->second;
    };
    // Names match with letter case, and without a callback to ask the windows no name counts as
    // open.
    EXPECT_TRUE(m_registry.IsControllerNameOpen(u"Press 2", nameOf));
    EXPECT_FALSE(m_registry.IsControllerNameOpen(u"press 2", nameOf));
    EXPECT_FALSE(m_registry.IsControllerNameOpen(u"Press 3", nameOf));
    EXPECT_FALSE(m_registry.IsControllerNameOpen(u"Press 2", nullptr));
}

// Windows that open (or fail to) as told, and a log of what was done.
class FakeOpener final : public IWindowOpener {
public:
    // canOpen answers the window-limit check, opens is stored as the request's result, and next is
    // the frame every CreateWindow hands back.
    bool canOpen = true;
    bool opens = true;
    CWnd* next = nullptr;
    std::vector<std::string> log;
    std::vector<PendingOpenRequest> built;

    bool CanOpenAnotherWindow() override { return canOpen; }
    void ShowMessage(UINT id) override { log.push_back("message " + std::to_string(id)); }
    void Activate(CWnd* frame) override { log.push_back("activate " + std::to_string(Index(frame))); }
    // Stands in for window creation: the request gets the prepared frame and result, and a copy is
    // kept in built so tests can see what the opener was given.
    void CreateWindow(PendingOpenRequest& request, bool fromFile) override
    {
        log.push_back(fromFile ? "open file" : "new document");
        request.entry.frame = next;
        request.opened = opens;
        built.push_back(request);
    }
    void CloseFrame(CWnd* frame) override { log.push_back("close " + std::to_string(Index(frame))); }

private:
    // Turns a frame pointer back into its g_frames slot by dividing the byte distance by the
    // 16-byte slot size.
    static long Index(CWnd* frame) { return (reinterpret_cast<char*>(frame) - g_frames[0]) / 16; }
};

TEST_F(Registry, OpeningActivatesAWindowThatShowsTheSameThing)
{
    struct Row {
        const char* name;
        PendingOpenRequest request;
        bool fromFile;
        OpenOutcome outcome;
        std::vector<std::string> log;
    };
    // A file or port that is already open only activates its window. Anything else is created, and
    // the new Frame(6) is activated. A default request has kind none and does nothing.
    const Row rows[] = {
        {"file already open", MakeDataFileRequest(u"/data/line1.yvekd"), true, OpenOutcome::Activated, {"activate 0"}},
        {"port already open", MakeSerialRequest(1, u"Online3"), false, OpenOutcome::Activated, {"activate 5"}},
        {"new file", MakeDataFileRequest(u"/data/line2.yvekd"), true, OpenOutcome::Opened,
         {"open file", "activate 6"}},
        {"new data never match", MakeNewDataRequest(u"NewData4"), false, OpenOutcome::Opened,
         {"new document", "activate 6"}},
        {"nothing asked", PendingOpenRequest(), false, OpenOutcome::Nothing, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row works on a copy, so the fixture's registry keeps its six entries for the count
        // check.
        COpenWindowRegistry registry = m_registry;
        FakeOpener opener;
        opener.next = Frame(6);
        PendingOpenRequest request = row.request;
        EXPECT_EQ(OpenPendingWindow(registry, request, row.fromFile, opener), row.outcome);
        EXPECT_EQ(opener.log, row.log);
        // Whatever the outcome, the request is reset afterwards, with addToRegistry back to true.
        EXPECT_EQ(request.entry.kind, kOpenWindowNone);  // reset afterwards
        EXPECT_TRUE(request.addToRegistry);
        EXPECT_EQ(registry.Count(), m_registry.Count() + (row.outcome == OpenOutcome::Opened ? 1 : 0));
    }
}

TEST_F(Registry, AnOpenedWindowIsEnteredAsRequested)
{
    FakeOpener opener;
    opener.next = Frame(6);
    PendingOpenRequest request = MakeSerialRequest(2, u"Online3");
    ASSERT_EQ(OpenPendingWindow(m_registry, request, false, opener), OpenOutcome::Opened);
    ASSERT_EQ(opener.built.size(), 1u);
    EXPECT_EQ(opener.built[0].displayName, u"Online3");
    // The serial window is entered under its port, and the opener was given the display name the
    // request was made with.
    EXPECT_EQ(m_registry.Find(Entry(kOpenWindowSerial, nullptr, u"", 2)), Frame(6));
    EXPECT_EQ(m_registry.GetComPortOfWindow(Frame(6)), 2);

    // New data go in with an empty name and count for the next default name.
    PendingOpenRequest data = MakeNewDataRequest(u"NewData4");
    EXPECT_FALSE(data.addToRegistry);
    opener.next = Frame(7);
    ASSERT_EQ(OpenPendingWindow(m_registry, data, false, opener), OpenOutcome::Opened);
    // The registry already had three offline windows, so entering Frame(7) makes four, and the
    // next default is NewData5.
    EXPECT_EQ(m_registry.MakeNewWindowName(kOpenWindowOffline, nullptr), u"NewData5");
}

TEST_F(Registry, AWindowThatDidNotOpenIsClosedAndNotEntered)
{
    FakeOpener opener;
    opener.opens = false;
    opener.next = Frame(6);
    PendingOpenRequest request = MakeDataFileRequest(u"/data/broken.yvekd");
    // When the opener reports failure, the frame it made is closed and nothing is entered, leaving
    // six entries.
    EXPECT_EQ(OpenPendingWindow(m_registry, request, true, opener), OpenOutcome::Failed);
    EXPECT_EQ(opener.log, (std::vector<std::string>{"open file", "close 6"}));
    EXPECT_EQ(m_registry.Count(), 6);

    opener.next = nullptr;  // no frame was even made
    opener.log.clear();
    request = MakeDataFileRequest(u"/data/broken.yvekd");
    // With no frame there is nothing to close, so only the creation attempt appears in the log.
    EXPECT_EQ(OpenPendingWindow(m_registry, request, true, opener), OpenOutcome::Failed);
    EXPECT_EQ(opener.log, std::vector<std::string>{"open file"});
}

TEST_F(Registry, TooManyWindowsRefusesBeforeAnythingElse)
{
    FakeOpener opener;
    opener.canOpen = false;
    PendingOpenRequest request = MakeDataFileRequest(u"/data/line1.yvekd");
    // The limit is checked before the lookup: this file is open in Frame(0), yet only the message
    // is shown and no window is activated.
    EXPECT_EQ(OpenPendingWindow(m_registry, request, true, opener), OpenOutcome::Refused);
    EXPECT_EQ(opener.log, std::vector<std::string>{"message " + std::to_string(IDS_TOO_MANY_WINDOWS)});
}

TEST(FileRequests, TitleAndKindOfEachRequest)
{
    // displayName is the last path component, while the entry keeps the full path as its name.
    const PendingOpenRequest file = MakeDataFileRequest(u"/home/me/data/robot.yvekd");
    EXPECT_EQ(file.entry.kind, kOpenWindowOffline);
    EXPECT_EQ(file.entry.name, u"/home/me/data/robot.yvekd");
    EXPECT_EQ(file.displayName, u"robot.yvekd");
    const PendingOpenRequest serial = MakeSerialRequest(4, u"Line 4");
    EXPECT_EQ(serial.entry.kind, kOpenWindowSerial);
    EXPECT_EQ(serial.entry.comPort, 4);
    EXPECT_TRUE(serial.entry.name.IsEmpty());
}

TEST(FilePaths, ExtensionsAndLengths)
{
    appfx::ManagerModule module("en");
    ASSERT_TRUE(module.Loaded());
    // One slash, 253 letters and the six-character extension make 260; Mid(1) drops the slash to
    // get 259.
    const CString longPath = u"/" + CString(u'a', 253) + u".yvekd";  // 260 characters
    ASSERT_EQ(longPath.GetLength(), 260);
    struct Row {
        const char* name;
        CString path;
        UINT extension;
        bool accepted;
    };
    // The extension is compared with letter case and must end the file name itself. A path must be
    // shorter than 260 characters to pass.
    const Row rows[] = {
        {"data file", u"/d/robot.yvekd", IDS_DATA_FILE_EXTENSION, true},
        {"other letter case", u"/d/robot.YVEKD", IDS_DATA_FILE_EXTENSION, false},
        {"alarm file", u"/d/alarms.yveka", IDS_ALARM_FILE_EXTENSION, true},
        {"data file as alarm file", u"/d/robot.yvekd", IDS_ALARM_FILE_EXTENSION, false},
        {"no extension", u"/d/robot", IDS_DATA_FILE_EXTENSION, false},
        {"dot in the folder only", u"/d.yvekd/robot", IDS_DATA_FILE_EXTENSION, false},
        {"259 characters", longPath.Mid(1), IDS_DATA_FILE_EXTENSION, true},
        {"260 characters", longPath, IDS_DATA_FILE_EXTENSION, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsAcceptedFilePath(row.path, row.extension), row.accepted);
    }
    // A backslash-separated path is accepted as a data file too.
    EXPECT_TRUE(IsDataFilePath(u"C:\\data\\robot.yvekd"));
    EXPECT_FALSE(IsDataFilePath(u"/d/notes.txt"));
    // The default extension comes without its dot.
    EXPECT_EQ(DefaultExtension(IDS_DATA_FILE_EXTENSION), u"yvekd");
}

TEST(FilePaths, WindowNames)
{
    EXPECT_TRUE(IsAcceptedWindowName(u"Press line 2"));
    // Up to 260 characters are accepted; one more is not.
    EXPECT_TRUE(IsAcceptedWindowName(CString(u'x', 260)));
    EXPECT_FALSE(IsAcceptedWindowName(CString(u'x', 261)));
    // Each of these twelve characters alone makes a name unacceptable.
    for (const char16_t* bad : {u"a.b", u"a/b", u"a\\b", u"a:b", u"a,b", u"a;b", u"a*b", u"a?b", u"a\"b", u"a<b",
                                u"a>b", u"a|b"}) {
        SCOPED_TRACE(CString(bad).ToUtf8());
        EXPECT_FALSE(IsAcceptedWindowName(bad));
    }
}

// A data file, a folder beside it and a symbolic link to it, in a folder of
// its own; the working folder is restored afterwards.
class FileSpellings : public testing::Test {
protected:
    appfx::ManagerModule m_module{"en"};
    testsupport::TempDir m_folder{"qv-openwindow"};
    // m_root refers into m_folder, which is declared first and so is built first; swapping the two
    // declarations would bind the reference before the folder exists.
    const std::filesystem::path& m_root = m_folder.Path();
    std::filesystem::path m_oldCwd;

    // Under m_root this makes data/line1.yvekd, other/link.yvekd linking to it, and datalink
    // linking to the data folder. The working folder becomes other, so that ../data and
    // ../datalink resolve.
    void SetUp() override
    {
        std::filesystem::create_directories(m_root / "data");
        std::filesystem::create_directories(m_root / "other");
        std::ofstream(m_root / "data" / "line1.yvekd") << "x";
        std::filesystem::create_symlink(m_root / "data" / "line1.yvekd", m_root / "other" / "link.yvekd");
        std::filesystem::create_directory_symlink(m_root / "data", m_root / "datalink");
        m_oldCwd = std::filesystem::current_path();
        std::filesystem::current_path(m_root / "other");
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_oldCwd);
    }
    // Converts a filesystem path to the CString form the registry takes, through UTF-8.
    CString Path(const std::filesystem::path& p) const { return CString::FromUtf8(p.string()); }
};

TEST_F(FileSpellings, TheSameFileUnderAnotherSpellingIsFound)
{
    COpenWindowRegistry registry;
    registry.Add(Entry(kOpenWindowOffline, Frame(0), Path(m_root / "data" / "line1.yvekd").GetString()));
    struct Row {
        const char* name;
        CString path;
        CWnd* found;
    };
    // Every spelling that names the same file on disk finds Frame(0). A name that differs only in
    // case is another file here, and a file that does not exist is not found.
    const Row rows[] = {
        {"the same spelling", Path(m_root / "data" / "line1.yvekd"), Frame(0)},
        {"relative to the working folder", u"../data/line1.yvekd", Frame(0)},
        {"through ..", Path(m_root / "other" / ".." / "data" / "line1.yvekd"), Frame(0)},
        {"through . and a doubled separator", Path(m_root / "data" / "." / "") + u"/line1.yvekd", Frame(0)},
        {"a symbolic link to the file", Path(m_root / "other" / "link.yvekd"), Frame(0)},
        {"a symbolic link to the folder", Path(m_root / "datalink" / "line1.yvekd"), Frame(0)},
        {"other letter case is another file", Path(m_root / "data" / "LINE1.yvekd"), nullptr},
        {"another file", Path(m_root / "data" / "line2.yvekd"), nullptr},
        {"new data", u"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(registry.Find(Entry(kOpenWindowOffline, nullptr, row.path.GetString())), row.found);
    }

    // A window entered by a relative path and renamed through a link is found by
    // the plain full path too.
    registry.Add(Entry(kOpenWindowOffline, Frame(1)));
    // saved.yvekd does not exist, yet the folder link in the new name is still resolved, so the
    // plain path through data finds Frame(1).
    ASSERT_TRUE(registry.Rename(Frame(1), Path(m_root / "datalink" / "saved.yvekd")));
    EXPECT_EQ(registry.Find(Entry(kOpenWindowOffline, nullptr, Path(m_root / "data" / "saved.yvekd").GetString())),
              Frame(1));

    // Opening through the application's way in activates the window.
    FakeOpener opener;
    opener.next = Frame(6);
    // The request goes through both a relative path and the folder link, and it only activates
    // Frame(0).
    PendingOpenRequest request = MakeDataFileRequest(u"../datalink/line1.yvekd");
    EXPECT_EQ(OpenPendingWindow(registry, request, true, opener), OpenOutcome::Activated);
    EXPECT_EQ(opener.log, std::vector<std::string>{"activate 0"});
}

}  // namespace
