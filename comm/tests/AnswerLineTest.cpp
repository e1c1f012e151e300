// Which command an answer line answers, and which lines of a reply are a
// command's own when other commands' late replies are mixed in.
#include "comm/AnswerLine.h"

#include "platform/core/CString.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// W turns the UTF-8 literals of the tables into the UTF-16 text the comm functions take, by way of
// CString; U turns UTF-16 back into UTF-8 so that traces and failed comparisons print readable
// text.
std::u16string W(const char* text) { return CString::FromUtf8(text).str(); }
std::string U(const std::u16string& text) { return CString(text).ToUtf8(); }

// Each row pairs a command with one line. The expectations spell out the rules: a line without a
// node still answers a command with one, and a command without a node takes any node. The keyword
// must match whole, so K1 is not K12 and VER is not VER2. A range such as D0-10 takes 0 and 10 but
// not 11. A bulk read takes its own keyword's lines: PNT for PNT, K for PRM, H for HPRM. Tokens,
// echoes and lines without "=" never belong.
TEST(AnswerLine, BelongsToTheCommandWhoseKeywordIndexAndNodeItNames)
{
    struct Case {
        const char* command;
        const char* line;
        bool belongs;
    };
    // In the rows after the bulk-read note, a node or index with leading zeros and a blank before
    // "=" or after the keyword are still accepted. A blank before the dot, extra letters, a range,
    // a ten-digit number, an empty node or a missing "=" reject the line.
    const Case cases[] = {
        {"@?CONT.1", "CONT.1=N3", true},
        {"@?CONT.1", "CONT.2=N3", false},
        {"@?CONT.1", "CONT=N3", true},
        {"@?CONT.1", "ROBOT.1=RX 10", false},
        {"@?CONT.1", "CONT.1", false},
        {"@?CONT.1", "OK.1", false},
        {"@?CONT.1", "NG.1=43", false},
        {"@?CONT.1", "@?CONT.1", false},
        {"@?CONT.1", "CONT.12=N3", false},
        {"@?K12.1", "K12.1=500", true},
        {"@?K12.1", "K1.1=500", false},
        {"@?K12.1", "K12.11=500", false},
        {"@?K12.1", "K12-13.1=500", false},
        {"@?VER.1", "VER2.1=2.10", false},
        {"@?VER2.1", "VER2.1=2.10", true},
        {"@?VER2.1", "VER.1=1.0", false},
        {"@?REC1.1", "RECF1.1=1A", false},
        {"@?REC1.1", "REC1.1=F1A,T0", true},
        {"@?D0-10.1", "D0.1=12", true},
        {"@?D0-10.1", "D10.1=0", true},
        {"@?D0-10.1", "D11.1=0", false},
        {"@?D0-10.1", "D5.2=0", false},
        {"@?D0-10.1", "D5=0", true},
        {"@?D0-10.1", "D11=0", false},
        {"@?D11-20.1", "D11.1=111", true},
        {"@?WIO0-3.1", "WIN3.1=7", true},
        {"@?WIO0-3.1", "WOUT0.1=9", true},
        {"@?WIO0-3.1", "WOUT4.1=9", false},
        {"@?K94-97.3", "K96.3=1", true},
        {"@READ PNT.1", "PNT12.1=M1,P1000", true},
        {"@READ PNT.1", "PNT12.2=M1,P1000", false},
        {"@READ PNT.1", "PNT.1=M1", false},
        {"@READ PNT.1", "PNT12=M1,P1000", true},
        {"@READ PNT.1", "PNT=M1", false},
        {"@READ PRM.1", "K1=0", true},
        {"@READ PRM.1", "H0=0", false},
        {"@READ HPRM.1", "H0=0", true},
        {"@?WIO0-3.1", "WIN0=7", true},
        {"@?K12.1", "K13=500", false},
        {"@READ PRM.1", "K38.1=1", true},
        {"@READ PRM.1", "H0.1=0", false},
        {"@READ HPRM.1", "H7.1=9", true},
        {"@READ REC.1", "REC2.1=F2B,T0", true},
        {"@?CONT", "CONT.2=N3", true},
        {"@?CONT", "ROBOT.2=RX", false},
        {"@?COMR2", "COMR2.16=Line", true},
        {"@?COMR2", "COMR9.16=c0a80001", false},
        {"@?CONT.1", " CONT.1=N3 ", true},
        {"@?CONT.1", "\nCONT.1=N3", true},
        {"not a command", "CONT.1=N3", false},
        // A bulk read's lines in and out of the form its reply is read in at once.
        {"@READ PNT.1", "PNT12.01=M1", true},
        {"@READ PNT.1", "PNT0012.1=M1", true},
        {"@READ PNT.1", "PNT12.11=M1", false},
        {"@READ PNT", "PNT12.5=M1", true},
        {"@READ PNT.1", "PNT12.1 =M1", true},
        {"@READ PNT.1", "PNT 12.1=M1", true},
        {"@READ PNT.1", "PNT12 .1=M1", false},
        {"@READ PNT.1", "PNTX12.1=M1", false},
        {"@READ PNT.1", "PNT12-13.1=M1", false},
        {"@READ PNT.1", "PNT1234567890.1=M1", false},
        {"@READ PNT.1", "PNT12.1234567890=M1", false},
        {"@READ PNT.1", "PNT12.=M1", false},
        {"@READ PNT.1", "PNT12.1", false},
        {"@READ PRM.1", "K12.1x=5", false},
        {"@READ PRM.1", "KK12.1=5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " / " + c.line);
        // Blanks and a line feed around a line do not matter: " CONT.1=N3 " and "\nCONT.1=N3" both
        // belong to @?CONT.1.
        EXPECT_EQ(comm::AnswerLineBelongsTo(W(c.line), W(c.command)), c.belongs);
        // A reply's lines are attributed by the same rules (the command's own
        // echo aside, which starts its reply).
        if (comm::IsCommandEcho(W(c.line), W(c.command))) continue;
        // A fresh attribution for each row, so that no earlier line can change what Take decides
        // for this one.
        comm::ReplyAttribution attribution(W(c.command), comm::ReplyAttribution::Need::MaybeEmpty);
        EXPECT_EQ(attribution.Take(W(c.line), comm::ReplyAttribution::Token::None), c.belongs);
    }
}

// ParseAnswerKey splits a key into keyword, first index, optional last index and optional node.
// ParseCommandAddress does the same after the command's "@?" or "@" and stops at "=". "@K75=0"
// gives index 75 and no node.
TEST(AnswerLine, AddressesReadTheNumberBeforeTheNode)
{
    comm::LineAddress key;
    ASSERT_TRUE(comm::ParseAnswerKey(u"D0.1", key));
    EXPECT_EQ(U(std::u16string(key.keyword)), "D");
    EXPECT_EQ(key.first, 0);
    EXPECT_FALSE(key.last);
    EXPECT_EQ(key.node, 1);
    ASSERT_TRUE(comm::ParseCommandAddress(u"@?D11-20.16", key));
    EXPECT_EQ(key.first, 11);
    EXPECT_EQ(key.last, 20);
    EXPECT_EQ(key.node, 16);
    ASSERT_TRUE(comm::ParseCommandAddress(u"@K75=0", key));
    EXPECT_EQ(key.first, 75);
    EXPECT_FALSE(key.node);
    // These are rejected: an empty key, a key with no keyword, a dot with no node, letters after
    // the node, a dash with no last index, a command prefix, and an index of ten digits.
    for (const char* bad : {"", ".1", "D0.", "D0.1x", "D0-.1", "@?D0.1", "D1234567890.1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(comm::ParseAnswerKey(W(bad), key));
    }
}

// Keys and lines made at random (a fixed seed) from the pieces addresses are
// made of, well formed or not: the quick reading of the usual key form must
// tell exactly what the general parse tells.
class AddressSweep {
public:
    // Picks one of the given pieces with equal odds, so repeating an entry weights it: {"", "",
    // "", "x"} yields "x" one time in four. Every call passes at least one piece, because the
    // range's upper end is the count less one.
    std::u16string Piece(std::initializer_list<const char*> pieces)
    {
        std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
        return W(pieces.begin()[pick(m_random)]);
    }
    // Mostly small numbers, so that indexes and nodes meet; sometimes none,
    // a leading zero, or more digits than a number has (ten or more).
    std::u16string Digits()
    {
        // kind spans 16 values. 0 gives no digits and 1 a leading zero. 2 gives nine digits and 3
        // gives ten. The other twelve give a plain number from 0 to 12, so three calls in four
        // give a small number.
        std::uniform_int_distribution<int> kind(0, 15);
        std::uniform_int_distribution<int> small(0, 12);
        switch (kind(m_random)) {
        case 0: return u"";
        case 1: return u"0" + W(std::to_string(small(m_random)).c_str());
        case 2: return u"123456789";
        case 3: return u"1234567890";
        default: return W(std::to_string(small(m_random)).c_str());
        }
    }
    // Includes a keyword with a blank inside, a lowercase one and an empty one, and keywords that
    // begin alike (IN and INB, WIO and WIN). These test that a keyword must match whole.
    std::u16string Keyword() { return Piece({"D", "PNT", "K", "WIO", "WIN", "IN", "INB", "READ PNT", "CONT", "d", ""}); }
    // Mostly of the keyword given.
    std::u16string Key(const std::u16string& keyword)
    {
        // A leading blank one time in six. Three times in four the keyword is the given one;
        // otherwise it is any random keyword, which may still be the same.
        std::u16string key = Piece({"", "", "", "", "", " "}) + (Piece({"", "", "", "x"}).empty() ? keyword : Keyword());
        // Next come an optional blank before the digits, a dash with its last index one time in
        // four, and a dot three times in four. The dot takes a node of 1, 1, 2 or 12, sometimes
        // followed by "x". Last comes a trailing blank, "x" or dot. So a key may come out as
        // "D5.1" or as " D 05-12.1x.".
        key += Piece({"", "", "", "", "", " "}) + Digits();
        key += Piece({"", "", "", "-"});
        if (key.back() == u'-') key += Digits();
        key += Piece({"", ".", ".", "."});
        if (key.back() == u'.') key += Piece({"1", "1", "2", "12"}) + Piece({"", "", "", "", "x"});
        return key + Piece({"", "", "", "", "", " ", "x", "."});
    }
    // A command and the keyword its answer lines name.
    std::pair<std::u16string, std::u16string> Command()
    {
        // A "@READ PNT" or "@READ PRM" command keeps no index and names PNT or K lines. The "@?"
        // and "@" forms, of at most two characters, get the keyword, digits and sometimes a range.
        // Then any form may get a node or a bare dot, as in "@?D3-7.2" with keyword D.
        std::u16string keyword = Keyword();
        std::u16string command = Piece({"@?", "@?", "@?", "@", "@READ PNT", "@READ PRM"});
        if (command == u"@READ PNT") keyword = u"PNT";
        if (command == u"@READ PRM") keyword = u"K";
        if (command.size() <= 2) {
            command += keyword + Digits() + Piece({"", "", "-"});
            if (command.back() == u'-') command += Digits();
        }
        return {command + Piece({"", ".1", ".1", ".2", ".12", "."}), keyword};
    }

private:
    // A fixed seed makes every run draw the same sequence, so a failure repeats and the counts
    // checked after each sweep stay the same.
    std::mt19937 m_random{20261213};
};

TEST(AnswerLine, TheUsualKeyFormIsReadAsTheGeneralParseReadsIt)
{
    // For each random key, ParseIndexedAnswerKey must give exactly what the general parse gives
    // for that keyword when there is one index and no range.
    AddressSweep sweep;
    int quick = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::u16string keyword = sweep.Keyword();
        const std::u16string key = sweep.Key(keyword);
        SCOPED_TRACE(U(key) + " for " + U(keyword));
        comm::LineAddress general;
        // Expected only when the general parse succeeds, its keyword is exactly the one asked for,
        // an index is present and there is no last index. For keyword D, "D5.1" qualifies but
        // "D5-6.1" and "K5.1" do not.
        const bool expected = comm::ParseAnswerKey(key, general) && general.keyword == keyword && general.first &&
                              !general.last;
        comm::LineAddress read;
        ASSERT_EQ(comm::ParseIndexedAnswerKey(key, keyword, read), expected);
        // The line read in one pass: only a key that is the keyword and no
        // blank after it, and every such key the parse takes.
        const std::u16string line = key + u"=-5,x";
        const std::optional<comm::PlainAnswerLine> plain = comm::ReadPlainAnswerLine(line, keyword);
        // Any blank after the keyword keeps the one-pass read from taking the line, even where the
        // general parse accepts it. "D 5.1" is expected by the parse but not bare, and a leading
        // blank also fails the prefix test.
        const bool bare = key.compare(0, keyword.size(), keyword) == 0 && key.find(u' ', keyword.size()) == std::u16string::npos;
        EXPECT_EQ(plain.has_value(), expected && bare);
        if (plain) {
            EXPECT_EQ(plain->index, general.first);
            EXPECT_EQ(plain->node, general.node);
            // The value is everything after the first "=", the minus sign and comma included.
            EXPECT_EQ(U(std::u16string(plain->value)), "-5,x");
        }
        if (!expected) continue;
        // Only keys both readings accept have fields to compare; quick counts them.
        ++quick;
        EXPECT_EQ(U(std::u16string(read.keyword)), U(keyword));
        EXPECT_EQ(read.first, general.first);
        EXPECT_FALSE(read.last);
        EXPECT_EQ(read.node, general.node);
    }
    // One accepted key in ten draws is the least the comparison needs to mean anything.
    EXPECT_GT(quick, 2000) << "the sweep hardly met the usual form";
}

// For random command and line pairs, a fresh attribution's Take must agree with
// AnswerLineBelongsTo. One more case is taken: a line of nothing but blanks, which includes the
// empty line. Echoes of this or any command are skipped, since they start a reply rather than
// answer.
TEST(AnswerLine, AReplysLinesAreAttributedByTheRulesOfAnswerLines)
{
    AddressSweep sweep;
    int belonging = 0;
    for (int i = 0; i < 20000; ++i) {
        const auto [command, keyword] = sweep.Command();
        // The value part may be "=5", a bare "=", none at all, or a list "=A,B".
        const std::u16string line = sweep.Key(keyword) + sweep.Piece({"=5", "=5", "=", "", "=A,B"});
        SCOPED_TRACE(U(line) + " after " + U(command));
        const bool belongs = comm::AnswerLineBelongsTo(line, command);
        comm::ReplyAttribution attribution(command, comm::ReplyAttribution::Need::MaybeEmpty);
        const bool echo = comm::IsCommandEcho(line, command) || comm::IsEchoOfAnyCommand(line);
        if (echo) continue;
        ASSERT_EQ(attribution.Take(line, comm::ReplyAttribution::Token::None), belongs || line.find_first_not_of(u' ') == std::u16string::npos);
        belonging += belongs ? 1 : 0;
    }
    // At least 300 taken lines in 20000, so that acceptance is exercised as well as rejection.
    EXPECT_GT(belonging, 300) << "the sweep hardly met a line of its command";
}

// CutLine cuts at the first CR. line is what comes before the CR, and raw also holds the CR and
// one LF after it if present. text moves past raw. Without a CR it returns false and leaves text
// as it was. A leading LF stays in the line, and a lone LF without a CR is never a cut.
TEST(AnswerLine, ALineIsCutAtItsFirstCarriageReturnAndOnlyThere)
{
    // Characters with a CR byte in them (U+0D0A, U+200D, U+0D0D) are no line ends.
    struct Case {
        std::u16string text;
        bool cut;
        std::u16string line, raw;
    };
    // A long value and a run of 17 characters carry the search over more than two groups of eight,
    // as the next test's comment puts it.
    const std::u16string longValue(100, u'7');
    const std::u16string crBytes(17, u'\u0D0D');
    const Case cases[] = {
        {u"OK.1\r\nK1.1=5\r\n", true, u"OK.1", u"OK.1\r\n"},
        {u"OK.1\rK1", true, u"OK.1", u"OK.1\r"},
        {u"\r\n", true, u"", u"\r\n"},
        {u"\nOK.1\r", true, u"\nOK.1", u"\nOK.1\r"},
        {u"OK.1", false, u"", u""},
        {u"", false, u"", u""},
        {u"M=\u0D0A\u200D\u0D0D\u0A0D\r\n", true, u"M=\u0D0A\u200D\u0D0D\u0A0D", u"M=\u0D0A\u200D\u0D0D\u0A0D\r\n"},
        {u"\u200D\u0D0A", false, u"", u""},
        {u"K1.1=" + longValue + u"\r\nOK.1\r\n", true, u"K1.1=" + longValue, u"K1.1=" + longValue + u"\r\n"},
        {crBytes + u"\r\n", true, crBytes, crBytes + u"\r\n"},
        {u"\n" + crBytes, false, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.text));
        std::u16string_view text = c.text;
        std::u16string_view line;
        std::u16string_view raw;
        ASSERT_EQ(comm::CutLine(text, line, raw), c.cut);
        if (!c.cut) {
            EXPECT_EQ(text, c.text);
            continue;
        }
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(raw, c.raw);
        // raw followed by what is left rebuilds the input, so the cut neither drops nor repeats a
        // character.
        EXPECT_EQ(std::u16string(raw) + std::u16string(text), c.text);
    }
}

