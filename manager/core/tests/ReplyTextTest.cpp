/*
 * Checks the reply-text helpers one table of cases at a time: how a reply is classified for a node
 * and command, which token wins a line and where it stands, which lines a query takes as its
 * answer, and which commands need answer lines at all. Each row runs under SCOPED_TRACE with its
 * name, so a failing row is named in the output. Outputs start from a sentinel ("old",
 * "unchanged", 99), so a helper that writes nothing is seen. The last tests walk every command
 * keyword through many line shapes and check that the attribution's quick path never takes a line
 * that holds a token.
 */
#include "manager/core/ReplyText.h"

#include "manager/core/ControllerProtocol.h"

#include <gtest/gtest.h>

namespace {

// Turns the tables' UTF-8 literals into the UTF-16 text the helpers take, by way of CString.
std::u16string W(const char* utf8) { return CString::FromUtf8(utf8).str(); }

TEST(ClassifyReplyText, CodesAndLastErrors)
{
    // Node 0 stands for all nodes, as the "OK." and "NG.=46" rows show. An empty lastError means
    // the helper must clear it.
    struct Case {
        const char* name;
        const char* text;
        int node;
        const char* command;
        int code;
        const char* lastError;
    } cases[] = {
        {"OK with the node", "OK.1\r\n", 1, "@K12.1=5", kReplyOk, ""},
        {"OK without node for all nodes", "OK.\r\n", 0, "@K75=0", kReplyOk, ""},
        {"NG with the node and a code", "NG.2=43\r\n", 2, "@K12.2=5", kReplyNg, "NG.2=43"},
        {"NG for all nodes", "NG.=46\r\n", 0, "@K75=0", kReplyNg, "NG.=46"},
        {"NG text from the token on", "xx NG.1=05\r\n", 1, "@ORG.1", kReplyNg, "NG.1=05"},
        {"RUN and OK in one line is OK", "RUN.1 OK.1\r\n", 1, "@ORG.1", kReplyOk, ""},
        {"RUN then OK: the last line decides", "RUN.1\r\nOK.1\r\n", 1, "@ORG.1", kReplyOk, ""},
        {"OK then RUN: the last line decides", "OK.1\r\nRUN.1\r\n", 1, "@ORG.1", kReplyRun, ""},
        {"OK.1 is not OK.12", "OK.12\r\n", 1, "@K1.1=0", kReplyUnknown, ""},
        {"OK.12 for node 12", "OK.12\r\n", 12, "@K1.12=0", kReplyOk, ""},
        {"NG.1 is not NG.10", "NG.10=43\r\n", 1, "@K1.1=0", kReplyUnknown, ""},
        {"OK of another node", "OK.2\r\n", 1, "@K1.1=0", kReplyUnknown, ""},
        {"OK. with a node for all nodes", "OK.3\r\n", 0, "@K75=0", kReplyUnknown, ""},
        {"LOADING", "LOADING.1\r\n", 1, "@READ PNT.1", kReplyLoading, ""},
        {"LOADING holds NG. but is LOADING", "LOADING.\r\n", 0, "@?CONT", kReplyLoading, ""},
        {"END leaves the result", "END.1\r\n", 1, "@ORG.1", kReplyUnknown, ""},
        {"RUN then END stays RUN", "RUN.1\r\nEND.1\r\n", 1, "@ORG.1", kReplyRun, ""},
        {"NG then OK clears the error", "NG.1=43\r\nOK.1\r\n", 1, "@K1.1=0", kReplyOk, ""},
        {"echo holding tokens is left out", "@K12.1=OK.1\r\n", 1, "@K12.1=OK.1", kReplyUnknown, ""},
        {"echo holding NG before the answer", "@?COMR2.1\r\nCOMR2.1=NG.1\r\nOK.1\r\n", 1, "@?COMR2.1",
         kReplyOk, ""},
        {"user text in a value is no token", "ROBOT.1=BOOK.1 NG.1\r\n", 1, "@?ROBOT.1", kReplyUnknown, ""},
        {"a token after a letter is a word of its own", "XOK.1\r\n", 1, "@K1.1=0", kReplyUnknown, ""},
        {"garbage", "\x01\x7f#%\r\n", 1, "@K1.1=0", kReplyUnknown, ""},
        {"no CR: no complete line", "OK.1", 1, "@K1.1=0", kReplyUnknown, ""},
        {"a line that is only a CR", "\r", 1, "@K1.1=0", kReplyUnknown, ""},
        {"LF of the line before", "\nOK.1\r\n", 1, "@K1.1=0", kReplyOk, ""},
    };
    // The rows show that the last complete line decides: "OK then RUN" gives Run and "NG then OK"
    // gives Ok with the error cleared. Text without a CR is no complete line, so "OK.1" alone
    // stays Unknown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // lastError starts as "old", so even rows that end Unknown prove the helper overwrites it,
        // with the NG text from its token on or with nothing.
        CString lastError(u"old");
        // The command goes in too, so a line that echoes it (for example "@K12.1=OK.1") is left
        // out before tokens are looked for.
        EXPECT_EQ(ClassifyReplyText(W(c.text), c.node, W(c.command), lastError), c.code);
        EXPECT_EQ(lastError.ToUtf8(), c.lastError);
    }
}

