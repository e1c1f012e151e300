/*
 * Tests the path helpers: splitting a path into folder, name, stem and extension with either
 * separator, joining paths, reading the program and settings folders, and creating nested folders.
 */
#include "platform/core/File.h"
#include "platform/core/Paths.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(Paths, PartsAcceptBothSeparators)
{
    struct Row {
        const char16_t* path;
        const char16_t* folder;
        const char16_t* name;
        const char16_t* stem;
        const char16_t* ext;
    };
    // Folders come back with forward slashes and their trailing separator. A leading dot belongs
    // to the stem, and only the last dot starts the extension, so "a.tar.gz" gives "a.tar" and
    // ".gz".
    const Row rows[] = {
        {u"/a/b/name.ext", u"/a/b/", u"name.ext", u"name", u".ext"},
        {u"\\Velbrook\\Quorvane\\CommMan.ini", u"/Velbrook/Quorvane/", u"CommMan.ini", u"CommMan", u".ini"},
        {u"plain", u"", u"plain", u"plain", u""},
        {u"/dir/.hidden", u"/dir/", u".hidden", u".hidden", u""},
        {u"a.tar.gz", u"", u"a.tar.gz", u"a.tar", u".gz"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(CString(r.path).ToUtf8());
        EXPECT_EQ(platform::FolderOf(r.path), r.folder);
        EXPECT_EQ(platform::FileNameOf(r.path), r.name);
        EXPECT_EQ(platform::StemOf(r.path), r.stem);
        EXPECT_EQ(platform::ExtensionOf(r.path), r.ext);
    }
    EXPECT_EQ(platform::JoinPath(u"/x/", u"\\Velbrook\\Quorvane\\"), u"/x/Velbrook/Quorvane/");
    EXPECT_EQ(platform::JoinPath(u"", u"f"), u"f");
}

TEST(Paths, ProgramAndSettingsFolders)
{
    const CString program = platform::GetProgramPath();
    EXPECT_TRUE(platform::FileExists(program));
    EXPECT_EQ(platform::FolderOf(program), platform::GetProgramFolder());

    // XDG_CONFIG_HOME is set only for this scope, and GetAppDataFolder must return it unchanged.
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", "/tmp/qv-xdg");
    EXPECT_EQ(platform::GetAppDataFolder(), u"/tmp/qv-xdg");
}

TEST(Paths, CreateFolderPathMakesEveryLevel)
{
    const testsupport::TempDir dir("qv-paths");
    const auto base = dir.Native("base");
    // Backslashes and a trailing separator in the request are accepted, and every missing level is
    // created.
    const CString deep = CString::FromUtf8(base.string()) + u"\\one\\two\\";
    EXPECT_TRUE(platform::CreateFolderPath(deep));
    EXPECT_TRUE(platform::DirectoryExists(CString::FromUtf8((base / "one" / "two").string())));
    EXPECT_TRUE(platform::CreateFolderPath(deep));  // already there
    // Fails because a folder cannot be created beneath a regular file.
    EXPECT_FALSE(platform::CreateFolderPath(u"/proc/self/exe/sub"));
}

}  // namespace
