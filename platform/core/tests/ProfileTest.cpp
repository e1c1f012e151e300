/*
 * Tests the INI-style profile functions: the Win32-shaped read and write calls together with the
 * platform helpers and the ProfileText editor. Each test writes bytes into a TempDir with Spit and
 * calls the functions on a path from dir.File. It then checks the returned values, or reads the
 * file back byte for byte with Slurp. The read tests fix the parsing rules, the list and
 * truncation conventions and the code-page handling under AnsiCodePageScope. The write tests fix
 * minimal edits, refusals that leave the file unchanged, replacement of the whole file, and
 * concurrent writers.
 */
#include "platform/core/CodePage.h"
#include "platform/core/Profile.h"
#include "tests/support/LanguageScopes.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

using testsupport::AnsiCodePageScope;
using testsupport::FileSizeLimit;
using testsupport::TempDir;
using testsupport::Slurp;
using testsupport::Spit;

// Compares through UTF-8 so that gtest prints a mismatch as readable text rather than as char16_t
// code units.
std::string Utf8(const char16_t* s) { return CString(s).ToUtf8(); }

// The double-NUL list as separate names.
std::vector<std::u16string> SplitList(const char16_t* buf)
{
    // Each step skips the name just added and its NUL, and the empty name made by the closing
    // second NUL stops the walk. Example: "General\0Serial\0\0" advances 8 and then 7 units and
    // gives two names. The buffer must end with two NULs.
    std::vector<std::u16string> names;
    for (const char16_t* p = buf; *p; p += names.back().size() + 1) names.emplace_back(p);
    return names;
}

// Shared sample with CR LF endings and one bare LF, a second [general] section in other case, a
// bracket line with blanks and trailing text, a comment, a line without '=', a line with nothing
// before '=', and a last line with no line end; a row in the read and list tests checks each of
// these.
const char kSample[] =
    "; link settings\r\n"
    "[General]\r\n"
    "  DefaultPort = 2 \r\n"
    "Name=\"  quoted  \"\r\n"
    "Single='x'\r\n"
    "Mixed=\"abc'\r\n"
    "Empty=\r\n"
    "Tabbed\t=\tvalue with  inner  blanks\t\r\n"
    "\r\n"
    "[general]\r\n"
    "DefaultPort=9\r\n"
    "Extra=only in the second copy\r\n"
    "  [ Serial ]  trailing text\r\n"
    "BaudRate=38400\n"
    "BAUDRATE=115200\r\n"
    ";Comment=hidden\r\n"
    "NoEquals line\r\n"
    "=no key\r\n"
    "Last=end";

