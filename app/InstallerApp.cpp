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
        // A pack installed already is refused (nobody is there to ask)
        // unless /AGAIN says it is meant.
        status = RunSetupInstall(game.folder, game.detail, records, ui, log, LoggedBoxes::Silent, switches.again) ==
                         InstallOutcome::Complete
                     ? 0
                     : 1;
    }
    if (log) log->Line("exit status: " + std::to_string(status));
    return status;
}

// /?: the switches, in a box, or in the log alone under /S, whose promise
// is that no window ever waits for an answer. Nothing is installed either
// way, and the run has done what it was asked: status 0.
int ShowSwitches(const SetupSwitches& switches, CLogFile* log) {
    if (log) {
        std::string text = kSetupSwitchesHelp;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            log->Line("switches: " + text.substr(start, end - start));
        log->Line("switches: " + text.substr(start));
        log->Line("result: nothing installed (/? shows the switches)");
        log->Line("exit status: 0");
    }
    if (!switches.silent)
        ::MessageBoxA(nullptr, kSetupSwitchesHelp, "setup.exe", MB_OK | MB_ICONINFORMATION);
    return 0;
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
    if (switches.help) {
        m_exitStatus = ShowSwitches(switches, log.get());
        return FALSE;
    }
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
