// Inside the platform: the terminal settings a serial port is opened with.
// Not for use outside platform/core.
#pragma once

#include "platform/core/SerialPort.h"

#include <termios.h>

namespace platform::detail {

// termios of a port in raw mode with the given settings; false (and t
// unchanged) when a setting is outside what the port takes.
bool MakeSerialTermios(const SerialSettings& settings, ::termios& t);

}  // namespace platform::detail
