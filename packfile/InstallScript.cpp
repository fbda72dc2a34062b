#include "packfile/InstallScript.h"

#include <cstring>
#include <stdexcept>

const char* RecordKindName(RecordKind kind)
{
    switch (kind) {
    case RecordKind::Copy: return "copy";
    case RecordKind::Add: return "add";
    case RecordKind::Replace: return "replace";
    case RecordKind::None: return "none";
    case RecordKind::Delete: return "delete";
    case RecordKind::Rename: return "rename";
    }
    return "?";
}

RecordKind KindOfRecord(uint8_t intoArchive, uint8_t operation)
{
    if (intoArchive == 0)
        return RecordKind::Copy;
    return operation == 0 ? RecordKind::Add : operation == 1 ? RecordKind::Replace : RecordKind::None;
}

void LoadInstallScript(const uint8_t* bytes, size_t length, InstallRecordList& records)
{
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
    if (text.size() >= sizeof field || text.find('\0') != std::string::npos)
        return false;
    std::memset(field, 0, sizeof field);
    std::memcpy(field, text.data(), text.size());
    return true;
}

std::vector<uint8_t> MakeInstallScript(const std::vector<ScriptLine>& lines)
{
    std::vector<uint8_t> script;
    script.reserve(lines.size() * kInstallRecordSize);
    for (const ScriptLine& line : lines) {
        InstallRecord record;
        std::memset(&record, 0, sizeof record);
        if (!SetRecordText(record.name, line.name) || !SetRecordText(record.target, line.target))
            throw std::length_error("an install record's name or target does not fit in 199 bytes");
        record.intoArchive = line.kind == RecordKind::Copy ? 0 : 1;
        record.operation = line.kind == RecordKind::Replace ? 1 : line.kind == RecordKind::None ? 2 : 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
        script.insert(script.end(), bytes, bytes + sizeof record);
    }
    return script;
}
