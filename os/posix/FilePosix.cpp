// Files on POSIX hosts. Windows-form paths from the game and the pack are
// mapped onto the host by HostPath; errors carry the caller's path.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "os/CodePage.h"
#include "os/FaultInjection.h"
#include "os/File.h"
#include "os/NameCompare.h"

namespace os {
namespace {

FileErrorKind KindOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return FileErrorKind::NotFound;
    case EACCES:
    case EPERM:
    case EROFS: return FileErrorKind::AccessDenied;
    case EBUSY:
    case ETXTBSY: return FileErrorKind::SharingViolation;
    case ENOSPC:
    case EDQUOT: return FileErrorKind::DiskFull;
    case EIO: return FileErrorKind::IoError;
    default: return FileErrorKind::Other;
    }
}

[[noreturn]] void Fail(const std::string& path, const char* doing, int error)
{
    throw FileError(path, std::string(doing) + ": " + std::strerror(error), KindOf(error));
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

uint64_t g_tempCounter = 0;

}  // namespace

std::string HostPath(const std::string& path)
{
    std::string host;
    try {
        host = AnsiToUtf8(path);
    } catch (const std::exception& e) {
        throw FileError(path, e.what(), FileErrorKind::NotFound);
    }
    std::replace(host.begin(), host.end(), '\\', '/');
    if (host.empty() || Exists(host))
        return host;

    // Resolve each component that is not spelled exactly as on disk; once
    // one is missing, the rest is kept as spelled (a file to be created).
    std::string resolved = host[0] == '/' ? "/" : "";
    bool missing = false;
    size_t start = 0;
    while (start < host.size()) {
        size_t end = host.find('/', start);
        if (end == std::string::npos)
            end = host.size();
        const std::string component = host.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        std::string next = Join(resolved, component);
        if (!missing && component != "." && component != ".." && !Exists(next)) {
            const std::string match = FindNoCase(resolved, component);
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

// A name the host cannot spell (bytes the code page leaves undefined) names
// no file here, as it names none on Windows; asking about it is no failure.
bool FileExists(const std::string& path)
{
    struct stat st;
    try {
        return stat(HostPath(path).c_str(), &st) == 0;
    } catch (const FileError&) {
        return false;
    }
}

bool FolderExists(const std::string& path)
{
    struct stat st;
    try {
        return stat(HostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    } catch (const FileError&) {
        return false;
    }
}

InputFile::InputFile(const std::string& path) : path_(path), handle_(-1), size_(0)
{
    const int fd = open(HostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail(path, "cannot open", errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        Fail(path, "cannot read", error);
    }
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        Fail(path, "cannot open", EISDIR);
    }
    handle_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
}

InputFile::~InputFile()
{
    if (handle_ >= 0)
        close(static_cast<int>(handle_));
}

void InputFile::ReadAt(uint64_t offset, void* buffer, size_t count) const
{
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t got = pread(static_cast<int>(handle_), out, count, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail(path_, "cannot read", errno);
        }
        if (got == 0)
            throw FileError(path_, "unexpected end of file at byte " + std::to_string(offset),
                            FileErrorKind::IoError);
        out += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    InputFile file(path);
    std::vector<uint8_t> bytes(file.Size());
    if (!bytes.empty())
        file.ReadAt(0, bytes.data(), bytes.size());
    return bytes;
}

ReplacementFile::ReplacementFile(const std::string& path) : path_(path), handle_(-1)
{
    tempPath_ = path + ".bptmp" + std::to_string(getpid()) + "-" + std::to_string(++g_tempCounter);
    BeforeFileOp(FileOp::Create, tempPath_);
    const int fd = open(HostPath(tempPath_).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail(path_, "cannot create", errno);
    handle_ = fd;
    buffer_.reserve(kBufferSize);
}

ReplacementFile::~ReplacementFile()
{
    if (handle_ >= 0)
        close(static_cast<int>(handle_));
    if (!committed_)
        unlink(HostPath(tempPath_).c_str());
}

void ReplacementFile::WriteAll(const uint8_t* data, size_t left)
{
    BeforeFileOp(FileOp::Write, tempPath_);
    while (left > 0) {
        const ssize_t put = write(static_cast<int>(handle_), data, left);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail(path_, "cannot write", errno);
        }
        data += put;
        left -= static_cast<size_t>(put);
    }
}

void ReplacementFile::Commit()
{
    FlushBuffer();
    BeforeFileOp(FileOp::Flush, tempPath_);
    if (fsync(static_cast<int>(handle_)) != 0)
        Fail(path_, "cannot write", errno);
    const int fd = static_cast<int>(handle_);
    handle_ = -1;
    if (close(fd) != 0)
        Fail(path_, "cannot write", errno);
    RenameFile(tempPath_, path_);
    committed_ = true;
    const std::string host = HostPath(path_);
    const size_t slash = host.rfind('/');
    FlushFolder(slash == std::string::npos ? "." : host.substr(0, slash + 1));
}

void RenameFile(const std::string& from, const std::string& to)
{
    BeforeFileOp(FileOp::Rename, to);
    if (rename(HostPath(from).c_str(), HostPath(to).c_str()) != 0)
        Fail(to, "cannot replace", errno);
}

void RemoveFile(const std::string& path)
{
    BeforeFileOp(FileOp::Remove, path);
    if (unlink(HostPath(path).c_str()) != 0)
        Fail(path, "cannot remove", errno);
}

void LinkOrCopyFile(const std::string& from, const std::string& to)
{
    BeforeFileOp(FileOp::Link, to);
    const std::string hostFrom = HostPath(from), hostTo = HostPath(to);
    if (link(hostFrom.c_str(), hostTo.c_str()) == 0)
        return;
    if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP)
        Fail(to, "cannot link", errno);
    const std::vector<uint8_t> bytes = ReadWholeFile(from);
    ReplacementFile copy(to);
    copy.Write(bytes.data(), bytes.size());
    copy.Commit();
}

bool TryLinkFile(const std::string& from, const std::string& to)
{
    BeforeFileOp(FileOp::Link, to);
    if (link(HostPath(from).c_str(), HostPath(to).c_str()) == 0)
        return true;
    if (errno == EXDEV || errno == EPERM || errno == EMLINK || errno == ENOTSUP)
        return false;
    Fail(to, "cannot link", errno);
}

void CreateFolder(const std::string& path)
{
    BeforeFileOp(FileOp::Create, path);
    if (mkdir(HostPath(path).c_str(), 0755) != 0 && errno != EEXIST)
        Fail(path, "cannot create folder", errno);
}

void CreateFolders(const std::string& path)
{
    std::string partial;
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if ((c == '\\' || c == '/') && !partial.empty() && !FolderExists(partial))
            CreateFolder(partial);
        partial += c;
    }
    if (!partial.empty() && !FolderExists(partial))
        CreateFolder(partial);
}

void FlushFolder(const std::string& path)
{
    BeforeFileOp(FileOp::Flush, path);
    const int fd = open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Fail(path, "cannot open folder", errno);
    const int rc = fsync(fd);
    const int error = errno;
    close(fd);
    // Some file systems cannot flush a folder; that is no failure of ours.
    if (rc != 0 && error != EINVAL && error != ENOTSUP)
        Fail(path, "cannot flush folder", error);
}

void FlushFolderHolding(const std::string& path)
{
    const std::string host = HostPath(path);
    const size_t slash = host.rfind('/');
    FlushFolder(slash == std::string::npos ? "." : host.substr(0, slash + 1));
}

void RemoveFolder(const std::string& path)
{
    BeforeFileOp(FileOp::Remove, path);
    if (rmdir(HostPath(path).c_str()) != 0)
        Fail(path, "cannot remove folder", errno);
}

FileError WriteErrorFor(const std::string& path, FileErrorKind kind)
{
    const int error = kind == FileErrorKind::DiskFull ? ENOSPC : ENOENT;
    return FileError(path, std::string(kind == FileErrorKind::DiskFull ? "cannot write" : "cannot create") +
                               ": " + std::strerror(error),
                     KindOf(error));
}

uint64_t FreeSpace(const std::string& path)
{
    if (const std::optional<uint64_t> pretend = FreeSpaceOverride())
        return *pretend;
    struct statvfs st;
    std::string host = HostPath(path);
    if (statvfs(host.empty() ? "." : host.c_str(), &st) != 0)
        Fail(path, "cannot query free space", errno);
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

uint64_t FileSize(const std::string& path)
{
    struct stat st;
    if (stat(HostPath(path).c_str(), &st) != 0)
        Fail(path, "cannot open", errno);
    return static_cast<uint64_t>(st.st_size);
}

namespace {
void ListInto(const std::string& hostFolder, const std::string& prefix, std::vector<std::string>& out)
{
    DIR* dir = opendir(hostFolder.c_str());
    if (!dir)
        Fail(hostFolder, "cannot list folder", errno);
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.push_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        const std::string host = Join(hostFolder, name);
        struct stat st;
        if (stat(host.c_str(), &st) != 0)
            continue;
        const std::string ansi = prefix + Utf8ToAnsi(name);
        if (S_ISDIR(st.st_mode))
            ListInto(host, ansi + "\\", out);
        else if (S_ISREG(st.st_mode))
            out.push_back(ansi);
    }
}
}  // namespace

std::vector<std::string> ListFilesUnder(const std::string& folder)
{
    std::vector<std::string> out;
    ListInto(HostPath(folder), "", out);
    return out;
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    const std::string host = HostPath(folder);
    DIR* dir = opendir(host.empty() ? "." : host.c_str());
    if (!dir)
        Fail(folder, "cannot list folder", errno);
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        try {
            names.push_back(Utf8ToAnsi(entry->d_name));
        } catch (const std::exception&) {
            // a name the code page cannot spell is none of ours
        }
    }
    closedir(dir);
    return names;
}

}  // namespace os
