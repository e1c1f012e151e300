/*
 * Turns each motion row into the inputs of one motion library call, and formats the results.
 * BuildMotion resolves the start, which is a typed position or a point, and an incremental start
 * point takes the end of the motion before it by building that motion recursively. It then
 * resolves the end point and derives distance, speed and acceleration from the point record, the
 * point speeds and the robot parameters. RunMotions builds and calculates every motion in order
 * and replaces the caller's results only when all succeed. BuildResultTable and
 * ResultsClipboardText turn results into grid rows and tab-separated text, and MotionBalloonText
 * describes one motion.
 */
#include "simulator/core/MoveRun.h"

#include "platform/core/DecimalDigits.h"
#include "resources/simulator/pellarun_ids.h"
#include "simulator/core/DecimalText.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// The point a cell names: the number after its first character.
int PointNumberOf(const CString& text)
{
    // "P12" gives 12. Empty text gives 0, which FindPoint treats as missing.
    return text.IsEmpty() ? 0 : static_cast<int>(WideToLong(text.GetString() + 1));
}

const PointRecord* FindPoint(const MoveSource& source, int number)
{
    // Numbers outside 1..kPointCount and unused records both give null, and callers report them as
    // missing points.
    if (number < 1 || number > kPointCount) return nullptr;
    const PointRecord& point = source.points[static_cast<std::size_t>(number - 1)];
    return point.IsUsed() ? &point : nullptr;
}

// Bit 0 of m set means absolute; clear means incremental.
bool IsAbsolute(const PointRecord& point) { return (point.m & 1) != 0; }

float PositionMm(const PointRecord& point, int decimals)
{
    // The record holds the position as a whole count of the last decimal place: with 2 position
    // decimals, p = 12345 gives 123.45 mm.
    return static_cast<float>(point.p) / static_cast<float>(PowerOfTen(PositionDecimals(decimals)));
}

bool BuildMotionAt(const MoveSource& source, const MotionList& list, int motion, MoveInput& input,
                   MoveCheckError& error)
{
    const RobotParameterSet& k = source.params;
    const MotionRow& row = list.Row(motion);
    // Work goes into a local so that input is left untouched on any failure and is assigned only
    // at the end.
    MoveInput built;
    built.mode = AccelerationOptimised(k) ? 1 : 0;
    built.driveConstant = k.K(42);

    // Start: a position in mm, or a point; an incremental point starts where
    // the motion before ended.
    if (row.start.IsEmpty()) {
        error.Set(MoveCheckError::kStartNotSet, motion, MoveCheckError::kStartColumn, 0);
        return false;
    }
    if (row.start.Find(u'P') >= 0) {
        const int number = PointNumberOf(row.start);
        const PointRecord* point = FindPoint(source, number);
        if (!point) {
            error.Set(MoveCheckError::kStartMissing, motion, MoveCheckError::kStartColumn, number);
            return false;
        }
        if (IsAbsolute(*point)) {
            built.startMm = PositionMm(*point, source.decimals);
        } else {
            if (motion <= 1) {
                error.Set(MoveCheckError::kStartNoPrevious, motion, MoveCheckError::kStartColumn, number);
                return false;
            }
            MoveInput previous;
            // A chain of incremental starts rebuilds each motion back to one with an absolute or
            // typed start. An error anywhere in the chain is reported for the motion where it
            // occurred.
            if (!BuildMotionAt(source, list, motion - 1, previous, error)) return false;
            built.startMm = previous.endMm;
        }
    } else {
        // A typed start is read with '.' as the only decimal point; text that isn't a number reads
        // as 0.
        built.startMm = static_cast<float>(ParseDecimalText(row.start.view(), u'.'));
    }

    // End: always a point. A text that names none counts as no end at all.
    if (row.end.IsEmpty() || row.end.Find(u'P') < 0) {
        error.Set(MoveCheckError::kEndNotSet, motion, MoveCheckError::kEndColumn, 0);
        return false;
    }
    const int endNumber = PointNumberOf(row.end);
    const PointRecord* end = FindPoint(source, endNumber);
    if (!end) {
        error.Set(MoveCheckError::kEndMissing, motion, MoveCheckError::kEndColumn, endNumber);
        return false;
    }
    const float position = PositionMm(*end, source.decimals);
    // An absolute end is the point itself, at its gap from the start. An incremental end offsets
    // the start: a start of 10 mm and a point of -4 mm give an end of 6 mm and a distance of 4 mm.
    if (IsAbsolute(*end)) {
        built.distanceMm = std::fabs(position - built.startMm);
        built.endMm = position;
    } else {
        built.distanceMm = std::fabs(position);
        built.endMm = built.startMm + position;
    }
    // The check is for exact zero, as the distance is a float.
    if (built.distanceMm == 0.0f) {
        error.Set(MoveCheckError::kNoTravel, motion, MoveCheckError::kEndColumn, endNumber);
        return false;
    }

    built.decelPercent = end->dc;
    // Bit 0 of f picks the second parameter pair, K79 for acceleration and K78 for current, over
    // K77 and K76.
    built.limitSelector = end->f & 1;

    const int index = endNumber - 1;
    const float v = source.speeds.Speed(index);
    float a = source.speeds.Accel(index);
    const bool custom = PhysicalSpeedUnits(k);
    // With physical units, K9 = 50000 and v = 8000 give 500 × 80 = 40000. Otherwise the speed is
    // K44 / 100 times v × K9 / 10000.
    if (custom)
        built.speed = (static_cast<float>(k.K(9)) / 100.0f) * (v / 100.0f);
    else
        built.speed = (static_cast<float>(k.K(44)) / 100.0f) * (v * static_cast<float>(k.K(9)) / 10000.0f);
    const std::int32_t limit = built.limitSelector == 1 ? k.K(79) : k.K(77);
    // With physical units, the acceleration is capped at the limit, comparing its truncated whole
    // part, and then multiplied by 10. Otherwise it is a tenth-scaled share of the limit: a = 5
    // with a limit of 300 gives 150.
    if (custom) {
        if (TruncToInt32(a) > limit) a = static_cast<float>(limit);
        built.acceleration = a * 10.0f;
    } else {
        built.acceleration = (a / 10.0f) * static_cast<float>(limit);
    }
    // The library divides by both; a motion without them never arrives.
    if (!(built.speed > 0.0f)) {
        error.Set(MoveCheckError::kNoSpeed, motion, MoveCheckError::kEndColumn, endNumber);
        return false;
    }
    if (!(built.acceleration > 0.0f)) {
        error.Set(MoveCheckError::kNoAcceleration, motion, MoveCheckError::kEndColumn, endNumber);
        return false;
    }
    input = built;
    return true;
}

}  // namespace

