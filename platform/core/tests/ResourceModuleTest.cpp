/*
 * Tests the resource module layer end to end: loading per-language resource files through
 * LoadLibraryW, reading strings and custom blobs through the current resource handle, and the
 * binary format written by ResourceModuleWriter and read by ResourceModule. The ResourceTest
 * fixture unsets every language variable and gives each test its own settings folder, so the
 * language a load picks comes only from what a test sets. Small helpers wrap loads
 * (LoadTestModuleIn, Loaded), read strings through the current handle (LoadedString) and fetch raw
 * blobs (Bytes). The format tests build a sample module, then damage, cut, map and replace it,
 * patching header and index fields at fixed offsets and restoring the checksum so each damage case
 * is refused for its own reason.
 */
#include "platform/core/ResourceModule.h"
#include "platform/core/ResourcePages.h"

#include "platform/core/Checksum.h"
#include "platform/core/CodePage.h"
#include "platform/core/File.h"
#include "platform/core/Module.h"
#include "platform/core/Paths.h"
#include "platform/core/Wnd.h"
#include "platform/core/tests/MessageTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace {

using testsupport::ScopedEnv;

namespace fs = std::filesystem;

using testsupport::TempDir;

// A clean language environment: no locale variables, no override, and a
// settings folder of its own.
class ResourceTest : public ::testing::Test {
protected:
    // Each test gets its own settings folder, so a Platform.ini written by one test is never read
    // by another.
    testsupport::ScopedSettingsFolder settings {"qv-res"};
    // Each ScopedEnv here unsets its variable for the fixture's lifetime; a test that wants a
    // value nests another ScopedEnv inside, and with nothing set the language comes out English.
    ScopedEnv qvLang {"QV_LANG", nullptr};
    ScopedEnv lcAll {"LC_ALL", nullptr};
    ScopedEnv lcMessages {"LC_MESSAGES", nullptr};
    ScopedEnv lang {"LANG", nullptr};

    // Writes text as Platform.ini under two fixed subfolders of the fixture's settings folder, the
    // file the settings rows of the language test read; binary mode keeps the newlines exactly as
    // given.
    void WriteSettings(const std::string& text)
    {
        const fs::path folder = settings.Path() / "Velbrook" / "Quorvane";
        // The folders are created each time because the language test removes them between rows.
        fs::create_directories(folder);
        std::ofstream(folder / "Platform.ini", std::ios::binary) << text;
    }
};

// The test module in a language (its own handle each time).
HMODULE LoadTestModuleIn(const char* lang)
{
    // QV_LANG is set only while LoadLibraryW runs and is restored when chosen goes out of scope;
    // the returned module keeps the language it was loaded in.
    ScopedEnv chosen("QV_LANG", lang);
    return LoadLibraryW(u"qvtest.dll");
}

// Loads a module by name on construction and frees it on destruction, but only if the load
// succeeded, so a failed load can be checked through get() and needs no cleanup.
class Loaded {
public:
    explicit Loaded(const char16_t* name) : m_module(LoadLibraryW(name)) {}
    ~Loaded()
    {
        if (m_module) FreeLibrary(m_module);
    }
    HMODULE get() const { return m_module; }

private:
    HMODULE m_module;
};

// Reads a file from the test data folder whole, to compare with a blob the module is expected to
// keep byte for byte.
std::string ReadSourceFile(const char* name) { return testsupport::Slurp(fs::path(QV_TEST_DATA_DIR) / name); }

