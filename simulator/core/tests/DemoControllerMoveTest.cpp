// The run command's controller is one the simulator can work with: its points
// move with the speeds and accelerations its actuator gives them, through the
// real motion library.
#include "simulator/core/MoveRun.h"

#include "tests/support/emulator/DemoController.h"
#include "tests/support/emulator/LineEmulator.h"
#include "tests/support/emulator/StateFile.h"

#include "SimFixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(DemoControllerMove, EveryMoveBetweenItsPointsRunsWithASpeedAndATime)
{
    emu::LineEmulator line;
    std::string loadError;
    // Loads the demo controller's saved state into an emulated line. Controller 1 must exist on
    // it.
    ASSERT_TRUE(emu::LoadState(emu::kDemoControllerState, line, loadError)) << loadError;
    const emu::ControllerModel* demo = line.FindController(1);
    ASSERT_NE(demo, nullptr);

    // The controller's data as the window reads them and hands them over.
    RobotParameterSet params;
    // K parameters are numbered from 1 and H parameters from 0, matching the two loops' ranges.
    for (int k = 1; k <= kKParamCount; ++k) params.K(k) = demo->Parameter(k);
    for (int h = 0; h < kHParamCount; ++h) params.H(h) = demo->HParameter(h);
    std::array<PointRecord, kPointCount> points{};
    for (int n = 1; n <= kPointCount; ++n) {
        // Unused points stay zeroed records, so PointSpeeds::Load gives them speed and
        // acceleration 0.
        if (!demo->PointUsed(n)) continue;
        const emu::PointFields fields = demo->Point(n);
        PointRecord& point = points[static_cast<size_t>(n - 1)];
        point.number = n;
        // Point n goes to slot n - 1. The emulator's field array starts at field kM, hence the
        // offset.
        for (int field = PointRecord::kM; field < PointRecord::kFieldCount; ++field)
            point.Field(field) = fields[static_cast<size_t>(field - PointRecord::kM)];
    }
    PointSpeeds speeds;
    // The run reads speeds and accelerations from PointSpeeds, not from the records, so it must be
    // loaded after the records are filled.
    speeds.Load(points);

    simfx::SimulatorModule module{"en"};
    ASSERT_TRUE(module.Loaded());
    MotionLibrary library;
    ASSERT_TRUE(library.Load());
    MotionList list;
    // The individual mode lets every row name its own start point.
    ASSERT_TRUE(list.SetMode(MotionMode::kIndividual));
    const struct {
        const char16_t* start;
        const char16_t* end;
        double mm;
    } moves[] = {{u"P1", u"P3", 300.0}, {u"P3", u"P2", 150.0}, {u"P2", u"P1", 150.0}};
    for (const auto& move : moves) {
        ASSERT_EQ(list.Add(), MotionList::AddResult::kAdded);
        const int row = list.Count();
        list.SetCellText(row, kMotionStartColumn, CString(move.start));
        list.SetCellText(row, kMotionEndColumn, CString(move.end));
        list.SetCellText(row, kMotionDwellColumn, CString(u"0"));
    }
    std::vector<MotionResult> results;
    MoveCheckError error;
    // The position decimals come from K72, the same as the window's.
    const MoveSource source{points, params, speeds, PositionDecimals(params.K(72))};
    ASSERT_EQ(RunMotions(source, list, library, results, error), RunOutcome::kOk) << error.Message(false).ToUtf8();
    ASSERT_EQ(results.size(), std::size(moves));
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // Each distance must match its expected travel within 0.01 mm. Each speed and time only
        // has to be positive.
        EXPECT_NEAR(results[i].distance, moves[i].mm, 0.01);
        EXPECT_GT(results[i].peakSpeed, 0.0);
        EXPECT_GT(results[i].totalTimeMs, 0.0);
    }
}

}  // namespace
