#include "install/GameLock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "install/GamePath.h"
#include "os/File.h"

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kDefaultWait{10000};
// Often enough that the wait ends soon after the holder lets go.
constexpr milliseconds kPollEvery{50};

std::optional<milliseconds>& WaitForTesting()
{
    static std::optional<milliseconds> wait;
    return wait;
}

std::optional<milliseconds> WaitFromEnvironment()
{
    const char* text = std::getenv("BIGPATCH_LOCK_WAIT_MS");
    if (!text || !*text)
        return std::nullopt;
    char* end = nullptr;
    // A number past the largest is taken as the largest (strtoll's ERANGE).
    const long long value = std::strtoll(text, &end, 10);
    if (*end != '\0' || value < 0)
        return std::nullopt;
    return milliseconds(value);
}

// `now` plus `wait`, or the clock's last moment when the sum lies past it:
// a wait of any length, up to the largest a milliseconds count holds, is
// a long wait, never one that wrapped into the past.
Clock::time_point DeadlineAfter(Clock::time_point now, milliseconds wait)
{
    const auto left = std::chrono::duration_cast<milliseconds>(Clock::time_point::max() - now);
    if (wait >= left)
        return Clock::time_point::max();
    return now + wait;
}

std::string Seconds(milliseconds wait)
{
    char text[32];
    const long long ms = wait.count();
    if (ms % 1000 == 0)
        std::snprintf(text, sizeof text, "%lld second%s", ms / 1000, ms == 1000 ? "" : "s");
    else
        std::snprintf(text, sizeof text, "%.1f seconds", static_cast<double>(ms) / 1000);
    return text;
}

// One look at the entry, so that a folder made or removed meanwhile by
// another command is never taken for a file.
bool IsFile(const std::string& path)
{
    try {
        os::FileSize(path);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

// The waiting notice, shown at most once and always taken down again.
class WaitingNotice {
public:
    explicit WaitingNotice(InstallUi& ui) : ui_(ui) {}
    ~WaitingNotice()
    {
        if (shown_)
            ui_.EndWaiting();
    }
    void Show()
    {
        if (!shown_)
            ui_.BeginWaiting(kLockWaitingText);
        shown_ = true;
    }

private:
    InstallUi& ui_;
    bool shown_ = false;
};

}  // namespace

std::string GameLockPath(const std::string& gameFolder)
{
    return gameFolder + kBackupFolderName + kLockFileName;
}

milliseconds GameLockWait()
{
    if (WaitForTesting())
        return *WaitForTesting();
    return WaitFromEnvironment().value_or(kDefaultWait);
}

void SetGameLockWaitForTesting(std::optional<milliseconds> wait) { WaitForTesting() = wait; }

GameLock::GameLock(const std::string& gameFolder, Folder folder, InstallUi& ui)
    : backups_(gameFolder + kBackupFolderName)
{
    if (!os::FolderExists(gameFolder))
        return;
    const std::string path = GameLockPath(gameFolder);
    const milliseconds wait = GameLockWait();
    const Clock::time_point deadline = DeadlineAfter(Clock::now(), wait);
    WaitingNotice notice(ui);
    int folderVanished = 0;
    for (;;) {
        if (!os::FolderExists(backups_)) {
            if (folder == Folder::IfThere)
                return;
            os::CreateFolder(backups_);
            // Its name is on disk before anything that a recovery would look for in it.
            os::FlushFolderHolding(FolderName());
        }
        try {
            lock_ = os::FileLock::TryTake(path);
        } catch (const FileError& e) {
            // The holder before us removes the folder as it lets go, and may
            // do so between our making it and our lock in it: a turn of the
            // wait, at once the first time. A folder that will not stay made
            // fails as the lock's own error when the wait ends.
            if (e.Kind() != FileErrorKind::NotFound || Clock::now() >= deadline)
                throw;
            // A file of that name, which making the folder let be.
            if (IsFile(FolderName()))
                throw FileError(FolderName(), "cannot create folder: a file stands in its place",
                                FileErrorKind::AccessDenied);
            if (folderVanished++ > 0)
                std::this_thread::sleep_for(std::min<Clock::duration>(kPollEvery, deadline - Clock::now()));
            continue;
        }
        if (lock_)
            return;
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            throw FileError(path,
                            "another install or restore is working on this game, still after " + Seconds(wait) +
                                " of waiting; try again when it has finished",
                            FileErrorKind::SharingViolation);
        notice.Show();
        std::this_thread::sleep_for(std::min<Clock::duration>(kPollEvery, deadline - now));
    }
}

GameLock::~GameLock()
{
    if (!lock_)
        return;
    lock_.reset();
    // Another command may have made its lock in the folder meanwhile; then
    // the folder stays, as it should.
    try {
        if (os::FolderExists(backups_) && os::ListFolder(backups_).empty())
            os::RemoveFolder(backups_);
    } catch (const FileError&) {
    }
}

void LockHoldingUi::TakeLock(const std::string& gameFolder)
{
    lock_.emplace(gameFolder, GameLock::Folder::Create, Shown());
}

void LockHoldingUi::ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon)
{
    lock_.reset();
    ForwardingInstallUi::ShowBox(text, caption, icon);
}

void LockHoldingUi::ReportFileError(const std::string& path, const std::string& cause)
{
    lock_.reset();
    ForwardingInstallUi::ReportFileError(path, cause);
}
