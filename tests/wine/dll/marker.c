/* A DLL planted beside a program under a system DLL's name: when the
 * program loads it, it appends its own path and a line end to the file
 * that BIGPATCH_MARKER names. It imports kernel32 only, so that it loads
 * under any name, msvcrt's too, and needs no C runtime of its own. */
#include <windows.h>

BOOL WINAPI MarkerMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    WCHAR markerFile[MAX_PATH], path[MAX_PATH];
    DWORD fileLength = GetEnvironmentVariableW(L"BIGPATCH_MARKER", markerFile, MAX_PATH);
    DWORD pathLength = GetModuleFileNameW(self, path, MAX_PATH - 2);
    if (fileLength == 0 || fileLength >= MAX_PATH || pathLength == 0 || pathLength >= MAX_PATH - 2) return TRUE;
    path[pathLength++] = L'\r';
    path[pathLength++] = L'\n';
    char line[3 * MAX_PATH];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, path, (int)pathLength, line, sizeof line, NULL, NULL);
    HANDLE file = CreateFileW(markerFile, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return TRUE;
    DWORD written;
    if (bytes > 0) WriteFile(file, line, (DWORD)bytes, &written, NULL);
    CloseHandle(file);
    return TRUE;
}
