// The calls into the database and motion libraries: against the real
// libraries and the installed database, and against stand-ins (tests/lib)
// that report every load, call and unload, fail on purpose or lack one
// export.
#include "controller/LibraryBindings.h"

#include "controller/LoadedLibrary.h"
#include "controller/tests/Fixtures.h"
#include "controller/tests/StandInLog.h"
#include "dbaccess/Tarnwell.h"
#include "platform/core/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Library name handed to each binding as its last argument. Calls that pass it are logged as
// loading qvfake-db; calls without it read the installed database.
constexpr char16_t kStandIn[] = u"qvfake-db";

// Name "kept", index 42 and every value 7 are not returned by any library call. A test can
// therefore tell which of the three a call wrote.
RobotParameterSet MarkedSet()
{
    RobotParameterSet set;
    set.name = u"kept";
    set.controllerIndex = 42;
    set.values.fill(7);
    return set;
}

// The user and dbVersion read "user" and "kept", and the first set is MarkedSet.
// FillControllerDataFromDatabase can then be checked for the fields it must leave alone.
ControllerDataSlot NewData()
{
    ControllerDataSlot data;
    ControllerDataStore().AllocControllerData(data);
    data->user = u"user";
    data->dbVersion = u"kept";
    *data->FirstParamSet() = MarkedSet();
    return data;
}

// The values LoadInitParameter is expected to deliver from the kStandIn library for robot R1:
// entry i holds 1000 + i.
std::array<std::int32_t, kParamCount> StandInValues()
{
    std::array<std::int32_t, kParamCount> values{};
    for (int i = 0; i < kParamCount; ++i)
        values[static_cast<std::size_t>(i)] = 1000 + i;
    return values;
}

// The list the kStandIn library reports. It names FAKE-A twice with different codes, so lookups
// show that the first match wins.
const std::vector<ControllerNamePair> kStandInList = {
    {u"FAKE-A", u"FA"}, {u"FAKE-B", u"FB"}, {u"FAKE-A", u"F2"}};

TEST(DatabaseBindings, ReadTheInstalledDatabaseThroughTheRealLibrary)
{
    CString version;
    ASSERT_TRUE(LoadDatabaseVersion(version));
    // The version is a number, a dot and two digits, then a dot and two digits again.
    EXPECT_TRUE(std::regex_match(version.ToUtf8(), std::regex(R"(\d+\.\d\d\.\d\d)"))) << version.ToUtf8();

    int count = -1;
    std::vector<ControllerNamePair> pairs;
    ASSERT_TRUE(LoadControllerList(count, pairs));
    EXPECT_EQ(count, static_cast<int>(pairs.size()));
    ASSERT_FALSE(pairs.empty());
    EXPECT_EQ(pairs[0], (ControllerNamePair{u"KX-Q05", u"Q05"}));

    CString code = u"kept";
    EXPECT_TRUE(LookupControllerName(u"KX-LB", code));
    EXPECT_EQ(code, CString(u"LB"));
    code = u"kept";
    // Lookup compares names with case. On a miss it leaves code as it was.
    EXPECT_FALSE(LookupControllerName(u"kx-lb", code)) << "names compare with case";
    EXPECT_EQ(code, CString(u"kept"));

    // A lower-case robot name is found; the set comes back named as stored.
    RobotParameterSet expected;
    {
        // The set is read straight from the library under the stored upper-case robot name. The
        // inner scope frees this library before the binding is called with the lower-case name.
        LoadedLibrary library(kDatabaseLibraryName);
        const auto direct = library.Bind<PFN_Tarnwell_GetInitParameter>("Tarnwell_GetInitParameter");
        ASSERT_NE(direct, nullptr);
        ASSERT_EQ(direct(u"KX-Q05", u"SA4-L03", &expected), kTarnwellOk);
    }
    RobotParameterSet set = MarkedSet();
    // The name comes back as stored, while controllerIndex 42 from MarkedSet is not overwritten.
    ASSERT_TRUE(LoadInitParameter(set, u"sa4-l03", u"KX-Q05"));
    EXPECT_EQ(set.name, CString(u"SA4-L03"));
    EXPECT_EQ(set.controllerIndex, 42);
    EXPECT_EQ(set.values, expected.values);

    ControllerDataSlot data = NewData();
    // Controller and robot keep the texts as passed, interfaceText becomes "----" and dbVersion
    // becomes the database version. User is untouched.
    ASSERT_TRUE(FillControllerDataFromDatabase(*data, u"KX-Q05", u"sa4-l03"));
    EXPECT_EQ(data->controller, CString(u"KX-Q05"));
    EXPECT_EQ(data->robot, CString(u"sa4-l03"));
    EXPECT_EQ(data->interfaceText, CString(u"----"));
    EXPECT_EQ(data->dbVersion, version);
    EXPECT_EQ(data->user, CString(u"user"));
    EXPECT_EQ(data->FirstParamSet()->name, CString(u"SA4-L03"));
    EXPECT_EQ(data->FirstParamSet()->values, expected.values);
}

