// Small fixtures shared by the data-core tests.
#pragma once

#include "platform/core/CString.h"
#include "tests/support/LanguageScopes.h"
#include "tests/support/NumberLocaleScope.h"
#include "tests/support/TestFiles.h"

#include <ostream>

// Failure messages show texts, not bytes.
inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << text.ToUtf8() << '"'; }

namespace testfx {

using testsupport::AnsiCodePageScope;
using testsupport::NumberLocaleScope;
using testsupport::Slurp;
using testsupport::Spit;
using testsupport::FileSizeLimit;
using testsupport::TempDir;

}  // namespace testfx
