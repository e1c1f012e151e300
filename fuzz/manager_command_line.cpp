// The manager's command line: its arguments as main receives them (UTF-8,
// any bytes), separated by NUL bytes in the input. The switches are read the
// same from main's vector and from the arguments as text, and the level set
// is the one of the last switch that names one.
#include "fuzz/FuzzSupport.h"
#include "manager/app/AccessLevel.h"
#include "manager/app/StartupOptions.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments{"quorvane"};
    std::string_view rest = fuzz::AsBytes(data, size);
    while (!rest.empty() && arguments.size() < 64) {
        const auto [argument, after] = fuzz::SplitAt(rest, std::string_view("\0", 1));
        arguments.emplace_back(argument);
        if (after.data() == nullptr || argument.size() == rest.size()) break;
        rest = after;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const StartupOptions fromMain = ParseStartupOptions(static_cast<int>(arguments.size()), argv.data());

    std::vector<CString> texts;
    for (const std::string& argument : arguments) texts.push_back(CString::FromUtf8(argument));
    const StartupOptions fromText = ParseStartupOptions(texts);
    if (fromMain.iniProfile != fromText.iniProfile || fromMain.accessLevel != fromText.accessLevel) __builtin_trap();

    std::optional<int> last;
    bool ini = false;
    for (std::size_t i = 1; i < texts.size(); ++i) {
        const std::u16string_view argument = texts[i].view();
        ini = ini || argument == u"/ini";
        if (!argument.empty() && argument.front() == u'/')
            if (const auto level = AccessLevelOfSwitch(argument.substr(1))) last = level;
    }
    if (fromText.iniProfile != ini || fromText.accessLevel != last) __builtin_trap();
    return 0;
}
