#pragma once
// The proof that an operation on the game (an install, a restore) changes
// it completely or not at all: every file operation it makes is failed in
// turn (with each kind of error, once or for good), and the process is ended
// right before each of them; every time, the game must end as it was or as
// the whole operation leaves it, once the next start's recovery has run.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "ThreeArchiveGame.h"
#include "os/FaultInjection.h"

namespace fixtures {

inline const std::vector<FileErrorKind> kFaultErrors = {FileErrorKind::IoError, FileErrorKind::DiskFull,
                                                        FileErrorKind::SharingViolation, FileErrorKind::AccessDenied};
inline const std::vector<os::FaultMode> kFaultModes = {os::FaultMode::FailOnce, os::FaultMode::FailFromThen};

// What a game is after a run: as before it, as the whole operation leaves
// it, or anything else (a loss).
enum class GameState { Before, After, Neither };

struct ProvenOperation {
    std::function<std::string()> freshGame;           // a game for one run; its folder
    std::function<bool(const std::string& game)> run;  // the operation; true when it completed
    std::function<GameState(const std::string& game)> state;
    // A failure that passes leaves no work for the next start: the
    // operation puts everything back itself. Where it may finish its own
    // bookkeeping only at the next start (a restore), the proof runs that
    // start's recovery after every run, and `gameFilesState` (the game's
    // files alone, its journals aside) must say right after a run that
    // met a passing failure that the game is back as it was, or complete.
    bool cleansUpItself = true;
    std::function<GameState(const std::string& game)> gameFilesState;
};

struct FaultTally {
    long runs = 0, held = 0;
    std::vector<std::string> losses;
};

// The changing file operations of one whole run.
inline long CountFileOperations(const ProvenOperation& operation)
{
    const std::string game = operation.freshGame();
    os::CountingFaults counter(os::FaultMode::CountOnly);
    os::SetFaultInjector(counter.Injector());
    const bool completed = operation.run(game);
    os::SetFaultInjector(nullptr);
    EXPECT_TRUE(completed);
    EXPECT_EQ(operation.state(game), GameState::After);
    return counter.Count();
}

// Fails the k-th operation for every k up to K: the game must be as
// before, or, where the run still completed, as after. A failure that lasts
// is checked after the recovery that the next run does once the disk works
// again.
// `untilALoss`: stop at the first loss (to show that the proof notices one).
inline FaultTally FailEveryOperation(const ProvenOperation& operation, long K,
                                     const std::vector<FileErrorKind>& errors = kFaultErrors,
                                     const std::vector<os::FaultMode>& modes = kFaultModes, bool untilALoss = false)
{
    FaultTally tally;
    for (long k = 1; k <= K && !(untilALoss && !tally.losses.empty()); ++k)
        for (FileErrorKind error : errors)
            for (os::FaultMode mode : modes) {
                const std::string game = operation.freshGame();
                os::CountingFaults faults(mode, k, error);
                os::SetFaultInjector(faults.Injector());
                const bool completed = operation.run(game);
                os::SetFaultInjector(nullptr);
                const bool putBack = mode != os::FaultMode::FailOnce || !operation.gameFilesState ||
                                     operation.gameFilesState(game) == (completed ? GameState::After : GameState::Before);
                const bool recovered =
                    (mode == os::FaultMode::FailOnce && operation.cleansUpItself) || Recover(game);
                const GameState state = operation.state(game);
                const bool held = faults.Failures() > 0 && putBack && recovered && NoUnfinishedInstall(game) &&
                                  (operation.cleansUpItself ? state == (completed ? GameState::After : GameState::Before)
                                                            : state != GameState::Neither);
                ++tally.runs;
                if (held)
                    ++tally.held;
                else
                    tally.losses.push_back("k=" + std::to_string(k) + " error " +
                                           std::to_string(static_cast<int>(error)) +
                                           (mode == os::FaultMode::FailOnce ? " once" : " from then on"));
            }
    return tally;
}

// Ends the process right before the k-th operation, for every k up to K;
// the recovery at the next start leaves the game as before or as after.
inline FaultTally EndAtEveryOperation(const ProvenOperation& operation, long K, bool untilALoss = false)
{
    FaultTally tally;
    for (long k = 1; k <= K && !(untilALoss && !tally.losses.empty()); ++k) {
        const std::string game = operation.freshGame();
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            os::CountingFaults faults(os::FaultMode::EndProcess, k, FileErrorKind::IoError, 86);
            os::SetFaultInjector(faults.Injector());
            operation.run(game);
            _exit(0);  // never reached the k-th operation
        }
        int status = 0;
        waitpid(child, &status, 0);
        const bool endedThere = WIFEXITED(status) && WEXITSTATUS(status) == 86;
        const bool recovered = Recover(game);
        const bool held = endedThere && recovered && NoUnfinishedInstall(game) &&
                          operation.state(game) != GameState::Neither;
        ++tally.runs;
        if (held)
            ++tally.held;
        else
            tally.losses.push_back("ended at k=" + std::to_string(k));
    }
    return tally;
}

}  // namespace fixtures
