#pragma once
// The game's file index "data\fifa.fat": one record per entry of the
// numbered data archives zdata_01.big .. zdata_18.big, so that the game can
// find an entry by its name's key. Every number is little-endian.
//
//   offset        width   field
//        0            4   "BFAT"
//        4            4   62 2C 02 00, the same in every index
//        8            4   99, the number of archive slots
//       12         1584   99 slots of 16 bytes: "zdata_NN.big" + 4 zero bytes, NN = 00..98
//     1596            4   FF FF FF FF, end of the table
//     1600            4   20, the size of one record
//     1604            4   N, the number of records
//     1608       20 x N   records (IndexRecord), archive by archive, each in directory order
//  1608+20N           4   FF FF FF FF, end marker
//
// A record:
//   offset  width  field
//        0      4  name hash of the entry's name (MakeEntryKey)
//        4      1  key byte, then 3 zero bytes
//        8      4  entry index: position in its archive's directory
//       12      4  size: stored size, or the declared size of a RefPack entry
//                  (73552 for a RefPack entry whose name starts "player____model60__")
//       16      1  archive number 1..18
//       17      1  1 when the entry is RefPack-compressed, else 0
//       18      2  zero

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gameindex/EntryKey.h"

struct IndexRecord {
    EntryKey key;
    uint32_t entryIndex = 0;
    uint32_t size = 0;
    uint8_t archiveNumber = 0;
    bool compressed = false;

    friend bool operator==(const IndexRecord& a, const IndexRecord& b)
    {
        return a.key.nameHash == b.key.nameHash && a.key.keyByte == b.key.keyByte &&
               a.entryIndex == b.entryIndex && a.size == b.size && a.archiveNumber == b.archiveNumber &&
               a.compressed == b.compressed;
    }
};

inline constexpr size_t kIndexRecordSize = 20;
inline constexpr size_t kIndexSlotCount = 99;
inline constexpr size_t kIndexSlotSize = 16;
inline constexpr size_t kIndexHeaderSize = 1608;  // up to and including N
inline constexpr size_t kIndexEmptySize = kIndexHeaderSize + 4;
inline constexpr int kFirstIndexedArchive = 1;
inline constexpr int kLastIndexedArchive = 18;
// Model files of this prefix are kept at a fixed size in the game's index,
// whatever their stream declares.
inline constexpr char kFixedSizeModelPrefix[] = "player____model60__";
inline constexpr uint32_t kFixedSizeModelSize = 73552;

// Where the index and the archives it covers lie under the game folder.
inline constexpr char kDataFolderName[] = "data\\";
inline constexpr char kIndexFileName[] = "fifa.fat";
// The game folder (empty or ending in a backslash) + "data\" (+ "fifa.fat").
inline std::string DataFolderOf(const std::string& gameFolder) { return gameFolder + kDataFolderName; }
inline std::string IndexPathOf(const std::string& gameFolder) { return DataFolderOf(gameFolder) + kIndexFileName; }

// "zdata_" + the number as two digits + ".big", the archive's name in its slot.
std::string IndexedArchiveName(int number);
// The data folder (ending in a backslash) + the archive's name.
std::string IndexedArchivePath(const std::string& dataFolder, int number);

void StoreIndexRecord(const IndexRecord& record, uint8_t* out);  // writes 20 bytes
IndexRecord LoadIndexRecord(const uint8_t* in);                  // reads 20 bytes

// The record of one archive entry. `bytes` holds the entry's first
// `available` bytes: at least its first two, and all of it when it is
// RefPack-compressed, whose declared size is learnt by decompressing it (so
// its length warning, if any, is written).
IndexRecord MakeIndexRecord(const std::string& name, uint32_t storedSize, const uint8_t* bytes,
                            size_t available, uint32_t entryIndex, uint8_t archiveNumber);

// How the entry pass reads an archive. Both give the same index, the same
// warnings and the same failures.
enum class IndexReadMode {
    WholeArchive,  // each archive opened whole with BigArchive::Open
    // The directory, then two bytes of each entry and only the RefPack
    // entries whole, read ahead in large reads while other threads walk the
    // streams' commands instead of decoding them (FileIndexPipeline.h).
    // The records and warnings still go out in directory order; a read
    // error comes after the records and warnings of the entries before it.
    Streamed,
};

// How far a build has come: records written of all the headers count.
// Called on the caller's thread, between archives: after each one, or in
// the streamed read once half the records are written and at the end.
using IndexProgress = std::function<void(uint64_t written, uint64_t total)>;

// The whole index for the archives in `dataFolder` (which ends in a
// backslash), in memory. Throws FileError (FormatError for a damaged
// archive) naming the archive and what is wrong with it. The streamed read
// runs on `threads` threads, 0 for one per processor; the index, the
// warnings and the failures are the same on any number.
std::vector<uint8_t> BuildFileIndex(const std::string& dataFolder,
                                    IndexReadMode mode = IndexReadMode::Streamed, unsigned threads = 0,
                                    const IndexProgress& progress = {});
// Each archive's index records as a build read them, by the path of the
// file they came from, so that later builds over the same files read only
// the archives that are new to it (a restore builds the index of every
// install it makes again, each changing a few archives). The files must
// not change while it is in use; an archive's RefPack length warnings are
// written only when it is read.
class IndexRecordCache {
public:
    const std::vector<uint8_t>* Find(const std::string& path) const;
    void Keep(const std::string& path, std::vector<uint8_t> records);

private:
    std::map<std::string, std::vector<uint8_t>> records_;
};

// The same over archives lying elsewhere: `archivePath(number)` is where
// zdata_NN.big is read from, or empty when the game has none. With a cache
// (streamed reading only), archives it holds are not read again.
std::vector<uint8_t> BuildFileIndexOf(const std::function<std::string(int number)>& archivePath,
                                      IndexReadMode mode = IndexReadMode::Streamed,
                                      IndexRecordCache* cache = nullptr, unsigned threads = 0,
                                      const IndexProgress& progress = {});

// Writes the index to `indexPath` (the streamed read, one thread per
// processor): under a temporary name beside it, put in
// place only once complete. On any failure the previous index stays as it
// was, the temporary is removed, and the FileError passes to the caller.
void RebuildFileIndex(std::string indexPath, std::string dataFolder);

// An index file taken apart, for showing and comparing.
struct ParsedFileIndex {
    uint8_t fixedBytes[4] = {};
    uint32_t slotCount = 0;
    std::vector<std::string> slotNames;
    uint32_t recordSize = 0;
    uint32_t declaredCount = 0;  // N
    std::vector<IndexRecord> records;
};

// Throws FormatError(path, what is wrong) for bytes that are not a whole
// index: wrong magic, a table or record size other than the game's, missing
// markers, or a length that does not match N.
ParsedFileIndex ParseFileIndex(const std::vector<uint8_t>& bytes, const std::string& path);
