#include "history/PruneInstalls.h"
#include "history/Recovery.h"
#include "history/InstallHistory.h"

PruneResult PruneInstalls(const std::string& gameFolder, size_t keep, bool apply)
{
    const InstallHistory history = apply ? InstallHistory::Enter(gameFolder) : InstallHistory(gameFolder);
    const std::vector<Journal> done = history.Counting(HistoryQuestion::Prune);
    PruneResult result;
    if (done.size() > keep)
        result.dropped.assign(done.begin(), done.end() - static_cast<std::ptrdiff_t>(keep));
    for (const Journal& j : result.dropped)
        result.bytes += history.RestoreDataBytes(j);
    if (apply)
        for (const Journal& j : result.dropped)
            DropRestoreData(gameFolder, j);
    return result;
}