TEST(ProfileRead, NamesValuesAndDefaults)
{
    TempDir dir;
    Spit(dir.Native("s.ini"), kSample);
    const CString file = dir.File("s.ini");
    struct Row {
        const char* what;
        const char16_t* section;
        const char16_t* key;
        const char16_t* def;
        const char16_t* expected;
    };
    // The second [general] copy holds DefaultPort=9 and Extra, yet reads still give 2 and the
    // default, so only the first section of a name counts. A default keeps its leading blanks and
    // loses its trailing ones.
    const Row rows[] = {
        {"exact names, blanks around the value dropped", u"General", u"DefaultPort", u"d", u"2"},
        {"names ignore case", u"GENERAL", u"defaultport", u"d", u"2"},
        {"names given with blanks", u" General ", u" DefaultPort ", u"d", u"2"},
        {"blanks inside quotes kept", u"General", u"Name", u"d", u"  quoted  "},
        {"single quotes stripped", u"General", u"Single", u"d", u"x"},
        {"unmatched quotes kept", u"General", u"Mixed", u"d", u"\"abc'"},
        {"empty value is not the default", u"General", u"Empty", u"d", u""},
        {"tabs are blanks, inner blanks kept", u"General", u"Tabbed", u"d", u"value with  inner  blanks"},
        {"second copy of a section is not read", u"General", u"Extra", u"d", u"d"},
        {"bracketed name trimmed, text after ] ignored", u"serial", u"baudrate", u"d", u"38400"},
        {"comment lines are not keys", u"Serial", u";Comment", u"d", u"d"},
        {"lines without = are not keys", u"Serial", u"NoEquals line", u"d", u"d"},
        {"last line without a line end", u"Serial", u"Last", u"d", u"end"},
        {"missing key gives the default", u"Serial", u"Parity", u"odd", u"odd"},
        {"missing section gives the default", u"TCPIP", u"PortNumber", u"23", u"23"},
        {"trailing blanks of the default dropped", u"TCPIP", u"x", u"  def  ", u"  def"},
        {"null default is empty", u"TCPIP", u"x", nullptr, u""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The buffer starts as '#' followed by zeros, so a call that wrote nothing shows "#"
        // instead of matching an empty expected value.
        char16_t buf[260] = {u'#'};
        const DWORD n = GetPrivateProfileStringW(r.section, r.key, r.def, buf, 260, file);
        EXPECT_EQ(Utf8(buf), Utf8(r.expected));
        // The count is the number of characters copied without the closing NUL; for the null
        // default it is 0.
        EXPECT_EQ(n, std::char_traits<char16_t>::length(r.expected));
        // ReadPrivateProfileString must agree with the buffer-based call on every row.
        EXPECT_EQ(Utf8(platform::ReadPrivateProfileString(r.section, r.key, r.def, file)), Utf8(r.expected));
    }

    // A missing file is not an error: the default "9" is copied and its length 1 is returned.
    char16_t buf[16];
    EXPECT_EQ(GetPrivateProfileStringW(u"General", u"DefaultPort", u"9", buf, 16, dir.File("missing.ini")), 1u);
    EXPECT_EQ(Utf8(buf), "9");
}

TEST(ProfileRead, IntegersAreLenient)
{
    TempDir dir;
    Spit(dir.Native("i.ini"),
        "[N]\r\nplain=42\r\nlead=  -7mm\r\nplus=+15\r\nword=abc\r\nempty=\r\nhuge=99999999999\r\n"
        "hex=0x1F\r\nquoted=\"12\"\r\n");
    const CString file = dir.File("i.ini");
    struct Row {
        const char16_t* key;
        int expected;
    };
    // The leading decimal number is taken and the first other character ends it: "  -7mm" gives
    // -7, "+15" gives 15, "0x1F" stops at x and gives 0, and "abc" gives 0 rather than the
    // default. An empty value and a missing key both give the default 55, a number past the int
    // range gives INT32_MAX, and quotes are stripped before parsing.
    const Row rows[] = {
        {u"plain", 42}, {u"lead", -7},        {u"plus", 15}, {u"word", 0},    {u"empty", 55},
        {u"huge", INT32_MAX}, {u"hex", 0}, {u"quoted", 12}, {u"missing", 55},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(CString(r.key).ToUtf8());
        // The section is asked for as "n" while the file has [N], so every row also checks that
        // section names ignore case.
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(u"n", r.key, 55, file)), r.expected);
    }
}

