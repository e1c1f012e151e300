// Small fixtures shared by the simulator's logic tests.
#pragma once

#include "controller/ControllerData.h"
#include "platform/core/CString.h"
#include "tests/support/LanguageScopes.h"
#include "tests/support/TestFiles.h"

#include <ostream>

// Failure messages show texts, not bytes.
inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << text.ToUtf8() << '"'; }

namespace simfx {

using testsupport::ScopedEnv;
using testsupport::Slurp;
using testsupport::Spit;
using testsupport::TempDir;

// The simulator's resource module in one language, current for the scope,
// as it is for the running program.
class SimulatorModule : public testsupport::ResourceModuleScope {
public:
    explicit SimulatorModule(const char* lang) : ResourceModuleScope(u"pellarun", lang) {}
};

// A point slot: absolute (M 1) or incremental (M 2) at a position in the
// scaled units, with speed, acceleration, deceleration and flag.
inline PointRecord MakePoint(int number, int m, int p, int s = 100, int ac = 100, int dc = 100, int f = 0)
{
    PointRecord point;
    point.number = number;
    point.m = m;
    point.p = p;
    point.s = s;
    point.ac = ac;
    point.dc = dc;
    point.q = 100;
    point.f = f;
    return point;
}

}  // namespace simfx
