#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "gameindex/RefPack.h"
#include "gameindex/RefPackParsers.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr RefPackLevel kLevels[] = {RefPackLevel::Fast, RefPackLevel::Normal, RefPackLevel::Best};

std::string LevelName(RefPackLevel level)
{
    return level == RefPackLevel::Fast ? "fast" : level == RefPackLevel::Normal ? "normal" : "best";
}

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Decompressed {
    Bytes data;
    int32_t size;
    std::string printed;  // what the decoder wrote to standard output
};

Decompressed Decompress(const Bytes& stream)
{
    // An exact-size copy, so that a read one past the end is caught by the
    // address sanitizer.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[stream.size() + 1]);
    std::copy(stream.begin(), stream.end(), exact.get());
    Decompressed result;
    result.size = static_cast<int32_t>(stream.size());
    testing::internal::CaptureStdout();
    const std::unique_ptr<uint8_t[]> out = RefPackDecompress(stream.empty() ? nullptr : exact.get(), result.size);
    result.printed = testing::internal::GetCapturedStdout();
    result.data.assign(out.get(), out.get() + result.size);
    // The index rebuild's call: the same size and the same warning, without
    // the output.
    testing::internal::CaptureStdout();
    const uint32_t measured =
        RefPackDecompressedSize(stream.empty() ? nullptr : exact.get(), static_cast<int32_t>(stream.size()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), result.printed);
    EXPECT_EQ(measured, static_cast<uint32_t>(result.size));
    return result;
}

std::string Warning(int produced, int declared)
{
    return "Warning: bad length ? " + std::to_string(produced) + " instead of " + std::to_string(declared) + "\n";
}

// Both decoders on the same stream, into an output of exactly `capacity`
// bytes; they must agree on everything.
RefPackDecodeResult DecodeBoth(const Bytes& stream, size_t capacity, Bytes* produced = nullptr)
{
    const Bytes input(stream);
    Bytes fast(capacity), reference(capacity);
    const RefPackDecodeResult f = RefPackDecodeInto(input, fast);
    const RefPackDecodeResult r = RefPackDecodeReference(input, reference);
    EXPECT_EQ(f.produced, r.produced);
    EXPECT_EQ(f.consumed, r.consumed);
    EXPECT_EQ(f.stop, r.stop) << RefPackStopName(f.stop) << " / " << RefPackStopName(r.stop);
    EXPECT_EQ(f.reached, r.reached);
    // The walk over the commands alone ends where decoding does.
    const RefPackDecodeResult m = RefPackMeasure(input, capacity);
    EXPECT_EQ(m.produced, r.produced);
    EXPECT_EQ(m.consumed, r.consumed);
    EXPECT_EQ(m.stop, r.stop) << RefPackStopName(m.stop) << " / " << RefPackStopName(r.stop);
    EXPECT_EQ(m.reached, r.reached);
    EXPECT_LE(f.produced, capacity);
    fast.resize(std::min(f.produced, capacity));
    reference.resize(std::min(r.produced, capacity));
    EXPECT_EQ(fast, reference);
    if (produced)
        *produced = fast;
    return f;
}

TEST(RefPackDecompress, StopCommandCarriesLiterals)
{
    const Decompressed d = Decompress({0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 0x61, 0x62, 0x63});
    EXPECT_EQ(d.size, 3);
    EXPECT_EQ(d.data, FromText("abc"));
    EXPECT_EQ(d.printed, "");
}

