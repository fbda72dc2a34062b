#pragma once
// The whole tool as a call: parses `argv` (UTF-8 on Windows, the host's
// bytes on POSIX), runs the command, and returns the process's exit status
// (cli/Cli.h). The program's main is this call and nothing else, so that
// the tests run the tool's commands in their own process too.

namespace cli {

int Run(int argc, const char* const* argv);

}  // namespace cli
