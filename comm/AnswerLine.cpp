#include "comm/AnswerLine.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace comm {
namespace {

using Text = std::u16string_view;

bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
bool IsLetter(char16_t ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); }
bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\n' || ch == u'\0'; }

Text Trimmed(Text text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Digits as a number; none, or more than nine, is no number.
std::optional<long> Number(Text& text)
{
    size_t digits = 0;
    long value = 0;
    while (digits < text.size() && IsDigit(text[digits])) {
        if (digits == 9) return std::nullopt;
        value = value * 10 + (text[digits] - u'0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    text.remove_prefix(digits);
    return value;
}

// keyword [index [- last]] [. node], nothing else.
bool ParseAddress(Text text, LineAddress& address)
{
    LineAddress parsed;
    size_t keywordEnd = 0;
    while (keywordEnd < text.size() && (IsLetter(text[keywordEnd]) || text[keywordEnd] == u' ')) ++keywordEnd;
    parsed.keyword = Trimmed(text.substr(0, keywordEnd));
    if (parsed.keyword.empty()) return false;
    text.remove_prefix(keywordEnd);
    if (!text.empty() && IsDigit(text.front())) {
        parsed.first = Number(text);
        if (!parsed.first) return false;
        if (!text.empty() && text.front() == u'-') {
            text.remove_prefix(1);
            parsed.last = Number(text);
            if (!parsed.last) return false;
        }
    }
    if (!text.empty() && text.front() == u'.') {
        text.remove_prefix(1);
        parsed.node = Number(text);
        if (!parsed.node) return false;
    }
    if (!text.empty()) return false;
    address = parsed;
    return true;
}

// What the lines of a bulk read are called.
struct BulkRead {
    Text command;
    Text lines;
};
constexpr std::array<BulkRead, 4> kBulkReads = {{
    {u"READ PNT", u"PNT"},
    {u"READ PRM", u"K"},
    {u"READ HPRM", u"H"},
    {u"READ REC", u"REC"},
}};

std::optional<Text> BulkLineKeyword(Text commandKeyword)
{
    for (const BulkRead& read : kBulkReads) {
        if (read.command == commandKeyword) return read.lines;
    }
    return std::nullopt;
}

bool KeywordAnswers(Text commandKeyword, Text answerKeyword)
{
    if (commandKeyword == u"WIO") return answerKeyword == u"WIO" || answerKeyword == u"WIN" || answerKeyword == u"WOUT";
    return commandKeyword == answerKeyword;
}

bool IndexAnswers(const LineAddress& command, const LineAddress& answer)
{
    if (answer.last) return false;
    if (!command.first) return !answer.first;
    if (!answer.first) return false;
    if (command.last) return *answer.first >= *command.first && *answer.first <= *command.last;
    return *answer.first == *command.first;
}

Text WithoutLeadingLf(Text line)
{
    while (!line.empty() && line.front() == u'\n') line.remove_prefix(1);
    return line;
}

bool IsOtherEcho(Text line, Text command) { return IsEchoOfAnyCommand(line) && !IsCommandEcho(line, command); }

// Where the first character of text that is first or second is (npos
// without one). Every line of every reply is cut here: eight characters are
// compared at once (the compiler keeps a loop that may stop early scalar),
// and only a block with a hit is looked into; a byte of the value in
// another character (U+0D0A for a CR) is no hit.
size_t FindEither(Text text, char16_t first, char16_t second)
{
    size_t at = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi16(static_cast<short>(first));
    const __m128i other = _mm_set1_epi16(static_cast<short>(second));
    constexpr size_t kBlock = sizeof(__m128i) / sizeof(char16_t);
    for (; at + kBlock <= text.size(); at += kBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(block, one), _mm_cmpeq_epi16(block, other)));
        if (hits != 0) return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits))) / sizeof(char16_t);
    }
#endif
    for (; at < text.size(); ++at) {
        if (text[at] == first || text[at] == second) return at;
    }
    return Text::npos;
}

size_t FindCr(Text text) { return FindEither(text, u'\r', u'\r'); }

}  // namespace

size_t FindLineBreak(std::u16string_view text) { return FindEither(text, u'\r', u'\n'); }

bool CutLine(std::u16string_view& text, std::u16string_view& line, std::u16string_view& raw)
{
    const size_t cr = FindCr(text);
    if (cr == Text::npos) return false;
    size_t end = cr + 1;
    if (end < text.size() && text[end] == u'\n') ++end;
    line = text.substr(0, cr);
    raw = text.substr(0, end);
    text.remove_prefix(end);
    return true;
}

bool ParseCommandAddress(std::u16string_view command, LineAddress& address)
{
    command = Trimmed(command);
    if (command.substr(0, 2) == u"@?") {
        command.remove_prefix(2);
    } else if (command.substr(0, 1) == u"@") {
        command.remove_prefix(1);
    } else {
        return false;
    }
    return ParseAddress(command.substr(0, command.find(u'=')), address);
}

