#pragma once
// Program files: what Windows runs or loads as code, by the extension of its
// name. A pack that drops one into the game folder (dinput8.dll beside the
// game's program, a loader's .asi in scripts\) brings a program with it, the
// way malware travels in game mods; the install names every one so that the
// player can tell before it is in place. The planner marks each record that
// writes one (PlannedRecord::program); every other reader asks the plan, or,
// where there is no game to plan against, this rule itself.

#include <string>

// Whether a file under the game folder at `relative` (target + name, in
// either separator) is a program file: the extension of its last component,
// as Windows reads the name (trailing dots and blanks dropped), is one of
// .exe .dll .asi .bat .cmd .com .scr .ps1 .vbs .js .msi .reg .lnk .cpl .sys,
// in any letter case.
bool IsProgramFile(const std::string& relative);

// Why a program file is named, in the words every front end gives.
inline constexpr char kProgramFileRisk[] =
    "Windows runs or loads program files as code: install the pack only if you trust where it came from";
