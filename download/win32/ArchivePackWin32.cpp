// download/ArchivePack.h in the Windows programs: no download is read, the
// player is told to extract it.
#include "download/ArchivePack.h"

#include "os/PathText.h"

std::unique_ptr<DownloadedPack> OpenPackInArchive(const std::string& archive, const char* kind,
                                                  const std::string& inside, const DownloadLimits&)
{
    (void)inside;
    throw DownloadError(os::ShownText(archive) + " is " + kind +
                        ": bigpatch.exe takes extracted folders only, so extract it and give --pack the folder "
                        "that holds its files.data");
}
