/*
 * Tests how COM port numbers map to device paths and back. A fixed rule maps 1–4 to /dev/ttyS0–3,
 * 5–12 to /dev/ttyUSB0–7 and 13–20 to /dev/ttyACM0–7. Overrides come from a ports file named by
 * the kPortsFileVariable environment variable and from in-process ScopedComPortDevice objects. The
 * tests expect the in-process overrides to win over the file, and the file to win over the rule.
 * The PortsFileTest fixture points the variable at a file in a fresh folder for each test, so
 * tests that never write that file see the rule alone.
 */
#include "platform/core/ComPortNames.h"
#include "platform/core/Profile.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using testsupport::ScopedEnv;

// A ports file in a temporary folder, named by the environment for one test.
class PortsFileTest : public ::testing::Test {
protected:
    // m_env's value is built from m_dir, so m_dir must be constructed first; declaring the members
    // in that order is what guarantees this.
    PortsFileTest()
        : m_dir("qv-ports"), m_env(platform::kPortsFileVariable, m_dir.Native("ports.ini").string())
    {
    }

    void WriteFile(const std::string& text)
    {
        // Binary mode keeps the text's line ends as given, so CRLF and bare LF lines reach the
        // parser unchanged.
        std::ofstream out(m_dir.Native("ports.ini"), std::ios::binary);
        out << text;
    }

    testsupport::TempDir m_dir;
    ScopedEnv m_env;
};

// Without overrides, the fixed rule alone: a number gives its device and a
// present device its number.
TEST(ComPortRule, NumbersAndDevicesBothWays)
{
    // An empty ProfileText gives the map no overrides, so only the fixed rule applies.
    const platform::ComPortMap map{platform::ProfileText()};
    struct Row {
        int number;
        const char* device;
    };
    // The ends of each range: 4 is the last ttyS, 5 maps to ttyUSB0 (5 − 5), 12 to ttyUSB7 and 13
    // to ttyACM0 (13 − 13).
    const Row rows[] = {
        {1, "/dev/ttyS0"},    {4, "/dev/ttyS3"},    {5, "/dev/ttyUSB0"},
        {12, "/dev/ttyUSB7"}, {13, "/dev/ttyACM0"}, {20, "/dev/ttyACM7"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.device);
        EXPECT_EQ(map.Device(r.number), r.device);
        EXPECT_EQ(map.List({r.device}), (std::vector<platform::ComPortEntry>{{r.number, r.device}}));
    }
    // Numbers outside 1–20 have no device, however far out they lie.
    for (int number : {0, -1, 21, 255, 70000}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(map.Device(number), "");
    }
    // No number is given to names past a range's end, with a leading zero, trailing characters, no
    // digits, a missing /dev/ prefix, a minus sign or a family outside the rule.
    for (const char* device : {"/dev/ttyS4", "/dev/ttyUSB8", "/dev/ttyACM12", "/dev/ttyUSB01", "/dev/ttyS",
                               "/dev/ttyUSB1x", "/dev/tty0", "ttyS0", "/dev/ttyS-1", "/dev/pts/3"}) {
        SCOPED_TRACE(device);
        EXPECT_TRUE(map.List({device}).empty());
    }
}

