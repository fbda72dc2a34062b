#include "os/FaultInjection.h"

#ifdef _WIN32
#include <process.h>
#include <stdlib.h>
#else
#include <unistd.h>
#endif

namespace os {
namespace {
FaultInjector& Injector()
{
    static FaultInjector injector;
    return injector;
}
}  // namespace

const char* FileOpName(FileOp op)
{
    switch (op) {
    case FileOp::Create: return "create";
    case FileOp::Write: return "write";
    case FileOp::Flush: return "flush";
    case FileOp::Rename: return "rename";
    case FileOp::Link: return "link";
    case FileOp::Remove: return "remove";
    }
    return "?";
}

void SetFaultInjector(FaultInjector injector) { Injector() = std::move(injector); }

void BeforeFileOp(FileOp op, const std::string& path)
{
    if (Injector())
        Injector()(op, path);
}

FileError InjectedError(const std::string& path, FileErrorKind kind)
{
    switch (kind) {
    case FileErrorKind::DiskFull: return FileError(path, "cannot write: disk full (injected)", kind);
    case FileErrorKind::SharingViolation:
        return FileError(path, "cannot open: in use by another process (injected)", kind);
    case FileErrorKind::AccessDenied: return FileError(path, "cannot open: access denied (injected)", kind);
    case FileErrorKind::IoError: return FileError(path, "input/output error (injected)", kind);
    default: return FileError(path, "failed (injected)", kind);
    }
}

CountingFaults::CountingFaults(FaultMode mode, long k, FileErrorKind error, int exitStatus)
    : mode_(mode), k_(k), error_(error), exitStatus_(exitStatus),
      count_(std::make_shared<long>(0)), failures_(std::make_shared<long>(0))
{
}

FaultInjector CountingFaults::Injector() const
{
    return [mode = mode_, k = k_, error = error_, status = exitStatus_, count = count_,
            failures = failures_](FileOp, const std::string& path) {
        const long n = ++*count;
        const bool hit = mode == FaultMode::FailFromThen ? n >= k : n == k;
        if (!hit || mode == FaultMode::CountOnly)
            return;
        if (mode == FaultMode::EndProcess)
            _exit(status);  // as a power cut would: no unwinding, no buffers flushed
        ++*failures;
        throw InjectedError(path, error);
    };
}

namespace {
std::optional<uint64_t>& FreeSpaceOverrideSlot()
{
    static std::optional<uint64_t> bytes;
    return bytes;
}
}  // namespace

void SetFreeSpaceOverride(std::optional<uint64_t> bytes) { FreeSpaceOverrideSlot() = bytes; }
std::optional<uint64_t> FreeSpaceOverride() { return FreeSpaceOverrideSlot(); }

}  // namespace os
