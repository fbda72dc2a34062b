#!/usr/bin/env bash
# The shipped programs must start on Windows XP: none may import a function
# that came with a later Windows (a runtime library can pull one in unseen,
# as a POSIX-thread runtime does with GetTickCount64).
set -u
WINDOWS_BUILD=$1
failures=0

# Functions of kernel32, advapi32, user32 and friends that XP lacks and that
# compilers' runtimes and the C++ library are known to reach for.
later_than_xp='GetTickCount64|InitializeSRWLock|AcquireSRWLock|ReleaseSRWLock|TryAcquireSRWLock|
InitializeConditionVariable|SleepConditionVariable|WakeConditionVariable|WakeAllConditionVariable|
InitOnce|FlsAlloc|FlsFree|FlsGetValue|FlsSetValue|InitializeCriticalSectionEx|CreateEventEx|
CreateSemaphoreEx|CreateMutexEx|GetFileInformationByHandleEx|SetFileInformationByHandle|CancelIoEx|
GetFinalPathNameByHandle|CreateSymbolicLink|GetLocaleInfoEx|CompareStringEx|LCMapStringEx|
GetUserDefaultLocaleName|GetSystemTimePreciseAsFileTime|GetErrorMode|RegGetValue|RegDeleteKeyEx|
QueryFullProcessImageName|GetCurrentProcessorNumber|GetThreadId|GetProcessId|Wow64DisableWow64FsRedirection|
CreateThreadpool|SubmitThreadpoolWork|CloseThreadpool|GetNamedPipe.*ProcessId|K32[A-Za-z]+|TaskDialog'
pattern="^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+($(echo "$later_than_xp" | tr -d '\n'))"

for exe in "$WINDOWS_BUILD/app/setup.exe" "$WINDOWS_BUILD/cli/bigpatch.exe"; do
    if [ ! -f "$exe" ]; then
        echo "FAIL: $exe is missing" >&2
        failures=$((failures + 1))
        continue
    fi
    found=$(i686-w64-mingw32-objdump -p "$exe" | grep -E "$pattern")
    if [ -n "$found" ]; then
        echo "FAIL: $(basename "$exe") imports functions Windows XP lacks:" >&2
        echo "$found" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "xp_imports: setup.exe and bigpatch.exe import nothing newer than Windows XP"
exit $((failures > 0))
