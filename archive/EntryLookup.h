#pragma once
// How an archive finds an entry by name, for every kind of archive: the
// first entry in list order whose name matches, ignoring case the system's
// way (os/NameCompare.h).
//
// A script of thousands of replaces into an archive of hundreds of
// thousands of entries looks a name up for each record, so the lookup goes
// through a hash of the folded name instead of walking the list.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "os/NameCompare.h"

// The index of the first of `entries` (anything with a `name`) whose name
// matches `name`; -1 when none does. The reference walk the index is held to.
template <typename Entries>
int32_t FindEntryNamed(const Entries& entries, const std::string& name)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (os::NamesEqualNoCase(entries[i].name, name))
            return static_cast<int32_t>(i);
    return -1;
}

// The first entry of each folded name, built on the first lookup and kept
// up to date by the archive: an append is added, anything else that may
// rename or reorder entries makes it build anew at the next lookup.
class EntryNameIndex {
public:
    template <typename Entries>
    int32_t Find(const Entries& entries, const std::string& name) const
    {
        // Short lists, and systems whose comparison the key does not model,
        // are walked.
        if (entries.size() < kSmallestIndexed || !os::NameKeysMatchComparison())
            return FindEntryNamed(entries, name);
        if (!built_) {
            first_.clear();
            first_.reserve(entries.size());
            for (size_t i = 0; i < entries.size(); ++i)
                first_.emplace(os::NameFoldKey(entries[i].name), static_cast<int32_t>(i));
            built_ = true;
        }
        const auto found = first_.find(os::NameFoldKey(name));
        return found == first_.end() ? -1 : found->second;
    }

    // Entry `index` was appended with this name.
    void Appended(const std::string& name, size_t index)
    {
        if (built_)
            first_.emplace(os::NameFoldKey(name), static_cast<int32_t>(index));
    }

    void Invalidate()
    {
        built_ = false;
        first_.clear();
    }

private:
    static constexpr size_t kSmallestIndexed = 32;
    mutable bool built_ = false;
    mutable std::unordered_map<std::string, int32_t> first_;
};
