#pragma once
// RefPack, the LZ77-style format of the game's compressed entries.
//
// Stream header:
//   offset  width  meaning
//        0      1  flag byte; bit 0 set: three more header bytes follow the
//                  size, so the commands start at 8 instead of 5
//        1      1  second magic byte (FB in the game's streams; not looked at)
//        2      3  declared uncompressed size D, 24-bit big-endian
//        5      3  only when bit 0 of the flag byte is set; skipped
//
// Commands follow back to back. Each first appends its literals (the bytes
// right after the command bytes), then a copy of earlier output taken from
// `distance` back from the end of the output after those literals; the copy
// runs front to back, so a distance below the length repeats bytes.
//
//   b0       bytes  literals        copy length                 copy distance
//   00..7F   2      b0&3            ((b0>>2)&7)+3      3..10    ((b0&0x60)<<3)+b1+1            1..1024
//   80..BF   3      b1>>6           (b0&0x3F)+4        4..67    ((b1&0x3F)<<8)+b2+1            1..16384
//   C0..DF   4      b0&3            ((b0&0x0C)<<6)+b3+5 5..1028 ((b0&0x10)<<12)+(b1<<8)+b2+1   1..131072
//   E0..FB   1      ((b0&0x1F)<<2)+4 (4..112)           -
//   FC..FF   1      b0&3, then stop (nothing when the output is already full)
//
// The decoders below never trust a command: one whose bytes or literals lie
// past the end of the input, whose output would pass D, or whose copy would
// reach before the start of the output is not carried out, and decoding
// stops right before it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Largest declared size the 24-bit field can hold.
inline constexpr size_t kRefPackMaxSize = 0xFFFFFF;

// The limits of the command forms, in the format's own terms.
inline constexpr size_t kRefPackMaxShortDistance = 1024;
inline constexpr size_t kRefPackMaxMediumDistance = 16384;
inline constexpr size_t kRefPackMaxLongDistance = 131072;
inline constexpr size_t kRefPackMaxShortLength = 10;
inline constexpr size_t kRefPackMaxMediumLength = 67;
inline constexpr size_t kRefPackMaxLongLength = 1028;
inline constexpr size_t kRefPackMaxLiteralRun = 112;

struct RefPackHeader {
    uint32_t declaredSize;   // D; header bytes missing from a short input count as zero
    size_t commandsOffset;   // 5 or 8
};

// True for the streams the game's index treats as compressed: a first byte
// of 10 or 11 and a second byte of FB.
bool LooksLikeRefPack(const uint8_t* bytes, size_t length);

RefPackHeader ReadRefPackHeader(const uint8_t* input, size_t length);

// Why decoding ended.
enum class RefPackStop {
    StopCommand,      // a stop command (FC..FF)
    InputEnd,         // the input ran out at a command boundary
    CommandCutShort,  // a command's bytes or literals reach past the input
    OutputFull,       // a command would produce more than D bytes
    CopyBeforeStart,  // a copy reaches before the start of the output
};

const char* RefPackStopName(RefPackStop stop);

struct RefPackDecodeResult {
    size_t produced = 0;   // bytes written to the front of the output
    size_t consumed = 0;   // input bytes up to where decoding stopped
    RefPackStop stop = RefPackStop::InputEnd;
    // The count the stream itself reached: `produced`, plus, when a command
    // was refused for passing the output's end, what it would have added.
    // This is the count the length warning names, so that a stream that
    // says more than D is reported as such.
    size_t reached = 0;
};

// Decodes the commands of a whole stream (header included) into `output`,
// writing at most `output.size()` bytes and reading only inside `input` and
// the output produced so far. Bytes of `output` past `produced` hold
// nothing defined. The fast decoder: wide copies while far from either end,
// a careful loop near them.
RefPackDecodeResult RefPackDecodeInto(std::span<const uint8_t> input, std::span<uint8_t> output);

// The same result by the plainest possible loop, one byte at a time; the
// reference the fast decoder is tested and measured against.
RefPackDecodeResult RefPackDecodeReference(std::span<const uint8_t> input, std::span<uint8_t> output);

// What RefPackDecodeInto gives for an output of `outputSize` bytes (all
// but the bytes), found by walking the commands alone: where decoding stops
// and what it reached depend only on the commands' counts and distances,
// never on the bytes copied. Reads only inside `input`.
RefPackDecodeResult RefPackMeasure(std::span<const uint8_t> input, size_t outputSize);

// One stream for RefPackMeasureEach, and what it gives for it.
struct RefPackMeasureJob {
    std::span<const uint8_t> input;
    size_t outputSize = 0;
    RefPackDecodeResult result;  // RefPackMeasure(input, outputSize)
};

// RefPackMeasure of every job, the same results, for less time than one
// call each: two streams' walks share one loop, so that one of them goes on
// while the other waits on its own last step.
void RefPackMeasureEach(std::span<RefPackMeasureJob> jobs);

// The size and warning of the game's decompression call without its
// output: returns D and writes the same "Warning: bad length" line as
// RefPackDecompress would for the same `length` input bytes (a negative
// length counts as none). What the index rebuild needs of a stream.
uint32_t RefPackDecompressedSize(const uint8_t* input, int32_t length);

// Writes the game's length warning, "Warning: bad length ? <reached>
// instead of <declared>", when the two differ.
void RefPackWarnOfLength(size_t reached, size_t declared);

// The game's decompression call. On entry `size` holds the number of input
// bytes (a negative number counts as none); on return it holds D. The result
// is a new buffer of exactly D bytes that the caller owns; what the stream did
// not produce is zeros. When the count the stream reached differs from D, writes
// "Warning: bad length ? <reached> instead of <D>" to standard output. When
// the buffer cannot be allocated, writes "Insufficient memory." to standard
// output and ends the process with exit status 3.
std::unique_ptr<uint8_t[]> RefPackDecompress(const uint8_t* input, int32_t& size);

// How hard the encoder looks for matches. Every level's stream decodes to
// exactly its input, and the same input always gives the same stream.
enum class RefPackLevel {
    Fast,    // greedy with one step of lazy matching over short hash chains
    Normal,  // lazy matching priced by command bytes, chains keyed to the data
    Best,    // the cheapest stream for the repeats of a binary-tree match finder
};

// The levels by their command-line names, fastest first, and the level of
// the commands (pack build, refpack encode) when none is named.
inline constexpr const char* kRefPackLevelNames[] = {"fast", "normal", "best"};
inline constexpr RefPackLevel kRefPackDefaultLevel = RefPackLevel::Normal;

// The level called `name` (one of kRefPackLevelNames); the commands'
// default level for any other name.
RefPackLevel RefPackLevelNamed(std::string_view name);

// The stream header forms the encoder can write.
enum class RefPackHeaderForm {
    Short,  // 10 FB + D
    Long,   // 11 FB + D + three zero bytes
};

// A complete stream (header, commands, stop command) that decodes to
// exactly `input`. Throws std::length_error for an input over
// kRefPackMaxSize bytes, which the 24-bit size cannot declare. Callers that
// name no level (the demo game) get the fast level's streams, as always.
std::vector<uint8_t> RefPackCompress(std::span<const uint8_t> input,
                                     RefPackHeaderForm header = RefPackHeaderForm::Short,
                                     RefPackLevel level = RefPackLevel::Fast);
