/*
 * Turns an install plan into the journal's lists of files and writes, and gives each journal state
 * its word. The two lists belong together: a write names its file by index, so the files must keep
 * the plan's order.
 */
#include "history/Journal.h"

// ParseState compares a journal's state line with these words, so changing one makes journals
// already on disk unreadable. The "?" matches no state and is refused there.
const char* JournalStateName(JournalState state)
{
    switch (state) {
    case JournalState::Staging: return "staging";
    case JournalState::Swapping: return "swapping";
    case JournalState::Done: return "done";
    case JournalState::Restoring: return "restoring";
    case JournalState::Pruning: return "pruning";
    case JournalState::Pruned: return "pruned";
    case JournalState::Disabled: return "disabled";
    }
    return "?";
}

std::vector<JournalFile> JournalFilesOf(const InstallPlan& plan)
{
    std::vector<JournalFile> files;
    for (const PlannedFile& planned : plan.files) {
        JournalFile f;
        f.relative = planned.relative;
        f.kind = planned.kind;
        f.existed = planned.existed;
        f.oldSize = planned.oldSize;
        f.newSize = planned.newSize;
        files.push_back(std::move(f));
    }
    return files;
}

std::vector<JournalWrite> JournalWritesOf(const InstallPlan& plan)
{
    std::vector<JournalWrite> writes;
    for (const PlannedRecord& r : plan.records) {
        // A record without a file has no index to give, and ParseWriteLine refuses an index past
        // the files.
        if (r.file == kNoFile)
            continue;
        // An edit takes the entry it finds (in the archive's spelling) out
        // of its name; a rename then writes the new one.
        if (r.kind == RecordKind::Delete || r.kind == RecordKind::Rename) {
            // Renaming a to b in file 2 gives two writes: {2, Delete, a}, then {2, Rename, b}.
            writes.push_back({r.file, RecordKind::Delete, r.entryName, false});
            if (r.kind == RecordKind::Rename)
                writes.push_back({r.file, RecordKind::Rename, r.newName, false});
            continue;
        }
        if (r.kind != RecordKind::None)
            writes.push_back({r.file, r.kind,
                              r.kind == RecordKind::Add       ? r.name
                              : r.kind == RecordKind::Replace ? r.entryName
                                                              : std::string(),
                              r.addsSecond});
    }
    return writes;
}