// FindLineBreak gives the index of the first CR or LF, or npos. "K1=5\nK2=6\r\n" gives 4, the LF.
// "1234567\r" plus eight characters gives 7, just before the first group's end, and eight plus
// "\n" gives 8, just after. Fifteen U+0D0D, one U+0A0A and eight digits put the LF at 15 + 1 + 8 =
// 24.
TEST(AnswerLine, ALineBreakIsACarriageReturnOrALineFeed)
{
    // Characters with a CR or LF byte in them are no line breaks; the breaks
    // are found on either side of every eighth character.
    struct Case {
        std::u16string text;
        size_t at;
    };
    const std::u16string eight(8, u'7');
    const std::u16string fifteen(15, u'\u0D0D');
    const Case cases[] = {
        {u"", std::u16string::npos},
        {u"K1=5", std::u16string::npos},
        {u"K1=5\r\n", 4},
        {u"K1=5\nK2=6\r\n", 4},
        {u"\r", 0},
        {u"\u0D0A\u0A0D\u200D\r", 3},
        {eight + u"\n", 8},
        {u"1234567\r" + eight, 7},
        {fifteen + u"\r", 15},
        {fifteen + u"\u0A0A" + eight + u"\n", 24},
        {eight + eight + eight, std::u16string::npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(c.text));
        EXPECT_EQ(comm::FindLineBreak(c.text), c.at);
    }
}

