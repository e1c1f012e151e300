/*
 * Tests saving a motion list to its settings file and reading it back. It checks the exact text
 * written, the removal of keys a shorter list no longer uses, and that foreign sections and
 * comments survive. A failed or killed save must leave the old file whole and no scratch copy
 * behind. Unreadable, binary or invalid content is refused, with the failing row reported and only
 * the rows before it kept. The fixture loads a Japanese resource module and gives each test an
 * empty temporary folder and an empty list. Build refills that list from entries; with its 2 and
 * '.', a number start of 7.5 is saved as 7.50.
 */
#include "simulator/core/MotionSettingsFile.h"

#include "platform/core/File.h"
#include "platform/core/Profile.h"

#include "SimFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class MotionSettingsFileTest : public ::testing::Test {
protected:
    void Build(MotionMode mode, std::initializer_list<MotionEntry> entries)
    {
        MotionSettings settings;
        settings.mode = mode;
        settings.entries = entries;
        LoadMotionSettings(list, settings, 2, u'.');
    }

    simfx::SimulatorModule module{"ja"};
    simfx::TempDir dir;
    MotionList list;
};

TEST_F(MotionSettingsFileTest, WritesTheListAndReadsItBack)
{
    // Continuous mode: rows 2 and 3 leave their start empty. The expected text shows each saved
    // start taken from the previous end, P3 and then P4, and the mode written as MotionType=0.
    Build(MotionMode::kContinuous, {{u"P2", u"P3", u"0"}, {u"", u"P4", u"500"}, {u"", u"P1", u"20"}});
    ASSERT_EQ(list.Count(), 3);
    const CString path = dir.File("moves.mos");
    ASSERT_TRUE(WriteMotionSettingsFile(path, CString(u"1.2.2"), list));
    // The file is compared byte for byte: CR LF line ends and a blank line between the two
    // sections.
    EXPECT_EQ(simfx::Slurp(dir.Native("moves.mos")),
              "[Motion Setting File]\r\nAppVer=1.2.2\r\n\r\n[Setting Data]\r\nMotionType=0\r\n"
              "MotionData1=P2,P3,0\r\nMotionData2=P3,P4,500\r\nMotionData3=P4,P1,20\r\n");

    MotionSettings read;
    ASSERT_EQ(ReadMotionSettingsFile(path, read), MotionFileStatus::kOk);
    MotionList loaded;
    // Reading back and loading with the same arguments must give the same rows as the list that
    // was saved.
    LoadMotionSettings(loaded, read, 2, u'.');
    ASSERT_EQ(loaded.Count(), 3);
    for (int row = 1; row <= 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(loaded.Row(row), list.Row(row));
    }
}

TEST_F(MotionSettingsFileTest, AShorterListLeavesNoKeysOfTheLongerOneAndOtherSectionsStay)
{
    const CString path = dir.File("moves.mos");
    // A comment line and a foreign section already in the file must outlive both saves.
    simfx::Spit(dir.Native("moves.mos"), "; kept\r\n[Notes]\r\nby=hand\r\n");
    Build(MotionMode::kIndividual, {{u"1", u"P1", u"0"}, {u"2", u"P2", u"0"}, {u"3", u"P3", u"0"}});
    ASSERT_TRUE(WriteMotionSettingsFile(path, CString(), list));
    Build(MotionMode::kIndividual, {{u"7.5", u"P9", u"100"}});
    ASSERT_TRUE(WriteMotionSettingsFile(path, CString(), list));
    const std::vector<CString> keys = platform::PrivateProfileKeys(kMotionDataSection, path);
    // MotionData2 and MotionData3 from the three-row save must be gone after the one-row save.
    EXPECT_EQ(keys, (std::vector<CString>{CString(u"MotionType"), CString(u"MotionData1")}));
    EXPECT_EQ(platform::ReadPrivateProfileString(kMotionDataSection, u"MotionData1", u"", path),
              CString(u"7.50,P9,100"));
    EXPECT_EQ(platform::ReadPrivateProfileString(u"Notes", u"by", u"", path), CString(u"hand"));
    // The leading comment must still open the file.
    EXPECT_EQ(simfx::Slurp(dir.Native("moves.mos")).rfind("; kept\r\n", 0), 0u);
}

