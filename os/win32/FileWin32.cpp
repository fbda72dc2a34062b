// Files on Windows: the system's A functions take the ANSI paths as they are.
// Files are opened without sharing, as the game's own tools expect.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "os/FaultInjection.h"
#include "os/File.h"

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

[[noreturn]] void Fail(const std::string& path, const char* doing, DWORD error)
{
    throw FileError(path, std::string(doing) + ": " + SystemMessage(error), KindOf(error));
}

HANDLE Handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// A file held open by another program (the running game, a virus scanner)
// often lets go within moments; a replace retries briefly before it fails.
template <typename Attempt>
bool RetryOnSharingViolation(Attempt attempt)
{
    for (int i = 0;; ++i) {
        if (attempt())
            return true;
        const DWORD error = GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION &&
             error != ERROR_ACCESS_DENIED) || i == 10) {
            SetLastError(error);
            return false;
        }
        Sleep(100);
    }
}

unsigned g_tempCounter = 0;

}  // namespace

std::string HostPath(const std::string& path) { return path; }

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool FolderExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

InputFile::InputFile(const std::string& path) : path_(path), handle_(0), size_(0)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        Fail(path, "cannot open", GetLastError());
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h, &size)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        Fail(path, "cannot read", error);
    }
    handle_ = reinterpret_cast<intptr_t>(h);
    size_ = static_cast<uint64_t>(size.QuadPart);
}

InputFile::~InputFile() { CloseHandle(Handle(handle_)); }

void InputFile::ReadAt(uint64_t offset, void* buffer, size_t count) const
{
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
        DWORD got = 0;
        if (!ReadFile(Handle(handle_), out, chunk, &got, &at)) {
            const DWORD error = GetLastError();
            if (error != ERROR_HANDLE_EOF)
                Fail(path_, "cannot read", error);
        }
        if (got == 0)
            throw FileError(path_, "unexpected end of file at byte " + std::to_string(offset),
                            FileErrorKind::IoError);
        out += got;
        offset += got;
        count -= got;
    }
}

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    InputFile file(path);
    // A 32-bit build cannot hold a file of 4 GiB or more; cutting its size
    // down would read part of it as if it were all.
    if (file.Size() > static_cast<uint64_t>(SIZE_MAX))
        throw FileError(path, "cannot read: the file is too large (" + std::to_string(file.Size()) +
                                  " bytes)", FileErrorKind::Other);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
    if (!bytes.empty())
        file.ReadAt(0, bytes.data(), bytes.size());
    return bytes;
}

ReplacementFile::ReplacementFile(const std::string& path) : path_(path), handle_(0)
{
    tempPath_ = path + ".bptmp" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++g_tempCounter);
    BeforeFileOp(FileOp::Create, tempPath_);
    HANDLE h = CreateFileA(tempPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        Fail(path_, "cannot create", GetLastError());
    handle_ = reinterpret_cast<intptr_t>(h);
    buffer_.reserve(kBufferSize);
}

ReplacementFile::~ReplacementFile()
{
    if (handle_)
        CloseHandle(Handle(handle_));
    if (!committed_)
        DeleteFileA(tempPath_.c_str());
}

void ReplacementFile::WriteAll(const uint8_t* data, size_t left)
{
    BeforeFileOp(FileOp::Write, tempPath_);
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD put = 0;
        if (!WriteFile(Handle(handle_), data, chunk, &put, nullptr))
            Fail(path_, "cannot write", GetLastError());
        if (put == 0)
            Fail(path_, "cannot write", ERROR_DISK_FULL);
        data += put;
        left -= put;
    }
}

void ReplacementFile::Commit()
{
    FlushBuffer();
    BeforeFileOp(FileOp::Flush, tempPath_);
    if (!FlushFileBuffers(Handle(handle_)))
        Fail(path_, "cannot write", GetLastError());
    HANDLE h = Handle(handle_);
    handle_ = 0;
    if (!CloseHandle(h))
        Fail(path_, "cannot write", GetLastError());
    RenameFile(tempPath_, path_);
    committed_ = true;
}

