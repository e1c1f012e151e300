/*
 * Tests reading the version record embedded in a shared library built for the tests, which sits in
 * the program folder. ReadVersionRecord fills a VersionRecord from a DLL-style name, the .so name
 * or a full path, and must do so without loading the library. The system-shaped calls
 * GetFileVersionInfoSizeW, GetFileVersionInfoW and VerQueryValueW expose the same record as a
 * block that is queried by backslash paths. Damaged, foreign or missing files must fail with an
 * error text, no texts and a size of 0. The last error distinguishes a file that was found without
 * a record from a file that was not found.
 */
#include "platform/core/VersionInfo.h"

#include "platform/core/File.h"
#include "platform/core/LastError.h"
#include "platform/core/Paths.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

using testsupport::TempDir;

// Full native path of the test library, used both for lookups by path and as the source of damaged
// copies.
fs::path LibraryPath() { return fs::path(platform::NativePath(platform::GetProgramFolder())) / "libqvtest-library.so"; }

// Every name form must resolve to the same file: a DLL-style name in either case, the .so name and
// the absolute path.
TEST(VersionInfoTest, TextsOfALibraryReadBackByFileNameWithoutLoadingIt)
{
    const std::string native = LibraryPath().string();
    const CString names[] = {u"qvtest-library.dll", u"QVTEST-LIBRARY.DLL", u"libqvtest-library.so",
                             CString::FromUtf8(native)};
    for (const CString& name : names) {
        SCOPED_TRACE(name.ToUtf8());
        platform::VersionRecord record;
        CString error;
        ASSERT_TRUE(platform::ReadVersionRecord(name, record, &error)) << error.ToUtf8();
        EXPECT_EQ(record.Text(u"CompanyName"), CString(u"Velbrook"));
        EXPECT_EQ(record.Text(u"ProductName"), CString(u"試験ライブラリ"));
        EXPECT_EQ(record.Text(u"FileDescription"), CString(u"Library \"loaded\" by tests"));
        EXPECT_EQ(record.Text(u"FileVersion"), CString(u"1.2.3.4"));
        // Keys are matched without regard to case.
        EXPECT_EQ(record.Text(u"productversion"), CString(u"1.2.3"));
        EXPECT_EQ(record.Text(u"LegalCopyright"), CString(u"Copyright (C) 2024 Velbrook"));
        EXPECT_EQ(record.Text(u"Comments"), CString(u"a \\ backslash"));
        EXPECT_EQ(record.Text(u"InternalName"), CString(u"qvtest-library"));
        EXPECT_EQ(record.Text(u"OriginalFileName"), CString(u"libqvtest-library.so"));
        EXPECT_FALSE(record.Has(u"SpecialBuild"));
        EXPECT_FALSE(record.Has(u"LegalTrademarks")) << "only the texts given";
        // An absent key reads back as an empty text.
        EXPECT_EQ(record.Text(u"SpecialBuild"), CString());
        const WORD file[4] = {1, 2, 3, 4};
        // The product text has three parts, so the fourth numeric part is 0.
        const WORD product[4] = {1, 2, 3, 0};
        EXPECT_EQ(std::memcmp(record.fileVersion, file, sizeof file), 0);
        EXPECT_EQ(std::memcmp(record.productVersion, product, sizeof product), 0);
    }
    // RTLD_NOLOAD returns a handle only when the library is already loaded, so null shows that
    // none of the reads above loaded it.
    void* dl = ::dlopen(native.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(dl, nullptr) << "reading a version must not load the file";
    // Drops the reference that dlopen took if the library was loaded.
    if (dl) ::dlclose(dl);
}

TEST(VersionInfoTest, SystemShapedCallsAnswerTheQueriesOfAboutBoxes)
{
    // Set to a nonzero value so that the check below shows the call wrote 0 into it.
    DWORD handle = 99;
    const DWORD size = GetFileVersionInfoSizeW(u"qvtest-library.dll", &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<BYTE> block(size);
    // A buffer one byte short of the reported size is refused.
    EXPECT_FALSE(GetFileVersionInfoW(u"qvtest-library.dll", 0, size - 1, block.data())) << "too small";
    ASSERT_TRUE(GetFileVersionInfoW(u"qvtest-library.dll", 0, size, block.data()));

    LPVOID value = nullptr;
    UINT length = 0;
    // The translation value is two WORDs, 4 bytes in all.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    WORD translation[2];
    std::memcpy(translation, value, 4);
    CString prefix;
    // Each WORD is written as four lowercase hex digits to build the string-table prefix.
    prefix.Format(u"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);
    EXPECT_EQ(prefix, CString(u"\\StringFileInfo\\040904b0\\"));

    struct Case {
        const char* row;
        CString query;
        const char16_t* expected;  // null: no answer
    };
    const Case cases[] = {
        {"product version", prefix + u"ProductVersion", u"1.2.3"},
        {"copyright", prefix + u"LegalCopyright", u"Copyright (C) 2024 Velbrook"},
        {"key in other case, hex in upper case", u"\\StringFileInfo\\040904B0\\companyname", u"Velbrook"},
        {"Japanese text", prefix + u"ProductName", u"試験ライブラリ"},
        {"missing key", prefix + u"PrivateBuild", nullptr},
        {"other translation", u"\\StringFileInfo\\041104b0\\ProductVersion", nullptr},
        {"no key", u"\\StringFileInfo\\040904b0", nullptr},
        {"unknown block", u"\\Nothing\\Here", nullptr},
    };
    // Found answers point into the block; their length counts characters including the terminator.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        value = nullptr;
        length = 0;
        const BOOL found = VerQueryValueW(block.data(), c.query, &value, &length);
        if (!c.expected) {
            EXPECT_FALSE(found);
            continue;
        }
        ASSERT_TRUE(found);
        const CString text(static_cast<const char16_t*>(value));
        EXPECT_EQ(text, CString(c.expected));
        EXPECT_EQ(length, static_cast<UINT>(text.GetLength() + 1));
    }

    // The root path returns the fixed-size binary part of the record.
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed;
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
    // The high word holds the first part and the low word the second: version 1.2 gives
    // 0x00010002, and 3.4 gives 0x00030004 below.
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(fixed.dwProductVersionLS, 0x00030000u);
}

// Each malformed input, written to the same temp file, must fail both readers without partial
// results.
TEST(VersionInfoTest, FilesWithoutARecordFailCleanly)
{
    TempDir folder;
    const std::string library = testsupport::Slurp(LibraryPath());
    ASSERT_GT(library.size(), 1000u);
    Elf64_Ehdr header;
    // Only the header's size and field offsets are used, to cut and patch the copies.
    std::memcpy(&header, library.data(), sizeof header);

    // Returns a copy of the library with n bytes overwritten at offset at.
    auto patched = [&library](std::size_t at, const void* bytes, std::size_t n) {
        std::string copy = library;
        std::memcpy(copy.data() + at, bytes, n);
        return copy;
    };
    // Near the top of the range, so adding a section-table size to it would overflow.
    const std::uint64_t hugeOffset = ~std::uint64_t {0} - 8;
    const std::uint16_t hugeIndex = 0xFEFF;
    const std::uint16_t manySections = 0xFFFE;
    std::string damagedRecord = library;
    // The first occurrence of this marker in the file; changing its first byte breaks the record
    // while the ELF structure stays intact.
    const std::size_t recordAt = damagedRecord.find("QVVERSION1");
    ASSERT_NE(recordAt, std::string::npos);
    damagedRecord[recordAt] = 'X';
    struct Case {
        const char* row;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"text file", "CompanyName=Velbrook\n"},
        {"ELF magic only", std::string("\x7f" "ELF", 4)},
        {"cut after the header", library.substr(0, sizeof header + 10)},
        {"cut in half", library.substr(0, library.size() / 2)},
        {"section table cut", library.substr(0, library.size() - 100)},
        {"section table far away", patched(offsetof(Elf64_Ehdr, e_shoff), &hugeOffset, 8)},
        {"name table index outside", patched(offsetof(Elf64_Ehdr, e_shstrndx), &hugeIndex, 2)},
        {"section count too large", patched(offsetof(Elf64_Ehdr, e_shnum), &manySections, 2)},
        {"record damaged", damagedRecord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const fs::path file = folder.Path() / "libbroken.so";
        // trunc rewrites the file for each case; a temporary stream flushes and closes at the end
        // of the statement.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        platform::VersionRecord record;
        CString error;
        EXPECT_FALSE(platform::ReadVersionRecord(CString::FromUtf8(file.string()), record, &error));
        EXPECT_FALSE(error.IsEmpty());
        // A failed read leaves the record without texts.
        EXPECT_TRUE(record.texts.empty());
        EXPECT_EQ(GetFileVersionInfoSizeW(CString::FromUtf8(file.string()), nullptr), 0u);
    }

    // Real files that carry no record, and names that find no file.
    const CString program = platform::FileNameOf(platform::GetProgramPath()) + u".exe";
    // The running program and a core library are real files without a record; the third name finds
    // no file, and the last one is a folder.
    const CString others[] = {program, u"platform-core.dll", u"qvtest-nothing.dll",
                              CString::FromUtf8(folder.Path().string())};
    for (const CString& name : others) {
        SCOPED_TRACE(name.ToUtf8());
        platform::VersionRecord record;
        CString error;
        EXPECT_FALSE(platform::ReadVersionRecord(name, record, &error));
        EXPECT_FALSE(error.IsEmpty());
    }
    CString error;
    platform::VersionRecord record;
    // Result ignored on purpose; only the error text matters here.
    platform::ReadVersionRecord(program, record, &error);
    // This text shows the program was found and read, not missed.
    EXPECT_NE(error.Find(u"no version record"), -1) << "the program file is found and read: " << error.ToUtf8();
    EXPECT_EQ(GetFileVersionInfoSizeW(program, nullptr), 0u);
    // The last error separates a file without a record from a missing file, checked at the next
    // pair.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(GetFileVersionInfoSizeW(u"qvtest-nothing.dll", nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
