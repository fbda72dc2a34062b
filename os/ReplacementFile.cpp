// ReplacementFile, the same on every system over the calls of FileSystem.h.
// Small writes (the fields of an archive's directory) gather in a buffer,
// large ones (an entry's bytes) go straight from the caller's memory. Every
// failure names the file being replaced, never its temporary.
//
// The temporary lies in the game folder, where anyone may have put anything
// beforehand. Its name is random, so nothing can wait for it there, and it is
// made new, so that whatever holds the name anyway (a link to a file outside)
// is never opened and written through.
#include <cstdint>
#include <string>
#include <vector>

#include "os/FaultInjection.h"
#include "os/File.h"
#include "os/FileSystem.h"

namespace os {
namespace {

// A taken name is passed over for another. With 50 random bits to a name,
// so many taken in a row means that something else is wrong.
constexpr int kNameAttempts = 8;
constexpr size_t kRandomLetters = 10;

// `path` with ".bptmp" and kRandomLetters random letters.
std::string RandomTemporaryPath(const std::string& path)
{
    return path + ".bptmp" + RandomLetters(kRandomLetters, path);
}

}  // namespace

std::string RandomLetters(size_t count, const std::string& forPath)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz234567";
    std::string letters(count, '\0');
    std::vector<uint8_t> random(count);
    if (const sys::ErrorCode error = sys::RandomBytes(random.data(), random.size()))
        throw sys::Failure(forPath, "cannot create", error);
    for (size_t i = 0; i < count; ++i)
        letters[i] = kLetters[random[i] % 32];
    return letters;
}

ReplacementFile::ReplacementFile(const std::string& path) : path_(path), handle_(sys::kNoHandle)
{
    tempPath_ = RandomTemporaryPath(path);
    BeforeFileOp(FileOp::Create, tempPath_);
    intptr_t handle = sys::kNoHandle;
    for (int attempt = 1;; ++attempt) {
        const sys::ErrorCode error = sys::CreateNewToWrite(HostPath(tempPath_), handle);
        if (error == 0)
            break;
        if (!sys::NameTaken(error) || attempt == kNameAttempts)
            throw sys::Failure(path_, "cannot create", error);
        tempPath_ = RandomTemporaryPath(path_);
    }
    handle_ = handle;
    buffer_.reserve(kBufferSize);
}

ReplacementFile::~ReplacementFile()
{
    if (handle_ != sys::kNoHandle)
        sys::Close(handle_);
    if (!committed_) {
        try {
            sys::RemoveFile(HostPath(tempPath_));
        } catch (const FileError&) {
            // a destructor may not throw; the temporary's name is its own
        }
    }
}

void ReplacementFile::Write(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (buffer_.size() + size > kBufferSize) {
        FlushBuffer();
        if (size >= kBufferSize) {
            WriteAll(bytes, size);
            return;
        }
    }
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

void ReplacementFile::FlushBuffer()
{
    if (buffer_.empty())
        return;
    WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void ReplacementFile::WriteAll(const uint8_t* data, size_t left)
{
    BeforeFileOp(FileOp::Write, tempPath_);
    while (left > 0) {
        size_t put = 0;
        if (const sys::ErrorCode error = sys::Write(handle_, data, left, put))
            throw sys::Failure(path_, "cannot write", error);
        // A write that takes nothing and reports nothing has no room left.
        if (put == 0)
            throw sys::Failure(path_, "cannot write", sys::kDiskFull);
        data += put;
        left -= put;
    }
}

void ReplacementFile::Commit()
{
    FlushBuffer();
    BeforeFileOp(FileOp::Flush, tempPath_);
    if (const sys::ErrorCode error = sys::FlushFile(handle_))
        throw sys::Failure(path_, "cannot write", error);
    const intptr_t handle = handle_;
    handle_ = sys::kNoHandle;
    if (const sys::ErrorCode error = sys::Close(handle))
        throw sys::Failure(path_, "cannot write", error);
    RenameFile(tempPath_, path_);
    committed_ = true;
    FlushFolderHolding(path_);
}

void WriteWholeFile(const void* data, size_t size, const std::string& path)
{
    ReplacementFile file(path);
    file.Write(data, size);
    file.Commit();
}

}  // namespace os
