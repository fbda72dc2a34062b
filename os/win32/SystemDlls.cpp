// Windows resolves a program's imports, and their imports in turn, before
// the program's first instruction, and looks for each first in the
// program's own folder: a DLL left there under the name of one of them
// (version.dll, uxtheme.dll, ...) would run with the program's rights, an
// elevated installer's among them. So the programs import only kernel32 and
// the C runtime, which Windows always takes from the system folder, and
// every other system DLL is delay-loaded (cmake/DelayLoadLibraries.cmake):
// on the first call into it, the C runtime's delay-load helper asks the hook
// here for the DLL, which loads it by its full path in the system folder,
// once the search path for what it imports in turn is closed as well.

#include "os/win32/SystemDlls.h"

#include <windows.h>

#include <delayimp.h>

#include <cstring>
#include <initializer_list>
#include <cwchar>

namespace os {
namespace {

bool g_searchClosed = false;
// Whether SetDefaultDllDirectories took: a DLL's own imports then come from
// the system folder whatever the flags of the load.
bool g_defaultDirectoriesSystemOnly = false;

// Functions that came after Windows XP or with its service packs: looked
// up, since a static import of one would keep the program from starting.
template <typename Function>
Function KernelFunction(const char* name)
{
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(kernel, name)));
}

// The manifest's dependency on the common controls 6 redirects the name
// comctl32.dll to the side-by-side assembly, which no search order ever
// reaches: such a name is loaded as it is, the way the redirection wants.
bool RedirectedByManifest(const wchar_t* name)
{
    ACTCTX_SECTION_KEYED_DATA data;
    std::memset(&data, 0, sizeof data);
    data.cbSize = sizeof data;
    return ::FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, name, &data) !=
           FALSE;
}

HMODULE LoadSystemDll(const char* name)
{
    wchar_t path[MAX_PATH];
    const UINT folderLength = ::GetSystemDirectoryW(path, MAX_PATH);
    const size_t nameLength = std::strlen(name);
    if (folderLength == 0 || folderLength + 1 + nameLength >= MAX_PATH) return nullptr;
    wchar_t* const nameInPath = path + folderLength + 1;
    path[folderLength] = L'\\';
    // The names come from the program's own import descriptors: ASCII.
    for (size_t i = 0; i <= nameLength; ++i)
        nameInPath[i] = static_cast<unsigned char>(name[i]);

    if (RedirectedByManifest(nameInPath)) return ::LoadLibraryW(nameInPath);
    // Without default directories (Windows XP, Vista and 7 unpatched), the
    // altered search order looks for the DLL's own imports in its folder, the
    // system folder, before the program's.
    return ::LoadLibraryExW(path, nullptr, g_defaultDirectoriesSystemOnly ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH);
}

FARPROC WINAPI LoadDelayedDll(unsigned notification, PDelayLoadInfo info)
{
    if (notification != dliNotePreLoadLibrary) return nullptr;
    LoadDllsFromSystemFolderOnly();
    HMODULE module = LoadSystemDll(info->szDll);
    if (!module) {
        // Returning nothing would have the helper load the DLL by its bare
        // name, from wherever the search finds it: fail as the helper fails.
        info->dwLastError = ::GetLastError();
        ULONG_PTR argument = reinterpret_cast<ULONG_PTR>(info);
        ::RaiseException(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND), 0, 1, &argument);
    }
    return reinterpret_cast<FARPROC>(module);
}

}  // namespace

void LoadDllsFromSystemFolderOnly()
{
    if (g_searchClosed) return;
    g_searchClosed = true;

    using SetFlags = BOOL(WINAPI*)(DWORD);
    using SetFolder = BOOL(WINAPI*)(LPCWSTR);
    // SearchPath (a program started by name, a file looked for) skips the
    // current folder until the system's own folders have been searched.
    if (auto setSearchPathMode = KernelFunction<SetFlags>("SetSearchPathMode"))
        setSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
    if (auto setDefaultDllDirectories = KernelFunction<SetFlags>("SetDefaultDllDirectories"))
        g_defaultDirectoriesSystemOnly = setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
    // Else at least the current folder leaves the search.
    if (!g_defaultDirectoriesSystemOnly)
        if (auto setDllDirectory = KernelFunction<SetFolder>("SetDllDirectoryW")) setDllDirectory(L"");
}

void LoadIndirectSystemDlls()
{
    // Not KnownDLLs everywhere, and loaded through delay imports of the
    // DLLs that load them, which do not all follow the program's search
    // path. A name the system lacks (combase before Windows 8) is skipped.
    for (const char* name : {"msimg32.dll", "ole32.dll", "combase.dll", "rpcrt4.dll"})
        LoadSystemDll(name);
}

}  // namespace os

// The delay-load helper's hook, in place of the C runtime's empty one (C
// linkage from its declaration in delayimp.h).
PfnDliHook __pfnDliNotifyHook2 = os::LoadDelayedDll;
