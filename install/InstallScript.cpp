/*
 * Copies install.exec's raw bytes into separately allocated records, and moves text in and out of
 * their fixed 200-byte fields.
 */
#include "install/InstallScript.h"

#include <cstring>

void LoadInstallScript(const uint8_t* bytes, size_t length, InstallRecordList& records)
{
    // The division drops a partial tail: 1000 bytes give 2 records and leave 196 bytes unread.
    const size_t count = length / kInstallRecordSize;
    for (size_t i = 0; i < count; ++i) {
        auto record = std::make_unique<InstallRecord>();
        std::memcpy(record.get(), bytes + i * kInstallRecordSize, kInstallRecordSize);
        records.push_back(std::move(record));
    }
}

std::string RecordText(const char (&field)[200])
{
    const void* end = std::memchr(field, 0, sizeof field);
    const size_t length = end ? static_cast<const char*>(end) - field : sizeof field;
    return std::string(field, length);
}

bool SetRecordText(char (&field)[200], const std::string& text)
{
    // Tested before the field is touched, so a refused text leaves the old one standing.
    if (text.size() >= sizeof field || text.find('\0') != std::string::npos)
        return false;
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), text.size());
    return true;
}
