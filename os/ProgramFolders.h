#pragma once
// Where the running program is, and where a file was looked for: for a
// program that finds its pack beside itself, and for messages that say in
// which folder a file was not found.

#include <string>

namespace os {

// The folder of the running program's own file, as a program path (host
// text, os/File.h) ending in a separator; empty when the system does not
// tell it.
std::string ProgramFolder();

// Whether `folder` (as ProgramFolder gives it) lies in the system's folder
// for temporary files, where Windows puts a program opened from inside a
// compressed folder, without the files beside it.
bool IsInTemporaryFolder(const std::string& folder);

// The absolute folder that holds `path` (relative paths against the current
// folder), as host text for a message (os/PathText.h HostText); empty when
// it cannot be told. Never throws.
std::string FolderLookedIn(const std::string& path);

}  // namespace os
