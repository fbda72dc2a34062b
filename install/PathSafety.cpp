#include "install/PathSafety.h"

namespace {

// Windows drops trailing dots and blanks from a path component, so "..." and
// ".. " both climb a folder.
bool ClimbsUp(const std::string& component)
{
    size_t dots = 0;
    for (char c : component) {
        if (c == '.')
            ++dots;
        else if (c != ' ')
            return false;
    }
    return dots >= 2;
}

}  // namespace

bool LeavesGameFolder(const std::string& relative)
{
    // The system reads a name only up to a 0 byte: "..\0x" is "..".
    if (relative.find('\0') != std::string::npos)
        return true;
    if (relative.find(':') != std::string::npos)
        return true;
    if (relative.size() >= 2 && (relative[0] == '\\' || relative[0] == '/') &&
        (relative[1] == '\\' || relative[1] == '/'))
        return true;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = relative.size();
        if (ClimbsUp(relative.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}
