#include "cli/RestoreReport.h"

#include "cli/Cli.h"
#include "cli/InstallNames.h"
#include "cli/UsageMistakes.h"
#include "install/GamePath.h"
#include "os/File.h"

namespace cli {

int InstallNumberTyped(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::stoi(text);
}

std::string KeptCopy(const UnrestorableFile& file)
{
    return "its kept copy " + os::HostPath(file.kept) + " " + file.why;
}

int NotRecorded(const std::string& game, const std::string& numberText, const std::vector<int>& recorded,
                const std::string& command)
{
    std::string numbers;
    for (int number : recorded)
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
    const std::string sentence = numberText + " is no finished install recorded in " +
                                 os::HostPath(game + kBackupFolderName) +
                                 (numbers.empty() ? " (none is)" : "; the recorded installs are " + numbers);
    if (!command.empty())
        return UsageMistake(command, sentence);
    Error(sentence);
    return kExitUsage;
}

void PrintTakingOutRefused(const RestoreResult& result)
{
    for (const std::string& file : result.changed)
        Error(ToHost(file) + " has changed since it was installed");
    for (const UnrestorableFile& file : result.unrestorable)
        Error(ToHost(os::GamePathInMessage(file.relative)) + " cannot be put back: " + KeptCopy(file));
    if (result.blockedBy)
        Error(InstallNamed(*result.blockedBy) + " cannot be made again without " + InstallNamed(result.install) +
              ": " + ToHost(result.blockedWhy));
}

}  // namespace cli
