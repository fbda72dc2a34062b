#include "packfile/ReservedNames.h"

#include "os/NameCompare.h"

const char* ReservedEntryRole(const std::string& name)
{
    if (os::NamesEqualNoCase(name, kInstallScriptName))
        return "the pack's install script";
    if (os::NamesEqualNoCase(name, kPackIdentityEntryName))
        return "the entry holding the pack's name, version and author";
    return nullptr;
}

const char* ReservedEntrySpelling(const std::string& name)
{
    for (const char* reserved : {kInstallScriptName, kPackIdentityEntryName})
        if (os::NamesEqualNoCase(name, reserved))
            return reserved;
    return nullptr;
}