// Loads string id through the current resource handle; a missing id leaves the string empty, so a
// failure compares unequal to the expected text.
CString LoadedString(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

// Looks up a blob by type and name in one module; an absent resource becomes the text <missing>,
// so absence compares like any value and mismatches print readably.
std::string Bytes(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    const std::optional<std::string_view> bytes = platform::FindResourceBytes(module, type, name);
    return bytes ? std::string(*bytes) : "<missing>";
}

TEST_F(ResourceTest, JapaneseStringsAndCustomDataReadThroughTheCurrentModule)
{
    // QV_LANG picks the Japanese file for the load below; the module keeps that language after
    // this variable is restored.
    ScopedEnv japanese("QV_LANG", "ja");
    Loaded module(u"qvtest.dll");
    ASSERT_TRUE(module.get()) << platform::GetLastModuleError().ToUtf8();
    EXPECT_EQ(GetProcAddress(module.get(), "anything"), nullptr) << "a resource-only module has no code";

    // While current lives, LoadString and the two-argument FindResourceBytes read this module
    // rather than the program's.
    platform::ScopedResourceHandle current(module.get());
    EXPECT_EQ(LoadedString(110), CString(u"JPN"));
    EXPECT_EQ(LoadedString(111), CString(u"こんにちは、軸の世界"));
    EXPECT_EQ(LoadedString(113), CString(u"\"引用\" \\ A"));
    CString formatted;
    // Id 112 holds a format text: with 3 and 原点 it must give the stored line with both values
    // filled in, ending in a newline.
    formatted.Format(112u, 3, u"原点");
    EXPECT_EQ(formatted, CString(u"軸 3: 原点\n"));

    // A failed load must also clear the string rather than leave the old text in place.
    CString missing(u"old");
    EXPECT_FALSE(missing.LoadString(4242));
    EXPECT_TRUE(missing.IsEmpty());

    // Cut to the buffer, terminated; size 0 hands out the stored text.
    char16_t buffer[4];
    // With room for four units, three characters are copied and the fourth unit holds the
    // terminator; the return is the count copied, 3.
    EXPECT_EQ(LoadStringW(module.get(), 111, buffer, 4), 3);
    EXPECT_EQ(CString(buffer), CString(u"こんに"));
    const char16_t* whole = nullptr;
    // With size 0 the buffer argument is taken as a pointer to a pointer and receives the stored
    // text itself; the return is its full length, 10 characters.
    EXPECT_EQ(LoadStringW(module.get(), 111, reinterpret_cast<LPWSTR>(&whole), 0), 10);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(CString(whole), CString(u"こんにちは、軸の世界"));

    // The parameter text was turned into CP932 with CR LF line ends; the CSV
    // table is kept byte for byte; the alarm block is laid out as written.
    const std::string params = platform::FromWide(u"K|1|0|速度|mm/s|\r\nK|2|0|加速度|G|\r\n", CP_SHIFT_JIS);
    // The TEXT blob must equal the wide text converted to Shift-JIS with CR LF line ends.
    EXPECT_EQ(Bytes(module.get(), MAKEINTRESOURCE(191), u"TEXT"), params);
    // Type names compare without case, and the name #10020 finds the same numeric id, so both
    // lookups give the same CSV bytes.
    EXPECT_EQ(Bytes(module.get(), MAKEINTRESOURCE(10020), u"csv"), ReadSourceFile("targets.csv"));
    EXPECT_EQ(Bytes(module.get(), u"#10020", u"CSV"), ReadSourceFile("targets.csv"));
    // The expected alarm block is built piece by piece: fixed leading bytes, the CP932 text and
    // fixed trailing bytes; the length constructor keeps the embedded zero byte that a plain
    // literal would cut off.
    const std::string alarms = std::string("\x07\x00", 2) + platform::FromWide(u"過負荷", CP_SHIFT_JIS) + "\x78\x56\x34\x12" + "\xC9\x03";
    EXPECT_EQ(Bytes(module.get(), MAKEINTRESOURCE(189), u"ALM"), alarms);
    // Id 190 has no ALM entry, and id 191 exists only as TEXT: a lookup needs both type and name
    // to match.
    EXPECT_EQ(Bytes(module.get(), MAKEINTRESOURCE(190), u"ALM"), "<missing>");
    EXPECT_EQ(Bytes(module.get(), MAKEINTRESOURCE(191), u"CSV"), "<missing>");

    // The two-argument form reads the current module, here the one set by current.
    const std::optional<std::string_view> current191 = platform::FindResourceBytes(u"TEXT", 191);
    ASSERT_TRUE(current191.has_value());
    EXPECT_EQ(*current191, params);
}

TEST_F(ResourceTest, CurrentModuleCanBeSwappedAndAStaleOneFindsNothing)
{
    // The program's own resources ("<program>.<lang>.qres") are the default.
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleW(nullptr));
    // The program's own file holds 110 but not 111, which tells its strings apart from the test
    // module's.
    EXPECT_EQ(LoadedString(110), CString(u"ENG"));
    EXPECT_FALSE(CString().LoadString(111));

    const HMODULE japanese = LoadTestModuleIn("ja");
    const HMODULE english = LoadTestModuleIn("en");
    ASSERT_TRUE(japanese);
    ASSERT_TRUE(english);
    // Each load returns its own handle, so the same module name can be open in two languages at
    // once.
    EXPECT_NE(japanese, english);
    char16_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(english, path, MAX_PATH), 0u);
    // The handle's file name shows which language file a load took, in the form name.lang.qres.
    EXPECT_EQ(platform::FileNameOf(CString(path)), CString(u"qvtest.en.qres"));

    {
        // Scopes nest: each ScopedResourceHandle sets the current module and restores the previous
        // one on destruction, so leaving the inner English scope gives Japanese again and leaving
        // the outer one gives the program's module.
        platform::ScopedResourceHandle outer(japanese);
        EXPECT_EQ(LoadedString(110), CString(u"JPN"));
        {
            platform::ScopedResourceHandle inner(english);
            EXPECT_EQ(LoadedString(110), CString(u"ENG"));
            EXPECT_EQ(LoadedString(111), CString(u"Hello, world of axes"));
        }
        EXPECT_EQ(LoadedString(110), CString(u"JPN"));
    }
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleW(nullptr));

    // A module's resources and the current module both die with their module.
    ASSERT_NE(Bytes(english, MAKEINTRESOURCE(10020), u"CSV"), "<missing>");
    // The current module is set to english and then freed while still current; string and blob
    // loads through it must then fail. current itself is destroyed only at the end of the test,
    // after the module is gone.
    platform::ScopedResourceHandle current(english);
    EXPECT_TRUE(FreeLibrary(english));
    EXPECT_FALSE(CString().LoadString(110));
    // Both the lookup by handle and the lookup through the current module find nothing once the
    // module is freed.
    EXPECT_EQ(Bytes(english, MAKEINTRESOURCE(10020), u"CSV"), "<missing>");
    EXPECT_FALSE(platform::FindResourceBytes(u"CSV", 10020).has_value());
    EXPECT_TRUE(FreeLibrary(japanese));
}

