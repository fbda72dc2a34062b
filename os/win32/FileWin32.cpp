// Files on Windows: the system calls under os/FileSystem.h, all through the
// system's W functions. A host path here is UTF-8 of the wide path (HostPath
// makes it: host text as it is, ANSI names through the ANSI code page as the
// A functions would take them); a path that the system would refuse for its
// length gets "\\?\" in front of its full form. Files are opened without
// sharing, as the game's own tools expect.
#include <windows.h>
// After windows.h: RtlGenRandom, advapi32's SystemFunction036, there since XP.
#include <ntsecapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "os/CodePage.h"
#include "os/File.h"
#include "os/FileSystem.h"
#include "os/win32/WidePath.h"
#include "os/PathText.h"
#include "os/Utf16.h"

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

std::wstring Wide(const std::string& utf8)
{
    const std::u16string units = Utf16FromUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string Narrow(const wchar_t* wide) { return Utf8FromUtf16(reinterpret_cast<const char16_t*>(wide)); }

// The longest path the calls take without "\\?\": CreateDirectory's limit,
// MAX_PATH less room for a file name of 8.3 letters.
constexpr size_t kLongestPlainPath = MAX_PATH - 12;

// The path as the W functions take it. One that may be too long for them
// gets "\\?\" (a network path "\\?\UNC\") in front of its full form, which
// GetFullPathNameW makes as the system would (slashes as backslashes, "."
// and ".." resolved), since with the prefix the system takes it literally.
std::wstring SystemPath(const std::string& host)
{
    std::wstring path = Wide(host);
    if (path.size() < kLongestPlainPath || path.rfind(L"\\\\?\\", 0) == 0)
        return path;
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return path;
    full.resize(length);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// What the A functions would make of ANSI text: every byte sequence becomes
// some character, as none is refused there.
std::string FromAnsi(const std::string& ansi)
{
    if (ansi.empty())
        return ansi;
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(length > 0 ? length : 0), u'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                            reinterpret_cast<wchar_t*>(wide.data()), length);
    return Utf8FromUtf16(wide);
}

// A reparse point that stands for another name (a symbolic link, a
// junction) is a link; other kinds (a compressed or a cloud file) keep the
// entry what it is. A find's reserved word holds the reparse tag.
bool StandsForAnotherName(const WIN32_FIND_DATAW& found)
{
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           IsReparseTagNameSurrogate(found.dwReserved0);
}

}  // namespace

std::string HostPath(const std::string& path)
{
    if (!HoldsHostText(path))
        return FromAnsi(path);
    std::string host;
    try {
        for (const PathName& name : SplitProgramPath(path, FromAnsi)) {
            host += name.text;
            if (name.separator)
                host += name.separator;
        }
    } catch (const std::exception& e) {
        throw FileError(path, e.what(), FileErrorKind::NotFound);
    }
    return host;
}

namespace sys {

FileError Failure(const std::string& path, const char* doing, ErrorCode error)
{
    if (error == kNotRegularFile)
        return FileError(path, std::string(doing) + ": not a regular file", FileErrorKind::Other);
    return FileError(path, std::string(doing) + ": " + SystemMessage(error), KindOf(error));
}

const ErrorCode kDiskFull = ERROR_DISK_FULL;
const ErrorCode kPathNotFound = ERROR_PATH_NOT_FOUND;
const ErrorCode kIsFolder = ERROR_ACCESS_DENIED;  // what CreateFile says for a folder
// Bit 29 marks a code as the application's own, never the system's.
const ErrorCode kNotRegularFile = 0x20000001;

ErrorCode QueryEntry(const std::string& host, EntryInfo& info)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(SystemPath(host).c_str(), GetFileExInfoStandard, &data))
        return GetLastError();
    info.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.isFile = !info.isFolder;  // what is no file on a disk fails to open as one
    info.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return 0;
}

