#pragma once
// One change of the game's files as a transaction: an install, a restore
// taking an install out from under later ones, and (through the install) an
// in-game edit are each one. The transaction owns the journal and the order:
//   Open          the next number in the history, its folder (and the backup
//                 folder, when it is the first); the game is not touched
//   Record        the journal as it stands, in one step, whenever the caller
//                 has staged more
//   StartSwapping the journal says "swapping", on disk before any file moves
//   SwapInFiles   every file but the index into the game, each with its
//                 progress kept (FileSwap.h)
//   SwapInIndex   the index, staged before, put in place last
//   Commit        the journal says "done": the moment the change is made
//   RollBack      at any failure before that: every file swapped so far put
//                 back, newest first, carrying on past one that will not go
//                 back; then the folder removed
// A change made and recorded is undone by TakeBack (below), through the same
// roll-back a recovery uses.
// What it changes is what the journal's files say: each one's target is the
// game folder + its relative path, its new version `staged` under the
// folder (empty: the file goes), its old one kept as `backup` when it
// `existed`.

#include <string>
#include <vector>

#include "history/Journal.h"
#include "install/FileSwap.h"

class SwapTransaction {
public:
    // `journal` is what the change records; its number is chosen by Open.
    SwapTransaction(std::string gameFolder, Journal journal);

    // Chooses the number and makes the folder, with `subfolders` under it
    // (the first of them flushed once they are made). A link in place of
    // any of them is refused: what is written there, and later removed from
    // there, must stay in the game folder. Throws FileError.
    void Open(const std::vector<std::string>& subfolders);

    int Number() const { return journal_.number; }
    // The change's own folder, ending in a backslash; empty until Open.
    const std::string& Folder() const { return folder_; }
    const std::string& GameFolder() const { return game_; }
    Journal& Record() { return journal_; }
    const Journal& Record() const { return journal_; }

    // The journal written in one step (unless the test safeguard is off).
    void Write();
    void StartSwapping();
    // Throw InstallStop naming the game file that could not be swapped.
    void SwapInFiles();
    void SwapInIndex();
    // Throws FileError, with the journal's state as before, unless the
    // journal on disk says done after all (only the flush after its rename
    // failed).
    void Commit();

    // Puts back what the swaps did so far, then removes the folder. A file
    // that will not go back does not keep the others from going back; when
    // any fail, the folder stays (the journal lets the next run's recovery
    // finish the job) and one FileError names every one of them. Nothing to
    // do before Open, or once committed.
    void RollBack();

private:
    void SwapIn(size_t file);

    const std::string game_;
    Journal journal_;
    std::string folder_;
    bool committed_ = false;
    std::vector<SwapProgress> progress_;  // per journal file: how far its swap went
    std::vector<size_t> swapped_;         // the files whose swap began, in order
};

// The last change made, taken back (a restore of the last install, or its
// disabling): its journal says "restoring" on disk before any file moves,
// so that an interruption is finished by the next run, not taken for an
// install still in place; then every file goes back newest first, as a
// roll-back puts them, carrying on past a file that will not go back and
// naming each in one FileError; then its folder goes (disabled: what
// undid it goes, its record and its pack stay).
void TakeBack(const std::string& gameFolder, Journal journal, bool disable);

// For the safety tests alone: one safeguard of every transaction turned off
// on purpose (the journal's writes, the roll-back), to show that the tests
// notice it missing. Never set in a real run.
enum class SafeguardOff { None, Journal, Rollback };
void TurnOffSafeguardForTesting(SafeguardOff which);

// The cause of the failure that stopped a change, followed by the files its
// roll-back could not put back (`left`, as RollBack throws it).
std::string CauseWithFilesLeft(const std::string& cause, const FileError& left);
