#pragma once
// A written account of one install for whoever runs the installer without
// watching it (setup.exe /LOG=FILE): the game folder, the pack, each record
// once its work is done, every box as it is shown, and the result. It
// decorates the user interface the run is given, so that the window and
// the silent run write the same lines. Every line is UTF-8, host text as
// the system spells it.

#include <functional>
#include <string>

#include "install/InstallRun.h"
#include "install/ForwardingInstallUi.h"

// Takes one line of the log, without its line end.
using LogLineSink = std::function<void(const std::string& line)>;

// Whether the boxes the run shows are seen: setup.exe /S passes them to a
// user interface that shows none, and the log says so ("box (silent):"
// where a shown box has "box shown:").
enum class LoggedBoxes { Shown, Silent };

// Passes every call on to `shown` and writes it down. A record is done when
// the run moves on from it: its successor's step, or the first position
// past the records; a record whose work fails is never written as done.
class LoggingInstallUi : public ForwardingInstallUi {
public:
    LoggingInstallUi(InstallUi& shown, const InstallRecordList& records, LogLineSink sink,
                     LoggedBoxes boxes = LoggedBoxes::Shown);

    void CreateProgress(const std::string& text) override;
    void StepProgress() override;
    void SetProgressPos(int position) override;
    void BeginWaiting(const std::string& text) override;
    void EndWaiting() override;
    void NoteProgramFiles(const std::vector<std::string>& files) override;
    void ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon) override;
    void ReportFileError(const std::string& path, const std::string& cause) override;

private:
    // Writes the records before the `upTo`-th (counted from 1) as done.
    void RecordsDoneBefore(size_t upTo);
    void WriteBox(const std::string& text);
    // "box shown: " or "box (silent): ".
    std::string BoxLine(const std::string& what) const;

    const InstallRecordList& records_;
    LogLineSink sink_;
    LoggedBoxes boxes_;
    size_t steps_ = 0;
    size_t logged_ = 0;  // records written as done
};

// The whole run with its log: "game:" and "pack:" first (`packShown`: the
// pack as the user knows it, UTF-8), then the run's lines; a complete run
// then names the install it recorded and the pack as that install holds it
// ("installed as: 0003", "pack sha256: ...", "pack name: Kit A 1.0 by A"),
// a run that finds the pack installed already names that install
// ("installed already: install 0001 (Kit A 1.0) is this pack, byte for
// byte") and the pack; then "result:". `report`, when given, gets what the
// run tells (InstallRun.h).
InstallOutcome RunLoggedInstall(const InstallRequest& request, const std::string& packShown,
                                InstallRecordList& records, InstallUi& ui, const LogLineSink& sink,
                                LoggedBoxes boxes = LoggedBoxes::Shown, InstallRunReport* report = nullptr);

// "install 0001 (Kit A 1.0) is this pack, byte for byte": the install a run
// found of the very pack it was given (InstallRunReport::samePack), UTF-8.
std::string InstalledAlreadyText(const Journal& earlier);

// One record as the log names it: "add NAME to TARGET", "copy NAME to
// FOLDER", "replace NAME in TARGET", "none NAME at TARGET".
std::string RecordLogText(const InstallRecord& record);
