// What the stand-in libraries (tests/lib) report for one test: points
// QV_FAKE_LIBRARY_LOG at a fresh file and gives back its lines.
#pragma once

#include "tests/support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace testfx {

class StandInLog {
public:
    StandInLog() : m_folder("qv-standin"), m_variable(kVariable, (m_folder.Path() / "log").string()) {}
    StandInLog(const StandInLog&) = delete;
    StandInLog& operator=(const StandInLog&) = delete;

    // The lines written since the last Take, which are then forgotten.
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        const std::filesystem::path path = m_folder.Path() / "log";
        {
            std::ifstream in(path);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
        }
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return lines;
    }

private:
    static constexpr const char* kVariable = "QV_FAKE_LIBRARY_LOG";
    testsupport::TempDir m_folder;
    testsupport::ScopedEnv m_variable;
};

}  // namespace testfx
