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
    if (!journal.readable || journal.IsRestore())
        return false;
    switch (journal.state) {
    case JournalState::Done: return true;
    case JournalState::Pruned: return question != HistoryQuestion::Restore && question != HistoryQuestion::Prune;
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
    RecoverUnfinishedInstalls(gameFolder);
    return InstallHistory(gameFolder);
}

std::vector<Journal> InstallHistory::Counting(HistoryQuestion question) const
{
    std::vector<Journal> counting;
    for (const Journal& j : journals_)
        if (CountsFor(j, question))
            counting.push_back(j);
    return counting;
}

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
    int number = 1;
    for (const Journal& j : journals_)
        number = std::max(number, j.number + 1);
    return number;
}

std::optional<Journal> InstallHistory::InstallOfPack(const std::string& packPath) const
{
    const bool anyHashed = std::any_of(journals_.begin(), journals_.end(), [](const Journal& j) {
        return CountsFor(j, HistoryQuestion::SamePack) && !j.packHash.empty();
    });
    if (!anyHashed)
        return std::nullopt;
    try {
        if (!os::FileExists(packPath))
            return std::nullopt;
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
