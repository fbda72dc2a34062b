// ParseFileIndex on any bytes (the game's own index, read by the checks):
// refused with a FormatError, or taken apart with exactly the records its
// length holds, each one the same 20 bytes when stored again.
#include <cstring>

#include "FuzzSupport.h"
#include "gameindex/FileIndex.h"
#include "os/FileError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        const ParsedFileIndex index = ParseFileIndex(bytes, "fifa.fat");
        FUZZ_CHECK(index.records.size() == index.declaredCount);
        FUZZ_CHECK(size == kIndexEmptySize + kIndexRecordSize * index.records.size());
        FUZZ_CHECK(index.slotNames.size() == kIndexSlotCount);
        for (size_t k = 0; k < index.records.size(); ++k) {
            uint8_t stored[kIndexRecordSize];
            StoreIndexRecord(index.records[k], stored);
            const IndexRecord again = LoadIndexRecord(stored);
            FUZZ_CHECK(again == index.records[k]);
        }
    } catch (const FormatError&) {
    }
    return 0;
}
