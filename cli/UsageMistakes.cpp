#include "cli/UsageMistakes.h"

#include <cctype>
#include <string>
#include <vector>

#include "cli/NearestName.h"

namespace cli {
namespace {

// "-x", "--name", not "-1" (a negative number, which no option takes here
// but which is no misspelt option either).
bool LooksLikeOption(const std::string& word)
{
    return word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1]));
}

// The command the parse had reached: the last one chosen at each level.
const CLI::App* CommandReached(const CLI::App* app)
{
    while (!app->get_subcommands().empty())
        app = app->get_subcommands().back();
    return app;
}

// "big list" for bigpatch big list; "" for the tool itself.
std::string CommandPath(const CLI::App* command)
{
    std::string path;
    for (; command->get_parent(); command = command->get_parent())
        path = command->get_name() + (path.empty() ? "" : " " + path);
    return path;
}

std::string Named(const std::string& path, const std::string& word)
{
    return path.empty() ? word : path + " " + word;
}

// The words no command or option took, from every level the parse went
// through (an unknown word falls through to the levels above).
std::vector<std::string> WordsLeftOver(const CLI::App* app)
{
    std::vector<std::string> words;
    for (;;) {
        for (const std::string& word : app->remaining())
            words.push_back(word);
        if (app->get_subcommands().empty())
            return words;
        app = app->get_subcommands().back();
    }
}

std::vector<const CLI::App*> CommandsOf(const CLI::App* command)
{
    return command->get_subcommands([](const CLI::App* sub) { return !sub->get_disabled(); });
}

// The options a command takes where it was reached: its own and, as the
// tool lets them follow a command, those of the levels above it.
std::vector<std::string> OptionNames(const CLI::App* command)
{
    std::vector<std::string> names;
    for (; command; command = command->get_parent())
        for (const CLI::Option* option : command->get_options()) {
            for (const std::string& name : option->get_lnames())
                names.push_back("--" + name);
            for (const std::string& name : option->get_snames())
                names.push_back("-" + name);
        }
    return names;
}

std::string UnknownOption(const CLI::App* command, const std::string& typed)
{
    const std::string option = typed.substr(0, typed.find('='));  // --gmae=DIR
    const std::string path = CommandPath(command);
    const std::vector<std::string> nearest = NearestNames(option, OptionNames(command));
    std::string text = "bigpatch: " + Named(path, option) + ": no such option; ";
    if (!nearest.empty())
        return text + "did you mean " + OneOf(nearest) + "?\n";
    return text + Named("bigpatch", Named(path, "--help")) + " lists them\n";
}

std::string UnknownCommand(const CLI::App* command, const std::string& typed)
{
    const std::string path = CommandPath(command);
    std::vector<std::string> names;
    for (const CLI::App* sub : CommandsOf(command))
        names.push_back(sub->get_name());
    std::vector<std::string> nearest = NearestNames(typed, names);
    for (std::string& name : nearest)
        name = Named(path, name);
    if (nearest.empty()) {
        // A command of the level below typed without the one it belongs to:
        // "bigpatch list" for "bigpatch big list".
        for (const CLI::App* sub : CommandsOf(command))
            for (const CLI::App* below : CommandsOf(sub))
                if (CLI::detail::to_lower(typed) == below->get_name())
                    nearest.push_back(Named(path, sub->get_name() + " " + below->get_name()));
    }
    std::string text = "bigpatch: " + Named(path, typed) + ": no such command; ";
    if (!nearest.empty())
        return text + "did you mean " + OneOf(nearest) + "?\n";
    return text + (path.empty() ? "the commands are " : path + "'s commands are ") + AllOf(names) + "\n";
}

}  // namespace

std::string UsageFailureMessage(const CLI::App* app, const CLI::Error& error)
{
    const CLI::App* command = CommandReached(app);
    const std::vector<std::string> words = WordsLeftOver(app);
    // An unknown word is the mistake to tell first: a missing argument or
    // command it leads to follows from it. A word in a command's place is
    // taken for a command, one more argument elsewhere keeps the parser's words.
    const bool wantsCommand = command->get_require_subcommand_min() > 0 && !CommandsOf(command).empty();
    for (const std::string& word : words) {
        if (LooksLikeOption(word))
            return UnknownOption(command, word);
        if (wantsCommand)
            return UnknownCommand(command, word);
    }
    return CLI::FailureMessage::simple(app, error);
}

}  // namespace cli