bool ParseAnswerKey(std::u16string_view key, LineAddress& address)
{
    key = Trimmed(key);
    if (key.empty() || key.front() == u'@') return false;
    return ParseAddress(key, address);
}

namespace {

// AnswerLineBelongsTo with the command's address read already, and what its
// lines are called when it is a bulk read; line trimmed, equals where its "="
// is.
bool TrimmedLineAnswers(Text line, size_t equals, const LineAddress& asked, std::optional<Text> bulk)
{
    if (equals == Text::npos) return false;
    LineAddress answer;
    if (!ParseAnswerKey(line.substr(0, equals), answer)) return false;

    // A controller may leave its node out of an answer line (a bulk read
    // answers in the data file's own line form, "K1=0"): such a line answers
    // the node asked. Only a line that names another node is another's.
    const long node = asked.node.value_or(0);
    if (node > 0 && answer.node && *answer.node != node) return false;
    if (bulk) return answer.keyword == *bulk && answer.first && !answer.last;
    return KeywordAnswers(asked.keyword, answer.keyword) && IndexAnswers(asked, answer);
}

bool AnswerLineAnswers(Text line, const LineAddress& asked, std::optional<Text> bulk)
{
    line = Trimmed(line);
    return TrimmedLineAnswers(line, line.find(u'='), asked, bulk);
}

}  // namespace

bool AnswerLineBelongsTo(std::u16string_view line, std::u16string_view command)
{
    LineAddress asked;
    return ParseCommandAddress(command, asked) && AnswerLineAnswers(line, asked, BulkLineKeyword(asked.keyword));
}

namespace {

// The one index a line's key names ("D5.1=..." gives 5); none for a key
// with no index, a range or no key.
std::optional<long> KeyIndex(Text line)
{
    line = Trimmed(line);
    const size_t equals = line.find(u'=');
    LineAddress key;
    if (equals == Text::npos || !ParseAnswerKey(line.substr(0, equals), key) || !key.first || key.last) return std::nullopt;
    return key.first;
}

}  // namespace

std::optional<long> AnswerLineIndex(std::u16string_view line, std::u16string_view command)
{
    const std::optional<long> index = KeyIndex(line);
    if (!index || !AnswerLineBelongsTo(line, command)) return std::nullopt;
    return index;
}

std::optional<long> TornLineIndex(std::u16string_view text)
{
    text = WithoutLeadingLf(text);
    size_t letters = 0;
    while (letters < text.size() && IsLetter(text[letters])) ++letters;
    if (letters == 0) return std::nullopt;
    text.remove_prefix(letters);
    long value = 0;
    size_t digits = 0;
    for (; digits < text.size() && digits < 9 && IsDigit(text[digits]); ++digits) value = value * 10 + (text[digits] - u'0');
    if (digits == 0) return std::nullopt;
    return value;
}

std::u16string WithoutAnswerNode(std::u16string_view line)
{
    std::u16string room;
    return std::u16string(WithoutAnswerNode(line, room));
}

namespace {

// Where the node of an answer line's key begins (its ".") and where the key
// ends; none when the key names no node.
struct NodeSpan {
    size_t dot;
    size_t keyEnd;
};

std::optional<NodeSpan> NodeOfKey(Text line)
{
    const size_t equals = line.find(u'=');
    const size_t dot = line.substr(0, equals).rfind(u'.');
    if (dot == Text::npos) return std::nullopt;
    const size_t keyEnd = equals == Text::npos ? line.size() : equals;
    if (dot + 1 == keyEnd) return std::nullopt;
    for (size_t i = dot + 1; i < keyEnd; ++i) {
        if (!IsDigit(line[i])) return std::nullopt;
    }
    return NodeSpan{dot, keyEnd};
}

}  // namespace

std::u16string_view WithoutAnswerNode(std::u16string_view line, std::u16string& room)
{
    const std::optional<NodeSpan> node = NodeOfKey(line);
    if (!node) return line;
    room.assign(line.substr(0, node->dot)).append(line.substr(node->keyEnd));
    return room;
}

std::u16string_view WithoutAnswerNodeInPlace(std::span<char16_t> line)
{
    const Text text(line.data(), line.size());
    const std::optional<NodeSpan> node = NodeOfKey(text);
    if (!node) return text;
    const size_t nodeLength = node->keyEnd - node->dot;
    std::copy_backward(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(node->dot),
                       line.begin() + static_cast<std::ptrdiff_t>(node->keyEnd));
    return text.substr(nodeLength);
}

bool IsEchoOfAnyCommand(std::u16string_view line)
{
    line = Trimmed(line);
    return !line.empty() && line.front() == u'@';
}