// A window that notes the language string it finds each time it runs.
class CLanguageProbe : public CWnd {
public:
    // Private message id in the application range, handled by OnAsk.
    static constexpr UINT kAsk = WM_APP + 7;
    // Language strings recorded in order, one per Note, so a test can see which module each
    // handler ran in.
    std::vector<std::string> seen;

    // Creates a top-level window without WS_VISIBLE; OnCreate runs during this call, so the
    // language current at creation is the first one noted.
    bool Create()
    {
        return CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPEDWINDOW, msgtest::kSmallRect, nullptr, 0) != FALSE;
    }
    // Timer callback: finds the wrapper for the window, notes the language and kills timer 1 so it
    // fires only once; if FromHandle gives null, nothing is noted.
    static void OnTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD)
    {
        if (auto* probe = static_cast<CLanguageProbe*>(CWnd::FromHandle(hwnd))) probe->Note();
        ::KillTimer(hwnd, 1);
    }
    void Note() { seen.push_back(LoadedString(110).ToUtf8()); }

protected:
    // Notes the language during creation, which sets the window's expected module for the rest of
    // the test.
    int OnCreate(LPCREATESTRUCT)
    {
        Note();
        return 0;
    }
    LRESULT OnAsk(WPARAM, LPARAM)
    {
        Note();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLanguageProbe, CWnd)
    ON_WM_CREATE()
    ON_MESSAGE(kAsk, &CLanguageProbe::OnAsk)
END_MESSAGE_MAP()

TEST_F(ResourceTest, AWindowRunsInTheResourceScopeItWasMadeInWhoeverDispatches)
{
    // Two handles to the same module in two languages stand for the program's resources and a
    // library's.
    const HMODULE japanese = LoadTestModuleIn("ja");
    const HMODULE english = LoadTestModuleIn("en");
    ASSERT_TRUE(japanese);
    ASSERT_TRUE(english);
    // The program's module is the Japanese one; a library runs in the English one.
    platform::ScopedResourceHandle program(japanese);
    CLanguageProbe host;
    ASSERT_TRUE(host.Create());
    CLanguageProbe library;
    {
        // A ResourceScope switches the current module for code run inside it; library is created
        // here, so its handlers are expected to run in English wherever they are dispatched from.
        const platform::ResourceScope scope(english);
        EXPECT_EQ(AfxGetResourceHandle(), english);
        ASSERT_TRUE(library.Create());
    }
    EXPECT_EQ(AfxGetResourceHandle(), japanese) << "the process's module is never changed by a scope";
    EXPECT_EQ(host.seen, std::vector<std::string>{"JPN"}) << "made outside any scope";
    EXPECT_EQ(library.seen, std::vector<std::string>{"ENG"}) << "made in the library's scope";

    // Each case reaches the window a different way: sent directly, sent with no scope around it,
    // posted and pumped, or through a timer procedure.
    struct Case {
        const char* name;
        HMODULE around;  // the scope the dispatching code runs in
        std::function<void(CLanguageProbe&)> reach;
    };
    const Case cases[] = {
        {"sent", english, [](CLanguageProbe& w) { w.SendMessage(CLanguageProbe::kAsk); }},
        {"sent from no scope", HMODULE(), [](CLanguageProbe& w) { w.SendMessage(CLanguageProbe::kAsk); }},
        {"posted and pumped", english,
         [](CLanguageProbe& w) {
             w.PostMessage(CLanguageProbe::kAsk);
             // The post only queues the message; pumping until one note appears makes OnAsk run
             // inside this lambda, still within the caller's scope.
             msgtest::PumpUntil([&] { return w.seen.size() == 1; });
         }},
        {"a timer procedure", english,
         [](CLanguageProbe& w) {
             ::SetTimer(w.GetSafeHwnd(), 1, 1, &CLanguageProbe::OnTimerProc);
             // The timer fires after at least 1 ms; pumping waits for OnTimerProc's note, which
             // must also name the window's module.
             msgtest::PumpUntil([&] { return w.seen.size() == 1; });
         }},
    };
    // For every case and both windows, seen[0] comes from the handler and must name the module the
    // window was created in, and seen[1] is noted by the caller afterwards and must name the
    // caller's module. For example, host reached by the sent case gives JPN then ENG.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (CLanguageProbe* w : {&host, &library}) {
            // Cleared so the note taken at creation does not count.
            w->seen.clear();
            {
                // A null module gives a scope that leaves the program's Japanese module in effect,
                // which the sent from no scope row relies on for its second note.
                const platform::ResourceScope scope(c.around);
                c.reach(*w);
                w->Note();
            }
            ASSERT_EQ(w->seen.size(), 2u);
            EXPECT_EQ(w->seen[0], w == &host ? "JPN" : "ENG") << "the window's own module";
            EXPECT_EQ(w->seen[1], c.around ? "ENG" : "JPN") << "the caller's module again after";
        }
    }
    // Windows are destroyed first, then each module handle is freed once for each load.
    host.DestroyWindow();
    library.DestroyWindow();
    EXPECT_TRUE(FreeLibrary(english));
    EXPECT_TRUE(FreeLibrary(japanese));
}