bool BuildMotion(const MoveSource& source, const MotionList& list, int motion, MoveInput& input,
                 MoveCheckError& error)
{
    // A motion outside 1..Count() is reported as a start not set, on the start column.
    if (motion < 1 || motion > list.Count()) {
        error.Set(MoveCheckError::kStartNotSet, motion, MoveCheckError::kStartColumn, 0);
        return false;
    }
    return BuildMotionAt(source, list, motion, input, error);
}

bool CalcMotion(const MotionLibrary& library, const MoveInput& input, MotionResult& result)
{
    VpCalcResult values;
    if (!library.VpCalc(input.mode, input.startMm, input.endMm, input.distanceMm, input.speed, input.acceleration,
                        input.decelPercent, input.driveConstant, input.limitSelector, values))
        return false;
    result.peakSpeed = values.peakSpeed;
    result.accelTimeMs = values.accelTimeMs;
    result.constTimeMs = values.constTimeMs;
    result.decelTimeMs = values.decelTimeMs;
    result.totalTimeMs = values.totalTimeMs;
    result.accelDistance = values.accelDistance;
    result.constDistance = values.constDistance;
    result.decelDistance = values.decelDistance;
    result.distance = values.distance;
    return true;
}

RunOutcome RunMotions(const MoveSource& source, const MotionList& list, const MotionLibrary& library,
                      std::vector<MotionResult>& results, MoveCheckError& error,
                      const std::function<void(int motion)>& progress)
{
    const int count = list.Count();
    // An empty list returns before touching results or error.
    if (count == 0) return RunOutcome::kNoMotion;
    std::vector<MotionResult> run;
    run.reserve(static_cast<std::size_t>(count));
    for (int motion = 1; motion <= count; ++motion) {
        MoveInput input;
        if (!BuildMotion(source, list, motion, input, error)) return RunOutcome::kCheckFailed;
        MotionResult result;
        if (!CalcMotion(library, input, result)) return RunOutcome::kNoLibrary;
        // The dwell is read from the row's text, which a commit leaves as a whole number.
        result.dwellMs = static_cast<std::int32_t>(WideToLong(list.Row(motion).dwell.GetString()));
        // The current parameter follows the same selector as the acceleration limit: K78 with
        // selector 1, K76 otherwise.
        result.currentParameter = input.limitSelector == 1 ? source.params.K(78) : source.params.K(76);
        result.limitSelector = input.limitSelector;
        run.push_back(result);
        if (progress) progress(motion);
    }
    results = std::move(run);
    return RunOutcome::kOk;
}

ResultDetailSettings MakeResultDetailSettings(const RobotParameterSet& params, const CString& typeText,
                                              int loadFactor)
{
    ResultDetailSettings settings;
    settings.maxSpeedMmS = static_cast<float>(params.K(44)) / 100.0f;
    // Empty typeText gives model 0; currentFlag keeps its default.
    settings.modelNumber = typeText.IsEmpty() ? 0 : static_cast<int>(WideToLong(typeText.GetString() + 1));
    settings.loadFactor = loadFactor;
    return settings;
}

