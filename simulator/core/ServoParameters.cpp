/*
 * Fills robot parameters from a robot's stroke and payload tables and from the carried mass, and
 * fetches those tables and the robot names from an external library. ApplicableTableEntry picks
 * the table entry a value has reached. ApplyStrokeTable uses it with the stroke in micrometres,
 * and ComputeSpeedLimit uses it with the largest mass. CommitStroke and CommitCarriedMass write
 * the stroke, the mass and the mass's limit into K parameters. LoadRobotTable and LoadRobotNames
 * load the named library for each call and call its exported functions. MissingTableFileMessages
 * reports which table file kinds a folder lacks.
 */
#include "simulator/core/ServoParameters.h"

#include "controller/ControllerParameters.h"
#include "controller/LoadedLibrary.h"
#include "platform/core/File.h"
#include "platform/core/Paths.h"
#include "resources/simulator/pellarun_ids.h"
#include "simulator/core/DecimalText.h"

#include <algorithm>
#include <dirent.h>
#include <string>

namespace {

bool FolderHasExtension(const CString& folder, const std::string& extension)
{
    DIR* dir = ::opendir(platform::NativePath(folder).c_str());
    if (!dir) return false;
    bool found = false;
    // A name counts only if it is longer than the extension and ends in it, compared without case.
    // A folder that cannot be opened reads as false.
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() > extension.size() &&
            CString::FromUtf8(name.substr(name.size() - extension.size())).CompareNoCase(
                CString::FromUtf8(extension)) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

// Returns the index of the last entry whose value does not exceed the target, comparing both as
// unsigned. The scan stops at the first larger value, so it relies on ascending values. With
// values 100, 200, 300: target 250 gives 1, target 50 still gives 0, and target 400 gives 2. A
// negative target compares as a huge unsigned number. It returns -1 only for an empty table.
int ApplicableTableEntry(const RobotTableRecord& table, std::int32_t value)
{
    const int count = static_cast<int>(table.entries.size());
    if (count == 0) return -1;
    const auto target = static_cast<std::uint32_t>(value);
    for (int i = 0; i < count; ++i) {
        if (static_cast<std::uint32_t>(table.entries[static_cast<std::size_t>(i)].value) > target)
            return i == 0 ? 0 : i - 1;
    }
    return count - 1;
}

void ApplyStrokeTable(const RobotTableRecord& table, double strokeMm, RobotParameterSet& params)
{
    // The stroke is matched in micrometres, so 150.0 mm looks up 150000.
    const int entry = ApplicableTableEntry(table, RoundToInt32(strokeMm * 1000.0));
    if (entry < 0) return;
    for (const RobotTablePair& item : table.entries[static_cast<std::size_t>(entry)].pairs) {
        // Keys are 1-based parameter numbers. A key outside 1..kParamCount is skipped.
        if (item.key >= 1 && item.key <= kParamCount) params.values[static_cast<std::size_t>(item.key - 1)] = item.value;
    }
}

void CommitStroke(double strokeMm, RobotParameterSet& params)
{
    // Rounded, not cut: 1.001 mm is 1000.9999... micrometres in binary.
    params.K(43) = RoundToInt32(strokeMm * 1000.0);
    // K2 holds the stroke in position units: 150 mm with 2 position decimals gives 15000.
    params.K(2) = RoundToInt32(strokeMm * PowerOfTen(PositionDecimals(params)));
}

bool CommitCarriedMass(int which, std::int32_t mass, const MotionLibrary& library, RobotParameterSet& params)
{
    // Mass 2 goes to K78 and its limit to K79. Any other value of which uses K76 and K77.
    const int massParam = which == 2 ? 78 : 76;
    params.K(massParam) = mass;
    std::int32_t limit = 0;
    // If the library call fails, the mass stays written but the limit parameter keeps its old
    // value.
    if (!library.AccCalc(mass, params.K(48), params.K(49), params.K(50), params.K(55), params.K(56), params.K(57),
                         params.K(58), limit))
        return false;
    params.K(massParam + 1) = limit;
    return true;
}

int LargestMass(const CString& mass1, const CString& mass2)
{
    return std::max(static_cast<int>(WideToLong(mass1.GetString())), static_cast<int>(WideToLong(mass2.GetString())));
}

SpeedLimit ComputeSpeedLimit(const RobotTableRecord* payload, int largestMass, const RobotParameterSet& params)
{
    SpeedLimit limit;
    // Without a payload table, the default SpeedLimit is returned, with no text set.
    if (!payload || payload->entries.empty()) return limit;
    const RobotTableEntry& entry = payload->entries[static_cast<std::size_t>(ApplicableTableEntry(*payload, largestMass))];
    // The entry's last pair is divided by 100, as K44 is below. For example, 50000 gives 500.0
    // mm/s.
    limit.limitMmS = entry.pairs.empty() ? 0.0 : entry.pairs.back().value / 100.0;
    limit.text.LoadString(IDS_SPEED_LIMIT_NONE);
    const int maxSpeed = params.K(44) / 100;
    // Without a maximum speed there is nothing to take a percent of.
    if (maxSpeed > 0 && limit.limitMmS < maxSpeed) {
        // Example: a limit of 500 mm/s against a maximum of 1500 gives 33 (cut toward zero). If K9
        // is above 33, the text names 33 % and 500.00 and overLimit is set. Otherwise the "none"
        // text stays.
        limit.percent = TruncToInt32(limit.limitMmS / maxSpeed * 100.0);
        if (limit.percent < params.K(9)) {
            limit.text.Format(IDS_SPEED_LIMIT, limit.percent, RoundedToDecimals(limit.limitMmS, 2));
            limit.overLimit = true;
        }
    }
    return limit;
}

std::vector<UINT> MissingTableFileMessages(const CString& folder)
{
    std::vector<UINT> messages;
    if (!FolderHasExtension(folder, ".rid2")) messages.push_back(IDS_NO_STROKE_FILE);
    if (!FolderHasExtension(folder, ".rid3")) messages.push_back(IDS_NO_PAYLOAD_FILE);
    return messages;
}

bool LoadRobotTable(RobotTableKind kind, const CString& robotName, RobotTableRecord& table, const char16_t* library)
{
    RobotTableRecord read;
    const LoadedLibrary loaded(library);
    const char* exportName = kind == RobotTableKind::kStroke ? "Tarnwell_GetStrokeData" : "Tarnwell_GetPayloadData";
    const auto get = loaded.Bind<PFN_Tarnwell_GetStrokeData>(exportName);
    // On failure the output is reset to an empty record, so nothing read part way is handed back.
    const bool ok = get && get(robotName, &read) == kTarnwellOk;
    table = std::move(read);
    if (!ok) table = RobotTableRecord();
    return ok;
}

bool LoadRobotNames(int controllerIndex, std::vector<CString>& names, const char16_t* library)
{
    const LoadedLibrary loaded(library);
    const auto get = loaded.Bind<PFN_Tarnwell_GetRobotNames>("Tarnwell_GetRobotNames");
    if (!get) return false;
    CString text;
    if (get(controllerIndex, &text) < 0) return false;
    std::vector<CString> read;
    int start = 0;
    // Splits the text at line feeds. An empty piece ends the list, so "A\nB\n" gives A and B,
    // while "A\n\nB" gives only A. On any failure, names is left untouched.
    while (start < text.GetLength()) {
        const int end = text.Find(u'\n', start);
        const CString name = end < 0 ? text.Mid(start) : text.Mid(start, end - start);
        if (name.IsEmpty()) break;
        read.push_back(name);
        if (end < 0) break;
        start = end + 1;
    }
    names = std::move(read);
    return true;
}
