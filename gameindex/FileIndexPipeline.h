#pragma once
// The streamed entry pass of the index rebuild (IndexReadMode::Streamed):
// the records of every archive's entries, in archive order and each archive
// in directory order, with the warnings of their RefPack streams.
//
// One thread at a time reads ahead: the archives in turn, each directory,
// then the entries' bytes in large reads (each RefPack entry whole, two
// bytes of each plain one; a small entry is read whole with its neighbours
// rather than asked for on its own). What is read waits in a window of
// bounded size for the threads that walk the RefPack streams' commands (the
// decoder's size and warning without its output); one thread at a time
// writes the records and warnings of the walked entries in order. Every
// thread takes whichever of the three jobs is ready, so one thread alone
// does them all in turn, and the output is the same on any number.
//
// Memory: the window (kPipelineWindowBytes), or for an entry larger than
// the window the window and that entry; and the directories and records of
// at most two archives (the one being written and the next one read).
//
// Failures come out where reading one entry after another would meet them:
// after the records and warnings of every entry before, an archive that
// cannot be opened or whose directory is damaged, and a read that fails (a
// large read that fails is done again entry by entry, so that the failure
// is that of the first entry whose bytes cannot be read, in its words).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/BigDirectory.h"

// The bytes of one large read (or of one entry larger than that), and of
// the window of read-ahead that the reads fill in turn.
inline constexpr size_t kPipelineReadBytes = size_t{256} << 10;
inline constexpr size_t kPipelineWindowBytes = size_t{8} << 20;
// Entries up to this size are read whole with their neighbours; a larger
// one has its first two bytes read first, and the rest only for RefPack.
inline constexpr size_t kPipelineSmallEntryBytes = size_t{16} << 10;

// One archive open for the entry pass.
class IndexedArchive {
public:
    virtual ~IndexedArchive() = default;
    // Every entry lies inside the archive.
    virtual const BigDirectory& Directory() const = 0;
    // Reads exactly `count` bytes at `offset`, or throws.
    virtual void ReadAt(uint64_t offset, void* buffer, size_t count) const = 0;
};

struct ArchiveToIndex {
    uint8_t number = 0;  // in the records
    // Opens the archive and reads its directory, or throws the failure
    // that the rebuild reports for it.
    std::function<std::unique_ptr<IndexedArchive>()> open;
};

// Writes the records (20 bytes each, one call per record) through `write`,
// on `threads` threads (this one among them); the warnings go to standard
// output. Rethrows the first failure, in order, after the output of what
// came before it.
void WriteIndexEntries(const std::vector<ArchiveToIndex>& archives, unsigned threads,
                       const std::function<void(const uint8_t*, size_t)>& write);