bool IsLink(const std::string& host)
{
    // Without its last separator, but a drive's root keeps it.
    std::string entry = host;
    while (entry.size() > 1 && (entry.back() == '\\' || entry.back() == '/') && entry[entry.size() - 2] != ':')
        entry.pop_back();
    const std::wstring system = SystemPath(entry);
    const DWORD attributes = GetFileAttributesW(system.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return false;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(system.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return true;  // a reparse point that will not say what it is counts as one
    FindClose(h);
    return StandsForAnotherName(found);
}

namespace {

// The volume and file index of an entry, a folder too; false when it cannot
// be opened. Opening for no access reads nothing and keeps no one out.
bool IdentityOf(const std::string& host, BY_HANDLE_FILE_INFORMATION& info)
{
    HANDLE h = CreateFileW(SystemPath(host).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const BOOL got = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return got != 0;
}

}  // namespace

bool SameEntry(const std::string& hostA, const std::string& hostB)
{
    BY_HANDLE_FILE_INFORMATION a, b;
    return IdentityOf(hostA, a) && IdentityOf(hostB, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// A device or a pipe opens as a file does, and is refused once open.
ErrorCode OpenToRead(const std::string& host, intptr_t& handle)
{
    HANDLE h = CreateFileW(SystemPath(host).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return kNotRegularFile;
    }
    handle = reinterpret_cast<intptr_t>(h);
    return 0;
}

// A reparse point (a link, a junction) is opened itself, and refused.
ErrorCode OpenNoticeToRead(const std::string& host, intptr_t& handle)
{
    HANDLE h = CreateFileW(SystemPath(host).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        CloseHandle(h);
        return kNotRegularFile;
    }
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

ErrorCode CreateNewToWrite(const std::string& host, intptr_t& handle)
{
    HANDLE h = CreateFileW(SystemPath(host).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    handle = reinterpret_cast<intptr_t>(h);
    return 0;
}

bool NameTaken(ErrorCode error) { return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS; }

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
    const std::wstring source = SystemPath(from), target = SystemPath(to);
    return RetryOnSharingViolation([&] {
        return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
}

// DeleteFile refuses a link to a folder, as it refuses a folder;
// RemoveDirectory removes such a link alone, never what it leads to.
ErrorCode RemoveFile(const std::string& host)
{
    const std::wstring system = SystemPath(host);
    const DWORD attributes = GetFileAttributesW(system.c_str());
    const bool folderLink =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && IsLink(host);
    return RetryOnSharingViolation(
        [&] { return (folderLink ? RemoveDirectoryW(system.c_str()) : DeleteFileW(system.c_str())) != 0; });
}

// Windows XP has no block cloning: a copy is made.
CloneResult Clone(const std::string&, const std::string&, ErrorCode&) { return CloneResult::NoClones; }

LinkResult Link(const std::string& from, const std::string& to, ErrorCode& error)
{
    const std::wstring source = SystemPath(from), link = SystemPath(to);
    error = RetryOnSharingViolation([&] { return CreateHardLinkW(link.c_str(), source.c_str(), nullptr) != 0; });
    if (error == 0)
        return LinkResult::Linked;
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SAME_DEVICE ||
        error == ERROR_TOO_MANY_LINKS || error == ERROR_INVALID_PARAMETER)
        return LinkResult::NoLinks;
    return LinkResult::Failed;
}

ErrorCode CreateFolder(const std::string& host)
{
    if (CreateDirectoryW(SystemPath(host).c_str(), nullptr))
        return 0;
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS ? 0 : error;
}

ErrorCode RemoveFolder(const std::string& host)
{
    const std::wstring system = SystemPath(host);
    return RetryOnSharingViolation([&] { return RemoveDirectoryW(system.c_str()) != 0; });
}

// Windows has no flush for a folder; a rename made with MOVEFILE_WRITE_THROUGH
// is on disk when it returns.
ErrorCode FlushFolder(const std::string&, bool&) { return 0; }

bool IsDrive(const std::string& level)
{
    try {
        const std::string host = HostPath(level);
        return !host.empty() && host.back() == ':';
    } catch (const FileError&) {
        return false;
    }
}

ErrorCode FreeSpace(const std::string& hostFolder, uint64_t& bytes)
{
    ULARGE_INTEGER available;
    if (!GetDiskFreeSpaceExW(SystemPath(hostFolder).c_str(), &available, nullptr, nullptr))
        return GetLastError();
    bytes = available.QuadPart;
    return 0;
}

ErrorCode ReadFolder(const std::string& hostFolder, std::vector<FolderEntry>& entries)
{
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(SystemPath(HostPathInside(hostFolder, "*")).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    do {
        const std::string name = Narrow(found.cFileName);
        EntryType type = EntryType::File;
        if (StandsForAnotherName(found))
            type = EntryType::Link;
        else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            type = EntryType::Folder;
        if (name != "." && name != "..")
            entries.push_back({name, type});
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return 0;
}

std::string HostPathInside(const std::string& hostFolder, const std::string& hostName)
{
    if (hostFolder.empty() || hostFolder.back() == '\\' || hostFolder.back() == '/')
        return hostFolder + hostName;
    return hostFolder + "\\" + hostName;
}

// A name the code page spells only by a look-alike (the A functions' best
// fit) is no name of the pack's: it would name another file.
std::string NameFromHost(const std::string& hostName) { return Utf8ToAnsi(hostName); }

// RtlGenRandom gives no reason when it fails; it does not fail in practice.
ErrorCode RandomBytes(void* buffer, size_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const ULONG piece = Piece(count);
        if (!RtlGenRandom(out, piece))
            return ERROR_GEN_FAILURE;
        out += piece;
        count -= piece;
    }
    return 0;
}

}  // namespace sys

std::wstring WindowsSystemPath(const std::string& path) { return SystemPath(HostPath(path)); }

}  // namespace os
