#pragma once
// Which of the names a command knows the user most likely meant by a word
// it does not know ("instal", "--gmae"): the nearest by edit distance, where
// near enough to be a slip of the keyboard.

#include <string>
#include <vector>

namespace cli {

// The candidates nearest to `typed`, in the order given; empty when none is
// near. Case does not count, nor do the dashes before an option's name
// ("-game" means "--game"); a swap of two neighbouring letters counts as one
// slip, and a word that begins a single candidate ("ref" of "refpack") is
// near it.
std::vector<std::string> NearestNames(const std::string& typed, const std::vector<std::string>& candidates);

// "install", "add or rename", "a, b or c".
std::string OneOf(const std::vector<std::string>& names);
// "a, b and c".
std::string AllOf(const std::vector<std::string>& names);

}  // namespace cli
