#include "app/InstallerApp.h"

#include <commctrl.h>

#include <memory>

#include "app/InstallerDlg.h"
#include "app/LogFile.h"
#include "app/SetupRun.h"
#include "install/GameFolder.h"
#include "setup/SetupSwitches.h"
#include "install/SilentInstallUi.h"
#include "os/Utf16.h"

namespace {

std::string Utf8Of(const std::wstring& text) {
    return os::Utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

// The install of /S: no window, no box. 0 when it completed; 1 for any
// failure, and for a command line it does not fully understand or a log it
// cannot write, before anything is touched.
int InstallSilently(const SetupSwitches& switches, CLogFile* log) {
    int status = 1;
    if (!switches.unknown.empty()) {
        if (log) log->Line("result: failed (unknown switch)");
    } else if (!log || log->IsOpen()) {
        SilentInstallUi ui;
        InstallRecordList records;
        const GameFolderLookup game = LookUpGameFolder();
        status = RunSetupInstall(game.folder, game.detail, records, ui, log) == InstallOutcome::Complete ? 0 : 1;
    }
    if (log) log->Line("exit status: " + std::to_string(status));
    return status;
}

}  // namespace

BOOL CInstallerApp::InitInstance() {
    // The progress bar's window class must exist before the progress window
    // is made from its template.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    CWinApp::InitInstance();

    const SetupSwitches switches = ReadSetupSwitches(SplitCommandLine(::GetCommandLineW()));
    std::unique_ptr<CLogFile> log;
    if (switches.logFile) log = std::make_unique<CLogFile>(*switches.logFile);
    if (log)
        for (const std::wstring& unknown : switches.unknown) log->Line("unknown switch: " + Utf8Of(unknown));
    if (switches.silent) {
        m_exitStatus = InstallSilently(switches, log.get());
        return FALSE;
    }

    CInstallerDlg dialog;
    dialog.m_log = log.get();
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // No message loop of our own: the program ends here.
    return FALSE;
}

CInstallerApp theApp;
