#pragma once
// The one way this program writes a pack (pack build, the pack of an edit
// of a game's archive, the demo's): "install.exec" first, as the installer
// reads it raw and pack tools lay packs out; then the entries in the order
// given, their bytes as given; last the pack's identity (PackIdentity.h)
// when it has one, so that a pack without one is laid out as before. The
// same script, entries and identity always give the same bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/BigArchive.h"
#include "packfile/InstallScript.h"
#include "packfile/PackIdentity.h"

namespace os { class InputFile; }

class PackWriter {
public:
    // Throws std::length_error for a script text that no record holds
    // (MakeInstallScript).
    PackWriter(std::string path, const std::vector<ScriptLine>& script, const PackIdentity& identity = {});
    PackWriter(PackWriter&&) noexcept;
    PackWriter& operator=(PackWriter&&) noexcept;
    ~PackWriter();

    const std::string& Path() const { return path_; }

    void Add(std::string name, std::vector<uint8_t> bytes);
    // The whole of `file`, opened now and streamed as the pack is written,
    // so an entry of any size costs no more memory than a copy buffer.
    // Throws FileError naming it when it cannot be opened or holds more
    // than an entry can (4 GiB).
    void AddFile(std::string name, const std::string& file);

    // The pack as Write lays it out, every entry in memory, for checks made
    // before it is written; a pack with entries from files has none.
    const BigArchive& Assembled();

    // Writes the pack, once; throws FileError, leaving what stood at the
    // path as it was.
    void Write();

private:
    struct Entry {
        std::string name;
        std::vector<uint8_t> bytes;
        std::unique_ptr<os::InputFile> file;  // else `bytes`
    };
    std::string path_;
    std::vector<uint8_t> script_;
    PackIdentity identity_;
    std::vector<Entry> entries_;
    std::optional<BigArchive> assembled_;
};
