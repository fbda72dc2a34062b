// The lock of os/FileLock.h on POSIX hosts: flock on the file, which the
// system drops with the last descriptor of its holder.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/FaultInjection.h"
#include "os/File.h"
#include "os/FileLock.h"
#include "os/FileSystem.h"

namespace os {
namespace {

// What stands at the lock's path when it is not a plain file: the lock
// would be taken on whatever it leads to, or opening it could block or act
// (a pipe, a device).
FileError NotALockFile(const std::string& path, mode_t mode)
{
    const char* what = S_ISLNK(mode)   ? "a symbolic link"
                       : S_ISDIR(mode) ? "a folder"
                                       : "something other than a plain file";
    return FileError(path, std::string("cannot lock: ") + what + " stands in the lock file's place",
                     FileErrorKind::AccessDenied);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

std::unique_ptr<FileLock> FileLock::TryTake(const std::string& path)
{
    const std::string host = HostPath(path);
    BeforeFileOp(FileOp::Create, path);
    // Each turn round means another holder removed the file between our open
    // and our lock: it has let go, and the next turn finds the file of the
    // one after it, or makes a new one.
    for (;;) {
        struct stat named;
        if (lstat(host.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
            throw NotALockFile(path, named.st_mode);
        const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int error = errno;
            if (error == ELOOP && lstat(host.c_str(), &named) == 0)
                throw NotALockFile(path, named.st_mode);
            throw sys::Failure(path, "cannot open", static_cast<sys::ErrorCode>(error));
        }
        struct stat held;
        if (fstat(fd, &held) != 0) {
            const int error = errno;
            close(fd);
            throw sys::Failure(path, "cannot open", static_cast<sys::ErrorCode>(error));
        }
        if (!S_ISREG(held.st_mode)) {
            close(fd);
            throw NotALockFile(path, held.st_mode);
        }
        int locked;
        do
            locked = flock(fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int error = errno;
            close(fd);
            if (error == EWOULDBLOCK)
                return nullptr;
            throw sys::Failure(path, "cannot lock", static_cast<sys::ErrorCode>(error));
        }
        if (lstat(host.c_str(), &named) == 0 && SameFile(named, held))
            return std::unique_ptr<FileLock>(new FileLock(path, fd));
        close(fd);
    }
}

FileLock::~FileLock()
{
    // Removed while still locked: no one can hold the file that goes.
    try {
        BeforeFileOp(FileOp::Remove, path_);
        unlink(HostPath(path_).c_str());
    } catch (const FileError&) {
    }
    close(static_cast<int>(handle_));
}

}  // namespace os
