// What the window tests of the manual panel share: a controller with eight
// points on the emulator, the runs in each language (with and without the
// node in the controller's answers), an online window with its point table.
#pragma once

#include "manager/ui/tests/ManagerTestSupport.h"

#include "tests/support/emulator/Emulator.h"

#include <chrono>
#include <string>

namespace mgrtest {

inline emu::PointFields PointAt(int32_t position)
{
    emu::PointFields p{};
    p[0] = 1;  // M
    p[1] = position;
    p[2] = 100;
    p[3] = 100;
    p[4] = 100;
    p[5] = 100;
    p[6] = 100;
    return p;
}

inline void Picture(ManagerWorld& world, const std::string& name)
{
    uitest::Pump(50);
    EXPECT_TRUE(world.Grab(name + ".png")) << name;
}

// Each language once, and the controller's answers once with and once without
// its node.
struct PanelRun {
    const char* language;
    emu::AnswerForm answers;
};

inline constexpr PanelRun kPanelRuns[] = {{"en", emu::AnswerForm::WithNode}, {"ja", emu::AnswerForm::WithoutNode}};

inline std::string PanelRunName(const ::testing::TestParamInfo<PanelRun>& info)
{
    return std::string(info.param.language) + (info.param.answers == emu::AnswerForm::WithoutNode ? "_nonode" : "");
}

class ManualPanelFixture : public ::testing::TestWithParam<PanelRun> {
protected:
    ManualPanelFixture()
    {
        emu::ControllerModel& c = emulator.AddController(1, "Q05");
        c.SetControllerName("KX-Q05");
        c.SetRobot("SA4-L06");
        c.SetParameter(72, 2);
        c.SetParameter(9, 40);
        for (int point = 1; point <= 8; ++point) c.SetPoint(point, PointAt(1000 * point));
        c.SetMotionTime(emu::Motion::Start, std::chrono::milliseconds(100));
    }
    void TearDown() override { uitest::FlushDeletedWidgets(); }

    // An online window on COM3, its point table shown.
    CChildFrame* OpenOnline(ManagerWorld& world)
    {
        CChildFrame* child = world.StartOnline(3, emulator.ServePty(), u"Line");
        if (child) ShowPane(child, 1);
        return child;
    }

    emu::Emulator emulator;
};

}  // namespace mgrtest