TEST(ProfileRead, SectionAndKeyListsAndTruncation)
{
    TempDir dir;
    Spit(dir.Native("s.ini"), kSample);
    const CString file = dir.File("s.ini");

    char16_t buf[260];
    // A null section lists the section names. The later [general] copy is not listed again, and "
    // [ Serial ]  trailing text" is listed as Serial.
    DWORD n = GetPrivateProfileStringW(nullptr, nullptr, u"d", buf, 260, file);
    EXPECT_EQ(SplitList(buf), (std::vector<std::u16string>{u"General", u"Serial"}));
    EXPECT_EQ(n, 15u);  // "General\0Serial\0", without the closing NUL
    // With a null section the key argument is ignored and the same list comes back.
    EXPECT_EQ(GetPrivateProfileStringW(nullptr, u"ignored", u"d", buf, 260, file), 15u);

    // A null key lists the keys of the first matching section. Only BaudRate and Last are listed,
    // because BAUDRATE repeats a name, ";Comment" and "NoEquals line" are not keys, and "=no key"
    // has no name. The count is 8+1+4+1 = 14.
    n = GetPrivateProfileStringW(u"serial", nullptr, u"d", buf, 260, file);
    EXPECT_EQ(SplitList(buf), (std::vector<std::u16string>{u"BaudRate", u"Last"}));
    EXPECT_EQ(n, 14u);
    // Keys come in file order, and Empty is included even though its value is empty.
    EXPECT_EQ(platform::PrivateProfileKeys(u"General", file),
              (std::vector<CString>{u"DefaultPort", u"Name", u"Single", u"Mixed", u"Empty", u"Tabbed"}));

    // An unknown section returns 0 and still writes two NULs, so a SplitList walk over the buffer
    // stops at once.
    n = GetPrivateProfileStringW(u"Nowhere", nullptr, u"d", buf, 260, file);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], 0);

    // A list that does not fit is cut and closed with two NULs.
    char16_t small[6];
    // Six units hold "Gene" and two NULs, and the count reports only the 4 characters of text.
    n = GetPrivateProfileStringW(nullptr, nullptr, u"d", small, 6, file);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::u16string(small, 6), std::u16string(u"Gene\0\0", 6));

    // A value that does not fit is cut and closed with one NUL.
    char16_t four[4];
    // Four units hold three characters and a NUL, so "38400" comes back as "384" with a count of
    // 3.
    EXPECT_EQ(GetPrivateProfileStringW(u"Serial", u"BaudRate", u"", four, 4, file), 3u);
    EXPECT_EQ(Utf8(four), "384");
    char16_t untouched[2] = {u'#', u'#'};
    // A size of 0 writes nothing, not even a NUL, and returns 0.
    EXPECT_EQ(GetPrivateProfileStringW(u"Serial", u"BaudRate", u"", untouched, 0, file), 0u);
    EXPECT_EQ(untouched[0], u'#');
}

TEST(ProfileRead, EntriesOfASectionInOneRead)
{
    TempDir dir;
    // COM3 appears twice in other case, COM4 has blanks and quotes, COM7 is empty, a comment line
    // sits among the entries, and [ports] repeats later with COM9, which must not appear.
    Spit(dir.Native("e.ini"),
        "[Ports]\r\nCOM3=/dev/pts/5\r\ncom3=/dev/pts/9\r\n  COM4 = \"/dev/ttyUSB1\" \r\n; note\r\nCOM7=\r\n"
        "[Other]\r\nCOM1=/x\r\n[ports]\r\nCOM9=/later\r\n");
    const CString file = dir.File("e.ini");
    using Entries = std::vector<std::pair<CString, CString>>;
    // Each key once, with the value a read of that key gives: the first
    // spelling, the first section of the name.
    const auto entriesOf = [](LPCWSTR section, LPCWSTR path) {
        platform::ProfileText text;
        text.Load(path);
        return text.Entries(section);
    };
    const Entries entries = entriesOf(u"PORTS", file);
    EXPECT_EQ(entries, (Entries{{u"COM3", u"/dev/pts/5"}, {u"COM4", u"/dev/ttyUSB1"}, {u"COM7", u""}}));
    for (const auto& [key, value] : entries) {
        SCOPED_TRACE(key.ToUtf8());
        // Each listed pair must equal a single-key read, so Entries and ReadPrivateProfileString
        // agree on duplicates and on quoting.
        EXPECT_EQ(platform::ReadPrivateProfileString(u"Ports", key, u"default", file), value);
    }
    EXPECT_EQ(platform::PrivateProfileKeys(u"Ports", file), (std::vector<CString>{u"COM3", u"COM4", u"COM7"}));
    // Section names keep the first spelling, Ports, and list it once.
    EXPECT_EQ(platform::PrivateProfileSectionNames(file), (std::vector<CString>{u"Ports", u"Other"}));
    EXPECT_TRUE(entriesOf(u"Nowhere", file).empty());
    // A null section gives no entries; it does not fall back to listing sections.
    EXPECT_TRUE(entriesOf(nullptr, file).empty());
    EXPECT_TRUE(entriesOf(u"Ports", dir.File("missing.ini")).empty());
}

