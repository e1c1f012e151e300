/*
 * Tests how the platform's module functions emulate the Windows loader. LoadLibraryW finds a
 * library only in the program folder, never in the working folder. Loads are counted and a freed
 * handle is refused afterwards. The handles of the program and its linked libraries outlive
 * FreeLibrary. Threads can load and free the same module together, and file lookup in a folder
 * ignores letter case. Each loading check uses the test library beside the program,
 * libqvtest-library.so, and calls its export QvTestLibraryAnswer, which must return 42.
 */
#include "platform/core/Module.h"

#include "platform/core/File.h"
#include "platform/core/LastError.h"
#include "platform/core/Paths.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using AnswerFn = int (*)();

// The Windows-style name that the cases below expect to resolve to libqvtest-library.so in the
// program folder.
const char16_t* const kLibrary = u"qvtest-library.dll";

using testsupport::TempDir;

// Changes the process working folder for one scope. The restore uses the error_code overload, so
// the destructor does not throw if the previous folder can no longer be entered.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    ~ScopedWorkingFolder()
    {
        std::error_code ec;
        fs::current_path(m_previous, ec);
    }

private:
    fs::path m_previous;
};

// Loads a module and frees it again when the scope ends.
class Loaded {
public:
    // LoadLibraryW may return null here, and the destructor frees only a non-null handle, so cases
    // expected to fail need no cleanup.
    explicit Loaded(const CString& name) : m_module(LoadLibraryW(name)) {}
    ~Loaded()
    {
        if (m_module) FreeLibrary(m_module);
    }
    HMODULE get() const { return m_module; }

private:
    HMODULE m_module;
};

fs::path ProgramFolder() { return fs::path(platform::NativePath(platform::GetProgramFolder())); }

// Returns -1 when the export is not found, which keeps a missing export apart from the expected
// answer 42.
int CallAnswer(HMODULE module)
{
    const auto answer = reinterpret_cast<AnswerFn>(GetProcAddress(module, "QvTestLibraryAnswer"));
    return answer ? answer() : -1;
}

