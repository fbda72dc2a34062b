/*
 * Gathers the pack in memory as named byte blocks. The manifest's records become script lines,
 * which another overload of MakeInstallScript turns into bytes; each block then goes through
 * MakeEntry into the archive, and the order of the AddEntry calls sets the order of the entries.
 */
#include "pack/PackBuilder.h"

#include <cstring>

#include "install/InstallScript.h"

std::vector<uint8_t> MakeInstallScript(const std::vector<ManifestRecord>& records)
{
    // The manifest's checks keep both texts within 199 bytes.
    std::vector<ScriptLine> lines;
    lines.reserve(records.size());
    for (const ManifestRecord& r : records)
        lines.push_back({r.kind, r.name, r.target});
    return MakeInstallScript(lines);
}

namespace {

BigEntry MakeEntry(const std::string& name, std::vector<uint8_t> data)
{
    BigEntry entry;
    entry.name = name;
    // Read before the move below, which takes the bytes out of data.
    entry.size = static_cast<uint32_t>(data.size());
    entry.data = std::move(data);
    return entry;
}

}  // namespace

BigArchive AssemblePack(const std::string& path, const PackManifest& manifest,
                        const std::vector<PackEntrySource>& entries, RefPackLevel level,
                        std::vector<PackIssue>& diagnostics)
{
    BigArchive pack(path);
    pack.AddEntry(MakeEntry(kInstallScriptName, MakeInstallScript(manifest.records)));
    for (const PackEntrySource& source : entries) {
        std::vector<uint8_t> data = source.bytes;
        if (source.compress && !LooksLikeRefPack(data.data(), data.size())) {
            // Tested before compressing, since the header could not state the size; the entry
            // still goes in, raw, with a warning at its first line.
            if (data.size() > kRefPackMaxSize) {
                diagnostics.push_back({source.firstLine, false,
                                       "\"" + source.name + "\" is over 16 MB, more than RefPack can declare; "
                                       "it is stored uncompressed"});
            } else {
                std::vector<uint8_t> packed = RefPackCompress(data, RefPackHeaderForm::Short, level);
                // Only a real gain counts: 100 bytes that pack to 100 or more stay raw.
                if (packed.size() < data.size())
                    data = std::move(packed);
            }
        }
        pack.AddEntry(MakeEntry(source.name, std::move(data)));
    }
    // Last, so that a pack without one is laid out as before.
    if (!manifest.identity.Empty())
        pack.AddEntry(MakeEntry(kPackIdentityEntryName, PackIdentityBytes(manifest.identity)));
    return pack;
}