TEST(RefPackDecompress, LiteralRunThenRepeat)
{
    const Bytes commands = {0xE0, 0x61, 0x62, 0x63, 0x64,  // four literals "abcd"
                            0x04, 0x00,                    // copy 4 from distance 1
                            0xFC};                         // stop, nothing to append
    Bytes shortHeader = {0x10, 0xFB, 0x00, 0x00, 0x08};
    shortHeader.insert(shortHeader.end(), commands.begin(), commands.end());
    // The long header's three extra bytes are skipped whatever they hold.
    Bytes longHeader = {0x11, 0xFB, 0x00, 0x00, 0x08, 0xFF, 0xE0, 0x00};
    longHeader.insert(longHeader.end(), commands.begin(), commands.end());
    for (const Bytes& stream : {shortHeader, longHeader}) {
        const Decompressed d = Decompress(stream);
        EXPECT_EQ(d.size, 8);
        EXPECT_EQ(d.data, FromText("abcddddd"));
        EXPECT_EQ(d.printed, "");
    }
}

TEST(RefPackDecompress, EveryCopyForm)
{
    const Bytes stream = {
        0x10, 0xFB, 0x00, 0x00, 0x19,  // D = 25
        0x01, 0x00, 0x61,              // 2-byte form: literal "a", copy 3 from distance 1
        0x80, 0x80, 0x02, 0x62, 0x63,  // 3-byte form: literals "bc", copy 4 from distance 3
        0xC1, 0x00, 0x05, 0x00, 0x64,  // 4-byte form: literal "d", copy 5 from distance 6
        0xE1, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C,  // eight literals "efghijkl"
        0xFD, 0x6D,                    // stop with one literal "m"
    };
    std::string expect = "aaaa";
    auto copy = [&](size_t distance, size_t length) {
        for (size_t i = 0; i < length; ++i)
            expect += expect[expect.size() - distance];
    };
    expect += "bc";
    copy(3, 4);
    expect += "d";
    copy(6, 5);
    expect += "efghijkl";
    expect += "m";
    ASSERT_EQ(expect.size(), 25u);
    const Decompressed d = Decompress(stream);
    EXPECT_EQ(d.data, FromText(expect));
    EXPECT_EQ(d.printed, "");
    DecodeBoth(stream, 29);
}

TEST(RefPackDecompress, NothingProducedWarnsAndKeepsDeclaredSize)
{
    const Decompressed d = Decompress({0x10, 0xFB, 0x00, 0x00, 0x03, 0xFC});
    EXPECT_EQ(d.size, 3);
    EXPECT_EQ(d.printed, Warning(0, 3));
    EXPECT_EQ(d.data, Bytes(3, 0));  // what was not produced is zeros
}

TEST(RefPackDecompress, StopWhenFullAppendsNothing)
{
    // "abcd" fills D = 4; the stop command's two low bits are set but its
    // literals are neither appended nor even present.
    const Decompressed d = Decompress({0x10, 0xFB, 0x00, 0x00, 0x04, 0xE0, 0x61, 0x62, 0x63, 0x64, 0xFF});
    EXPECT_EQ(d.size, 4);
    EXPECT_EQ(d.data, FromText("abcd"));
    EXPECT_EQ(d.printed, "");
}

TEST(RefPackDecompress, EmptyDeclaredSize)
{
    const Decompressed d = Decompress({0x10, 0xFB, 0x00, 0x00, 0x00, 0xFC});
    EXPECT_EQ(d.size, 0);
    EXPECT_TRUE(d.data.empty());
    EXPECT_EQ(d.printed, "");
}

TEST(RefPackDecompress, InputLengthEndsTheStream)
{
    // The caller's length cuts the stream after the literal run; what lies
    // beyond it in memory is never looked at.
    Bytes stream = {0x10, 0xFB, 0x00, 0x00, 0x08, 0xE0, 0x61, 0x62, 0x63, 0x64, 0x04, 0x00, 0xFC};
    int32_t size = 10;
    testing::internal::CaptureStdout();
    const std::unique_ptr<uint8_t[]> out = RefPackDecompress(stream.data(), size);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), Warning(4, 8));
    EXPECT_EQ(size, 8);
    EXPECT_EQ(Bytes(out.get(), out.get() + 8), Bytes({0x61, 0x62, 0x63, 0x64, 0, 0, 0, 0}));
}