TEST(ProfileRead, ManyNamesAreListedOnceEach)
{
    // Forty thousand names, every one written twice in other letter case.
    TempDir dir;
    // Every section name and key is written a second time in upper case, so listing them once each
    // requires folding case over 40,000 names.
    std::string bytes;
    std::string keys = "[Keys]\r\n";
    for (int i = 0; i < 40000; ++i) {
        bytes += "[Section" + std::to_string(i) + "]\r\n[SECTION" + std::to_string(i) + "]\r\n";
        keys += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\r\nKEY" + std::to_string(i) + "=x\r\n";
    }
    Spit(dir.Native("many.ini"), bytes + keys);
    const std::vector<CString> sections = platform::PrivateProfileSectionNames(dir.File("many.ini"));
    // 40,000 SectionN names plus Keys; the SECTIONN copies do not count.
    ASSERT_EQ(sections.size(), 40001u);
    EXPECT_EQ(sections[39999], CString(u"Section39999"));
    platform::ProfileText text;
    ASSERT_TRUE(text.Load(dir.File("many.ini")));
    // Entries keeps the first spelling and value of each key: Key12345 with 12345, not KEY12345
    // with x.
    const auto entries = text.Entries(u"keys");
    ASSERT_EQ(entries.size(), 40000u);
    EXPECT_EQ(entries[12345].first, CString(u"Key12345"));
    EXPECT_EQ(entries[12345].second, CString(u"12345"));
    const std::vector<CString> listed = platform::PrivateProfileKeys(u"keys", dir.File("many.ini"));
    ASSERT_EQ(listed.size(), 40000u);
    EXPECT_EQ(listed[12345], CString(u"Key12345"));
}

TEST(ProfileRead, CodePagesAndBom)
{
    TempDir dir;
    {
        // Under a Shift-JIS ANSI code page, a new file with no byte order mark is written in that
        // code page. Reading it back converts it to the same UTF-16 text.
        AnsiCodePageScope sjis(CP_SHIFT_JIS);
        ASSERT_TRUE(WritePrivateProfileStringW(u"軸", u"名前", u"ロボット", dir.File("j.ini")));
        EXPECT_EQ(Slurp(dir.Native("j.ini")), "[\x8E\xB2]\r\n\x96\xBC\x91\x4F=\x83\x8D\x83\x7B\x83\x62\x83\x67\r\n");
        EXPECT_EQ(platform::ReadPrivateProfileString(u"軸", u"名前", u"", dir.File("j.ini")), u"ロボット");
    }
    // A file that starts with a UTF-8 mark is UTF-8 whatever the code page, and stays so.
    AnsiCodePageScope western(CP_WESTERN);
    // The file starts with the UTF-8 mark and holds UTF-8 text, which the Western code page would
    // otherwise read as other characters.
    Spit(dir.Native("u.ini"), "\xEF\xBB\xBF[A]\r\nk=\xC3\xA9t\xC3\xA9\r\n");
    EXPECT_EQ(platform::ReadPrivateProfileString(u"A", u"k", u"", dir.File("u.ini")), u"été");
    // The write appends j after k, keeps the mark at the front, and encodes ü as UTF-8 rather than
    // in the Western code page.
    ASSERT_TRUE(WritePrivateProfileStringW(u"A", u"j", u"ü", dir.File("u.ini")));
    EXPECT_EQ(Slurp(dir.Native("u.ini")), "\xEF\xBB\xBF[A]\r\nk=\xC3\xA9t\xC3\xA9\r\nj=\xC3\xBC\r\n");
}

// Base for the write tests: a hand-written comment, a value with blanks and an inline ';' that a
// read returns as part of the value, a comment line before [TCPIP], and a second [serial] copy
// holding a later BaudRate and Old.
const char kWriteBase[] =
    "; written by hand\r\n"
    "[Serial]\r\n"
    "BaudRate=38400\r\n"
    "  Parity = odd  ; keep my layout\r\n"
    "\r\n"
    "; about TCP\r\n"
    "[TCPIP]\r\n"
    "PortNumber=23\r\n"
    "[serial]\r\n"
    "BaudRate=9600\r\n"
    "Old=1\r\n";

