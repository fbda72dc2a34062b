#include "install/GameView.h"

#include "install/GamePath.h"
#include "os/NameCompare.h"

namespace {

std::string KeyOf(const std::string& relative) { return GameFileKey(relative); }

}  // namespace

void GameView::Set(const std::string& relative, std::optional<std::string> source)
{
    sources_[KeyOf(relative)] = std::move(source);
}

std::optional<std::string> GameView::Source(const std::string& path) const
{
    if (path.compare(0, game_.size(), game_) != 0)
        return path;
    const auto found = sources_.find(KeyOf(path.substr(game_.size())));
    return found == sources_.end() ? std::optional<std::string>(path) : found->second;
}
