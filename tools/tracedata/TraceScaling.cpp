/*
 * Converts channel values between raw and engineering units according to the channel's scale type.
 * An invalid channel or an unknown type passes the value through unchanged. The two-point type
 * derives a line from the two stored points. The raw direction truncates through a helper that
 * saturates instead of overflowing.
 */
#include "tools/tracedata/TraceScaling.h"

#include <cmath>
#include <limits>

namespace {

bool ValidChannel(int channel) { return channel >= 0 && channel < kTraceChannelCount; }

// For points (0, 10) and (10, 110), span is -10, slope is 10 and intercept is 10, so raw 5 maps to
// 60. Equal points make span 0, which gives infinite or not-a-number results.
void TwoPointLine(const TraceScaleSettings& s, int ch, double& slope, double& intercept)
{
    const double span = s.POINT_1_CH[ch] - s.POINT_2_CH[ch];
    slope = (s.POINT_1_SC_CH[ch] - s.POINT_2_SC_CH[ch]) / span;
    intercept = (s.POINT_2_SC_CH[ch] * s.POINT_1_CH[ch] - s.POINT_1_SC_CH[ch] * s.POINT_2_CH[ch]) / span;
}

std::int64_t Truncate(double value)
{
    // A not-a-number result gives 0; infinities fall to the limits below.
    if (std::isnan(value)) return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

}  // namespace

bool IsScaledChannel(const TraceScaleSettings& scale, int nChannel)
{
    if (!ValidChannel(nChannel)) return false;
    const std::int32_t type = scale.SCL_TYPE_CH[nChannel];
    return type == kScaleRatio || type == kScaleTwoPoint;
}

double ScaleToEngineering(const TraceScaleSettings& scale, int nChannel, double dRaw)
{
    if (!ValidChannel(nChannel)) return dRaw;
    switch (scale.SCL_TYPE_CH[nChannel]) {
    case kScaleRatio:
        return dRaw * scale.RATIO_CH[nChannel] + scale.OFFSET_CH[nChannel];
    case kScaleTwoPoint: {
        double slope = 0;
        double intercept = 0;
        TwoPointLine(scale, nChannel, slope, intercept);
        return intercept + slope * dRaw;
    }
    default:
        return dRaw;
    }
}

std::int64_t ScaleToRaw(const TraceScaleSettings& scale, int nChannel, double dValue)
{
    if (!ValidChannel(nChannel)) return Truncate(dValue);
    switch (scale.SCL_TYPE_CH[nChannel]) {
    case kScaleRatio:
        return Truncate((dValue - scale.OFFSET_CH[nChannel]) / scale.RATIO_CH[nChannel]);
    case kScaleTwoPoint: {
        double slope = 0;
        double intercept = 0;
        TwoPointLine(scale, nChannel, slope, intercept);
        return Truncate((dValue - intercept) / slope);
    }
    default:
        return Truncate(dValue);
    }
}

// A value outside the int32 range becomes its nearest limit. For example, 3000000000 gives
// 2147483647.
std::int32_t ClampToRaw32(std::int64_t nRaw)
{
    if (nRaw > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (nRaw < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(nRaw);
}