TEST_F(PortsFileTest, ListsPresentDevicesWithOverrides)
{
    // Only four of these match the rule: ttyS7 would be 8 and ttyACM9 would be 22, both outside
    // their ranges, and tty0 and /dev/pts/7 follow no rule, so those appear only when an override
    // names them.
    const std::vector<std::string> present = {"/dev/ttyS0",   "/dev/ttyS1",   "/dev/ttyS7", "/dev/ttyUSB1",
                                              "/dev/ttyACM0", "/dev/ttyACM9", "/dev/tty0",  "/dev/pts/7"};
    struct Override {
        int number;
        const char* device;
    };
    struct Row {
        const char* name;
        std::vector<Override> overrides;
        std::vector<platform::ComPortEntry> expected;
    };
    // Expected lists are ordered by number. In the second row /dev/ttyUSB1 moves from 6 to 3 and
    // no longer appears at 6. In the last row, 13 is pointed at an absent device, so /dev/ttyACM0
    // loses its number and 41 lists nothing, leaving only 40 added.
    const Row rows[] = {
        {"rule only",
         {},
         {{1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}, {6, "/dev/ttyUSB1"}, {13, "/dev/ttyACM0"}}},
        {"a device moved to another number is listed once",
         {{3, "/dev/ttyUSB1"}},
         {{1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}, {3, "/dev/ttyUSB1"}, {13, "/dev/ttyACM0"}}},
        {"an empty override hides a device",
         {{1, ""}},
         {{2, "/dev/ttyS1"}, {6, "/dev/ttyUSB1"}, {13, "/dev/ttyACM0"}}},
        {"overrides to present and absent devices",
         {{40, "/dev/pts/7"}, {41, "/dev/pts/99"}, {13, "/dev/pts/98"}},
         {{1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}, {6, "/dev/ttyUSB1"}, {40, "/dev/pts/7"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Overrides last only while their ScopedComPortDevice objects live, so each row's are
        // destroyed at the end of its iteration, before the next row starts.
        std::vector<std::unique_ptr<platform::ScopedComPortDevice>> scoped;
        for (const Override& o : r.overrides)
            scoped.push_back(std::make_unique<platform::ScopedComPortDevice>(o.number, o.device));
        EXPECT_EQ(platform::ListComPorts(present), r.expected);
    }
}

TEST_F(PortsFileTest, FileOverridesFollowProfileRules)
{
    // The file mixes CRLF and bare LF line ends and a section name with spaces inside its
    // brackets; the rows expect keys in [General] and [Other] to be ignored, so 2 and 9 keep their
    // rule devices.
    WriteFile("; ports of this machine\r\n"
              "[General]\r\n"
              "COM2=/dev/elsewhere\r\n"
              "[ ports ]\r\n"
              "com3 = \"/dev/pts/5\"\r\n"
              "COM3=/dev/pts/6\r\n"
              "Com7=relative/path\r\n"
              "COM8=\n"
              "COM0=/dev/zero-number\n"
              "COMx=/dev/not-a-number\n"
              "COM99999=/dev/too-big\n"
              "[Other]\n"
              "COM9=/dev/other-section\n");
    struct Row {
        int number;
        const char* device;
    };
    const Row rows[] = {
        {2, "/dev/ttyS1"},     // another section's key does not count
        {3, "/dev/pts/5"},     // case-insensitive, quotes stripped, first one wins
        {7, ""},               // a relative path maps to nothing
        {8, ""},               // so does an empty value
        {9, "/dev/ttyUSB4"},
        {1, "/dev/ttyS0"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.number);
        EXPECT_EQ(platform::ComPortDevice(r.number), r.device);
    }
    {
        // Scoped overrides stack: the innermost one wins, and once both leave the block, 3 falls
        // back to the file's /dev/pts/5.
        platform::ScopedComPortDevice inProcess(3, "/dev/pts/9");
        EXPECT_EQ(platform::ComPortDevice(3), "/dev/pts/9");
        platform::ScopedComPortDevice nested(3, "/dev/pts/10");
        EXPECT_EQ(platform::ComPortDevice(3), "/dev/pts/10");
    }
    EXPECT_EQ(platform::ComPortDevice(3), "/dev/pts/5");
}

// The fixture's path names a file that is never written, so lookups use the rule: 5 is the first
// ttyUSB, and 21 lies past the last range.
TEST_F(PortsFileTest, MissingFileGivesTheRule)
{
    EXPECT_EQ(platform::ComPortDevice(5), "/dev/ttyUSB0");
    EXPECT_EQ(platform::ComPortDevice(21), "");
}

// With the variable unset, the path is built under XDG_CONFIG_HOME; once the variable is set, its
// value is used as given.
TEST(ComPortsFile, DefaultLivesInTheSettingsFolder)
{
    ScopedEnv noFile(platform::kPortsFileVariable, std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", "/tmp/qv-config");
    EXPECT_EQ(platform::ComPortsFilePath(), "/tmp/qv-config/Velbrook/Quorvane/ports.ini");
    ScopedEnv named(platform::kPortsFileVariable, "/tmp/elsewhere.ini");
    EXPECT_EQ(platform::ComPortsFilePath(), "/tmp/elsewhere.ini");
}

}  // namespace
