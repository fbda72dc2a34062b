// The streaming twin of BigArchive: the same layout and header file as
// BigWriter.cpp writes, with unchanged entries copied from the source file
// instead of held in memory.
#include "archive/StreamedBigArchive.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "archive/BigLayout.h"
#include "archive/BigWriteSupport.h"
#include "archive/EntryLookup.h"
#include "os/File.h"

namespace {

bool SameDirectory(const BigDirectory& a, const BigDirectory& b)
{
    if (a.magic != b.magic || a.headerLength != b.headerLength || a.fileSize != b.fileSize ||
        a.entries.size() != b.entries.size())
        return false;
    for (size_t i = 0; i < a.entries.size(); ++i) {
        const BigDirectoryEntry& x = a.entries[i];
        const BigDirectoryEntry& y = b.entries[i];
        if (x.offset != y.offset || x.size != y.size || x.name != y.name)
            return false;
    }
    return true;
}

// Copies byte ranges of source files into the output, joining ranges that
// follow each other in one file into one run of large reads.
class RangeCopier {
public:
    explicit RangeCopier(os::ReplacementFile& out) : out_(out) {}

    void Add(const os::InputFile& file, uint64_t offset, uint64_t size)
    {
        if (size == 0)
            return;
        if (runSize_ != 0 && runFile_ == &file && runStart_ + runSize_ == offset) {
            runSize_ += size;
            return;
        }
        Flush();
        runFile_ = &file;
        runStart_ = offset;
        runSize_ = size;
    }

    void Flush()
    {
        while (runSize_ > 0) {
            if (!buffer_)
                buffer_.reset(new uint8_t[kStreamChunkSize]);  // filled before it is read: not cleared
            const size_t take = static_cast<size_t>(std::min<uint64_t>(runSize_, kStreamChunkSize));
            runFile_->ReadAt(runStart_, buffer_.get(), take);
            // A write this large goes straight from the buffer to the file.
            out_.Write(buffer_.get(), take);
            runStart_ += take;
            runSize_ -= take;
        }
    }

private:
    os::ReplacementFile& out_;
    std::unique_ptr<uint8_t[]> buffer_;
    const os::InputFile* runFile_ = nullptr;
    uint64_t runStart_ = 0;
    uint64_t runSize_ = 0;
};

}  // namespace

StreamedBigArchive StreamedBigArchive::Open(const std::string& path)
{
    BigDirectory directory = ReadBigDirectory(path);
    CheckEntriesFitAnArchive(directory, path);
    StreamedBigArchive archive(path);
    archive.sourcePath_ = path;
    archive.magic_ = directory.magic;
    archive.headerLength_ = directory.headerLength;
    archive.entries_.resize(directory.entries.size());
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        StreamedBigEntry& entry = archive.entries_[i];
        entry.name = directory.entries[i].name;
        entry.offset = directory.entries[i].offset;
        entry.size = directory.entries[i].size;
        entry.sourceOffset_ = static_cast<uint64_t>(entry.offset);
    }
    archive.sourceDirectory_ = std::move(directory);
    return archive;
}

int32_t StreamedBigArchive::FindEntry(const std::string& name) const
{
    return names_.Find(entries_, name);
}

void StreamedBigArchive::AddEntry(BigEntry entry)
{
    StreamedBigEntry added;
    added.name = std::move(entry.name);
    added.offset = entry.offset;
    added.size = entry.size;
    added.inMemory_ = true;
    added.data_ = std::move(entry.data);
    names_.Appended(added.name, entries_.size());
    entries_.push_back(std::move(added));
}

void StreamedBigArchive::AddEntryFrom(std::string name, const os::InputFile& file, uint64_t offset, uint32_t size)
{
    StreamedBigEntry added;
    added.name = std::move(name);
    added.size = size;
    added.external_ = &file;
    added.sourceOffset_ = offset;
    names_.Appended(added.name, entries_.size());
    entries_.push_back(std::move(added));
}

void StreamedBigArchive::DeleteEntry(int32_t index)
{
    (void)entries_.at(static_cast<size_t>(index));  // out of range throws, as the others do
    entries_.erase(entries_.begin() + index);
    names_.Invalidate();
}

void StreamedBigArchive::RenameEntry(int32_t index, std::string name)
{
    entries_.at(static_cast<size_t>(index)).name = std::move(name);
    names_.Invalidate();
}