bool IsCommandEcho(std::u16string_view line, std::u16string_view command)
{
    const Text trimmed = Trimmed(command);
    return !trimmed.empty() && Trimmed(line) == trimmed;
}

std::u16string KeepLinesOfCommand(std::u16string_view text, std::u16string_view command)
{
    std::u16string kept;
    Text line;
    Text raw;
    while (CutLine(text, line, raw)) {
        line = WithoutLeadingLf(line);
        if (IsOtherEcho(line, command)) continue;
        // A line that names another item is another command's; one that names
        // nothing readable stays for the caller to judge.
        const size_t equals = line.find(u'=');
        LineAddress key;
        const bool namesAnItem = equals != Text::npos && ParseAnswerKey(line.substr(0, equals), key);
        if (namesAnItem && !AnswerLineBelongsTo(line, command)) continue;
        kept.append(raw);
    }
    kept.append(text);  // a last line without its CR yet
    return kept;
}

ReplyAttribution::ReplyAttribution(std::u16string_view command, Need need, std::u16string room)
    : m_command(std::move(room)), m_need(need)
{
    m_command.assign(Trimmed(command));
    // Read once: a bulk read's reply has hundreds of lines to compare with it.
    LineAddress asked;
    if (ParseCommandAddress(m_command, asked)) {
        m_asked = asked;
        // The keyword is kept as a position, so that a copy of this object
        // does not look into another's text.
        m_keywordAt = static_cast<size_t>(asked.keyword.data() - m_command.data());
        m_keywordLength = asked.keyword.size();
        m_bulkLines = BulkLineKeyword(asked.keyword);
    }
}

namespace {

// Digits at the front of text, none or up to nine (as Number reads them): how many.
size_t LeadingDigits(Text text)
{
    size_t digits = 0;
    while (digits < text.size() && digits < 10 && IsDigit(text[digits])) ++digits;
    return digits < 10 ? digits : 0;
}

long DigitsValue(Text digits)
{
    long value = 0;
    for (const char16_t digit : digits) value = value * 10 + (digit - u'0');
    return value;
}

// The form of nearly every answer line's key, the keyword expected, one
// index and perhaps a node ("D5.1", "PNT12"), read at once: as ParseAnswerKey
// reads such a key. None for a key of any other form (blanks, a range,
// another keyword, a number of ten digits), which ParseAnswerKey reads as ever.
struct IndexedKey {
    long index;
    std::optional<long> node;
};

std::optional<IndexedKey> ReadIndexedKey(Text key, Text keyword)
{
    if (keyword.empty() || key.substr(0, keyword.size()) != keyword) return std::nullopt;
    key.remove_prefix(keyword.size());
    const size_t indexDigits = LeadingDigits(key);
    if (indexDigits == 0) return std::nullopt;
    IndexedKey read{DigitsValue(key.substr(0, indexDigits)), std::nullopt};
    key.remove_prefix(indexDigits);
    if (key.empty()) return read;
    if (key.front() != u'.') return std::nullopt;
    key.remove_prefix(1);
    const size_t nodeDigits = LeadingDigits(key);
    if (nodeDigits == 0 || nodeDigits != key.size()) return std::nullopt;
    read.node = DigitsValue(key);
    return read;
}

}  // namespace

bool ParseIndexedAnswerKey(std::u16string_view key, std::u16string_view keyword, LineAddress& address)
{
    if (const std::optional<IndexedKey> quick = ReadIndexedKey(key, keyword)) {
        address = LineAddress{key.substr(0, keyword.size()), quick->index, std::nullopt, quick->node};
        return true;
    }
    LineAddress parsed;
    if (!ParseAnswerKey(key, parsed) || parsed.keyword != keyword || !parsed.first || parsed.last) return false;
    address = parsed;
    return true;
}

bool ReplyAttribution::IndexedKeyAnswers(long index, std::optional<long> node) const
{
    const long asked = m_asked->node.value_or(0);
    if (asked > 0 && node && *node != asked) return false;
    if (m_bulkLines) return true;
    if (m_asked->last) return index >= *m_asked->first && index <= *m_asked->last;
    return index == *m_asked->first;
}

bool ReplyAttribution::BelongsToCommand(std::u16string_view trimmed, size_t equals) const
{
    if (!m_asked) return false;
    const Text keyword = Text(m_command).substr(m_keywordAt, m_keywordLength);
    // Every answer line of a reply passes here, hundreds for a bulk read:
    // the usual key form is told at once, as TrimmedLineAnswers tells it.
    if (equals != Text::npos && (m_bulkLines || m_asked->first)) {
        if (const std::optional<IndexedKey> key = ReadIndexedKey(trimmed.substr(0, equals), m_bulkLines.value_or(keyword)))
            return IndexedKeyAnswers(key->index, key->node);
    }
    LineAddress asked = *m_asked;
    asked.keyword = keyword;
    return TrimmedLineAnswers(trimmed, equals, asked, m_bulkLines);
}

