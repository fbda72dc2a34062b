/*
 * Answers questions about a game's recorded installs from a list of journals read once, when the
 * history is made. CountsFor decides by journal state which installs matter to a question, and the
 * lookups by list, last, number and pack all filter through it, while NextNumber looks at every
 * journal. The two functions about kept data go to the install's folder on disk at each call and
 * turn a FileError into a plain answer.
 */
#include "history/InstallHistory.h"

#include <algorithm>

#include "history/BackupLayout.h"
#include "history/BackupStore.h"
#include "history/KeptFile.h"
#include "history/Recovery.h"
#include "os/File.h"
#include "history/FileHash.h"

bool CountsFor(const Journal& journal, HistoryQuestion question)
{
    // A restore's own journal is never an install, whatever its state, so it is turned away before
    // the state is looked at.
    if (!journal.readable || journal.IsRestore())
        return false;
    switch (journal.state) {
    case JournalState::Done: return question != HistoryQuestion::Enable;
    case JournalState::Disabled:
        return question == HistoryQuestion::RestoreN || question == HistoryQuestion::Enable ||
               question == HistoryQuestion::SamePack || question == HistoryQuestion::Shown;
    // With its restore data gone there is nothing left to undo or to drop, yet its files are still
    // in the game, so it goes on counting as an owner.
    case JournalState::Pruned:
        return question != HistoryQuestion::Restore && question != HistoryQuestion::Prune &&
               question != HistoryQuestion::Enable;
    default: return false;
    }
}

InstallHistory::InstallHistory(const std::string& gameFolder) : InstallHistory(gameFolder, ListJournals(gameFolder))
{
}

InstallHistory::InstallHistory(std::string gameFolder, std::vector<Journal> journals)
    : game_(std::move(gameFolder)), journals_(std::move(journals))
{
}

InstallHistory InstallHistory::Enter(const std::string& gameFolder)
{
    return InstallHistory(gameFolder, RecoverAndListInstalls(gameFolder));
}

std::vector<Journal> InstallHistory::Counting(HistoryQuestion question) const
{
    std::vector<Journal> counting;
    for (const Journal& j : journals_)
        if (CountsFor(j, question))
            counting.push_back(j);
    return counting;
}

// The pointer is into journals_, so it is good only while this history lives.
const Journal* InstallHistory::Last(HistoryQuestion question) const
{
    for (auto j = journals_.rbegin(); j != journals_.rend(); ++j)
        if (CountsFor(*j, question))
            return &*j;
    return nullptr;
}

const Journal* InstallHistory::Numbered(int number, HistoryQuestion question) const
{
    for (const Journal& j : journals_)
        if (j.number == number && CountsFor(j, question))
            return &j;
    return nullptr;
}

int InstallHistory::NextNumber() const
{
    // Journals that count for no question still hold their number: with 1, 2 and 5 recorded the
    // next is 6, and with none it is 1.
    int number = 1;
    for (const Journal& j : journals_)
        number = std::max(number, j.number + 1);
    return number;
}

std::optional<Journal> InstallHistory::InstallOfPack(const std::string& packPath) const
{
    // Hashing means reading the whole pack, so it is skipped when no counting install has a hash
    // to compare with.
    const bool anyHashed = std::any_of(journals_.begin(), journals_.end(), [](const Journal& j) {
        return CountsFor(j, HistoryQuestion::SamePack) && !j.packHash.empty();
    });
    if (!anyHashed)
        return std::nullopt;
    try {
        if (!os::FileExists(packPath))
            return std::nullopt;
        // One matcher serves the whole loop, so the pack is hashed at most once per hash form
        // however many installs are compared.
        PackHashMatcher samePack(packPath);
        for (auto j = journals_.rbegin(); j != journals_.rend(); ++j)
            if (CountsFor(*j, HistoryQuestion::SamePack) && samePack.Matches(j->packHash))
                return *j;
    } catch (const FileError&) {
    }
    return std::nullopt;
}

uint64_t InstallHistory::RestoreDataBytes(const Journal& journal) const
{
    try {
        return KeptFiles(InstallFolder(game_, journal), journal).StoredBytes();
    } catch (const FileError&) {
        return 0;
    }
}

std::string InstallHistory::KeptPackFault(const Journal& journal) const
{
    // Named as the system names it: the sentence is shown whole.
    const std::string kept = os::HostPath(InstallFolder(game_, journal) + journal.keptPack);
    try {
        // Checked before the path is used, since without a pack name the path would be just the
        // install's folder.
        if (journal.keptPack.empty())
            return "it kept no copy of its pack (installs before bigpatch kept their packs do not), so it "
                   "cannot be made again";
        const std::string path = InstallFolder(game_, journal) + journal.keptPack;
        if (!os::FileExists(path))
            return "the copy it kept of its pack, " + kept + ", is missing";
        // A journal with no packHash ends here too, because Matches is false for an empty text.
        if (!PackHashMatcher(path).Matches(journal.packHash))
            return "the copy it kept of its pack, " + kept + ", is no longer the pack it installed";
    } catch (const FileError& e) {
        return "the copy it kept of its pack, " + kept + ", cannot be read: " + e.Cause();
    }
    return {};
}