TEST_F(MotionSettingsFileTest, AFailedSaveLeavesTheOldFileWhole)
{
    const CString path = dir.File("moves.mos");
    Build(MotionMode::kContinuous, {{u"P1", u"P2", u"0"}});
    ASSERT_TRUE(WriteMotionSettingsFile(path, CString(u"1"), list));
    const std::string before = simfx::Slurp(dir.Native("moves.mos"));
    // A value the file cannot hold fails the save part way through its keys.
    ASSERT_TRUE(list.SetCellText(1, kMotionEndColumn, CString(u"P2\r\nMotionData9=x")));
    EXPECT_FALSE(WriteMotionSettingsFile(path, CString(u"2"), list));
    EXPECT_EQ(simfx::Slurp(dir.Native("moves.mos")), before);
    // A save into a folder that does not exist fails as well.
    EXPECT_FALSE(WriteMotionSettingsFile(dir.File("no-such-folder/moves.mos"), CString(), list));
    // No scratch copy is left behind.
    EXPECT_EQ(dir.Count(), 1u);
}

TEST_F(MotionSettingsFileTest, ScratchCopiesFollowTheSchemeAndAKilledSavesCopyGoesWithTheNextSave)
{
    const CString path = dir.File("moves.mos");
    // The scratch copy a save killed half-way leaves: of an ended process,
    // from before this one began.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The scratch name follows the scheme: a dot, the file name, ".tmp-", a process id, a dash and
    // six characters.
    const std::string left = ".moves.mos.tmp-" + std::to_string(child) + "-Ab12Cd";
    simfx::Spit(dir.Native(left.c_str()), "[Setting Data]\r\nMotionType=1\r\n");
    // Both file times are set long before this process started, so the copy looks left over from
    // an earlier run.
    const struct timeval past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimes(dir.Native(left.c_str()).c_str(), past), 0);
    // The scratch path the save itself would use has the same prefix.
    const std::string name =
        std::filesystem::path(platform::TemporaryPathBeside(dir.Native("moves.mos").string())).filename();
    EXPECT_EQ(name.rfind(".moves.mos.tmp-", 0), 0u) << name;

    Build(MotionMode::kContinuous, {{u"P1", u"P2", u"0"}});
    ASSERT_TRUE(WriteMotionSettingsFile(path, CString(u"1"), list));
    // After the save, only the target remains: the stale copy was removed.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"moves.mos"});
}

TEST_F(MotionSettingsFileTest, UnreadableAndForeignFilesAreRefused)
{
    MotionSettings read;
    // The entry placed beforehand shows that a refused read hands back nothing.
    read.entries.push_back({u"P1", u"P2", u"0"});
    EXPECT_EQ(ReadMotionSettingsFile(dir.File("missing.mos"), read), MotionFileStatus::kUnreadable);
    // Binary content that is not a settings file is refused.
    simfx::Spit(dir.Native("foreign.mos"), std::string("\x89PNG\r\n\x1a\n\0\0\0", 11));
    EXPECT_EQ(ReadMotionSettingsFile(dir.File("foreign.mos"), read), MotionFileStatus::kUnreadable);
    EXPECT_EQ(read.entries.size(), 1u) << "a refused file hands nothing back";

    // A motion file without motions is a valid, empty list of its type.
    simfx::Spit(dir.Native("empty.mos"), "[Setting Data]\r\nMotionType=3\r\n");
    ASSERT_EQ(ReadMotionSettingsFile(dir.File("empty.mos"), read), MotionFileStatus::kOk);
    // A MotionType of 3 reads back as the individual type.
    EXPECT_EQ(read.mode, MotionMode::kIndividual);
    EXPECT_TRUE(read.entries.empty());
}

TEST_F(MotionSettingsFileTest, ABadValueStopsAtItsRowAndAGapEndsTheList)
{
    simfx::Spit(dir.Native("bad.mos"),
                "[Motion Setting File]\r\nAppVer=whatever\r\n[Setting Data]\r\nMotionType=0\r\n"
                "MotionData1=12.5,P3,0\r\nMotionData2=12.5,P4,0\r\nMotionData3=P4,P5,0\r\n");
    MotionSettings read;
    int row = 0;
    // A number start is allowed only in row 1 of the continuous type. Row 2 fails, the row is
    // reported, and only row 1 is kept.
    EXPECT_EQ(ReadMotionSettingsFile(dir.File("bad.mos"), read, &row), MotionFileStatus::kInvalidValue);
    EXPECT_EQ(row, 2) << "a number starts only motion 1 of the continuous type";
    EXPECT_EQ(read.entries.size(), 1u);

    simfx::Spit(dir.Native("gap.mos"),
                "[Setting Data]\r\nMotionType=1\r\nMotionData1=1,P3,0\r\nMotionData3=2,P4,0\r\n");
    // MotionData2 is missing, so reading ends after row 1 and still succeeds.
    ASSERT_EQ(ReadMotionSettingsFile(dir.File("gap.mos"), read), MotionFileStatus::kOk);
    EXPECT_EQ(read.entries.size(), 1u);
}