void ReplyAttribution::Reserve(size_t characters)
{
    // Grows as appending would, so that a reply in many small pieces is not
    // copied again for each.
    const size_t needed = m_answer.size() + characters;
    if (needed > m_answer.capacity()) m_answer.reserve(std::max(needed, 2 * m_answer.capacity()));
}

void ReplyAttribution::Restart()
{
    m_answer.clear();
    m_foreignLines = false;
}

std::optional<long> ReplyAttribution::LastAnswerIndex() const
{
    Text answer(m_answer);
    if (answer.size() < 2) return std::nullopt;
    answer.remove_suffix(2);  // the last line's CR LF
    const size_t lineFeed = answer.rfind(u'\n');
    return KeyIndex(lineFeed == Text::npos ? answer : answer.substr(lineFeed + 1));
}

void ReplyAttribution::ExpectRestOf(const UnfinishedAnswer& unfinished)
{
    m_restOf.assign(Trimmed(unfinished.command));
    m_restLast = unfinished.lastIndex;
    m_inRest = false;
}

bool ReplyAttribution::TakeRestLine(std::u16string_view trimmed)
{
    const std::optional<long> index = AnswerLineIndex(trimmed, m_restOf);
    if (!index || *index <= m_restLast) return false;
    m_restLast = *index;
    m_inRest = true;
    return true;
}

bool ReplyAttribution::TakePlainAnswer(std::u16string_view line)
{
    if (m_inForeign || !m_restOf.empty() || !m_asked || !(m_bulkLines || m_asked->first)) return false;
    // Anything but the usual form goes Take's way. This is every line of a bulk read.
    const Text keyword = m_bulkLines ? *m_bulkLines : Text(m_command).substr(m_keywordAt, m_keywordLength);
    const std::optional<PlainAnswerLine> read = ReadPlainAnswerLine(line, keyword);
    if (!read || !IndexedKeyAnswers(read->index, read->node)) return false;
    m_answer.append(line).append(u"\r\n", 2);
    return true;
}

bool ReplyAttribution::Take(std::u16string_view line, Token token)
{
    // Every line of a reply passes here, hundreds for a bulk read: it is
    // trimmed and its "=" looked for once (m_command is trimmed already).
    line = WithoutLeadingLf(line);
    const Text trimmed = Trimmed(line);
    if (!m_restOf.empty() && !trimmed.empty()) {
        // The unfinished command's rest comes first, if at all: its lines, then
        // its OK. Lines that answer nothing (the cut end of a line the new
        // command cleared) do not stop it; this command's own answer line,
        // an echo or a token does.
        if (token == Token::None && trimmed.front() != u'@') {
            if (TakeRestLine(trimmed)) return false;
            if (BelongsToCommand(trimmed, trimmed.find(u'='))) m_restOf.clear();
        } else {
            // Its OK, after lines of its rest; or at once, when it was cut after
            // its last line: a bulk read, whose own answer may have no line,
            // must not take that OK for its own (a query's answer needs a line).
            const bool restEnds = token == Token::Ok && (m_inRest || m_need == Need::MaybeEmpty);
            m_restOf.clear();
            if (restEnds) {
                Restart();
                return false;
            }
        }
    }
    if (!m_command.empty() && trimmed == Text(m_command)) {
        // Whatever came before the command's own echo answered something else.
        m_ownEcho = true;
        m_inForeign = false;
        Restart();
        return true;
    }
    if (!trimmed.empty() && trimmed.front() == u'@') {
        m_inForeign = true;
        Restart();
        return false;
    }
    if (m_inForeign) {
        // The other command's lines, up to the token that closes its reply.
        if (token != Token::None) {
            m_inForeign = false;
            Restart();
        }
        return false;
    }
    switch (token) {
    case Token::None: {
        if (trimmed.empty()) return true;
        const size_t equals = trimmed.find(u'=');
        if (BelongsToCommand(trimmed, equals)) {
            m_answer.append(line);
            m_answer.append(u"\r\n");
            return true;
        }
        // Lines without "=" (a trace sample, noise) answer nothing.
        if (equals != Text::npos) m_foreignLines = true;
        return false;
    }
    case Token::Ok: {
        bool ours = false;
        switch (m_need) {
        case Need::NoAnswer: ours = !m_foreignLines; break;
        case Need::AnswerLines: ours = !m_answer.empty(); break;
        case Need::MaybeEmpty: ours = !m_answer.empty() || !m_foreignLines; break;
        }
        if (!ours) {
            if (m_need == Need::AnswerLines && !m_foreignLines) m_unansweredOk = true;
            Restart();
        }
        return ours;
    }
    case Token::Ng:
    case Token::Progress:
        return true;
    }
    return false;
}

}  // namespace comm