struct CorruptCase {
    const char* what;
    Bytes stream;
    RefPackStop stop;
    size_t produced;
    size_t reached;
};

TEST(RefPackDecompress, CorruptStreamsStopCleanly)
{
    const CorruptCase cases[] = {
        {"copy before the output start", {0x10, 0xFB, 0x00, 0x00, 0x08,
                                          0x00, 0x00},  // copy 3 from distance 1, nothing produced
         RefPackStop::CopyBeforeStart, 0, 0},
        {"copy one byte too far back", {0x10, 0xFB, 0x00, 0x00, 0x0A,
                                        0xE0, 0x61, 0x62, 0x63, 0x64,  // "abcd"
                                        0x04, 0x04},                   // copy 4 from distance 5
         RefPackStop::CopyBeforeStart, 4, 4},
        {"far copy before the start", {0x10, 0xFB, 0x00, 0x10, 0x00,
                                       0xE0, 0x61, 0x62, 0x63, 0x64,
                                       0xD0, 0xFF, 0xFF, 0x00},  // copy 5 from distance 131072
         RefPackStop::CopyBeforeStart, 4, 4},
        {"copy whose own literals make room", {0x10, 0xFB, 0x00, 0x00, 0x06,
                                               0x03, 0x02, 0x61, 0x62, 0x63},  // "abc", copy 3 from 3
         RefPackStop::InputEnd, 6, 6},
        {"literal run past the input end", {0x10, 0xFB, 0x00, 0x00, 0x08,
                                            0xE4, 0x61, 0x62},  // 20 literals, 2 present
         RefPackStop::CommandCutShort, 0, 0},
        {"copy literals past the input end", {0x10, 0xFB, 0x00, 0x00, 0x08,
                                              0xE0, 0x61, 0x62, 0x63, 0x64,
                                              0x83, 0xC0, 0x00, 0x65},  // 3 literals, 1 present
         RefPackStop::CommandCutShort, 4, 4},
        {"command bytes past the input end", {0x10, 0xFB, 0x00, 0x00, 0x08,
                                              0xE0, 0x61, 0x62, 0x63, 0x64,
                                              0xC0, 0x00},  // 4-byte form, 2 present
         RefPackStop::CommandCutShort, 4, 4},
        {"stop literals past the input end", {0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 0x61},
         RefPackStop::CommandCutShort, 0, 0},
        {"copy past the declared size", {0x10, 0xFB, 0x00, 0x00, 0x04,
                                         0xE0, 0x61, 0x62, 0x63, 0x64,  // "abcd" fills D
                                         0x04, 0x00},                   // 4 more
         RefPackStop::OutputFull, 4, 8},
        {"literal run past the declared size", {0x10, 0xFB, 0x00, 0x00, 0x02,
                                                0xE0, 0x61, 0x62, 0x63, 0x64},
         RefPackStop::OutputFull, 0, 4},
        {"stop literals past the declared size", {0x10, 0xFB, 0x00, 0x00, 0x05,
                                                  0xE0, 0x61, 0x62, 0x63, 0x64,
                                                  0xFF, 0x65, 0x66, 0x67},
         RefPackStop::OutputFull, 4, 7},
        {"long copy past the declared size", {0x10, 0xFB, 0x00, 0x01, 0x00,
                                              0xE0, 0x61, 0x62, 0x63, 0x64,
                                              0xDC, 0x00, 0x00, 0xFF},  // copy 1028 from 1
         RefPackStop::OutputFull, 4, 4 + 1028},
        {"no stop command", {0x10, 0xFB, 0x00, 0x00, 0x08, 0xE0, 0x61, 0x62, 0x63, 0x64},
         RefPackStop::InputEnd, 4, 4},
        {"header cut short", {0x10, 0xFB, 0x01},  // D's missing bytes count as zero: 65536
         RefPackStop::InputEnd, 0, 0},
        {"long header cut short", {0x11, 0xFB, 0x00, 0x00, 0x03, 0xFF, 0x61},
         RefPackStop::InputEnd, 0, 0},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RefPackHeader header = ReadRefPackHeader(c.stream.data(), c.stream.size());
        const RefPackDecodeResult r = DecodeBoth(c.stream, header.declaredSize);
        EXPECT_EQ(r.stop, c.stop) << RefPackStopName(r.stop);
        EXPECT_EQ(r.produced, c.produced);
        EXPECT_EQ(r.reached, c.reached);

        const Decompressed d = Decompress(c.stream);
        EXPECT_EQ(d.size, static_cast<int32_t>(header.declaredSize));
        ASSERT_EQ(d.data.size(), header.declaredSize);
        const int declared = static_cast<int>(header.declaredSize);
        EXPECT_EQ(d.printed, c.reached == header.declaredSize ? "" : Warning(static_cast<int>(c.reached), declared));
        for (size_t i = c.produced; i < d.data.size(); ++i)
            ASSERT_EQ(d.data[i], 0) << "at " << i;
    }
}

