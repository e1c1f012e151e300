// A stand-in for the database library with a fixed list of its own.
// QV_FAKE_RESULT: the result of every export (a failing one scribbles on its
// outputs first); QV_FAKE_COUNT: the controllers the count claims;
// QV_FAKE_LISTED: how many of them the names call gives (a file replaced
// between the two calls); QV_FAKE_OMIT_<export>: leaves that export out;
// QV_FAKE_ROBOTS: also lists robot R1 under FAKE-A, with a stroke table whose
// first entry starts above the shortest stroke.
#include "controller/tests/lib/FakeLibraryLog.h"
#include "dbaccess/Tarnwell.h"

#include <utility>

#ifndef QV_FAKE_RESULT
#define QV_FAKE_RESULT 0
#endif
#ifndef QV_FAKE_COUNT
#define QV_FAKE_COUNT 3
#endif
#ifndef QV_FAKE_LISTED
#define QV_FAKE_LISTED QV_FAKE_COUNT
#endif

namespace {

const char16_t* const kControllers[][2] = {{u"FAKE-A", u"FA"}, {u"FAKE-B", u"FB"}, {u"FAKE-A", u"F2"}};

}  // namespace

extern "C" {

#ifndef QV_FAKE_OMIT_Tarnwell_GetControllerListCount
int Tarnwell_GetControllerListCount()
{
    FakeLog("Tarnwell_GetControllerListCount");
    return QV_FAKE_RESULT != 0 ? QV_FAKE_RESULT : QV_FAKE_COUNT;
}
#endif

#ifndef QV_FAKE_OMIT_Tarnwell_GetControllerNames
int Tarnwell_GetControllerNames(CString* texts, int capacity)
{
    FakeLog("Tarnwell_GetControllerNames " + std::to_string(capacity));
    if (QV_FAKE_RESULT != 0) {
        for (int i = 0; i < capacity; ++i)
            texts[i] = u"scribbled";
        return QV_FAKE_RESULT;
    }
    if (capacity < 2 * QV_FAKE_LISTED)
        return kTarnwellBadArgument;
    for (int i = 0; i < QV_FAKE_LISTED; ++i) {
        texts[2 * i] = kControllers[i][0];
        texts[2 * i + 1] = kControllers[i][1];
    }
    return QV_FAKE_LISTED;
}
#endif

#ifndef QV_FAKE_OMIT_Tarnwell_GetDatabaseVersion
int Tarnwell_GetDatabaseVersion(CString* version)
{
    FakeLog("Tarnwell_GetDatabaseVersion");
    if (QV_FAKE_RESULT != 0) {
        *version = u"scribbled";
        return QV_FAKE_RESULT;
    }
    *version = u"9.08.07";
    return kTarnwellOk;
}
#endif

// Knows one robot, "R1" of "FAKE-A", stored as "R1-STORED".
#ifndef QV_FAKE_OMIT_Tarnwell_GetInitParameter
int Tarnwell_GetInitParameter(CString controllerName, CString robotName, RobotParameterSet* set)
{
    FakeLog("Tarnwell_GetInitParameter " + controllerName.ToUtf8() + " " + robotName.ToUtf8());
    if (QV_FAKE_RESULT != 0 || controllerName != u"FAKE-A" || robotName != u"R1") {
        set->name = u"scribbled";
        set->controllerIndex = -99;
        set->values.fill(-99);
        return QV_FAKE_RESULT != 0 ? QV_FAKE_RESULT : kTarnwellNotFound;
    }
    set->name = u"R1-STORED";
    set->controllerIndex = 0;
    for (int i = 0; i < kParamCount; ++i)
        set->values[static_cast<std::size_t>(i)] = 1000 + i;
    return kTarnwellOk;
}
#endif

#ifdef QV_FAKE_ROBOTS
int Tarnwell_GetRobotNames(int controllerIndex, CString* names)
{
    FakeLog("Tarnwell_GetRobotNames " + std::to_string(controllerIndex));
    *names = controllerIndex == 0 ? u"R1\n" : u"";
    return controllerIndex == 0 ? 1 : 0;
}

// K44 (the speed limit) of R1: 111.00 from a stroke of 100 mm, 222.00 from 500 mm.
int Tarnwell_GetStrokeData(CString robotName, RobotTableRecord* record)
{
    FakeLog("Tarnwell_GetStrokeData " + robotName.ToUtf8());
    record->entries.clear();
    record->entryCount = 0;
    if (robotName != u"R1") return kTarnwellNoEntries;
    record->robotName = robotName;
    for (const auto& [threshold, speed] : {std::pair{100000, 11100}, std::pair{500000, 22200}}) {
        RobotTableEntry entry;
        entry.value = threshold;
        entry.pairs.push_back(RobotTablePair{44, speed});
        entry.pairCount = 1;
        record->entries.push_back(entry);
    }
    record->entryCount = static_cast<std::uint8_t>(record->entries.size());
    return kTarnwellOk;
}
#endif

}  // extern "C"
