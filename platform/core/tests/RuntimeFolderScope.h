// Points $XDG_RUNTIME_DIR at a fresh private folder for one test, so shared
// objects never meet those of other tests or of a real session.
#pragma once

#include "platform/core/KernelObject.h"
#include "tests/support/TestFiles.h"

#include <string>

class RuntimeFolderScope : public testsupport::ScopedFolderVariable {
public:
    RuntimeFolderScope() : ScopedFolderVariable("XDG_RUNTIME_DIR", "qv-runtime") {}

    std::string Path() const { return ScopedFolderVariable::Path().string(); }
    std::string ObjectFolder() const { return Path() + "/qv-objects"; }
};

// Closes a kernel handle at the end of a scope.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle = nullptr) : m_handle(handle) {}
    ~OwnedHandle()
    {
        if (m_handle) CloseHandle(m_handle);
    }
    OwnedHandle(OwnedHandle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return m_handle; }
    operator HANDLE() const { return m_handle; }
    explicit operator bool() const { return static_cast<bool>(m_handle); }

private:
    HANDLE m_handle;
};
