#pragma once
// A seam for tests: every file operation that changes the disk first asks the
// injector, which may fail it with a chosen error or end the process there.
// Nothing is installed in normal runs.

#include <functional>
#include <string>

#include "os/FileError.h"

namespace os {

enum class FileOp { Create, Write, Flush, Rename, Link, Remove };

const char* FileOpName(FileOp op);

// Called before each operation; throws FileError to fail it.
using FaultInjector = std::function<void(FileOp op, const std::string& path)>;

void SetFaultInjector(FaultInjector injector);  // empty to remove
void BeforeFileOp(FileOp op, const std::string& path);

}  // namespace os
