/*
 * Maps COMn numbers to Linux device paths and back, combining a fixed rule over three device
 * families with overrides from a process-wide map and a ports file. ComPortMap takes a snapshot of
 * both override sources when built: the file's entries are read first, then in-process ones
 * overwrite them, and the set of devices they name is kept so each such device is hidden from its
 * rule number. Device answers for one number, List pairs a set of present devices with numbers,
 * and ListComPorts gathers that set from /dev and the override targets. The process-wide map is
 * reached only under g_overrideMutex.
 */
#include "platform/core/ComPortNames.h"

#include "platform/core/Paths.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace platform {

namespace {

// One family of the fixed rule; for example ttyUSB starts at 5 and covers 8 indices, so COM5 to
// COM12.
struct Family {
    const char* prefix;  // device path without its index
    int firstNumber;     // COM number of index 0
    int count;           // indices covered
};

constexpr Family kFamilies[] = {
    {"/dev/ttyS", 1, 4},
    {"/dev/ttyUSB", 5, 8},
    {"/dev/ttyACM", 13, 8},
};

std::mutex g_overrideMutex;
// Built on first call and read or written only while g_overrideMutex is held.
std::map<int, std::string>& ProcessOverrides()
{
    static std::map<int, std::string> overrides;
    return overrides;
}

bool ValidNumber(int number) { return number >= 1 && number <= kMaxComPortNumber; }

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "COM12" (any case) gives 12; anything else 0.
int NumberOfKey(std::string_view key)
{
    // "COM" alone has no digits and gives 0, as does "COM0"; leading zeros pass, so "COM03" gives
    // 3.
    if (key.size() < 4 || !EqualNoCase(key.substr(0, 3), "COM")) return 0;
    long value = 0;
    for (char c : key.substr(3)) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        // Stopping past the maximum keeps value from growing without bound: "COM70000" gives 0.
        if (value > kMaxComPortNumber) return 0;
    }
    return static_cast<int>(value);
}

// Section "Ports" of a ports file, read with the usual profile rules.
std::map<int, std::string> ReadPorts(const ProfileText& file)
{
    std::map<int, std::string> result;
    for (const auto& [key, text] : file.Entries(u"Ports")) {
        const int number = NumberOfKey(key.ToUtf8());
        // The first entry for a number wins: with "COM3" and "com3" both present, the later one is
        // skipped.
        if (number == 0 || result.count(number)) continue;
        const std::string value = text.ToUtf8();
        // An empty or relative value maps the number to nothing rather than
        // letting it fall back silently to the rule's device.
        result.emplace(number, !value.empty() && value[0] == '/' ? value : std::string());
    }
    return result;
}

ProfileText PortsFileText()
{
    ProfileText text;
    const std::string path = ComPortsFilePath();
    // With no path the text stays empty, leaving only the in-process overrides and the rule.
    if (!path.empty()) text.Load(CString::FromUtf8(path));
    return text;
}

bool PathExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The device the fixed rule gives a number; empty when it gives none.
std::string ComPortRuleDevice(int number)
{
    // Example: 7 lies in 5 to 12, so index 2 and "/dev/ttyUSB2"; 21 matches no family.
    for (const Family& f : kFamilies)
        if (number >= f.firstNumber && number < f.firstNumber + f.count)
            return f.prefix + std::to_string(number - f.firstNumber);
    return std::string();
}

// The number the fixed rule gives a device path; 0 when it gives none.
int ComPortRuleNumber(std::string_view devicePath)
{
    for (const Family& f : kFamilies) {
        const std::string_view prefix(f.prefix);
        if (devicePath.size() <= prefix.size() || devicePath.substr(0, prefix.size()) != prefix) continue;
        const std::string_view digits = devicePath.substr(prefix.size());
        // A leading zero is refused so "/dev/ttyS01" cannot stand for the same number as
        // "/dev/ttyS1".
        if (digits.size() > 1 && digits[0] == '0') return 0;
        int index = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return 0;
            index = index * 10 + (c - '0');
            // An index past the family's count gives 0: "/dev/ttyUSB8" has no number.
            if (index >= f.count) return 0;
        }
        return f.firstNumber + index;
    }
    return 0;
}

}  // namespace

