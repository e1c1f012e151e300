#pragma once

// The controller that the run command plays for a person without hardware:
// a KX-Q05 with an SA4-L06 as it leaves the factory (the actuator database's
// initial parameters for that robot, servo on, teaching allowed), node 1,
// with a few points to move between. The text is a state file (StateFile.h).

#include <string_view>

namespace emu {

extern const std::string_view kDemoControllerState;

}  // namespace emu
