#include "manager/core/ReplyText.h"

#include "comm/AnswerLine.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

struct TokenName {
    ReplyToken token;
    std::u16string_view name;
};

// The order in which a line is tested: LOADING first, since it holds "NG."
// itself, and OK before RUN, so that a line with both counts as OK.
constexpr std::array<TokenName, 5> kTokenOrder = {{
    {ReplyToken::Loading, u"LOADING."},
    {ReplyToken::Ng, u"NG."},
    {ReplyToken::End, u"END."},
    {ReplyToken::Ok, u"OK."},
    {ReplyToken::Run, u"RUN."},
}};

bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }
bool IsLetter(char16_t ch) { return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z'); }

using comm::CutLine;

// Lines cut at a CR may begin with the LF of a CR LF that arrived split in
// two reads.
std::u16string_view WithoutLeadingLf(std::u16string_view line)
{
    while (!line.empty() && line.front() == u'\n') line.remove_prefix(1);
    return line;
}

// The close of nearly every reply, "OK." and the node's digits and nothing
// else, told at a glance: what the search below finds in such a line (an OK
// at its start), without the search.
bool IsPlainOk(std::u16string_view line, int node)
{
    if (line.size() < 3 || line[0] != u'O' || line[1] != u'K' || line[2] != u'.') return false;
    const std::u16string_view digits = line.substr(3);
    if (node <= 0) return digits.empty();
    if (digits.empty() || digits.size() > 10 || digits.front() == u'0') return false;
    long long value = 0;
    for (const char16_t ch : digits) {
        if (!IsDigit(ch)) return false;
        value = value * 10 + (ch - u'0');
    }
    return value == node;
}

}  // namespace

bool CutReplyLine(std::u16string_view& text, std::u16string_view& line)
{
    std::u16string_view raw;
    return CutLine(text, line, raw);
}

ReplyToken FindReplyToken(std::u16string_view line, int node, size_t* position)
{
    if (IsPlainOk(line, node)) {
        if (position) *position = 0;
        return ReplyToken::Ok;
    }
    // Only the part before "=" can hold a token; after it comes the value.
    const std::u16string_view head = line.substr(0, line.find(u'='));
    // Every line of a reply passes here, so the head is read once: each token
    // ends in "." and the node's digits, so every "." is a place where one of
    // them may end, and only where a token's last letter comes before it (an
    // answer line's key, "PNT12.1", is passed over at once). The node's
    // digits are built on the stack, once such a place is found.
    std::array<char16_t, 12> digitText{};
    size_t digitCount = 0;
    bool digitsBuilt = false;
    // The best token in the order of kTokenOrder, at its first place.
    size_t best = kTokenOrder.size();
    size_t bestAt = 0;
    for (size_t dot = head.find(u'.'); dot != std::u16string_view::npos && best > 0; dot = head.find(u'.', dot + 1)) {
        // A name must end just before the dot.
        if (dot == 0) continue;
        const char16_t last = head[dot - 1];
        if (std::none_of(kTokenOrder.begin(), kTokenOrder.end(),
                         [&](const TokenName& t) { return t.name[t.name.size() - 2] == last; }))
            continue;
        if (!digitsBuilt) {
            for (unsigned rest = node > 0 ? static_cast<unsigned>(node) : 0U; rest != 0; rest /= 10)
                digitText[digitCount++] = static_cast<char16_t>(u'0' + rest % 10);
            std::reverse(digitText.begin(), digitText.begin() + static_cast<std::ptrdiff_t>(digitCount));
            digitsBuilt = true;
        }
        const std::u16string_view digits(digitText.data(), digitCount);
        // The token with its digits lies within the head, and no further digit follows it.
        const size_t after = dot + 1 + digitCount;
        if (after > head.size() || head.substr(dot + 1, digitCount) != digits) continue;
        if (after < line.size() && IsDigit(line[after])) continue;
        // Only a token before the best so far can take its place.
        for (size_t i = 0; i < best; ++i) {
            const std::u16string_view name = kTokenOrder[i].name.substr(0, kTokenOrder[i].name.size() - 1);
            if (dot < name.size()) continue;
            const size_t at = dot - name.size();
            if (head.substr(at, name.size()) != name || (at > 0 && IsLetter(head[at - 1]))) continue;
            best = i;
            bestAt = at;
            break;
        }
    }
    if (best == kTokenOrder.size()) return ReplyToken::None;
    if (position) *position = bestAt;
    return kTokenOrder[best].token;
}

bool IsEchoLine(std::u16string_view line, std::u16string_view command) { return comm::IsCommandEcho(line, command); }

int ClassifyReplyText(std::u16string_view text, int node, std::u16string_view command, CString& lastError)
{
    int result = kReplyUnknown;
    CString ngText;
    std::u16string_view line;
    while (CutReplyLine(text, line)) {
        line = WithoutLeadingLf(line);
        if (IsEchoLine(line, command)) continue;
        size_t at = 0;
        switch (FindReplyToken(line, node, &at)) {
        case ReplyToken::Loading: result = kReplyLoading; break;
        case ReplyToken::Ng:
            result = kReplyNg;
            ngText = CString(line.substr(at));
            break;
        case ReplyToken::Ok: result = kReplyOk; break;
        case ReplyToken::Run: result = kReplyRun; break;
        case ReplyToken::End:
        case ReplyToken::None: break;
        }
    }
    lastError = result == kReplyNg ? ngText : CString();
    return result;
}

ReplyToken FindLineToken(std::u16string_view line, int node, size_t* position)
{
    return comm::IsEchoOfAnyCommand(line) ? ReplyToken::None : FindReplyToken(line, node, position);
}

comm::ReplyAttribution::Token AttributionToken(ReplyToken token)
{
    using Token = comm::ReplyAttribution::Token;
    switch (token) {
    case ReplyToken::Ok: return Token::Ok;
    case ReplyToken::Ng: return Token::Ng;
    case ReplyToken::Loading:
    case ReplyToken::End:
    case ReplyToken::Run: return Token::Progress;
    case ReplyToken::None: break;
    }
    return Token::None;
}

comm::ReplyAttribution::Need AnswerNeedOf(std::u16string_view command)
{
    // Nearly every command line starts with its "@": no blanks to pass over.
    if (command.size() >= 2 && command[0] == u'@')
        return command[1] == u'?' ? comm::ReplyAttribution::Need::AnswerLines : comm::ReplyAttribution::Need::MaybeEmpty;
    const size_t start = command.find_first_not_of(u" \t\r\n");
    return start != std::u16string_view::npos && command.substr(start, 2) == u"@?"
               ? comm::ReplyAttribution::Need::AnswerLines
               : comm::ReplyAttribution::Need::MaybeEmpty;
}

bool ExtractAnswer(std::u16string_view reply, int node, std::u16string_view command, CString& answer)
{
    comm::ReplyAttribution attribution(command, AnswerNeedOf(command));
    std::u16string_view line;
    while (CutReplyLine(reply, line)) {
        const ReplyToken token = FindLineToken(line, node);
        if (attribution.Take(line, AttributionToken(token)) && token == ReplyToken::Ok) {
            answer = CString(attribution.Answer());
            return true;
        }
    }
    return false;
}

CString WithoutEcho(std::u16string_view reply, std::u16string_view command)
{
    std::u16string kept;
    std::u16string_view line;
    std::u16string_view raw;
    while (CutLine(reply, line, raw)) {
        if (IsEchoLine(WithoutLeadingLf(line), command)) continue;
        kept.append(raw);
    }
    kept.append(reply);  // a last line without its CR yet
    return CString(std::move(kept));
}