// The ".node" before "=" is dropped. A key without a node, with a node that is not a number, or
// with an empty node stays as it is. A dot inside the value, as in RS.2, is never touched.
TEST(AnswerLine, TheNodeComesOutOfTheKeyForTheFileForm)
{
    const std::pair<const char*, const char*> cases[] = {
        {"PNT12.1=M1,P1000", "PNT12=M1,P1000"},
        {"K38.16=16", "K38=16"},
        {"H0=5", "H0=5"},
        {"ROBOT.1=RS.2", "ROBOT=RS.2"},
        {"K1.x=5", "K1.x=5"},
        {"K1.=5", "K1.=5"},
    };
    // The room kept from line to line holds the last line with a node
    // while the next is looked at: nothing of it shows through.
    std::u16string room = u"PNT255=M1,P9999999,S100,AC100,DC100";
    for (const auto& [line, file] : cases) {
        SCOPED_TRACE(line);
        EXPECT_EQ(U(comm::WithoutAnswerNode(W(line))), file);
        const std::u16string wide = W(line);
        // The same removal written into a buffer kept from line to line.
        EXPECT_EQ(U(std::u16string(comm::WithoutAnswerNode(wide, room))), file);
        // In the line's own characters: the key moves over the node, the
        // value stays where it is.
        std::u16string own = W(line);
        // Done in the string's own characters: the key shifts right over the node.
        // "PNT12.1=M1,P1000" becomes a view that starts two characters in and still ends where the
        // string ends.
        const std::u16string_view inPlace = comm::WithoutAnswerNodeInPlace(own);
        EXPECT_EQ(U(std::u16string(inPlace)), file);
        EXPECT_EQ(inPlace.data() + inPlace.size(), own.data() + own.size());
    }
}