// The token that wins a line and where it begins: the order LOADING, NG,
// END, OK, RUN decides wherever in the head each one stands, and of the
// winner its first place counts.
TEST(FindReplyToken, OrderAndPlaceOfTheWinningToken)
{
    // at counts UTF-16 units from the start of the line. For example, "OK.1 NG.1=43" gives Ng at
    // 5, because NG outranks OK whichever stands first.
    struct Case {
        const char* name;
        const char* line;
        int node;
        ReplyToken token;
        size_t at;
    } cases[] = {
        {"OK of the node", "OK.1", 1, ReplyToken::Ok, 0},
        {"NG after OK wins", "OK.1 NG.1=43", 1, ReplyToken::Ng, 5},
        {"LOADING after NG wins", "NG.1 LOADING.1", 1, ReplyToken::Loading, 5},
        {"END after OK wins", "OK.1 END.1", 1, ReplyToken::End, 5},
        {"OK after RUN wins", "RUN.1 OK.1", 1, ReplyToken::Ok, 6},
        {"first of two", "x OK.1 OK.1", 1, ReplyToken::Ok, 2},
        {"a longer node passed over, the right one taken", "OK.12 OK.1", 1, ReplyToken::Ok, 6},
        {"node of several digits", "NG.123=01", 123, ReplyToken::Ng, 0},
        {"the node's digits cut by the value", "OK.1=2", 12, ReplyToken::None, 0},
        {"after the value begins", "D0.1=OK.1", 1, ReplyToken::None, 0},
        {"all nodes: no digit may follow", "OK.1 OK.", 0, ReplyToken::Ok, 5},
        {"after a letter, then on its own", "XNG.1 NG.1", 1, ReplyToken::Ng, 6},
        {"NG inside LOADING is no NG", "LOADING.1", 1, ReplyToken::Loading, 0},
        {"a dot alone", ".", 1, ReplyToken::None, 0},
        {"OK of all nodes alone", "OK.", 0, ReplyToken::Ok, 0},
        {"OK of another node alone", "OK.2", 1, ReplyToken::None, 0},
        {"OK of a node with a leading zero", "OK.01", 1, ReplyToken::None, 0},
        {"OK of a longer node alone", "OK.12", 1, ReplyToken::None, 0},
        {"OK of a shorter node alone", "OK.1", 12, ReplyToken::None, 0},
        {"OK of a node for all nodes", "OK.1", 0, ReplyToken::None, 0},
        {"OK of a node beyond any number", "OK.99999999999", 1, ReplyToken::None, 0},
        {"ok in small letters", "ok.1", 1, ReplyToken::None, 0},
        {"empty", "", 1, ReplyToken::None, 0},
    };
    // A token must be followed by exactly the node's digits and then no further digit, and text
    // after '=' is value, not token. So "OK.1=2" for node 12 and "D0.1=OK.1" for node 1 both give
    // None.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 99 is checked only when a token is found, so for None rows the helper may leave at as it
        // is.
        size_t at = 99;
        EXPECT_EQ(FindReplyToken(W(c.line), c.node, &at), c.token);
        if (c.token != ReplyToken::None) {
            EXPECT_EQ(at, c.at);
        }
    }
}

TEST(ExtractAnswer, TakesTheCommandsOwnLinesBeforeItsOkLine)
{
    // The answer comes back with CR LF line ends whatever the reply used: "CONT.1=LB\rOK.1\r"
    // yields "CONT.1=LB\r\n".
    struct Case {
        const char* name;
        const char* reply;
        int node;
        const char* command;
        bool found;
        const char* answer;
    } cases[] = {
        {"one answer line", "CONT.1=LB\r\nOK.1\r\n", 1, "@?CONT.1", true, "CONT.1=LB\r\n"},
        {"echo removed", "@?CONT.1\r\nCONT.1=LB\r\nOK.1\r\n", 1, "@?CONT.1", true, "CONT.1=LB\r\n"},
        {"empty answer", "OK.1\r\n", 1, "@READ PNT.1", true, ""},
        {"OK. inside the value is kept", "ROBOT.1=BOOK.1\r\nOK.1\r\n", 1, "@?ROBOT.1", true,
         "ROBOT.1=BOOK.1\r\n"},
        {"LOADING line is no answer", "LOADING.1\r\nK1.1=5\r\nK2.1=6\r\nOK.1\r\n", 1, "@READ PRM.1", true,
         "K1.1=5\r\nK2.1=6\r\n"},
        {"OK.12 is no OK of node 1", "OK.12\r\nX.1=1\r\nOK.1\r\n", 1, "@?X.1", true, "X.1=1\r\n"},
        {"a late answer of another query and its OK are passed over", "ROBOT.1=RX\r\nOK.1\r\nCONT.1=LB\r\nOK.1\r\n",
         1, "@?CONT.1", true, "CONT.1=LB\r\n"},
        {"an answer of another node is no answer", "CONT.2=LB\r\nOK.1\r\n", 1, "@?CONT.1", false, "unchanged"},
        {"text before the own echo is no answer", "CONT.1=OLD\r\n@?CONT.1\r\nCONT.1=LB\r\nOK.1\r\n", 1,
         "@?CONT.1", true, "CONT.1=LB\r\n"},
        {"no OK line", "CONT.1=LB\r\n", 1, "@?CONT.1", false, "unchanged"},
        {"lines ended by CR alone", "CONT.1=LB\rOK.1\r", 1, "@?CONT.1", true, "CONT.1=LB\r\n"},
    };
    // Lines before the command's own echo, LOADING lines, and an earlier answer with its OK are
    // not part of the answer. When no OK of the node follows, or the only answer line is another
    // node's, the call returns false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "unchanged" shows that a false return leaves the answer untouched.
        CString answer(u"unchanged");
        EXPECT_EQ(ExtractAnswer(W(c.reply), c.node, W(c.command), answer), c.found);
        EXPECT_EQ(answer.ToUtf8(), c.answer);
    }
}

