#pragma once
// Putting one staged file in place of a game file so that it can always be
// undone: the old file first gets a second name among the kept copies (a
// hard link; where the disk has none, it moves there: never a copy), then
// the new one takes its place in one rename. Each step is on disk before the
// next, so that recovery always finds every file in one of its two places.
// SwapTransaction (history/SwapTransaction.h) swaps every file so.

#include <string>

// How far a file's swap went: what putting it back must undo.
enum class SwapProgress { Untouched, Linked, Moved, InPlace };

// `target` gets the file `staged`; the old file, when `existed`, stays as
// `backup`. An empty `staged` takes the file away (it moves to `backup`).
// `progress` follows each step; a FileError leaves it at the last done.
// A non-empty `arrivesAs` (another spelling of `target`) is the name the
// new file comes in under: a rename over a file keeps the letters of the
// name it has where names match without case, so then the old file
// leaves first (moved, never linked) and the new one arrives after.
void SwapFileIn(const std::string& target, bool existed, const std::string& backup, const std::string& staged,
                SwapProgress& progress, const std::string& arrivesAs = std::string());

// Undoes what SwapFileIn did to `target` so far (with the same
// `arrivesAs`); `progress` is Untouched once it is back.
void PutFileBack(const std::string& target, bool existed, const std::string& backup, SwapProgress& progress,
                 const std::string& arrivesAs = std::string());