// For "@?CONT" without a node, CONT lines of every node are kept. OK lines are kept too, even the
// one after the ROBOT line, as is the tail "12,3" with no line end. The ROBOT lines and the other
// command's echo are dropped.
TEST(AnswerLine, ACollectionKeepsOnlyTheLinesOfItsCommand)
{
    EXPECT_EQ(U(comm::KeepLinesOfCommand(
                  W("ROBOT.1=RX\r\nOK.1\r\n@?ROBOT.2\r\nROBOT.2=RY\r\nCONT.1=N3\r\nOK.\r\nCONT.2=N4\r\nOK.\r\n12,3"),
                  u"@?CONT")),
              "OK.1\r\nCONT.1=N3\r\nOK.\r\nCONT.2=N4\r\nOK.\r\n12,3");
}

// Replies fed line by line, each with the token its client found in it.
using Token = comm::ReplyAttribution::Token;
using Need = comm::ReplyAttribution::Need;

struct Fed {
    const char* line;
    Token token;
};

struct AttributionCase {
    const char* name;
    const char* command;
    Need need;
    std::vector<Fed> lines;
    // The row's ownToken is the index of that line among the lines fed.
    int ownToken;  // index of the first token taken as the command's own, -1 for none
    const char* answer;
    // Whether SawUnansweredOk must be true once the lines are read: an OK took the place of an
    // answer the command needs.
    bool unansweredOk;
};

