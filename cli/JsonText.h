#pragma once
// Every --json output is UTF-8 on every host. The names and paths of
// archives, scripts and the game are ANSI bytes; they pass through the ANSI
// code page here, whatever the console speaks (ToHost leaves them as they are
// on Windows, where the console speaks the code page itself).

#include <nlohmann/json.hpp>

#include <string>

namespace cli {

// `ansi` as UTF-8 through the ANSI code page. A byte, or a double-byte
// character, that the code page does not map becomes U+FFFD; never throws.
std::string JsonName(const std::string& ansi);

// Prints `document` on standard output, indented by two blanks, with a line end.
void PrintJsonDocument(const nlohmann::json& document);

}  // namespace cli
