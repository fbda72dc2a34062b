#pragma once
// What every command of the tool shares: how it ends (exit status 0 done,
// 1 failed, 2 usage), how it names files, and how it finds the game.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "history/GameEntry.h"

struct InstallRequest;
class DownloadedPack;

namespace cli {

enum ExitStatus { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// Makes `action` the command's work; its result is the process's exit status.
// FileError and other exceptions escaping it are reported on stderr as
// failures (status 1).
void SetAction(CLI::App* command, std::function<int()> action);

// The tool's own text is the host's: the bytes of the arguments on POSIX,
// UTF-8 on Windows (read as UTF-16 and converted).
//
// A path typed by the user as the path the core uses: host text, used as it
// is (os/File.h). A name typed by the user (of an entry, of a file in an
// archive) as the ANSI text archives hold; throws std::runtime_error where
// the code page cannot spell it.
std::string FromHost(const std::string& hostPath);
std::string NameFromHost(const std::string& hostName);
// The core's text (ANSI, with host text in paths) as the user reads it.
std::string ToHost(const std::string& text);
// A path the core uses as the host writes it (os::PathInMessage): what a
// message that is printed as it stands names.
std::string ShownPath(const std::string& path);

// printf to stdout, or to `stream`, of the tool's text: on a Windows console
// as its characters, whatever the console's code page (os/Console.h).
#ifdef __MINGW32__
#define BIGPATCH_PRINTF_LIKE(formatAt, firstAt) __attribute__((format(gnu_printf, formatAt, firstAt)))
#else
#define BIGPATCH_PRINTF_LIKE(formatAt, firstAt) __attribute__((format(printf, formatAt, firstAt)))
#endif
void Print(const char* format, ...) BIGPATCH_PRINTF_LIKE(1, 2);
void PrintTo(std::FILE* stream, const char* format, ...) BIGPATCH_PRINTF_LIKE(2, 3);

// The game folder: `option` if given (with or without a trailing separator),
// otherwise the registry lookup. Ends in a separator; empty when not found,
// after saying why on stderr, or into `notFound` when given. A folder found
// by searching the Wine prefixes is told on stderr; when several prefixes
// hold the game, throws std::runtime_error listing them.
std::string GameFolderFrom(const std::string& option, std::string* notFound = nullptr);
// The pack a --pack option (or pack show's and pack check's PACK) names: the
// file, the folder's files.data, or the files.data of a download
// (download/DownloadedPack.h; DownloadError for one it cannot take). It is
// there while the result lives.
std::unique_ptr<DownloadedPack> PackFrom(const std::string& option);
// What --pack and the pack commands say the option is.
inline constexpr char kPackOptionHelp[] =
#ifdef _WIN32
    "the pack: its files.data, or the folder that holds it";
#else
    "the pack: its files.data, the folder that holds it, or the download (zip, 7z, rar) that holds it, "
    "read without unpacking it (DOWNLOAD/PATH/files.data picks one of several)";
#endif
// What `install` and `plan` work on, said on stderr first ("game: PATH",
// "pack: PATH"): the game folder of GameFolderFrom, with the cause for the
// box when none is found, and the pack.
InstallRequest InstallRequestFor(const std::string& gameOption, const DownloadedPack& pack);
// The game folder of a command that works on one, from GameFolderFrom; empty
// after saying why it will not do: the registry names none, or the folder
// does not exist.
std::string GameOrError(const std::string& option);
// The way into the game for a whole command that reads or changes its
// history (history/GameEntry.h): the lock, waited for as an install does,
// then recovery. When either cannot be had it says why as the install says
// it; null then.
std::unique_ptr<GameEntry> EnterGame(const std::string& game);
// The game `--game` names (GameOrError), entered; null when either failed,
// its message shown.
std::unique_ptr<GameEntry> EnterGameOf(const std::string& gameOption);
// Adds --game DIR to a command.
void AddGameOption(CLI::App* command, std::string& game);

// Messages go to stderr, prefixed with the tool's name.
void Error(const std::string& message);
void Warn(const std::string& message);

}  // namespace cli
