#pragma once
// What a check of the game's index and header files finds: the index
// against the one its archives give, record by record, and each numbered
// archive's header file against the archive. `fat verify` prints it; any
// other front end can ask the same.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "gameindex/FileIndex.h"
#include "os/FileError.h"

// At most this many differing records (or entries of a header file) are
// described; the rest are counted.
inline constexpr size_t kShownIndexDifferences = 5;

// One header file against its archive.
struct HeaderFileFindings {
    std::string path;
    std::string archive;
    std::vector<std::string> differences;  // ANSI lines; empty when it describes the archive
    std::optional<FileError> failure;      // the archive (or the header file) could not be read
};

// One thing wrong, with the file it is wrong in (ANSI text).
struct IndexProblem {
    std::string file;
    std::string cause;
    friend bool operator==(const IndexProblem&, const IndexProblem&) = default;
};

struct GameIndexFindings {
    std::string indexPath;
    bool indexPresent = false;
    // The records the archives give; nullopt when they, or the index, could
    // not be read (then `indexFailure` says why).
    std::optional<size_t> records;
    // How the index differs from the one the archives give, header first,
    // then record by record (ANSI lines); empty when it matches.
    std::vector<std::string> indexDifferences;
    // Reading the index or an archive failed; with `records` known, the
    // index could not be read as one.
    std::optional<FileError> indexFailure;
    std::vector<HeaderFileFindings> headerFiles;  // every numbered archive's that is there
    // The header files missing where another archive has its own: the game
    // reads the header files of all or of none, so one missing among them is
    // most likely lost. Only named: a game that had none gets one beside each
    // archive an install rewrites, and is no worse for the others.
    std::vector<std::string> missingHeaderFiles;

    bool IndexMatches() const { return indexPresent && !indexFailure && indexDifferences.empty(); }
    // Every problem above, once each, in that order (an archive that cannot
    // be read stops the index's check and its header file's: one problem).
    std::vector<IndexProblem> Problems() const;
};

// Checks the index and the header files of the game folder (ending in a
// backslash); the game is not changed. Every failure to read a file is a
// finding, never thrown.
GameIndexFindings VerifyGameIndex(const std::string& gameFolder);

// How the index `onDisk` at `indexPath` differs from the one the archives
// give, `rebuilt`. An index that cannot be read as one throws, naming it.
std::vector<std::string> IndexDifferences(const std::vector<uint8_t>& onDisk, const std::vector<uint8_t>& rebuilt,
                                          const std::string& indexPath);

// The index's archive table holds the game's 99 names.
bool IsStandardSlotTable(const ParsedFileIndex& index);

// "62 2C 02 00": bytes as the index's description shows them.
std::string HexText(const uint8_t* bytes, size_t count);
