// Files on Windows: the system calls under os/FileSystem.h. The system's A
// functions take the ANSI paths as they are (HostPath is the identity), and
// files are opened without sharing, as the game's own tools expect.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "os/File.h"
#include "os/FileSystem.h"

namespace os {
namespace {

FileErrorKind KindOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH: return FileErrorKind::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return FileErrorKind::AccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return FileErrorKind::SharingViolation;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return FileErrorKind::DiskFull;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return FileErrorKind::IoError;
    default: return FileErrorKind::Other;
    }
}

std::string SystemMessage(DWORD error)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + std::to_string(error);
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

HANDLE Handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// A file held open by another program (the running game, a virus scanner)
// often lets go within moments; a replace retries briefly before it fails.
template <typename Attempt>
sys::ErrorCode RetryOnSharingViolation(Attempt attempt)
{
    for (int i = 0;; ++i) {
        if (attempt())
            return 0;
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION &&
             error != ERROR_ACCESS_DENIED) || i == 10)
            return error;
        Sleep(100);
    }
}

sys::ErrorCode Unless(BOOL done) { return done ? 0 : GetLastError(); }

// Reads and writes go in pieces a DWORD can count.
DWORD Piece(size_t count) { return count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count); }

}  // namespace

std::string HostPath(const std::string& path) { return path; }

namespace sys {

FileError Failure(const std::string& path, const char* doing, ErrorCode error)
{
    return FileError(path, std::string(doing) + ": " + SystemMessage(error), KindOf(error));
}

const ErrorCode kDiskFull = ERROR_DISK_FULL;
const ErrorCode kPathNotFound = ERROR_PATH_NOT_FOUND;
const ErrorCode kIsFolder = ERROR_ACCESS_DENIED;  // what CreateFile says for a folder

unsigned long ProcessId() { return GetCurrentProcessId(); }

ErrorCode QueryEntry(const std::string& host, EntryInfo& info)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(host.c_str(), GetFileExInfoStandard, &data))
        return GetLastError();
    info.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return 0;
}

ErrorCode OpenToRead(const std::string& host, intptr_t& handle)
{
    HANDLE h = CreateFileA(host.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    handle = reinterpret_cast<intptr_t>(h);
    return 0;
}

ErrorCode SizeOfOpenFile(intptr_t handle, uint64_t& size)
{
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(Handle(handle), &bytes))
        return GetLastError();
    size = static_cast<uint64_t>(bytes.QuadPart);
    return 0;
}

ErrorCode ReadAt(intptr_t handle, uint64_t offset, void* buffer, size_t count, size_t& got)
{
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    if (!ReadFile(Handle(handle), buffer, Piece(count), &read, &at)) {
        const DWORD error = GetLastError();
        if (error != ERROR_HANDLE_EOF)
            return error;
    }
    got = read;
    return 0;
}

ErrorCode CreateToWrite(const std::string& host, intptr_t& handle)
{
    HANDLE h = CreateFileA(host.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    handle = reinterpret_cast<intptr_t>(h);
    return 0;
}

ErrorCode Write(intptr_t handle, const void* data, size_t count, size_t& put)
{
    DWORD written = 0;
    if (!WriteFile(Handle(handle), data, Piece(count), &written, nullptr))
        return GetLastError();
    put = written;
    return 0;
}

ErrorCode FlushFile(intptr_t handle) { return Unless(FlushFileBuffers(Handle(handle))); }
ErrorCode Close(intptr_t handle) { return Unless(CloseHandle(Handle(handle))); }

ErrorCode Rename(const std::string& from, const std::string& to)
{
    return RetryOnSharingViolation([&] {
        return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
}

ErrorCode RemoveFile(const std::string& host)
{
    return RetryOnSharingViolation([&] { return DeleteFileA(host.c_str()) != 0; });
}

LinkResult Link(const std::string& from, const std::string& to, ErrorCode& error)
{
    error = RetryOnSharingViolation([&] { return CreateHardLinkA(to.c_str(), from.c_str(), nullptr) != 0; });
    if (error == 0)
        return LinkResult::Linked;
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SAME_DEVICE ||
        error == ERROR_TOO_MANY_LINKS || error == ERROR_INVALID_PARAMETER)
        return LinkResult::NoLinks;
    return LinkResult::Failed;
}

ErrorCode CreateFolder(const std::string& host)
{
    if (CreateDirectoryA(host.c_str(), nullptr))
        return 0;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS ? 0 : error;
}

ErrorCode RemoveFolder(const std::string& host)
{
    return RetryOnSharingViolation([&] { return RemoveDirectoryA(host.c_str()) != 0; });
}

// Windows has no flush for a folder; a rename made with MOVEFILE_WRITE_THROUGH
// is on disk when it returns.
ErrorCode FlushFolder(const std::string&, bool&) { return 0; }

bool IsDrive(const std::string& level) { return !level.empty() && level.back() == ':'; }

ErrorCode FreeSpace(const std::string& hostFolder, uint64_t& bytes)
{
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExA(hostFolder.c_str(), &available, nullptr, nullptr))
        return GetLastError();
    bytes = available.QuadPart;
    return 0;
}

ErrorCode ReadFolder(const std::string& hostFolder, std::vector<FolderEntry>& entries)
{
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(HostPathInside(hostFolder, "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    do {
        const std::string name = found.cFileName;
        const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (name != "." && name != "..")
            entries.push_back({name, folder ? EntryType::Folder : EntryType::File});
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return 0;
}

std::string HostPathInside(const std::string& hostFolder, const std::string& hostName)
{
    if (hostFolder.empty() || hostFolder.back() == '\\' || hostFolder.back() == '/')
        return hostFolder + hostName;
    return hostFolder + "\\" + hostName;
}

std::string NameFromHost(const std::string& hostName) { return hostName; }

}  // namespace sys
}  // namespace os
