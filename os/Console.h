#pragma once
// The standard streams, where the command line's text goes. The program's
// text for them is UTF-8 (os/PathText.h ShownText); a Windows console reads
// another code page than any file does, so it is written its own way there.

#include <cstdio>
#include <string_view>

namespace os {

// Writes `text` (UTF-8) to `stream`, stdout or stderr: to a Windows console
// as UTF-16 (WriteConsoleW), so that every character shows whatever the
// console's code page; anywhere else (a terminal elsewhere, a file, a pipe)
// the bytes as they are. What the stream holds already goes first.
void WriteText(std::FILE* stream, std::string_view text);

// Whether `stream` goes to a terminal (a Windows console, a POSIX tty), and
// whether that terminal reads ANSI escape sequences (a Windows console does
// not: it would show "\033[K" as "[K").
bool IsTerminal(std::FILE* stream);
bool TerminalTakesEscapes(std::FILE* stream);

}  // namespace os
