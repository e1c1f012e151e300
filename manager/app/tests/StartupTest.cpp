/*
 * Tests the manager's start-up pieces. They cover the single-instance guard within one process and
 * across a forked child, and reading the language code from text and from the loaded resource
 * module. They also check the required-file list, the check over it and the messages for missing
 * files, the load and release order of the resource module and its parameter-definition tables,
 * and how the profile is chosen. AppFixtures supplies the resource module, environment variables
 * and temporary folders. ScriptedMessageBox records boxes so a test can prove that a check shows
 * nothing by itself.
 */
#include "manager/app/Language.h"
#include "manager/app/ManagerResources.h"
#include "manager/app/ManagerStartup.h"
#include "manager/app/RequiredFiles.h"
#include "manager/app/SingleInstanceGuard.h"
#include "platform/core/ResourceModule.h"
#include "resources/manager/resource_ids.h"
#include "tests/support/ScriptedMessageBox.h"

#include "AppFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <unistd.h>

namespace {

// A name no other test or program of the user uses.
CString UniqueAppName(const char* tag)
{
    // The process id keeps the names of test runs that happen at the same time apart, and the tag
    // keeps the tests within one run apart.
    return CString::FromUtf8(std::string("QvGuardTest-") + tag + "-" + std::to_string(::getpid()));
}

TEST(SingleInstanceGuard, SecondGuardIsRefusedUntilTheFirstEnds)
{
    const CString app = UniqueAppName("second");
    {
        CSingleInstanceGuard first;
        // ASSERT rather than EXPECT, because every later expectation in the block assumes this
        // guard holds the name.
        ASSERT_EQ(first.Acquire(app), CSingleInstanceGuard::Result::First);
        EXPECT_TRUE(first.IsHeld());
        CSingleInstanceGuard second;
        // Even a guard in the process that already holds the name is refused.
        EXPECT_EQ(second.Acquire(app), CSingleInstanceGuard::Result::AlreadyRunning);
        EXPECT_FALSE(second.IsHeld());
        // The refused guard closed its handle: a third one is still refused.
        CSingleInstanceGuard third;
        EXPECT_EQ(third.Acquire(app), CSingleInstanceGuard::Result::AlreadyRunning);
        // Another program's name is free.
        CSingleInstanceGuard other;
        EXPECT_EQ(other.Acquire(UniqueAppName("other")), CSingleInstanceGuard::Result::First);
    }
    // The guards of the block are destroyed at its end, and that ends the hold, so a new guard is
    // first again.
    CSingleInstanceGuard again;
    EXPECT_EQ(again.Acquire(app), CSingleInstanceGuard::Result::First);
}

TEST(SingleInstanceGuard, NameIsSharedWithTheUsersOtherProcesses)
{
    // Only the "Global\\" prefix is added in front of the application name.
    EXPECT_EQ(CSingleInstanceGuard::MutexName(u"Quorvane"), u"Global\\Quorvane");
}

TEST(SingleInstanceGuard, AGuardHeldByAnotherProcessRefuses)
{
    const CString app = UniqueAppName("child");
    // The child tells the parent over ready that it has tried the guard, then waits on finish
    // until the parent has tried its own, so the child's hold spans the parent's attempt.
    int ready[2];
    int finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports '1' for First and '0' for anything else, blocks until released, then
    // leaves with _exit so none of the parent's copied test state is torn down in the child.
    if (child == 0) {
        CSingleInstanceGuard guard;
        const char result = guard.Acquire(app) == CSingleInstanceGuard::Result::First ? '1' : '0';
        (void)!::write(ready[1], &result, 1);
        char done = 0;
        (void)!::read(finish[0], &done, 1);
        ::_exit(0);
    }
    char result = 0;
    // This blocking read lets the parent go on only once the child has made its attempt.
    ASSERT_EQ(::read(ready[0], &result, 1), 1);
    EXPECT_EQ(result, '1');
    {
        CSingleInstanceGuard guard;
        EXPECT_EQ(guard.Acquire(app), CSingleInstanceGuard::Result::AlreadyRunning);
    }
    (void)!::write(finish[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], finish[0], finish[1]}) ::close(fd);
    // The other process has gone, and with it its hold.
    CSingleInstanceGuard guard;
    EXPECT_EQ(guard.Acquire(app), CSingleInstanceGuard::Result::First);
}