TEST(RefPackDecompress, NegativeOrZeroInputLengthReadsNothing)
{
    const uint8_t stream[] = {0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 0x61, 0x62, 0x63};
    for (int32_t length : {0, -1, -100}) {
        int32_t size = length;
        testing::internal::CaptureStdout();
        const auto out = RefPackDecompress(stream, size);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(size, 0);
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define BIGPATCH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BIGPATCH_ASAN 1
#endif
#endif

#ifndef BIGPATCH_ASAN
// Runs in the death test's child: leaves the process no room for a buffer of
// D = 16,777,215 bytes, then asks for one.
[[noreturn]] void DecompressWithoutMemory()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (!statm || std::fscanf(statm, "%lu", &pages) != 1)
        std::_Exit(99);
    std::fclose(statm);
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (4 << 20);
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
    const uint8_t stream[] = {0x10, 0xFB, 0xFF, 0xFF, 0xFF, 0xFC};
    int32_t size = sizeof stream;
    RefPackDecompress(stream, size);
    std::_Exit(0);
}
#endif

TEST(RefPackDecompressDeathTest, NoMemoryEndsTheProcess)
{
#ifdef BIGPATCH_ASAN
    GTEST_SKIP() << "the address sanitizer does not let allocations fail";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DecompressWithoutMemory(), testing::ExitedWithCode(3), "");
#endif
}

// ---- the encoder ----

enum Form { kShortCopy, kMediumCopy, kLongCopy, kLiteralRun, kStop, kFormCount };

struct Copy {
    size_t at;  // output position where the copy starts
    size_t length;
    size_t distance;
};

// Walks a stream and lists its command forms and copies.
struct Walk {
    bool forms[kFormCount] = {};
    bool stopsWithLiterals = false;
    std::vector<Copy> copies;
};

Walk WalkStream(const Bytes& s)
{
    Walk w;
    size_t in = (s[0] & 1) ? 8 : 5, out = 0;
    while (in < s.size()) {
        const uint8_t b0 = s[in];
        size_t lit = 0, len = 0, dist = 0, bytes = 1;
        if (b0 < 0x80) {
            w.forms[kShortCopy] = true;
            bytes = 2, lit = b0 & 3, len = ((b0 >> 2) & 7) + 3, dist = ((b0 & 0x60) << 3) + s[in + 1] + 1;
        } else if (b0 < 0xC0) {
            w.forms[kMediumCopy] = true;
            bytes = 3, lit = s[in + 1] >> 6, len = (b0 & 0x3F) + 4, dist = ((s[in + 1] & 0x3F) << 8) + s[in + 2] + 1;
        } else if (b0 < 0xE0) {
            w.forms[kLongCopy] = true;
            bytes = 4, lit = b0 & 3, len = ((b0 & 0x0C) << 6) + s[in + 3] + 5;
            dist = ((b0 & 0x10) << 12) + (s[in + 1] << 8) + s[in + 2] + 1;
        } else if (b0 < 0xFC) {
            w.forms[kLiteralRun] = true;
            lit = ((b0 & 0x1F) << 2) + 4;
        } else {
            w.forms[kStop] = true;
            w.stopsWithLiterals = (b0 & 3) != 0;
            EXPECT_EQ(in + 1 + (b0 & 3), s.size()) << "the stop command ends the stream";
            break;
        }
        in += bytes + lit;
        out += lit;
        if (len != 0)
            w.copies.push_back({out, len, dist});
        out += len;
    }
    return w;
}

