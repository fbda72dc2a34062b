// The install run. Its steps, boxes and progress positions are what players
// and pack authors have known for years, so they stay as they were; where
// the old run could lose data or report a failure as success, it is mended
// (each mend is marked "Mend:" below).
#include "install/InstallRun.h"

#include <optional>

#include "archive/BigArchive.h"
#include "gameindex/FileIndex.h"
#include "install/PathSafety.h"
#include "os/File.h"

namespace {

const char kPackScriptName[] = "install.exec";

// Thrown inside the run to end it with a box; the run's one catch shows it.
struct RunFailure {
    enum class Kind { Box, FileError } kind;
    std::string text;     // box text, or the file's path
    std::optional<std::string> caption;  // box caption, or the cause
};

RunFailure Box(std::string text, std::optional<std::string> caption = std::nullopt)
{
    return {RunFailure::Kind::Box, std::move(text), std::move(caption)};
}

RunFailure FileFailure(std::string path, std::string cause)
{
    return {RunFailure::Kind::FileError, std::move(path), std::move(cause)};
}

class Run {
public:
    Run(const InstallRequest& request, BigArchive& pack, InstallUi& ui)
        : gameFolder_(request.gameFolder), pack_(pack), ui_(ui) {}

    void ApplyAll(const InstallRecordList& records)
    {
        for (size_t k = 0; k < records.size(); ++k) {
            ui_.StepProgress();
            const InstallRecord& record = *records[k];
            if (record.intoArchive == 0)
                ApplyLooseFile(record);
            else
                ApplyArchiveRecord(record);
            if (record.intoArchive != 0) {
                const bool last = k + 1 == records.size();
                if (last || RecordTarget(*records[k + 1]) != RecordTarget(record))
                    WriteBackOpenArchive();
            }
        }
        // Mend: an archive still open when the records end (kept open across
        // a trailing loose-file record) is written back, never dropped.
        WriteBackOpenArchive();
    }

private:
    void RefuseUnsafe(const InstallRecord& record, const std::string& relative)
    {
        // Mend: the pack is outside input; nothing it names may land outside
        // the game folder.
        if (LeavesGameFolder(relative))
            throw Box("error! unsafe path in files.data:\n" + RecordTarget(record) + "\n" +
                      RecordName(record));
    }

    void ApplyLooseFile(const InstallRecord& record)
    {
        const int32_t index = pack_.FindEntry(RecordName(record));
        if (index < 0)
            throw Box("error #1\nFile no found in files.data!!!");
        const BigEntry& entry = pack_.GetEntry(index);
        RefuseUnsafe(record, RecordTarget(record) + entry.name);
        const std::string path = gameFolder_ + RecordTarget(record) + entry.name;
        try {
            os::WriteWholeFile(entry.data.data(), entry.data.size(), path);
        } catch (const FileError& e) {
            throw FileFailure(path, e.Cause());
        }
    }

    void ApplyArchiveRecord(const InstallRecord& record)
    {
        if (record.operation > 1)
            return;  // operations 2 to 255 change nothing
        const std::string target = RecordTarget(record);
        RefuseUnsafe(record, target);
        // Mend: an entry only ever goes into the archive its own record names.
        if (archive_ && openTarget_ != target)
            WriteBackOpenArchive();
        if (!archive_) {
            try {
                archive_.emplace(BigArchive::Open(gameFolder_ + target));
            } catch (...) {
                throw Box("error opening big!!!");
            }
            openTarget_ = target;
        }

        const std::string name = RecordName(record);
        const int32_t packIndex = pack_.FindEntry(name);
        if (record.operation == 0) {
            if (packIndex < 0)
                throw Box(gameFolder_ + target + "\nOperation: add" + name, pack_.Path());
            const BigEntry& source = pack_.GetEntry(packIndex);
            BigEntry entry;
            entry.name = name;
            entry.offset = 0;
            entry.size = source.size;
            entry.data = source.data;
            archive_->AddEntry(std::move(entry));
            return;
        }
        if (packIndex < 0)
            throw Box(gameFolder_ + target +
                      "\nOperation: replace\n\t\t\t\t\t\t\tfile not exists in files.data\n" + name);
        const BigEntry& source = pack_.GetEntry(packIndex);
        const int32_t index = archive_->FindEntry(source.name);
        if (index < 0)
            throw Box(gameFolder_ + target + "\n" + name, archive_->Path());
        BigEntry& replaced = archive_->GetEntry(index);
        replaced.name = source.name;
        replaced.data = source.data;
        replaced.size = source.size;
    }

