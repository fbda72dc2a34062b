// bigpatch: installs FIFA 2005 content packs and works with the game's BIG
// archives, its file index and RefPack data, from the command line.
#include <cstdio>
#include <new>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "os/CodePage.h"
#include "os/FileError.h"

namespace cli {
namespace {

int g_exitStatus = kExitOk;

}  // namespace

void SetAction(CLI::App* command, std::function<int()> action)
{
    command->callback([action = std::move(action)] {
        try {
            g_exitStatus = action();
        } catch (const FileError& e) {
            Error(ToHost(e.Describe()));
            g_exitStatus = kExitFailed;
        } catch (const std::bad_alloc&) {
            Error("out of memory");
            g_exitStatus = kExitFailed;
        } catch (const std::exception& e) {
            Error(e.what());
            g_exitStatus = kExitFailed;
        }
    });
}

void Error(const std::string& message) { std::fprintf(stderr, "bigpatch: %s\n", message.c_str()); }
void Warn(const std::string& message) { std::fprintf(stderr, "bigpatch: warning: %s\n", message.c_str()); }

}  // namespace cli

int main(int argc, char** argv)
{
    CLI::App app{"bigpatch: installs FIFA 2005 content packs (files.data) and works with the\n"
                 "game's BIG archives, its file index data\\fifa.fat and RefPack data.",
                 "bigpatch"};
    app.set_version_flag("--version", std::string("bigpatch ") + BIGPATCH_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    int codePage = 0;
    app.add_option("--codepage", codePage,
                   "ANSI code page of names in archives and scripts (default: the one Wine would "
                   "use for this locale, else 1252)")
        ->check(CLI::PositiveNumber);

    // In the order the help lists them.
    cli::AddBigCommand(app);
    cli::AddInstallCommand(app);
    cli::AddPlanCommand(app);
    cli::AddRestoreCommands(app);
    cli::AddConflictsCommand(app);
    cli::AddPruneCommand(app);
    cli::AddFatCommand(app);
    cli::AddPackCommand(app);
    cli::AddKeyCommand(app);
    cli::AddRefPackCommand(app);
    cli::AddDemoCommand(app);

    app.parse_complete_callback([&] {
        if (codePage != 0 && !os::SetAnsiCodePage(codePage))
            throw CLI::ValidationError("--codepage", "code page " + std::to_string(codePage) +
                                                         " is not supported on this system");
    });

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return cli::kExitUsage;
    }
    std::fflush(stdout);
    return cli::g_exitStatus;
}
