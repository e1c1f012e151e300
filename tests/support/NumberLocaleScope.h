// The user's decimal separator and negative sign for one scope.
#pragma once

#include "controller/NumberText.h"

namespace testsupport {

class NumberLocaleScope {
public:
    explicit NumberLocaleScope(char16_t separator, char16_t negative = u'-') : m_saved(GetNumberLocale())
    {
        NumberLocale locale;
        locale.decimalSeparator = separator;
        locale.negativeSign = negative;
        SetNumberLocale(locale);
    }
    ~NumberLocaleScope() { SetNumberLocale(m_saved); }
    NumberLocaleScope(const NumberLocaleScope&) = delete;
    NumberLocaleScope& operator=(const NumberLocaleScope&) = delete;

private:
    NumberLocale m_saved;
};

}  // namespace testsupport
