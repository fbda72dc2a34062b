// The SHPI reader and writer and the pixel codecs: hand-built textures of
// every format decoded against known pixels, export-import identity,
// edited pictures imported in each format, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "TextureFixtures.h"
#include "gameindex/RefPack.h"
#include "os/FileError.h"
#include "texture/Mipmaps.h"
#include "texture/PixelCodec.h"
#include "texture/PngImage.h"
#include "texture/ShpiFile.h"
#include "texture/TextureEntries.h"

using namespace texture;
using namespace texture_fixtures;

namespace {

using Rgba = std::array<uint8_t, 4>;

// Builds an expected picture from pixels listed row by row, from the top left, four bytes each as
// R G B A. The list must hold no more than w * h pixels, because the copy writes one slot per
// listed pixel without looking at the image's size.
RgbaImage ImageOf(uint32_t w, uint32_t h, const std::vector<Rgba>& pixels)
{
    RgbaImage image(w, h);
    for (size_t i = 0; i < pixels.size(); ++i)
        std::memcpy(&image.rgba[i * 4], pixels[i].data(), 4);
    return image;
}

// A kit-like picture: two colour fields with a sharp stripe, a number in a
// third colour, a soft gradient, and alpha where asked.
RgbaImage KitPicture(uint32_t w, uint32_t h, bool withAlpha)
{
    // The picture is a pure function of its size and the alpha flag, so a test can build it again
    // and compare. The number wins over the stripe, and the stripe over the gradient.
    RgbaImage image(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = image.Pixel(x, y);
            // Stripes are five columns wide and repeat every fifteen: columns 0 to 4, then 15 to
            // 19. A picture 13 wide therefore has one, at its left edge.
            const bool stripe = (x / 5) % 3 == 0;
            // All four bounds are strict, so small pictures get a tiny number. At 13 x 9 they
            // leave x = 5 and y = 3, a single pixel.
            const bool number = x > w / 3 && x < w / 2 && y > h / 4 && y < h / 2;
            // Since y < h the gradient stays below 20 + 100, and the green one below 40 + 60, so
            // the narrowing casts lose nothing.
            p[0] = number ? 250 : stripe ? 200 : static_cast<uint8_t>(20 + y * 100 / h);
            p[1] = number ? 250 : stripe ? 30 : static_cast<uint8_t>(40 + x * 60 / w);
            p[2] = number ? 240 : stripe ? 40 : 150;
            // The transparent left quarter keeps its colours. At width 13 it covers columns 0 to
            // 2, which lie inside the first stripe.
            p[3] = withAlpha ? (x < w / 4 ? 0 : 255) : 255;
        }
    return image;
}

// Root of the mean squared difference over the channels compared, in steps of 0 to 255. Both
// images must have the same size, since b is read at a's indices, and must not be empty, since the
// mean divides by the number of channels counted.
double Rmse(const RgbaImage& a, const RgbaImage& b, bool alpha)
{
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
        if (!alpha && i % 4 == 3)
            continue;
        const double d = double(a.rgba[i]) - double(b.rgba[i]);
        sum += d * d;
        ++count;
    }
    return std::sqrt(sum / double(count));
}

// Fills a whole mipmap chain from one pixel or one block. The caller counts the units of every
// level: an 8 x 8 DXT1 image with 3 mipmaps takes 4 + 1 + 1 + 1 blocks, as the 2 x 2 and 1 x 1
// levels still use a full block each.
Bytes Repeat(const Bytes& unit, size_t times)
{
    Bytes b;
    for (size_t i = 0; i < times; ++i)
        b.insert(b.end(), unit.begin(), unit.end());
    return b;
}

// One row of the decoding table. The record byte selects the pixel format, and mipmaps counts the
// levels below the full-size one, so 0 means level 0 alone.
struct DecodeCase {
    const char* name;
    uint8_t record;
    unsigned width, height, mipmaps;
    Bytes pixels;                  // every level
    std::vector<Rgba> expected;    // level 0, each pixel; one value stands for all
    Bytes palette = {};            // p8: an attached 2A block's colours (B G R A)
};

