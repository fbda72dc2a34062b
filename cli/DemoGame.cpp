#include "cli/DemoGame.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "archive/BigArchive.h"
#include "cli/DemoTextures.h"
#include "gameindex/FileIndex.h"
#include "gameindex/RefPack.h"
#include "packfile/PackWriter.h"
#include "os/File.h"
#include "os/Parallel.h"

namespace cli {
namespace {

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    double Unit() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    uint64_t state_;
};

const char* const kWords[] = {
    "goal", "keeper", "striker", "pitch", "corner", "penalty", "offside", "referee", "stadium",
    "league", "cup", "final", "kit", "boots", "header", "volley", "tackle", "pass", "cross",
    "dribble", "captain", "coach", "transfer", "season", "match", "derby", "fans", "anthem",
    "whistle", "crossbar", "post", "net", "wing", "midfield", "defence", "attack", "foul",
};

// Text of the kind the game's .ini, .txt and .loc files hold.
std::vector<uint8_t> MakeText(Random& random, size_t size)
{
    std::string text;
    text.reserve(size + 64);
    unsigned line = 0;
    while (text.size() < size) {
        char head[48];
        std::snprintf(head, sizeof head, "%s_%u = ", kWords[random.Below(std::size(kWords))], line++);
        text += head;
        const unsigned words = 2 + random.Below(8);
        for (unsigned w = 0; w < words; ++w) {
            text += kWords[random.Below(std::size(kWords))];
            text += w + 1 < words ? ' ' : '\n';
        }
    }
    text.resize(size);
    return {text.begin(), text.end()};
}

// A texture: a real SHPI file of a kit, a face or a ball (DemoTextures.h),
// of about `size` bytes. It takes as many numbers of the sequence as the
// made-up pictures of older demos did (3 and one per byte past the fourth),
// so every name and every other entry of a demo stays as it always was.
std::vector<uint8_t> MakePicture(Random& random, size_t size)
{
    const uint64_t seed = random.Next();
    for (size_t taken = 1; taken < 3 + (size > 4 ? size - 4 : 0); ++taken)
        random.Next();
    return MakeDemoTexture(seed, size);
}

// Binary records: small numbers in fixed fields, mostly repeating.
std::vector<uint8_t> MakeRecords(Random& random, size_t size)
{
    std::vector<uint8_t> bytes(size);
    const size_t recordSize = 8 + random.Below(56);
    std::vector<uint8_t> record(recordSize);
    for (auto& b : record)
        b = static_cast<uint8_t>(random.Below(256));
    for (size_t i = 0; i < size; ++i) {
        if (i % recordSize == 0 && random.Below(3) == 0)
            record[random.Below(static_cast<uint32_t>(recordSize))] = static_cast<uint8_t>(random.Below(256));
        bytes[i] = record[i % recordSize];
    }
    return bytes;
}

// Already compressed data (sound, video): no gain from RefPack.
std::vector<uint8_t> MakeNoise(Random& random, size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random.Next());
    return bytes;
}

struct Kind {
    const char* folder;
    const char* extension;
    std::vector<uint8_t> (*make)(Random&, size_t);
    bool compressible;
};

const Kind kKinds[] = {
    {"sceneassets\\stadium\\", ".fsh", MakePicture, true},
    {"sceneassets\\crowd\\", ".fsh", MakePicture, true},
    {"fe\\screens\\", ".hud", MakeText, true},
    {"fe\\fonts\\", ".ttf", MakeRecords, false},
    {"data\\ini\\", ".ini", MakeText, true},
    {"data\\loc\\", ".loc", MakeText, true},
    {"data\\scripts\\", ".cs", MakeText, true},
    {"data\\db\\", ".dat", MakeRecords, true},
    {"data\\db\\", ".txt", MakeText, false},
    {"render\\", ".shd", MakeText, true},
    {"render\\", ".ebo", MakeRecords, true},
    {"render\\", ".o", MakeRecords, true},
    {"anim\\", ".irr", MakeRecords, true},
    {"anim\\", ".tvb", MakeRecords, true},
    {"anim\\", ".jdi", MakeRecords, true},
    {"audio\\", ".bin", MakeNoise, false},
    {"audio\\streams\\", ".abk", MakeNoise, false},
    {"movies\\", ".vp6", MakeNoise, false},
};

