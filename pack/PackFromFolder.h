#pragma once
// A modder's folder as a pack: which of its files change an entry of the
// game, which are new, which are loose files of the game, and which are the
// same as the game's. The folder is laid out as `big extract` writes
// entries (an entry's backslashes as folders) or as loose files under the
// game folder; the answer is a draft of the manifest that makes the pack.
//
// What the game holds is read from its numbered data archives (their
// directories, and an entry's bytes only where a file of the folder has its
// name and size) and from its folder; nothing is written.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "packfile/InstallScript.h"

// One file of the modder's folder.
struct FolderFile {
    std::string name;    // relative to the folder, backslashes, ANSI (the entry's or loose file's name)
    std::string path;    // to read it by, as the file layer takes paths
    std::string source;  // as the manifest names it: relative to the manifest's folder, host text
    std::string shown;   // relative to the folder, as the host spells it ("/"), for messages
    uint64_t size = 0;
};

struct DraftLine {
    RecordKind kind = RecordKind::Copy;  // Copy, Add or Replace
    std::string name;    // ANSI: the entry's name, or the loose file's name in its folder
    std::string target;  // ANSI: the archive, or the loose file's folder ("" or ending in a backslash)
    std::string source;  // host text
    bool compress = false;
    std::string comment = {};  // ANSI; empty for none
    bool fromPictures = false;  // the source is a PNG, or a folder of NNN_TAG.png, of a texture
};

// A name no archive of the game holds, with the game's names nearest to it.
struct UnresolvedName {
    std::string name;  // ANSI
    std::string shown;  // as the folder spells it
};

// A file left out of the draft for what it is, not for its bytes.
struct SkippedFile {
    std::string shown;  // as the folder spells it
    std::string why;
};

struct PackDraft {
    std::vector<DraftLine> lines;  // copies first, then each archive's records together, in archive order
    size_t same = 0;               // files with the bytes the game has there: left out
    std::vector<UnresolvedName> unresolved;
    std::vector<SkippedFile> skipped;
    // Every entry name the game's archives hold, for the nearest names of
    // an unresolved one.
    std::vector<std::string> gameNames;

    size_t Count(RecordKind kind) const;
    size_t Pictures() const;  // the lines made from PNGs
};

// The draft for `files` against the game at `gameFolder` (ending in a
// separator). `addTo`, when not empty, is the archive (relative to the game
// folder) that takes every name no archive holds. The archive of a name
// several hold is the one whose record the game's index finds first: the
// lowest-numbered (the index lists the archives in order, and a lookup
// stops at the first record of a key); the others are named in the line's
// comment. An entry the game stores RefPack-compressed is replaced
// compressed, unless the file is a RefPack stream itself. A name no
// archive holds is a loose file when the game has a file there or the
// folder it goes in (the game folder itself for a name without one).
// A file that is
// the same as the game's stored entry, or as its decoded bytes, is left out.
// Pictures of a texture the game holds are its PNG source form (PackPictures.h):
// DIR\xyz.png for the first bitmap of entry xyz.fsh, or a folder DIR\xyz\ of
// NNN_TAG.png for its entries (as big extract --png writes them); they make a
// replace when their pixels differ from the game's entry decoded, and are the
// same as the game's otherwise. The entry's own .fsh file, when it differs,
// is taken instead of its pictures, which are then skipped.
// Throws FileError for a game archive or a file that cannot be read.
PackDraft DraftPackFromFolder(const std::vector<FolderFile>& files, const std::string& gameFolder,
                              const std::string& addTo);

// The manifest for a draft, UTF-8: a heading of comments (`heading`, one
// line each, UTF-8), then one line per record, fields quoted where needed.
std::string ManifestTextOf(const PackDraft& draft, const std::vector<std::string>& heading);
