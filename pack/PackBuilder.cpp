/*
 * Turns checked manifest records and the loaded bytes of the entries into a PackWriter, choosing
 * for each entry between its raw and its compressed form. ScriptLinesOf is the one step from
 * records to script lines, shared by MakeInstallScript and AssemblePack, so both work from the
 * same lines.
 */
#include "pack/PackBuilder.h"

#include "packfile/InstallScript.h"

std::vector<ScriptLine> ScriptLinesOf(const std::vector<ManifestRecord>& records)
{
    // The manifest's checks keep both texts within 199 bytes.
    std::vector<ScriptLine> lines;
    lines.reserve(records.size());
    for (const ManifestRecord& r : records)
        lines.push_back({r.kind, r.name, r.target});
    return lines;
}

std::vector<uint8_t> MakeInstallScript(const std::vector<ManifestRecord>& records)
{
    return MakeInstallScript(ScriptLinesOf(records));
}

PackWriter AssemblePack(const std::string& path, const PackManifest& manifest,
                        const std::vector<PackEntrySource>& entries, RefPackLevel level,
                        std::vector<PackIssue>& diagnostics)
{
    PackWriter pack(path, ScriptLinesOf(manifest.records), manifest.identity);
    for (const PackEntrySource& source : entries) {
        std::vector<uint8_t> data = source.bytes;
        if (source.compress && !LooksLikeRefPack(data.data(), data.size())) {
            // An entry of exactly kRefPackMaxSize bytes is still compressed.
            if (data.size() > kRefPackMaxSize) {
                diagnostics.push_back({source.firstLine, false,
                                       "\"" + source.name + "\" is over 16 MB, more than RefPack can declare; "
                                       "it is stored uncompressed"});
            } else {
                std::vector<uint8_t> packed = RefPackCompress(data, RefPackHeaderForm::Short, level);
                // The test is strict: 1000 bytes that compress to 1000 or more stay raw, 999 or
                // fewer replace them.
                if (packed.size() < data.size())
                    data = std::move(packed);
            }
        }
        pack.Add(source.name, std::move(data));
    }
    return pack;
}
