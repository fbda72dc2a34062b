// SHA-256 as the system or nettle gives it, held to the standard's vectors
// (FIPS 180-4 examples, and the NIST long-message one), fed whole and in
// pieces that straddle the 64-byte block; and the pack's hash as sha256sum
// prints it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InstallFixtures.h"
#include "os/FileError.h"
#include "os/Sha256.h"
#include "packfile/PackHash.h"

namespace {

std::string HexOf(const std::string& message, size_t piece)
{
    os::Sha256 hash("the test's bytes");
    for (size_t at = 0; at < message.size(); at += piece)
        hash.Add(reinterpret_cast<const uint8_t*>(message.data()) + at, std::min(piece, message.size() - at));
    return os::HexDigest(hash.Finish());
}

TEST(Sha256Test, KnownVectorsWholeAndInPieces)
{
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 20));
        for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(1) << 20})
            EXPECT_EQ(HexOf(c.message, piece), c.digest) << "in pieces of " << piece;
    }
}

TEST(Sha256Test, APacksHashIsTheSha256OfItsFile)
{
    fixtures::TempFolder folder;
    const std::string path = folder.Str() + "files.data";
    // Past the file reader's block, so that the blocks join as they should.
    std::string bytes((1 << 20) + 3, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 % 251);
    fixtures::WriteFile(path, fixtures::Bytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(PackHash(path), HexOf(bytes, 1 << 16));
    EXPECT_TRUE(IsPackHash(PackHash(path)));
    for (const char* other : {"0123456789abcdef-7", "", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"})
        EXPECT_FALSE(IsPackHash(other)) << other;
    try {
        PackHash(folder.Str() + "missing.data");
        ADD_FAILURE() << "a missing pack was hashed";
    } catch (const FileError& e) {
        EXPECT_EQ(e.Path(), folder.Str() + "missing.data");
    }
}

}  // namespace