std::vector<DecodeCase> DecodeCases()
{
    // DXT colour block: c0 = 565 red F800, c1 = blue 001F, indices of the
    // 16 pixels 0,1,2,3 repeated (byte E4 = 3 2 1 0 from the top bits).
    const Bytes redBlue = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    // In DXT1 the order of the two end colours selects the mode: c0 > c1 gives four colours,
    // otherwise three and a transparent one. DXT3 has its own alpha and ignores the order, so the
    // same bytes serve the DXT3 case below, which expects the four-colour mix.
    const Bytes blueRed = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};  // c0 < c1
    const Bytes redRed = {0x00, 0xF8, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};    // c0 == c1: three colours too
    // Listed by index, not by position. Index 2 is two thirds of c0 and one third of c1, so red is
    // 2 * 255 / 3 = 170 and blue 85; index 3 is the reverse.
    const std::vector<Rgba> fourColours = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
    // Here c0 is blue and c1 red. Index 2 is their half, 255 / 2 = 127 rounded down, and index 3
    // is transparent black.
    const std::vector<Rgba> threeColours = {{0, 0, 255, 255}, {255, 0, 0, 255}, {127, 0, 127, 255}, {0, 0, 0, 0}};
    // Each E4 byte describes one row of four pixels, and all four rows are the same, so the
    // expected block is one row repeated.
    const auto four = [](const std::vector<Rgba>& row) {
        std::vector<Rgba> all;
        for (int y = 0; y < 4; ++y)
            all.insert(all.end(), row.begin(), row.end());
        return all;
    };
    // Takes the pixels by value, so the shared colour tables stay as they are. Alphas are given in
    // pixel order and start again when the list is shorter than the picture.
    const auto withAlpha = [](std::vector<Rgba> v, const std::vector<uint8_t>& alphas) {
        for (size_t i = 0; i < v.size(); ++i)
            v[i][3] = alphas[i % alphas.size()];
        return v;
    };
    // DXT3: alphas 0, 1, ..., 15 (4 bits each, pixel 0 in the low half).
    const Bytes dxt3Alpha = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    std::vector<uint8_t> dxt3Alphas;
    // Four bits widen to eight by repeating the half byte, which is a multiplication by 17: 1
    // becomes 0x11 = 17 and 15 becomes 255.
    for (int i = 0; i < 16; ++i)
        dxt3Alphas.push_back(static_cast<uint8_t>(i * 17));
    // DXT5: alpha 0 = 255 above alpha 1 = 0 (eight levels); pixel 0 takes
    // index 0 (255), every other index 7 (1/7 of 255 = 36).
    return {
        {"8888 1x1", 0x7D, 1, 1, 0, {0x10, 0x20, 0x30, 0x40}, {{0x30, 0x20, 0x10, 0x40}}},
        {"888 1x1", 0x7F, 1, 1, 0, {0x10, 0x20, 0x30}, {{0x30, 0x20, 0x10, 255}}},
        {"565 white", 0x78, 2, 1, 0, {0xFF, 0xFF, 0x00, 0xF8}, {{255, 255, 255, 255}, {255, 0, 0, 255}}},
        {"1555 alpha bit", 0x7E, 2, 1, 0, {0x1F, 0x80, 0xE0, 0x03}, {{0, 0, 255, 255}, {0, 255, 0, 0}}},
        {"4444", 0x6D, 1, 1, 0, {0x21, 0xF3}, {{0x33, 0x22, 0x11, 0xFF}}},
        {"p8 attached palette", 0x7B, 2, 2, 0, {0, 1, 1, 0}, {{1, 2, 3, 255}, {9, 8, 7, 128}, {9, 8, 7, 128}, {1, 2, 3, 255}},
         {3, 2, 1, 255, 7, 8, 9, 128}},
        {"dxt1 4x4 four colours", 0x60, 4, 4, 0, redBlue, four(fourColours)},
        {"dxt1 4x4 three colours and transparent", 0x60, 4, 4, 0, blueRed, four(threeColours)},
        {"dxt1 4x4 equal colours, index 3 transparent", 0x60, 4, 4, 0, redRed,
         four({{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 0}})},
        {"dxt1 3x2 part of a block", 0x60, 3, 2, 0, redBlue,
         {fourColours[0], fourColours[1], fourColours[2], fourColours[0], fourColours[1], fourColours[2]}},
        {"dxt1 8x8 with 3 mipmaps", 0x60, 8, 8, 3, Repeat(redBlue, 4 + 1 + 1 + 1), {}},
        {"dxt3 alpha steps", 0x61, 4, 4, 0, [&] { Bytes b = dxt3Alpha; b.insert(b.end(), blueRed.begin(), blueRed.end()); return b; }(),
         withAlpha(four({{0, 0, 255, 255}, {255, 0, 0, 255}, {85, 0, 170, 255}, {170, 0, 85, 255}}), dxt3Alphas)},
        {"dxt5 interpolated alpha", 0x62, 4, 4, 0, [&] { Bytes b = {0xFF, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; b.insert(b.end(), redBlue.begin(), redBlue.end()); return b; }(),
         [&] { auto v = withAlpha(four(fourColours), std::vector<uint8_t>(16, 36)); v[0][3] = 255; return v; }()},
        {"8888 5x3 with 2 mipmaps", 0x7D, 5, 3, 2, Repeat({1, 2, 3, 4}, 15 + 2 + 1), {{3, 2, 1, 4}}},
    };
}

