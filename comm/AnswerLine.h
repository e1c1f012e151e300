// Which command a controller's answer line answers.
//
// An answer line names what it answers before its "=": keyword, index and
// node ("D0.1=12", "CONT.2=N3", "VER2.1=1.00"). A reply that arrives late,
// after its command timed out and the next one went out, must not be taken
// for the next command's answer; these rules let both command clients (the
// manager's protocol engine and the tools library's session) tell the lines
// of their own command from the rest. Pure functions of the text, no state.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace comm {

// The address of a command or of an answer line: keyword, index or range of
// indexes, node. "@?D0-10.1" is keyword "D", 0 to 10, node 1; "D5.1" is "D",
// 5, node 1; "@?CONT" is "CONT" with no index and no node.
struct LineAddress {
    std::u16string_view keyword;
    std::optional<long> first;
    std::optional<long> last;  // a range's last index
    std::optional<long> node;
};

// Cuts the first complete line off the front of text: line without its CR
// and the LF after it, raw with them. False, text unchanged, without a CR.
bool CutLine(std::u16string_view& text, std::u16string_view& line, std::u16string_view& raw);

// Where the first line end of text is, a CR or an LF alone (npos without
// one): the cut of texts whose lines may end either way.
size_t FindLineBreak(std::u16string_view text);

// Parses the address of a command line ("@" or "@?" first; its value after
// "=" is not looked at) or of an answer line's key (the text before its "=").
// False when the text does not have the form.
bool ParseCommandAddress(std::u16string_view command, LineAddress& address);
bool ParseAnswerKey(std::u16string_view key, LineAddress& address);

// An answer line's key that names keyword with one index (no range) and
// perhaps a node, as ParseAnswerKey reads it; the usual form ("D5.1") is read
// without the general parse. False for any other key.
bool ParseIndexedAnswerKey(std::u16string_view key, std::u16string_view keyword, LineAddress& address);

// An answer line in the usual form, right from its first character: the
// keyword, an index of one to nine digits, perhaps "." and a node of as
// many, then "=" ("D5.1=12", "PNT12=M1,..."): its index, node and value (the
// rest of the line). None for a line of any other form. Read by pointer, in
// one pass: most lines of most replies are such.
struct PlainAnswerLine {
    long index = 0;
    std::optional<long> node;
    std::u16string_view value;
};
// Inline: every line of a bulk read and of a status range passes here.
inline std::optional<PlainAnswerLine> ReadPlainAnswerLine(std::u16string_view line, std::u16string_view keyword)
{
    // The key as ParseIndexedAnswerKey reads it at once, up to an "=" right
    // after it: the first "=" of the line, which then starts with no blank
    // nor LF and is no echo.
    if (keyword.empty() || line.size() <= keyword.size() || line.substr(0, keyword.size()) != keyword)
        return std::nullopt;
    const char16_t* p = line.data() + keyword.size();
    const char16_t* const end = line.data() + line.size();
    // One to nine digits, as an address's number.
    const auto number = [&](long& value) {
        const char16_t* const first = p;
        value = 0;
        while (p < end && p - first < 10 && *p >= u'0' && *p <= u'9') value = value * 10 + (*p++ - u'0');
        return p > first && p - first < 10;
    };
    PlainAnswerLine read;
    if (!number(read.index)) return std::nullopt;
    if (p < end && *p == u'.') {
        ++p;
        long digits = 0;
        if (!number(digits)) return std::nullopt;
        read.node = digits;
    }
    if (p == end || *p != u'=') return std::nullopt;
    read.value = std::u16string_view(p + 1, static_cast<size_t>(end - p - 1));
    return read;
}

// Whether the line is an answer line of the command: its key names the
// command's keyword (the lines of a bulk read name what they hold: READ PNT
// answers PNT lines, READ PRM K lines, READ HPRM H lines, READ REC REC lines;
// a WIO range answers WIN and WOUT lines), the command's index or one inside
// its range, and the node the command asked or no node at all (any node for
// a command to all nodes). Token lines ("OK.1", "NG.1=43") and echoes are no answer lines.
bool AnswerLineBelongsTo(std::u16string_view line, std::u16string_view command);

// The index of the line when it is an answer line of the command (as
// AnswerLineBelongsTo says) whose key names one index; none otherwise.
std::optional<long> AnswerLineIndex(std::u16string_view line, std::u16string_view command);
// The index of an answer line torn after its first characters ("PNT1" of
// "PNT12=..."): the digits after the keyword's letters, a lower bound of the
// index; none when no digit came.
std::optional<long> TornLineIndex(std::u16string_view text);

// The answer line with its node taken out of the key ("PNT12.1=M1,..." gives
// "PNT12=M1,..."): the form the controller data file reads. A line without
// a node is returned as it is.
std::u16string WithoutAnswerNode(std::u16string_view line);
// The same without a string per line (a bulk read's answer has hundreds):
// a line with a node is written into room, which the caller keeps from line
// to line, and the view is of room; a line without one is its own view.
std::u16string_view WithoutAnswerNode(std::u16string_view line, std::u16string& room);
// The same in the line's own characters: its key moves over the node, and the
// view (of the same characters, from the key's new start) is the file form.
// Only the key is moved, never the value.
std::u16string_view WithoutAnswerNodeInPlace(std::span<char16_t> line);