TEST_F(MotionSettingsFileTest, AContinuedMotionNamingAnotherStartPointIsRefused)
{
    // Row 2's " P3 " matches the previous end once its blanks are trimmed. Row 3 names P7 although
    // row 2 ended at P4.
    simfx::Spit(dir.Native("start.mos"),
                "[Setting Data]\r\nMotionType=0\r\n"
                "MotionData1=P2,P3,0\r\nMotionData2= P3 ,P4,0\r\nMotionData3=P7,P5,0\r\nMotionData4=P5,P6,0\r\n");
    MotionSettings read;
    int row = 0;
    EXPECT_EQ(ReadMotionSettingsFile(dir.File("start.mos"), read, &row), MotionFileStatus::kInvalidValue);
    EXPECT_EQ(row, 3) << "motion 3 would start at P4, not at the P7 the file names";
    EXPECT_EQ(read.entries.size(), 2u);

    // The individual type keeps every start as written.
    simfx::Spit(dir.Native("individual.mos"),
                "[Setting Data]\r\nMotionType=1\r\nMotionData1=P2,P3,0\r\nMotionData2=P7,P5,0\r\n");
    ASSERT_EQ(ReadMotionSettingsFile(dir.File("individual.mos"), read), MotionFileStatus::kOk);
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[1].start, CString(u"P7"));
}

// A lone sign and a lone '.' count as numbers, and an empty text does not. A decimal point is
// accepted only when decimals are allowed. Blanks, a trailing sign, a comma and an exponent are
// always refused.
TEST(MotionSettingsText, NumberTexts)
{
    const struct {
        const char16_t* text;
        bool decimals;
        bool accepted;
    } cases[] = {
        {u"0", false, true},     {u"+5", false, true},   {u"-", false, true},     {u"", false, false},
        {u"1.5", false, false},  {u"1.5", true, true},   {u".", true, true},      {u"1.2.3", true, false},
        {u" 100", false, false}, {u"10-", false, false}, {u"1,0", true, false},   {u"1e3", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(IsNumberText(c.text, c.decimals), c.accepted);
    }
}

// Accepted: a capital P with an optional sign and a number 1..255, blanks around it allowed. A
// plain number is accepted only when numberAllowed is set, and P0 is refused even then.
TEST(MotionSettingsText, PointFields)
{
    const struct {
        const char16_t* text;
        bool numberAllowed;
        bool accepted;
    } cases[] = {
        {u"P1", false, true},    {u"P255", false, true},  {u"P+5", false, true},   {u" P3 ", false, true},
        {u"P256", false, false}, {u"P0", false, false},   {u"p2", false, false},   {u"P1000", false, false},
        {u"P", false, false},    {u"P-1", false, false},  {u"P1.5", false, false}, {u"12.5", false, false},
        {u"12.5", true, true},   {u"-3", true, true},     {u"", true, false},      {u"P0", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(CheckPointField(CString(c.text), c.numberAllowed), c.accepted);
    }
}

// A value needs exactly two commas and an end that is a point. The dwell must be whole-number text
// without blanks, where a lone minus sign still passes.
TEST(MotionSettingsText, MotionDataValues)
{
    const struct {
        const char* name;
        int row;
        MotionMode mode;
        const char16_t* value;
        bool accepted;
    } cases[] = {
        {"number start in row 1, continuous", 1, MotionMode::kContinuous, u"12.5,P3,0", true},
        {"number start in row 2, continuous", 2, MotionMode::kContinuous, u"12.5,P3,0", false},
        {"number start in row 2, individual", 2, MotionMode::kIndividual, u"12.5,P3,0", true},
        {"dwell with decimals", 1, MotionMode::kIndividual, u"P1,P2,1.5", false},
        {"dwell with a leading blank", 1, MotionMode::kIndividual, u"P1,P2, 100", false},
        {"dwell of a minus sign", 1, MotionMode::kIndividual, u"P1,P2,-", true},
        {"a third comma", 1, MotionMode::kIndividual, u"P1,P2,0,0", false},
        {"too short", 1, MotionMode::kIndividual, u"P1,", false},
        {"one comma", 1, MotionMode::kIndividual, u"P1,P2", false},
        {"blanks around points", 1, MotionMode::kIndividual, u" P1 , P2 ,0", true},
        {"end as a number", 1, MotionMode::kIndividual, u"P1,12,0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MotionEntry entry;
        EXPECT_EQ(ParseMotionData(c.row, CString(c.value), c.mode, entry), c.accepted);
    }
    MotionEntry entry;
    // In row 2 of the continuous type the start is cleared, since the motion before supplies it.
    ASSERT_TRUE(ParseMotionData(2, CString(u" P3 , P4 ,7"), MotionMode::kContinuous, entry));
    EXPECT_EQ(entry, (MotionEntry{CString(), CString(u"P4"), CString(u"7")}))
        << "a continued motion's start comes from the motion before";
}

}  // namespace
