#pragma once
// What the install run needs from whoever presses "Install": a progress
// display and message boxes. The window implements it with the progress
// window and real message boxes; the command line with stderr. The run never
// talks to a screen any other way, so the same engine serves both.

#include <optional>
#include <string>
#include <vector>

#include "install/InstallFailure.h"

class InstallUi {
public:
    virtual ~InstallUi() = default;

    // The progress display: created with its text, then given the range
    // 0..maximum and a step of 1, stepped once per record, set to positions
    // past the records as the work after them goes on (forward only, the
    // last one the maximum), and destroyed. Created at most once per run.
    virtual void CreateProgress(const std::string& text) = 0;
    virtual void SetProgressRange(int maximum) = 0;
    virtual void StepProgress() = 0;
    virtual void SetProgressPos(int position) = 0;
    virtual void DestroyProgress() = 0;

    // While another command holds the game folder (install/GameLock.h): a
    // notice before the run waits for it, taken down when the wait ends,
    // before anything else is shown. Never called when no one else holds
    // it, so that the progress display's calls are then as above. A user
    // interface with nowhere to show it may leave both as they are.
    // BeginWaiting comes again, with a new text, when the holder it names
    // is another one now.
    virtual void BeginWaiting(const std::string& text) { (void)text; }
    virtual void EndWaiting() {}
    // Asked from the waiting thread while it waits: true once the player
    // gave up waiting (a Cancel button), which ends the wait as its end of
    // time does. Called from the thread that waits, whichever that is.
    virtual bool WaitCancelled() { return false; }

    // Once the plan holds and before anything changes: the program files
    // (install/ProgramFiles.h) the install puts into the game folder, each
    // relative to it. Not called when there are none. Whoever shows the
    // install names them to the player.
    virtual void NoteProgramFiles(const std::vector<std::string>& files) { (void)files; }

    // A box with an OK button only, its text as it is shown (Show: the
    // cause included). No caption means the application's name.
    virtual void ShowBox(const std::string& text, const std::optional<std::string>& caption,
                         BoxIcon icon) = 0;

    // A file error nobody tested for: the standard file-error box (stop icon,
    // the application's name as caption) naming the file and the cause.
    virtual void ReportFileError(const std::string& path, const std::string& cause) = 0;

    // Either kind of failure, shown as its kind is shown: a box with its
    // cause after its text, the same on every screen.
    void Show(const InstallFailure& failure)
    {
        if (const auto* file = std::get_if<FileFailure>(&failure)) {
            ReportFileError(file->path, file->cause);
        } else {
            const Box& box = std::get<Box>(failure);
            ShowBox(BoxShownText(box), box.caption, box.icon);
        }
    }
};