TEST(ReplyAttribution, ALineOfTheUsualFormIsTakenAtAGlanceAsTakeTakesIt)
{
    // Two attributions of one command read the same replies, one line by
    // line with Take, the other with a glance first: whatever the glance
    // takes, Take takes too, and both end with the same answer and state.
    AddressSweep sweep;
    // Counts lines the glance took; byGlance falls back to Take for every line the glance leaves.
    int glanced = 0;
    for (int reply = 0; reply < 5000; ++reply) {
        const auto [command, keyword] = sweep.Command();
        comm::ReplyAttribution byTake(command, comm::ReplyAttribution::Need::MaybeEmpty);
        comm::ReplyAttribution byGlance(command, comm::ReplyAttribution::Need::MaybeEmpty);
        for (int i = 0; i < 8; ++i) {
            // Prefixes add a leading blank, a line feed, or "@?" so that some lines look like
            // echoes. Values include a bare "=", none at all, a second "=" and a blank before "=".
            std::u16string line = sweep.Piece({"", "", "", "", "", "", " ", "\n", "@?"}) + sweep.Key(keyword) +
                                  sweep.Piece({"=5", "=5", "=M1,P2", "=", "", "=A=B", " =5"});
            Token token = Token::None;
            // One line in eight is replaced by a token line, and its token is told by the first
            // letter: O for Ok, N for Ng, R for Progress.
            if (sweep.Piece({"", "", "", "", "", "", "", "t"}) == u"t") {
                line = sweep.Piece({"OK.1", "NG.1=45", "RUN.1"});
                token = line[0] == u'O' ? Token::Ok : line[0] == u'N' ? Token::Ng : Token::Progress;
            }
            SCOPED_TRACE(U(line) + " after " + U(command));
            const bool taken = byTake.Take(line, token);
            // The glance is tried only on lines without a token. When it takes a line, Take must
            // have taken it too. Answer and SawUnansweredOk must match after every line, so the
            // glance may not leave any state behind that Take would not.
            const bool atAGlance = token == Token::None && byGlance.TakePlainAnswer(line);
            if (atAGlance) {
                ++glanced;
                ASSERT_TRUE(taken);
            } else {
                ASSERT_EQ(byGlance.Take(line, token), taken);
            }
            ASSERT_EQ(U(byGlance.Answer()), U(byTake.Answer()));
            ASSERT_EQ(byGlance.SawUnansweredOk(), byTake.SawUnansweredOk());
        }
    }
    EXPECT_GT(glanced, 200) << "the sweep hardly met the usual form";
}

