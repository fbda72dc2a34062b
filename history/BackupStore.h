#pragma once
// The installs recorded in a game folder: listed, written, measured.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/Journal.h"

// The installs recorded in the game folder, oldest first: every folder
// named by a number from 1 to kLargestInstallNumber, in digits alone, in the
// order of their numbers. A folder whose journal is missing or unreadable (an
// install that died before writing it) is listed with number only and state
// Staging.
std::vector<Journal> ListJournals(const std::string& gameFolder);

// Writes the journal in one step into its install's folder. Refuses a
// number past kLargestInstallNumber, which no later run would find.
void WriteJournal(const std::string& gameFolder, const Journal& journal);

// Whether the journal of install `number` in the game folder says done.
bool RecordedAsDone(const std::string& gameFolder, int number);
