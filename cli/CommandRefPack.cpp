// bigpatch refpack decode | encode | info: RefPack data as the game stores it.
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>

#include "archive/ByteOrder.h"
#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/NumberOption.h"
#include "gameindex/RefPack.h"
#include "os/File.h"

namespace cli {
namespace {

// Files of some EA games (and of the tools around them) wrap a stream:
//
//   offset  width  order  field
//        0      4         "EAR" and a 0 byte
//        4      4  LE     size of the decoded data
//        8                the RefPack stream, header and all
//
// The game's own entries are never wrapped.
constexpr uint8_t kWrapperMagic[4] = {'E', 'A', 'R', 0};
// The four magic bytes plus the four size bytes; the stream begins right behind them.
constexpr size_t kWrapperSize = 8;

// A file as RefPack input: where its stream starts, and the wrapper's size
// when it has one.
struct RefPackInput {
    std::vector<uint8_t> bytes;
    // Either 0 or kWrapperSize, and the latter only for files at least that long. It therefore
    // stays within bytes, and StreamLength cannot wrap around below zero.
    size_t streamStart = 0;
    // Empty means there is no wrapper; a wrapper that declares 0 bytes is a value of its own.
    std::optional<uint32_t> wrapperSize;

    // Points into bytes, so it is valid as long as this object lives and its vector is not
    // changed.
    const uint8_t* Stream() const { return bytes.data() + streamStart; }
    size_t StreamLength() const { return bytes.size() - streamStart; }
    bool StartsWithHeader() const { return LooksLikeRefPack(Stream(), StreamLength()); }
};

RefPackInput ReadRefPackInput(const std::string& in)
{
    RefPackInput input;
    input.bytes = os::ReadWholeFile(FromHost(in));
    // The length is tested first so that neither the comparison nor the size field reads past the
    // end. A file of exactly 8 bytes can be a wrapper with an empty stream; a shorter one is taken
    // as a bare stream.
    if (input.bytes.size() >= kWrapperSize && std::memcmp(input.bytes.data(), kWrapperMagic, 4) == 0) {
        input.streamStart = kWrapperSize;
        // The lowest byte comes first: 00 10 00 00 is 4096.
        input.wrapperSize = LoadLE32(&input.bytes[4]);
    }
    return input;
}

const char* kNoHeader = "does not start with a RefPack header (10 FB, 11 FB, or either wrapped in EAR\\0)";

// Reads the first stream byte without a length test, so StartsWithHeader must have held before, as
// Info makes sure. The second byte is then known and is written as fixed text.
std::string HeaderText(const RefPackInput& input)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02X FB", input.Stream()[0]);
    return text;
}

// Writes the size the stream declares. A wrapper's own size is compared with it but does not
// decide anything.
int Decode(const std::string& in, const std::string& out, bool force)
{
    const RefPackInput input = ReadRefPackInput(in);
    if (!input.StartsWithHeader()) {
        // Whatever the bytes, the decoder would make a file of the size their
        // third to fifth bytes spell: refused unless asked for.
        if (!force) {
            Error(in + ": " + kNoHeader + "; --force decodes it anyway");
            return kExitFailed;
        }
        Warn(in + ": " + kNoHeader + ", decoding it anyway");
    }
    const size_t length = input.StreamLength();
    // Goes in as the length of the input and comes back as the size of the decoded data. The
    // decoder counts in int32_t, so a longer stream is passed as its first 2147483647 bytes
    // instead of as a negative number.
    int32_t size = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
    // Any length warning is the decoder's own line on standard output.
    const std::unique_ptr<uint8_t[]> data = RefPackDecompress(input.Stream(), size);
    // Flushed so that a line from the decoder comes out ahead of the warning below.
    std::fflush(stdout);
    // A disagreement is only a warning: with 4096 in the wrapper and 4000 in the stream, 4000
    // bytes are written. Without a wrapper the first test ends it.
    if (input.wrapperSize && *input.wrapperSize != static_cast<uint32_t>(size))
        Warn(in + ": the EAR wrapper gives " + std::to_string(*input.wrapperSize) + " bytes, the stream declares " +
             std::to_string(size) + "; the stream's size is written");
    os::WriteWholeFile(data.get(), static_cast<size_t>(size), FromHost(out));
    return kExitOk;
}

// Writes a bare stream; the EAR wrapper is read by this command but not made.
int Encode(const std::string& in, const std::string& out, int header, const std::string& level)
{
    const std::vector<uint8_t> data = os::ReadWholeFile(FromHost(in));
    // Refused before compressing or writing, so an existing output file stays as it is. Exactly
    // 16777215 bytes are still accepted.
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

// Why a walk ended: a name for --json, and words that follow "and ends".
struct StopText {
    const char* id;
    const char* words;
};

StopText StopTextOf(RefPackStop stop)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new one. The return after the switch covers a value that none of the cases name.
    switch (stop) {
    case RefPackStop::StopCommand:
        return {"stopCommand", "at a stop command"};
    case RefPackStop::InputEnd:
        return {"inputEnd", "where the input ends, without a stop command"};
    case RefPackStop::CommandCutShort:
        return {"commandCutShort", "at a command whose bytes run past the end of the input"};
    case RefPackStop::OutputFull:
        return {"outputFull", "at a command that would pass the declared size"};
    case RefPackStop::CopyBeforeStart:
        return {"copyBeforeStart", "at a copy reaching before the start of the output"};
    }
    return {"?", "?"};
}

// Describes the stream without writing decoded data. A stream with a bad length is still a
// successful answer and exits with kExitOk; a missing header is what fails.
int Info(const std::string& in, bool json)
{
    const RefPackInput input = ReadRefPackInput(in);
    if (!input.StartsWithHeader()) {
        Error(in + ": " + kNoHeader);
        return kExitFailed;
    }
    const RefPackHeader header = ReadRefPackHeader(input.Stream(), input.StreamLength());
    // The walk the index rebuild makes to learn what a stream holds: the
    // commands' counts alone, no output.
    const RefPackDecodeResult walk =
        RefPackMeasure({input.Stream(), input.StreamLength()}, header.declaredSize);
    // Counted from the start of the stream, so a wrapper's 8 bytes are not part of it: a stream of
    // 1000 bytes of which the walk consumes 996 leaves 4.
    const size_t after = input.StreamLength() - walk.consumed;
    // The same facts as the text form below; complete follows the same comparison as its result
    // line.
    if (json) {
        nlohmann::json out = {{"file", JsonName(FromHost(in))},
                              {"wrapper", input.wrapperSize ? "EAR" : "none"},
                              {"header", HeaderText(input)},
                              {"headerLength", header.commandsOffset},
                              {"declaredSize", header.declaredSize},
                              {"streamLength", input.StreamLength()},
                              {"produced", walk.produced},
                              {"reached", walk.reached},
                              {"consumed", walk.consumed},
                              {"bytesAfter", after},
                              {"stop", StopTextOf(walk.stop).id},
                              {"complete", walk.reached == header.declaredSize}};
        // The key exists only for a wrapped file; the wrapper field above tells which case it is.
        if (input.wrapperSize)
            out["wrapperSize"] = *input.wrapperSize;
        PrintJsonDocument(out);
        return kExitOk;
    }
    if (input.wrapperSize)
        std::printf("wrapper   EAR\\0, declares %u bytes%s\n", *input.wrapperSize,
                    *input.wrapperSize == header.declaredSize ? "" : ", not the stream's size");
    std::printf("header    %s (%zu bytes)\n", HeaderText(input).c_str(), header.commandsOffset);
    std::printf("declared  %u bytes\n", header.declaredSize);
    std::printf("stream    %zu bytes\n", input.StreamLength());
    std::printf("walk      produces %zu bytes from %zu input bytes and ends %s\n", walk.produced, walk.consumed,
                StopTextOf(walk.stop).words);
    // The two differ when a command was refused because it would pass the declared size. With 100
    // declared, 96 produced and a command for 8 more, reached is 104.
    if (walk.reached != walk.produced)
        std::printf("          the refused command would have reached %zu bytes\n", walk.reached);
    if (after > 0)
        std::printf("          %zu input bytes follow where it ends\n", after);
    // Judged by length alone, whatever ended the walk; the 104 of 100 above reads bad length: 104
    // instead of 100. The joined string is a temporary that lives until printf returns, so its
    // c_str is valid for the call.
    std::printf("result    %s\n", walk.reached == header.declaredSize
                                     ? "complete: the stream gives its declared size"
                                     : ("bad length: " + std::to_string(walk.reached) + " instead of " +
                                        std::to_string(header.declaredSize))
                                           .c_str());
    return kExitOk;
}

}  // namespace