// The entry's bytes, RefPack-compressed when asked and when that is smaller.
void CompressIfSmaller(BigEntry& entry)
{
    if (entry.data.size() > kRefPackMaxSize)
        return;
    std::vector<uint8_t> packed = RefPackCompress(entry.data);
    if (packed.size() < entry.data.size()) {
        entry.data = std::move(packed);
        entry.size = static_cast<uint32_t>(entry.data.size());
    }
}

BigEntry MakeEntry(Random& random, std::string name, size_t size, const Kind& kind, bool compress)
{
    BigEntry entry;
    entry.name = std::move(name);
    entry.data = kind.make(random, size);
    entry.size = static_cast<uint32_t>(entry.data.size());
    if (compress)
        CompressIfSmaller(entry);
    return entry;
}

// An entry planned from the main random sequence. Its bytes are either
// made right away from that sequence (`seed` 0: the small demo, whose bytes
// stay what they always were) or later, from a random sequence of its own.
struct PlannedEntry {
    BigEntry entry;
    const Kind* kind = nullptr;
    size_t size = 0;
    bool compress = false;
    uint64_t seed = 0;
};

// Makes and compresses the planned entries on a few threads. Each entry's
// bytes depend on its own seed alone, so the archive is the same whatever
// the number of threads.
void FinishInParallel(std::vector<PlannedEntry>& planned)
{
    const unsigned threads = std::max(1u, std::min(4u, os::ProcessorCount()));
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < planned.size(); i = next++) {
            PlannedEntry& p = planned[i];
            if (p.seed != 0) {
                Random own(p.seed);
                p.entry.data = p.kind->make(own, p.size);
                p.entry.size = static_cast<uint32_t>(p.entry.data.size());
            }
            if (p.compress)
                CompressIfSmaller(p.entry);
        }
    };
    os::RunOnThreads(threads, work);
}

// How a full game's bytes spread over its archives: a few large ones (art,
// sound), many middling and small ones. The mean is 1.
constexpr double kArchiveWeights[18] = {0.55, 0.70, 2.60, 1.40, 0.45, 1.10, 0.80, 1.90, 0.35,
                                        1.25, 0.60, 0.90, 1.60, 0.30, 0.75, 1.05, 0.50, 1.20};

void WriteArchive(BigArchive& archive)
{
    if (!archive.Write() || !archive.WriteHeaderFile())
        throw *archive.LastError();
}

}  // namespace

