// The ports file, in memory: section "Ports" maps COM numbers to devices.
// Every port listed is reached through its own number, and the numbers a
// program asks for give a device or none; the file is read once for all.
#include "fuzz/FuzzSupport.h"
#include "platform/core/ComPortNames.h"
#include "platform/core/Profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const platform::ComPortMap ports{platform::ProfileText(fuzz::AsBytes(data, size))};
    const std::vector<platform::ComPortEntry> listed =
        ports.List({"/dev/ttyS0", "/dev/ttyUSB3", "/dev/pts/5", "/dev/ttyACM7", "/dev/null"});
    int previous = 0;
    for (const platform::ComPortEntry& entry : listed) {
        // Ascending, each number once, and reached through its own number.
        if (entry.number <= previous || ports.Device(entry.number) != entry.device) __builtin_trap();
        previous = entry.number;
    }
    for (int number : {0, 1, 3, 5, 12, 13, 20, 21, 255, 65535, 65536}) {
        const std::string device = ports.Device(number);
        if (!device.empty() && device[0] != '/') __builtin_trap();
    }
    return 0;
}