// As with the other commands, the option variables are static because parsing fills them after
// this function has returned. Each subcommand has its own set.
void AddRefPackCommand(CLI::App& app)
{
    CLI::App* refpack = app.add_subcommand("refpack", "Decompress, compress or describe RefPack data");
    refpack->require_subcommand(1);

    CLI::App* decode = refpack->add_subcommand(
        "decode", "Decompress IN to OUT: exactly the declared size, zeros where the stream falls short");
    static std::string decodeIn, decodeOut;
    static bool decodeForce = false;
    decode->add_option("IN", decodeIn, "the RefPack stream (10 FB or 11 FB, or wrapped in EAR\\0)")->required();
    decode->add_option("OUT", decodeOut, "the file to write")->required();
    decode->add_flag("--force", decodeForce, "decode IN even when it does not start with a RefPack header");
    SetAction(decode, [] { return Decode(decodeIn, decodeOut, decodeForce); });

    CLI::App* encode = refpack->add_subcommand("encode", "Compress IN (at most 16777215 bytes) to OUT");
    static std::string encodeIn, encodeOut, level = "normal";
    // The number the user gives, not a size: 10 and 11 stand for the first header byte, written in
    // hex. The transform below refuses other values.
    static int header = 10;
    encode->add_option("IN", encodeIn, "the file to compress")->required();
    encode->add_option("OUT", encodeOut, "the RefPack stream to write")->required();
    encode->add_option("--header", header, "10: the 5-byte header (default); 11: 8 bytes, the last three zero")
        ->transform(WholeNumberIn(10, 11, "RefPack header kind"));
    // Unknown level names are turned away while parsing, before Encode reads its input.
    encode->add_option("--level", level, "fast, normal (default) or best (smallest output, slowest)")
        ->check(CLI::IsMember(
            std::vector<std::string>(std::begin(kRefPackLevelNames), std::end(kRefPackLevelNames))));
    SetAction(encode, [] { return Encode(encodeIn, encodeOut, header, level); });

    CLI::App* info = refpack->add_subcommand(
        "info", "Show a stream's header, its declared size and what a walk of its commands finds");
    static std::string infoIn;
    static bool infoJson = false;
    info->add_option("IN", infoIn, "the RefPack stream")->required();
    info->add_flag("--json", infoJson, "print JSON");
    SetAction(info, [] { return Info(infoIn, infoJson); });
}

}  // namespace cli
