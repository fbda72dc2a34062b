#pragma once
// Who holds a game's lock (install/GameLock.h), for the one who waits for
// it: the holder writes a small record beside the lock as it takes it, and
// removes it as it lets go. The lock file itself cannot say: on Windows it
// is held open without sharing, so nobody else can read it.
//
// The record is "bigpatch-backup\lock-holder", a few lines of UTF-8 text:
//
//   bigpatch lock holder 1
//   program: bigpatch-manager
//   process: 1234
//   since: 1767321660
//   action: disable install 3
//
// (since: the time the lock was taken, in seconds since 1970 UTC.) It is
// written whole under a temporary name and renamed into place, so a reader
// never meets half of one but from a stranger. A holder that was killed
// leaves its record; the next holder writes its own over it. Only a waiter
// reads it (the lock held by someone else): whatever stands there is
// untrusted (too long, any bytes, a link, a pipe, missing), and anything
// but a whole record of this form is a holder unknown.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr char kLockHolderFileName[] = "lock-holder";
// A record is never longer; a longer file is no record.
inline constexpr size_t kLockHolderMaxBytes = 1024;

struct LockHolder {
    std::string program;  // "bigpatch", "bigpatch-manager", "setup"
    uint32_t process = 0;
    int64_t since = 0;  // seconds since 1970 UTC
    std::string action;  // UTF-8, may be empty
};

// What this process says of itself when it takes a lock: its program's name
// (set once, at the start) and what it is doing (set by each action; the
// manager changes it as its actions go). Safe to call from any thread.
void SetLockHolderProgram(const std::string& program);
void SetLockHolderAction(const std::string& action);
// This process as a holder, now.
LockHolder LockHolderOfThisProcess();

// The record's text; an action too long or not UTF-8 is cut and mended so
// that the record always parses back.
std::string LockHolderRecord(const LockHolder& holder);
// The holder a record names, or nullopt for anything that is not a whole
// record as LockHolderRecord writes them.
std::optional<LockHolder> ParseLockHolder(const std::vector<uint8_t>& bytes);

// The record at `path` (os::ReadNotice: no link followed, no pipe waited
// for), or nullopt when there is none or it is no record. Never throws.
std::optional<LockHolder> ReadLockHolder(const std::string& path);
// Writes this process's record at `path`; a failure leaves the record out
// (a waiter then says the holder is unknown) and harms nothing else.
void WriteLockHolder(const std::string& path);
// Removes it; a failure harms nothing.
void RemoveLockHolder(const std::string& path);

// The holder as a message names it: "bigpatch-manager (process 1234, since
// 02:41, disable install 3)", the time local, with its date when it is not
// today's; "an unknown program" for nullopt.
std::string LockHolderText(const std::optional<LockHolder>& holder, int64_t now);
