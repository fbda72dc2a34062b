#include "cli/InstallNames.h"

#include "cli/Cli.h"
#include "os/CodePage.h"
#include "history/BackupLayout.h"

namespace cli {

#ifdef _WIN32
// The console speaks the ANSI code page; what it lacks shows as '?'.
std::string Utf8ToHost(const std::string& utf8)
{
    try {
        return os::Utf8ToAnsi(utf8);
    } catch (const std::exception&) {
    }
    std::string shown;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80)
            shown += utf8[i];
        else if ((c & 0xC0) != 0x80)
            shown += '?';
    }
    return shown;
}
#else
std::string Utf8ToHost(const std::string& utf8) { return utf8; }
#endif

std::string PackShown(const Journal& install)
{
    const std::string identity = DescribePackIdentity(install.identity);
    if (!identity.empty())
        return Utf8ToHost(identity);
    return install.pack.empty() ? "-" : ShownPath(install.pack);
}

std::string InstallNamed(const Journal& install)
{
    const std::string identity = DescribePackIdentity(install.identity, false);
    const std::string pack = !identity.empty() ? Utf8ToHost(identity) : ShownPath(install.pack);
    return "install " + InstallFolderName(install) + (pack.empty() ? "" : " (" + pack + ")");
}

}  // namespace cli