std::vector<ResultTableRow> BuildResultTable(const std::vector<MotionResult>& results, MotionMode mode,
                                             int decimals)
{
    // Continuous mode keeps the first row for TOTAL and fills it after the loop. Backgrounds
    // alternate by grid row, so in continuous mode motion 1 sits on row 2 with the even colour.
    const int d = PositionDecimals(decimals);
    const bool continuous = mode == MotionMode::kContinuous;
    CString nameFormat;
    nameFormat.LoadString(IDS_MOTION_NAME);
    // A name with a single %d and no other directive is its text around the
    // number; any other is formatted.
    const std::u16string_view format(nameFormat.GetString(), static_cast<std::size_t>(nameFormat.GetLength()));
    const std::size_t number = format.find(u"%d");
    // Plain means the only '%' begins "%d": "X%d" with k = 3 is spliced into "X3". "%02d" and
    // "%%d" are not plain and go through Format.
    const bool plainName = number != std::u16string_view::npos && format.find(u'%') == number &&
                           format.find(u'%', number + 2) == std::u16string_view::npos;
    auto motionName = [&](int k) {
        CString name;
        if (!plainName) {
            name.Format(nameFormat, k);
            return name;
        }
        std::u16string text(format.substr(0, number));
        platform::AppendDecimal(text, k);
        text.append(format.substr(number + 2));
        return CString(std::move(text));
    };
    // The current calculation is off: every current shows as 0.
    const CString noCurrent = FixedText(0.0, 2);
    std::vector<ResultTableRow> rows;
    rows.reserve(results.size() + 1);
    if (continuous) rows.emplace_back();
    double sumTime = 0;
    // An integer sum of micrometres adds without float rounding: 0.1234 mm and 0.2 mm count 123 +
    // 200 = 323, shown as "0.32" with 2 decimals.
    std::int64_t sumMicrometres = 0;
    double currentTime = 0;
    int row = continuous ? 2 : 1;
    int k = 1;
    for (const MotionResult& result : results) {
        ResultTableRow& line = rows.emplace_back();
        line.row = row;
        line.back = row % 2 == 1 ? kResultOddRowColour : kResultEvenRowColour;
        line.label = motionName(k);
        // Each row's time is its dwell plus the library's total time, rounded to whole ms.
        const double time = result.dwellMs + result.totalTimeMs;
        line.time = RoundedFixedText(time, 0);
        line.distance = RoundedFixedText(result.distance, d);
        line.current = noCurrent;
        sumTime += time;
        // Whole micrometres, rounded as the result detail rounds them.
        sumMicrometres += RoundToInt64(result.distance * 1000.0);
        currentTime += time * result.rmsCurrent * result.rmsCurrent;
        ++row;
        ++k;
    }
    if (continuous) {
        ResultTableRow& total = rows.front();
        total.row = 1;
        total.total = true;
        total.back = kResultOddRowColour;
        total.label = u"TOTAL";
        total.time = RoundedFixedText(sumTime, 0);
        total.distance = RoundedFixedText(static_cast<double>(sumMicrometres) / 1000.0, d);
        total.current = noCurrent;
    }
    return rows;
}

CString ResultsClipboardText(const std::vector<CString>& headers, const std::vector<ResultTableRow>& rows,
                             int lastColumn)
{
    // The first header line starts with a TAB over column 0; headers stop at lastColumn or at the
    // end of the list.
    CString text(u"\t");
    for (int column = 1; column <= lastColumn && column <= static_cast<int>(headers.size()); ++column) {
        if (column > 1) text += u'\t';
        text += headers[static_cast<std::size_t>(column - 1)];
    }
    int appended = 0;
    for (const ResultTableRow& row : rows) {
        // Rows stop at the first one with an empty label or a grid row of 257 or more. Cells past
        // column 3 are never copied, whatever lastColumn says.
        if (row.label.IsEmpty() || row.row >= 257) break;
        const CString cells[] = {row.label, row.time, row.distance, row.current};
        text += u"\r\n";
        for (int column = 0; column <= lastColumn && column < 4; ++column) {
            if (column > 0) text += u'\t';
            text += cells[column];
        }
        ++appended;
    }
    // Empty when no row was appended, even though the header line was built.
    return appended == 0 ? CString() : text;
}

CString MotionBalloonText(const MoveSource& source, const MotionList& list, int motion, std::uint32_t iconHandle,
                          MoveCheckError& error)
{
    const CString& name = list.Row(motion).name;
    MoveInput input;
    CString text;
    // On a failed check, the balloon shows the error's short message, with the icon handle
    // formatted in.
    if (!BuildMotion(source, list, motion, input, error)) {
        text.Format(IDS_BALLOON_ERROR, name, iconHandle, error.Message(true));
        return text;
    }
    const int d = PositionDecimals(source.decimals);
    CString positions;
    text.Format(IDS_BALLOON_TITLE, name);
    // Each position is formatted with the position decimals given as its precision argument.
    positions.Format(IDS_BALLOON_POSITIONS, d, input.startMm, d, input.endMm, d, input.distanceMm);
    return text + positions;
}
