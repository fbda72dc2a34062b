#pragma once
// What a usage error says when the user typed a command or an option that
// does not exist: the word, and the name nearest to it where one is near
//   bigpatch: instal: no such command; did you mean install?
//   bigpatch: install --gmae: no such option; did you mean --game?
// at every level of commands. Hooked once, on the tool's app; every other
// usage error keeps the parser's own words.

#include <CLI/CLI.hpp>

namespace cli {

// The failure message (CLI::App::failure_message) for the tool's app.
std::string UsageFailureMessage(const CLI::App* app, const CLI::Error& error);

}  // namespace cli