Bytes RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

Bytes SomeText(size_t n)
{
    static const char* words[] = {"player", "model", "texture", "stadium", "the ", "ball", "kit",
                                  "\r\n", "fifa", "2005", " = ", "home", "away", "; "};
    std::mt19937 rng(7);
    std::string t;
    while (t.size() < n)
        t += words[rng() % std::size(words)];
    t.resize(n);
    return FromText(t);
}

// Random bytes, then `length` bytes repeating from exactly `distance` back
// (a copy that overlaps itself when the length is longer), then more random.
Bytes RepeatAt(size_t distance, size_t length)
{
    Bytes b = RandomBytes(distance, static_cast<uint32_t>(distance * 31 + length));
    for (size_t i = 0; i < length; ++i)
        b.push_back(b[b.size() - distance]);
    b.push_back(static_cast<uint8_t>(~b[b.size() - distance]));  // the repeat ends here, not by chance later
    const Bytes tail = RandomBytes(64, 99);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// Records of `recordSize` bytes, one byte of one record in three changed,
// as the game's tables hold.
Bytes RecordsOf(size_t recordSize, size_t n)
{
    std::mt19937 rng(static_cast<uint32_t>(recordSize));
    Bytes record = RandomBytes(recordSize, 11), b;
    while (b.size() < n) {
        if (rng() % 3 == 0)
            record[rng() % recordSize] = static_cast<uint8_t>(rng());
        b.insert(b.end(), record.begin(), record.end());
    }
    b.resize(n);
    return b;
}

struct RoundTripCase {
    std::string what;
    Bytes data;
};

std::vector<RoundTripCase> RoundTripCases()
{
    std::vector<RoundTripCase> cases = {
        {"empty", {}},
        {"one byte", {0x42}},
        {"two bytes", {0x10, 0xFB}},
        {"seven bytes", FromText("abcdefg")},
        {"a run", Bytes(5000, 0xAA)},
        {"a long run", Bytes(300000, 0)},
        {"period two", [] { Bytes b; for (int i = 0; i < 4000; ++i) b.push_back(i & 1 ? 0x12 : 0x34); return b; }()},
        {"text", SomeText(200000)},
        {"random", RandomBytes(70000, 1)},
        {"random then its copy", [] { Bytes b = RandomBytes(40000, 2); Bytes c(b); b.insert(b.end(), c.begin(), c.end()); return b; }()},
        {"records", RecordsOf(37, 50000)},
        {"text, then bytes that are not", [] { Bytes b = SomeText(6000); Bytes r = RandomBytes(6000, 4); b.insert(b.end(), r.begin(), r.end()); b.insert(b.end(), r.begin(), r.end()); return b; }()},
        {"binary", [] { Bytes b; for (uint32_t i = 0; i < 30000; ++i) { uint32_t v = i * i / 7; for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k))); } return b; }()},
    };
    for (size_t distance : {kRefPackMaxShortDistance, kRefPackMaxMediumDistance, kRefPackMaxLongDistance})
        for (size_t length : {3, 4, 5, 10, 67, 1028})
            cases.push_back({"repeat of " + std::to_string(length) + " at " + std::to_string(distance),
                             RepeatAt(distance, length)});
    // Just past each limit: nothing there may be reached.
    for (size_t distance : {kRefPackMaxShortDistance + 1, kRefPackMaxMediumDistance + 1, kRefPackMaxLongDistance + 1})
        cases.push_back({"repeat at " + std::to_string(distance), RepeatAt(distance, 12)});
    return cases;
}

