/*
 * Checks a filter that turns a marked serial byte stream into plain text. Going by the rows, a
 * 0xFF, 0x00, x triple becomes the error character, or nothing when that is NUL, and counts as one
 * mark. A doubled 0xFF becomes one 0xFF, and NULs are dropped when asked. Each row runs twice:
 * once with Feed for every chunk, and once mixing FeedInPlace and Feed the way a port read does.
 * Both runs must give the same text and mark count.
 */
#include "platform/core/SerialInputFilter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::string_literals;

TEST(SerialInputFilter, MarksNullsAndCutMarks)
{
    struct Row {
        const char* name;
        bool marked;
        char errorChar;
        bool discardNulls;
        std::vector<std::string> chunks;
        std::string expected;
        std::size_t marks;
    };
    // Each row splits its input into chunks as separate reads would. The multi-chunk rows cut a
    // mark or a doubled 0xFF between reads, so the filter must hold the unfinished bytes and
    // finish them on a later call.
    const Row rows[] = {
        {"unmarked passes everything", false, '~', false, {"a\xFF\0b"s}, "a\xFF\0b"s, 0},
        {"unmarked drops NUL", false, '~', true, {"a\0b\0"s}, "ab", 0},
        {"bad character replaced", true, '~', true, {"a\xFF\0xb"s}, "a~b", 1},
        {"bad character dropped", true, '\0', true, {"a\xFF\0xb"s}, "ab", 1},
        {"doubled 0xFF is one 0xFF", true, '~', true, {"\xFF\xFF\xFF\xFF"s}, "\xFF\xFF"s, 0},
        {"bad NUL is still bad, not discarded", true, '~', true, {"\xFF\0\0"s}, "~", 1},
        {"plain NUL discarded", true, '~', true, {"a\0b"s}, "ab", 0},
        {"mark cut over three reads", true, '~', true, {"a\xFF"s, "\0"s, "xb"s}, "a~b", 1},
        {"doubled 0xFF cut over two reads", true, '~', true, {"\xFF"s, "\xFFz"s}, "\xFFz"s, 0},
        {"stray 0xFF passed on", true, '~', true, {"\xFFq"s}, "\xFFq"s, 0},
        {"plain reply left as it is", true, '~', true, {"D0.1=1250\r\nOK.1\r\n"s}, "D0.1=1250\r\nOK.1\r\n", 0},
        {"NUL before a mark, after plain text", true, '~', true, {"ab\0c\xFF\0xd"s}, "abc~d", 1},
        {"mark before a NUL, after plain text", true, '~', true, {"ab\xFF\0xc\0d"s}, "ab~cd", 1},
        {"plain text after a cut mark", true, '~', true, {"a\xFF"s, "\0xbc\r\n"s, "de"s}, "a~bc\r\nde", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        platform::SerialInputFilter filter;
        filter.Configure(r.marked, r.errorChar, r.discardNulls);
        std::string out;
        std::size_t marks = 0;
        for (const std::string& chunk : r.chunks) marks += filter.Feed(chunk, out);
        EXPECT_EQ(out, r.expected);
        EXPECT_EQ(marks, r.marks);
        // A leftover partial mark here would mean bytes were swallowed rather than passed on or
        // counted.
        EXPECT_EQ(filter.Pending(), 0u);

        // As a port's read does it: in place in the reader's buffer while no
        // mark is pending, appended otherwise.
        platform::SerialInputFilter inPlace;
        inPlace.Configure(r.marked, r.errorChar, r.discardNulls);
        std::string read;
        std::size_t readMarks = 0;
        for (std::string chunk : r.chunks) {
            // A mark begun in the previous chunk cannot be finished in place, because its first
            // bytes are no longer in this buffer, so this chunk goes through Feed, which appends
            // to read.
            if (inPlace.Pending() > 0) {
                readMarks += inPlace.Feed(chunk, read);
                continue;
            }
            std::size_t completed = 0;
            // FeedInPlace returns the new length of the rewritten chunk. For example, "a", 0xFF,
            // NUL, "x", "b" with '~' shrinks from 5 bytes to the 3 bytes "a~b", and completed
            // becomes 1.
            chunk.resize(inPlace.FeedInPlace(chunk.data(), chunk.size(), completed));
            readMarks += completed;
            read += chunk;
        }
        EXPECT_EQ(read, r.expected);
        EXPECT_EQ(readMarks, r.marks);
        EXPECT_EQ(inPlace.Pending(), 0u);
    }
}

}  // namespace
