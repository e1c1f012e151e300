// Internal to the platform core: the calling thread's resource scope
// (ResourceScope's), for the message layer, which switches it around every
// message a window handles without a call each way.
#pragma once

#include "platform/core/WinTypes.h"

namespace platform::detail {

extern thread_local constinit HMODULE t_resourceScope;

// A ResourceScope, inline.
class WindowResourceScope {
public:
    explicit WindowResourceScope(HMODULE module) : m_previous(t_resourceScope) { t_resourceScope = module; }
    ~WindowResourceScope() { t_resourceScope = m_previous; }
    WindowResourceScope(const WindowResourceScope&) = delete;
    WindowResourceScope& operator=(const WindowResourceScope&) = delete;

private:
    HMODULE m_previous;
};

}  // namespace platform::detail
