/*
 * Tests a registry-style API over a text store that a ScopedRegistryStore keeps in a file. It
 * covers creating, setting, querying, enumerating, deleting and closing keys and values. Tests
 * check that types and bytes survive a reload, the size negotiation of queries, case-insensitive
 * names, and the error code of each bad call. They also check that unreadable lines are kept aside
 * in a .bad file, a failed write leaves the store whole, writers in threads and forked processes
 * lose nothing, and an in-memory store answers and ends exactly as the file does. KeyHolder closes
 * handles at scope exit, and Bytes and Query convert between UTF-16 text and the stored
 * little-endian bytes.
 */
#include "platform/core/Registry.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::FileSizeLimit;
using testsupport::Slurp;
using testsupport::ScopedRegistryStore;

// Closes a key at the end of a scope.
class KeyHolder {
public:
    ~KeyHolder()
    {
        // Only a non-null handle is closed, so a holder reset to HKEY() closes nothing.
        if (key) RegCloseKey(key);
    }
    // Filled through an API out-parameter; tests may close it themselves and reuse the holder.
    HKEY key;
};

// Key path under HKEY_CURRENT_USER that several tests and WriteNumbers share.
constexpr const char16_t* kTestKey = u"Software\\Velbrook\\Test";

std::vector<BYTE> Bytes(std::u16string_view text, bool terminated = true)
{
    // Each UTF-16 unit becomes two bytes, low byte first, the layout REG_SZ data uses, and a
    // two-byte NUL is appended unless terminated is false. Example: u"no" gives six bytes, 'n' 0
    // 'o' 0 0 0.
    std::vector<BYTE> b;
    for (char16_t c : text) {
        b.push_back(static_cast<BYTE>(c & 0xFF));
        b.push_back(static_cast<BYTE>(c >> 8));
    }
    if (terminated) b.insert(b.end(), {0, 0});
    return b;
}

std::vector<BYTE> Query(HKEY key, const char16_t* name, DWORD* typeOut = nullptr)
{
    // The first call, with a null buffer, asks only for type and size. The second call reads into
    // a buffer of that size, and the buffer is then trimmed to the size returned.
    DWORD size = 0;
    DWORD type = 0;
    // A failure returns a one-byte marker, {0xEE} for the size query and {0xEF} for the read, so
    // the comparison shows which step failed.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {0xEE};
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(key, name, nullptr, nullptr, data.data(), &size) != ERROR_SUCCESS) return {0xEF};
    data.resize(size);
    if (typeOut) *typeOut = type;
    return data;
}

