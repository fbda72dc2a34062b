// bigpatch: installs FIFA 2005 content packs and works with the game's BIG
// archives, its file index, RefPack data and textures, from the command line. The
// tool itself is the library cli/ (cli/Run.h); this is its program.
#include <string>
#include <vector>

#include "cli/Run.h"

#ifdef _WIN32
#include "os/Utf16.h"
#include "os/win32/SystemDlls.h"

// The arguments as the system has them, in UTF-16 (argv would hold them in
// the ANSI code page, with "?" for what it lacks), as UTF-8.
int wmain(int argc, wchar_t** wideArgv)
{
    os::LoadDllsFromSystemFolderOnly();
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(os::Utf8FromUtf16(reinterpret_cast<const char16_t*>(wideArgv[i])));
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return cli::Run(argc, argv.data());
}
#else
int main(int argc, char** argv) { return cli::Run(argc, argv); }
#endif
