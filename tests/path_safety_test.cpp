// The one rule of what a pack or an archive may name: every path stays inside
// the folder it is appended to, on Windows as well as here.
#include <gtest/gtest.h>

#include <string>

#include "install/PathSafety.h"

namespace {

using namespace std::string_literals;

struct PathCase {
    std::string path;
    std::string refusal;  // empty: safe
};

const PathCase kPathCases[] = {
    // Inside the folder.
    {"", ""},
    {"a.txt", ""},
    {"data\\zdata_02.big", ""},
    {"docs\\", ""},
    {".\\a.txt", ""},
    {"a\\.\\b.txt", ""},
    {"..a\\a..\\a.. b\\...x", ""},  // dots beside other characters are names
    {" \\a.txt", ""},               // one blank, like one dot, climbs nothing
    {"\\a.txt", ""},                // appended to the folder, one separator stays inside
    {"a/b.txt", ""},
    // Out of it.
    {"..", "leaves the folder (\"..\")"},
    {"..\\x", "leaves the folder (\"..\")"},
    {"a\\..\\..\\x", "leaves the folder (\"..\")"},
    {"a/../x", "leaves the folder (\"..\")"},
    // Windows drops trailing dots and blanks: each of these is ".." or "." there.
    {"...\\x", "leaves the folder (\"...\")"},
    {".. \\x", "leaves the folder (\".. \")"},
    {"docs\\. \\x.txt", "leaves the folder (\". \")"},
    {"x\\. ", "leaves the folder (\". \")"},
    {"  \\x", "leaves the folder (\"  \")"},
    {". .\\x", "leaves the folder (\". .\")"},
    // Drives, streams, devices, network shares, and names the system cuts short.
    {"C:\\x.big", "holds a drive or stream (\":\")"},
    {"data\\a.big:evil", "holds a drive or stream (\":\")"},
    {"\\\\server\\share\\a.big", "starts with a device or network prefix (\"\\\\\")"},
    {"//server/share", "starts with a device or network prefix (\"\\\\\")"},
    {"\\/x", "starts with a device or network prefix (\"\\\\\")"},
    {"..\0x"s, "holds a 0 byte"},
    {"a\0b"s, "holds a 0 byte"},
};

TEST(PathSafety, EachPathIsSafeOrRefusedWithItsReason)
{
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE("path \"" + c.path + "\"");
        EXPECT_EQ(PathRefusal(c.path), c.refusal);
        EXPECT_EQ(LeavesGameFolder(c.path), !c.refusal.empty());
    }
}

}  // namespace
