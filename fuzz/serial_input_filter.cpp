// The filter between a serial port and the link: received bytes with parity
// and framing marks (0xFF 0x00 c) and doubled 0xFF, cut into reads of any
// lengths. The first input byte sets the filter (marks, error character,
// dropped NULs); the next ones the lengths of the reads. However the bytes are
// cut into reads, the link receives the same text and the same error count,
// and never more bytes than came in.
#include "fuzz/FuzzSupport.h"
#include "platform/core/SerialInputFilter.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes = fuzz::AsBytes(data, size);
    const std::uint8_t setting = fuzz::TakeByte(bytes);
    const std::uint8_t cuts = fuzz::TakeByte(bytes);
    const bool marked = setting & 1;
    const bool dropNulls = setting & 2;
    const char errorChar = (setting & 4) ? '\0' : static_cast<char>(setting >> 3 | 0x20);

    platform::SerialInputFilter whole;
    whole.Configure(marked, errorChar, dropNulls);
    std::string all;
    const std::size_t errors = whole.Feed(bytes, all);
    if (all.size() > bytes.size() || whole.Pending() > 2) __builtin_trap();

    platform::SerialInputFilter pieces;
    pieces.Configure(marked, errorChar, dropNulls);
    std::string joined;
    std::size_t pieceErrors = 0;
    std::string_view rest = bytes;
    for (unsigned step = 0; !rest.empty(); ++step) {
        // Lengths from the cut byte: 1 to 8, so marks fall across reads.
        const std::size_t length = std::min<std::size_t>(rest.size(), 1 + ((cuts >> (step % 8)) & 7) + step % 3);
        pieceErrors += pieces.Feed(rest.substr(0, length), joined);
        rest.remove_prefix(length);
    }
    if (joined != all || pieceErrors != errors || pieces.Pending() != whole.Pending()) __builtin_trap();
    if (!marked && (errors != 0 || whole.Pending() != 0)) __builtin_trap();
    return 0;
}
