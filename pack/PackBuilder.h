#pragma once
// Writing a pack from a checked manifest: "install.exec" first, raw, since
// the installer reads it as it is; then every entry in the order of its
// first line, RefPack-compressed where the manifest asks; last the pack's
// identity (PackIdentity.h), when the manifest gives one. The same manifest
// and sources always give the same bytes: nothing depends on time, the
// machine or the order of a folder listing.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/BigArchive.h"
#include "gameindex/RefPack.h"
#include "pack/PackManifest.h"

// The install script: one 402-byte record per manifest record, in order,
// each text field zero after its terminator.
std::vector<uint8_t> MakeInstallScript(const std::vector<ManifestRecord>& records);

// The pack as an archive to be written to `path`. An entry to compress is
// stored compressed only when RefPack makes it smaller and it fits RefPack's
// 24-bit size; a source already in RefPack form is taken as it is. Notes
// about that go to `diagnostics` as warnings.
BigArchive AssemblePack(const std::string& path, const PackManifest& manifest,
                        const std::vector<PackEntrySource>& entries, RefPackLevel level,
                        std::vector<PackIssue>& diagnostics);