// Each call loads its library, makes exactly its calls with the caller's
// arguments and frees the library before it returns.
TEST(DatabaseBindings, EachCallLoadsAndFreesItsLibraryOnce)
{
    testfx::StandInLog log;
    CString text;
    int count = 0;
    std::vector<ControllerNamePair> pairs;
    RobotParameterSet set;
    ControllerDataSlot data = NewData();
    int limit = 0;
    RobotParameterSet motion;
    // DllAccCalc receives only K(48), K(49), K(50) and K(55) to K(58). Distinct values show in the
    // logged call that each lands in its place after the 25.
    motion.K(48) = 480;
    motion.K(49) = 490;
    motion.K(50) = 1;
    motion.K(55) = 550;
    motion.K(56) = -2;
    motion.K(57) = 570;
    motion.K(58) = 3;

    // Each row pairs one binding call with the exact log it must leave. The lookup row shows that
    // a lookup goes through the list calls. The fill row shows two separate loads, first the
    // parameters, then the version.
    const struct {
        const char* what;
        std::function<bool()> call;
        Lines expected;
    } rows[] = {
        {"version", [&] { return LoadDatabaseVersion(text, kStandIn); },
         {"load qvfake-db", "Tarnwell_GetDatabaseVersion", "unload qvfake-db"}},
        {"list", [&] { return LoadControllerList(count, pairs, kStandIn); },
         {"load qvfake-db", "Tarnwell_GetControllerListCount", "Tarnwell_GetControllerNames 6", "unload qvfake-db"}},
        {"lookup", [&] { return LookupControllerName(u"FAKE-B", text, kStandIn); },
         {"load qvfake-db", "Tarnwell_GetControllerListCount", "Tarnwell_GetControllerNames 6", "unload qvfake-db"}},
        {"parameters", [&] { return LoadInitParameter(set, u"R1", u"FAKE-A", kStandIn); },
         {"load qvfake-db", "Tarnwell_GetInitParameter FAKE-A R1", "unload qvfake-db"}},
        {"fill", [&] { return FillControllerDataFromDatabase(*data, u"FAKE-A", u"R1", kStandIn); },
         {"load qvfake-db", "Tarnwell_GetInitParameter FAKE-A R1", "unload qvfake-db", "load qvfake-db",
          "Tarnwell_GetDatabaseVersion", "unload qvfake-db"}},
        {"acceleration", [&] { return CallAccCalc(&motion, 25, limit, u"qvfake-motion"); },
         {"load qvfake-motion", "DllAccCalc 25 480 490 1 550 -2 570 3", "unload qvfake-motion"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(row.call());
        // Each row's expected lines hold only its own calls. Take must therefore hand over just
        // what was logged since the previous Take.
        EXPECT_EQ(log.Take(), row.expected);
    }
    // The acceleration row writes the motion library's result into limit.
    EXPECT_EQ(limit, 4321);
}

TEST(DatabaseBindings, ResultsComeFromTheLibrary)
{
    CString version = u"kept";
    ASSERT_TRUE(LoadDatabaseVersion(version, kStandIn));
    EXPECT_EQ(version, CString(u"9.08.07"));

    int count = -1;
    std::vector<ControllerNamePair> pairs;
    ASSERT_TRUE(LoadControllerList(count, pairs, kStandIn));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(pairs, kStandInList);

    const struct {
        const char16_t* name;
        bool found;
        const char16_t* code;
    } lookups[] = {
        {u"FAKE-A", true, u"FA"},  // the first of two of that name
        {u"FAKE-B", true, u"FB"},
        {u"fake-b", false, u"kept"},
        {u"", false, u"kept"},
    };
    // Every miss, including an empty name, leaves code as "kept". A hit writes the code of the
    // first pair with that name.
    for (const auto& row : lookups) {
        SCOPED_TRACE(CString(row.name).ToUtf8());
        CString code = u"kept";
        EXPECT_EQ(LookupControllerName(row.name, code, kStandIn), row.found);
        EXPECT_EQ(code, CString(row.code));
    }

    RobotParameterSet set = MarkedSet();
    ASSERT_TRUE(LoadInitParameter(set, u"R1", u"FAKE-A", kStandIn));
    EXPECT_EQ(set.name, CString(u"R1-STORED"));
    EXPECT_EQ(set.controllerIndex, 42) << "the caller's index stays";
    EXPECT_EQ(set.values, StandInValues());
}

// Whatever is missing, each call answers false and leaves the caller's
// outputs as they were; what needs only exports that are there still works.
TEST(DatabaseBindings, AnythingMissingFailsQuietly)
{
    // Each library variant lacks one thing. The flags say which of the version, list and parameter
    // calls should still succeed. An empty controller list counts as a failed list, yet the
    // version and parameters still work.
    const struct {
        const char* what;
        const char16_t* library;
        bool version, list, parameters;
    } rows[] = {
        {"no library", u"qvfake-absent", false, false, false},
        {"no database", u"qvfake-db-failing", false, false, false},
        {"no controllers", u"qvfake-db-empty", true, false, true},
        {"no count export", u"qvfake-db-no-Tarnwell_GetControllerListCount", true, false, true},
        {"no names export", u"qvfake-db-no-Tarnwell_GetControllerNames", true, false, true},
        {"no version export", u"qvfake-db-no-Tarnwell_GetDatabaseVersion", false, true, true},
        {"no parameter export", u"qvfake-db-no-Tarnwell_GetInitParameter", true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);

        CString version = u"kept";
        EXPECT_EQ(LoadDatabaseVersion(version, row.library), row.version);
        // The version is written only when the call succeeds.
        EXPECT_EQ(version, CString(row.version ? u"9.08.07" : u"kept"));

        int count = -5;
        std::vector<ControllerNamePair> pairs;
        EXPECT_EQ(LoadControllerList(count, pairs, row.library), row.list);
        // On failure count keeps -5 and pairs stays empty; a partial list is never handed back.
        EXPECT_EQ(count, row.list ? 3 : -5);
        EXPECT_EQ(pairs, row.list ? kStandInList : std::vector<ControllerNamePair>());

        CString code = u"kept";
        EXPECT_EQ(LookupControllerName(u"FAKE-B", code, row.library), row.list);
        EXPECT_EQ(code, CString(row.list ? u"FB" : u"kept"));

        // The set takes the robot name before the lookup, whatever its outcome.
        RobotParameterSet set = MarkedSet();
        EXPECT_EQ(LoadInitParameter(set, u"R1", u"FAKE-A", row.library), row.parameters);
        // The name takes "R1" even when the lookup fails, and becomes the stored name on success.
        EXPECT_EQ(set.name, CString(row.parameters ? u"R1-STORED" : u"R1"));
        EXPECT_EQ(set.controllerIndex, 42);
        EXPECT_EQ(set.values, row.parameters ? StandInValues() : MarkedSet().values);

        // The three texts are set in any case; the version only with the parameters.
        ControllerDataSlot data = NewData();
        EXPECT_EQ(FillControllerDataFromDatabase(*data, u"FAKE-A", u"R1", row.library), row.parameters);
        EXPECT_EQ(data->controller, CString(u"FAKE-A"));
        EXPECT_EQ(data->robot, CString(u"R1"));
        EXPECT_EQ(data->interfaceText, CString(u"----"));
        // Fill returns only the parameter outcome. Without the version export it still answers
        // true, but dbVersion keeps "kept".
        EXPECT_EQ(data->dbVersion, CString(row.parameters && row.version ? u"9.08.07" : u"kept"));
        EXPECT_EQ(data->FirstParamSet()->values, row.parameters ? StandInValues() : MarkedSet().values);
    }
}

TEST(DatabaseBindings, UnknownRobotLeavesTheValues)
{
    RobotParameterSet set = MarkedSet();
    // A robot the library does not know fails and leaves the values and index of MarkedSet.
    EXPECT_FALSE(LoadInitParameter(set, u"R2", u"FAKE-A", kStandIn));
    EXPECT_EQ(set.values, MarkedSet().values);
    EXPECT_EQ(set.controllerIndex, 42);
}

TEST(DatabaseBindings, CallsThatNeedNoLibraryDoNotLoadIt)
{
    // Every call below is refused before any library load, so the log must stay empty.
    testfx::StandInLog log;

    int count = -5;
    std::vector<ControllerNamePair> pairs = {{u"held", u"H"}};
    EXPECT_FALSE(LoadControllerList(count, pairs, kStandIn)) << "a filled holder is refused";
    EXPECT_EQ(pairs, (std::vector<ControllerNamePair>{{u"held", u"H"}}));
    EXPECT_EQ(count, -5);

    RobotParameterSet set = MarkedSet();
    // Unlike a failed lookup, an empty robot name leaves the whole set unchanged, name included.
    EXPECT_FALSE(LoadInitParameter(set, u"", u"FAKE-A", kStandIn));
    EXPECT_EQ(set, MarkedSet());

    ControllerData noSet;
    // A default ControllerData has no parameter set. Fill therefore fails, but it has already
    // stored the robot name.
    EXPECT_FALSE(FillControllerDataFromDatabase(noSet, u"FAKE-A", u"R1", kStandIn));
    EXPECT_EQ(noSet.robot, CString(u"R1"));

    int limit = -5;
    // A null set is refused and limit keeps -5.
    EXPECT_FALSE(CallAccCalc(nullptr, 10, limit, u"qvfake-motion"));
    EXPECT_EQ(limit, -5);

    EXPECT_EQ(log.Take(), Lines());
}

// The database file replaced between the count and the names: only the
// names given count, and no empty pair is handed out.
TEST(DatabaseBindings, AListThatShrankBetweenTheTwoCalls)
{
    int count = -1;
    std::vector<ControllerNamePair> pairs;
    // Count reports the two names actually returned, not the larger count given first.
    ASSERT_TRUE(LoadControllerList(count, pairs, u"qvfake-db-shrinking"));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pairs, (std::vector<ControllerNamePair>{{u"FAKE-A", u"FA"}, {u"FAKE-B", u"FB"}}));
}

// Only the program's folder is searched: a library planted in the working
// folder, or named with another folder, is never loaded.
TEST(DatabaseBindings, APlantedLibraryIsNeverLoaded)
{
    // A copy of the test database library is placed in a temporary folder, which then becomes the
    // working folder.
    testfx::TempDir planted;
    const std::filesystem::path original =
        std::filesystem::path(platform::GetProgramFolder().ToUtf8()) / "libqvfake-db.so";
    std::filesystem::copy_file(original, planted.Native("libqvfake-planted.so"));

    // The destructor restores the working folder even when an assertion ends the test early. It
    // uses the error_code overload so that it cannot throw.
    struct WorkingFolder {
        std::filesystem::path saved = std::filesystem::current_path();
        ~WorkingFolder()
        {
            std::error_code ignored;
            std::filesystem::current_path(saved, ignored);
        }
    } restore;
    std::filesystem::current_path(planted.Path());

    testfx::StandInLog log;
    const CString elsewhere = planted.File("libqvfake-planted.so");
    // The three names are a bare library name, the planted file's own name and its full path. None
    // may load, the version stays "kept" and nothing is logged.
    for (const char16_t* name : {u"qvfake-planted.dll", u"libqvfake-planted.so", elsewhere.GetString()}) {
        SCOPED_TRACE(CString(name).ToUtf8());
        CString version = u"kept";
        EXPECT_FALSE(LoadDatabaseVersion(version, name));
        EXPECT_EQ(version, CString(u"kept"));
    }
    EXPECT_EQ(log.Take(), Lines());
}

TEST(MotionBinding, AccelerationLimitFromTheRealLibrary)
{
    // base 300, minimum 100, mode 0, k1 = 5e-2, k2 = 1e0: 300 * (0.05 * 100 + 10 + 1)
    RobotParameterSet set;
    set.K(48) = 300;
    set.K(49) = 100;
    set.K(50) = 0;
    set.K(55) = 5;
    set.K(56) = -2;
    set.K(57) = 1;
    set.K(58) = 0;
    int limit = -1;
    ASSERT_TRUE(CallAccCalc(&set, 10, limit));
    EXPECT_EQ(limit, 4800);
}

TEST(MotionBinding, AnythingMissingFailsQuietly)
{
    RobotParameterSet set;
    // Both an absent library and a library without the export fail and leave limit at -5.
    for (const char16_t* library : {u"qvfake-absent", u"qvfake-motion-no-DllAccCalc"}) {
        SCOPED_TRACE(CString(library).ToUtf8());
        int limit = -5;
        EXPECT_FALSE(CallAccCalc(&set, 10, limit, library));
        EXPECT_EQ(limit, -5);
    }
}

}  // namespace
