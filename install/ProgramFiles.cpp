#include "install/ProgramFiles.h"

#include "install/GamePath.h"
#include "os/NameCompare.h"

namespace {

// Run, loaded or opened as code by Windows or by a game's mod loader.
constexpr const char* kProgramExtensions[] = {
    "exe", "dll", "asi", "bat", "cmd", "com", "scr", "ps1", "vbs", "js", "msi", "reg", "lnk", "cpl", "sys",
};

}  // namespace

bool IsProgramFile(const std::string& relative)
{
    // "x.dll." and "x.dll " are x.dll on Windows.
    const std::string canonical = CanonicalGamePath(relative);
    const std::string last = canonical.substr(canonical.find_last_of('\\') + 1);
    const size_t dot = last.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = last.substr(dot + 1);
    for (const char* program : kProgramExtensions)
        if (os::NamesEqualNoCase(extension, program))
            return true;
    return false;
}