TEST_F(ResourceTest, DamagedModuleFileIsNotLoaded)
{
    // Loading fails because its resource file is damaged, and the recorded error names that file,
    // the English one since no language is set.
    EXPECT_FALSE(LoadLibraryW(u"qvtest-damaged.dll"));
    const CString error = platform::GetLastModuleError();
    EXPECT_NE(error.Find(u"qvtest-damaged.en.qres"), -1) << error.ToUtf8();
}

TEST_F(ResourceTest, DataFileLoadsReadResourcesOnly)
{
    // As a data file the module only gives its resources; loading it does not change the current
    // module.
    const HMODULE module = LoadLibraryExW(u"qvtest.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(module);
    EXPECT_EQ(LoadedString(110), CString(u"ENG")) << "the current module stays the program's";
    char16_t text[8];
    // Reading by handle still works: three characters copied from ENG.
    EXPECT_EQ(LoadStringW(module, 110, text, 8), 3);
    EXPECT_EQ(CString(text), CString(u"ENG"));
    EXPECT_TRUE(FreeLibrary(module));
    // A library without a resource file has nothing to read, and its code is not loaded.
    EXPECT_FALSE(LoadLibraryExW(u"qvtest-library.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

TEST_F(ResourceTest, LanguageFollowsOverrideThenSettingsThenLocale)
{
    // One row per mix of sources: QV_LANG, the settings file text (null writes none), LC_ALL,
    // LC_MESSAGES and LANG, and the language they must yield. The rows set the order: a known
    // QV_LANG first, then the settings file, then LC_ALL, LC_MESSAGES and LANG, where an empty
    // value counts as unset and a locale other than Japanese gives English. For example, LC_ALL=C
    // with LANG=ja_JP.UTF-8 yields en because LC_ALL is read first.
    struct Case {
        const char* row;
        const char* qvLang;
        const char* settings;  // null: no settings file
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, nullptr, nullptr, u"en"},
        {"Japanese LANG", nullptr, nullptr, nullptr, nullptr, "ja_JP.UTF-8", u"ja"},
        {"LC_ALL comes first", nullptr, nullptr, "C", nullptr, "ja_JP.UTF-8", u"en"},
        {"LC_MESSAGES before LANG", nullptr, nullptr, nullptr, "ja_JP", "en_US.UTF-8", u"ja"},
        {"empty LC_ALL is not set", nullptr, nullptr, "", nullptr, "ja_JP", u"ja"},
        {"other locale is English", nullptr, nullptr, nullptr, nullptr, "de_DE.UTF-8", u"en"},
        {"override to Japanese", "ja", nullptr, nullptr, nullptr, "en_US", u"ja"},
        {"override to English", "en_US", nullptr, "ja_JP", nullptr, nullptr, u"en"},
        {"unknown override ignored", "fr", nullptr, nullptr, nullptr, "ja_JP", u"ja"},
        {"settings over locale", nullptr, "[Resources]\nLanguage=ja\n", nullptr, nullptr, "en_US", u"ja"},
        {"settings English, quoted, any case", nullptr, "[other]\nLanguage=ja\n[RESOURCES]\n language = \"EN\"\n", nullptr, nullptr, "ja_JP", u"en"},
        {"override over settings", "ja", "[Resources]\nLanguage=en\n", nullptr, nullptr, nullptr, u"ja"},
        {"unusable settings fall through", nullptr, "[Resources]\nLanguage=klingon\n", nullptr, nullptr, "ja_JP", u"ja"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        std::error_code ec;
        // Removes the previous row's settings; the error_code form does not throw when there is
        // nothing to remove.
        fs::remove_all(settings.Path() / "Velbrook", ec);
        if (c.settings) WriteSettings(c.settings);
        // These override the fixture's unset variables for this row only and are restored at the
        // end of each iteration.
        ScopedEnv a("QV_LANG", c.qvLang);
        ScopedEnv b("LC_ALL", c.lcAll);
        ScopedEnv d("LC_MESSAGES", c.lcMessages);
        ScopedEnv e("LANG", c.lang);
        EXPECT_EQ(platform::ChooseResourceLanguage(), CString(c.expected));

        // The chosen language decides which file a load takes.
        Loaded module(u"qvtest.dll");
        // Each row loads the module afresh, so the file taken follows that row's language: ja must
        // read JPN and en must read ENG.
        ASSERT_TRUE(module.get());
        char16_t text[8];
        LoadStringW(module.get(), 110, text, 8);
        EXPECT_EQ(CString(text), CString(CString(c.expected) == u"ja" ? u"JPN" : u"ENG"));
    }
}

TEST_F(ResourceTest, MissingLanguageFallsBackToTheOther)
{
    // Japanese is asked for, but qvtest-enonly has only an English file, so both the lookup and
    // the load fall back to it.
    ScopedEnv japanese("QV_LANG", "ja");
    EXPECT_EQ(platform::FileNameOf(platform::FindResourceModuleFile(u"qvtest-enonly")), CString(u"qvtest-enonly.en.qres"));
    Loaded module(u"qvtest-enonly.dll");
    ASSERT_TRUE(module.get());
    char16_t text[8];
    EXPECT_EQ(LoadStringW(module.get(), 110, text, 8), 3);
    EXPECT_EQ(CString(text), CString(u"ENG"));
    // A name with no file at all gives an empty path, and so does a name with folder parts.
    EXPECT_TRUE(platform::FindResourceModuleFile(u"qvtest-nothing").IsEmpty());
    EXPECT_TRUE(platform::FindResourceModuleFile(u"../bin/qvtest").IsEmpty());
}

// A small valid module: two strings, a custom blob, a named resource.
std::string SampleModule()
{
    // Holds strings, a numbered blob, a named blob whose type is in mixed case and an empty blob,
    // so the reader is checked on case, names and zero length.
    platform::ResourceModuleWriter writer(kLangJapanese);
    EXPECT_TRUE(writer.AddString(110, u"JPN"));
    EXPECT_TRUE(writer.AddString(111, u"日本語"));
    EXPECT_TRUE(writer.Add(u"TEXT", 191, "a|b\r\n"));
    EXPECT_TRUE(writer.Add(u"Csv", u"targets", "1,x\n"));
    EXPECT_TRUE(writer.Add(u"EMPTY", 1, ""));
    return writer.Build();
}

// Write and read a 32-bit field at a byte offset in host byte order; memcpy avoids an unaligned
// access.
void Put32(std::string& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
std::uint32_t Get32(const std::string& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The field at offset 40 holds the checksum: it is zeroed first so the sum covers the file with
// that field at zero, then the sum is stored there. Damage rows call this so they are refused for
// their own damage rather than for a stale checksum.
void FixChecksum(std::string& b)
{
    Put32(b, 40, 0);
    Put32(b, 40, platform::detail::Crc32(b));
}

// The module's checksum is the common CRC-32 (files written by any build
// must keep reading): its published check values, and a sum carried on from
// one part to the next equal to the sum of the whole, wherever it is cut.
TEST(ResourceModuleFormat, ChecksumIsTheCommonCrc32)
{
    struct Case {
        std::string_view bytes;
        std::uint32_t crc;
    };
    const Case cases[] = {{"", 0x00000000u},
                          {"a", 0xE8B7BE43u},
                          {"123456789", 0xCBF43926u},
                          {"The quick brown fox jumps over the lazy dog", 0x414FA339u}};
    for (const Case& c : cases) EXPECT_EQ(platform::detail::Crc32(c.bytes), c.crc) << c.bytes;

    std::string bytes;
    // 77 bytes in a fixed pattern, so the test sums the same input every run.
    for (int i = 0; i < 77; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
    const std::uint32_t whole = platform::detail::Crc32(bytes);
    // Summing the tail with the head's sum as the starting value must give the whole's sum at
    // every cut, including an empty head at 0 and an empty tail at 77.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        const std::string_view all(bytes);
        EXPECT_EQ(platform::detail::Crc32(all.substr(cut), platform::detail::Crc32(all.substr(0, cut))), whole)
            << "cut at " << cut;
    }
}

// Long runs (folded many bytes at a time where the processor can) give the
// sum of the plain bit-by-bit rule, at every length and starting alignment.
TEST(ResourceModuleFormat, ChecksumOfLongRunsIsTheBitwiseOne)
{
    // Reference sum: the reflected CRC-32 polynomial applied one bit at a time, with the value
    // inverted before and after so a prior sum can be passed in as with Crc32's second argument.
    const auto bitwise = [](std::string_view bytes, std::uint32_t crc) {
        crc = ~crc;
        for (const char c : bytes) {
            crc ^= static_cast<unsigned char>(c);
            for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return ~crc;
    };
    std::string bytes;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 5000; ++i) {
        // A fixed linear congruential sequence whose top eight bits make each byte, so every run
        // sums the same 5000 bytes.
        seed = seed * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(seed >> 24));
    }
    const std::string_view all(bytes);
    // Starts of 1, 7 and 13 are off any word boundary, and lengths sit just under, at and over 64
    // and 128 as well as at other sizes, so both whole blocks and leftover bytes are compared;
    // start 13 with length 4987 ends exactly at the last byte.
    for (std::size_t start : {0, 1, 7, 13}) {
        for (std::size_t length : {63, 64, 65, 79, 80, 127, 128, 129, 200, 1000, 4096, 4987}) {
            SCOPED_TRACE("start " + std::to_string(start) + ", length " + std::to_string(length));
            const std::string_view run = all.substr(start, length);
            EXPECT_EQ(platform::detail::Crc32(run), bitwise(run, 0));
            EXPECT_EQ(platform::detail::Crc32(run, 0x12345678u), bitwise(run, 0x12345678u));
        }
    }
}

TEST(ResourceModuleFormat, WriterAndReaderAgree)
{
    CString error;
    // The writer's output must read back: its language, its strings, and blobs looked up by number
    // or by name, with types and names compared without case.
    const auto module = platform::ResourceModule::FromBytes(SampleModule(), error);
    ASSERT_TRUE(module) << error.ToUtf8();
    EXPECT_EQ(module->Language(), kLangJapanese);
    EXPECT_EQ(module->String(111).value_or(u"?"), std::u16string_view(u"日本語"));
    EXPECT_FALSE(module->String(112).has_value());
    EXPECT_EQ(module->Find("text", 191).value_or("?"), "a|b\r\n");
    EXPECT_EQ(module->Find("CSV", "Targets").value_or("?"), "1,x\n");
    EXPECT_EQ(module->Find("EMPTY", 1).value_or("?"), "");
    EXPECT_FALSE(module->Find("TEXT", 192).has_value());
    EXPECT_FALSE(module->Find("TEXT", 70000).has_value()) << "no id above 16 bits";
    // An empty type finds nothing.
    EXPECT_FALSE(module->Find(u"", 191).has_value());
    // Lists the string entries only, the two that SampleModule added.
    const std::vector<platform::ResourceKey> strings = module->Names(kRtString);
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(strings[0].Number(), 110);

    platform::ResourceModuleWriter writer(kLangEnglish);
    EXPECT_TRUE(writer.Add(u"TEXT", 1, "x"));
    EXPECT_FALSE(writer.Add(u"text", 1, "y")) << "types compare without case";
    // Negative ids and string ids of 0x10000 or more are refused, in line with the reader finding
    // no id above 16 bits.
    EXPECT_FALSE(writer.Add(u"TEXT", -1, "y"));
    EXPECT_FALSE(writer.AddString(0x10000, u"too big"));
}

TEST(ResourceModuleFormat, DamagedFilesAreRefused)
{
    // The index entry count and the name pool's offset are read from the header at offsets 12 and
    // 20, for rows that damage those parts in place.
    const std::string good = SampleModule();
    const std::size_t count = Get32(good, 12);
    const std::size_t pool = Get32(good, 20);
    struct Case {
        const char* row;
        std::function<void(std::string&)> damage;
    };
    // Each row damages a copy of the good file in one way. As the rows use it, the header is 48
    // bytes with the checksum at 40, and the index starts at 48 with 16 bytes per entry: the type
    // at +0, the data offset at +8 and the length at +12, with data offsets counted from the base
    // stored at 28. Rows without FixChecksum leave the stored sum stale.
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }},
        {"header cut", [](std::string& b) { b.resize(47); }},
        {"header only", [](std::string& b) { b.resize(48); }},
        {"cut in the middle", [](std::string& b) { b.resize(b.size() / 2); }},
        {"last byte missing", [](std::string& b) { b.pop_back(); }},
        {"byte appended", [](std::string& b) { b.push_back('\0'); }},
        {"other magic", [](std::string& b) { b[0] = 'X'; }},
        {"data byte flipped", [](std::string& b) { b[b.size() - 3] ^= 0x40; }},
        {"newer format", [](std::string& b) { b[8] = 2; FixChecksum(b); }},
        {"huge entry count", [](std::string& b) { Put32(b, 12, 0x0FFFFFFF); FixChecksum(b); }},
        {"entry beyond the data", [](std::string& b) { Put32(b, 48 + 12, 0x7FFFFFFF); FixChecksum(b); }},
        {"offset not aligned", [](std::string& b) { Put32(b, 48 + 8, 2); FixChecksum(b); }},
        {"name outside the pool", [&pool](std::string& b) { Put32(b, 48 + 16 * 4, 0x80000000u | 0xFFF0); FixChecksum(b); (void)pool; }},
        {"name length beyond the pool", [&pool](std::string& b) { b[pool] = '\xFF'; b[pool + 1] = '\x7F'; FixChecksum(b); }},
        {"type number above 16 bits", [](std::string& b) { Put32(b, 48, 0x10006); FixChecksum(b); }},
        {"index out of order", [](std::string& b) {
             // Swaps the first two index entries, breaking their order while each field stays
             // valid.
             std::string first = b.substr(48, 16);
             b.replace(48, 16, b.substr(64, 16));
             b.replace(64, 16, first);
             FixChecksum(b);
         }},
        {"string without terminator", [&count](std::string& b) {
             // The strings are the two entries of the lowest type, 6: the first of them.
             for (std::size_t i = 0; i < count; ++i) {
                 // Type 6 marks the string entries here.
                 if (Get32(b, 48 + 16 * i) == 6) {
                     // Absolute position of the first byte of the last UTF-16 unit: base + offset
                     // + length - 2. For example, base 200, offset 16 and length 10 give 224;
                     // writing x there leaves the string with no zero terminator.
                     const std::size_t at = Get32(b, 28) + Get32(b, 48 + 16 * i + 8) + Get32(b, 48 + 16 * i + 12) - 2;
                     b[at] = 'x';
                     break;
                 }
             }
             FixChecksum(b);
         }},
        {"odd string length", [&count](std::string& b) {
             for (std::size_t i = 0; i < count; ++i) {
                 if (Get32(b, 48 + 16 * i) == 6) {
                     // One byte shorter makes the length odd, which cannot hold whole UTF-16
                     // units.
                     Put32(b, 48 + 16 * i + 12, Get32(b, 48 + 16 * i + 12) - 1);
                     break;
                 }
             }
             FixChecksum(b);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        std::string bytes = good;
        c.damage(bytes);
        CString error;
        // Each damage must be refused with a non-empty error.
        EXPECT_FALSE(platform::ResourceModule::FromBytes(bytes, error));
        EXPECT_FALSE(error.IsEmpty());
    }

    // Every cut and a seeded sweep of damage behind a valid checksum: a clean
    // answer each time, never a read outside the file.
    for (std::size_t n = 0; n < good.size(); ++n) {
        CString error;
        EXPECT_FALSE(platform::ResourceModule::FromBytes(good.substr(0, n), error)) << n;
    }
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        // Only bytes from offset 8 on are overwritten, so the leading bytes where the magic sits
        // stay intact and the damage reaches the fields behind them.
        for (int k = 0; k < flips; ++k) bytes[8 + random() % (bytes.size() - 8)] = static_cast<char>(random());
        FixChecksum(bytes);
        CString error;
        const auto module = platform::ResourceModule::FromBytes(bytes, error);
        // A damaged file may still parse; then each entry's bytes must fit within the file's size.
        if (module) {
            for (const auto& entry : module->Entries()) EXPECT_LE(entry.bytes.size(), bytes.size());
        } else {
            EXPECT_FALSE(error.IsEmpty());
        }
    }
}

// The sample module written to a file and loaded from there.
std::shared_ptr<const platform::ResourceModule> SampleModuleFromFile(const fs::path& file)
{
    // Writes the sample and loads it from disk; on failure the expectation is recorded and null is
    // returned, so callers assert on the result.
    std::ofstream(file, std::ios::binary) << SampleModule();
    CString error;
    auto module = platform::ResourceModule::FromFile(CString::FromUtf8(file.string()), error);
    EXPECT_TRUE(module) << error.ToUtf8();
    return module;
}

// A module read from its file holds the same resources as one made from the
// file's bytes, and keeps them when the file is replaced by a new one (as an
// installation or a build replaces it) while the module is loaded.
TEST(ResourceModuleFormat, FileModuleHoldsTheFilesResources)
{
    TempDir folder;
    const fs::path file = folder.Path() / "sample.qres";
    const std::string bytes = SampleModule();
    const auto fromFile = SampleModuleFromFile(file);
    ASSERT_TRUE(fromFile);
    CString error;
    const auto fromBytes = platform::ResourceModule::FromBytes(bytes, error);
    ASSERT_TRUE(fromBytes) << error.ToUtf8();
    // Compares entry by entry, in the order Entries gives: type, name and bytes.
    const auto same = [&] {
        if (fromFile->Entries().size() != fromBytes->Entries().size()) return false;
        for (std::size_t i = 0; i < fromFile->Entries().size(); ++i) {
            const auto& a = fromFile->Entries()[i];
            const auto& b = fromBytes->Entries()[i];
            if (!(a.type == b.type) || !(a.name == b.name) || a.bytes != b.bytes) return false;
        }
        return true;
    };
    EXPECT_TRUE(same());
    EXPECT_EQ(fromFile->Language(), fromBytes->Language());

    const fs::path next = folder.Path() / "next.qres";
    // A same-sized file of 0xAA bytes is renamed over the original while the module is loaded; the
    // module must still give the old resources.
    std::ofstream(next, std::ios::binary) << std::string(bytes.size(), '\xAA');
    fs::rename(next, file);
    EXPECT_TRUE(same()) << "the loaded module keeps the resources of the file it was loaded from";
}

// A resource of a module mapped from its file can be had as a private view
// of the file's pages: the same bytes, written without reaching the module,
// and kept after the module is gone. A module made from bytes has no file.
TEST(ResourceModuleFormat, ResourceBytesMapPrivately)
{
    TempDir folder;
    auto module = SampleModuleFromFile(folder.Path() / "sample.qres");
    ASSERT_TRUE(module);
    const std::optional<std::string_view> text = module->Find("TEXT", 191);
    ASSERT_TRUE(text);
    const std::string original(*text);
    // Gives a private, writable view of the file pages that hold text, or null when the bytes do
    // not come from a mapped file.
    std::shared_ptr<std::uint8_t> view = platform::MapResourceBytesPrivately(*text);
    ASSERT_TRUE(view);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(view.get()), original.size()), original);
    // Writing through the view changes only the view.
    view.get()[0] = 'Z';
    EXPECT_EQ(*module->Find("TEXT", 191), original) << "the module keeps its bytes";
    // Drops the module; the view's own shared_ptr keeps the view alive.
    module.reset();
    EXPECT_EQ(view.get()[0], 'Z') << "the view outlives the module";
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(view.get()) + 1, original.size() - 1), original.substr(1));

    CString error;
    const auto fromBytes = platform::ResourceModule::FromBytes(SampleModule(), error);
    ASSERT_TRUE(fromBytes);
    // A module made from bytes has no file to map, so null is returned.
    EXPECT_FALSE(platform::MapResourceBytesPrivately(*fromBytes->Find("TEXT", 191)));
}

