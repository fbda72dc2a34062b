#pragma once
// Where the Windows programs take their system DLLs from: the system folder
// only, never the program's own folder, where an installer usually sits
// among other downloads (os/win32/SystemDlls.cpp says how).

namespace os {

// Closes the DLL search path to the program's folder and the current folder.
// The very first thing each program does, before any window or common
// control; the loader of the delay-loaded system DLLs makes sure of it too.
void LoadDllsFromSystemFolderOnly();

// The DLLs that system DLLs of the window program (the common controls, the
// input methods) load by name themselves, on their own terms: loaded here
// from the system folder first, so that a later load by name finds them
// loaded instead of searching. After LoadDllsFromSystemFolderOnly.
void LoadIndirectSystemDlls();

}  // namespace os
