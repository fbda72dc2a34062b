#pragma once
// One command at a time in a game folder. Every command that changes the
// game or reads its install journals holds the game's lock from its start
// to its end: an install (from its recovery of unfinished installs to its
// last file), a restore, a recovery. Two of them at once would take the
// same install number, swap files under each other, or roll back the other
// one's unfinished install as if a crash had left it. Commands that only
// read the game (pack check, plan) take none.
//
// The lock is the file "bigpatch-backup\lock" (os/FileLock.h): held open
// without sharing on Windows, flock'ed elsewhere. The system drops it when
// its holder ends, so a killed command never blocks the next one.
//
// It lives only while it is held. Letting go removes it, and then
// bigpatch-backup\ as well when nothing else is left in it: so an install
// that failed before writing anything, or undoing every install, leaves the
// game folder as it was. While the lock is held the journal code's own
// removal of an empty backup folder finds the lock file there and leaves the
// folder alone; the lock's release then removes both. The journal code needs
// to call nothing.
//
// A command that finds the lock held tells its user it is waiting, waits up
// to the lock wait (10 seconds; BIGPATCH_LOCK_WAIT_MS in the environment, in
// milliseconds, sets another, for tests), and then fails with a file error
// naming the lock file, having changed nothing.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "install/ForwardingInstallUi.h"
#include "os/FileLock.h"

inline constexpr char kLockFileName[] = "lock";
// The notice while a command waits for the lock (on the console, and in the
// window's progress window).
inline constexpr char kLockWaitingText[] = "Waiting for another install to finish...";

// Where the lock of `gameFolder` lives.
std::string GameLockPath(const std::string& gameFolder);

// How long a command waits for the lock: for a test, another wait than the
// environment's or the default (nullopt: those again).
std::chrono::milliseconds GameLockWait();
void SetGameLockWaitForTesting(std::optional<std::chrono::milliseconds> wait);

class GameLock {
public:
    enum class Folder {
        Create,  // a command that writes there: makes bigpatch-backup\ when it is missing
        IfThere, // a command with nothing to do without it (restore, recovery): no folder, no lock
    };

    // Takes the lock of `gameFolder`, waiting for another holder as the
    // header says; `ui` shows the notice while it waits. Holds nothing when
    // the game folder does not exist (the command's own checks say so), or
    // for Folder::IfThere when bigpatch-backup\ does not. Throws FileError
    // when the wait ends, or when the lock cannot be made.
    GameLock(const std::string& gameFolder, Folder folder, InstallUi& ui);
    // Lets go: removes the lock file, then bigpatch-backup\ if it is empty.
    ~GameLock();
    GameLock(const GameLock&) = delete;
    GameLock& operator=(const GameLock&) = delete;

    bool Held() const { return lock_ != nullptr; }

private:
    std::string FolderName() const { return backups_.substr(0, backups_.size() - 1); }

    std::string backups_;  // with its closing separator
    std::unique_ptr<os::FileLock> lock_;
};

// The install run's user interface while the run holds the game's lock:
// every call passes on to `shown`, and the lock is let go right before the
// box that ends the run (every box does): a box waits for its reader, and
// another install need not wait with it.
class LockHoldingUi : public ForwardingInstallUi {
public:
    explicit LockHoldingUi(InstallUi& shown) : ForwardingInstallUi(shown) {}

    // Takes the lock of `gameFolder` for the run (GameLock::Folder::Create).
    void TakeLock(const std::string& gameFolder);

    void ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon) override;
    void ReportFileError(const std::string& path, const std::string& cause) override;

private:
    std::optional<GameLock> lock_;
};