// Wraps each table row in a one-entry file and sends it through the reader and decoder, so header
// parsing is exercised along with the codec. The size and count checks are ASSERTs because the
// pixel loop indexes by them; a failing one also ends the remaining cases.
TEST(TextureDecode, KnownPixelsOfEveryFormat)
{
    for (const DecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(c.name);
        Bytes chain = c.palette.empty() ? Block(c.record, 0, c.width, c.height, c.pixels, c.mipmaps)
                                        : [&] {
                                              Bytes pixels = c.pixels;
                                              // Pads the indices so that the 16-byte header and
                                              // the pixels together end on a multiple of 16. For 4
                                              // indices, (16 + 4 + 15) / 16 * 16 is 32, so the
                                              // pixels grow to 16 bytes.
                                              pixels.resize((16 + pixels.size() + 15) / 16 * 16 - 16, 0);
                                              // The block size is the distance from this header to
                                              // the next one, so it must equal exactly what is
                                              // written here: 32 in the 2 x 2 case. A size of 0,
                                              // as in the cases without a palette, marks a block
                                              // with nothing attached.
                                              Bytes b = Block(c.record, static_cast<uint32_t>(16 + pixels.size()),
                                                              c.width, c.height, pixels, c.mipmaps);
                                              const Bytes pal = Block(0x2A, 0, 2, 1, c.palette);
                                              b.insert(b.end(), pal.begin(), pal.end());
                                              return b;
                                          }();
        const ShpiFile file = ReadShpi(Shpi({{"test", chain}}), "test.fsh");
        ASSERT_EQ(file.entries.size(), 1u);
        ASSERT_TRUE(IsDecodable(file.entries[0]));
        EXPECT_EQ(file.entries[0].header.mipmaps, c.mipmaps);
        const RgbaImage image = DecodeEntry(file, 0);
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        if (c.expected.empty())
            continue;
        for (size_t i = 0; i < size_t{c.width} * c.height; ++i) {
            const Rgba& want = c.expected[c.expected.size() == 1 ? 0 : i];
            const uint8_t* got = &image.rgba[i * 4];
            // The parentheses round the Rgba value are needed: without them the preprocessor would
            // split the macro's arguments at the commas inside the braces.
            EXPECT_EQ((Rgba{got[0], got[1], got[2], got[3]}), want) << "pixel " << i;
        }
        // The smallest mipmap decodes too, at its own size.
        if (c.mipmaps > 0) {
            // Level numbers count down from the full size at 0, so the mipmap count is also the
            // smallest level's number. For 5 x 3 the stored chain is 15 + 2 + 1 pixels: 5 x 3, 2 x
            // 1, 1 x 1. Sides halve rounding down and stop at 1.
            const RgbaImage smallest = DecodeEntry(file, 0, c.mipmaps);
            EXPECT_EQ(smallest.width, LevelDimension(c.width, c.mipmaps));
            EXPECT_EQ(smallest.height, LevelDimension(c.height, c.mipmaps));
        }
    }
}

// The bitmap has no attachment, so its colours can come only from the other entry. Its indices are
// 1 then 0, so the result is blue then red, the reverse of the palette's order, and alpha is 255
// because three-byte colours carry none.
TEST(TextureDecode, GlobalPaletteServesEntriesWithoutTheirOwn)
{
    const Bytes pal = Block(0x24, 0, 2, 1, {0, 0, 255, 255, 0, 0});  // red, blue (B G R)
    const Bytes bitmap = Block(0x7B, 0, 2, 1, {1, 0});
    const ShpiFile file = ReadShpi(Shpi({{"!pal", pal}, {"kit0", bitmap}}), "t.fsh");
    EXPECT_EQ(file.entries[0].kind, EntryKind::Palette);
    EXPECT_EQ(DecodeEntry(file, 1), ImageOf(2, 1, {{0, 0, 255, 255}, {255, 0, 0, 255}}));
}

