#pragma once
// The one files.data of a download (a zip, 7-Zip or RAR archive): read into
// memory by the Linux tool (download/libarchive/); the Windows programs take
// extracted folders only and say so (download/win32/).

#include <memory>
#include <string>

#include "download/DownloadedPack.h"

// `archive` is a download of `kind` (DownloadKindOf). `inside` is the path
// of the pack inside it, or empty for its one files.data.
std::unique_ptr<DownloadedPack> OpenPackInArchive(const std::string& archive, const char* kind,
                                                  const std::string& inside, const DownloadLimits& limits);

// The entry names of a download the pack may be: a base name of
// "files.data" in any letter case, after either separator.
bool IsPackEntryName(const std::string& name);
