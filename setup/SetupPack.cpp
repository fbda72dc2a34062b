#include "setup/SetupPack.h"

#include "packfile/InstallScript.h"
#include "os/File.h"
#include "os/ProgramFolders.h"

namespace {

bool Holds(const std::string& path)
{
    try {
        return os::FileExists(path);
    } catch (const FileError&) {
        return false;
    }
}

}  // namespace

SetupPack FindSetupPack(const std::string& programFolder, bool programInTemporaryFolder)
{
    SetupPack pack{kPackFileName, {}};
    // Whatever stands in the current folder under the pack's name is the
    // pack, as it always was, even when it is no archive: the box says so.
    if (Holds(pack.path))
        return pack;
    const std::string beside = programFolder.empty() ? std::string() : programFolder + kPackFileName;
    if (!beside.empty() && Holds(beside)) {
        pack.path = beside;
        return pack;
    }
    if (programInTemporaryFolder) {
        pack.notFound = std::string(kPackFileName) + " is not beside setup.exe: extract the whole folder first";
        return pack;
    }
    const std::string current = os::FolderLookedIn(kPackFileName);
    const std::string program = beside.empty() ? std::string() : os::FolderLookedIn(beside);
    pack.notFound = std::string(kPackFileName) + ": not found in " +
                    (current.empty() ? std::string("the current folder") : current + " (the current folder)");
    if (!program.empty() && program != current)
        pack.notFound += " nor in " + program + " (beside setup.exe)";
    return pack;
}
