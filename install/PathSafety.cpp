#include "install/PathSafety.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDotsAndBlanks(const std::string& component)
{
    return component.size() > 1 && component.find_first_not_of(". ") == std::string::npos;
}

}  // namespace

std::string PathRefusal(const std::string& relative)
{
    // The system reads a name only up to a 0 byte: "..\0x" is "..".
    if (relative.find('\0') != std::string::npos)
        return "holds a 0 byte";
    if (relative.find(':') != std::string::npos)
        return "holds a drive or stream (\":\")";
    if (relative.size() >= 2 && IsSeparator(relative[0]) && IsSeparator(relative[1]))
        return "starts with a device or network prefix (\"\\\\\")";
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("\\/", start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string component = relative.substr(start, end - start);
        if (IsDotsAndBlanks(component))
            return "leaves the folder (\"" + component + "\")";
        start = end + 1;
    }
    return {};
}
