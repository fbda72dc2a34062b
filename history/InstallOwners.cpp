/*
 * Builds a map from each loose file and archive entry to the installs that wrote it, and uses it
 * to tell a new plan whose work it would override. The constructor replays the journals in order,
 * adding one touch per install to each thing, and then keeps the keys sorted for File and Entry to
 * search. MarkOverrides looks up each planned record there and stores the number of the owning
 * install.
 */
#include "history/InstallOwners.h"

#include <algorithm>
#include <map>

#include "history/InstallHistory.h"
#include "install/GamePath.h"
#include "os/NameCompare.h"

namespace {

std::string FileKey(const std::string& relative) { return GameFileKey(relative); }

// The zero byte keeps archive and entry apart, so that different pairs cannot join into one key,
// and keeps entry keys distinct from the loose file keys held in the same map.
std::string EntryKey(const std::string& archive, const std::string& entry)
{
    return FileKey(archive) + '\0' + os::NameFoldKey(entry);
}

}  // namespace

int OwnedThing::Owner() const
{
    // Walks from the latest touch back to the first that wins: if install 0 replaced an entry and
    // install 1 only added a second one beside it, the answer is 0.
    for (size_t i = touches.size(); i-- > 0;)
        if (touches[i].wins)
            return static_cast<int>(i);
    return -1;
}

std::vector<JournalWrite> WritesOf(const Journal& journal)
{
    if (!journal.writes.empty())
        return journal.writes;
    std::vector<JournalWrite> writes;
    for (size_t f = 0; f < journal.files.size(); ++f)
        if (journal.files[f].kind == PlannedFileKind::LooseFile)
            writes.push_back({f, RecordKind::Copy, {}, false});
    return writes;
}

InstallOwners::InstallOwners(const std::vector<Journal>& journals)
{
    // Touches index this filtered list, not the one passed in, so an index must be looked up
    // through Journals().
    for (const Journal& j : journals)
        if (CountsFor(j, HistoryQuestion::Owners))
            journals_.push_back(j);
    std::map<std::string, size_t> index;
    const auto thing = [&](const std::string& key, bool isEntry, const std::string& file,
                           const std::string& entry) -> OwnedThing& {
        // The size of things_ is the index a new thing will get; for a known key emplace changes
        // nothing and gives back the old index. The reference returned holds only until the next
        // thing is added.
        const auto [at, added] = index.emplace(key, things_.size());
        if (added)
            things_.push_back({isEntry, file, entry, {}});
        return things_[at->second];
    };
    for (size_t i = 0; i < journals_.size(); ++i) {
        const Journal& j = journals_[i];
        for (const JournalWrite& w : WritesOf(j)) {
            const std::string& file = j.files[w.file].relative;
            const bool isEntry = w.kind != RecordKind::Copy;
            OwnedThing& owned = isEntry ? thing(EntryKey(file, w.entry), true, file, w.entry)
                                        : thing(FileKey(file), false, file, {});
            // An add of a second entry leaves the one the game reads; an add
            // of the first of its name, a copy or a replace writes it, and a
            // delete or rename decides what the game finds there too.
            const bool wins = !(w.kind == RecordKind::Add && w.second);
            // Installs are taken in order, so an earlier touch by this one can only be the last.
            // The latest kind replaces the one before, but a win stays: a replace followed by an
            // added second entry gives kind Add, still winning.
            if (!owned.touches.empty() && owned.touches.back().install == i) {
                owned.touches.back().kind = w.kind;
                owned.touches.back().wins = owned.touches.back().wins || wins;
            } else {
                owned.touches.push_back({i, w.kind, wins});
            }
        }
    }
    // The map hands its pairs over in key order, which the binary searches in File and Entry rely
    // on.
    sortedKeys_.assign(index.begin(), index.end());
}

const OwnedThing* InstallOwners::File(const std::string& relative) const
{
    const std::string key = FileKey(relative);
    // Index 0 is the lowest possible, so the search lands on the key's own pair whatever index it
    // holds.
    const auto at = std::lower_bound(sortedKeys_.begin(), sortedKeys_.end(), std::make_pair(key, size_t{0}));
    if (at == sortedKeys_.end() || at->first != key)
        return nullptr;
    return &things_[at->second];
}

const OwnedThing* InstallOwners::Entry(const std::string& archive, const std::string& entry) const
{
    const std::string key = EntryKey(archive, entry);
    const auto at = std::lower_bound(sortedKeys_.begin(), sortedKeys_.end(), std::make_pair(key, size_t{0}));
    if (at == sortedKeys_.end() || at->first != key)
        return nullptr;
    return &things_[at->second];
}

std::vector<const OwnedThing*> InstallOwners::Conflicts() const
{
    std::vector<const OwnedThing*> conflicts;
    // Each install has one touch per thing, so two touches mean two installs, even where one of
    // them does not win.
    for (const OwnedThing& t : things_)
        if (t.touches.size() > 1)
            conflicts.push_back(&t);
    return conflicts;
}

void MarkOverrides(InstallPlan& plan, const InstallOwners& owners)
{
    for (PlannedRecord& r : plan.records) {
        // Cleared first, so that a record skipped below, or one with no owner, ends with 0 and not
        // with a mark from an earlier call.
        r.overridesInstall = 0;
        if (r.file == kNoFile || r.kind == RecordKind::None || r.stops)
            continue;
        const std::string& file = plan.files[r.file].relative;
        const OwnedThing* owned = nullptr;
        if (r.kind == RecordKind::Copy)
            owned = owners.File(file);
        else if (r.kind == RecordKind::Replace || r.kind == RecordKind::Delete || r.kind == RecordKind::Rename ||
                 r.addsSecond)
            // An entry of an archive that an install brought whole, as a
            // loose file, is that install's too.
            if (!(owned = owners.Entry(file, r.kind == RecordKind::Add ? r.name : r.entryName)))
                owned = owners.File(file);
        if (!owned)
            continue;
        const int owner = owned->Owner();
        // Two steps of indexing: the owner is a place in touches, and that touch's install is a
        // place in Journals(), whose number is what the plan records.
        if (owner >= 0)
            r.overridesInstall = owners.Journals()[owned->touches[static_cast<size_t>(owner)].install].number;
    }
}
