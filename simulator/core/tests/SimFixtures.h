// Small fixtures shared by the simulator's logic tests.
#pragma once

#include "controller/ControllerData.h"
#include "platform/core/CString.h"
#include "platform/core/Module.h"
#include "platform/core/ResourceModule.h"
#include "tests/support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

// Failure messages show texts, not bytes.
inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << text.ToUtf8() << '"'; }

namespace simfx {

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::Slurp;

// The simulator's resource module in one language, current for the scope,
// as it is for the running program.
class SimulatorModule {
public:
    explicit SimulatorModule(const char* lang)
    {
        ScopedEnv chosen("QV_LANG", lang);
        m_module = LoadLibraryW(u"pellarun");
        if (m_module) m_current.emplace(m_module);
    }
    ~SimulatorModule()
    {
        m_current.reset();
        if (m_module) FreeLibrary(m_module);
    }
    SimulatorModule(const SimulatorModule&) = delete;
    SimulatorModule& operator=(const SimulatorModule&) = delete;

    bool Loaded() const { return m_module != nullptr; }

private:
    HMODULE m_module = nullptr;
    std::optional<platform::ScopedResourceHandle> m_current;
};

inline void Spit(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream(p, std::ios::binary) << bytes;
}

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
