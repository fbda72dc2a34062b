// bigpatch demo: a made-up game and a pack for it, to try everything on.
#include <cstdint>
#include <cstdio>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/DemoGame.h"
#include "cli/NumberOption.h"
#include "packfile/InstallScript.h"
#include "os/File.h"

namespace cli {

// Declares the demo command, whose action refuses to touch an existing demo unless forced, then
// has MakeDemo build the game and, unless told not to, the pack. The options live in static
// variables because the captureless action reads them after parsing.
void AddDemoCommand(CLI::App& app)
{
    CLI::App* demo = app.add_subcommand(
        "demo", "Make DIR/game (a small game folder of the real one's shape) and DIR/pack/files.data");
    static std::string folder;
    static DemoOptions options;
    demo->add_option("DIR", folder, "where to make it")->required();
    demo->add_option("--scale", options.scale,
                     "size as a fraction of a full game (1: 18 archives, about 20,000 entries, "
                     "1 GB); default: the small demo")
        ->check(DecimalIn(0, kLargestDemoScale, "demo scale"));
    demo->add_option("--seed", options.seed, "seed of the made-up contents")
        ->transform(WholeNumberUpTo(UINT64_MAX, "seed"));
    static bool noPack = false, force = false;
    demo->add_flag("--no-pack", noPack, "make the game alone, no DIR/pack (e.g. to install a pack of your own)");
    demo->add_flag("--force", force, "write the demo over an existing DIR/game (and DIR/pack)");
    SetAction(demo, [] {
        // The flag is negative and the option positive, so --no-pack turns pack off just before
        // use.
        options.pack = !noPack;
        // A game folder already there may be one someone plays or works on:
        // it is never written over unasked.
        const std::string base = FromHost(folder) + "\\";
        // The pack is looked for by its file, so an existing pack folder without that file does
        // not stop the command. One hit is enough to refuse, before MakeDemo writes anything.
        for (const std::string& made : {std::string("game"), std::string("pack\\") + kPackFileName})
            if (!force && (os::FolderExists(base + made) || os::FileExists(base + made))) {
                Error(folder + "/" + (made == "game" ? made : std::string("pack/") + kPackFileName) +
                      " already exists; --force writes the demo over it");
                // The casts give both returns the type int, which a lambda without a declared
                // return type needs.
                return static_cast<int>(kExitFailed);
            }
        MakeDemo(FromHost(folder), options);
        Print("game: %s/game\n", folder.c_str());
        if (options.pack)
            Print("pack: %s/pack/%s\n", folder.c_str(), kPackFileName);
        return static_cast<int>(kExitOk);
    });
}

}  // namespace cli