uint32_t MinLengthFor(size_t distance)
{
    return distance <= kRefPackMaxShortDistance ? 3 : distance <= kRefPackMaxMediumDistance ? 4 : 5;
}

TEST(RefPackCompress, RoundTrips)
{
    bool formsSeen[kFormCount] = {};
    bool stopLiteralsSeen = false;
    for (const RoundTripCase& c : RoundTripCases()) {
        for (RefPackLevel level : kLevels) {
            for (RefPackHeaderForm form : {RefPackHeaderForm::Short, RefPackHeaderForm::Long}) {
                SCOPED_TRACE(c.what + ", " + LevelName(level) +
                             (form == RefPackHeaderForm::Long ? ", header 11" : ", header 10"));
                const Bytes stream = RefPackCompress(c.data, form, level);
                ASSERT_GE(stream.size(), form == RefPackHeaderForm::Long ? 9u : 6u);
                const size_t n = c.data.size();
                const Bytes header = form == RefPackHeaderForm::Long
                                         ? Bytes{0x11, 0xFB, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 0, 0, 0}
                                         : Bytes{0x10, 0xFB, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
                EXPECT_TRUE(std::equal(header.begin(), header.end(), stream.begin()));

                Bytes decoded;
                const RefPackDecodeResult r = DecodeBoth(stream, n, &decoded);
                EXPECT_EQ(r.stop, RefPackStop::StopCommand);
                EXPECT_EQ(r.consumed, stream.size());
                ASSERT_EQ(decoded, c.data);

                const Walk w = WalkStream(stream);
                for (int f = 0; f < kFormCount; ++f)
                    formsSeen[f] |= w.forms[f];
                stopLiteralsSeen |= w.stopsWithLiterals;
                for (const Copy& copy : w.copies) {
                    EXPECT_GE(copy.length, MinLengthFor(copy.distance));
                    EXPECT_LE(copy.distance, copy.at);
                }
            }
        }
    }
    for (int f = 0; f < kFormCount; ++f)
        EXPECT_TRUE(formsSeen[f]) << "command form " << f << " never written";
    EXPECT_TRUE(stopLiteralsSeen);
}

// The match finder reaches every distance limit of the format, and no copy
// the format cannot express is chosen.
TEST(RefPackCompress, FindsRepeatsAtEveryDistanceLimit)
{
    for (size_t distance : {kRefPackMaxShortDistance, kRefPackMaxMediumDistance, kRefPackMaxLongDistance}) {
        for (size_t length : {3, 4, 5, 10, 67, 1028}) {
            for (RefPackLevel level : kLevels) {
                SCOPED_TRACE(std::to_string(length) + " at " + std::to_string(distance) + ", " + LevelName(level));
                const Walk w = WalkStream(RefPackCompress(RepeatAt(distance, length), RefPackHeaderForm::Short, level));
                size_t covered = 0;  // bytes of the repeat copied from exactly `distance` back
                for (const Copy& c : w.copies)
                    if (c.distance == distance && c.at >= distance && c.at < distance + length)
                        covered += std::min(c.length, distance + length - c.at);
                // The fast and normal levels speed through bytes that do
                // not repeat, so after a long random stretch only a repeat
                // long enough to be landed on is sure to be found (and then
                // whole).
                const bool sure = level == RefPackLevel::Best || length >= 21;
                if (length < MinLengthFor(distance)) {
                    EXPECT_EQ(covered, 0u);
                } else if (sure) {
                    EXPECT_EQ(covered, length);
                }
            }
        }
    }
}

TEST(RefPackCompress, CompressesWhatRepeats)
{
    const std::pair<Bytes, double> cases[] = {
        {Bytes(1 << 20, 0), 0.005},      // a megabyte of zeros: about 4 bytes per 1028
        {SomeText(1 << 18), 0.5},        // text of few words
        {RandomBytes(1 << 16, 3), 1.02}, // random: barely any growth
    };
    for (const auto& [data, ratio] : cases) {
        for (RefPackLevel level : kLevels) {
            const size_t size = RefPackCompress(data, RefPackHeaderForm::Short, level).size();
            EXPECT_LT(static_cast<double>(size), ratio * static_cast<double>(data.size())) << LevelName(level);
        }
    }
    // Each level is no worse than the one before it on these inputs.
    for (const Bytes& data : {SomeText(1 << 18), RepeatAt(kRefPackMaxLongDistance, 1028), RecordsOf(48, 1 << 16)}) {
        size_t before = SIZE_MAX;
        for (RefPackLevel level : kLevels) {
            const size_t size = RefPackCompress(data, RefPackHeaderForm::Short, level).size();
            EXPECT_LE(size, before) << LevelName(level);
            before = size;
        }
    }
}

// Where every candidate is looked at, the best level's stream is the
// cheapest there is: the same size as the cheapest parse found by trying
// every copy at every position (all distances, all lengths) with the
// literal runs priced exactly.
TEST(RefPackCompress, BestLevelFindsTheCheapestStream)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 150; ++round) {
        const size_t n = 1 + rng() % 900;
        // Few values (many repeats), more (short repeats between literals),
        // or any (long literal runs).
        const unsigned alphabets[] = {static_cast<unsigned>(1 + rng() % 5), 12, 40, 256};
        const unsigned alphabet = alphabets[round % 4];
        Bytes data(n);
        for (auto& b : data)
            b = static_cast<uint8_t>(rng() % alphabet);
        if (round % 3 == 0)  // long repeats too
            for (size_t i = n / 2; i < n; ++i)
                if (rng() % 8 != 0)
                    data[i] = data[i - n / 3];
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(n) + " bytes of " +
                     std::to_string(alphabet) + " values");

        // Brute force: cheapest[j] encodes the first j bytes, cheapestAtCopy[j]
        // those that end with a copy (or nothing). A run of r literals costs r,
        // plus one literal command per started 112 of its 4-aligned part.
        constexpr size_t kNone = SIZE_MAX / 2;
        std::vector<size_t> cheapest(n + 1, kNone), cheapestAtCopy(n + 1, kNone);
        cheapestAtCopy[0] = 0;
        auto runPrice = [](size_t run) { return run + (run / 4 + 27) / 28; };
        for (size_t j = 0; j <= n; ++j) {
            for (size_t i = 0; i <= j; ++i)
                cheapest[j] = std::min(cheapest[j], cheapestAtCopy[i] + runPrice(j - i));
            for (size_t distance = 1; distance <= j; ++distance) {
                size_t longest = 0;
                while (j + longest < n && longest < kRefPackMaxLongLength && data[j + longest] == data[j + longest - distance])
                    ++longest;
                for (size_t length = 3; length <= longest; ++length) {
                    size_t command = 0;
                    if (length <= kRefPackMaxShortLength && distance <= kRefPackMaxShortDistance)
                        command = 2;
                    else if (length >= 4 && length <= kRefPackMaxMediumLength && distance <= kRefPackMaxMediumDistance)
                        command = 3;
                    else if (length >= 5)
                        command = 4;
                    if (command != 0)
                        cheapestAtCopy[j + length] = std::min(cheapestAtCopy[j + length], cheapest[j] + command);
                }
            }
        }
        const size_t optimum = 5 + cheapest[n] + 1;  // header, commands, stop command

        const Bytes header = {0x10, 0xFB, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
        refpack::CommandWriter writer(data.data(), n, header);
        const Bytes stream = refpack::ParseOptimal(data.data(), n, writer, {1u << 30, kRefPackMaxLongLength});
        EXPECT_EQ(stream.size(), optimum);
        Bytes decoded;
        DecodeBoth(stream, n, &decoded);
        ASSERT_EQ(decoded, data);
        // The level's own reach finds the cheapest stream or comes close.
        const Bytes level = RefPackCompress(data, RefPackHeaderForm::Short, RefPackLevel::Best);
        EXPECT_LE(level.size(), optimum + optimum / 50 + 1);
    }
}

