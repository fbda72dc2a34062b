#include <windows.h>

#include "os/File.h"
#include "os/PathText.h"
#include "os/ProgramFolders.h"
#include "os/Utf16.h"

namespace os {
namespace {

std::wstring Wide(const std::string& utf8)
{
    const std::u16string units = Utf16FromUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string Narrow(const std::wstring& wide)
{
    return Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}

// A system call that fills a buffer and says how much it needed.
template <typename Call>
std::wstring Filled(Call call)
{
    std::wstring text(MAX_PATH, L'\0');
    for (int tries = 0; tries < 3; ++tries) {
        const DWORD length = call(text.data(), static_cast<DWORD>(text.size()));
        if (length == 0)
            return {};
        if (length < text.size()) {
            text.resize(length);
            return text;
        }
        text.assign(length + 1, L'\0');
    }
    return {};
}

// The long form of a folder: the temporary folder is often given in 8.3
// names, the program's path never.
std::wstring LongForm(const std::wstring& path)
{
    const std::wstring full = Filled([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    });
    const std::wstring long_ = Filled([&](wchar_t* buffer, DWORD size) {
        return GetLongPathNameW(full.c_str(), buffer, size);
    });
    std::wstring form = long_.empty() ? full : long_;
    if (!form.empty() && form.back() != L'\\')
        form += L'\\';
    return form;
}

}  // namespace

std::string ProgramFolder()
{
    // A program's path can be longer than MAX_PATH: the call cuts it then
    // and says the buffer was too small, so the buffer grows until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768)
            return {};
        path.assign(path.size() * 2, L'\0');
    }
    return PathFromHost(Narrow(path.substr(0, path.find_last_of(L"\\/") + 1)));
}

bool IsInTemporaryFolder(const std::string& folder)
{
    const std::wstring temporary = Filled([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
    if (temporary.empty())
        return false;
    std::wstring inside;
    try {
        inside = LongForm(Wide(HostPath(folder)));
    } catch (const FileError&) {
        return false;
    }
    std::wstring around = LongForm(temporary);
    if (around.empty() || inside.size() < around.size())
        return false;
    // Compared as the file system matches names: in any letter case.
    inside.resize(around.size());
    CharUpperBuffW(inside.data(), static_cast<DWORD>(inside.size()));
    CharUpperBuffW(around.data(), static_cast<DWORD>(around.size()));
    return inside == around;
}

std::string FolderLookedIn(const std::string& path)
{
    std::wstring full;
    try {
        const std::wstring host = Wide(HostPath(path));
        full = Filled([&](wchar_t* buffer, DWORD size) {
            return GetFullPathNameW(host.c_str(), size, buffer, nullptr);
        });
    } catch (const FileError&) {
        return {};
    }
    if (full.empty())
        return {};
    return HostText(Narrow(full.substr(0, full.find_last_of(L"\\/") + 1)));
}

}  // namespace os
