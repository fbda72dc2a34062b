#pragma once
// UTF-16, the system's own text on Windows and in Wine's registry files, and
// the 8-bit form of it the program carries (UTF-8). A Windows name may hold
// a lone surrogate, which no UTF-8 spells; it travels in the same 3-byte form
// as any other code unit (WTF-8), so that every name read from the system
// converts back to exactly the units it had.

#include <string>
#include <string_view>

namespace os {

std::string Utf8FromUtf16(std::u16string_view text);
// Bytes that are no UTF-8 become U+FFFD each; the 3-byte form of a
// surrogate gives that surrogate back.
std::u16string Utf16FromUtf8(std::string_view text);

}  // namespace os
