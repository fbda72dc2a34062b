#pragma once
// Archive names, script texts and the game-relative part of paths are narrow
// strings in the Windows ANSI code page. On Windows the system's ANSI code
// page converts them; elsewhere a chosen code page converts them to the
// host's UTF-8 file names, the way Wine does. (The host part of a path is
// the host's own text: os/File.h.)

#include <string>

namespace os {

// The ANSI code page in effect (Windows: the system's; elsewhere: the one set
// with SetAnsiCodePage, by default what Wine would choose for the locale).
int AnsiCodePage();

// Elsewhere than Windows: choose the code page (e.g. from --codepage).
// False when this host cannot convert it.
bool SetAnsiCodePage(int codePage);

// The code page Wine would pick for the current locale (LC_ALL, LC_CTYPE,
// LANG), else 1252.
int DefaultCodePageForLocale();

// True for the double-byte code pages (932, 936, 949, 950).
bool IsDoubleByteCodePage(int codePage);
bool IsLeadByte(int codePage, unsigned char byte);

// Conversions between ANSI text and UTF-8. Throw std::runtime_error naming
// the text when a character has no counterpart.
std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);

// The same in a given code page, whatever the one in effect: for text
// written under another (a journal records the code page of its names).
std::string AnsiToUtf8(const std::string& ansi, int codePage);
std::string Utf8ToAnsi(const std::string& utf8, int codePage);

}  // namespace os
