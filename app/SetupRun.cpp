#include "app/SetupRun.h"

#include "install/LockHolder.h"
#include "setup/InstallLog.h"
#include "setup/SetupPack.h"
#include "os/File.h"
#include "os/PathText.h"
#include "os/ProgramFolders.h"
#include "os/Utf16.h"

namespace {

// The pack's full name for the log, so that a reader knows which folder it
// came from; the name as given where the system cannot tell.
std::string FullPathShown(const std::string& path) {
    std::wstring wide;
    try {
        const std::u16string units = os::Utf16FromUtf8(os::HostPath(path));
        wide.assign(units.begin(), units.end());
    } catch (const FileError&) {
        return os::ShownText(path);
    }
    std::wstring full(32768, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return os::ShownText(path);
    return os::Utf8FromUtf16(std::u16string(full.begin(), full.begin() + length));
}

}  // namespace

InstallOutcome RunSetupInstall(const std::string& gameFolder, const std::string& gameNotFound,
                               InstallRecordList& records, InstallUi& ui, CLogFile* log, LoggedBoxes boxes,
                               bool installAgain, const AskInstallAgain& askAgain) {
    InstallRequest request;
    request.gameFolder = gameFolder;
    request.gameNotFound = gameNotFound;
    request.installAgain = installAgain;
    const std::string programFolder = os::ProgramFolder();
    const SetupPack pack = FindSetupPack(programFolder, os::IsInTemporaryFolder(programFolder));
    request.packPath = pack.path;
    request.packNotFound = pack.notFound;
    // What a second bigpatch, waiting for the game, says is holding it.
    SetLockHolderAction("install of " + FullPathShown(request.packPath));
    const LogLineSink sink = [log](const std::string& line) {
        if (log) log->Line(line);
    };
    const std::string packShown = log ? FullPathShown(request.packPath) : std::string();
    InstallRunReport report;
    const InstallOutcome outcome = RunLoggedInstall(request, packShown, records, ui, sink, boxes, &report);
    if (outcome != InstallOutcome::AlreadyInstalled || !askAgain) return outcome;
    const bool again = askAgain("This pack is installed already: " + InstalledAlreadyText(*report.samePack) +
                                ".\n\nInstalling it again adds every entry it adds a second time, and the game "
                                "reads the first. Install it again?");
    sink(again ? "asked: install it again? yes" : "asked: install it again? no");
    if (!again) return outcome;
    request.installAgain = true;
    return RunLoggedInstall(request, packShown, records, ui, sink, boxes);
}