TEST(Language, FromStringOneHundredTen)
{
    // Only the exact upper-case codes match: lower case, a trailing blank and empty text all give
    // kLanguageOther.
    EXPECT_EQ(LanguageOfText(u"JPN"), kLanguageJapanese);
    EXPECT_EQ(LanguageOfText(u"ENG"), kLanguageEnglish);
    EXPECT_EQ(LanguageOfText(u"eng"), kLanguageOther);
    EXPECT_EQ(LanguageOfText(u"JPN "), kLanguageOther);
    EXPECT_EQ(LanguageOfText(u""), kLanguageOther);
    {
        // With a locale's module loaded, the language comes from that module; the inner scope
        // unloads the Japanese module before the English one loads.
        appfx::ManagerModule module("ja");
        ASSERT_TRUE(module.Loaded());
        EXPECT_EQ(LoadManagerLanguage(), kLanguageJapanese);
    }
    appfx::ManagerModule module("en");
    ASSERT_TRUE(module.Loaded());
    EXPECT_EQ(LoadManagerLanguage(), kLanguageEnglish);
}

// Each test gets the English module, a recorder of message boxes, and the manager's list built
// with a help path that exists nowhere.
class RequiredFilesTest : public testing::Test {
protected:
    appfx::ManagerModule m_module{"en"};
    ScriptedMessageBox m_boxes;
    std::vector<RequiredFile> m_files = ManagerRequiredFiles(u"/nowhere/quorvane-help.html");

    // A locator that finds everything but the names given.
    RequiredFileLocator AllBut(std::set<std::u16string> missing)
    {
        // The set is captured by value, so the locator keeps its own copy after AllBut returns.
        return [missing](const RequiredFile& f) { return missing.count(f.name.str()) == 0; };
    }
};

TEST_F(RequiredFilesTest, ListsThePlatformNamesInOrder)
{
    std::vector<CString> names;
    for (const RequiredFile& f : m_files) names.push_back(f.name);
    const std::vector<CString> expected = {u"libplatform-core.so", u"libplatform-ui.so", u"ZeblLangLib.dll",
                                           u"Tarnwell.dll", u"PellarunLib.dll", u"Halvisk.dll",
                                           u"/nowhere/quorvane-help.html", u"YvekInitParameter.rid", u"pellarun"};
    EXPECT_EQ(names, expected);
    // Only the last three entries carry a warning id; the tests below show that a missing entry
    // with id 0 stops start-up, while one with a warning lets it go on.
    const UINT warnings[] = {0, 0, 0, 0, 0, 0, IDS_HELP_FILE_MISSING, IDS_DATABASE_FILE_MISSING,
                             IDS_SIMULATOR_MISSING};
    for (std::size_t i = 0; i < m_files.size(); ++i) EXPECT_EQ(m_files[i].warningId, warnings[i]) << i;
    // The sixth entry is shown to the user under another name than the one it is looked up by.
    EXPECT_EQ(m_files[5].shownName, u"libHalvisk.so");
}

