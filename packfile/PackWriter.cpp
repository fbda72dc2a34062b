#include "packfile/PackWriter.h"

#include <stdexcept>

#include "archive/StreamedBigArchive.h"
#include "os/File.h"

namespace {

BigEntry EntryOf(const std::string& name, std::vector<uint8_t> bytes)
{
    BigEntry entry;
    entry.name = name;
    entry.size = static_cast<uint32_t>(bytes.size());
    entry.data = std::move(bytes);
    return entry;
}

}  // namespace

PackWriter::PackWriter(std::string path, const std::vector<ScriptLine>& script, const PackIdentity& identity)
    : path_(std::move(path)), script_(MakeInstallScript(script)), identity_(identity)
{
}

PackWriter::PackWriter(PackWriter&&) noexcept = default;
PackWriter& PackWriter::operator=(PackWriter&&) noexcept = default;
PackWriter::~PackWriter() = default;

void PackWriter::Add(std::string name, std::vector<uint8_t> bytes)
{
    if (assembled_)
        throw std::logic_error("an entry added to a pack already assembled");
    entries_.push_back({std::move(name), std::move(bytes), nullptr});
}

void PackWriter::AddFile(std::string name, const std::string& file)
{
    if (assembled_)
        throw std::logic_error("an entry added to a pack already assembled");
    auto input = std::make_unique<os::InputFile>(file);
    if (input->Size() > UINT32_MAX)
        throw FileError(file, "holds more than an archive entry can (4 GiB)");
    entries_.push_back({std::move(name), {}, std::move(input)});
}

// The entries' bytes move into the archive, which Write then writes: a pack
// is held in memory once.
const BigArchive& PackWriter::Assembled()
{
    if (!assembled_) {
        for (const Entry& entry : entries_)
            if (entry.file)
                throw std::logic_error("a pack with entries from files is assembled only as it is written");
        BigArchive pack(path_);
        pack.AddEntry(EntryOf(kInstallScriptName, script_));
        for (Entry& entry : entries_)
            pack.AddEntry(EntryOf(entry.name, std::move(entry.bytes)));
        if (!identity_.Empty())
            pack.AddEntry(EntryOf(kPackIdentityEntryName, PackIdentityBytes(identity_)));
        entries_.clear();
        assembled_.emplace(std::move(pack));
    }
    return *assembled_;
}

void PackWriter::Write()
{
    if (assembled_) {
        if (!assembled_->Write())
            throw *assembled_->LastError();
        return;
    }
    // Laid out as Assembled lays it out: StreamedBigArchive writes the bytes
    // BigArchive writes for the same entries.
    StreamedBigArchive pack(path_);
    pack.AddEntry(EntryOf(kInstallScriptName, script_));
    for (Entry& entry : entries_) {
        if (entry.file)
            pack.AddEntryFrom(entry.name, *entry.file, 0, static_cast<uint32_t>(entry.file->Size()));
        else
            pack.AddEntry(EntryOf(entry.name, std::move(entry.bytes)));
    }
    if (!identity_.Empty())
        pack.AddEntry(EntryOf(kPackIdentityEntryName, PackIdentityBytes(identity_)));
    if (!pack.Write())
        throw *pack.LastError();
}
