#include <string>
#include <string_view>

#include <windows.h>
// Last: these C runtime headers define short macros (_M1, _M2, ...) that
// would collide with names inside the C++ library's headers.
#include <mbctype.h>
#include <mbstring.h>

#include "os/CodePage.h"
#include "os/NameCompare.h"

namespace os {

bool NamesEqualNoCase(std::string_view a, std::string_view b)
{
    const int codePage = AnsiCodePage();
    if (!IsDoubleByteCodePage(codePage))
        return NamesEqualNoCaseIn(codePage, a, b);
    // Double-byte code pages: the C runtime's multi-byte comparison, set to
    // the ANSI code page, folds the way the system does.
    static const bool ready = (_setmbcp(_MB_CP_ANSI), true);
    (void)ready;
    const std::string sa(a), sb(b);
    return _mbsicmp(reinterpret_cast<const unsigned char*>(sa.c_str()),
                    reinterpret_cast<const unsigned char*>(sb.c_str())) == 0;
}

bool NameKeysMatchComparison() { return !IsDoubleByteCodePage(AnsiCodePage()); }

}  // namespace os
