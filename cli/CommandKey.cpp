// bigpatch key: the game index's key of entry names.
#include <cstdio>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "gameindex/EntryKey.h"

namespace cli {
namespace {

int Key(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        // Keys are made from the name's bytes as an archive stores them.
        const std::string stored = NameFromHost(name);
        const EntryKey key = MakeEntryKey(stored);
        Print("0x%08X 0x%02X 0x%02X %s\n", key.nameHash, key.keyByte, EntryTypeCode(stored), name.c_str());
    }
    return kExitOk;
}

}  // namespace

void AddKeyCommand(CLI::App& app)
{
    CLI::App* key = app.add_subcommand(
        "key", "Print the index key of entry names: name hash, key byte, type code, name");
    static std::vector<std::string> names;
    key->add_option("NAME", names, "entry names exactly as an archive stores them (case and folder part count)")
        ->required();
    SetAction(key, [] { return Key(names); });
}

}  // namespace cli
