// The trace window's settings file "rtt.ini", in memory: read into a live
// model or into a viewer's, the buffers the settings ask for made, then the
// model written back over the text and read again: what was read and written
// reads back the same, so writing it once more changes nothing.
#include "fuzz/FuzzSupport.h"
#include "tools/tracedata/TraceIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes = fuzz::AsBytes(data, size);
    const std::uint8_t options = fuzz::TakeByte(bytes);
    const BOOL live = (options & 1) ? FALSE : TRUE;
    platform::ProfileText text(bytes);
    CTraceModel model(live);
    ReadTraceIniText(model, text);
    model.AllocBuffers();

    if (WriteTraceIniText(model, text)) {
        const platform::ProfileText written(text.Bytes());
        CTraceModel again(live);
        ReadTraceIniText(again, written);
        platform::ProfileText rewritten = written;
        if (!WriteTraceIniText(again, rewritten) || rewritten.Changed()) __builtin_trap();
    }
    return 0;
}
