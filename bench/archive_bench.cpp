// Rewriting the game's largest archive with one entry replaced: the
// streaming archive against the whole-in-memory one, beside a plain copy of
// the file through the same file layer (read in 1 MiB chunks, written
// through ReplacementFile, flushed). Needs BIGPATCH_BENCH_GAME; the copies
// go beside the game's data folder and are removed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "archive/BigArchive.h"
#include "archive/StreamedBigArchive.h"
#include "gameindex/FileIndex.h"
#include "os/File.h"

namespace {

// Times three ways of producing a full-size archive on disk, with a shared setup that finds the
// input and a shared ending that reports and cleans up. LargestArchive picks the source once per
// process; NeedArchive must succeed before a benchmark enters its loop, and Finish runs after the
// loop, outside the timing. The three benchmarks write to the same copyPath and only read the
// source archive, so they must not run at the same time.
struct Largest {
    std::string path;  // the largest zdata archive, or empty
    std::string copyPath;
    uint64_t size = 0;
};

const Largest& LargestArchive()
{
    static Largest largest;
    static bool tried = false;
    if (tried)
        return largest;
    // Set before the environment is read, so a failed search is remembered as well and later calls
    // return an empty path without looking again.
    tried = true;
    const char* folder = std::getenv("BIGPATCH_BENCH_GAME");
    if (!folder || !*folder)
        return largest;
    std::string data = folder;
    if (data.back() != '/')
        data += '/';
    for (int number = kFirstIndexedArchive; number <= kLastIndexedArchive; ++number) {
        const std::string path = data + IndexedArchiveName(number);
        // The size starts at 0, so an empty file is never picked, and of two equal sizes the one
        // met first stays.
        if (os::FileExists(path) && os::FileSize(path) > largest.size) {
            largest.path = path;
            largest.size = os::FileSize(path);
        }
    }
    largest.copyPath = data + "../bench-rewrite.big";
    return largest;
}

bool NeedArchive(benchmark::State& state)
{
    if (!LargestArchive().path.empty())
        return true;
    state.SkipWithError("set BIGPATCH_BENCH_GAME to a game's data folder");
    return false;
}

void Finish(benchmark::State& state)
{
    // The source's size is counted for the rewrites too, so the three throughput figures share one
    // base.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(LargestArchive().size));
    const std::string copy = LargestArchive().copyPath;
    if (os::FileExists(copy))
        os::RemoveFile(copy);
    // The plain copy makes no header file, hence the check.
    if (os::FileExists(HeaderFilePath(copy)))
        os::RemoveFile(HeaderFilePath(copy));
}

std::vector<uint8_t> Replacement() { return std::vector<uint8_t>(200000, 0x5A); }

void BM_ArchiveCopy(benchmark::State& state)
{
    if (!NeedArchive(state))
        return;
    const Largest& l = LargestArchive();
    auto buffer = std::make_unique<uint8_t[]>(kStreamChunkSize);
    for (auto _ : state) {
        // Both files are opened inside the loop, so opening and Commit are part of the measured
        // time; the buffer is allocated outside it.
        const os::InputFile in(l.path);
        os::ReplacementFile out(l.copyPath);
        for (uint64_t at = 0; at < in.Size();) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(kStreamChunkSize, in.Size() - at));
            in.ReadAt(at, buffer.get(), take);
            out.Write(buffer.get(), take);
            at += take;
        }
        out.Commit();
    }
    Finish(state);
}

void BM_ArchiveRewriteStreamed(benchmark::State& state)
{
    if (!NeedArchive(state))
        return;
    const Largest& l = LargestArchive();
    for (auto _ : state) {
        StreamedBigArchive archive = StreamedBigArchive::Open(l.path);
        archive.ReplaceEntry(archive.EntryCount() / 2, archive.GetEntry(archive.EntryCount() / 2).name, Replacement());
        // Must come before Write: until here the archive's path is still the game's own file. The
        // source path does not change, so unchanged entries are streamed from there.
        archive.SetPath(l.copyPath);
        if (!archive.Write() || !archive.WriteHeaderFile())
            state.SkipWithError(archive.LastError()->Describe().c_str());
    }
    Finish(state);
}

void BM_ArchiveRewriteWhole(benchmark::State& state)
{
    if (!NeedArchive(state))
        return;
    const Largest& l = LargestArchive();
    for (auto _ : state) {
        BigArchive opened = BigArchive::Open(l.path);
        BigArchive archive(l.copyPath);
        for (int32_t i = 0; i < opened.EntryCount(); ++i)
            archive.AddEntry(std::move(opened.GetEntry(i)));
        BigEntry& replaced = archive.GetEntry(archive.EntryCount() / 2);
        replaced.data = Replacement();
        // Assigning data directly does not update size, so it is set by hand;
        // StreamedBigArchive::ReplaceEntry sets both.
        replaced.size = static_cast<uint32_t>(replaced.data.size());
        if (!archive.Write() || !archive.WriteHeaderFile())
            state.SkipWithError(archive.LastError()->Describe().c_str());
    }
    Finish(state);
}

// Real time includes waiting for the disk, which CPU time would leave out.
BENCHMARK(BM_ArchiveCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ArchiveRewriteStreamed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ArchiveRewriteWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
