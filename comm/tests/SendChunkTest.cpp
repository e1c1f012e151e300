/*
 * Tests of PlanSendChunk and CompletedCharacters. The planner gets the out text, how many bytes of
 * its first character already went out, the pacing and the room in bytes. It returns how many
 * characters to take, their bytes in the ANSI code page, and the pause after them. A table checks
 * chunks and pauses, and a loop drains a buffer the way a sender would. Further tests compare the
 * planner with the encoder across code pages and show that Shift-JIS characters are never split,
 * except where a partial write resumes with a skip count.
 */
#include "comm/SendChunk.h"
#include "comm/tests/CommTestSupport.h"

#include <gtest/gtest.h>

namespace {

using comm::PlanSendChunk;
using comm::SendPacing;

// One planning case: the text, the pacing, the room in bytes, and the expected characters taken
// and pause.
struct ChunkCase {
    const char* name;
    const char* out;  // UTF-8
    SendPacing pacing;
    std::size_t room;
    const char* chunk;  // UTF-8 of the characters taken
    DWORD delayMs;
};

// A CRSend of 2 ends a line at LF and 1 ends it at CR. In "the line end", "\n" goes alone and
// waits 7, the line delay, instead of the character's 2.
const ChunkCase kChunkCases[] = {
    // DelayPerLine, DelayPerChar, CRSend
    {"no delays: everything that fits", "@?K1\r\n@?K2\r\n", {0, 0, 2}, 1024, "@?K1\r\n@?K2\r\n", 0},
    {"no delays: cut at the room", "@?K1\r\n@?K2\r\n", {0, 0, 2}, 5, "@?K1\r", 0},
    {"per line, CR LF lines end at LF", "@?K1\r\n@?K2\r\n", {5, 0, 2}, 1024, "@?K1\r\n", 5},
    {"per line, CR lines end at CR", "@?K1\r\n@?K2\r\n", {5, 0, 1}, 1024, "@?K1\r", 5},
    {"per line, no line end yet: no pause", "@?K1", {5, 0, 2}, 1024, "@?K1", 0},
    {"per line, line longer than the room", "@?K1234\r\n", {5, 0, 2}, 3, "@?K", 0},
    {"per character", "AB\r\n", {0, 2, 2}, 1024, "A", 2},
    {"per character and line: ordinary character", "AB\r\n", {7, 2, 2}, 1024, "A", 2},
    {"per character and line: the line end", "\n@", {7, 2, 2}, 1024, "\n", 7},
    {"per character and line: CR is not the end for CR LF", "\r\n", {7, 2, 2}, 1024, "\r", 2},
    {"empty out buffer", "", {5, 0, 2}, 1024, "", 0},
    {"no room", "@", {0, 0, 2}, 0, "", 0},
    {"no delays: cut in the second line", "@?K1\r\n@?K2\r\n", {0, 0, 2}, 8, "@?K1\r\n@?", 0},
    {"per character, no room", "AB", {0, 2, 2}, 0, "", 0},
    {"per line, room exactly the line", "@?K1\r\n@?K2\r\n", {5, 0, 2}, 6, "@?K1\r\n", 5},
};

TEST(SendChunk, ChunkAndPauseFollowTheDelays)
{
    AnsiCodePageScope cp(CP_WESTERN);
    for (const ChunkCase& row : kChunkCases) {
        SCOPED_TRACE(row.name);
        const CString out = Wide(row.out);
        // Skip 0: none of the first character has gone out yet.
        const auto chunk = PlanSendChunk(out.view(), 0, row.pacing, row.room);
        // Every row is ASCII under the Western page, so the characters taken and the bytes must
        // both equal the expected chunk.
        EXPECT_EQ(out.Left(static_cast<int>(chunk.characters)).ToUtf8(), row.chunk);
        EXPECT_EQ(chunk.bytes, row.chunk);
        EXPECT_EQ(chunk.delayMs, row.delayMs);
    }
}

TEST(SendChunk, TwoLinesWithPerLineDelayGoOutAsTwoWholeLines)
{
    AnsiCodePageScope cp(CP_WESTERN);
    CString out = u"@?K1.1\r\n@?K2.1\r\n";
    const SendPacing pacing{5, 0, 2};
    std::vector<std::string> writes;
    // Each pass deletes what was taken and plans again. The assert stops a zero-character chunk
    // from looping forever.
    while (!out.IsEmpty()) {
        const auto chunk = PlanSendChunk(out.view(), 0, pacing, 1024);
        ASSERT_GT(chunk.characters, 0u);
        EXPECT_EQ(chunk.delayMs, 5u);
        writes.push_back(chunk.bytes);
        out.Delete(0, static_cast<int>(chunk.characters));
    }
    EXPECT_EQ(writes, (std::vector<std::string>{"@?K1.1\r\n", "@?K2.1\r\n"}));
}

TEST(SendChunk, EveryCodePageSendsAsciiAsItsEncoderWould)
{
    std::u16string ascii;
    for (char16_t c = 1; c < 0x80; ++c) ascii += c;
    ascii += u"\u00e9\r";  // and one character that is not ASCII
    // Whatever FromWide makes of the non-ASCII character in a page, the planner must produce the
    // same bytes; with no delays and ample room, the whole text is one chunk.
    for (const UINT codePage : {UINT(CP_WESTERN), UINT(CP_SHIFT_JIS), UINT(CP_UTF8)}) {
        SCOPED_TRACE(codePage);
        AnsiCodePageScope cp(codePage);
        const auto chunk = PlanSendChunk(ascii, 0, {0, 0, 1}, 1024);
        EXPECT_EQ(chunk.characters, ascii.size());
        EXPECT_EQ(chunk.bytes, platform::FromWide(ascii, codePage));
    }
}

TEST(SendChunk, ChunksNeverCutAMultiByteCharacter)
{
    AnsiCodePageScope cp(CP_SHIFT_JIS);
    const CString out = Wide("@CONT=ロボ\r\n");  // 6 ASCII bytes, two 2-byte characters, CR LF
    struct Row {
        const char* name;
        SendPacing pacing;
        std::size_t room;
        std::size_t skip;
        std::size_t characters;
        std::size_t bytes;
    };
    // Room 7 holds the 6 ASCII bytes but only the lead byte of ロ, so the chunk stops at 6
    // characters. Room 8 takes ロ whole, giving 7 characters and 8 bytes. The whole text is 10
    // characters and 12 bytes.
    const Row rows[] = {
        {"room ends inside the first kana", {0, 0, 2}, 7, 0, 6, 6},
        {"room ends after the first kana", {0, 0, 2}, 8, 0, 7, 8},
        {"room for all", {0, 0, 2}, 64, 0, 10, 12},
        {"per character: one character", {0, 3, 2}, 64, 0, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto chunk = PlanSendChunk(out.view(), row.skip, row.pacing, row.room);
        EXPECT_EQ(chunk.characters, row.characters);
        EXPECT_EQ(chunk.bytes.size(), row.bytes);
    }
    const CString kana = Wide("ロボ");
    const auto one = PlanSendChunk(kana.view(), 0, {0, 3, 2}, 64);
    EXPECT_EQ(one.characters, 1u);
    EXPECT_EQ(one.bytes, platform::FromWide(u"ロ", CP_SHIFT_JIS));
    EXPECT_EQ(PlanSendChunk(kana.view(), 0, {0, 0, 2}, 1).characters, 0u) << "a lone lead byte never goes";
}

TEST(SendChunk, APartialWriteResumesInsideTheCharacter)
{
    AnsiCodePageScope cp(CP_SHIFT_JIS);
    const CString out = Wide("Aロ\r");
    const std::string all = platform::FromWide(out.view(), CP_SHIFT_JIS);
    const auto first = PlanSendChunk(out.view(), 0, {0, 0, 1}, 64);
    ASSERT_EQ(first.bytes, all);

    // Only "A" and the lead byte of the kana went out.
    std::size_t skip = 99;
    // Of "Aロ\r" with 2 bytes written, only "A" is complete and 1 byte of ロ is out, hence 1
    // character and a skip of 1.
    EXPECT_EQ(comm::CompletedCharacters(out.view().substr(0, first.characters), 0, 2, skip), 1u);
    EXPECT_EQ(skip, 1u);
    // Only the completed "A" is dropped; ロ stays, and the skip tells the planner its lead byte
    // already went.
    const CString rest = out.Mid(1);
    const auto second = PlanSendChunk(rest.view(), skip, {0, 0, 1}, 64);
    EXPECT_EQ(second.characters, 2u);
    EXPECT_EQ(second.bytes, all.substr(2)) << "the trail byte, then the rest";

    // Rest "ロ\r" with skip 1: the 2 bytes written (trail byte, CR) complete both characters and
    // clear the skip.
    EXPECT_EQ(comm::CompletedCharacters(rest.view(), skip, second.bytes.size(), skip), 2u);
    EXPECT_EQ(skip, 0u);
    EXPECT_EQ(comm::CompletedCharacters(rest.view(), 0, 0, skip), 0u);
    EXPECT_EQ(skip, 0u);
}

}  // namespace