TEST(ReplyAttribution, TakesOnlyTheCommandsOwnTokensAndAnswer)
{
    // Notable rows: an AnswerLines query that gets only an OK takes no token and records an
    // unanswered OK. A write after another query's answer leaves that answer's OK to it and takes
    // the second OK, at index 2. A trace sample is no answer. An empty bulk read takes its lone
    // OK. RUN is taken as a Progress token.
    const AttributionCase cases[] = {
        {"plain answer", "@?CONT.1", Need::AnswerLines, {{"CONT.1=N3", Token::None}, {"OK.1", Token::Ok}}, 1,
         "CONT.1=N3\r\n", false},
        {"late answer of another query first",
         "@?CONT.1",
         Need::AnswerLines,
         {{"ROBOT.1=RX", Token::None}, {"OK.1", Token::Ok}, {"CONT.1=N3", Token::None}, {"OK.1", Token::Ok}},
         3,
         "CONT.1=N3\r\n",
         false},
        {"late echoed reply first",
         "@?CONT.1",
         Need::AnswerLines,
         {{"@?ROBOT.1", Token::None},
          {"ROBOT.1=RX", Token::None},
          {"OK.1", Token::Ok},
          {"@?CONT.1", Token::None},
          {"CONT.1=N3", Token::None},
          {"OK.1", Token::Ok}},
         5,
         "CONT.1=N3\r\n",
         false},
        {"late NG of an echoed command is not ours",
         "@?CONT.1",
         Need::AnswerLines,
         {{"@K12.1=9", Token::None}, {"NG.1=45", Token::Ng}, {"@?CONT.1", Token::None}, {"CONT.1=N3", Token::None},
          {"OK.1", Token::Ok}},
         4,
         "CONT.1=N3\r\n",
         false},
        {"text before the own echo",
         "@?CONT.1",
         Need::AnswerLines,
         {{"CONT.1=OLD", Token::None}, {"@?CONT.1", Token::None}, {"CONT.1=N3", Token::None}, {"OK.1", Token::Ok}},
         3,
         "CONT.1=N3\r\n",
         false},
        {"an OK without any answer", "@?CONT.1", Need::AnswerLines, {{"OK.1", Token::Ok}}, -1, "", true},
        {"a write after a late answer",
         "@K12.1=5",
         Need::NoAnswer,
         {{"ROBOT.1=RX", Token::None}, {"OK.1", Token::Ok}, {"OK.1", Token::Ok}},
         2,
         "",
         false},
        {"a trace sample is no answer", "@K12.1=5", Need::NoAnswer, {{"12,1,2,3,4", Token::None}, {"OK.1", Token::Ok}},
         1, "", false},
        {"an empty bulk read", "@READ PNT.1", Need::MaybeEmpty, {{"OK.1", Token::Ok}}, 0, "", false},
        {"a bulk read after a late answer",
         "@READ PNT.1",
         Need::MaybeEmpty,
         {{"K12.1=5", Token::None}, {"OK.1", Token::Ok}, {"PNT3.1=M1", Token::None}, {"OK.1", Token::Ok}},
         3,
         "PNT3.1=M1\r\n",
         false},
        {"a bulk read in the data file's line form",
         "@READ PRM.1",
         Need::MaybeEmpty,
         {{"K1=0", Token::None}, {"K2=30000", Token::None}, {"OK.1", Token::Ok}},
         2,
         "K1=0\r\nK2=30000\r\n",
         false},
        {"a query answered without the node",
         "@?K12.1",
         Need::AnswerLines,
         {{"K12=500", Token::None}, {"OK.1", Token::Ok}},
         1,
         "K12=500\r\n",
         false},
        {"an action's RUN", "@ORG.1", Need::NoAnswer, {{"@ORG.1", Token::None}, {"RUN.1", Token::Progress}}, 1, "",
         false},
    };
    for (const AttributionCase& c : cases) {
        SCOPED_TRACE(c.name);
        comm::ReplyAttribution attribution(W(c.command), c.need);
        int own = -1;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const bool taken = attribution.Take(W(c.lines[i].line), c.lines[i].token);
            // own records the first token Take accepts, and the loop stops there, so lines after
            // the command's own token are never fed.
            if (taken && c.lines[i].token != Token::None && own < 0) own = static_cast<int>(i);
            if (own >= 0) break;
        }
        EXPECT_EQ(own, c.ownToken);
        EXPECT_EQ(U(attribution.Answer()), c.answer);
        EXPECT_EQ(attribution.SawUnansweredOk(), c.unansweredOk);
    }
}