void StreamedBigArchive::ReplaceEntry(int32_t index, std::string name, std::vector<uint8_t> bytes)
{
    StreamedBigEntry& entry = entries_.at(static_cast<size_t>(index));
    // The same name in another letter case keeps its place in the index.
    if (!os::NamesEqualNoCase(entry.name, name))
        names_.Invalidate();
    entry.name = std::move(name);
    entry.size = static_cast<uint32_t>(bytes.size());
    entry.data_ = std::move(bytes);
    entry.inMemory_ = true;
    entry.external_ = nullptr;
}

void StreamedBigArchive::ReplaceEntryFrom(int32_t index, std::string name, const os::InputFile& file,
                                          uint64_t offset, uint32_t size)
{
    StreamedBigEntry& entry = entries_.at(static_cast<size_t>(index));
    if (!os::NamesEqualNoCase(entry.name, name))
        names_.Invalidate();
    entry.name = std::move(name);
    entry.size = size;
    entry.data_.clear();
    entry.data_.shrink_to_fit();
    entry.inMemory_ = false;
    entry.external_ = &file;
    entry.sourceOffset_ = offset;
}

std::vector<uint8_t> StreamedBigArchive::ReadEntry(int32_t index) const
{
    const StreamedBigEntry& entry = entries_.at(static_cast<size_t>(index));
    if (entry.inMemory_)
        return entry.data_;
    std::vector<uint8_t> bytes(entry.size);
    if (entry.size > 0 && entry.external_) {
        entry.external_->ReadAt(entry.sourceOffset_, bytes.data(), bytes.size());
    } else if (entry.size > 0) {
        const os::InputFile source(sourcePath_);
        source.ReadAt(entry.sourceOffset_, bytes.data(), bytes.size());
    }
    return bytes;
}

bool StreamedBigArchive::Write()
{
    return bigwrite::Attempt(lastError_, path_, [this] { WriteOrThrow(); });
}

// The same steps in the same order as BigArchive::Write, so that every
// failure they share reads the same; the source is opened and checked only
// once the layout is known to fit.
void StreamedBigArchive::WriteOrThrow()
{
    os::ReplacementFile out(path_);
    bool anyFromSource = false;
    for (const StreamedBigEntry& entry : entries_) {
        if (entry.inMemory_)
            bigwrite::CheckHeldBytes(entry.name, entry.data_.size(), entry.size);
        anyFromSource = anyFromSource || (!entry.inMemory_ && !entry.external_);
    }
    const uint32_t headerLength = bigwrite::CheckedHeaderLength(entries_, path_);

    std::optional<os::InputFile> source;
    if (anyFromSource) {
        source.emplace(sourcePath_);
        if (!SameDirectory(ReadBigDirectory(*source), sourceDirectory_))
            throw FileError(sourcePath_, "the archive changed since it was opened");
    }

    headerLength_ = static_cast<int32_t>(headerLength);
    bigwrite::PutHeaderAndDirectory(out, magic_, entries_, headerLength);

    RangeCopier copier(out);
    for (const StreamedBigEntry& entry : entries_) {
        if (entry.inMemory_) {
            copier.Flush();
            out.Write(entry.data_.data(), entry.size);
        } else {
            copier.Add(entry.external_ ? *entry.external_ : *source, entry.sourceOffset_, entry.size);
        }
    }
    copier.Flush();
    // Closed before the new file takes its place: Windows will not rename
    // over a file that is open.
    source.reset();
    out.Commit();

    // The file at the source's path is now the new one: every entry not in
    // memory is found there, at its new offset.
    if (path_ == sourcePath_ && !sourcePath_.empty()) {
        BigDirectory written;
        written.magic = magic_;
        written.headerLength = headerLength_;
        written.fileSize = BigArchiveFileSize(entries_);
        written.entries.reserve(entries_.size());
        for (StreamedBigEntry& entry : entries_) {
            entry.sourceOffset_ = static_cast<uint32_t>(entry.offset);
            entry.external_ = nullptr;
            written.entries.push_back({entry.name, entry.offset, entry.size});
        }
        sourceDirectory_ = std::move(written);
    }
}

bool StreamedBigArchive::WriteHeaderFile()
{
    return bigwrite::WriteHeaderFile(path_, entries_, lastError_);
}
