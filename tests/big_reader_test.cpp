// Reading a pack entry by entry: what a directory lists costs nothing until
// an entry is read, so a small file whose directory names one region
// thousands of times opens, plans and installs as its bytes allow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "InstallFixtures.h"
#include "archive/BigReader.h"
#include "install/InstallPlan.h"
#include "install/InstallRun.h"
#include "os/CodePage.h"

using namespace fixtures;
namespace fs = std::filesystem;

namespace {

void Put32(std::string& out, uint32_t v, bool bigEndian)
{
    for (int k = 0; k < 4; ++k)
        out += static_cast<char>(bigEndian ? v >> (24 - 8 * k) : v >> (8 * k));
}

// A pack: install.exec (`script`), then `copies` entries all naming the same
// `body` bytes of the file.
void WriteOverlappingPack(const std::string& path, const Bytes& script, const Bytes& body, int copies)
{
    std::vector<std::string> names{"install.exec"};
    for (int i = 0; i < copies; ++i)
        names.push_back("same_" + std::to_string(i) + ".bin");
    uint32_t header = 16 + 8;
    for (const std::string& n : names)
        header += static_cast<uint32_t>(8 + n.size() + 1);
    const uint32_t bodyAt = header + static_cast<uint32_t>(script.size());
    std::string file = "BIGF";
    Put32(file, bodyAt + static_cast<uint32_t>(body.size()), false);
    Put32(file, static_cast<uint32_t>(names.size()), true);
    Put32(file, header, true);
    for (size_t i = 0; i < names.size(); ++i) {
        Put32(file, i == 0 ? header : bodyAt, true);
        Put32(file, static_cast<uint32_t>(i == 0 ? script.size() : body.size()), true);
        file += names[i];
        file += '\0';
    }
    file += std::string("L253\0\0\0\0", 8);
    file.append(script.begin(), script.end());
    file.append(body.begin(), body.end());
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
}

TEST(BigReader, AnEntryListedThousandsOfTimesCostsOnlyWhatIsRead)
{
    ASSERT_TRUE(os::SetAnsiCodePage(1252));
    const fs::path root = fs::path(::testing::TempDir()) / "big_reader_overlap";
    fs::remove_all(root);
    fs::create_directories(root / "game" / "data");
    const std::string pack = (root / "files.data").string();
    Bytes body(1 << 20);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>(i * 7919 % 251);
    // 3,000 entries of 1 MiB: 3 GB listed in a file of 1 MB.
    WriteOverlappingPack(pack, Script({{"same_2999.bin", "", 0, 0}}), body, 3000);

    // Whole, the archive is refused: its entries would not fit an archive.
    EXPECT_THROW(BigArchive::Open(pack), FormatError);

    const BigReader reader = BigReader::Open(pack);
    ASSERT_EQ(reader.EntryCount(), 3001);
    EXPECT_EQ(reader.Entry(1234).size, body.size());
    EXPECT_EQ(reader.Read(reader.FindEntry("SAME_1234.BIN")), body);
    EXPECT_EQ(reader.ReadStart(7, 3), Bytes(body.begin(), body.begin() + 3));

    // The install reads the one entry its record names.
    WriteBig((root / "game" / "data" / "zdata_01.big").string(), {{"a.txt", B("a")}});
    const std::string game = (root / "game").string() + "/";
    const InstallPlan plan = PlanInstall({game, pack});
    ASSERT_TRUE(plan.Holds()) << FailureText(plan.Failure()->failure);
    InstallRecordList records;
    SilentUi ui;
    ASSERT_EQ(RunInstall({game, pack}, records, ui), InstallOutcome::Complete) << ui.last;
    EXPECT_EQ(ReadFile(root / "game" / "same_2999.bin"), body);
    fs::remove_all(root);
}

}  // namespace
