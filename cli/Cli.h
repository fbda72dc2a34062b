#pragma once
// What every command of the tool shares: how it ends (exit status 0 done,
// 1 failed, 2 usage), how it names files, and how it finds the game.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace cli {

enum ExitStatus { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// Makes `action` the command's work; its result is the process's exit status.
// FileError and other exceptions escaping it are reported on stderr as
// failures (status 1).
void SetAction(CLI::App* command, std::function<int()> action);

// A path typed by the user (host encoding) as the ANSI path the core uses,
// and back for display.
std::string FromHost(const std::string& hostPath);
std::string ToHost(const std::string& ansi);

// The game folder: `option` if given (with or without a trailing separator),
// otherwise the registry lookup. Ends in a separator; empty when not found.
std::string GameFolderFrom(const std::string& option);
// The game folder of a command that works on one, from GameFolderFrom; empty
// after saying why it will not do: the registry names none, or the folder
// does not exist.
std::string GameOrError(const std::string& option);
// Adds --game DIR to a command.
void AddGameOption(CLI::App* command, std::string& game);

// Messages go to stderr, prefixed with the tool's name.
void Error(const std::string& message);
void Warn(const std::string& message);

}  // namespace cli
