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

struct InstallRecord {
    char name[200];
    char target[200];
    uint8_t intoArchive;
    uint8_t operation;
};
static_assert(sizeof(InstallRecord) == 402, "an install record is exactly 402 bytes");
static_assert(offsetof(InstallRecord, intoArchive) == 400 && offsetof(InstallRecord, operation) == 401);

constexpr size_t kInstallRecordSize = sizeof(InstallRecord);

using InstallRecordList = std::vector<std::unique_ptr<InstallRecord>>;

// Appends one record per whole 402 bytes, in order; validates nothing.
void LoadInstallScript(const uint8_t* bytes, size_t length, InstallRecordList& records);

// A text field up to its first 0 byte. A field with no 0 byte is taken whole
// (all 200 bytes): reading never leaves the field.
std::string RecordText(const char (&field)[200]);
inline std::string RecordName(const InstallRecord& r) { return RecordText(r.name); }
inline std::string RecordTarget(const InstallRecord& r) { return RecordText(r.target); }

// Fills a field from text; false when it does not fit in 199 bytes plus the 0.
bool SetRecordText(char (&field)[200], const std::string& text);
