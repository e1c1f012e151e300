// The user's decimal separator and negative sign for one scope.
#pragma once

#include "controller/NumberText.h"
#include "tests/support/ScopedValue.h"

namespace testsupport {

class NumberLocaleScope : public ScopedValue<&GetNumberLocale, &SetNumberLocale> {
public:
    explicit NumberLocaleScope(char16_t separator, char16_t negative = u'-')
        : ScopedValue(NumberLocale{.decimalSeparator = separator, .negativeSign = negative})
    {
    }
};

}  // namespace testsupport
