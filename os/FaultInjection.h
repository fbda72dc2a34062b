#pragma once
// A seam for tests: every file operation that changes the disk first asks the
// injector, which may fail it with a chosen error or end the process there.
// Nothing is installed in normal runs.

#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include "os/FileError.h"

namespace os {

enum class FileOp { Create, Write, Flush, Rename, Link, Remove };

const char* FileOpName(FileOp op);

// Called before each operation; throws FileError to fail it.
using FaultInjector = std::function<void(FileOp op, const std::string& path)>;

void SetFaultInjector(FaultInjector injector);  // empty to remove
void BeforeFileOp(FileOp op, const std::string& path);

// What a counting injector does at its k-th operation (counting from 1).
enum class FaultMode {
    CountOnly,    // nothing: only counts
    FailOnce,     // the k-th operation fails, the later ones work
    FailFromThen, // the k-th and every later operation fail
    EndProcess,   // the process ends right before the k-th operation (_exit)
};

// The error a failing operation meets, with the words the system would use.
FileError InjectedError(const std::string& path, FileErrorKind kind);

// Counts the changing operations and acts at the k-th. The counter is
// shared by the installed injector and this object.
class CountingFaults {
public:
    CountingFaults(FaultMode mode, long k = 0, FileErrorKind error = FileErrorKind::IoError,
                   int exitStatus = 86);
    FaultInjector Injector() const;
    long Count() const { return *count_; }
    long Failures() const { return *failures_; }

private:
    FaultMode mode_;
    long k_;
    FileErrorKind error_;
    int exitStatus_;
    std::shared_ptr<long> count_;
    std::shared_ptr<long> failures_;
};

// Tests can pretend the disk has only `bytes` free (nullopt: ask the disk).
void SetFreeSpaceOverride(std::optional<uint64_t> bytes);
std::optional<uint64_t> FreeSpaceOverride();

}  // namespace os
