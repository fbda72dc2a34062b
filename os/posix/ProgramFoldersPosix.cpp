/*
 * Finds the running executable's folder and the folder a path leads to, and tells whether a folder
 * lies under the temporary one. Paths are cut just after their last slash, and failures come back
 * as an empty string or false.
 */
#include <limits.h>
#include <unistd.h>

#include <cstdlib>

#include "os/File.h"
#include "os/PathText.h"
#include "os/ProgramFolders.h"

namespace os {
namespace {

std::string CurrentFolder()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

std::string ProgramFolder()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink cuts a long target silently, so a result that fills the buffer may be incomplete
    // and is refused.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
        return {};
    const std::string path(buffer, static_cast<size_t>(length));
    return PathFromHost(path.substr(0, path.find_last_of('/') + 1));
}

bool IsInTemporaryFolder(const std::string& folder)
{
    const char* variable = std::getenv("TMPDIR");
    const std::string temporary = WithSlash(variable && *variable ? variable : "/tmp");
    try {
        // The slash ending both sides keeps /tmpfiles from matching /tmp, while /tmp itself still
        // matches.
        return WithSlash(HostPath(folder)).rfind(temporary, 0) == 0;
    } catch (const FileError&) {
        return false;
    }
}

std::string FolderLookedIn(const std::string& path)
{
    std::string host;
    try {
        host = HostPath(path);
    } catch (const FileError&) {
        return {};
    }
    if (host.empty() || host[0] != '/') {
        const std::string current = CurrentFolder();
        if (current.empty())
            return {};
        // With /home/game current, data/a.txt becomes /home/game/data/a.txt, and the result is cut
        // to /home/game/data/.
        host = WithSlash(current) + host;
    }
    return HostText(host.substr(0, host.find_last_of('/') + 1));
}

}  // namespace os
