// The lock of os/FileLock.h on Windows: the file held open without sharing,
// which the system closes when its holder ends.
#include <windows.h>

#include "os/FaultInjection.h"
#include "os/File.h"
#include "os/FileLock.h"
#include "os/FileSystem.h"
#include "os/win32/WidePath.h"

namespace os {

uint32_t CurrentProcessId() { return GetCurrentProcessId(); }

std::unique_ptr<FileLock> FileLock::TryTake(const std::string& path)
{
    BeforeFileOp(FileOp::Create, path);
    // A reparse point (a link, a junction) is opened itself, not followed,
    // and then refused with everything else that is no plain file.
    HANDLE held = CreateFileW(WindowsSystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return nullptr;
        throw sys::Failure(path, "cannot open", error);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(held) != FILE_TYPE_DISK || !GetFileInformationByHandle(held, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
        CloseHandle(held);
        throw FileError(path, "cannot lock: something other than a plain file stands in the lock file's place",
                        FileErrorKind::AccessDenied);
    }
    return std::unique_ptr<FileLock>(new FileLock(path, reinterpret_cast<intptr_t>(held)));
}

FileLock::~FileLock()
{
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    // Another process may have opened it since, and holds it now: then the
    // removal fails, as it should.
    try {
        BeforeFileOp(FileOp::Remove, path_);
        DeleteFileW(WindowsSystemPath(path_).c_str());
    } catch (const FileError&) {
    }
}

}  // namespace os
