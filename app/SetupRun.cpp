#include "app/SetupRun.h"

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
                               InstallRecordList& records, InstallUi& ui, CLogFile* log, LoggedBoxes boxes) {
    InstallRequest request;
    request.gameFolder = gameFolder;
    request.gameNotFound = gameNotFound;
    const std::string programFolder = os::ProgramFolder();
    const SetupPack pack = FindSetupPack(programFolder, os::IsInTemporaryFolder(programFolder));
    request.packPath = pack.path;
    request.packNotFound = pack.notFound;
    if (!log) return RunInstall(request, records, ui);
    return RunLoggedInstall(request, FullPathShown(request.packPath), records, ui,
                            [log](const std::string& line) { log->Line(line); }, boxes);
}
