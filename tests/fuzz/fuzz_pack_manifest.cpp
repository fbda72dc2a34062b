// The pack manifest parser on any text. It never throws; a manifest it
// passes without errors holds only records whose fields fit an install
// record and whose files stay inside the game folder, and its install script
// reads back as exactly those records. Gathering the entries (sources read
// through a stand-in that fails for names starting "missing") never throws
// either, and a gathered manifest without errors names each entry once.
#include "FuzzSupport.h"
#include "packfile/InstallScript.h"
#include "pack/PackBuilder.h"
#include "pack/PackManifest.h"
#include "install/PathSafety.h"
#include "os/FileError.h"
#include "os/NameCompare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::GuardedBuffer text(data, size);
    PackManifest manifest = ParsePackManifest(
        std::string_view(reinterpret_cast<const char*>(text.Data()), text.Size()));

    size_t lines = 1;
    for (size_t k = 0; k < size; ++k)
        lines += data[k] == '\n';
    for (const PackIssue& diagnostic : manifest.diagnostics)
        FUZZ_CHECK(diagnostic.line >= 0 && static_cast<size_t>(diagnostic.line) <= lines);
    for (const ManifestRecord& record : manifest.records) {
        FUZZ_CHECK(record.line >= 1 && static_cast<size_t>(record.line) <= lines);
        FUZZ_CHECK(!record.name.empty() && record.name.size() <= 199 && record.target.size() <= 199);
        FUZZ_CHECK(!record.source.empty());
        if (record.kind == RecordKind::Copy)
            FUZZ_CHECK(!LeavesGameFolder(record.target + record.name));
        else
            FUZZ_CHECK(!record.target.empty() && !LeavesGameFolder(record.target));
    }

    if (!manifest.HasErrors()) {
        const std::vector<uint8_t> script = MakeInstallScript(manifest.records);
        InstallRecordList loaded;
        LoadInstallScript(script.data(), script.size(), loaded);
        FUZZ_CHECK(script.size() == manifest.records.size() * kInstallRecordSize);
        FUZZ_CHECK(loaded.size() == manifest.records.size());
        for (size_t k = 0; k < loaded.size(); ++k) {
            FUZZ_CHECK(RecordName(*loaded[k]) == manifest.records[k].name);
            FUZZ_CHECK(RecordTarget(*loaded[k]) == manifest.records[k].target);
            FUZZ_CHECK((loaded[k]->intoArchive != 0) == (manifest.records[k].kind != RecordKind::Copy));
        }
    }

    const std::vector<PackEntrySource> entries =
        GatherPackEntries(manifest, [](const std::string& source) -> std::vector<uint8_t> {
            if (source.rfind("missing", 0) == 0)
                throw FileError(source, "not found", FileErrorKind::NotFound);
            return std::vector<uint8_t>(source.begin(), source.end());
        });
    if (!manifest.HasErrors())
        for (size_t a = 0; a < entries.size(); ++a)
            for (size_t b = a + 1; b < entries.size(); ++b)
                FUZZ_CHECK(!os::NamesEqualNoCase(entries[a].name, entries[b].name));
    return 0;
}