TEST_F(RequiredFilesTest, FirstMissingRequiredFileStopsTheCheckAndIsNamed)
{
    // Three files are missing, but only the first of them in list order, PellarunLib.dll, is
    // reported.
    const RequiredFilesCheck check = CheckRequiredFiles(m_files, AllBut({u"PellarunLib.dll", u"Halvisk.dll", u"pellarun"}));
    EXPECT_FALSE(check.canStart);
    ASSERT_EQ(check.missing.size(), 1u) << "the check ends at the first missing required file";
    EXPECT_EQ(check.missing[0].name, u"PellarunLib.dll");
    const RequiredFileMessage message = MissingFileMessage(check.missing[0]);
    // The message names the file by its shown name, not by the name it is looked up by.
    EXPECT_NE(message.text.Find(u"libPellarunLib.so"), -1) << message.text.ToUtf8();
    // MB_ICONMASK keeps just the icon bits of the box type, so the buttons chosen do not matter.
    EXPECT_EQ(message.type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(message.caption, u"Quorvane - start-up check");
    EXPECT_TRUE(m_boxes.Shown().empty()) << "the check itself shows nothing";
}

TEST_F(RequiredFilesTest, OptionalFilesAreNotedWithTheirWarningsAndStartUpGoesOn)
{
    // Both entries that carry warnings are missing; both are reported in list order, help file
    // before simulator, and start-up is still allowed.
    const RequiredFilesCheck check = CheckRequiredFiles(m_files, AllBut({u"/nowhere/quorvane-help.html", u"pellarun"}));
    EXPECT_TRUE(check.canStart);
    ASSERT_EQ(check.missing.size(), 2u);
    const char16_t* parts[] = {u"help file", u"simulator"};
    for (std::size_t i = 0; i < check.missing.size(); ++i) {
        SCOPED_TRACE(i);
        const RequiredFileMessage message = MissingFileMessage(check.missing[i]);
        EXPECT_NE(message.text.Find(parts[i]), -1) << message.text.ToUtf8();
        EXPECT_EQ(message.type & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_EQ(message.caption, u"Quorvane - start-up check");
    }
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(RequiredFilesTest, NothingMissingFindsNothing)
{
    const RequiredFilesCheck check = CheckRequiredFiles(m_files, AllBut({}));
    EXPECT_TRUE(check.canStart);
    EXPECT_TRUE(check.missing.empty());
}

TEST_F(RequiredFilesTest, LocatorLooksBesideTheProgramOnly)
{
    appfx::TempDir dir;
    appfx::Spit(dir.Native("help.html"), "help");
    struct Row {
        const char* name;
        RequiredFile file;
        bool found;
    };
    // Module and ProgramFile rows are looked for beside the program, so a name with a folder part
    // is refused. Path rows use the full path, and an empty path is never found.
    const Row rows[] = {
        {"library built beside the tests", {RequiredFile::Kind::Module, u"Tarnwell.dll", u"", 0}, true},
        {"library that is nowhere", {RequiredFile::Kind::Module, u"NoSuchLibrary.dll", u"", 0}, false},
        {"platform library", {RequiredFile::Kind::ProgramFile, u"libplatform-core.so", u"", 0}, true},
        {"program file that is nowhere", {RequiredFile::Kind::ProgramFile, u"no-such-program", u"", 0}, false},
        {"a folder part is refused", {RequiredFile::Kind::ProgramFile, u"../bin/libplatform-core.so", u"", 0}, false},
        {"full path", {RequiredFile::Kind::Path, dir.File("help.html"), u"", 0}, true},
        {"full path missing", {RequiredFile::Kind::Path, dir.File("gone.html"), u"", 0}, false},
        {"empty path", {RequiredFile::Kind::Path, u"", u"", 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LocateRequiredFile(row.file), row.found);
    }
}

TEST(ManagerResources, ModuleAndTablesComeAndGoInOrder)
{
    // For the test's lifetime QV_LANG is "en", which selects the English module.
    appfx::ScopedEnv english("QV_LANG", "en");
    // LoadModule must switch the current resource handle away from this one, and Release or the
    // destructor must put it back.
    const HMODULE before = AfxGetResourceHandle();
    {
        CManagerResources resources;
        ASSERT_TRUE(resources.LoadModule());
        EXPECT_NE(AfxGetResourceHandle(), before);
        EXPECT_EQ(appfx::LoadText(IDS_APP_NAME), u"Quorvane");
        ASSERT_TRUE(resources.LoadParamDefTables());
        ASSERT_NE(resources.Table(0), nullptr);
        ASSERT_NE(resources.Table(1), nullptr);
        // Only tables 0 and 1 exist; number 2 gives null.
        EXPECT_EQ(resources.Table(2), nullptr);
        EXPECT_FALSE((*resources.Table(0))[0].name.IsEmpty());
        resources.Release();
        EXPECT_EQ(resources.Table(0), nullptr);
        EXPECT_FALSE(resources.IsLoaded());
        EXPECT_EQ(AfxGetResourceHandle(), before);
        // A second Release with nothing loaded is expected to pass without effect.
        resources.Release();
        // Loaded again, then left to the destructor.
        ASSERT_TRUE(resources.LoadModule());
    }
    // The destructor undid the second load and restored the earlier handle.
    EXPECT_EQ(AfxGetResourceHandle(), before);
}

TEST(ManagerResources, TablesAreReadFromTheManagersModuleWhenFirstAskedFor)
{
    appfx::ScopedEnv english("QV_LANG", "en");
    CManagerResources resources;
    EXPECT_EQ(resources.Table(0), nullptr) << "no module, no table";
    ASSERT_TRUE(resources.LoadModule());
    const HMODULE manager = AfxGetResourceHandle();
    // Reference copies are read straight from the manager's module so the cached tables can be
    // compared with them.
    ParamDefTableSlot expected[2];
    ASSERT_TRUE(LoadParamDefTable(expected[0], 0, manager));
    ASSERT_TRUE(LoadParamDefTable(expected[1], 1, manager));
    {
        // Another module is current when a window first asks (a library's
        // dialog runs in its own): the tables still come from the manager's.
        platform::ScopedResourceHandle other{HMODULE()};
        ParamDefTableSlot fromCurrent;
        // Without a module argument the table is read from the current module, which here is none,
        // so it fails.
        EXPECT_FALSE(LoadParamDefTable(fromCurrent, 0));
        // Two threads asking at once get the one table.
        const ParamDefTable* seen[2] = {nullptr, nullptr};
        // Both threads ask for table 1 before it has been read; both must get the same pointer, so
        // it is read only once.
        std::thread second([&] { seen[1] = resources.Table(1); });
        seen[0] = resources.Table(1);
        second.join();
        ASSERT_NE(seen[0], nullptr);
        EXPECT_EQ(seen[0], seen[1]);
        ASSERT_NE(resources.Table(0), nullptr);
    }
    for (int number = 0; number < 2; ++number) {
        SCOPED_TRACE(number);
        const ParamDefTable& table = *resources.Table(number);
        for (std::size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].name, (*expected[number])[i].name);
            EXPECT_EQ(table[i].maximum, (*expected[number])[i].maximum);
            // The next pointers are compared only for null, since they point into different
            // copies.
            EXPECT_EQ(table[i].next != nullptr, (*expected[number])[i].next != nullptr);
        }
    }
    EXPECT_EQ(resources.Table(0), resources.Table(0)) << "read once";
    resources.Release();
    // After Release even a table that was already read is no longer handed out.
    EXPECT_EQ(resources.Table(0), nullptr) << "nothing is read after the module is gone";
    ASSERT_TRUE(resources.LoadModule());
    // Once the module is back, the tables are read again on request.
    EXPECT_NE(resources.Table(1), nullptr);
}

TEST(ManagerResources, AMissingModuleIsAFailureWithAPlainEnglishText)
{
    ScriptedMessageBox boxes;
    CManagerResources resources;
    EXPECT_FALSE(resources.LoadModule(u"no-such-resources.dll"));
    EXPECT_FALSE(resources.IsLoaded());
    EXPECT_FALSE(resources.LoadParamDefTables());
    // A failed LoadModule shows no box itself; the caller shows kResourceModuleMissingText.
    EXPECT_TRUE(boxes.Shown().empty()) << "the application tells it";
    // Find returning 0 means the text begins with this phrase.
    EXPECT_EQ(CString(kResourceModuleMissingText).Find(u"Failed to load resource.dll"), 0);
}

TEST(ManagerStartup, TheProfileIsTheRegistryKeyOrTheIniFile)
{
    appfx::ManagerModule module("en");
    // With false the profile goes to a registry key under Software; with true an ini file path is
    // set instead.
    EXPECT_EQ(SetUpManagerProfile(false, u"Quorvane").registryKey, u"Software\\Velbrook\\Quorvane");
    EXPECT_FALSE(SetUpManagerProfile(true, u"Quorvane").iniFile.IsEmpty());
}


}  // namespace
