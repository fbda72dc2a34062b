// Windows has one registry: there are no prefixes to search.
#include "os/WinePrefixes.h"

namespace os {

std::vector<WinePrefixPlace> SearchedWinePrefixes() { return {}; }

}  // namespace os
