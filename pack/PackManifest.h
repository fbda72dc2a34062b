#pragma once
// The pack manifest: the plain text file a pack author writes by hand, from
// which `bigpatch pack build` makes "files.data". Each record line becomes
// one 402-byte install record, in the order of the lines.
//
// The text is UTF-8 (a leading byte order mark is skipped); names and
// targets are converted to the ANSI code page the installer works in.
//
//   line                                   meaning
//   (blank)                                nothing
//   # words                                a comment; also after the fields of a line
//   compress all                           RefPack-compress every entry that goes into
//                                          an archive (not loose files), unless its
//                                          line says raw; anywhere in the file
//   copy    NAME TARGET SOURCE [FLAG]      loose file: the game folder + TARGET + NAME;
//                                          TARGET is a folder ending in a backslash
//                                          (docs\) or "" for the game folder itself
//   add     NAME TARGET SOURCE [FLAG]      a new entry NAME in the archive TARGET
//                                          (a path under the game folder,
//                                          data\zdata_02.big)
//   replace NAME TARGET SOURCE [FLAG]      new bytes for the archive TARGET's entry NAME
//   name    TEXT                           the pack's name, version and author
//   version TEXT                           (each at most once; UTF-8, up to 200 bytes),
//   author  TEXT                           which installs record and history shows
//
//   NAME    the pack entry's name: the loose file's name, or the name inside the
//           archive (sceneassets\banner\x.fsh); backslashes as the game writes them
//   SOURCE  the file holding the bytes, relative to the manifest's folder
//           (either separator)
//   FLAG    compress (add and replace only) or raw (exempt from "compress all");
//           and for a texture (a NAME ending in .fsh) whose SOURCE is a PNG or a
//           folder of NNN_TAG.png, format=F: the pixel format pack build makes
//           it in (PackPictures.h). At most one of each.
//
// Fields are separated by blanks or tabs. A field holding blanks or starting
// with # is written in double quotes ("my file.txt"); "" is an empty field.
// A field cannot hold a double quote (no Windows file name does). Keywords
// are lower case.
//
// Several lines may name one entry (ignoring letter case, as the installer
// looks names up); they must then have the same bytes, since the pack holds
// each name once. The entry keeps the spelling of its first line.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "packfile/InstallScript.h"
#include "packfile/PackIdentity.h"
#include "pack/PackIssue.h"

// A line's own word about compression.
enum class PackCompression { Default, Compress, Raw };

struct ManifestRecord {
    int line = 0;
    RecordKind kind = RecordKind::Copy;  // never None
    std::string name;    // ANSI
    std::string target;  // ANSI
    std::string source;  // as written (UTF-8, the host's text), relative to the manifest's folder
    PackCompression compression = PackCompression::Default;
    std::string textureFormat;  // format=F: a pixel format's name; empty when not given
};

struct PackManifest {
    std::vector<ManifestRecord> records;
    bool compressAll = false;
    PackIdentity identity;  // from the name, version and author lines
    std::vector<PackIssue> diagnostics;  // each on its line, or on none (line 0)

    bool HasErrors() const;
};

// Reads the lines and checks every field on its own: kinds, quoting, the
// 199-byte limit and the code page of names and targets, targets that leave
// the game folder. Never throws for bad text; every fault is a diagnostic.
PackManifest ParsePackManifest(std::string_view text);

// One pack entry made from the manifest, in the order of first appearance.
struct PackEntrySource {
    std::string name;            // spelled as on its first line
    std::vector<uint8_t> bytes;  // the source file's bytes
    bool compress = false;       // RefPack-compress it in the pack
    int firstLine = 0;
};

// Reads a source (as written, relative to the manifest's folder); throws
// FileError when it cannot.
using PackSourceReader = std::function<std::vector<uint8_t>(const std::string& source)>;

// Reads every record's source and joins records of one name into one entry.
// Errors (added to manifest.diagnostics): a source that cannot be read, two
// sources of different bytes for one name, contradicting compression words
// for one entry, an empty manifest.
std::vector<PackEntrySource> GatherPackEntries(PackManifest& manifest, const PackSourceReader& read);
