// Which Linux device a "COMn" port number stands for.
//
// Fixed rule (a device's number depends only on its own name, so plugging in
// another adapter never renumbers the ones already in use):
//   COM1  .. COM4    /dev/ttyS0   .. /dev/ttyS3
//   COM5  .. COM12   /dev/ttyUSB0 .. /dev/ttyUSB7
//   COM13 .. COM20   /dev/ttyACM0 .. /dev/ttyACM7
// Overrides replace the device of a number; first the in-process ones
// (SetComPortDevice), then section "Ports" of the ports file ("COM3=/dev/pts/5").
// The ports file is $QUORVANE_PORTS_FILE when set, else "ports.ini" in the
// settings folder. An empty value, or one that is not an absolute path, maps its
// number to no device. A device named by an override is reached only through
// that override's number, never also through its rule number.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ProfileText;

// Highest number a port can have (the settings keep it in 16 bits).
inline constexpr int kMaxComPortNumber = 0xFFFF;
// Environment variable naming a ports file to use instead of the default one.
inline constexpr const char* kPortsFileVariable = "QUORVANE_PORTS_FILE";

// Full path of the ports file in use (UTF-8).
std::string ComPortsFilePath();

// The device of a number with every override applied; empty when none.
std::string ComPortDevice(int number);

// In-process override of one number (for tests and embedding programs). An empty
// path makes the number map to no device at all.
void SetComPortDevice(int number, const std::string& devicePath);
void ClearComPortDevice(int number);

// Sets an in-process override and clears it again when it goes out of scope.
class ScopedComPortDevice {
public:
    ScopedComPortDevice(int number, const std::string& devicePath);
    ~ScopedComPortDevice();
    ScopedComPortDevice(const ScopedComPortDevice&) = delete;
    ScopedComPortDevice& operator=(const ScopedComPortDevice&) = delete;

private:
    int m_number;
    bool m_hadPrevious;
    std::string m_previous;
};

struct ComPortEntry {
    int number = 0;
    std::string device;
    friend bool operator==(const ComPortEntry&, const ComPortEntry&) = default;
};

// The numbers that map to a device present now, ascending.
std::vector<ComPortEntry> ListComPorts();
// The same for a given list of present device paths (what /dev holds).
std::vector<ComPortEntry> ListComPorts(const std::vector<std::string>& presentDevices);

// The overrides in force, taken once: a caller that asks for many numbers
// reads the ports file once, and each number costs a look-up, not a walk.
class ComPortMap {
public:
    // The in-process overrides and the ports file as they are now.
    ComPortMap();
    // The in-process overrides and the given text of a ports file.
    explicit ComPortMap(const ProfileText& portsFile);
    // As ComPortDevice and ListComPorts.
    std::string Device(int number) const;
    std::vector<ComPortEntry> List(const std::vector<std::string>& presentDevices) const;
    // The devices the overrides name.
    const std::set<std::string>& NamedDevices() const { return m_targets; }

private:
    std::map<int, std::string> m_overrides;
    std::set<std::string> m_targets;  // the devices the overrides name
};

// The numbers from 1 to highest whose ports can be opened exclusively right
// now (each is closed again at once), ascending.
std::vector<int> ProbeComPorts(int highest);

}  // namespace platform
