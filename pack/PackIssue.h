#pragma once
// What a pack author is told: an error (the pack is not written, or does
// not install) or a warning (it installs, probably not as meant), at the
// place the author finds it: a manifest's line, or a built pack's record.

#include <cstddef>
#include <string>
#include <vector>

struct PackIssue {
    int line = 0;        // the manifest's line, from 1; 0: none
    bool error = false;
    std::string text;    // UTF-8
    size_t record = 0;   // a built pack's record, from 1, where no line is known; 0: none
};

// "line 12", "record 3", or "" for the pack as a whole.
std::string WhereOf(const PackIssue& issue);
// "line 12: text", or the text alone for the pack as a whole.
std::string DescribeIssue(const PackIssue& issue);

// Where a script's records come from, so that issues about record k name
// the place the author wrote it: a manifest's lines, or the pack itself.
class ScriptOrigin {
public:
    static ScriptOrigin BuiltPack() { return ScriptOrigin({}); }
    static ScriptOrigin Manifest(std::vector<int> lineOfRecord) { return ScriptOrigin(std::move(lineOfRecord)); }

    // An issue about record k (from 1; 0: none in particular).
    PackIssue At(size_t record, bool error, std::string text) const;
    // The place of record k in words, for a text that names another record.
    std::string Name(size_t record) const { return WhereOf(At(record, false, {})); }

private:
    explicit ScriptOrigin(std::vector<int> lines) : lines_(std::move(lines)) {}
    std::vector<int> lines_;  // empty: a built pack
};
