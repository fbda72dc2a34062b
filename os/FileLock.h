#pragma once
// A lock that one process at a time holds, kept on a file: on Windows the
// file held open without sharing, elsewhere an flock on it. The system lets
// go of it when its holder ends, however it ends, so a lock left behind by a
// killed process is never in anyone's way.
//
// The file lives only while the lock is held (or after its holder was
// killed): letting go removes it. That can never leave two holders:
//   POSIX: the file is removed while it is still locked, and whoever locks
//     it next checks that its path still names the file it locked (the
//     open file against the name); when it does not, the one who removed
//     it is gone, and the lock is taken again on the file there now.
//   Windows: the open without sharing is the lock itself, and it cannot be
//     had twice; the file is removed after it is closed, which fails,
//     harmlessly, when another process has taken it in between.
//
// Paths are as os/File.h takes them.

#include <cstdint>
#include <memory>
#include <string>

namespace os {

// This process's id, as the system and its task list show it.
uint32_t CurrentProcessId();

class FileLock {
public:
    // Takes the lock at `path` if no other holder has it; null when one
    // has. Makes the file when it is missing, but never its folder. A
    // symbolic link there is not followed, and anything but a plain file
    // is refused. Throws FileError naming `path` for every failure but
    // another holder.
    static std::unique_ptr<FileLock> TryTake(const std::string& path);

    // Removes the file and lets go; a failure to remove it harms nothing.
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    const std::string& Path() const { return path_; }

private:
    FileLock(std::string path, intptr_t handle) : path_(std::move(path)), handle_(handle) {}

    std::string path_;
    intptr_t handle_;
};

}  // namespace os
