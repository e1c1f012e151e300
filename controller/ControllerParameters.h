// The controller parameters that give other values their meaning, read by
// name: the node a record addresses, the decimals of every position, and how
// point speeds and accelerations are counted. Both programs and every window
// read them here, so that one controller value has one meaning everywhere.
#pragma once

#include "dbaccess/RobotParameterSet.h"

#include <cstdint>

// Parameter numbers (K<n>).
inline constexpr int kParamNode = 38;
inline constexpr int kParamPointFlags = 71;
inline constexpr int kParamPositionDecimals = 72;

// The most decimals a position can have: the fixed-point texts take 0 to 9,
// and 10^9 still scales a 32-bit position without overflow.
inline constexpr int kMaxPositionDecimals = 9;

// K72 as the number of position decimals. The one rule for a value that is out
// of range (a corrupt file, a controller answering garbage): held within
// 0..kMaxPositionDecimals, so below 0 counts as 0 and above 9 as 9.
constexpr int PositionDecimals(std::int32_t k72)
{
    return k72 < 0 ? 0 : (k72 > kMaxPositionDecimals ? kMaxPositionDecimals : static_cast<int>(k72));
}
inline int PositionDecimals(const RobotParameterSet& set) { return PositionDecimals(set.K(kParamPositionDecimals)); }
inline void SetPositionDecimals(RobotParameterSet& set, int decimals) { set.K(kParamPositionDecimals) = decimals; }

// K38: the node number the record's commands address.
inline int NodeNumber(const RobotParameterSet& set) { return set.K(kParamNode); }
inline void SetNodeNumber(RobotParameterSet& set, int node) { set.K(kParamNode) = node; }

// K71 bit 0: point speeds and accelerations in physical units (hundredths of
// mm/s and of m/s^2) rather than in percent of the maximum.
enum class SpeedUnits : int { kPercent = 0, kPhysical = 1 };
inline SpeedUnits SpeedUnitsOf(const RobotParameterSet& set)
{
    return (set.K(kParamPointFlags) & 1) != 0 ? SpeedUnits::kPhysical : SpeedUnits::kPercent;
}
inline bool PhysicalSpeedUnits(const RobotParameterSet& set) { return SpeedUnitsOf(set) == SpeedUnits::kPhysical; }
// K71 bit 1: acceleration optimisation (the simulator's calculation mode 1).
inline bool AccelerationOptimised(const RobotParameterSet& set) { return (set.K(kParamPointFlags) & 2) != 0; }
inline void SetAccelerationOptimised(RobotParameterSet& set, bool optimised)
{
    if (optimised) set.K(kParamPointFlags) |= 2;
    else set.K(kParamPointFlags) &= ~2;
}
