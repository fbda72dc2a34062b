#pragma once
// The install run's user interface on a terminal: a progress bar on stderr
// (only when stderr is a terminal; cleared with blanks on a Windows console,
// which reads no escape sequences), drawn first at 0/N once the run knows N
// and then at most ten times a second, since a terminal that redraws at
// every step of a large pack slows the install it shows, each box as its caption on a line (when
// it has one of its own) and then its text exactly as it stands. The final
// "Setup complete" goes to stdout; every other box, and the notice while the
// run waits for another install, to stderr.

#include <chrono>
#include <string>

#include "install/InstallUi.h"

namespace cli {

class ConsoleInstallUi : public InstallUi {
public:
    ConsoleInstallUi();
    void CreateProgress(const std::string& text) override;
    void SetProgressRange(int maximum) override;
    void StepProgress() override;
    void SetProgressPos(int position) override;
    void DestroyProgress() override;
    void BeginWaiting(const std::string& text) override;
    void NoteProgramFiles(const std::vector<std::string>& files) override;
    void ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon) override;
    void ReportFileError(const std::string& path, const std::string& cause) override;

private:
    // Draws the bar unless it was drawn less than a tenth of a second ago
    // (`always`: whatever the time).
    void Draw(bool always = false);

    bool terminal_;
    bool escapes_;  // the terminal reads ANSI escapes (not a Windows console)
    bool shown_ = false;
    size_t drawnWidth_ = 0;  // characters of the line last drawn, where blanks clear it
    std::string text_;
    int maximum_ = 100;
    int position_ = 0;
    bool rangeKnown_ = false;
    std::chrono::steady_clock::time_point drawnAt_{};
};

}  // namespace cli
