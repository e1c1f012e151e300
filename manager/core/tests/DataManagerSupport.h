// The setting in which the data manager tests run: a settings folder of their
// own for "CommMan.ini", the manager's English resource module for its
// messages, scripted message boxes, stand-in windows, and the controller
// emulator served over TCP or a pseudo-terminal.
#pragma once

#include "controller/tests/Fixtures.h"
#include "manager/core/DataManager.h"
#include "manager/core/tests/ManagerWindowFakes.h"

#include "platform/core/ComPortNames.h"
#include "platform/core/Messages.h"
#include "tests/support/LanguageScopes.h"
#include "tests/support/ScriptedMessageBox.h"
#include "tests/support/Pumping.h"
#include "tests/support/TestFiles.h"
#include "tests/support/emulator/Emulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace testfx {


using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testsupport::kPatience;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::ScopedSettingsFolder;

// The manager's English resource module, current for the scope.
class EnglishManagerModule : public testsupport::ResourceModuleScope {
public:
    EnglishManagerModule() : ResourceModuleScope(u"resource.dll", "en") {}
};

enum class Transport { kTcp, kPty };

inline constexpr int kComNumber = 47;
inline constexpr DWORD kLoopbackAddress = 0x7F000001;

// What every data manager test has around it. Data managers are made in the
// tests, so they go before the windows and the emulator they use.
class DataManagerFixture {
public:
    DataManagerFixture() : m_install(&windows) {}

    // Starts serving the line; false (with the reason in the emulator) when that failed.
    bool Serve(Transport transport)
    {
        if (transport == Transport::kTcp) {
            tcpPort = emulator.ServeTcp();
            return tcpPort != 0;
        }
        const std::string path = emulator.ServePty();
        if (path.empty()) return false;
        bind.emplace(kComNumber, path);
        return true;
    }
    BOOL Open(CDataManager& manager, Transport transport)
    {
        if (transport == Transport::kTcp) {
            manager.SetTcpPortNumber(tcpPort);
            return manager.OpenPort(kLinkTcp, kLoopbackAddress);
        }
        return manager.OpenPort(kLinkSerial, kComNumber);
    }
    // The frame that shows the link of the transport.
    void AddFrame(FakeFrame& frame, Transport transport)
    {
        if (transport == Transport::kTcp) windows.AddTcpFrame(frame, kLoopbackAddress);
        else windows.AddSerialFrame(frame, kComNumber);
    }
    // Commands of the emulator's log that begin with prefix.
    int CountCommands(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& line : emulator.ReceivedCommands()) n += line.rfind(prefix, 0) == 0;
        return n;
    }

    ScopedSettingsFolder settings;
    EnglishManagerModule module;
    ScriptedMessageBox boxes;
    FakeManagerWindows windows;
    emu::Emulator emulator;
    std::optional<platform::ScopedComPortDevice> bind;
    std::uint16_t tcpPort = 0;

private:
    ScopedManagerWindows m_install;
};

}  // namespace testfx
