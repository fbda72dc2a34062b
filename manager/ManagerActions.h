#pragma once
// What each of the pack manager's actions does, on its worker thread,
// through the same core calls as the command line: the install run, restore
// N, restore of every install, prune, the game's index and header files
// checked. Each reaches its player through `ui` (boxes, progress, the
// waiting notice), asks through `ask` and names its step through `step`;
// the window adapts them. A failure is a box, and changes nothing the
// engine would not have changed.

#include <functional>
#include <string>

#include "history/BackupStore.h"
#include "install/InstallUi.h"

namespace manager {

struct ActionContext {
    std::string game;  // the game folder, ending in a backslash
    InstallUi& ui;
    // A Yes/No question (UTF-8); true for Yes.
    std::function<bool(const std::string& text)> ask;
    // The status line (UTF-8).
    std::function<void(const std::string& text)> step;
    // A box of our own (UTF-8): the result of the action.
    std::function<void(const std::string& text, BoxIcon icon)> tell;
};

// The plan first; a Yes/No box when the pack writes over earlier installs'
// files, puts program files into the game folder, or is installed already;
// then the install run, as setup.exe's.
void InstallPack(ActionContext& context, const std::string& pack);
// restore N.
void RemoveInstall(ActionContext& context, int number);
// disable N, enable N, top N (history/DisableInstall.h): the checkbox and
// the Move to top button.
void DisableInstallAction(ActionContext& context, int number);
void EnableInstallAction(ActionContext& context, int number);
void MoveToTopAction(ActionContext& context, int number);
// restore --all (the box before it is the window's).
void RemoveAllInstalls(ActionContext& context);
// prune --keep `keep`: what it would free, a box, then the drop.
void FreeSpace(ActionContext& context, size_t keep);
// The index and the header files against the archives.
void CheckGame(ActionContext& context);

// UTF-8 texts for the details and conflicts windows: every file and entry
// install `number` wrote, each as read by the game or overridden by a later
// install; and what `bigpatch conflicts` lists. Throw FileError.
std::string InstallDetailsText(const std::string& game, int number);
std::string ConflictsText(const std::string& game);

// "install 0002 (Kit A 1.0)", UTF-8.
std::string InstallNamed(const Journal& install);

}  // namespace manager