// A range query or a bulk read cancelled or timed out partway through its
// answer, then sent again before the rest of that answer has come: the rest
// comes first and must not pass for the new query's answer.
TEST(ReplyAttribution, TheRestOfACutAnswerIsNotTakenForTheNextAnswer)
{
    struct RestCase {
        const char* name;
        const char* command;
        Need need;
        const char* unfinished;
        // The index of the last line of the unfinished answer that came before the cut.
        long lastIndex;
        std::vector<Fed> lines;
        int ownToken;
        const char* answer;
    };
    const RestCase cases[] = {
        {"the same range, its rest first",
         "@?D0-3.1", Need::AnswerLines, "@?D0-3.1", 1,
         {{"D2.1=7", Token::None}, {"D3.1=8", Token::None}, {"OK.1", Token::Ok},
          {"D0.1=1", Token::None}, {"D1.1=2", Token::None}, {"D2.1=3", Token::None}, {"D3.1=4", Token::None},
          {"OK.1", Token::Ok}},
         7, "D0.1=1\r\nD1.1=2\r\nD2.1=3\r\nD3.1=4\r\n"},
        {"answered without the node",
         "@?D0-3.1", Need::AnswerLines, "@?D0-3.1", 0,
         {{"D1=6", Token::None}, {"D2=7", Token::None}, {"D3=8", Token::None}, {"OK.1", Token::Ok},
          {"D0=1", Token::None}, {"D1=2", Token::None}, {"D2=3", Token::None}, {"D3=4", Token::None},
          {"OK.1", Token::Ok}},
         8, "D0=1\r\nD1=2\r\nD2=3\r\nD3=4\r\n"},
        {"the rest's first line cut by the new command",
         "@?D0-3.1", Need::AnswerLines, "@?D0-3.1", 1,
         {{".1=7", Token::None}, {"D3.1=8", Token::None}, {"OK.1", Token::Ok},
          {"D0.1=1", Token::None}, {"D1.1=2", Token::None}, {"D2.1=3", Token::None}, {"D3.1=4", Token::None},
          {"OK.1", Token::Ok}},
         7, "D0.1=1\r\nD1.1=2\r\nD2.1=3\r\nD3.1=4\r\n"},
        {"the rest never came",
         "@?D0-3.1", Need::AnswerLines, "@?D0-3.1", 1,
         {{"D0.1=1", Token::None}, {"D1.1=2", Token::None}, {"D2.1=3", Token::None}, {"D3.1=4", Token::None},
          {"OK.1", Token::Ok}},
         4, "D0.1=1\r\nD1.1=2\r\nD2.1=3\r\nD3.1=4\r\n"},
        {"only the rest's OK",
         "@?D0-1.1", Need::AnswerLines, "@?D0-1.1", 1,
         {{"OK.1", Token::Ok}, {"D0.1=1", Token::None}, {"D1.1=2", Token::None}, {"OK.1", Token::Ok}},
         3, "D0.1=1\r\nD1.1=2\r\n"},
        {"another range after the rest",
         "@?D11-12.1", Need::AnswerLines, "@?D0-3.1", 1,
         {{"D2.1=7", Token::None}, {"D3.1=8", Token::None}, {"OK.1", Token::Ok},
          {"D11.1=1", Token::None}, {"D12.1=2", Token::None}, {"OK.1", Token::Ok}},
         5, "D11.1=1\r\nD12.1=2\r\n"},
        {"a bulk read's rest",
         "@READ PNT.1", Need::MaybeEmpty, "@READ PNT.1", 3,
         {{"PNT7.1=M1", Token::None}, {"PNT9.1=M2", Token::None}, {"OK.1", Token::Ok},
          {"PNT3.1=M3", Token::None}, {"PNT7.1=M1", Token::None}, {"OK.1", Token::Ok}},
         5, "PNT3.1=M3\r\nPNT7.1=M1\r\n"},
        {"a bulk read cut after its last line: the lone OK is the rest's",
         "@READ PNT.1", Need::MaybeEmpty, "@READ PNT.1", 9,
         {{"OK.1", Token::Ok}, {"PNT3.1=M3", Token::None}, {"OK.1", Token::Ok}},
         2, "PNT3.1=M3\r\n"},
        {"with echo the own echo starts the answer",
         "@?D0-3.1", Need::AnswerLines, "@?D0-3.1", 1,
         {{"D2.1=7", Token::None}, {"D3.1=8", Token::None}, {"OK.1", Token::Ok}, {"@?D0-3.1", Token::None},
          {"D0.1=1", Token::None}, {"D1.1=2", Token::None}, {"D2.1=3", Token::None}, {"D3.1=4", Token::None},
          {"OK.1", Token::Ok}},
         8, "D0.1=1\r\nD1.1=2\r\nD2.1=3\r\nD3.1=4\r\n"},
        {"an NG ends the wait for the rest",
         "@?D0-3.1", Need::AnswerLines, "@?D0-3.1", 1, {{"NG.1=45", Token::Ng}}, 0, ""},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // As the engine reads (a glance first) and as the tools session reads (Take alone).
        for (const bool glance : {true, false}) {
            comm::ReplyAttribution attribution(W(c.command), c.need);
            // Told before any line which answer was cut and where, so that its remaining lines and
            // OK are set aside.
            attribution.ExpectRestOf(comm::UnfinishedAnswer{W(c.unfinished), c.lastIndex});
            int own = -1;
            for (size_t i = 0; i < c.lines.size() && own < 0; ++i) {
                const std::u16string line = W(c.lines[i].line);
                // In the glance path, a line the glance takes goes no further. Both paths must
                // reach the same own token and answer.
                if (glance && c.lines[i].token == Token::None && attribution.TakePlainAnswer(line)) continue;
                if (attribution.Take(line, c.lines[i].token) && c.lines[i].token != Token::None)
                    own = static_cast<int>(i);
            }
            EXPECT_EQ(own, c.ownToken) << (glance ? "at a glance" : "by Take");
            EXPECT_EQ(U(attribution.Answer()), c.answer) << (glance ? "at a glance" : "by Take");
        }
    }
}