// The same input gives the same stream at every level, whatever the memory
// the encoder's tables are made in held before.
TEST(RefPackCompress, SameInputSameStream)
{
    const Bytes inputs[] = {SomeText(300000), RecordsOf(40, 200000), RandomBytes(50000, 8)};
    for (const Bytes& input : inputs) {
        for (RefPackLevel level : kLevels) {
            SCOPED_TRACE(LevelName(level));
            std::vector<Bytes> streams;
            for (uint8_t fill : {0x00, 0xA5, 0xFF}) {
                // Freed blocks of the sizes the tables take, full of `fill`.
                for (size_t size : {size_t{1} << 16, size_t{1} << 19, size_t{1} << 21})
                    std::fill_n(std::make_unique<uint8_t[]>(size).get(), size, fill);
                streams.push_back(RefPackCompress(input, RefPackHeaderForm::Short, level));
            }
            EXPECT_EQ(streams[0], streams[1]);
            EXPECT_EQ(streams[0], streams[2]);
        }
    }
}

TEST(RefPackCompress, LevelsByName)
{
    for (size_t i = 0; i < std::size(kRefPackLevelNames); ++i)
        EXPECT_EQ(LevelName(RefPackLevelNamed(kRefPackLevelNames[i])), kRefPackLevelNames[i]);
    EXPECT_EQ(RefPackLevelNamed("medium"), kRefPackDefaultLevel);
    EXPECT_EQ(kRefPackDefaultLevel, RefPackLevel::Normal);
}

