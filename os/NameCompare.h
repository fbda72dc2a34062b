#pragma once
// How entry names match: whole, ignoring letter case the way the system's
// multi-byte comparison does in the ANSI code page. Under a single-byte code
// page only A-Z and a-z fold and every other byte must be equal; under a
// double-byte code page a lead byte and its trail byte are one character.
// A backslash never matches a slash; blanks count.

#include <string>
#include <string_view>

namespace os {

bool NamesEqualNoCase(std::string_view a, std::string_view b);

// The portable rule for a given code page (what non-Windows hosts use; on
// Windows, double-byte code pages go through the system instead).
bool NamesEqualNoCaseIn(int codePage, std::string_view a, std::string_view b);

// A key that is the same for any two names the portable rule calls equal
// (letters folded, double-byte characters kept whole), for finding names by
// hash. Where the system compares otherwise (double-byte code pages on
// Windows), NameKeysMatchComparison() is false and a key may miss.
std::string NameFoldKey(std::string_view name);
std::string NameFoldKeyIn(int codePage, std::string_view name);
bool NameKeysMatchComparison();

}  // namespace os