    void WriteBackOpenArchive()
    {
        if (!archive_)
            return;
        // Mend: a failed write ends the run in the file-error box; it is never
        // followed by "Setup complete".
        if (!archive_->Write())
            throw FileFailure(archive_->Path(), CauseOf(archive_->LastError(), archive_->Path()));
        if (!archive_->WriteHeaderFile())
            throw FileFailure(HeaderFilePath(archive_->Path()),
                              CauseOf(archive_->LastError(), HeaderFilePath(archive_->Path())));
        archive_.reset();
        openTarget_.clear();
    }

    // The writers keep "path: cause"; the box names the file on its own.
    static std::string CauseOf(const std::string& described, const std::string& path)
    {
        const std::string prefix = path + ": ";
        return described.rfind(prefix, 0) == 0 ? described.substr(prefix.size()) : described;
    }

    const std::string& gameFolder_;
    BigArchive& pack_;
    InstallUi& ui_;
    std::optional<BigArchive> archive_;
    std::string openTarget_;
};

}  // namespace

InstallOutcome RunInstall(const InstallRequest& request, InstallRecordList& records, InstallUi& ui)
{
    // Mend: each run starts from an empty list, so a second press never
    // applies the first run's records again.
    records.clear();

    if (request.gameFolder.empty()) {
        ui.ShowBox("error! fifa not found!!", std::nullopt, BoxIcon::None);
        return InstallOutcome::Failed;
    }
    std::optional<BigArchive> pack;
    try {
        pack.emplace(BigArchive::Open(request.packPath));
    } catch (...) {
        ui.ShowBox("error #0", std::nullopt, BoxIcon::None);
        return InstallOutcome::Failed;
    }
    const int32_t scriptIndex = pack->FindEntry(kPackScriptName);
    if (scriptIndex < 0) {
        ui.ShowBox("error #1", std::nullopt, BoxIcon::None);
        return InstallOutcome::Failed;
    }

    ui.CreateProgress("Wait, installing...");
    const BigEntry& script = pack->GetEntry(scriptIndex);
    LoadInstallScript(script.data.data(), script.data.size(), records);
    const int maximum = static_cast<int>(records.size()) + 4;
    ui.SetProgressRange(maximum);

    try {
        {
            Run run(request, *pack, ui);
            run.ApplyAll(records);
        }
        pack.reset();
        const std::string& game = request.gameFolder;
        try {
            RebuildFileIndex(game + "data\\fifa.fat", game + "data\\");
        } catch (const FileError& e) {
            throw FileFailure(e.Path(), e.Cause());
        } catch (const std::bad_alloc&) {
            throw FileFailure(game + "data\\fifa.fat", "not enough memory");
        }
    } catch (const RunFailure& failure) {
        ui.DestroyProgress();
        if (failure.kind == RunFailure::Kind::Box)
            ui.ShowBox(failure.text, failure.caption, BoxIcon::None);
        else
            ui.ReportFileError(failure.text, *failure.caption);
        return InstallOutcome::Failed;
    }

    ui.SetProgressPos(maximum);
    ui.DestroyProgress();
    ui.ShowBox("Setup complete", std::string("ok"), BoxIcon::Information);
    return InstallOutcome::Complete;
}
