#pragma once
// A pack from a checked manifest: its script, then every entry in the order
// of its first line, RefPack-compressed where the manifest asks, then its
// identity, laid out by the one pack writer (packfile/PackWriter.h). The
// same manifest and sources always give the same bytes: nothing depends on
// time, the machine or the order of a folder listing.

#include <cstdint>
#include <string>
#include <vector>

#include "packfile/PackWriter.h"
#include "gameindex/RefPack.h"
#include "pack/PackManifest.h"

// The script's lines of the manifest's records, in order.
std::vector<ScriptLine> ScriptLinesOf(const std::vector<ManifestRecord>& records);

// The install script: one 402-byte record per manifest record, in order,
// each text field zero after its terminator.
std::vector<uint8_t> MakeInstallScript(const std::vector<ManifestRecord>& records);

// The pack to be written to `path` (packfile/PackWriter.h lays it out). An
// entry to compress is stored compressed only when RefPack makes it smaller
// and it fits RefPack's 24-bit size; a source already in RefPack form is
// taken as it is. Notes about that go to `diagnostics` as warnings.
PackWriter AssemblePack(const std::string& path, const PackManifest& manifest,
                        const std::vector<PackEntrySource>& entries, RefPackLevel level,
                        std::vector<PackIssue>& diagnostics);