// Whether the line is an echo of some command line (it begins with "@"):
// an echo holds a command's text, never a reply token.
bool IsEchoOfAnyCommand(std::u16string_view line);

// Whether the line is the echo of the command (both without blanks at the ends).
bool IsCommandEcho(std::u16string_view line, std::u16string_view command);

// The text without the answer lines of other commands (lines whose key names
// another keyword or index) and without echoes of other commands: what a
// query to every node hands its caller once the line fell silent, so that a
// late reply of an earlier command is not read as a node's answer. Token
// lines, lines without "=" and lines whose key cannot be read stay.
std::u16string KeepLinesOfCommand(std::u16string_view text, std::u16string_view command);

// A command of many answer lines (a range, a bulk read) that ended partway
// through them, cancelled or timed out: its text and the index of its last
// answer line read. The rest of its answer may still come after the next
// command went out (see ReplyAttribution::ExpectRestOf).
struct UnfinishedAnswer {
    std::u16string command;
    long lastIndex = 0;
};

// Follows the reply lines of one command as they arrive and tells which of
// them are its own. The caller classifies each line's token (its own rules
// for the tokens differ) and hands line and class over, in order.
//
// With echo, a line that is the echo of another command starts that
// command's reply: up to its closing token nothing is ours. Lines before the
// command's own echo are not part of its answer. With or without echo, an
// answer line that does not belong to the command (a late answer of an
// earlier one) is passed over, and the OK that closes such lines is theirs,
// not ours: the wait goes on.
class ReplyAttribution {
public:
    enum class Token { None, Ok, Ng, Progress };  // Progress: RUN, LOADING, END
    enum class Need {
        NoAnswer,     // a write or an action: an OK after other commands' answer lines is theirs
        AnswerLines,  // a query: its OK follows at least one answer line of its own
        MaybeEmpty,   // a bulk read: its answer may have no line at all
    };

    // room: a string whose buffer keeps the command's text (see TakeCommand).
    ReplyAttribution(std::u16string_view command, Need need, std::u16string room = {});

    // True when the line (without its line end) belongs to this command; for
    // a token line, when the token is this command's.
    bool Take(std::u16string_view line, Token token);
    // Takes the line when it is one of this command's answer lines in the
    // usual form, right from its first character: the keyword expected, an
    // index, perhaps a node, then "=" ("PNT12.1=M1,..."). True then, as Take
    // gives for such a line without a token; false, taking nothing, for a
    // line of any other form (or outside this command's reply), which is
    // Take's to judge. A bulk read's hundreds of lines are told this way at
    // a glance each.
    bool TakePlainAnswer(std::u16string_view line);
    // The command's own answer lines since its echo or the last foreign
    // token, each ended by CR LF.
    const std::u16string& Answer() const { return m_answer; }
    // Trades the answer's buffer with other's (a caller's room kept between
    // commands); the answer goes on from other's text.
    void SwapAnswer(std::u16string& other) { m_answer.swap(other); }
    // Hands the command's text (and its room) to the caller, for the next
    // command's attribution; this one takes no further line.
    std::u16string TakeCommand() { return std::move(m_command); }
    // Room for this many more characters of answer: a long reply grows it once.
    void Reserve(size_t characters);
    // An OK came that closed no answer line of this query.
    bool SawUnansweredOk() const { return m_unansweredOk; }

    // Whether the command asks a range or a bulk read: an answer of many
    // lines, which a cancel or a time-out may cut in two.
    bool AnswersManyLines() const { return m_asked && (m_asked->last || m_bulkLines); }
    // The index of the last of the command's own answer lines so far (none
    // without one, or when its key holds no single index).
    std::optional<long> LastAnswerIndex() const;
    // The command before this one ended partway through its answer (cancelled,
    // timed out) with the line of index lastIndex; the rest of that answer,
    // its later lines and their OK, may still come before this command's
    // reply. When the command is the same, those lines would pass for this
    // one's answer. Until this command's own answer begins again at or
    // below lastIndex (or its echo, or another token), answer lines of the
    // unfinished command of a higher index, in rising order, are its rest,
    // and the OK after them is theirs; for a bulk read, whose own answer may
    // have no line, so is an OK before any line.
    void ExpectRestOf(const UnfinishedAnswer& unfinished);

private:
    void Restart();
    bool BelongsToCommand(std::u16string_view trimmed, size_t equals) const;
    // Whether an answer line's key in the usual form, index and perhaps
    // node, names what the command asked.
    bool IndexedKeyAnswers(long index, std::optional<long> node) const;
    // Whether the line (trimmed) is the next of the unfinished command's
    // rest; notes its index then.
    bool TakeRestLine(std::u16string_view trimmed);

    std::u16string m_command;
    Need m_need;
    // The command's address, read once; its keyword lies in m_command.
    std::optional<LineAddress> m_asked;
    size_t m_keywordAt = 0;
    size_t m_keywordLength = 0;
    // What a bulk read's lines are called (static text), read once too.
    std::optional<std::u16string_view> m_bulkLines;
    bool m_ownEcho = false;
    bool m_inForeign = false;  // after another command's echo, up to its token
    bool m_foreignLines = false;
    bool m_unansweredOk = false;
    std::u16string m_answer;
    // The unfinished command whose rest may come first (empty when none
    // is awaited), the last index read of it, and whether some of its rest
    // has come.
    std::u16string m_restOf;
    long m_restLast = 0;
    bool m_inRest = false;
};

}  // namespace comm
