// Small fixtures shared by the manager logic tests.
#pragma once

#include "platform/core/CString.h"
#include "tests/support/LanguageScopes.h"
#include "tests/support/TestFiles.h"

#include <ostream>

// Failure messages show texts, not code units.
inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << text.ToUtf8() << '"'; }

namespace appfx {

using testsupport::AnsiCodePageScope;
using testsupport::ManagerModule;
using testsupport::ScopedEnv;
using testsupport::Slurp;
using testsupport::Spit;
using testsupport::TempDir;
using platform::LoadText;

}  // namespace appfx
