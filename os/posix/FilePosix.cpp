// Files on POSIX hosts: the system calls under os/FileSystem.h, and HostPath,
// which maps the program's paths onto the host: host text as it is, the ANSI
// part through the code page, its backslashes as slashes and its letter case
// resolved against what exists.
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "os/CodePage.h"
#include "os/File.h"
#include "os/FileSystem.h"
#include "os/NameCompare.h"
#include "os/PathText.h"

namespace os {
namespace {

FileErrorKind KindOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return FileErrorKind::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return FileErrorKind::AccessDenied;  // as Windows refuses a folder opened as a file
    case EBUSY:
    case ETXTBSY: return FileErrorKind::SharingViolation;
    case ENOSPC:
    case EDQUOT: return FileErrorKind::DiskFull;
    case EIO: return FileErrorKind::IoError;
    default: return FileErrorKind::Other;
    }
}

bool Exists(const std::string& hostPath)
{
    struct stat st;
    return lstat(hostPath.c_str(), &st) == 0;
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// The entry of `folder` whose name matches `name` as Windows would match it,
// or empty when there is none.
std::string FindNoCase(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string found;
    std::string wanted;
    try {
        wanted = Utf8ToAnsi(name);
    } catch (const std::exception&) {
        wanted = name;
    }
    while (dirent* entry = readdir(dir)) {
        std::string candidate;
        try {
            candidate = Utf8ToAnsi(entry->d_name);
        } catch (const std::exception&) {
            continue;
        }
        if (NamesEqualNoCase(candidate, wanted)) {
            // Several spellings may exist on a case-sensitive disk; take the
            // first in byte order so the choice does not depend on the disk.
            if (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0)
                found = entry->d_name;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

// Only the names of the ANSI part are matched in another letter case: the
// host part is the folder as the system gave it.
std::string HostPath(const std::string& path)
{
    std::vector<PathName> names;
    try {
        if (HoldsHostText(path)) {
            names = SplitProgramPath(path, [](const std::string& ansi) { return AnsiToUtf8(ansi); });
        } else {
            // The whole path at once: a double-byte character may end in a
            // byte that looks like a backslash.
            std::string host = AnsiToUtf8(path);
            size_t start = 0;
            for (size_t end; (end = host.find_first_of("\\/", start)) != std::string::npos; start = end + 1)
                names.push_back({host.substr(start, end - start), false, '/'});
            names.push_back({host.substr(start), false, 0});
        }
    } catch (const std::exception& e) {
        throw FileError(path, e.what(), FileErrorKind::NotFound);
    }
    std::string host;
    for (const PathName& name : names)
        host += name.separator ? name.text + '/' : name.text;
    if (host.empty() || Exists(host))
        return host;

    // Resolve each name that is not spelled exactly as on disk; once one is
    // missing, the rest is kept as spelled (a file to be created).
    std::string resolved = host[0] == '/' ? "/" : "";
    bool missing = false;
    for (const PathName& name : names) {
        const std::string& component = name.text;
        if (component.empty())
            continue;
        std::string next = Join(resolved, component);
        if (!missing && component != "." && component != ".." && !Exists(next)) {
            const std::string match = name.asGiven ? std::string() : FindNoCase(resolved, component);
            if (!match.empty())
                next = Join(resolved, match);
            else
                missing = true;
        }
        resolved = next;
    }
    if (host.back() == '/' && (resolved.empty() || resolved.back() != '/'))
        resolved += '/';
    return resolved;
}

namespace sys {

// Far above every errno value.
const ErrorCode kNotRegularFile = 0x20000001;

FileError Failure(const std::string& path, const char* doing, ErrorCode error)
{
    if (error == kNotRegularFile)
        return FileError(path, std::string(doing) + ": not a regular file", FileErrorKind::Other);
    const int code = static_cast<int>(error);
    return FileError(path, std::string(doing) + ": " + std::strerror(code), KindOf(code));
}

const ErrorCode kDiskFull = ENOSPC;
const ErrorCode kPathNotFound = ENOENT;
const ErrorCode kIsFolder = EISDIR;

namespace {
ErrorCode LastError() { return static_cast<ErrorCode>(errno); }
int Fd(intptr_t handle) { return static_cast<int>(handle); }
const char* OrHere(const std::string& host) { return host.empty() ? "." : host.c_str(); }

// What may be read as a file: a folder opens here as it does not on Windows,
// and a pipe or a device is no file of the game's.
ErrorCode Readable(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    return S_ISREG(st.st_mode) ? 0 : kNotRegularFile;
}
}  // namespace

ErrorCode QueryEntry(const std::string& host, EntryInfo& info)
{
    struct stat st;
    if (stat(host.c_str(), &st) != 0)
        return LastError();
    info.isFolder = S_ISDIR(st.st_mode);
    info.isFile = S_ISREG(st.st_mode);
    info.size = static_cast<uint64_t>(st.st_size);
    return 0;
}

bool IsLink(const std::string& host)
{
    // "link/" would be the folder it leads to.
    std::string entry = host;
    while (entry.size() > 1 && entry.back() == '/')
        entry.pop_back();
    struct stat st;
    return lstat(OrHere(entry), &st) == 0 && S_ISLNK(st.st_mode);
}

bool SameEntry(const std::string& hostA, const std::string& hostB)
{
    struct stat a, b;
    return stat(OrHere(hostA), &a) == 0 && stat(OrHere(hostB), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// Looking first keeps a device from being opened at all (opening some does
// something); opening without waiting keeps a pipe put there since from
// blocking, and the second look refuses it.
ErrorCode OpenToRead(const std::string& host, intptr_t& handle)
{
    struct stat st;
    if (stat(host.c_str(), &st) != 0)
        return LastError();
    if (const ErrorCode refused = Readable(st))
        return refused;
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return LastError();
    ErrorCode error = fstat(fd, &st) == 0 ? Readable(st) : LastError();
    if (error == 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            error = LastError();
    }
    if (error != 0) {
        close(fd);
        return error;
    }
    handle = fd;
    return 0;
}

ErrorCode OpenNoticeToRead(const std::string& host, intptr_t& handle)
{
    // Non-blocking: a pipe's open never waits for a writer, and is then refused.
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0)
        return errno == ELOOP ? kNotRegularFile : LastError();
    struct stat st;
    const ErrorCode error = fstat(fd, &st) == 0 ? Readable(st) : LastError();
    if (error != 0) {
        close(fd);
        return error;
    }
    handle = fd;
    return 0;
}

ErrorCode SizeOfOpenFile(intptr_t handle, uint64_t& size)
{
    struct stat st;
    if (fstat(Fd(handle), &st) != 0)
        return LastError();
    size = static_cast<uint64_t>(st.st_size);
    return 0;
}

ErrorCode ReadAt(intptr_t handle, uint64_t offset, void* buffer, size_t count, size_t& got)
{
    for (;;) {
        const ssize_t n = pread(Fd(handle), buffer, count, static_cast<off_t>(offset));
        if (n >= 0) {
            got = static_cast<size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return LastError();
    }
}

ErrorCode CreateNewToWrite(const std::string& host, intptr_t& handle)
{
    const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return LastError();
    handle = fd;
    return 0;
}

bool NameTaken(ErrorCode error) { return error == EEXIST; }

ErrorCode Write(intptr_t handle, const void* data, size_t count, size_t& put)
{
    for (;;) {
        const ssize_t n = write(Fd(handle), data, count);
        if (n >= 0) {
            put = static_cast<size_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return LastError();
    }
}

ErrorCode FlushFile(intptr_t handle) { return fsync(Fd(handle)) == 0 ? 0 : LastError(); }
ErrorCode Close(intptr_t handle) { return close(Fd(handle)) == 0 ? 0 : LastError(); }

ErrorCode Rename(const std::string& from, const std::string& to)
{
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : LastError();
}

ErrorCode RemoveFile(const std::string& host) { return unlink(host.c_str()) == 0 ? 0 : LastError(); }

LinkResult Link(const std::string& from, const std::string& to, ErrorCode& error)
{
    if (link(from.c_str(), to.c_str()) == 0)
        return LinkResult::Linked;
    error = LastError();
    if (errno == EXDEV || errno == EPERM || errno == EMLINK || errno == ENOTSUP)
        return LinkResult::NoLinks;
    return LinkResult::Failed;
}

CloneResult Clone(const std::string& from, const std::string& to, ErrorCode& error)
{
#ifdef FICLONE
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = LastError();
        return CloneResult::Failed;
    }
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        error = LastError();
        close(in);
        return CloneResult::Failed;
    }
    const bool cloned = ioctl(out, FICLONE, in) == 0;
    const int cloneErrno = errno;
    const bool flushed = cloned && fsync(out) == 0;
    const int flushErrno = errno;
    close(out);
    close(in);
    if (flushed)
        return CloneResult::Cloned;
    unlink(to.c_str());
    errno = cloned ? flushErrno : cloneErrno;
    error = LastError();
    if (!cloned && (errno == EOPNOTSUPP || errno == ENOTTY || errno == EXDEV || errno == EINVAL || errno == EPERM ||
                    errno == ENOSYS || errno == EBADF))
        return CloneResult::NoClones;
    return CloneResult::Failed;
#else
    (void)from;
    (void)to;
    (void)error;
    return CloneResult::NoClones;
#endif
}

ErrorCode CreateFolder(const std::string& host)
{
    if (mkdir(host.c_str(), 0755) == 0 || errno == EEXIST)
        return 0;
    return LastError();
}

ErrorCode RemoveFolder(const std::string& host) { return rmdir(host.c_str()) == 0 ? 0 : LastError(); }

ErrorCode FlushFolder(const std::string& host, bool& opened)
{
    const int fd = open(OrHere(host), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return LastError();
    opened = true;
    const int rc = fsync(fd);
    const int error = errno;
    close(fd);
    // Some file systems cannot flush a folder; that is no failure of ours.
    if (rc != 0 && error != EINVAL && error != ENOTSUP)
        return static_cast<ErrorCode>(error);
    return 0;
}

bool IsDrive(const std::string&) { return false; }

ErrorCode FreeSpace(const std::string& hostFolder, uint64_t& bytes)
{
    struct statvfs st;
    if (statvfs(OrHere(hostFolder), &st) != 0)
        return LastError();
    bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    return 0;
}

ErrorCode ReadFolder(const std::string& hostFolder, std::vector<FolderEntry>& entries)
{
    DIR* dir = opendir(OrHere(hostFolder));
    if (!dir)
        return LastError();
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    for (std::string& name : names) {
        struct stat st;
        EntryType type = EntryType::Other;
        if (lstat(Join(hostFolder, name).c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode))
                type = EntryType::Link;
            else if (S_ISDIR(st.st_mode))
                type = EntryType::Folder;
            else if (S_ISREG(st.st_mode))
                type = EntryType::File;
        }
        entries.push_back({std::move(name), type});
    }
    return 0;
}

std::string HostPathInside(const std::string& hostFolder, const std::string& hostName)
{
    return Join(hostFolder, hostName);
}

std::string NameFromHost(const std::string& hostName) { return Utf8ToAnsi(hostName); }

ErrorCode RandomBytes(void* buffer, size_t count)
{
    // getentropy gives at most 256 bytes a call and has no short reads.
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const size_t piece = std::min<size_t>(count, 256);
        if (getentropy(out, piece) != 0)
            return LastError();
        out += piece;
        count -= piece;
    }
    return 0;
}

}  // namespace sys
}  // namespace os
