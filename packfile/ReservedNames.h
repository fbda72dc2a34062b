#pragma once
// The entry names the pack format gives a meaning of its own, all in one
// place: no record may name them and no entry added to a game's archive
// through an install may take them, since the pack that carries it holds
// them itself. Entry names compare ignoring case, as every lookup does.

#include <string>

// The install script (InstallScript.h).
inline constexpr char kInstallScriptName[] = "install.exec";
// Who made the pack and which one it is (PackIdentity.h). Chosen so that no
// game entry is spelled so: the game's own entries carry other extensions.
inline constexpr char kPackIdentityEntryName[] = "bigpatch.pack";

// What the reserved `name` is for, in words that follow "the name of"
// ("the pack's install script"); nullptr for a name the format leaves free.
const char* ReservedEntryRole(const std::string& name);
// The reserved name `name` is in the format's own spelling ("install.exec"
// for "INSTALL.EXEC"); nullptr for a name the format leaves free.
const char* ReservedEntrySpelling(const std::string& name);
inline bool IsReservedEntryName(const std::string& name) { return ReservedEntryRole(name) != nullptr; }