void RenameFile(const std::string& from, const std::string& to)
{
    BeforeFileOp(FileOp::Rename, to);
    if (!RetryOnSharingViolation([&] {
            return MoveFileExA(from.c_str(), to.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        }))
        Fail(to, "cannot replace", GetLastError());
}

void RemoveFile(const std::string& path)
{
    BeforeFileOp(FileOp::Remove, path);
    if (!RetryOnSharingViolation([&] { return DeleteFileA(path.c_str()) != 0; }))
        Fail(path, "cannot remove", GetLastError());
}

void LinkOrCopyFile(const std::string& from, const std::string& to)
{
    BeforeFileOp(FileOp::Link, to);
    if (CreateHardLinkA(to.c_str(), from.c_str(), nullptr))
        return;
    if (!CopyFileA(from.c_str(), to.c_str(), TRUE))
        Fail(to, "cannot copy", GetLastError());
    HANDLE h = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(h);
        CloseHandle(h);
    }
}

bool TryLinkFile(const std::string& from, const std::string& to)
{
    BeforeFileOp(FileOp::Link, to);
    if (RetryOnSharingViolation([&] { return CreateHardLinkA(to.c_str(), from.c_str(), nullptr) != 0; }))
        return true;
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SAME_DEVICE ||
        error == ERROR_TOO_MANY_LINKS || error == ERROR_INVALID_PARAMETER)
        return false;
    Fail(from, "cannot open", error);
}

void CreateFolder(const std::string& path)
{
    BeforeFileOp(FileOp::Create, path);
    if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        Fail(path, "cannot create folder", GetLastError());
}

void CreateFolders(const std::string& path)
{
    std::string partial;
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if ((c == '\\' || c == '/') && !partial.empty() && partial.back() != ':' &&
            !FolderExists(partial))
            CreateFolder(partial);
        partial += c;
    }
    if (!partial.empty() && !FolderExists(partial))
        CreateFolder(partial);
}

void FlushFolder(const std::string&) {}
void FlushFolderHolding(const std::string&) {}

void RemoveFolder(const std::string& path)
{
    BeforeFileOp(FileOp::Remove, path);
    if (!RetryOnSharingViolation([&] { return RemoveDirectoryA(path.c_str()) != 0; }))
        Fail(path, "cannot remove folder", GetLastError());
}

FileError WriteErrorFor(const std::string& path, FileErrorKind kind)
{
    const DWORD error = kind == FileErrorKind::DiskFull ? ERROR_DISK_FULL : ERROR_PATH_NOT_FOUND;
    return FileError(path,
                     std::string(kind == FileErrorKind::DiskFull ? "cannot write" : "cannot create") +
                         ": " + SystemMessage(error),
                     KindOf(error));
}

uint64_t FreeSpace(const std::string& path)
{
    if (const std::optional<uint64_t> pretend = FreeSpaceOverride())
        return *pretend;
    ULARGE_INTEGER available;
    std::string folder = path;
    const size_t cut = folder.find_last_of("\\/");
    folder = cut == std::string::npos ? "." : folder.substr(0, cut + 1);
    if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr))
        Fail(path, "cannot query free space", GetLastError());
    return available.QuadPart;
}

uint64_t FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        Fail(path, "cannot open", GetLastError());
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

namespace {
void ListInto(const std::string& folder, const std::string& prefix, std::vector<std::string>& out)
{
    WIN32_FIND_DATAA found;
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/')
        pattern += '\\';
    const std::string base = pattern;
    pattern += '*';
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        Fail(folder, "cannot list folder", GetLastError());
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListInto(base + name, prefix + name + "\\", out);
        else
            out.push_back(prefix + name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
}
}  // namespace

std::vector<std::string> ListFilesUnder(const std::string& folder)
{
    std::vector<std::string> out;
    ListInto(folder, "", out);
    return out;
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        Fail(folder, "cannot list folder", GetLastError());
    std::vector<std::string> names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

}  // namespace os