// Resident kilobytes of the mapping that holds address, from the process's
// own account of its mappings; -1 when none holds it.
long ResidentKbOfMappingAt(const void* address)
{
    // smaps lists each mapping as a range line followed by figure lines such as Rss, given in kB.
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        // A mapping's own line begins with its range ("from-to"); the
        // lines of its figures with a name and a colon.
        const std::string first = line.substr(0, line.find(' '));
        unsigned long long from = 0, to = 0;
        // A range line's first token holds a dash and does not end in a colon, while figure lines
        // start with a name and a colon; inside records whether address falls in the last range
        // seen.
        if (first.find('-') != std::string::npos && first.back() != ':' &&
            std::sscanf(first.c_str(), "%llx-%llx", &from, &to) == 2) {
            inside = at >= from && at < to;
            continue;
        }
        // The first Rss line under the mapping that holds address gives its resident size; the
        // number follows the four-character Rss: prefix.
        if (inside && line.rfind("Rss:", 0) == 0) return std::strtol(line.c_str() + 4, nullptr, 10);
    }
    // No mapping held address, or the file could not be read.
    return -1;
}

// A module's pages given back to the system come back from the file it was
// loaded from, with the same bytes, even once a new file has replaced it.
TEST(ResourceModuleFormat, ReleasedPagesReadTheSameBytesAgain)
{
    TempDir folder;
    const fs::path file = folder.Path() / "sample.qres";
    const auto module = SampleModuleFromFile(file);
    ASSERT_TRUE(module);
    std::vector<std::string> before;
    // Copies each entry's bytes now, to compare after the pages are given back.
    for (const auto& entry : module->Entries()) before.emplace_back(entry.bytes);
    ASSERT_FALSE(before.empty());
    // The first entry's bytes lie in the module's mapping, so this address finds that mapping in
    // smaps.
    const char* const base = module->Entries().front().bytes.data();
    EXPECT_GT(ResidentKbOfMappingAt(base), 0) << "the load reads every page";

    const fs::path next = folder.Path() / "next.qres";
    // The file is replaced by one of the same size full of 0xAA before the pages are released, so
    // a read by path would now give different bytes.
    std::ofstream(next, std::ios::binary) << std::string(fs::file_size(file), '\xAA');
    fs::rename(next, file);
    platform::ReleaseMappedResourcePages();
    // After the release no page of the mapping is resident; reading the entries brings them back,
    // and they must match what was copied.
    EXPECT_EQ(ResidentKbOfMappingAt(base), 0);
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(module->Entries()[i].bytes, before[i]);
    }
}

