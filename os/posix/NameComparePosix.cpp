/*
 * Compares two names by handing the current ANSI code page to NamesEqualNoCaseIn.
 */
#include "os/CodePage.h"
#include "os/NameCompare.h"

namespace os {

bool NamesEqualNoCase(std::string_view a, std::string_view b)
{
    return NamesEqualNoCaseIn(AnsiCodePage(), a, b);
}

bool NameKeysMatchComparison() { return true; }

}  // namespace os