// A file of every format, with a name attachment on one, as a pack holds it.
ShpiFile EveryFormatFile(bool compressed)
{
    std::vector<NewEntry> entries;
    ShpiFile file;
    file.directoryId = {'G', '3', '5', '4'};
    unsigned i = 0;
    // Every format gets its own size and 0, 1 or 2 mipmaps in turn: 13 x 9 with none, 14 x 11 with
    // one, 15 x 13 with two. The differing sizes matter to the size check below. The tag's last
    // character is a digit for the first ten formats only.
    for (PixelFormat format : kAllPixelFormats) {
        const ShpiFile one = CreateShpi({{{'k', 'i', 't', char('0' + i)}, KitPicture(13 + i, 9 + 2 * i, true)}}, format,
                                        i % 3, file.directoryId);
        ShpiEntry entry = one.entries[0];
        if (format == PixelFormat::Dxt1) {
            const Bytes name = NameBlock("home kit");
            entry.attachments.push_back({0x70, name});
        }
        file.entries.push_back(entry);
        ++i;
    }
    // Writing and reading back gives the tests a file as it would be loaded, with whatever the
    // reader records about the stored bytes, and not one merely assembled in memory.
    Bytes written = WriteShpi(file);
    if (compressed)
        written = RefPackCompress(written, RefPackHeaderForm::Short);
    return ReadShpi(written, "every.fsh");
}

// Every entry goes out as PNG and comes back untouched. Import must recognise each picture as the
// one it already holds and leave the entry alone; encoding a lossy format again could change its
// bytes even though nobody edited it.
TEST(TextureImport, ExportThenImportUneditedGivesTheSameBytes)
{
    for (bool compressed : {false, true}) {
        ShpiFile file = EveryFormatFile(compressed);
        EXPECT_EQ(file.refPack.has_value(), compressed);
        std::vector<ImportPicture> pictures;
        for (size_t i = 0; i < file.entries.size(); ++i)
            pictures.push_back({i, ReadPng(WritePng(DecodeEntry(file, i)), "x.png"), "x.png"});
        const ImportOutcome outcome = ImportPictures(file, pictures, {}, "every.fsh");
        EXPECT_TRUE(outcome.replaced.empty());
        EXPECT_EQ(outcome.unchanged.size(), file.entries.size());
        EXPECT_EQ(WriteShpi(file), file.stored);
    }
}

