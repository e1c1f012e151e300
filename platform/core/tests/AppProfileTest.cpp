/*
 * Checks that the profile functions behave the same whether a ProfileStore names a registry key or
 * an INI file, and that they fall back to the caller's default on a wrong value type, a malformed
 * binary value or a store that names neither. Each test first opens a
 * testsupport::ScopedRegistryStore, whose File gives the INI paths. In the first test both stores
 * run through one sequence of reads, writes and deletions. The order of that sequence matters,
 * since later checks rely on what earlier steps wrote or removed.
 */
#include "platform/core/AppProfile.h"
#include "platform/core/File.h"
#include "platform/core/Registry.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(AppProfile, RegistryAndIniFileBehaveAlike)
{
    testsupport::ScopedRegistryStore scope("qv-appprofile");
    struct Row {
        const char* what;
        // The test fills the first part with a key path and leaves the second empty for the
        // registry, and does the reverse for an INI file.
        platform::ProfileStore store;
    };
    const Row rows[] = {
        {"registry", {u"Software\\Velbrook\\Quorvane", u""}},
        {"ini file", {u"", scope.File("quorvane.ini")}},
    };
    BYTE option[60];
    // Sixty distinct, non-zero bytes running 255, 252, 249 down to 78 (255 − 59 × 3), so the round
    // trip below must return each byte in its place.
    for (int i = 0; i < 60; ++i) option[i] = static_cast<BYTE>(255 - i * 3);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const auto& s = r.store;
        // Starts with one byte, 9, so the failed read below is seen to clear the vector rather
        // than leave it as it was.
        std::vector<BYTE> data{9};
        // Nothing is written yet, so each getter returns its default, and the binary read returns
        // false.
        EXPECT_EQ(static_cast<int>(platform::GetProfileInt(s, u"Settings", u"ChildWindowState", 5)), 5);
        EXPECT_EQ(platform::GetProfileString(s, u"Settings", u"Name", u"none"), u"none");
        EXPECT_FALSE(platform::GetProfileBinary(s, u"Settings", u"OptionSetting", data));
        EXPECT_TRUE(data.empty());

        // GetProfileInt returns an unsigned value, so reads of this −1 cast back to int before
        // comparing.
        EXPECT_TRUE(platform::WriteProfileInt(s, u"Settings", u"ChildWindowLeft", -1));
        EXPECT_TRUE(platform::WriteProfileInt(s, u"Settings", u"ChildWindowMaxCount", 20));
        EXPECT_TRUE(platform::WriteProfileString(s, u"Recent File List", u"File1", u"/home/u/axis 1.txt"));
        EXPECT_TRUE(platform::WriteProfileBinary(s, u"Settings", u"OptionSetting", option, 60));
        // A zero-length binary value is written and later reads back as present but empty, unlike
        // a missing value, for which GetProfileBinary returns false.
        EXPECT_TRUE(platform::WriteProfileBinary(s, u"Settings", u"EmptyRecord", option, 0));

        // Section and key names are matched without regard to case: lower-case names find values
        // written in mixed case.
        EXPECT_EQ(static_cast<int>(platform::GetProfileInt(s, u"settings", u"childwindowleft", 0)), -1);
        EXPECT_EQ(platform::GetProfileInt(s, u"Settings", u"ChildWindowMaxCount", 0), 20u);
        EXPECT_EQ(platform::GetProfileString(s, u"Recent File List", u"File1"), u"/home/u/axis 1.txt");
        ASSERT_TRUE(platform::GetProfileBinary(s, u"Settings", u"OptionSetting", data));
        EXPECT_EQ(data, std::vector<BYTE>(option, option + 60));
        EXPECT_TRUE(platform::GetProfileBinary(s, u"Settings", u"EmptyRecord", data));
        EXPECT_TRUE(data.empty());

        // A null value deletes one key while its neighbour survives, and deleting a key that never
        // existed still returns true.
        EXPECT_TRUE(platform::WriteProfileString(s, u"Settings", u"ChildWindowLeft", nullptr));
        EXPECT_EQ(static_cast<int>(platform::GetProfileInt(s, u"Settings", u"ChildWindowLeft", 7)), 7);
        EXPECT_EQ(platform::GetProfileInt(s, u"Settings", u"ChildWindowMaxCount", 0), 20u);
        EXPECT_TRUE(platform::WriteProfileString(s, u"Settings", u"NeverWritten", nullptr));

        // A null key and a null value delete the whole section; repeating this once the section is
        // gone must still return true.
        EXPECT_TRUE(platform::WriteProfileString(s, u"Recent File List", nullptr, nullptr));
        EXPECT_EQ(platform::GetProfileString(s, u"Recent File List", u"File1", u""), u"");
        EXPECT_TRUE(platform::WriteProfileString(s, u"Recent File List", nullptr, nullptr));
    }
}

// Each stored value is read only through the getter of its own type, and a default ProfileStore
// gives defaults and refuses writes.
TEST(AppProfile, WrongTypesAndMissingStoresGiveDefaults)
{
    testsupport::ScopedRegistryStore scope("qv-appprofile");
    const platform::ProfileStore reg{u"Software\\Velbrook\\Types", u""};
    ASSERT_TRUE(platform::WriteProfileString(reg, u"S", u"Text", u"12"));
    ASSERT_TRUE(platform::WriteProfileInt(reg, u"S", u"Number", 12));
    std::vector<BYTE> data;
    // The string "12" is not parsed as a number, and the stored int is given out neither as a
    // string nor as binary.
    EXPECT_EQ(platform::GetProfileInt(reg, u"S", u"Text", 3), 3u);
    EXPECT_EQ(platform::GetProfileString(reg, u"S", u"Number", u"d"), u"d");
    EXPECT_FALSE(platform::GetProfileBinary(reg, u"S", u"Number", data));

    const platform::ProfileStore ini{u"", scope.File("t.ini")};
    // Plants values GetProfileBinary must reject: ABC has an odd number of characters, ZZ is not
    // hexadecimal.
    std::ofstream(platform::NativePath(scope.File("t.ini"))) << "[S]\nOdd=ABC\nNotHex=ZZ\n";
    EXPECT_FALSE(platform::GetProfileBinary(ini, u"S", u"Odd", data));
    EXPECT_FALSE(platform::GetProfileBinary(ini, u"S", u"NotHex", data));

    // Names neither a key nor a file, so reads give the default and writes return false.
    const platform::ProfileStore nowhere;
    EXPECT_EQ(platform::GetProfileInt(nowhere, u"S", u"Number", 4), 4u);
    EXPECT_FALSE(platform::WriteProfileInt(nowhere, u"S", u"Number", 4));
    EXPECT_FALSE(platform::WriteProfileString(nowhere, u"S", u"Text", u"x"));
}

}  // namespace
