// The reply classifier: a command line and the text a controller sent back,
// through every rule that cuts, classifies and attributes reply lines, both
// the manager's and the tools library's. The input is a node byte, the
// command line, a line feed, then the reply.
#include "comm/AnswerLine.h"
#include "fuzz/FuzzSupport.h"
#include "manager/core/ReplyText.h"
#include "tools/link/CommandSession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes = fuzz::AsBytes(data, size);
    const int node = fuzz::TakeByte(bytes) % 18;
    const auto [commandBytes, replyBytes] = fuzz::SplitAt(bytes, "\n");
    const std::u16string command = fuzz::BytesToText(commandBytes);
    const std::u16string reply = fuzz::BytesToText(replyBytes);

    CString lastError;
    const int result = ClassifyReplyText(reply, node, command, lastError);
    if (result != kReplyNg && !lastError.IsEmpty()) __builtin_trap();
    CString answer(u"unchanged");
    if (!ExtractAnswer(reply, node, command, answer) && answer != CString(u"unchanged")) __builtin_trap();
    WithoutEcho(reply, command);
    comm::KeepLinesOfCommand(reply, command);
    comm::LineAddress address;
    comm::ParseCommandAddress(command, address);
    AnswerNeedOf(command);

    comm::ReplyAttribution attribution(command, AnswerNeedOf(command));
    // The engine's way: a line of the usual answer form taken at a glance,
    // any other the whole way; both ways keep the same answer.
    comm::ReplyAttribution glance(command, AnswerNeedOf(command));
    // The same command sent again after its answer was cut at some line: the
    // rest of that answer may come first, read either way alike.
    const comm::UnfinishedAnswer cut{command, node * 7 - 20};
    comm::ReplyAttribution afterCut(command, AnswerNeedOf(command));
    comm::ReplyAttribution afterCutGlance(command, AnswerNeedOf(command));
    afterCut.ExpectRestOf(cut);
    afterCutGlance.ExpectRestOf(cut);
    std::u16string_view rest = reply;
    std::u16string_view line;
    std::u16string_view raw;
    while (comm::CutLine(rest, line, raw)) {
        if (raw.size() < line.size()) __builtin_trap();
        std::size_t position = 0;
        const ReplyToken token = FindLineToken(line, node, &position);
        if (token != ReplyToken::None && position >= line.size()) __builtin_trap();
        FindReplyToken(line, node);
        const bool taken = attribution.Take(line, AttributionToken(token));
        if (glance.TakePlainAnswer(line)) {
            if (token != ReplyToken::None || !taken) __builtin_trap();
        } else if (glance.Take(line, AttributionToken(token)) != taken) {
            __builtin_trap();
        }
        if (glance.Answer() != attribution.Answer() || glance.SawUnansweredOk() != attribution.SawUnansweredOk())
            __builtin_trap();
        const bool takenAfterCut = afterCut.Take(line, AttributionToken(token));
        if (afterCutGlance.TakePlainAnswer(line)) {
            if (token != ReplyToken::None || !takenAfterCut) __builtin_trap();
        } else if (afterCutGlance.Take(line, AttributionToken(token)) != takenAfterCut) {
            __builtin_trap();
        }
        if (afterCutGlance.Answer() != afterCut.Answer()) __builtin_trap();
        afterCut.LastAnswerIndex();
        comm::AnswerLineIndex(line, command);
        // A line on its own is attributed as the rule for one line says (a
        // bulk read's lines are told by a shorter way), echoes and blank
        // lines aside, which are no answer lines.
        const bool belongs = comm::AnswerLineBelongsTo(line, command);
        const bool blank = line.find_first_not_of(std::u16string_view(u" \t\r\n\0", 5)) == std::u16string_view::npos;
        if (!blank && !comm::IsEchoOfAnyCommand(line) && !comm::IsCommandEcho(line, command)) {
            comm::ReplyAttribution single(command, AnswerNeedOf(command));
            if (single.Take(line, comm::ReplyAttribution::Token::None) != belongs) __builtin_trap();
        }
        // The file form made in the line's own characters is the one made in a copy.
        const std::u16string fileForm = comm::WithoutAnswerNode(line);
        std::u16string own(line);
        if (comm::WithoutAnswerNodeInPlace(own) != fileForm) __builtin_trap();
        comm::IsEchoOfAnyCommand(line);
        comm::IsCommandEcho(line, command);
        IsEchoLine(line, command);
        const std::size_t equals = line.find(u'=');
        comm::ParseAnswerKey(line.substr(0, equals), address);
    }
    std::u16string_view whole = reply;
    while (CutReplyLine(whole, line)) {
    }
    for (std::u16string_view text = reply;;) {
        const std::size_t lineBreak = comm::FindLineBreak(text);
        if (lineBreak != text.find_first_of(u"\r\n")) __builtin_trap();
        if (lineBreak == std::u16string_view::npos) break;
        text.remove_prefix(lineBreak + 1);
    }

    // The tools library's session reads the same replies.
    const CString text(reply);
    CCommandSession::ParseReply(text, node);
    CCommandSession::IsOK(text, node);
    CCommandSession::IsNG(text, node);
    CCommandSession::IsRUN(text, node);
    return 0;
}
