#include "controller/DecimalKeyTranslator.h"

#include "controller/NumberText.h"

// Looks up the number locale's separator for the inline two-argument overload.
char16_t CDecimalKeyTranslator::TranslateChar(char16_t ch) const
{
    return TranslateChar(ch, GetNumberLocale().decimalSeparator);
}
