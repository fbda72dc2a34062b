#pragma once
// How an archive finds an entry by name, for every kind of archive: the
// first entry in list order whose name matches, ignoring case the system's
// way (os/NameCompare.h).

#include <cstddef>
#include <cstdint>
#include <string>

#include "os/NameCompare.h"

// The index of the first of `entries` (anything with a `name`) whose name
// matches `name`; -1 when none does.
template <typename Entries>
int32_t FindEntryNamed(const Entries& entries, const std::string& name)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (os::NamesEqualNoCase(entries[i].name, name))
            return static_cast<int32_t>(i);
    return -1;
}
