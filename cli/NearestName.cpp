#include "cli/NearestName.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace cli {
namespace {

std::string Comparable(const std::string& name)
{
    std::string text = name.substr(std::min(name.find_first_not_of('-'), name.size()));
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Insertions, deletions, substitutions and swaps of neighbours that turn a
// into b (the optimal string alignment distance).
size_t Slips(const std::string& a, const std::string& b)
{
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitution = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + substitution});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// How many slips a word of this length may hold and still be taken for a
// name: none in a word of one or two letters, where one slip makes any
// other such name; one in a short word, where two would make most names alike.
size_t SlipsAllowed(size_t length) { return length <= 2 ? 0 : length <= 4 ? 1 : length <= 8 ? 2 : 3; }

// A word that long, beginning one name alone, is taken for it.
constexpr size_t kShortestPrefix = 3;

}  // namespace

std::vector<std::string> NearestNames(const std::string& typed, const std::vector<std::string>& candidates)
{
    const std::string word = Comparable(typed);
    if (word.empty())
        return {};
    std::vector<size_t> slips;
    size_t beginning = 0;
    for (const std::string& candidate : candidates) {
        const std::string name = Comparable(candidate);
        slips.push_back(Slips(word, name));
        beginning += word.size() >= kShortestPrefix && name.compare(0, word.size(), word) == 0 ? 1 : 0;
    }
    for (size_t i = 0; i < candidates.size(); ++i)
        if (beginning == 1 && Comparable(candidates[i]).compare(0, word.size(), word) == 0)
            slips[i] = std::min<size_t>(slips[i], 1);
    size_t fewest = SIZE_MAX;
    for (size_t s : slips)
        fewest = std::min(fewest, s);
    std::vector<std::string> nearest;
    if (fewest > SlipsAllowed(word.size()))
        return nearest;
    for (size_t i = 0; i < candidates.size(); ++i)
        if (slips[i] == fewest && std::find(nearest.begin(), nearest.end(), candidates[i]) == nearest.end())
            nearest.push_back(candidates[i]);
    return nearest;
}

namespace {

std::string Listed(const std::vector<std::string>& names, const char* lastJoin)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? lastJoin : ", ") + names[i];
    return text;
}

}  // namespace

std::string OneOf(const std::vector<std::string>& names) { return Listed(names, " or "); }
std::string AllOf(const std::vector<std::string>& names) { return Listed(names, " and "); }

}  // namespace cli
