// bigpatch refpack decode | encode: RefPack data as the game stores it.
#include <climits>
#include <cstdio>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "gameindex/RefPack.h"
#include "os/File.h"

namespace cli {
namespace {

int Decode(const std::string& in, const std::string& out)
{
    const std::vector<uint8_t> stream = os::ReadWholeFile(FromHost(in));
    if (!LooksLikeRefPack(stream.data(), stream.size()))
        Warn(in + ": does not start with 10 FB or 11 FB, decoding it anyway");
    int32_t size = stream.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(stream.size());
    // Any length warning is the decoder's own line on standard output.
    const std::unique_ptr<uint8_t[]> data = RefPackDecompress(stream.data(), size);
    std::fflush(stdout);
    os::WriteWholeFile(data.get(), static_cast<size_t>(size), FromHost(out));
    return kExitOk;
}

int Encode(const std::string& in, const std::string& out, int header, const std::string& level)
{
    const std::vector<uint8_t> data = os::ReadWholeFile(FromHost(in));
    if (data.size() > kRefPackMaxSize) {
        Error(in + ": " + std::to_string(data.size()) +
              " bytes; a RefPack stream holds at most 16777215 (its size field has 24 bits)");
        return kExitFailed;
    }
    const std::vector<uint8_t> stream =
        RefPackCompress(data, header == 11 ? RefPackHeaderForm::Long : RefPackHeaderForm::Short,
                        RefPackLevelNamed(level));
    os::WriteWholeFile(stream.data(), stream.size(), FromHost(out));
    return kExitOk;
}

}  // namespace

void AddRefPackCommand(CLI::App& app)
{
    CLI::App* refpack = app.add_subcommand("refpack", "Decompress or compress RefPack data");
    refpack->require_subcommand(1);

    CLI::App* decode = refpack->add_subcommand(
        "decode", "Decompress IN to OUT: exactly the declared size, zeros where the stream falls short");
    static std::string decodeIn, decodeOut;
    decode->add_option("IN", decodeIn, "the RefPack stream")->required();
    decode->add_option("OUT", decodeOut, "the file to write")->required();
    SetAction(decode, [] { return Decode(decodeIn, decodeOut); });

    CLI::App* encode = refpack->add_subcommand("encode", "Compress IN (at most 16777215 bytes) to OUT");
    static std::string encodeIn, encodeOut, level = "normal";
    static int header = 10;
    encode->add_option("IN", encodeIn, "the file to compress")->required();
    encode->add_option("OUT", encodeOut, "the RefPack stream to write")->required();
    encode->add_option("--header", header, "10: the 5-byte header (default); 11: 8 bytes, the last three zero")
        ->check(CLI::IsMember({10, 11}));
    encode->add_option("--level", level, "fast, normal (default) or best (smallest output, slowest)")
        ->check(CLI::IsMember(
            std::vector<std::string>(std::begin(kRefPackLevelNames), std::end(kRefPackLevelNames))));
    SetAction(encode, [] { return Encode(encodeIn, encodeOut, header, level); });
}

}  // namespace cli