TEST(ModuleTest, LoadsLibrariesOnlyFromTheProgramFolder)
{
    // A copy of the test library planted in the working folder, under its own
    // name and under a name that exists nowhere else.
    TempDir planted;
    ASSERT_FALSE(planted.Path().empty());
    const fs::path original = ProgramFolder() / "libqvtest-library.so";
    ASSERT_TRUE(fs::exists(original));
    // One copy has the library's real name, so a search of the working folder would find a
    // candidate there. The other exists only in the working folder, so loading it at all would
    // prove that the working folder was searched.
    fs::copy_file(original, planted.Path() / "libqvtest-library.so");
    fs::copy_file(original, planted.Path() / "libqvtest-planted.so");
    // Entered only after both copies exist, and left when the test ends.
    ScopedWorkingFolder cwd(planted.Path());

    const CString programFolder = platform::GetProgramFolder();
    CString backslashed = programFolder + kLibrary;
    // The same program-folder path spelt with backslashes, to show that both separators are
    // accepted.
    backslashed.Replace(u'/', u'\\');
    const CString plantedFolder = CString::FromUtf8(planted.Path().string());

    struct Case {
        const char* row;
        CString name;
        bool loads;
    };
    // The ".." row expects a load only when the program folder's last component is bin.
    // Left(GetLength() - 1) drops the trailing separator before FileNameOf takes that name, and
    // only then does "../bin/" lead back into the same folder.
    const Case cases[] = {
        {"bare dll name", kLibrary, true},
        {"name without extension", u"qvtest-library", true},
        {"shared object name", u"libqvtest-library.so", true},
        {"other letter case", u"QVTEST-LIBRARY.DLL", true},
        {"program folder given", programFolder + kLibrary, true},
        {"program folder with backslashes", backslashed, true},
        {"program folder spelt with ..", programFolder + u"../bin/" + kLibrary, platform::FileNameOf(programFolder.Left(programFolder.GetLength() - 1)) == u"bin"},
        {"planted folder given", plantedFolder + u"/" + kLibrary, false},
        {"planted only in working folder", u"qvtest-planted.dll", false},
        {"planted, path relative to working folder", u"./qvtest-planted.dll", false},
        {"relative folder", u"sub/qvtest-library.dll", false},
        {"not a library name", u"qvtest-library.exe", false},
        {"empty name", u"", false},
        {"missing module", u"qvtest-nothing.dll", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Loaded module(c.name);
        if (c.loads) {
            // A load must reach the original file in the program folder and not a planted copy.
            // Both paths are compared after canonical resolution.
            ASSERT_TRUE(module.get()) << platform::GetLastModuleError().ToUtf8();
            EXPECT_EQ(CallAnswer(module.get()), 42);
            char16_t path[MAX_PATH];
            ASSERT_GT(GetModuleFileNameW(module.get(), path, MAX_PATH), 0u);
            EXPECT_EQ(fs::path(CString(path).ToUtf8()), fs::canonical(original));
        } else {
            // Every refused name, whatever the reason (empty, wrong extension, relative folder,
            // planted), must leave a module error text and ERROR_MOD_NOT_FOUND.
            EXPECT_FALSE(module.get());
            EXPECT_FALSE(platform::GetLastModuleError().IsEmpty());
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
        }
    }
}

TEST(ModuleTest, MissingExportsAreNull)
{
    Loaded module(kLibrary);
    ASSERT_TRUE(module.get());
    // Clearing the error first means the check below sees the value set by this lookup and not one
    // left from before.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module.get(), "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(module.get(), ""), nullptr);
    EXPECT_EQ(GetProcAddress(module.get(), nullptr), nullptr);
    EXPECT_NE(GetProcAddress(module.get(), "QvTestLibraryAnswer"), nullptr);
}

TEST(ModuleTest, LoadsAreCountedAndFreedHandlesAreStale)
{
    const std::string native = fs::canonical(ProgramFolder() / "libqvtest-library.so").string();
    auto loadedInProcess = [&native] {
        // RTLD_NOLOAD only asks whether the library is already mapped and never loads it. A
        // successful probe takes a reference, which the dlclose gives back.
        void* dl = ::dlopen(native.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (dl) ::dlclose(dl);
        return dl != nullptr;
    };
    // Requires that no earlier test left the library mapped, so the unload check further down
    // means something.
    ASSERT_FALSE(loadedInProcess());

    const HMODULE first = LoadLibraryW(kLibrary);
    const HMODULE second = LoadLibraryW(kLibrary);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(GetModuleHandleW(kLibrary), first);

    EXPECT_TRUE(FreeLibrary(first));
    // After one of the two counted loads is freed, the module must still be mapped and callable.
    EXPECT_EQ(CallAnswer(second), 42) << "one load is still held";
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_FALSE(loadedInProcess());

    // Every use of the freed handle is refused, also once its slot is reused.
    const HMODULE again = LoadLibraryW(kLibrary);
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
    EXPECT_EQ(GetProcAddress(first, "QvTestLibraryAnswer"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    char16_t path[MAX_PATH] = u"x";
    EXPECT_EQ(GetModuleFileNameW(first, path, MAX_PATH), 0u);
    EXPECT_FALSE(FreeLibrary(first));
    // A handle that was never handed out is refused too, and so is null.
    EXPECT_FALSE(FreeLibrary(HMODULE::Make(999, 1)));
    EXPECT_FALSE(FreeLibrary(nullptr));
    EXPECT_EQ(CallAnswer(again), 42);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_FALSE(GetModuleHandleW(kLibrary)) << "not loaded any more";
}

TEST(ModuleTest, ProgramAndLinkedLibrariesHaveHandlesThatAreNeverFreed)
{
    const HMODULE program = GetModuleHandleW(nullptr);
    ASSERT_TRUE(program);
    // An address inside this test program maps back to the program's own handle.
    EXPECT_EQ(platform::ModuleFromAddress(reinterpret_cast<const void*>(&ProgramFolder)), program);

    char16_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(program, path, MAX_PATH), 0u);
    EXPECT_EQ(CString(path), platform::GetProgramPath());
    // A short buffer gets a terminated prefix and the size as result.
    char16_t small[5];
    EXPECT_EQ(GetModuleFileNameW(program, small, 5), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(CString(small), platform::GetProgramPath().Left(4));

    const HMODULE core = platform::ModuleFromAddress(reinterpret_cast<const void*>(&platform::GetProgramFolder));
    ASSERT_TRUE(core);
    // The core library answers to its Windows-style name, although its file on disk is
    // libplatform-core.so.
    EXPECT_EQ(GetModuleHandleW(u"platform-core.dll"), core);
    ASSERT_GT(GetModuleFileNameW(core, path, MAX_PATH), 0u);
    EXPECT_EQ(platform::FileNameOf(CString(path)), CString(u"libplatform-core.so"));

    // FreeLibrary reports success for these handles, yet the checks after it show that they stay
    // valid and resolvable.
    EXPECT_TRUE(FreeLibrary(program));
    EXPECT_TRUE(FreeLibrary(core));
    EXPECT_EQ(GetModuleHandleW(nullptr), program);
    EXPECT_EQ(platform::ModuleFromAddress(reinterpret_cast<const void*>(&platform::GetProgramFolder)), core);
    EXPECT_GT(GetModuleFileNameW(core, path, MAX_PATH), 0u);
}

TEST(ModuleTest, ThreadsLoadingAndFreeingShareOneCountedModule)
{
    const HMODULE held = LoadLibraryW(kLibrary);
    ASSERT_TRUE(held);
    std::atomic<int> failures {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads each run 200 load, call and free rounds while the main thread holds one
        // load. Any failed step is counted atomically.
        threads.emplace_back([&failures] {
            for (int i = 0; i < 200; ++i) {
                const HMODULE m = LoadLibraryW(kLibrary);
                if (!m || CallAnswer(m) != 42 || !FreeLibrary(m)) ++failures;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(GetModuleHandleW(kLibrary), held) << "the held load kept the same module";
    EXPECT_TRUE(FreeLibrary(held));
    // The held load was the last one, so the first free succeeds and a second free of the same
    // handle fails.
    EXPECT_FALSE(FreeLibrary(held));
}

TEST(ModuleTest, FindsAFileInAFolderWhateverTheCaseOfItsName)
{
    TempDir folder;
    ASSERT_FALSE(folder.Path().empty());
    // The names include pairs that differ only in case (twin/TWIN, Twin2/TWIN2) and non-ASCII
    // names written as UTF-8 bytes.
    for (const char* name : {"Resource.EN.qres", "other.txt", "\xC3\x84" "bc.dat", "twin.so", "TWIN.so", "Twin2.so",
                             "TWIN2.so", "\xC3\xA9" "t" "\xC3\xA9" ".ini"}) {
        std::ofstream(folder.Native(name)) << "x";
    }
    // A folder with a file-like name, to show that only regular files match.
    fs::create_directory(folder.Native("Folder.so"));
    const CString in = folder.Folder();
    struct Case {
        const char16_t* asked;
        const char* found;  // nullptr: nothing
    };
    const Case cases[] = {
        {u"Resource.EN.qres", "Resource.EN.qres"},
        {u"resource.en.QRES", "Resource.EN.qres"},
        {u"OTHER.TXT", "other.txt"},
        {u"\u00E4" u"BC.DAT", "\xC3\x84" "bc.dat"},       // non-ASCII letters fold too
        {u"\u00C9" u"T" u"\u00C9" u".INI", "\xC3\xA9" "t" "\xC3\xA9" ".ini"},
        {u"twin.so", "twin.so"},                  // the exact name first
        {u"Twin.so", nullptr},                    // two others of that name: neither
        {u"twin2.so", nullptr},
        {u"folder.so", nullptr},                  // not a file
        {u"other.tx", nullptr},
        {u"other.txt2", nullptr},
        {u"missing.txt", nullptr},
    };
    // An exact match wins. With no exact match and two names that fold equal, as for Twin.so or
    // twin2.so, the result is empty rather than a guess.
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.asked).ToUtf8());
        const CString found = platform::FindFileInFolder(in, c.asked);
        if (c.found) {
            EXPECT_EQ(found.ToUtf8(), (folder.Path() / c.found).string());
        } else {
            EXPECT_TRUE(found.IsEmpty()) << found.ToUtf8();
        }
    }
}

// Asking for a library by name gives the file that a load would open. A missing library, or an
// absolute path outside the program folder, gives an empty result.
TEST(ModuleTest, ResolvesTheFileALoadWouldUse)
{
    EXPECT_EQ(platform::FileNameOf(platform::ResolveModuleFile(kLibrary)), CString(u"libqvtest-library.so"));
    EXPECT_TRUE(platform::ResolveModuleFile(u"qvtest-nothing.dll").IsEmpty());
    EXPECT_TRUE(platform::ResolveModuleFile(u"/usr/lib/qvtest-library.dll").IsEmpty());
}

}  // namespace