TEST(ResourceModuleFormat, UnreadableFilesAreRefused)
{
    TempDir folder;
    CString error;
    // A folder, a missing file, an empty file and a file one byte short must each be refused with
    // an error; for the last two the error must name the file.
    EXPECT_FALSE(platform::ResourceModule::FromFile(CString::FromUtf8(folder.Path().string()), error));
    EXPECT_FALSE(error.IsEmpty());
    error.Empty();
    EXPECT_FALSE(platform::ResourceModule::FromFile(CString::FromUtf8((folder.Path() / "none.qres").string()), error));
    EXPECT_FALSE(error.IsEmpty());

    const fs::path empty = folder.Path() / "empty.qres";
    // Creates a zero-length file.
    std::ofstream(empty, std::ios::binary).flush();
    error.Empty();
    EXPECT_FALSE(platform::ResourceModule::FromFile(CString::FromUtf8(empty.string()), error));
    EXPECT_NE(error.Find(u"empty.qres"), -1) << "the error names the file";

    const fs::path file = folder.Path() / "cut.qres";
    const std::string good = SampleModule();
    std::ofstream(file, std::ios::binary) << good.substr(0, good.size() - 1);
    error.Empty();
    EXPECT_FALSE(platform::ResourceModule::FromFile(CString::FromUtf8(file.string()), error));
    EXPECT_NE(error.Find(u"cut.qres"), -1) << "the error names the file";
}

}  // namespace