TEST(ProfileWrite, ChangesOnlyWhatItMust)
{
    struct Row {
        const char* what;
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
        std::string expected;
    };
    const std::string base = kWriteBase;
    // Builds each expected file from base by one substitution; every from string used occurs once
    // in base.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = base;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // A new key lands after the last key of the first section copy, before the blank line.
    // Deleting a key clears it from every copy, the second [serial] included. Deleting a section
    // removes both copies but keeps the comment before [TCPIP]. A value with outer blanks or outer
    // quotes is wrapped in double quotes, so a read returns it unchanged.
    const Row rows[] = {
        {"new key goes after the section's last key", u"SERIAL", u"StopBit", u"1",
         replaced("  Parity = odd  ; keep my layout\r\n",
                  "  Parity = odd  ; keep my layout\r\nStopBit=1\r\n")},
        {"changed key keeps its place and spelling", u"serial", u"baudrate", u"115200",
         replaced("BaudRate=38400", "BaudRate=115200")},
        {"unchanged value keeps its line", u"Serial", u"Parity", u"odd  ; keep my layout", base},
        {"deleted key goes from every copy of the section", u"Serial", u"BaudRate", nullptr,
         "; written by hand\r\n[Serial]\r\n  Parity = odd  ; keep my layout\r\n\r\n; about TCP\r\n"
         "[TCPIP]\r\nPortNumber=23\r\n[serial]\r\nOld=1\r\n"},
        {"deleted section goes with every copy, the next section's comment stays", u"Serial", nullptr, nullptr,
         "; written by hand\r\n\r\n; about TCP\r\n[TCPIP]\r\nPortNumber=23\r\n"},
        {"new section at the end", u"Flow", u"Control", u"none", base + "\r\n[Flow]\r\nControl=none\r\n"},
        {"value that would lose its blanks is quoted", u"TCPIP", u"Host", u" padded ",
         replaced("PortNumber=23\r\n", "PortNumber=23\r\nHost=\" padded \"\r\n")},
        {"value that would lose its quotes is quoted again", u"TCPIP", u"PortNumber", u"'23'",
         replaced("PortNumber=23", "PortNumber=\"'23'\"")},
        {"deleting what is missing changes nothing", u"TCPIP", u"Nothing", nullptr, base},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row gets a fresh directory and file, so no row sees another row's writes.
        TempDir dir;
        Spit(dir.Native("w.ini"), base);
        const CString file = dir.File("w.ini");
        EXPECT_TRUE(WritePrivateProfileStringW(r.section, r.key, r.value, file));
        EXPECT_EQ(Slurp(dir.Native("w.ini")), r.expected);
        // Only writes of a value are read back; deletions have nothing to compare.
        if (r.key && r.value) {
            EXPECT_EQ(Utf8(platform::ReadPrivateProfileString(r.section, r.key, u"?", file)), Utf8(r.value));
        }
        // A count of one file means no temporary or backup file is left beside w.ini.
        EXPECT_EQ(dir.Count(), 1u);
    }
}

TEST(ProfileWrite, CreatesFilesButNotFolders)
{
    TempDir dir;
    // The int is written as decimal text with its sign, into a new file that starts directly with
    // the section line.
    EXPECT_TRUE(platform::WritePrivateProfileInt(u"General", u"DefaultPort", -3, dir.File("new.ini")));
    EXPECT_EQ(Slurp(dir.Native("new.ini")), "[General]\r\nDefaultPort=-3\r\n");

    // A missing folder is not created: the call fails and leaves no directory behind.
    EXPECT_FALSE(WritePrivateProfileStringW(u"General", u"DefaultPort", u"1", dir.File("no/such/folder.ini")));
    EXPECT_FALSE(std::filesystem::exists(dir.Native("no")));

    // Backslashes work as separators; LF files come back with CR LF.
    Spit(dir.Native("lf.ini"), "[A]\nx=1\n");
    CString backslashed = dir.File("lf.ini");
    // Replacing every '/' with '\' checks that backslash paths reach the same file.
    backslashed.Replace(u'/', u'\\');
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"y", u"2", backslashed));
    // The whole file comes back with CR LF endings, including the x line the call did not touch.
    EXPECT_EQ(Slurp(dir.Native("lf.ini")), "[A]\r\nx=1\r\ny=2\r\n");

    // Deleting from a file that does not exist leaves no file behind.
    EXPECT_TRUE(WritePrivateProfileStringW(u"A", u"x", nullptr, dir.File("ghost.ini")));
    EXPECT_FALSE(std::filesystem::exists(dir.Native("ghost.ini")));
}

