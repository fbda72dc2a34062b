#pragma once
// The pack manager's list: one row per recorded install, in install order,
// from the game's install history as `bigpatch history` reads it (entered
// through history/GameEntry.h: the lock, then the recovery; then
// InstallHistory's installs and their restore data). Each cell as the list
// shows it, UTF-16, and what its column sorts by.

#include <cstdint>
#include <string>
#include <vector>

#include "history/BackupStore.h"
#include "history/InstallHistory.h"

enum InstallColumn {
    kColumnNumber,
    kColumnName,
    kColumnVersion,
    kColumnAuthor,
    kColumnKind,
    kColumnDate,
    kColumnState,
    kColumnWrote,
    kColumnRestoreData,
    kColumnCount
};

// The column headings, in column order.
const wchar_t* InstallColumnHeading(int column);

struct InstallRow {
    Journal journal;
    std::wstring cells[kColumnCount];
    uint64_t restoreBytes = 0;
    size_t filesWritten = 0;    // loose files
    size_t entriesWritten = 0;  // archive entries added, replaced, deleted or renamed
};

// One row per install of `history`, in its order.
std::vector<InstallRow> InstallRowsOf(const InstallHistory& history);

// Orders `rows` by `column`, ties by number; descending when asked.
void SortInstallRows(std::vector<InstallRow>& rows, int column, bool descending);

// "1.20 MB": a byte count as people read it, as the tool and the installer
// say it (install/SizeText.h).
std::wstring ByteCountText(uint64_t bytes);

// Text as UTF-16 for a window: UTF-8 (a pack's name, the manager's own
// texts), or program text (paths and the core's texts: ANSI with runs of
// host text, os/PathText.h).
std::wstring WideText(const std::string& utf8);
std::wstring WideProgramText(const std::string& programText);
std::string Utf8Text(const std::wstring& wide);
