#pragma once
// The game folder as an install would find it with some of its files in
// other versions than the ones on disk: what a restore plans and stages the
// later installs on, so that they can be made again on the game without the
// install it takes out, with the game untouched until everything is ready.
//
// Each file the view names is read from another file (a copy an install
// kept, a file staged beside the game) or is taken as absent; every other
// file is the game's own. Folders are always the game's.

#include <map>
#include <optional>
#include <string>

class GameView {
public:
    explicit GameView(std::string gameFolder) : game_(std::move(gameFolder)) {}

    const std::string& GameFolder() const { return game_; }

    // The file `relative` (under the game folder, in any spelling that names
    // it on Windows) is read from `source`, or is absent (nullopt).
    void Set(const std::string& relative, std::optional<std::string> source);

    // Where the file at `path` (game folder + relative) is read: the path
    // itself unless the view names it; nullopt when it is absent.
    std::optional<std::string> Source(const std::string& path) const;

    // The same for a path under the game folder.
    std::optional<std::string> SourceOf(const std::string& relative) const { return Source(game_ + relative); }

private:
    std::string game_;
    std::map<std::string, std::optional<std::string>> sources_;  // by the file's folded canonical path
};
