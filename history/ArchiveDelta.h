#pragma once
// The kept copy of an archive an install rewrote, as only what the install
// changed: the old archive's header and directory as they were, the bytes of
// every entry it replaced, deleted or renamed, whatever non-zero bytes lay
// between entries, and the old archive's size and hash. With the archive as
// the install left it (the "base"), that is enough to make the old archive
// again byte for byte; the rebuilt bytes are checked against the old hash
// before they are used, so a base changed since gives a refusal, never a
// wrong archive.
//
// A delta file (numbers little-endian):
//
//   offset      width  field
//        0          8  magic "BPDELTA1"
//        8          D  the old archive's bytes 0 .. D: its fixed header and
//                      directory, verbatim
//    8 + D          K  the kept bytes: each "kept" piece's bytes, back to
//                      back, in piece order
//    8+D+K       24 P  the pieces, in the old archive's order, covering its
//                      bytes D .. old size back to back; each:
//                        4  kind: 0 zeros, 1 kept bytes, 2 from the base
//                        4  0
//                        8  length
//                        8  kind 2: where the bytes start in the base; else 0
//    end-128      128  footer:
//                        8  old size
//                       40  old hash (the journal's text, zero-padded)
//                        8  base size
//                       40  base hash (the same)
//                        8  D
//                        8  K
//                        8  P
//                        8  and last "BPDELEND", so that a delta cut short is
//                           told at once
//
// The file is 8 + D + K + 24 P + 128 bytes exactly; anything else is damage.
// Pieces are few: an entry the install left as it was lies in the base as
// one run, and runs that follow each other in both files are one piece.
//
// API:
//   ArchiveDeltaName(backup)           "old\3" -> "old\3.delta"
//   IsArchiveDeltaName(backup)         whether a kept copy is kept so
//   WriteArchiveDelta(old, base, baseHash, delta)
//                                      the delta of `old` over `base`, flushed;
//                                      returns the old archive's hash
//   WriteIndexDelta(old, base, baseHash, delta)
//                                      the same for the game's index
//   ReadArchiveDelta(path)             the footer and pieces, every field
//                                      checked (FormatError naming the file)
//   RebuildArchive(base, delta, out)   the old archive into `out`, put in
//                                      place only once its hash is the old
//                                      one (FileError otherwise; `out` as
//                                      it was)

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kArchiveDeltaMagic[8] = {'B', 'P', 'D', 'E', 'L', 'T', 'A', '1'};
inline constexpr char kArchiveDeltaEndMagic[8] = {'B', 'P', 'D', 'E', 'L', 'E', 'N', 'D'};
inline constexpr uint64_t kArchiveDeltaPieceSize = 24;
inline constexpr uint64_t kArchiveDeltaHashField = 40;
inline constexpr uint64_t kArchiveDeltaFooterSize = 8 + kArchiveDeltaHashField + 8 + kArchiveDeltaHashField + 8 * 4;

// The ending of a kept copy's name that says it is a delta.
inline constexpr char kArchiveDeltaSuffix[] = ".delta";

std::string ArchiveDeltaName(const std::string& backup);
bool IsArchiveDeltaName(const std::string& backup);

struct ArchiveDeltaPiece {
    enum class Kind : uint32_t { Zeros = 0, Kept = 1, FromBase = 2 };
    Kind kind = Kind::Zeros;
    uint64_t length = 0;
    uint64_t baseOffset = 0;  // FromBase only
};

struct ArchiveDelta {
    uint64_t oldSize = 0;
    std::string oldHash;
    uint64_t baseSize = 0;
    std::string baseHash;
    uint64_t headerLength = 0;  // D
    uint64_t keptLength = 0;    // K
    std::vector<ArchiveDeltaPiece> pieces;
};

// Writes the delta that gives the archive `oldArchive` back from the archive
// `baseArchive` (whose content hash is `baseHash`) to `deltaPath`, flushed
// and in place when this returns. Both archives are read, neither changed.
// Every entry of the old archive found in the base under the same name, of
// the same size, is compared there byte for byte; what matches is not kept.
// Memory: the two directories and two copy buffers. Returns the old
// archive's content hash (HashFile's text). Throws FileError, FormatError.
std::string WriteArchiveDelta(const std::string& oldArchive, const std::string& baseArchive,
                              const std::string& baseHash, const std::string& deltaPath);

// The same for the game's index (gameindex/FileIndex.h): its header kept
// verbatim, and of its records each one the base holds too, wherever it lies
// there, taken from the base; the others kept. An install changes the
// records of the archives it rewrites and moves the rest: what is kept is
// in proportion to what it changed, not to the index.
std::string WriteIndexDelta(const std::string& oldIndex, const std::string& baseIndex, const std::string& baseHash,
                            const std::string& deltaPath);

// Reads and checks the delta at `path`: the magic at both ends, the sizes
// adding up to the file's, the pieces covering the old archive exactly and
// lying inside the base. Throws FormatError naming the file and the fault.
ArchiveDelta ReadArchiveDelta(const std::string& path);

// The archive the delta at `deltaPath` was made from, rebuilt out of
// `baseArchive` into `outPath` (a ReplacementFile: put in place only when
// whole and right). Streams the base once in the old archive's order.
// Refuses with FormatError, `outPath` as it was: a damaged delta (naming
// it), a base of another size than the delta was made over, and rebuilt
// bytes whose hash is not the old archive's (naming the base: it changed
// since the delta was made). A FileError of another kind is the disk's.
void RebuildArchive(const std::string& baseArchive, const std::string& deltaPath, const std::string& outPath);
