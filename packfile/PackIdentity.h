#pragma once
// Who made a pack and which one it is: the name, version and author its
// author gave in the manifest. `pack build` stores them in an entry of the
// pack that no record names, so every installer, setup.exe included, passes
// it by; installs record them, and history, plan and pack show print them.
//
// The entry "bigpatch.pack" holds UTF-8 text, one field a line:
//
//   bigpatch pack 1
//   name Kit A
//   version 1.0
//   author Someone
//   picture sceneassets\kit.fsh     (one line per entry pack build made from PNGs)
//
// Its first line tells it from an entry of that name that is something else
// (a record may still name one); any field may be missing, an unknown one is
// passed by.

#include <cstdint>
#include <string>
#include <vector>

class BigReader;

#include "packfile/ReservedNames.h"  // kPackIdentityEntryName, the entry that holds it

// Each field's longest text in bytes; a longer one is cut at a character.
inline constexpr size_t kPackIdentityFieldLimit = 200;

struct PackIdentity {
    std::string name;  // UTF-8, each; empty when not given
    std::string version;
    std::string author;
    std::vector<std::string> pictures = {};  // entries made from PNGs, UTF-8 names

    bool Empty() const { return name.empty() && version.empty() && author.empty() && pictures.empty(); }
    friend bool operator==(const PackIdentity&, const PackIdentity&) = default;
};

// The entry's bytes for `identity` (whose fields hold no line break).
std::vector<uint8_t> PackIdentityBytes(const PackIdentity& identity);

// The identity the entry's text gives; empty for text that is no identity.
// Text from a stranger: invalid UTF-8 and control characters are dropped.
PackIdentity ParsePackIdentity(const std::string& text);

// The pack's identity; empty when it has none or it cannot be read.
PackIdentity ReadPackIdentity(const BigReader& pack);

// "Kit A 1.0 by Someone": the name and version, then the author unless
// `withAuthor` is false; empty when those fields are.
std::string DescribePackIdentity(const PackIdentity& identity, bool withAuthor = true);

// `text` as valid UTF-8 without control characters, at most `limit` bytes,
// cut at a character.
std::string CleanIdentityText(const std::string& text, size_t limit = kPackIdentityFieldLimit);
