#pragma once
// Where setup.exe finds its pack: files.data in the current folder, as it
// always did, else beside the program itself, for a program started from a
// shortcut or a launcher with another working folder.

#include <string>

struct SetupPack {
    std::string path;  // the pack the install opens
    // When neither folder holds it: the box's cause, which says where it
    // was looked for (InstallRequest::packNotFound).
    std::string notFound;
};

// `programFolder` as os::ProgramFolder gives it; `programInTemporaryFolder`
// whether it lies in the system's temporary folder, where Windows runs a
// program opened inside a compressed folder without the files beside it.
SetupPack FindSetupPack(const std::string& programFolder, bool programInTemporaryFolder);