TEST(TextureImport, EditedPictureInEachFormatReadsBack)
{
    ShpiFile file = EveryFormatFile(true);
    const ShpiFile before = file;
    // Entry 3's picture is edited: a new kit of its size, opaque so that
    // every format can hold it.
    for (size_t i = 0; i < file.entries.size(); ++i) {
        SCOPED_TRACE(PixelFormatName(*file.entries[i].format));
        // Each pass starts from a fresh copy, so exactly one entry differs from before and any
        // other difference is a fault of the import.
        ShpiFile edited = before;
        const ShpiEntry& entry = before.entries[i];
        RgbaImage picture = KitPicture(entry.header.width, entry.header.height, false);
        // Steps by four and so inverts red alone: the stripe's 200 becomes 55. Alpha stays 255,
        // which 888 needs to come back exactly, having no alpha to store.
        for (size_t k = 0; k < picture.rgba.size(); k += 4)
            picture.rgba[k] = static_cast<uint8_t>(255 - picture.rgba[k]);
        const ImportOutcome outcome = ImportPictures(edited, {{i, picture, "p.png"}}, {}, "every.fsh");
        ASSERT_EQ(outcome.replaced, std::vector<size_t>{i});
        const ShpiFile again = ReadShpi(WriteShpi(edited), "again.fsh");
        ASSERT_TRUE(again.refPack.has_value());  // written back compressed
        const RgbaImage got = DecodeEntry(again, i);
        // The limits follow from the channel steps when rounding to the nearest. Four bits step by
        // 17, so a channel is off by at most 8.5, under 9.0; five bits step by about 8.2, so by
        // about 4.1, under 4.5. Indexed pixels can be exact only while the picture has no more
        // than 256 colours.
        const PixelFormat format = *entry.format;
        // The stated error of each lossy format on this picture: 565, 1555
        // and 4444 round each channel; DXT blocks with a sharp stripe.
        const double allowed = format == PixelFormat::Argb8888 || format == PixelFormat::Rgb888 ||
                                       format == PixelFormat::Indexed8
                                   ? 0.0
                               : format == PixelFormat::Argb4444 ? 9.0
                               : IsBlockCompressed(format)       ? 14.0
                                                                 : 4.5;
        EXPECT_LE(Rmse(got, picture, true), allowed);
        // Everything else of the entry and the file stays.
        EXPECT_EQ(again.entries[i].tag, entry.tag);
        EXPECT_EQ(again.entries[i].header.mipmaps, entry.header.mipmaps);
        EXPECT_EQ(again.entries[i].format, entry.format);
        EXPECT_EQ(again.entries[i].attachments.size(), entry.attachments.size());
        // An indexed entry is left out because its attachment can be its palette, which new
        // colours may rewrite. For the other formats an attachment, such as the DXT1 entry's name,
        // must survive byte for byte.
        if (!entry.attachments.empty() && format != PixelFormat::Indexed8) {
            EXPECT_EQ(again.entries[i].attachments[0].bytes, entry.attachments[0].bytes);
        }
        EXPECT_EQ(again.directoryId, before.directoryId);
        for (size_t other = 0; other < again.entries.size(); ++other)
            if (other != i) {
                EXPECT_EQ(again.entries[other].original, before.entries[other].original) << "entry " << other;
            }
    }
}

TEST(TextureImport, FormatOptionConvertsAndSizeIsChecked)
{
    ShpiFile file = EveryFormatFile(false);
    const RgbaImage small(4, 4);
    // Caught by hand, not with EXPECT_THROW, so that the error's parts can be examined. It must
    // name the picture, not the texture file, and give both sizes: the picture's 4 x 4 and entry
    // 0's 13 x 9.
    try {
        ImportPictures(file, {{0, small, "small.png"}}, {}, "every.fsh");
        FAIL() << "a picture of another size was taken";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.Path(), "small.png");
        EXPECT_NE(e.Cause().find("4 x 4"), std::string::npos) << e.Cause();
        EXPECT_NE(e.Cause().find("13 x 9"), std::string::npos) << e.Cause();
    }
    EXPECT_FALSE(file.entries[0].changed);  // nothing changed before the refusal

    ImportOptions options;
    options.format = PixelFormat::Dxt5;
    // Without this the 4 x 4 picture for entry 1, which is 14 x 11, would be refused as above.
    // Entry 0 gets its own decoded picture back, so it also shows that a requested format is
    // applied to a picture nobody edited.
    options.resize = true;
    const RgbaImage same = DecodeEntry(file, 0);
    ImportPictures(file, {{0, same, "same.png"}, {1, small, "small.png"}}, options, "every.fsh");
    const ShpiFile again = ReadShpi(WriteShpi(file), "again.fsh");
    EXPECT_EQ(again.entries[0].format, PixelFormat::Dxt5);
    EXPECT_EQ(again.entries[1].format, PixelFormat::Dxt5);
    EXPECT_EQ(again.entries[1].header.width, file.entries[1].header.width);  // scaled to the entry
    EXPECT_LE(Rmse(DecodeEntry(again, 0), same, true), 14.0);
}

