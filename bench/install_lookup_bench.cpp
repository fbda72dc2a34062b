// A big script into a big archive: 10,000 replaces into an archive of
// 200,000 entries beside 10,000 adds into the same archive (the baseline: an
// add looks nothing up in the archive). The plan and the run each look up
// every replaced name, so without an index of names the replaces cost
// records x entries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/BigArchive.h"
#include "install/InstallPlan.h"
#include "install/InstallRun.h"
#include "install/SilentInstallUi.h"
#include "os/CodePage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kArchiveEntries = 200000;
constexpr int kRecords = 10000;

BigEntry Entry(const std::string& name, const std::string& bytes)
{
    BigEntry entry;
    entry.name = name;
    entry.data.assign(bytes.begin(), bytes.end());
    entry.size = static_cast<uint32_t>(entry.data.size());
    return entry;
}

std::string EntryName(int i) { return "data\\sceneassets\\entry_" + std::to_string(i) + ".bin"; }

struct BigScript {
    fs::path root;
    std::string game, template_, pack;
};

// The game (a data folder with one archive of 200,000 small entries) and a
// pack of 10,000 records of one kind, made once per kind.
const BigScript& Made(RecordKind kind)
{
    static BigScript made[2];
    BigScript& s = made[kind == RecordKind::Replace ? 1 : 0];
    if (!s.root.empty())
        return s;
    os::SetAnsiCodePage(1252);
    s.root = fs::temp_directory_path() / ("bigpatch-lookup-bench-" + std::string(RecordKindName(kind)));
    fs::remove_all(s.root);
    fs::create_directories(s.root / "template" / "data");
    BigArchive archive((s.root / "template" / "data" / "zdata_01.big").string());
    for (int i = 0; i < kArchiveEntries; ++i)
        archive.AddEntry(Entry(EntryName(i), "x"));
    archive.Write();
    s.template_ = (s.root / "template").string();
    std::vector<ScriptLine> lines;
    BigArchive pack((s.root / "files.data").string());
    pack.AddEntry(Entry(kInstallScriptName, ""));
    for (int k = 0; k < kRecords; ++k) {
        // Replaces spread over the whole archive, in another letter case.
        const std::string name = kind == RecordKind::Replace ? "DATA\\SCENEASSETS\\ENTRY_" +
                                                                   std::to_string((k * 7919) % kArchiveEntries) + ".BIN"
                                                             : "data\\new\\added_" + std::to_string(k) + ".bin";
        lines.push_back({kind, name, "data\\zdata_01.big"});
        pack.AddEntry(Entry(name, "new bytes"));
    }
    const std::vector<uint8_t> script = MakeInstallScript(lines);
    pack.GetEntry(0).data = script;
    pack.GetEntry(0).size = static_cast<uint32_t>(script.size());
    pack.Write();
    s.pack = pack.Path();
    s.game = (s.root / "game").string() + "/";
    return s;
}

void BM_BigScriptInstall(benchmark::State& state, RecordKind kind)
{
    const BigScript& s = Made(kind);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(s.game);
        fs::copy(s.template_, s.game, fs::copy_options::recursive);
        state.ResumeTiming();
        InstallRecordList records;
        SilentInstallUi ui;
        if (RunInstall({s.game, s.pack}, records, ui) != InstallOutcome::Complete)
            state.SkipWithError("the install failed");
    }
}

void BM_BigScriptPlan(benchmark::State& state, RecordKind kind)
{
    const BigScript& s = Made(kind);
    fs::remove_all(s.game);
    fs::copy(s.template_, s.game, fs::copy_options::recursive);
    for (auto _ : state)
        if (!PlanInstall({s.game, s.pack}).Holds())
            state.SkipWithError("the plan stops");
}

}  // namespace

BENCHMARK_CAPTURE(BM_BigScriptPlan, adds, RecordKind::Add)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigScriptPlan, replaces, RecordKind::Replace)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BigScriptInstall, adds, RecordKind::Add)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_BigScriptInstall, replaces, RecordKind::Replace)->Unit(benchmark::kMillisecond)->Iterations(3);