TEST(Registry, EveryTypeSurvivesAReload)
{
    struct Row {
        const char* what;
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> stored;
        std::vector<BYTE> queried;
    };
    // option holds i*37 wrapped to a byte for 60 bytes, a binary pattern with many different byte
    // values.
    std::vector<BYTE> option(60);
    for (std::size_t i = 0; i < option.size(); ++i) option[i] = static_cast<BYTE>(i * 37);
    // Includes quotes, backslashes, a line break, a tab, non-ASCII characters, a surrogate pair
    // and the characters the store file's own syntax uses.
    const std::u16string awkward = u"a \"quoted\" C:\\path\\ line\nbreak\ttab é 軸 \U0001F600 [x] ; = @";
    // Surrogate halves with no partners: they are not valid UTF-16 text and must still round-trip
    // unchanged.
    const std::u16string lone = std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xDC00);
    const std::vector<BYTE> odd = {1, 2, 3};
    // What is stored and what a query returns differ only for REG_SZ stored without its NUL, which
    // comes back with one added. A REG_DWORD of the wrong size is kept as given, neither padded
    // nor refused.
    const Row rows[] = {
        {"plain text", u"Caution Dialog", REG_SZ, Bytes(u"no"), Bytes(u"no")},
        {"text stored without its NUL comes back with it", u"Bare", REG_SZ, Bytes(u"bare", false), Bytes(u"bare")},
        {"text with every character that needs escaping", u"Awkward \"name\"\\", REG_SZ, Bytes(awkward),
         Bytes(awkward)},
        {"unpaired surrogates", u"Lone", REG_SZ, Bytes(lone), Bytes(lone)},
        {"empty text", u"Empty", REG_SZ, Bytes(u""), Bytes(u"")},
        {"32-bit number", u"ChildWindowState", REG_DWORD, {5, 0, 0, 0}, {5, 0, 0, 0}},
        {"negative number", u"ChildWindowLeft", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"number of the wrong size is kept as given", u"Short", REG_DWORD, odd, odd},
        {"binary record", u"OptionSetting", REG_BINARY, option, option},
        {"empty binary", u"Nothing", REG_BINARY, {}, {}},
        {"64-bit number", u"Big", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"list of texts", u"List", REG_MULTI_SZ, Bytes(std::u16string(u"a\0b\0", 4)),
         Bytes(std::u16string(u"a\0b\0", 4))},
        {"default value", nullptr, REG_SZ, Bytes(u"dflt"), Bytes(u"dflt")},
    };
    ScopedRegistryStore scope;
    {
        KeyHolder k;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.key, nullptr),
                  ERROR_SUCCESS);
        for (const auto& r : rows) {
            SCOPED_TRACE(r.what);
            // Each size comes from the vector, so Bare passes 8 bytes with no NUL and Nothing
            // passes 0.
            EXPECT_EQ(RegSetValueExW(k.key, r.name, 0, r.type, r.stored.data(), static_cast<DWORD>(r.stored.size())),
                      ERROR_SUCCESS);
        }
    }
    // Another program reading the file finds the same values.
    std::filesystem::copy_file(scope.Native("registry.ini"), scope.Native("copy.ini"));
    // Use points the store at the copy, so the queries below must parse the written text again.
    scope.Use("copy.ini");
    KeyHolder k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &k.key), ERROR_SUCCESS);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        DWORD type = 0;
        EXPECT_EQ(Query(k.key, r.name, &type), r.queried);
        EXPECT_EQ(type, r.type);
    }
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(k.key, u"", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);  // "" is the default
    // 10 bytes is "dflt" plus its NUL: five units of two bytes each.
    EXPECT_EQ(size, 10u);
}