TEST(TextureEncode, DxtKeepsTransparencyAndSolidBlocks)
{
    // DXT1: a block half transparent keeps its transparent pixels (the
    // three-colour mode), and a solid colour never reads as transparent.
    RgbaImage picture(8, 4);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            uint8_t* p = picture.Pixel(x, y);
            p[0] = 30, p[1] = 140, p[2] = 200;
            // Eight columns make two blocks. The left one is opaque throughout; in the right one
            // columns 4 and 6 are opaque and 5 and 7 transparent, so both modes are needed in one
            // picture.
            p[3] = x < 4 ? 255 : (x % 2 ? 0 : 255);
        }
    RgbaImage got(8, 4);
    // The decoder gets a bare pointer and no length, so the size of got must match the encoded
    // picture. The encoder's temporary buffer lives until the end of this statement, long enough
    // for the call.
    DecodeDxt1(EncodeDxt1(picture).data(), got);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(got.Pixel(x, y)[3], picture.Pixel(x, y)[3]) << x << "," << y;
            // Colour is compared for opaque pixels alone, because DXT1's transparent index reads
            // back as black whatever the pixel held.
            if (picture.Pixel(x, y)[3] == 255) {  // the opaque ones within 565's rounding
                for (int c = 0; c < 3; ++c) {
                    // Half a five-bit step is about 4.1, so nearest rounding is off by 4 at most:
                    // 30 is stored as 4 of 31 and reads back as 33. The bytes are promoted to int
                    // before subtracting, so the difference may go negative.
                    EXPECT_LE(std::abs(got.Pixel(x, y)[c] - picture.Pixel(x, y)[c]), 4) << x << "," << y;
                }
            }
        }
}

TEST(TextureMipmaps, LevelsHalveDownToOnePixel)
{
    // The returned list starts at the first reduced level, not at the full size. 13 x 4 gives 6 x
    // 2, 3 x 1 and 1 x 1: the shorter side waits at 1 until the longer one gets there.
    const std::vector<RgbaImage> levels = MakeMipmaps(KitPicture(13, 4, false), MostMipmaps(13, 4));
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].width, 6u);
    EXPECT_EQ(levels[2].width, 1u);
    EXPECT_EQ(levels[2].height, 1u);
}

struct BadCase {
    const char* name;
    Bytes file;
    const char* entry;  // how the error names the entry ("" for the file itself)
    const char* cause;  // words of the cause
};

