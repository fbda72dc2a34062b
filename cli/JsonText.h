#pragma once
// Every --json output is UTF-8 on every host. The names of archives and
// scripts are ANSI bytes; they pass through the ANSI code page here. The
// host part of a path (os/File.h) is the host's text and stays as it is.

#include <nlohmann/json.hpp>

#include <string>

namespace cli {

// `text` as UTF-8: its ANSI text through the ANSI code page, its host text
// as it is. A byte, or a double-byte character, that the code page does not
// map becomes U+FFFD; never throws.
std::string JsonName(const std::string& text);

// A path the program made (the game folder with a name of the game's
// appended) as the system spells it (os::HostPath), so that a script can
// open it; `path` as JsonName gives it where the system cannot spell it.
std::string JsonPath(const std::string& path);

// Prints `document` on standard output, indented by two blanks, with a line end.
void PrintJsonDocument(const nlohmann::json& document);

}  // namespace cli