// The engine lets an attribution take a line of the usual answer form at a
// glance, without looking for its token: such a line must hold none, for
// any command's keyword and any node.
TEST(FindLineToken, AnAnswerLineTakenAtAGlanceHoldsNoToken)
{
    // Counts the lines the attribution took without looking for a token. The check at the end
    // makes sure that path was reached often enough for the loop to prove something.
    int glanced = 0;
    // Steps through every kind number from kCmdK through kCmdReset, in both query and set form,
    // with four address shapes.
    for (int kind = kCmdK; kind <= kCmdReset; ++kind) {
        for (const BOOL query : {TRUE, FALSE}) {
            const CString keyword = CControllerProtocol::KeywordOfCommand(kind, query);
            for (const char* address : {"5.1", "5", "0-9.1", ".1"}) {
                // The command sent is the keyword followed by the address, for example the keyword
                // plus "5.1".
                const std::u16string command = keyword.str() + W(address);
                // A bulk read names its lines otherwise; the command's own keyword is tried too.
                const std::u16string answered = keyword.str().substr(keyword.str().find_first_not_of(u"@?"));
                for (const std::u16string& name : {answered, std::u16string(u"PNT"), std::u16string(u"K"), std::u16string(u"H")}) {
                    for (const char* key : {"5", "5.1", "5.12", "12.1"}) {
                        // The values include texts shaped like OK, NG and RUN tokens, so a glanced
                        // line that carried one would fail below.
                        for (const char* value : {"=OK.1", "=NG.1=45", "=RUN.1", "=5", "="}) {
                            const std::u16string line = name + W(key) + W(value);
                            SCOPED_TRACE(CString(line).ToUtf8() + " after " + CString(command).ToUtf8());
                            // A new attribution for each line keeps state from an earlier line
                            // from deciding this one. Lines it does not take at a glance are
                            // skipped.
                            comm::ReplyAttribution attribution(command, AnswerNeedOf(command));
                            if (!attribution.TakePlainAnswer(line)) continue;
                            ++glanced;
                            // Three nodes are tried so that neither the all-nodes form nor a node
                            // with more digits lets a token through.
                            for (const int node : {0, 1, 12}) EXPECT_EQ(FindLineToken(line, node), ReplyToken::None);
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(glanced, 500);
}

TEST(WithoutEcho, KeepsEveryOtherLineAsItCame)
{
    // Only the echo line of the command is removed. Both "OK." lines and the answer of node 2
    // stay, in their order.
    EXPECT_EQ(CString(WithoutEcho(W("@?CONT\r\nCONT.1=LB\r\nOK.\r\nCONT.2=N3\r\nOK.\r\n"), W("@?CONT"))).ToUtf8(),
              "CONT.1=LB\r\nOK.\r\nCONT.2=N3\r\nOK.\r\n");
}


// The rows show that only a command whose first non-blank text is "@?" needs answer lines. Leading
// spaces and CR LF are skipped, but "?@K1", "@ ?K1", an empty command and a blank one may all
// answer with nothing.
TEST(AnswerNeedOf, AQueryNeedsItsAnswerLinesAndAnyOtherCommandMayAnswerNone)
{
    using Need = comm::ReplyAttribution::Need;
    const struct {
        const char* command;
        Need need;
    } cases[] = {
        {"@?K1.1", Need::AnswerLines},      {"@?D0-10.1", Need::AnswerLines},  {"  @?CONT", Need::AnswerLines},
        {"\r\n@?IN1.1", Need::AnswerLines}, {"@K1.1=5", Need::MaybeEmpty},     {"@READ PNT.1", Need::MaybeEmpty},
        {"@", Need::MaybeEmpty},            {"", Need::MaybeEmpty},            {" ", Need::MaybeEmpty},
        {"?@K1", Need::MaybeEmpty},         {"@ ?K1", Need::MaybeEmpty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(AnswerNeedOf(W(c.command)), c.need);
    }
}

}  // namespace