std::string ComPortsFilePath()
{
    // A set but empty variable falls back to the default file.
    if (const char* file = std::getenv(kPortsFileVariable); file && *file) return file;
    const CString folder = GetAppDataFolder();
    if (folder.IsEmpty()) return std::string();
    return JoinPath(folder, u"Velbrook/Quorvane/ports.ini").ToUtf8();
}

std::string ComPortDevice(int number) { return ComPortMap().Device(number); }

ComPortMap::ComPortMap() : ComPortMap(PortsFileText()) {}

ComPortMap::ComPortMap(const ProfileText& portsFile) : m_overrides(ReadPorts(portsFile))
{
    // The in-process overrides come before the file's.
    {
        std::lock_guard lock(g_overrideMutex);
        // In-process overrides overwrite file entries for the same number.
        for (const auto& [number, device] : ProcessOverrides()) m_overrides[number] = device;
    }
    // An override with an empty device puts "" in the set; numbers outside every family then still
    // get "" from Device.
    for (const auto& [number, device] : m_overrides) m_targets.insert(device);
}

std::string ComPortMap::Device(int number) const
{
    if (!ValidNumber(number)) return std::string();
    // An override wins even when its device is empty, which maps the number to nothing.
    if (const auto it = m_overrides.find(number); it != m_overrides.end()) return it->second;
    std::string device = ComPortRuleDevice(number);
    // A device an override names is reached only through that override.
    if (m_targets.count(device)) return std::string();
    return device;
}

std::vector<ComPortEntry> ComPortMap::List(const std::vector<std::string>& presentDevices) const
{
    const std::set<std::string> present(presentDevices.begin(), presentDevices.end());
    std::map<int, std::string> found;
    for (const auto& [number, device] : m_overrides)
        if (!device.empty() && present.count(device)) found.emplace(number, device);
    for (const std::string& device : presentDevices) {
        const int number = ComPortRuleNumber(device);
        // Device comparison drops rule devices hidden by an override; emplace keeps an override
        // entry already found for the number.
        if (number != 0 && Device(number) == device) found.emplace(number, device);
    }
    std::vector<ComPortEntry> list;
    // The map's order makes the list ascending by number.
    for (auto& [number, device] : found) list.push_back({number, device});
    return list;
}

void SetComPortDevice(int number, const std::string& devicePath)
{
    // Out-of-range numbers are ignored; Clear has no check since erasing an absent key does
    // nothing.
    if (!ValidNumber(number)) return;
    std::lock_guard lock(g_overrideMutex);
    ProcessOverrides()[number] = devicePath;
}

void ClearComPortDevice(int number)
{
    std::lock_guard lock(g_overrideMutex);
    ProcessOverrides().erase(number);
}

ScopedComPortDevice::ScopedComPortDevice(int number, const std::string& devicePath) : m_number(number)
{
    {
        std::lock_guard lock(g_overrideMutex);
        // The earlier override is remembered so the destructor can put it back rather than just
        // remove it.
        const auto it = ProcessOverrides().find(number);
        m_hadPrevious = it != ProcessOverrides().end();
        if (m_hadPrevious) m_previous = it->second;
    }
    SetComPortDevice(number, devicePath);
}

ScopedComPortDevice::~ScopedComPortDevice()
{
    if (m_hadPrevious) SetComPortDevice(m_number, m_previous);
    else ClearComPortDevice(m_number);
}

std::vector<ComPortEntry> ListComPorts(const std::vector<std::string>& presentDevices)
{
    return ComPortMap().List(presentDevices);
}

std::vector<ComPortEntry> ListComPorts()
{
    std::vector<std::string> devices;
    if (DIR* dir = ::opendir("/dev")) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string path = std::string("/dev/") + e->d_name;
            // Only names the rule numbers are kept here; other devices enter only as override
            // targets below.
            if (ComPortRuleNumber(path) != 0) devices.push_back(path);
        }
        ::closedir(dir);
    }
    // One map serves both the target scan and List, so the ports file is read once.
    const ComPortMap map;
    for (const std::string& device : map.NamedDevices())
        if (!device.empty() && PathExists(device)) devices.push_back(device);
    return map.List(devices);
}

}  // namespace platform
