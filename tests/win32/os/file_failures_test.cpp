// The table of file failures (tests/FileFailureCases.h) on Windows: each
// failing operation must name the same path, with the same kind, as on the
// host, where tests/os_test.cpp runs the same table.
//
//   file_failures_test SCRATCH_FOLDER      an empty folder, in Windows form
//
// The table runs in the folder and again in a folder inside it given as host
// text (os/File.h), whose name the ANSI code page cannot spell.
//
// Prints one line per mismatch and exits 1 if there was any.

#include <cstdio>
#include <string>

#include "os/PathText.h"
#include "tests/FileFailureCases.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: file_failures_test SCRATCH_FOLDER\n");
        return 2;
    }
    std::string base = argv[1];
    if (base.empty() || base.back() != '\\')
        base += '\\';
    try {
        file_failures::MakeScratch(base);
    } catch (const FileError& e) {
        std::printf("FAIL cannot make the scratch folder: %s\n", e.Describe().c_str());
        return 1;
    }
    int failures = 0;
    file_failures::RunCases(base, [&](const std::string& failure) {
        ++failures;
        std::printf("FAIL %s\n", failure.c_str());
    });
    // Again below a folder given as host text, of a name the ANSI code page
    // cannot spell, where the calls go wide.
    const std::string host = os::PathFromHost(std::string(argv[1]) + "\\\xD0\x98\xD0\xB3\xD1\x80\xD1\x8B \xE6\x97\xA5") + "\\";
    try {
        os::CreateFolder(host);
        file_failures::MakeScratch(host);
    } catch (const FileError& e) {
        std::printf("FAIL cannot make the scratch folder: %s\n", os::ShownText(e.Describe()).c_str());
        return 1;
    }
    file_failures::RunCases(host, [&](const std::string& failure) {
        ++failures;
        std::printf("FAIL %s\n", os::ShownText(failure).c_str());
    });
    if (failures == 0)
        std::printf("ok: every failure names the path and kind of the table, below a folder of any name too\n");
    return failures == 0 ? 0 : 1;
}
