#include "cli/InstallJson.h"

#include "cli/JsonText.h"
#include "history/BackupLayout.h"

namespace cli {

nlohmann::json TextOrNull(const std::string& utf8) { return utf8.empty() ? nlohmann::json() : nlohmann::json(utf8); }

nlohmann::json InstallJson(const Journal& install)
{
    return {{"number", install.number},
            {"folder", JsonName(InstallFolderName(install))},
            {"pack", install.pack.empty() ? nlohmann::json() : nlohmann::json(JsonPath(install.pack))},
            {"name", TextOrNull(install.identity.name)},
            {"version", TextOrNull(install.identity.version)},
            {"author", TextOrNull(install.identity.author)}};
}

}  // namespace cli
