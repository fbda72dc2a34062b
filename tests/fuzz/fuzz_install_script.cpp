// LoadInstallScript on any bytes: one record per whole 402 bytes, each a
// faithful copy, and its texts never read past their fields.
#include <cstring>

#include "FuzzSupport.h"
#include "packfile/InstallScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::GuardedBuffer script(data, size);
    InstallRecordList records;
    // A record already in the list stays; the script's records follow it.
    records.push_back(std::make_unique<InstallRecord>());
    std::memset(records.back().get(), 0, sizeof(InstallRecord));
    LoadInstallScript(script.Data(), script.Size(), records);

    FUZZ_CHECK(records.size() == 1 + size / kInstallRecordSize);
    for (size_t k = 1; k < records.size(); ++k) {
        const InstallRecord& record = *records[k];
        const uint8_t* source = data + (k - 1) * kInstallRecordSize;
        FUZZ_CHECK(std::memcmp(&record, source, kInstallRecordSize) == 0);
        const std::string name = RecordName(record);
        const std::string target = RecordTarget(record);
        FUZZ_CHECK(name.size() <= sizeof record.name && target.size() <= sizeof record.target);
        FUZZ_CHECK(name.find('\0') == std::string::npos && target.find('\0') == std::string::npos);
        FUZZ_CHECK(std::memcmp(name.data(), record.name, name.size()) == 0);

        // Setting a field from its own text gives the same text back when it fits.
        InstallRecord copy = record;
        const bool fits = SetRecordText(copy.name, name);
        FUZZ_CHECK(fits == (name.size() <= 199));
        if (fits)
            FUZZ_CHECK(RecordName(copy) == name);
    }
    return 0;
}