TEST(Registry, SizeProtocol)
{
    ScopedRegistryStore scope;
    KeyHolder k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.key, nullptr),
              ERROR_SUCCESS);
    const auto value = Bytes(u"no");
    // 6 bytes is "no" plus its NUL.
    ASSERT_EQ(RegSetValueExW(k.key, u"Caution Dialog", 0, REG_SZ, value.data(), 6), ERROR_SUCCESS);

    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(k.key, u"Caution Dialog", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, REG_SZ);

    char16_t small[2] = {u'#', u'#'};
    size = sizeof small;
    // A 4-byte buffer is too small: ERROR_MORE_DATA sets size to the 6 bytes needed and leaves the
    // buffer untouched.
    EXPECT_EQ(RegQueryValueExW(k.key, u"Caution Dialog", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(small[0], u'#');

    char16_t exact[3];
    size = sizeof exact;
    // A buffer of exactly 6 bytes is enough for the text and its NUL.
    EXPECT_EQ(RegQueryValueExW(k.key, u"Caution Dialog", nullptr, nullptr, reinterpret_cast<BYTE*>(exact), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(exact), u"no");

    char16_t large[128];
    size = sizeof large;
    // The name in other case still finds the value, and size is set to the 6 bytes actually
    // written, not the buffer's 256.
    EXPECT_EQ(RegQueryValueExW(k.key, u"CAUTION dialog", nullptr, nullptr, reinterpret_cast<BYTE*>(large), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(std::u16string(large), u"no");

    // Data without a size pointer is refused, and so is setting from a null pointer with a nonzero
    // size.
    EXPECT_EQ(RegQueryValueExW(k.key, u"Caution Dialog", nullptr, nullptr, reinterpret_cast<BYTE*>(large), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(k.key, u"x", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
}

TEST(Registry, KeysMatchWithoutCaseAndEnumerate)
{
    ScopedRegistryStore scope;
    const char16_t* path =
        u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain\\Velbrook\\Pellarun";
    DWORD disposition = 0;
    {
        KeyHolder k;
        // The whole path of many levels is created by one call, and disposition reports that the
        // key is new.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, 0x2001F, nullptr,
                                  &k.key, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
        const auto no = Bytes(u"no");
        EXPECT_EQ(RegSetValueExW(k.key, u"Caution Dialog", 0, REG_SZ, no.data(), 6), ERROR_SUCCESS);
        const BYTE one[4] = {1, 0, 0, 0};
        EXPECT_EQ(RegSetValueExW(k.key, u"Another", 0, REG_DWORD, one, 4), ERROR_SUCCESS);
    }
    KeyHolder again;
    // Creating the same path again opens it instead.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again.key,
                              &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    KeyHolder k;
    // Every part of the path in other case still reaches the same key.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                            u"SOFTWARE\\microsoft\\windows\\currentversion\\explorer\\dontshowmethisdialogagain\\"
                            u"VELBROOK\\pellarun",
                            0, KEY_READ, &k.key),
              ERROR_SUCCESS);
    EXPECT_EQ(Query(k.key, u"caution dialog"), Bytes(u"no"));

    char16_t name[64];
    DWORD chars = 64;
    DWORD type = 0;
    // Values are enumerated in the order they were set, with their stored spelling. chars comes
    // back as the name length without the NUL: 14 for "Caution Dialog".
    EXPECT_EQ(RegEnumValueW(k.key, 0, name, &chars, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Caution Dialog");
    EXPECT_EQ(chars, 14u);
    chars = 64;
    EXPECT_EQ(RegEnumValueW(k.key, 1, name, &chars, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Another");
    EXPECT_EQ(type, REG_DWORD);
    chars = 64;
    // An index past the last value ends the enumeration with ERROR_NO_MORE_ITEMS.
    EXPECT_EQ(RegEnumValueW(k.key, 2, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    chars = 3;
    // Three characters cannot hold the 14-character name and its NUL, so the call fails with
    // ERROR_MORE_DATA.
    EXPECT_EQ(RegEnumValueW(k.key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    KeyHolder parent;
    // Zeta is made under Enum and alpha under enum; they must end up as children of one key.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Enum\\Zeta", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &parent.key, nullptr),
              ERROR_SUCCESS);
    // Closed by hand so the holder can be reused; the destructor closes only the handle opened
    // last.
    RegCloseKey(parent.key);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\enum\\alpha\\deeper", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &parent.key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(parent.key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Enum", 0, KEY_READ, &parent.key), ERROR_SUCCESS);
    std::vector<std::u16string> children;
    // Reads children until the first failure, which is ERROR_NO_MORE_ITEMS once the list is done.
    for (DWORD i = 0;; ++i) {
        chars = 64;
        if (RegEnumKeyExW(parent.key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        children.emplace_back(name);
    }
    // Children are sorted without regard to case, alpha before Zeta although Zeta was created
    // first. deeper is a grandchild and is not listed.
    EXPECT_EQ(children, (std::vector<std::u16string>{u"alpha", u"Zeta"}));
}

TEST(Registry, FailuresHaveTheirCodes)
{
    ScopedRegistryStore scope;
    KeyHolder root;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Codes\\Child", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &root.key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(root.key);
    // The holder is reused: the handle from the create was closed, and the parent is opened with
    // full access.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Codes", 0, KEY_ALL_ACCESS, &root.key),
              ERROR_SUCCESS);

    struct Row {
        const char* what;
        std::function<LSTATUS()> call;
        LSTATUS expected;
    };
    const Row rows[] = {
        {"open a missing key",
         [] {
             // h starts non-null, so the row also checks that a failed open clears the handle; -1
             // reports that it did not.
             HKEY h = HKEY::FromValue(1234);
             const LSTATUS r = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Missing", 0, KEY_READ, &h);
             return h ? LSTATUS(-1) : r;
         },
         ERROR_FILE_NOT_FOUND},
        {"query a missing value",
         [&] { return RegQueryValueExW(root.key, u"none", nullptr, nullptr, nullptr, nullptr); },
         ERROR_FILE_NOT_FOUND},
        {"delete a missing value", [&] { return RegDeleteValueW(root.key, u"none"); }, ERROR_FILE_NOT_FOUND},
        {"delete a missing key", [&] { return RegDeleteTreeW(root.key, u"Nope"); }, ERROR_FILE_NOT_FOUND},
        {"write through a read-only handle",
         [] {
             KeyHolder ro;
             // The open's result is not checked. The set must fail because KEY_READ grants no
             // write access.
             RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Codes", 0, KEY_READ, &ro.key);
             const BYTE b[4] = {};
             return RegSetValueExW(ro.key, u"v", 0, REG_DWORD, b, 4);
         },
         ERROR_ACCESS_DENIED},
        {"key name with a line break",
         [] {
             KeyHolder h;
             return RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\bad\nname", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &h.key, nullptr);
         },
         ERROR_INVALID_PARAMETER},
        {"closed handle",
         [] {
             HKEY h;
             RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Codes", 0, KEY_READ, &h);
             RegCloseKey(h);
             // The handle value is used again after RegCloseKey, and the store must recognize it
             // as closed.
             return RegQueryValueExW(h, u"v", nullptr, nullptr, nullptr, nullptr);
         },
         ERROR_INVALID_HANDLE},
        {"closing twice",
         [] {
             HKEY h;
             RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Codes", 0, KEY_READ, &h);
             RegCloseKey(h);
             return RegCloseKey(h);
         },
         ERROR_INVALID_HANDLE},
        {"handle that was never made",
         [] { return RegQueryValueExW(HKEY::Make(77, 5), u"v", nullptr, nullptr, nullptr, nullptr); },
         ERROR_INVALID_HANDLE},
        {"handle of a deleted key",
         [] {
             // The handle stays open while its key is deleted through a path, and a write through
             // it then reports the deletion.
             KeyHolder h;
             RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Gone", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &h.key, nullptr);
             RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Gone");
             const BYTE b[4] = {};
             return RegSetValueExW(h.key, u"v", 0, REG_DWORD, b, 4);
         },
         ERROR_KEY_DELETED},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.call(), r.expected);
    }

    // What is refused leaves the store as it was.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Codes\\Child", 0, KEY_READ, &root.key),
              ERROR_SUCCESS);
    RegCloseKey(root.key);
    // Deleting by a lower-case path removes Codes together with its Child.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"software\\velbrook\\codes"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Codes\\Child", 0, KEY_READ, &root.key),
              ERROR_FILE_NOT_FOUND);
    // The open above failed, so the holder is reset to an empty handle; otherwise the destructor
    // would close the already closed handle again.
    root.key = HKEY();
}

TEST(Registry, UnreadableLinesAreKeptAside)
{
    ScopedRegistryStore scope;
    // The file holds a good value line, a truncated dword, a line of bytes that are not valid
    // text, a section whose root is not a known root, and a value under that section.
    const std::string damaged =
        "[HKEY_CURRENT_USER\\Software\\Velbrook\\Settings]\n"
        "\"Good\"=dword:0000002a\n"
        "\"Half\"=dword:00\n"
        "garbage \xFF\xFE line\n"
        "[NOT_A_ROOT\\x]\n"
        "\"Orphan\"=\"lost?\"\n";
    // The file is written directly before any API call, so the first open loads the damaged text.
    std::ofstream(scope.Native("registry.ini"), std::ios::binary) << damaged;
    KeyHolder k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Settings", 0, KEY_ALL_ACCESS, &k.key),
              ERROR_SUCCESS);
    EXPECT_EQ(Query(k.key, u"Good"), (std::vector<BYTE>{42, 0, 0, 0}));
    const BYTE seven[4] = {7, 0, 0, 0};
    // Setting a value rewrites the store. The good value must survive that rewrite, and the
    // original damaged text must be kept byte for byte in registry.ini.bad.
    EXPECT_EQ(RegSetValueExW(k.key, u"New", 0, REG_DWORD, seven, 4), ERROR_SUCCESS);
    EXPECT_EQ(Query(k.key, u"Good"), (std::vector<BYTE>{42, 0, 0, 0}));
    EXPECT_EQ(Query(k.key, u"New"), (std::vector<BYTE>{7, 0, 0, 0}));
    EXPECT_EQ(Slurp(scope.Native("registry.ini.bad")), damaged);
}

TEST(Registry, FailedWriteLeavesStoreWhole)
{
    ScopedRegistryStore scope;
    KeyHolder k;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k.key, nullptr),
              ERROR_SUCCESS);
    // A 400-byte binary value makes the file large enough that a limit 100 bytes under its size
    // stops the next rewrite.
    const std::vector<BYTE> big(400, 0xAB);
    ASSERT_EQ(RegSetValueExW(k.key, u"Big", 0, REG_BINARY, big.data(), 400), ERROR_SUCCESS);
    const std::string before = Slurp(scope.Native("registry.ini"));
    const std::size_t files = scope.Count();
    {
        FileSizeLimit limit(before.size() - 100);
        const BYTE b[4] = {1, 2, 3, 4};
        EXPECT_EQ(RegSetValueExW(k.key, u"More", 0, REG_DWORD, b, 4), ERROR_WRITE_FAULT);
    }
    // The file bytes, the number of files and what a query sees are all unchanged: the refused
    // value cannot be found either.
    EXPECT_EQ(Slurp(scope.Native("registry.ini")), before);
    EXPECT_EQ(scope.Count(), files);
    EXPECT_EQ(RegQueryValueExW(k.key, u"More", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
}

void WriteNumbers(const char* prefix, int count, int* failures)
{
    // The key is opened anew for each value, so every write goes through its own handle. A failed
    // create counts as a failure and skips that value.
    for (int i = 0; i < count; ++i) {
        HKEY h;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
            ERROR_SUCCESS) {
            ++*failures;
            continue;
        }
        // Names are the prefix plus the index, so no two writers ever share a value name.
        const std::u16string name = CString::FromUtf8(prefix + std::to_string(i)).str();
        const DWORD v = static_cast<DWORD>(i);
        if (RegSetValueExW(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) != ERROR_SUCCESS) {
            ++*failures;
        }
        RegCloseKey(h);
    }
}

TEST(Registry, ConcurrentWritersLoseNothing)
{
    ScopedRegistryStore scope;
    constexpr int kCount = 15;
    // Other programs first, while this one has a single thread to fork.
    std::vector<pid_t> children;
    for (const char* prefix : {"procA", "procB"}) {
        // Processes are forked before any thread starts, so each child copies a single-threaded
        // process. A child reports its failure count as its exit status, and _exit skips the
        // exit-time cleanup it inherited from the parent.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            WriteNumbers(prefix, kCount, &failures);
            ::_exit(failures);
        }
        children.push_back(pid);
    }
    int failures[3] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back(WriteNumbers, t == 0 ? "threadA" : (t == 1 ? "threadB" : "threadC"), kCount, &failures[t]);
    }
    for (auto& th : threads) th.join();
    // Children are polled until a shared 120-second deadline. A child still running then is
    // killed, and its status fails the check below.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (pid_t pid : children) {
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (done == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(failures[0] + failures[1] + failures[2], 0);

    KeyHolder k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &k.key), ERROR_SUCCESS);
    for (const char* prefix : {"procA", "procB", "threadA", "threadB", "threadC"}) {
        for (int i = 0; i < kCount; ++i) {
            const std::u16string name = CString::FromUtf8(prefix + std::to_string(i)).str();
            SCOPED_TRACE(prefix + std::to_string(i));
            // All 75 values from the five writers must be there with their index; a missing one
            // shows as a marker from Query.
            EXPECT_EQ(Query(k.key, name.c_str()),
                      (std::vector<BYTE>{static_cast<BYTE>(i), 0, 0, 0}));
        }
    }
}

}  // namespace

namespace {

// One run of calls against the store, as a program makes them: what each
// call answered, in order.
std::vector<std::string> RunScript()
{
    std::vector<std::string> answers;
    // Each status is recorded as a label plus its number, so two runs can be compared as lists of
    // strings.
    const auto note = [&](const char* what, LSTATUS status) { answers.push_back(what + std::to_string(status)); };
    KeyHolder k;
    note("create ", RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Mem\\Deep", 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &k.key, nullptr));
    const DWORD number = 77;
    note("set ", RegSetValueExW(k.key, u"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4));
    const std::vector<BYTE> text = Bytes(u"line\nbreak \"q\"");
    note("set ", RegSetValueExW(k.key, u"Text", 0, REG_SZ, text.data(), static_cast<DWORD>(text.size())));
    note("delete missing ", RegDeleteValueW(k.key, u"Nothing"));
    KeyHolder parent;
    // Enumerates the children of a lower-case path, recording each name and then the status that
    // ended the list.
    note("open ", RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\velbrook", 0, KEY_READ, &parent.key));
    for (DWORD i = 0;; ++i) {
        char16_t name[64];
        DWORD chars = 64;
        const LSTATUS status = RegEnumKeyExW(parent.key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        note(status == ERROR_SUCCESS ? CString(name).ToUtf8().c_str() : "end ", status);
        if (status != ERROR_SUCCESS) break;
    }
    // Text must come back with its line break and quotes. Old was written as hex:01,02 in the
    // start text.
    answers.push_back(testing::PrintToString(Query(k.key, u"Text")));
    answers.push_back(testing::PrintToString(Query(k.key, u"Old")));
    // Gone has a child, Below, so deleting it removes a tree, and the open that follows must fail.
    note("delete tree ", RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Gone"));
    note("open gone ", RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velbrook\\Gone", 0, KEY_READ, &parent.key));
    return answers;
}

}  // namespace

// The store kept in memory answers every call as its file does and ends with
// the text the file ends with: a tool that drives the store through many
// inputs in memory reaches what the programs reach through the file.
TEST(Registry, TheStoreInMemoryAnswersAsItsFile)
{
    // The start text holds values under two keys and a line that is not a value line, so both runs
    // also pass through the handling of unreadable lines.
    const std::string start =
        "[HKEY_CURRENT_USER\\Software\\Velbrook\\Gone\\Below]\n\"Old\"=dword:00000005\n"
        "[HKEY_CURRENT_USER\\Software\\Velbrook\\Mem\\Deep]\n\"Old\"=hex:01,02\nnot a value line\n";
    ScopedRegistryStore scope;
    std::ofstream(scope.Native("registry.ini"), std::ios::binary) << start;
    const std::vector<std::string> fromFile = RunScript();
    const std::string fileText = Slurp(scope.Native("registry.ini"));

    std::vector<std::string> fromMemory;
    std::string memoryText;
    {
        // Use points the store at a file that must never appear while the in-memory store is
        // active.
        scope.Use("never.ini");
        // The in-memory store starts from the same text, and Text gives its final text to compare
        // with the file's bytes.
        platform::ScopedRegistryInMemory memory(start);
        fromMemory = RunScript();
        memoryText = memory.Text();
    }
    EXPECT_EQ(fromMemory, fromFile);
    EXPECT_EQ(memoryText, fileText);
    EXPECT_FALSE(std::filesystem::exists(scope.Native("never.ini"))) << "no file while the store is in memory";
}