TEST(RefPackCompress, RefusesWhatTheSizeFieldCannotHold)
{
    const Bytes largest(kRefPackMaxSize, 1);
    const Bytes stream = RefPackCompress(largest);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 5), Bytes({0x10, 0xFB, 0xFF, 0xFF, 0xFF}));
    const Bytes tooLarge(kRefPackMaxSize + 1, 1);
    EXPECT_THROW(RefPackCompress(tooLarge), std::length_error);
}

// The fast decoder and the reference agree on damaged streams: encoder
// output with bytes changed, cut short, or with another declared size.
TEST(RefPackDecode, FastAgreesWithReferenceOnDamagedStreams)
{
    std::mt19937 rng(12345);
    const Bytes sources[] = {SomeText(20000), RepeatAt(1024, 300), Bytes(9000, 7), RandomBytes(3000, 5)};
    for (int round = 0; round < 400; ++round) {
        const Bytes& source = sources[round % std::size(sources)];
        Bytes stream = RefPackCompress(source, round & 1 ? RefPackHeaderForm::Long : RefPackHeaderForm::Short,
                                       kLevels[(round >> 1) % std::size(kLevels)]);
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < changes; ++k)
            stream[5 + rng() % (stream.size() - 5)] = static_cast<uint8_t>(rng());
        if (rng() % 3 == 0)
            stream.resize(5 + rng() % (stream.size() - 5));
        size_t capacity = source.size();
        if (rng() % 4 == 0)
            capacity = rng() % (source.size() * 2);
        SCOPED_TRACE("round " + std::to_string(round));
        DecodeBoth(stream, capacity);
    }
    // Bytes that were never a stream at all.
    for (int round = 0; round < 200; ++round) {
        Bytes stream = RandomBytes(1 + rng() % 4000, static_cast<uint32_t>(round));
        SCOPED_TRACE("random " + std::to_string(round));
        DecodeBoth(stream, rng() % 20000);
    }
}

}  // namespace