void MakeDemo(const std::string& folder, const DemoOptions& options)
{
    std::string base = folder;
    if (!base.empty() && base.back() != '\\' && base.back() != '/')
        base += '\\';
    const std::string game = base + "game\\";
    os::CreateFolders(DataFolderOf(game));
    os::CreateFolders(game + "docs");

    Random random(options.seed);
    const bool small = options.scale <= 0;
    const int archives = small ? 4 : 18;
    const size_t entries = small ? 240 : std::max<size_t>(18, static_cast<size_t>(20000 * options.scale));
    // Entry sizes spread over three orders of magnitude around the mean.
    // A full game's data folder holds about 1 GB on disk, a third or more of
    // it in RefPack entries.
    const double meanSize = small ? 12000 : 105000;

    std::vector<std::string> replaceable[2];  // names the pack can replace in zdata_02 / zdata_03
    size_t made = 0;
    for (int a = 1; a <= archives; ++a) {
        BigArchive archive(IndexedArchivePath(DataFolderOf(game), a));
        const size_t count = entries / archives + (static_cast<size_t>(a) <= entries % archives ? 1 : 0);
        const double archiveMean = small ? meanSize : meanSize * kArchiveWeights[a - 1];
        std::vector<PlannedEntry> planned;
        for (size_t i = 0; i < count; ++i, ++made) {
            const Kind* kind = &kKinds[random.Below(std::size(kKinds))];
            // A full game keeps most of its sound and video elsewhere.
            if (!small && !kind->compressible && kind->make == MakeNoise && random.Below(3) != 0)
                kind = &kKinds[random.Below(std::size(kKinds))];
            const double spread = std::exp((random.Unit() - 0.5) * 4.0);
            const size_t size = std::max<size_t>(16, static_cast<size_t>(archiveMean * spread / 1.8));
            char stem[64];
            std::snprintf(stem, sizeof stem, "%s_%05zu", kWords[random.Below(std::size(kWords))], made);
            std::string name = std::string(kind->folder) + stem + kind->extension;
            if (i == 0 && a == 3)
                name = "player____model60__0001.fsh";  // sized by a fixed rule in the index
            PlannedEntry p;
            p.kind = kind;
            p.size = size;
            p.compress = kind->compressible && (random.Below(10) < (small ? 8u : 9u) || i == 0);
            const bool playerModel = i == 0 && a == 3;
            if (small) {
                p.entry = MakeEntry(random, name, size, *kind, false);
                // The player model is a kit of 256 x 256 pixels, whatever its
                // kind's bytes took of the sequence.
                if (playerModel) {
                    p.entry.data = MakeDemoTexture(options.seed ^ 0x6B6974, 44000, true);
                    p.entry.size = static_cast<uint32_t>(p.entry.data.size());
                }
            } else {
                p.entry.name = name;
                p.seed = random.Next() | 1;
                if (playerModel)
                    p.kind = &kKinds[0];
            }
            planned.push_back(std::move(p));
            if ((a == 2 || a == 3) && replaceable[a - 2].size() < 4)
                replaceable[a - 2].push_back(name);
        }
        FinishInParallel(planned);
        for (PlannedEntry& p : planned)
            archive.AddEntry(std::move(p.entry));
        planned.clear();
        WriteArchive(archive);
    }
    RebuildFileIndex(IndexPathOf(game), DataFolderOf(game));
    if (!options.pack)
        return;
    os::CreateFolders(base + "pack");

    // The pack: loose files, adds and replaces over two archives.
    std::vector<BigEntry> packEntries;
    std::vector<ScriptLine> script;
    // The archives' paths under the game folder, as the records name them.
    const std::string zdata02 = DataFolderOf("") + IndexedArchiveName(2);
    const std::string zdata03 = DataFolderOf("") + IndexedArchiveName(3);
    const auto text = [&](const std::string& name, size_t size) {
        packEntries.push_back(MakeEntry(random, name, size, kKinds[4], false));
    };
    text("readme_demo_pack.txt", 600);
    script.push_back({RecordKind::Copy, "readme_demo_pack.txt", ""});
    text("demo_pack_notes.txt", 900);
    script.push_back({RecordKind::Copy, "demo_pack_notes.txt", "docs\\"});

    packEntries.push_back(MakeEntry(random, "sceneassets\\banner\\demo_banner.fsh", 30000, kKinds[0], true));
    script.push_back({RecordKind::Add, "sceneassets\\banner\\demo_banner.fsh", zdata02});
    packEntries.push_back(MakeEntry(random, replaceable[0][1], 20000, kKinds[0], true));
    script.push_back({RecordKind::Replace, replaceable[0][1], zdata02});
    packEntries.push_back(MakeEntry(random, "data\\ini\\demo_pack.ini", 2000, kKinds[4], false));
    script.push_back({RecordKind::Add, "data\\ini\\demo_pack.ini", zdata02});

    packEntries.push_back(MakeEntry(random, replaceable[1][0], 40000, kKinds[0], true));
    script.push_back({RecordKind::Replace, replaceable[1][0], zdata03});
    packEntries.push_back(MakeEntry(random, replaceable[1][2], 5000, kKinds[7], false));
    script.push_back({RecordKind::Replace, replaceable[1][2], zdata03});

    PackWriter pack(base + "pack\\" + kPackFileName, script);
    for (BigEntry& entry : packEntries)
        pack.Add(std::move(entry.name), std::move(entry.data));
    pack.Write();
}

}  // namespace cli