// Where an answer was cut: the index of its last own line.
TEST(ReplyAttribution, KnowsTheIndexOfItsLastAnswerLine)
{
    // LastAnswerIndex is empty until an own line comes. "\nD7=-3", with a leading LF and no node,
    // still counts and gives 7. K9.1 belongs to another command and leaves it at 7.
    comm::ReplyAttribution range(W("@?D0-10.1"), Need::AnswerLines);
    EXPECT_TRUE(range.AnswersManyLines());
    EXPECT_EQ(range.LastAnswerIndex(), std::nullopt);
    range.Take(W("D0.1=5"), Token::None);
    range.Take(W("\nD7=-3"), Token::None);
    EXPECT_EQ(range.LastAnswerIndex(), 7);
    range.Take(W("K9.1=1"), Token::None);  // another's line: not its own
    EXPECT_EQ(range.LastAnswerIndex(), 7);

    comm::ReplyAttribution bulk(W("@READ PNT.1"), Need::MaybeEmpty);
    EXPECT_TRUE(bulk.AnswersManyLines());
    // A line taken at a glance moves the last index too: PNT255 gives 255.
    EXPECT_TRUE(bulk.TakePlainAnswer(W("PNT255.1=M1,P0")));
    EXPECT_EQ(bulk.LastAnswerIndex(), 255);

    // A line torn before its "=": the digits that came.
    EXPECT_EQ(comm::TornLineIndex(W("\nPNT1")), 1);
    // A line that got past its "=" still gives its index, 12. With no digits after the keyword, or
    // no keyword at all, there is none.
    EXPECT_EQ(comm::TornLineIndex(W("PNT12.1=M")), 12);
    EXPECT_EQ(comm::TornLineIndex(W("PNT")), std::nullopt);
    EXPECT_EQ(comm::TornLineIndex(W(".1=5")), std::nullopt);

    // A single index or a plain keyword is answered by one line, unlike a range or a bulk read.
    EXPECT_FALSE(comm::ReplyAttribution(W("@?D5.1"), Need::AnswerLines).AnswersManyLines());
    EXPECT_FALSE(comm::ReplyAttribution(W("@?CONT.1"), Need::AnswerLines).AnswersManyLines());
}

}  // namespace
