// The simulator's command line as the system hands it over: one text, split
// by the platform's rules (quotes, backslashes before quotes). The arguments
// it splits into are joined again into a line that splits back into the same
// arguments, and the switches read from the line and from its arguments agree.
#include "fuzz/FuzzSupport.h"
#include "platform/core/Process.h"
#include "simulator/core/SimulatorCommandLine.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CString line(fuzz::BytesToText(fuzz::AsBytes(data, size)));
    const SimulatorCommandLine parsed = ParseSimulatorCommandLine(line);

    std::vector<CString> arguments = platform::SplitCommandLine(line, true);
    if (arguments.empty()) return 0;
    // The program's own name, which needs no quotes, then the arguments as split.
    arguments[0] = CString(u"pellarun");
    const CString joined = platform::JoinCommandLine(arguments);
    if (platform::SplitCommandLine(joined) != arguments) __builtin_trap();
    if (platform::SplitCommandLine(joined, true) != arguments) __builtin_trap();
    if (ParseSimulatorCommandLine(joined) != parsed) __builtin_trap();
    if (ParseSimulatorArguments(arguments) != parsed) __builtin_trap();
    return 0;
}
