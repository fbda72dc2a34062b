#include "os/FaultInjection.h"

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

}  // namespace os
