// The language a test runs in, for a scope: the process's ANSI code page and
// a program's resource module loaded in one language and made current.
#pragma once

#include "platform/core/CodePage.h"
#include "platform/core/Module.h"
#include "platform/core/ResourceModule.h"
#include "tests/support/ScopedValue.h"
#include "tests/support/TestFiles.h"

#include <optional>
#include <string>

namespace testsupport {

// The process's ANSI code page for a scope.
using AnsiCodePageScope = ScopedValue<&platform::GetAnsiCodePage, &platform::SetAnsiCodePage>;

// A resource library ("resource.dll", "pellarun", ...) loaded in one language
// ("ja" or "en") and current for the scope. The language is chosen for the
// load only; the scope's environment keeps its own.
class ResourceModuleScope {
public:
    ResourceModuleScope(const char16_t* library, const char* lang)
    {
        ScopedEnv chosen("QV_LANG", lang);
        m_module = LoadLibraryW(library);
        if (m_module) m_current.emplace(m_module);
    }
    ~ResourceModuleScope()
    {
        m_current.reset();
        if (m_module) FreeLibrary(m_module);
    }
    ResourceModuleScope(const ResourceModuleScope&) = delete;
    ResourceModuleScope& operator=(const ResourceModuleScope&) = delete;

    bool Loaded() const { return m_module != nullptr; }

private:
    HMODULE m_module = nullptr;
    std::optional<platform::ScopedResourceHandle> m_current;
};

// The manager's resources in one language, with the ANSI code page that goes
// with it, as the running program has them.
class ManagerModule {
public:
    explicit ManagerModule(const char* lang = "en")
        : m_codePage(std::string(lang) == "ja" ? CP_SHIFT_JIS : CP_WESTERN), m_module(u"resource.dll", lang)
    {
    }

    bool Loaded() const { return m_module.Loaded(); }

private:
    AnsiCodePageScope m_codePage;
    ResourceModuleScope m_module;
};

}  // namespace testsupport
