#include "cli/Run.h"

#include <cstdio>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "archive/BigDirectory.h"
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/NumberOption.h"
#include "cli/ShellCompletion.h"
#include "cli/UsageMistakes.h"
#include "os/CodePage.h"
#include "os/Console.h"
#include "os/Utf16.h"
#include "os/File.h"
#include "os/FileError.h"

#include "BigpatchVersion.h"  // made at build time from git describe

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
            Error(ToHost(os::PathInMessage(e.Path()) + ": " + ArchiveFaultText(e)));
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

void Error(const std::string& message) { os::WriteText(stderr, "bigpatch: " + message + "\n"); }
void Warn(const std::string& message) { os::WriteText(stderr, "bigpatch: warning: " + message + "\n"); }

namespace {

// The parser's own words (help, version, a usage error) go where the tool's
// text goes, so that a name they quote shows on a console as typed.
int ExitWith(CLI::App& app, const CLI::Error& e)
{
    std::ostringstream out, err;
    const int status = app.exit(e, out, err);
    os::WriteText(stdout, out.str());
    os::WriteText(stderr, err.str());
    return status;
}

// The help lists commands under "Commands:", at every level.
void NameCommandsInHelp(CLI::App& command)
{
    for (CLI::App* sub : command.get_subcommands([](CLI::App*) { return true; })) {
        sub->group("Commands");
        NameCommandsInHelp(*sub);
    }
}

}  // namespace

int Run(int argc, const char* const* argv)
{
    g_exitStatus = kExitOk;
    CLI::App app{"bigpatch: installs FIFA 2005 content packs (files.data) and works with the\n"
                 "game's BIG archives, its file index data\\fifa.fat and RefPack data.",
                 "bigpatch"};
    app.set_version_flag("--version", std::string("bigpatch ") + BIGPATCH_VERSION);
    app.require_subcommand(1);
    // The help's words for what the tool calls its commands.
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.get_formatter()->label("SUBCOMMANDS", "COMMANDS");
    app.fallthrough();
    app.failure_message(UsageFailureMessage);
    int codePage = 0;
    app.add_option("--codepage", codePage,
                   "ANSI code page of names in archives and scripts (default: the one Wine would "
                   "use for this locale, else 1252)")
        ->transform(WholeNumberIn(1, 65535, "code page number"));

    // In the order the help lists them.
    AddBigCommand(app);
    AddInstallCommand(app);
    AddPlanCommand(app);
    AddWhereCommand(app);
    AddRestoreCommands(app);
    AddDisableCommands(app);
    AddConflictsCommand(app);
    AddPruneCommand(app);
    AddFatCommand(app);
    AddPackCommand(app);
    AddKeyCommand(app);
    AddRefPackCommand(app);
    AddFshCommand(app);
    AddDemoCommand(app);
    NameCommandsInHelp(app);

    app.parse_complete_callback([&] {
        if (codePage != 0 && !os::SetAnsiCodePage(codePage))
            throw CLI::ValidationError("--codepage", "code page " + std::to_string(codePage) +
                                                         " is not supported on this system");
    });

    // Asked by the build, which installs the scripts: hidden from the help.
    const std::string kCompletion = "--completion=";
    if (argc == 2 && std::string(argv[1]).compare(0, kCompletion.size(), kCompletion) == 0) {
        const std::optional<std::string> script = ShellCompletion(app, argv[1] + kCompletion.size());
        if (!script) {
            Error(std::string(argv[1]) + ": the shells completed are bash and zsh");
            return kExitUsage;
        }
        os::WriteText(stdout, *script);
        return kExitOk;
    }

    if (argc == 1) {  // the tool alone: what it can do
        os::WriteText(stdout, app.help());
        return kExitOk;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return ExitWith(app, e);
    } catch (const CLI::CallForAllHelp& e) {
        return ExitWith(app, e);
    } catch (const CLI::CallForVersion& e) {
        return ExitWith(app, e);
    } catch (const CLI::ParseError& e) {
        ExitWith(app, e);
        return kExitUsage;
    }
    std::fflush(stdout);
    return g_exitStatus;
}

}  // namespace cli