TEST(TextureRead, DamagedFilesAreRefusedNamingEntryAndCause)
{
    const Bytes fine = Block(0x7D, 0, 2, 2, Bytes(16, 7));
    Bytes countTooBig = Shpi({{"kit0", fine}});
    // The entry count is little-endian at byte 8. Setting its low three bytes claims 16777215
    // entries, whose directory of 8 bytes each cannot fit in this small file.
    countTooBig[8] = 0xFF, countTooBig[9] = 0xFF, countTooBig[10] = 0xFF;
    Bytes offsetOutside = Shpi({{"kit0", fine}});
    // The directory follows a 16-byte header, with a four-byte tag and a four-byte offset per
    // entry. Entry 0's offset is therefore at bytes 20 to 23 and entry 1's at 28 to 31.
    offsetOutside[20] = 0xF0, offsetOutside[21] = 0xFF;
    Bytes offsetInDirectory = Shpi({{"kit0", fine}});
    offsetInDirectory[20] = 8;
    // Two entries 8 bytes apart: the first has no room for its header.
    Bytes tooClose = Shpi({{"kit0", fine}, {"kit1", fine}});
    tooClose[28] = static_cast<uint8_t>(tooClose[20] + 8);
    // 65535 * 65535 * 4 is 17179344900, more than 32 bits can hold. The expected message contains
    // the full number, so the size must be computed in a wider type.
    Bytes huge = Shpi({{"big!", Block(0x7D, 0, 65535, 65535, Bytes(84, 0))}});
    // Each case breaks one rule, and the quoted numbers follow from its header. 64 x 64 in DXT1 is
    // 16 * 16 blocks of 8 bytes, 2048 in all. A 4 x 4 image has room for 2 mipmaps, 2 x 2 and 1 x
    // 1. In the attachment case block 1 claims 64 bytes while only 16 + 8 are there.
    const std::vector<BadCase> cases = {
        {"not SHPI", {'S', 'H', 'P', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "", "not an SHPI"},
        {"directory past the end", countTooBig, "", "does not fit"},
        {"entry outside the file", offsetOutside, "entry 0 \"kit0\"", "outside the file"},
        {"entry inside the directory", offsetInDirectory, "entry 0 \"kit0\"", "inside the file's header"},
        {"entries closer than a header", tooClose, "entry 0 \"kit0\"", "cannot hold its 16-byte header"},
        {"65535 x 65535 in 100 bytes", huge, "entry 0 \"big!\"", "need 17179344900 bytes"},
        {"pixels the block cannot hold", Shpi({{"kit0", Block(0x60, 0, 64, 64, Bytes(100, 0))}}), "entry 0 \"kit0\"",
         "need 2048 bytes"},
        {"block size past the end", Shpi({{"kit0", Block(0x7D, 0x1000, 2, 2, Bytes(16, 0))}}), "entry 0 \"kit0\"",
         "past the entry's end"},
        {"block size back into itself", Shpi({{"kit0", Block(0x7D, 4, 2, 2, Bytes(16, 0))}}), "entry 0 \"kit0\"",
         "less than its own 16-byte header"},
        {"attachment past the end",
         Shpi({{"kit0", [] { Bytes b = Block(0x7D, 32, 2, 2, Bytes(16, 0)); Bytes a = Block(0x70, 64, 0, 0, Bytes(8, 0)); b.insert(b.end(), a.begin(), a.end()); return b; }()}}),
         "entry 0 \"kit0\"", "block 1"},
        {"missing palette", Shpi({{"kit0", Block(0x7B, 0, 4, 4, Bytes(16, 0))}}), "entry 0 \"kit0\"", "without a palette"},
        {"too many mipmaps", Shpi({{"kit0", Block(0x7D, 0, 4, 4, Bytes(4096, 0), 3)}}), "entry 0 \"kit0\"",
         "more than a 4 x 4 image allows (2)"},
        {"palette of 300 colours", Shpi({{"!pal", Block(0x2A, 0, 300, 1, Bytes(1200, 0))}}), "entry 0 \"!pal\"",
         "more than 256"},
        {"damaged RefPack", [] { Bytes b = RefPackCompress(Shpi({{"kit0", Block(0x7D, 0, 2, 2, Bytes(16, 7))}}), RefPackHeaderForm::Short); b.resize(b.size() / 2); return b; }(),
         "", "RefPack stream is damaged"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadShpi(c.file, "bad.fsh");
            // Records the failure without leaving the test, so the remaining damaged files are
            // still tried.
            ADD_FAILURE() << "read without an error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.Path(), "bad.fsh");
            EXPECT_NE(e.Cause().find(c.entry), std::string::npos) << e.Cause();
            EXPECT_NE(e.Cause().find(c.cause), std::string::npos) << e.Cause();
        }
    }
}

TEST(TexturePng, RefusesWhatIsNoPngOrTooLarge)
{
    EXPECT_THROW(ReadPng(Bytes{'n', 'o', 't'}, "a.png"), FormatError);
    // A PNG header declaring 65535 x 65535: refused before any pixel is read.
    Bytes png = WritePng(RgbaImage(1, 1));
    // Width and height are big-endian at bytes 16 and 20, after the 8-byte signature and the
    // header chunk's length and type. The chunk's checksum no longer matches, so the expected
    // message also needs the size to be judged before a checksum error is reported.
    png[16] = 0, png[17] = 0, png[18] = 0xFF, png[19] = 0xFF;
    png[20] = 0, png[21] = 0, png[22] = 0xFF, png[23] = 0xFF;
    try {
        ReadPng(png, "huge.png");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_NE(e.Cause().find("65535 x 65535"), std::string::npos) << e.Cause();
    }
    // Column 0 is transparent but coloured, so equality also demands that PNG writing and reading
    // keep the colour under zero alpha.
    const RgbaImage kit = KitPicture(7, 5, true);
    EXPECT_EQ(ReadPng(WritePng(kit), "k.png"), kit);
}

TEST(TextureNames, PngNamesAreSafeAndReadBack)
{
    EXPECT_EQ(PngNameOf(3, {'k', 'i', 't', '0'}), "003_kit0.png");
    // The slash, the colon and the zero byte each become an underscore, so the tag cannot be
    // recovered from the name. The number in front is what leads a picture back to its entry.
    EXPECT_EQ(PngNameOf(12, {'a', '/', ':', '\0'}), "012_a___.png");
    EXPECT_EQ(IndexOfPngName("012_a___.png"), 12u);
    // Three digits are the minimum, not the limit, and the extension is matched in either case.
    // The refusals below each miss one part: two digits, a tag of three characters, another
    // extension.
    EXPECT_EQ(IndexOfPngName("1234_abcd.PNG"), 1234u);
    EXPECT_FALSE(IndexOfPngName("12_abcd.png"));
    EXPECT_FALSE(IndexOfPngName("012_abc.png"));
    EXPECT_FALSE(IndexOfPngName("012_abcd.bmp"));
}

}  // namespace