TEST(ProfileWrite, RefusesWhatCouldNotBeReadBack)
{
    struct Row {
        const char* what;
        const char16_t* section;
        const char16_t* key;
        const char16_t* value;
    };
    // Each row would write something that a later read could not return as given. A line break
    // would start new lines or sections, and '=' would split the key. A leading ';' or '[' would
    // turn the line into a comment or a section. A blank key trims to nothing, and a section needs
    // a name without ']'.
    const Row rows[] = {
        {"line break in a value", u"A", u"k", u"1\r\n[B]\r\nk=2"},
        {"line break in a key", u"A", u"k\nx", u"1"},
        {"= in a key", u"A", u"k=x", u"1"},
        {"key that reads as a comment", u"A", u";k", u"1"},
        {"key that reads as a section", u"A", u"[k", u"1"},
        {"blank key", u"A", u"  ", u"1"},
        {"] in a section", u"A]B", u"k", u"1"},
        {"empty section", u"", u"k", u"1"},
        {"no section", nullptr, u"k", u"1"},
    };
    TempDir dir;
    const std::string before = "[A]\r\nk=0\r\n";
    Spit(dir.Native("r.ini"), before);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_FALSE(WritePrivateProfileStringW(r.section, r.key, r.value, dir.File("r.ini")));
        // A refused write leaves the bytes exactly as they were.
        EXPECT_EQ(Slurp(dir.Native("r.ini")), before);
    }
    {
        // Names and values the file's code page cannot hold.
        AnsiCodePageScope western(CP_WESTERN);
        // With a Western code page and a file without a UTF-8 mark, these CJK characters have no
        // encoding, so each write is refused rather than stored as other text.
        for (const auto& r : {Row{"section", u"\u8a2d\u5b9a", u"k", u"1"}, Row{"key", u"A", u"\u8a2d", u"1"},
                              Row{"value", u"A", u"k", u"\u5b9a"}}) {
            SCOPED_TRACE(r.what);
            EXPECT_FALSE(WritePrivateProfileStringW(r.section, r.key, r.value, dir.File("r.ini")));
            EXPECT_EQ(Slurp(dir.Native("r.ini")), before);
        }
    }
    // A null path and an empty file name both fail.
    EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"1", nullptr));
    EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"1", dir.File("")));
}

TEST(ProfileWrite, FailedWriteLeavesOldFileWhole)
{
    TempDir dir;
    std::string before = "[A]\r\n";
    for (int i = 0; i < 40; ++i) before += "key" + std::to_string(i) + "=value\r\n";
    Spit(dir.Native("f.ini"), before);
    {
        // With the size limit set 10 bytes below the current length, writing the larger whole file
        // fails. The original must still be intact afterwards, with no leftover file.
        FileSizeLimit limit(before.size() - 10);
        EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"more", u"data", dir.File("f.ini")));
    }
    EXPECT_EQ(Slurp(dir.Native("f.ini")), before);
    EXPECT_EQ(dir.Count(), 1u);  // no temporary file left

    // What is not a plain file is neither waited on nor replaced.
    ASSERT_EQ(::mkfifo(dir.Native("fifo.ini").c_str(), 0600), 0);
    EXPECT_FALSE(WritePrivateProfileStringW(u"A", u"k", u"1", dir.File("fifo.ini")));
    EXPECT_EQ(platform::ReadPrivateProfileString(u"A", u"k", u"none", dir.File("fifo.ini")), u"none");
    // The FIFO is still there and has not been replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(dir.Native("fifo.ini")));
}

