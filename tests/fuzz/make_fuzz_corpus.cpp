// Writes the seed corpus of every fuzz target, the same bytes on every run:
//   make_fuzz_corpus <corpus folder>
// Each seed is a small well-formed input of its target, so fuzzing starts
// from the readers' good paths instead of having to find the magic first.
// Findings are kept beside the seeds under their own names and never
// rewritten by this program.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/BigArchive.h"
#include "archive/ByteOrder.h"
#include "gameindex/FileIndex.h"
#include "gameindex/RefPack.h"
#include "texture/ShpiFile.h"
#include "texture/TextureEntries.h"
#include "../TextureFixtures.h"
#include "packfile/InstallScript.h"
#include "os/File.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Both folders are set once at the start of main, before any helper runs. Seed writes below
// g_corpus and Archive builds below g_work; with these still empty, both would work relative to
// the current folder.
fs::path g_corpus;
fs::path g_work;

// Copies exactly the string's characters, without a terminating zero, so a seed ends where its
// text ends.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The file becomes <corpus>/<target>/seed-<name>. An existing seed of that name is replaced whole,
// so two calls with the same target and name would leave only the second one's bytes.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const fs::path folder = g_corpus / target;
    fs::create_directories(folder);
    std::ofstream out(folder / ("seed-" + name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Has BigArchive write a real file and reads it back, so seeds have the layout the program itself
// writes. Every call reuses the same path; only the returned bytes outlive the next call.
Bytes Archive(const std::vector<std::pair<std::string, Bytes>>& entries)
{
    const std::string path = (g_work / "seed.big").string();
    BigArchive archive(path);
    for (const auto& [name, bytes] : entries) {
        BigEntry entry;
        entry.name = name;
        entry.size = static_cast<uint32_t>(bytes.size());
        entry.data = bytes;
        archive.AddEntry(std::move(entry));
    }
    // Write reports failure by its return value. It becomes an exception here, which main does not
    // catch, so the program ends rather than seeding a half-written archive.
    if (!archive.Write())
        throw std::runtime_error(archive.LastError()->Describe());
    return os::ReadWholeFile(path);
}

// The members are filled by position in the braced lists below: name, target, intoArchive,
// operation. With intoArchive 0 the target is a folder for a loose file; otherwise it names the
// archive that receives the entry.
struct Rec {
    std::string name, target;
    uint8_t intoArchive, operation;
};

// Lays the records end to end in the order given, with no header or count, so two records make 804
// bytes.
Bytes Script(const std::vector<Rec>& recs)
{
    Bytes bytes;
    for (const Rec& r : recs) {
        InstallRecord record;
        // The struct is copied out raw, so the bytes behind each text must be zeroed first;
        // otherwise they would be whatever was on the stack and the seeds would differ between
        // runs.
        std::memset(&record, 0, sizeof record);
        // A text may have at most 199 characters. SetRecordText tells whether it fitted, but the
        // result is not looked at here, so keep names and targets in new seeds within that.
        SetRecordText(record.name, r.name);
        SetRecordText(record.target, r.target);
        record.intoArchive = r.intoArchive;
        record.operation = r.operation;
        const auto* p = reinterpret_cast<const uint8_t*>(&record);
        bytes.insert(bytes.end(), p, p + sizeof record);
    }
    return bytes;
}

// A braced part such as {255} is one byte of that value, while Bytes(3000, 'a') in parentheses is
// 3000 bytes. Mixing up the two forms changes the seed's layout.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Lowest byte first: LE(300, 2) gives 2C 01. Bits above the chosen width are dropped, so LE(70000,
// 2) would give the bytes of 4464. The width must not exceed 4, as a 32-bit value cannot be
// shifted by 32.
Bytes LE(uint32_t value, int bytes)
{
    Bytes out;
    for (int k = 0; k < bytes; ++k)
        out.push_back(static_cast<uint8_t>(value >> (8 * k)));
    return out;
}

// Text with repeats near and far, so every command form is used.
Bytes Sample()
{
    // The sentence and the six player phrases come to 187 characters, with short repeats at small
    // distances; the changing numbers (0, 37, 74 and so on) break up the matches.
    std::string text = "The ball, the kit, the ball again; ";
    for (int k = 0; k < 6; ++k)
        text += "player " + std::to_string(k * 37) + " model kit ball ";
    // A run of one letter lets a copy overlap its own output, reading bytes that it has only just
    // written.
    text += std::string(300, 'a');
    // Repeats the first 120 characters from 487 back, which gives the encoder a long match at a
    // greater distance. The whole sample is 607 bytes.
    text += text.substr(0, 120);
    return Text(text);
}

}  // namespace

// Prepares a few shared inputs, then writes the seeds target by target. The first argument of each
// Seed call is the target's corpus folder, and the bytes must follow that target's input layout,
// so a change of layout there needs the same change here. A seed renamed here leaves its old file
// behind in the corpus.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_corpus <corpus folder>\n");
        return 2;
    }
    g_corpus = argv[1];
    // The name is fixed, so anything left by a run that ended early is cleared before use, and two
    // runs must not overlap in time.
    g_work = fs::temp_directory_path() / "bigpatch-fuzz-seeds";
    fs::remove_all(g_work);
    fs::create_directories(g_work);

    const Bytes sample = Sample();
    const Bytes packed = RefPackCompress(sample);
    const Bytes packedLong = RefPackCompress(sample, RefPackHeaderForm::Long, RefPackLevel::Best);
    const Bytes twoEntries = Archive({{"kit.fsh", Text("kit bytes")}, {"player____model60__a.fsh", packed}});

    // BigArchive::Open: raw archive bytes.
    Seed("big_archive", "empty", Archive({}));
    Seed("big_archive", "two-entries", twoEntries);
    Bytes big4 = twoEntries;
    // Only the four identifying bytes change; directory and bodies stay those of the two-entry
    // archive.
    std::memcpy(big4.data(), "BIG4", 4);
    Seed("big_archive", "big4-two-entries", big4);
    Seed("big_archive", "bad-id", Text("BIGX\0\0\0\0"));
    // The header takes 16 bytes and the first entry's two numbers 8 more, so 30 bytes end inside
    // its name, after "kit.fs" and before the terminating zero.
    Seed("big_archive", "cut-in-directory", Bytes(twoEntries.begin(), twoEntries.begin() + 30));

    // LoadInstallScript: raw script bytes.
    const Bytes script = Script({{"readme.txt", "sub\\", 0, 0}, {"kit.fsh", "data\\zdata_01.big", 1, 1}});
    Seed("install_script", "two-records", script);
    // 500 bytes are one whole record of 402 and 98 bytes of the next, which the loader must not
    // turn into a record.
    Seed("install_script", "partial-record", Bytes(script.begin(), script.begin() + 500));

    // RefPack decoders: offered count, output size, stream.
    const auto decodeSeed = [](const Bytes& stream, uint32_t outputSize) {
        // The target takes the count modulo the stream length plus 2, so a count equal to the
        // length offers the whole stream. The length has to fit in two bytes.
        return Concat({LE(static_cast<uint32_t>(stream.size()), 2), LE(outputSize, 3), stream});
    };
    Seed("refpack_decompress", "short-header", decodeSeed(packed, static_cast<uint32_t>(sample.size())));
    Seed("refpack_decompress", "long-header", decodeSeed(packedLong, static_cast<uint32_t>(sample.size())));
    // The stream declares 607 bytes but gets room for 40, so decoding has to stop at the end of
    // the output instead of at the stop command.
    Seed("refpack_decompress", "small-output", decodeSeed(packed, 40));
    // One command of each form by hand: a literal run, a short, a medium and
    // a long copy, and the stop; 16 bytes made of the 64 declared.
    const Bytes handMade = {0x10, 0xFB, 0x00, 0x00, 0x40,           // header, D = 64
                            0xE0, 'a', 'b', 'c', 'd',               // 4 literals
                            0x00, 0x03,                             // short: 3 bytes from 4 back
                            0x80, 0x00, 0x06,                       // medium: 4 bytes from 7 back
                            0xC0, 0x00, 0x0A, 0x00,                 // long: 5 bytes from 11 back
                            0xFC};                                  // stop
    // The output grows to 4, 7, 11 and 16 bytes, and each copy reaches back to the very first one:
    // "abcd", "abc", "abcd", "abcda". The other 48 declared bytes are never produced, and the
    // game's call must return them as zeros.
    Seed("refpack_decompress", "each-command", decodeSeed(handMade, 64));

    // Encoder round trip: options, bytes.
    Seed("refpack_roundtrip", "fast-short", Concat({{0}, sample}));
    // Option 3 sets bit 0 for the best level and bit 1 for the long header. Likewise 4 is normal
    // with a short header, 6 normal with a long one, and 1 best with a short one.
    Seed("refpack_roundtrip", "best-long", Concat({{3}, sample}));
    Seed("refpack_roundtrip", "normal-short", Concat({{4}, sample}));
    // The second sample repeats the first as a whole from 607 bytes back, after a long run that is
    // itself one repeat.
    Seed("refpack_roundtrip", "normal-long-records", Concat({{6}, Bytes(3000, 'a'), sample, sample}));
    Seed("refpack_roundtrip", "zeros", Concat({{1}, Bytes(2000, 0)}));

    // Index rebuild: flags, numbers, first length, archives.
    const Bytes other = Archive({{"ball.fsh", Text("ball")}});
    // The two-byte length marks where the first archive ends and the next begins, so that archive
    // must stay below 65536 bytes.
    Seed("file_index", "one-archive", Concat({{0, 0, 0}, LE(static_cast<uint32_t>(twoEntries.size()), 2), twoEntries}));
    Seed("file_index", "two-archives",
         Concat({{1, 0, 4}, LE(static_cast<uint32_t>(twoEntries.size()), 2), twoEntries, other}));
    // Entries larger than the streamed read takes whole with their
    // neighbours, plain and RefPack, read on three threads.
    Bytes noise(20000);
    // A fixed start value keeps the noise the same on every run. The arithmetic wraps at 64 bits,
    // and the top byte is taken because the low bits of such a generator repeat after short
    // periods. The first byte comes out as 108.
    uint64_t state = 1;
    for (uint8_t& b : noise) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        b = static_cast<uint8_t>(state >> 56);
    }
    // Noise hardly compresses, so both large entries take about 20000 bytes each. Together they
    // still stay below the 65536 that the two-byte length can express; much more noise would not.
    const Bytes large = Archive({{"large.bin", noise},
                                 {"large.fsh", RefPackCompress(noise)},
                                 {"small.fsh", RefPackCompress(Text("small, small, small"))}});
    Seed("file_index", "large-entries-three-threads",
         Concat({{5, 2, 2}, LE(static_cast<uint32_t>(large.size()), 2), large}));

    // Index parser: a real index.
    fs::create_directories(g_work / "data");
    {
        // The inner block closes the stream before the index is built; otherwise buffered bytes
        // might not be on disk yet when BuildFileIndex reads the archive.
        std::ofstream out(g_work / "data" / "zdata_01.big", std::ios::binary);
        out.write(reinterpret_cast<const char*>(twoEntries.data()), static_cast<std::streamsize>(twoEntries.size()));
    }
    Seed("file_index_parse", "two-records", BuildFileIndex((g_work / "data").string() + "\\"));

    // Wine registry: buffer size, file text.
    const std::string registry =
        "WINE REGISTRY Version 2\n"
        ";; All keys relative to \\\\Machine\n\n"
        "[Software\\\\EA SPORTS\\\\FIFA 2005] 1700000000\n"
        "#time=1d9a0b0c0d0e0f0\n"
        "\"Install Dir\"=\"C:\\\\Games\\\\FIFA 2005\"\n"
        "\"Version\"=dword:00000001\n"
        "\"Bin\"=hex:41,42,\\\n  43,00\n\n"
        "[Software\\\\Wow6432Node\\\\EA SPORTS\\\\FIFA 2005] 1700000000\n"
        "\"Install Dir\"=str(2):\"D:\\\\Spiele\\\\FIFA \\x00e9\"\n"
        "\"Other\"=hex(2):43,00,3a,00,00,00\n";
    // The leading byte 255 is the buffer size offered to the query. The text covers several value
    // forms: a plain string, a dword, hex bytes continued on a second line, and a typed string
    // with an escaped character.
    Seed("wine_registry", "game-key", Concat({{255}, Text(registry)}));
    // The hex bytes are UTF-16 with the low byte first: 67 00 61 00 6d 00 65 00 spells "game",
    // followed by a zero unit. The value has no drive letter, unlike those in the seed above.
    Seed("wine_registry", "relative-folder",
         Concat({{255}, Text("WINE REGISTRY Version 2\n[Software\\\\EA SPORTS\\\\FIFA 2005]\n"
                             "\"Install Dir\"=hex(1):67,00,61,00,6d,00,65,00,00,00\n")}));

    // Steam's library list and a Lutris game file.
    Seed("wine_prefix_files", "libraryfolders",
         Text("\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/p/.local/share/Steam\"\n"
              "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1\"\n\t\t}\n\t}\n"
              "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"/mnt/a \\\"b\\\"\"\n\t}\n}\n"));
    // Here the path is the direct value of the numbered key, not a "path" key inside a block.
    Seed("wine_prefix_files", "libraryfolders-old", Text("\"LibraryFolders\"\n{\n\t\"1\"\t\t\"/mnt/old\"\n}\n"));
    // The doubled quote inside a single-quoted YAML text stands for one quote, giving ~/Games/it's
    // fifa, with a comment after it. A second prefix under another section tests that the reader
    // keeps the sections apart.
    Seed("wine_prefix_files", "lutris-game",
         Text("game:\n  exe: /h/Games/fifa/drive_c/fifa.exe\n  prefix: '~/Games/it''s fifa' # here\n"
              "name: FIFA 2005\nrunner: wine\nwine:\n  prefix: \"/h/other\"\n"));

    // Install run: the pack's script.
    Seed("install_run", "loose-file", Script({{"readme.txt", "sub\\", 0, 0}}));
    Seed("install_run", "replace-and-add",
         Script({{"kit.fsh", "data\\zdata_01.big", 1, 1}, {"player.fsh", "data\\zdata_01.big", 1, 0},
                 {"player.fsh", "data\\zdata_02.big", 1, 1}}));
    Seed("install_run", "missing-entry", Script({{"nothing.fsh", "data\\zdata_01.big", 1, 1}}));
    Seed("install_run", "unsafe-target", Script({{"readme.txt", "..\\", 0, 0}}));
    // intoArchive is 0, so this is a loose copy whose target and name join to data\zdata_01.big:
    // the archive file itself gets replaced, not an entry in it.
    Seed("install_run", "spoiled-archive", Script({{"zdata_01.big", "data\\", 0, 0}}));
    // The step up sits in the name and not in the target, so it shows only once the two are joined
    // to sub\..\out.txt.
    Seed("install_run", "climbing-name", Script({{"..\\out.txt", "sub\\", 0, 0}}));
    // Targets that carry the marks of host text (os/PathText.h): a step out
    // and a separator hidden in them.
    Seed("install_run", "marked-climb", Script({{"readme.txt", "\x01..\x02\\", 0, 0}}));
    Seed("install_run", "marked-separator", Script({{"readme.txt", "\x01sub\x03b..\x02\\", 0, 0}}));
    Seed("install_run", "reserved-folder", Script({{"journal", "bigpatch-backup\\0001\\", 0, 0}}));
    // Both targets mean the same file under Windows rules: case does not matter, a "." step
    // changes nothing and a trailing dot is dropped.
    Seed("install_run", "archive-alias",
         Script({{"kit.fsh", "data\\zdata_01.big", 1, 1}, {"player.fsh", "DATA\\.\\zdata_01.big.", 1, 0}}));
    // The second record's operation is 7, where the other seeds use 0 and 1.
    Seed("install_run", "no-archive", Script({{"kit.fsh", "data\\zdata_09.big", 1, 0}, {"kit.fsh", "x", 1, 7}}));

    // Pack checks and install run over a whole pack: the pack's bytes.
    const Bytes packScript = Script({{"readme.txt", "sub\\", 0, 0}, {"kit.fsh", "data\\zdata_01.big", 1, 1},
                                     {"player.fsh", "data\\zdata_01.big", 1, 0}});
    Seed("pack_run", "sound",
         Archive({{"install.exec", packScript}, {"readme.txt", Text("read me")}, {"kit.fsh", Text("new kit")},
                  {"player.fsh", packed}}));
    // The script still has three records, but only readme.txt has an entry; kit.fsh and player.fsh
    // are missing.
    Seed("pack_run", "missing-entry", Archive({{"install.exec", packScript}, {"readme.txt", Text("read me")}}));
    Seed("pack_run", "no-script", Archive({{"readme.txt", Text("read me")}}));
    Seed("pack_run", "reserved-folder",
         Archive({{"install.exec", Script({{"journal", "Bigpatch-Backup\\0001\\", 0, 0}})},
                  {"journal", Text("bigpatch journal 1\nstate swapping\nend\n")}}));
    {
        // Every entry names the same bytes: a directory that lists far more
        // than the file holds.
        std::vector<std::pair<std::string, Bytes>> same{{"install.exec", Script({{"same_63.bin", "sub\\", 0, 0}})}};
        // Each body is filled with its own number, so the bodies can be told apart until the
        // offsets are changed below.
        for (int i = 0; i < 64; ++i)
            same.emplace_back("same_" + std::to_string(i) + ".bin", Bytes(4096, static_cast<uint8_t>(i)));
        Bytes overlapping = Archive(same);
        // The header takes 16 bytes, and the entry of install.exec takes 8 for its numbers and 13
        // for its name with the zero. Byte 37 is therefore the offset field of same_0.bin. This
        // holds only while install.exec stays the first entry.
        const uint32_t firstOffset = LoadBE32(&overlapping[16 + 8 + 13]);
        size_t at = 16 + 8 + 13;  // past install.exec's directory entry, at the first body's offset
        // Only the offsets change; sizes and names stay. The script's same_63.bin therefore reads
        // the 4096 zero bytes of same_0.bin instead of its own.
        for (int i = 0; i < 64; ++i) {
            StoreBE32(&overlapping[at], firstOffset);
            // Steps over offset, size, name and zero to the next offset field: 19 bytes for
            // same_0.bin to same_9.bin, 20 from same_10.bin on.
            at += 8 + ("same_" + std::to_string(i) + ".bin").size() + 1;
        }
        Seed("pack_run", "overlapping-entries", overlapping);
    }
    Seed("pack_run", "compressed-script", Archive({{"install.exec", RefPackCompress(packScript)}}));

    // Install into a game archive: the archive's bytes.
    Seed("install_into_archive", "sound", Archive({{"kit.fsh", Text("old kit")}, {"ball.fsh", Text("ball")}}));
    Seed("install_into_archive", "no-kit", Archive({{"ball.fsh", Text("ball")}}));
    // kit.fsh and KIT.FSH are the same name when case is ignored, so a lookup has two candidates.
    Seed("install_into_archive", "compressed-entries",
         Archive({{"kit.fsh", packed}, {"player____model60__b.fsh", packedLong}, {"KIT.FSH", Text("twin")}}));

    // Install journal: its text, as an install writes it.
    const std::string journalHead = "bigpatch journal 1\ntime 1700000000\npack C:%5Cpacks%5Cfiles.data\nrecords 2\n";
    // Backslashes inside the paths are written as %5C. There are two file lines, matching the
    // "records 2" of the head.
    const std::string journalFiles =
        "file file 1 10 10 0123456789abcdef-10 new%5Creadme.txt old%5Creadme.txt readme.txt\n"
        "file archive 0 0 7 - new%5Czdata_01.big - data%5Czdata_01.big\n";
    Seed("install_journal", "swapping", Text(journalHead + "state swapping\n" + journalFiles + "end\n"));
    Seed("install_journal", "done", Text(journalHead + "state done\n" + journalFiles + "end\n"));
    // The closing "end" line is left out, as in a journal whose writing was interrupted.
    Seed("install_journal", "cut-short", Text(journalHead + "state restoring\n" + journalFiles));
    // %2D is an encoded hyphen, so this entry name differs in the text from the bare "-" fields of
    // the file lines.
    Seed("install_journal", "identity-writes-kept-pack",
         Text(journalHead + "name Kit%20A\nversion 1.0\nauthor J\xC3\xBCrgen\npacksize 1733\n"
                            "packhash 234dd187f7a3664e-1733\nkeptpack pack\nstate done\n" + journalFiles +
              "write 0 copy\nwrite 1 add 1 kit.fsh\nwrite 1 replace 0 %2D\nend\n"));
    // The state comes before the time here, unlike in the other seeds, and the two file lines
    // stand beside a record count of 0.
    Seed("install_journal", "restore-done",
         Text("bigpatch journal 1\nstate done\ntime 1700000000\npack -\nremoves 0002\nreapply 0003\n"
              "reapply 0004\nrecords 0\n" + journalFiles + "end\n"));
    Seed("install_journal", "pruning", Text(journalHead + "state pruning\n" + journalFiles + "end\n"));

    // Pack manifest: its text.
    {
        // Mixes quoted and empty fields, both slash directions, a trailing comment and one CRLF
        // line end. kit.fsh and Kit.fsh differ only in case and share one source, so they can be
        // gathered as a single entry.
        Seed("pack_manifest", "every-kind",
             Text("# a pack of three files\n"
                  "compress all\n"
                  "copy    readme.txt  \"\"                 docs/readme.txt\n"
                  "copy    \"my notes.txt\" docs\\        notes.txt   # loose\n"
                  "add     kit.fsh     data\\zdata_02.big  art/kit.fsh compress\n"
                  "replace ball.fsh    data\\zdata_01.big  art/ball.fsh raw\r\n"
                  "replace Kit.fsh     data\\zdata_03.big  art/kit.fsh\n"));
        Seed("pack_manifest", "identity",
             Text("name \"Kit A\"\nversion 1.0\nauthor J\xC3\xBCrgen\nname twice\nversion \"\"\n"
                  "copy bigpatch.pack \"\" a.txt\ncopy a.txt \"\" a.txt\n"));
        Seed("pack_manifest", "faults",
             Text("\xEF\xBB\xBF"
                  "copy a.txt ..\\ a.txt\n"
                  "add \"b c\" data\\zdata_01.big missing.fsh\n"
                  "add b data\\zdata_01.big one\nadd B data\\zdata_01.big two\n"
                  "compress\nmove x y z\ncopy \"open\n"));
    }

    // ReadShpi: a texture file of every pixel format, with mipmaps and
    // attachments, one with a shared palette, one RefPack-compressed, and
    // a few damaged.
    {
        using texture_fixtures::Block;
        using texture_fixtures::Shpi;
        texture::RgbaImage picture(9, 6);
        // A fixed pattern that wraps at 256, with 200 added to every fourth byte, the alpha: byte
        // 3 becomes 111 + 200 - 256 = 55.
        for (size_t i = 0; i < picture.rgba.size(); ++i)
            picture.rgba[i] = static_cast<uint8_t>(i * 37 + (i % 4 == 3 ? 200 : 0));
        // The format's name becomes part of the file name, so each name must be unique and usable
        // as one.
        for (texture::PixelFormat format : texture::kAllPixelFormats) {
            texture::ShpiFile file = texture::CreateShpi({{{'k', 'i', 't', '0'}, picture}}, format, 2, {'G', '3', '5', '4'});
            const Bytes name = texture_fixtures::NameBlock("home");
            file.entries[0].attachments.push_back({0x70, name});
            Seed("fsh_reader", texture::PixelFormatName(format), texture::WriteShpi(file));
        }
        // The palette block holds two colours of three bytes, and the 4 by 2 picture has eight
        // one-byte indices, each 0 or 1.
        const Bytes globalPalette = Shpi({{"!pal", Block(0x24, 0, 2, 1, {0, 0, 255, 255, 0, 0})},
                                          {"kit0", Block(0x7B, 0, 4, 2, {0, 1, 1, 0, 1, 0, 0, 1})}});
        Seed("fsh_reader", "global-palette", globalPalette);
        Seed("fsh_reader", "refpack", RefPackCompress(globalPalette));
        // 65535 by 65535 is 4294836225 pixels, just below the 32-bit limit, so sizes of more than
        // one byte per pixel need wider arithmetic. The block carries only 84 bytes.
        Seed("fsh_reader", "huge-dimensions", Shpi({{"big!", Block(0x7D, 0, 65535, 65535, Bytes(84, 0))}}));
        Seed("fsh_reader", "block-past-end", Shpi({{"kit0", Block(0x60, 0x100, 4, 4, Bytes(8, 0))}}));
    }

    fs::remove_all(g_work);
    return 0;
}
