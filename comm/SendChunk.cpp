#include "comm/SendChunk.h"

#include <algorithm>

namespace comm {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-16 units of the character that starts at `at`.
std::size_t CharacterUnits(std::u16string_view text, std::size_t at)
{
    if (IsHighSurrogate(text[at]) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) return 2;
    return 1;
}

}  // namespace

SendChunk PlanSendChunk(std::u16string_view out, std::size_t skipBytes, const SendPacing& pacing,
                        std::size_t roomBytes, UINT codePage)
{
    SendChunk chunk;
    const char16_t lineEnd = pacing.crSend == 1 ? u'\r' : u'\n';
    const bool oneCharacter = pacing.delayPerCharMs > 0;
    const bool untilLineEnd = !oneCharacter && pacing.delayPerLineMs > 0;
    std::size_t at = 0;
    char16_t last = 0;
    while (at < out.size()) {
        // Below 0x80 a character is its own byte in every code page the link
        // speaks: a command line is mostly such, and needs no conversion.
        // A run of them goes in at once, up to the room, the line end or the
        // one character a per-character delay allows.
        if (out[at] < 0x80 && (at > 0 || skipBytes == 0)) {
            const std::size_t room = roomBytes - chunk.bytes.size();
            const std::size_t stop = at + std::min(out.size() - at, oneCharacter ? std::min<std::size_t>(room, 1) : room);
            // Never ASCII when the run does not end at a line end.
            const char16_t runEnds = untilLineEnd ? lineEnd : char16_t{0xFFFF};
            std::size_t runEnd = at;
            while (runEnd < stop && out[runEnd] < 0x80 && out[runEnd] != runEnds) ++runEnd;
            if (runEnd < stop && out[runEnd] == runEnds) ++runEnd;
            if (runEnd == at) break;
            const std::size_t from = chunk.bytes.size();
            chunk.bytes.resize(from + (runEnd - at));
            char* const into = chunk.bytes.data() + from;
            for (std::size_t i = 0; i < runEnd - at; ++i) into[i] = static_cast<char>(out[at + i]);
            at = runEnd;
            last = out[at - 1];
            if (oneCharacter) break;
            if (untilLineEnd && last == lineEnd) break;
            continue;
        }
        const std::size_t units = CharacterUnits(out, at);
        std::string bytes = platform::FromWide(out.substr(at, units), codePage);
        if (at == 0) bytes.erase(0, std::min(skipBytes, bytes.size()));
        if (chunk.bytes.size() + bytes.size() > roomBytes) break;
        chunk.bytes += bytes;
        at += units;
        last = out[at - 1];
        if (oneCharacter) break;
        if (untilLineEnd && last == lineEnd) break;
    }
    chunk.characters = at;
    if (at == 0) return chunk;
    if (oneCharacter) {
        chunk.delayMs = pacing.delayPerLineMs > 0 && last == lineEnd ? pacing.delayPerLineMs : pacing.delayPerCharMs;
    } else if (untilLineEnd) {
        chunk.delayMs = last == lineEnd ? pacing.delayPerLineMs : 0;
    }
    return chunk;
}

std::size_t CompletedCharacters(std::u16string_view chunk, std::size_t skipBytes, std::size_t written,
                                std::size_t& newSkipBytes, UINT codePage)
{
    newSkipBytes = 0;
    std::size_t at = 0;
    std::size_t skip = skipBytes;
    while (at < chunk.size()) {
        const std::size_t units = CharacterUnits(chunk, at);
        const std::size_t size = platform::FromWide(chunk.substr(at, units), codePage).size();
        const std::size_t need = size > skip ? size - skip : 0;
        if (written < need) {
            newSkipBytes = skip + written;
            break;
        }
        written -= need;
        skip = 0;
        at += units;
    }
    return at;
}

}  // namespace comm