// A writer of many keys changes the file's text and writes the file once:
// every key it was given is there, a key that could not be read back is
// refused without losing the others, and what the writer does not own keeps
// its bytes. A file that cannot be read is left as it is.
TEST(ProfileWrite, ManyKeysGoInOneWrite)
{
    TempDir dir;
    const std::string before = "; kept\r\n[Window]\r\nLEFT=1\r\nOther=x\r\n";
    Spit(dir.Native("m.ini"), before);
    // The inode before the update, to show later that the file was replaced by a new one rather
    // than rewritten in place.
    struct stat old {};
    ASSERT_EQ(::stat(dir.Native("m.ini").c_str(), &old), 0);
    int calls = 0;
    // The callback edits a ProfileText loaded from the file, and UpdatePrivateProfile writes the
    // result once. The call returns false here because the callback does, yet the accepted changes
    // are still written.
    const bool all = platform::UpdatePrivateProfile(dir.File("m.ini"), [&](platform::ProfileText& text) {
        ++calls;
        EXPECT_EQ(text.ReadInt(u"Window", u"LEFT", 0), 1) << "the change starts from the file";
        bool ok = text.WriteInt(u"Window", u"LEFT", 10);
        // Each call comes before "&& ok", so every write runs even after an earlier one failed.
        ok = text.WriteInt(u"Window", u"TOP", 20) && ok;
        ok = text.Write(u"Window", u"Bad=Key", u"1") && ok;
        ok = text.Write(u"New", u"Title", u"a b") && ok;
        return ok;
    });
    EXPECT_FALSE(all) << "the refused key is reported";
    EXPECT_EQ(calls, 1);
    // LEFT keeps its place and spelling, TOP goes after Other, New follows a blank line at the
    // end, and no Bad=Key line appears.
    EXPECT_EQ(Slurp(dir.Native("m.ini")),
              "; kept\r\n[Window]\r\nLEFT=10\r\nOther=x\r\nTOP=20\r\n\r\n[New]\r\nTitle=a b\r\n");
    struct stat now {};
    ASSERT_EQ(::stat(dir.Native("m.ini").c_str(), &now), 0);
    EXPECT_NE(now.st_ino, old.st_ino) << "replaced whole, as every write is";
    EXPECT_EQ(dir.Count(), 1u) << "no temporary file left";

    // Nothing changed: nothing written.
    EXPECT_TRUE(platform::UpdatePrivateProfile(dir.File("m.ini"), [](platform::ProfileText& text) {
        return text.WriteInt(u"Window", u"LEFT", 10);
    }));
    struct stat same {};
    ASSERT_EQ(::stat(dir.Native("m.ini").c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, now.st_ino);

    // The text in memory reads as the file does.
    const platform::ProfileText text(Slurp(dir.Native("m.ini")));
    EXPECT_EQ(text.ReadInt(u"window", u"top", 0), 20);
    EXPECT_EQ(text.SectionNames(), (std::vector<CString>{CString(u"Window"), CString(u"New")}));
    EXPECT_EQ(text.Bytes(), Slurp(dir.Native("m.ini")));

    ASSERT_EQ(::mkfifo(dir.Native("fifo.ini").c_str(), 0600), 0);
    bool asked = false;
    // For a FIFO the update fails before the callback is called, so no change is ever computed.
    EXPECT_FALSE(platform::UpdatePrivateProfile(dir.File("fifo.ini"), [&](platform::ProfileText& t) {
        asked = true;
        return t.WriteInt(u"A", u"B", 1);
    }));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(std::filesystem::is_fifo(dir.Native("fifo.ini")));
}

TEST(ProfileWrite, ConcurrentWritersLoseNothing)
{
    TempDir dir;
    const CString file = dir.File("c.ini");
    constexpr int kThreads = 4;
    constexpr int kKeys = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                CString key;
                key.Format(u"T%dK%d", t, k);
                // Each call reads, changes and replaces the whole file. Four threads writing
                // twenty keys each into two shared sections must not lose a key to another
                // thread's replacement.
                platform::WritePrivateProfileInt(t % 2 ? u"Odd" : u"Even", key, t * 100 + k, file);
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            CString key;
            key.Format(u"T%dK%d", t, k);
            SCOPED_TRACE(key.ToUtf8());
            // -1 as the default means that a missing value shows as a failure and cannot pass as
            // key 0 of thread 0.
            EXPECT_EQ(platform::ReadPrivateProfileInt(t % 2 ? u"Odd" : u"Even", key, -1, file), t * 100 + k);
        }
    }
}

}  // namespace
