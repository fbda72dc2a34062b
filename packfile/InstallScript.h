#pragma once
// The install script "install.exec": back-to-back records of 402 bytes, no
// header, no count; bytes after the last whole record are ignored.
//
//   offset  width  field
//        0    200  name         0-terminated ANSI text: an entry of the pack
//      200    200  target       0-terminated ANSI text: path under the game folder
//      400      1  intoArchive  0: loose file, anything else: archive record
//      401      1  operation    archive record: 0 add, 1 replace, 2..255 nothing

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "packfile/ReservedNames.h"

// The pack's file name beside the installer. Its entry that holds the
// script is kInstallScriptName (ReservedNames.h).
inline constexpr char kPackFileName[] = "files.data";

struct InstallRecord {
    char name[200];
    char target[200];
    uint8_t intoArchive;
    uint8_t operation;
};
static_assert(sizeof(InstallRecord) == 402, "an install record is exactly 402 bytes");
static_assert(offsetof(InstallRecord, intoArchive) == 400 && offsetof(InstallRecord, operation) == 401);

constexpr size_t kInstallRecordSize = sizeof(InstallRecord);

// What a record does: the one vocabulary of the script, the plan, the
// manifest and every listing.
enum class RecordKind {
    Copy,     // intoArchive 0: a pack entry written as a loose file
    Add,      // intoArchive != 0, operation 0: appended to an archive
    Replace,  // intoArchive != 0, operation 1: an archive entry's bytes replaced
    None,     // intoArchive != 0, operation 2..255: changes nothing
    // Steps no script can give: an edit of a game's archive made from the
    // command line (install/ArchiveEdit.h). KindOfRecord never returns them.
    Delete,   // an archive entry taken out
    Rename,   // an archive entry given another name
};
const char* RecordKindName(RecordKind kind);  // "copy", "add", "replace", "none", "delete", "rename"
RecordKind KindOfRecord(uint8_t intoArchive, uint8_t operation);

using InstallRecordList = std::vector<std::unique_ptr<InstallRecord>>;

inline RecordKind KindOfRecord(const InstallRecord& record)
{
    return KindOfRecord(record.intoArchive, record.operation);
}

// Appends one record per whole 402 bytes, in order; validates nothing.
void LoadInstallScript(const uint8_t* bytes, size_t length, InstallRecordList& records);

// A text field up to its first 0 byte. A field with no 0 byte is taken whole
// (all 200 bytes): reading never leaves the field.
std::string RecordText(const char (&field)[200]);
inline std::string RecordName(const InstallRecord& r) { return RecordText(r.name); }
inline std::string RecordTarget(const InstallRecord& r) { return RecordText(r.target); }

// Fills a field from text; false when it does not fit in 199 bytes plus the 0.
bool SetRecordText(char (&field)[200], const std::string& text);

// One record to write: what it does, the pack entry it names and its target.
struct ScriptLine {
    RecordKind kind = RecordKind::Copy;
    std::string name;    // ANSI, at most 199 bytes
    std::string target;  // ANSI, at most 199 bytes
};

// The script's bytes: one record per line, in order, each text field zero
// after its terminator (None is written as operation 2). Throws
// std::length_error for a text of 200 bytes or more, or one holding a 0.
std::vector<uint8_t> MakeInstallScript(const std::vector<ScriptLine>& lines);

// The installer keeps an archive open from one record to the next only when
// the next names the same target, byte for byte (case and separators count).
inline bool ContinuesArchiveRun(const std::string& target, const std::string& nextTarget)
{
    return target == nextTarget;
}
