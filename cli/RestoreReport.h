#pragma once
// What restore N and disable N say when they take an install out, or
// cannot: one set of words for both commands.

#include <string>
#include <vector>

#include "history/InstallRestore.h"

namespace cli {

// An install number as typed: digits alone ("2", "0002"); 0 for anything else.
int InstallNumberTyped(const std::string& text);

// "its kept copy PATH is missing"
std::string KeptCopy(const UnrestorableFile& file);

// "N is no finished install recorded in GAME\bigpatch-backup; the recorded
// installs are 1, 2": said on stderr; returns the usage exit status. With
// `command`, as that command's usage mistake ("bigpatch: disable: ...").
int NotRecorded(const std::string& game, const std::string& numberText, const std::vector<int>& recorded,
                const std::string& command = {});

// Why install N cannot be taken out: each file changed since, each kept copy
// that cannot give its file back, the later install that cannot be made
// again. On stderr.
void PrintTakingOutRefused(const RestoreResult& result);

}  // namespace cli
