#include "setup/InstallLog.h"

#include <algorithm>

#include "history/BackupLayout.h"
#include "os/PathText.h"
#include "packfile/PackHash.h"
#include "packfile/PackIdentity.h"

namespace {

const char* IconName(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Information:
        return "information";
    case BoxIcon::Stop:
        return "stop";
    case BoxIcon::None:
        break;
    }
    return "none";
}

// The pack by its SHA-256, as sha256sum prints it, and by its own name.
void LogPack(const std::string& sha256, const PackIdentity& identity, const LogLineSink& sink)
{
    if (IsPackHash(sha256))
        sink("pack sha256: " + sha256);
    const std::string name = DescribePackIdentity(identity);
    if (!name.empty())
        sink("pack name: " + name);
}

}  // namespace

std::string RecordLogText(const InstallRecord& record)
{
    const RecordKind kind = KindOfRecord(record);
    const char* joint = kind == RecordKind::Replace ? " in " : kind == RecordKind::None ? " at " : " to ";
    std::string target = RecordTarget(record);
    if (kind == RecordKind::Copy && target.empty())
        target = "the game folder";
    return std::string(RecordKindName(kind)) + " " + os::ShownText(RecordName(record)) + joint +
           os::ShownText(target);
}

LoggingInstallUi::LoggingInstallUi(InstallUi& shown, const InstallRecordList& records, LogLineSink sink,
                                   LoggedBoxes boxes)
    : ForwardingInstallUi(shown), records_(records), sink_(std::move(sink)), boxes_(boxes)
{
}

std::string LoggingInstallUi::BoxLine(const std::string& what) const
{
    return (boxes_ == LoggedBoxes::Silent ? "box (silent): " : "box shown: ") + what;
}

void LoggingInstallUi::RecordsDoneBefore(size_t upTo)
{
    const size_t end = std::min(upTo - 1, records_.size());
    for (; logged_ < end; ++logged_)
        sink_("record " + std::to_string(logged_ + 1) + "/" + std::to_string(records_.size()) +
              " done: " + RecordLogText(*records_[logged_]));
}

void LoggingInstallUi::CreateProgress(const std::string& text)
{
    steps_ = 0;
    logged_ = 0;
    sink_("records: " + std::to_string(records_.size()));
    ForwardingInstallUi::CreateProgress(text);
}

void LoggingInstallUi::StepProgress()
{
    ++steps_;
    RecordsDoneBefore(steps_);
    ForwardingInstallUi::StepProgress();
}

void LoggingInstallUi::SetProgressPos(int position)
{
    // The positions past the records are the work after them.
    if (position > 0 && static_cast<size_t>(position) > records_.size())
        RecordsDoneBefore(records_.size() + 1);
    ForwardingInstallUi::SetProgressPos(position);
}

void LoggingInstallUi::BeginWaiting(const std::string& text)
{
    sink_("waiting: " + os::ShownText(text));
    ForwardingInstallUi::BeginWaiting(text);
}

void LoggingInstallUi::EndWaiting()
{
    sink_("waiting over");
    ForwardingInstallUi::EndWaiting();
}

void LoggingInstallUi::NoteProgramFiles(const std::vector<std::string>& files)
{
    for (const std::string& file : files)
        sink_("program file: " + os::ShownText(file) + " (Windows runs or loads it as code)");
    ForwardingInstallUi::NoteProgramFiles(files);
}

void LoggingInstallUi::WriteBox(const std::string& text)
{
    // One log line per line of the box, so that nothing of it runs into
    // the lines around it.
    const std::string shown = os::ShownText(text);
    size_t start = 0;
    for (;;) {
        const size_t end = shown.find('\n', start);
        sink_("box: " + shown.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void LoggingInstallUi::ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon)
{
    sink_(BoxLine("caption " + (caption ? "\"" + os::ShownText(*caption) + "\"" : std::string("(the program's name)")) +
                  ", icon " + IconName(icon)));
    WriteBox(text);
    ForwardingInstallUi::ShowBox(text, caption, icon);
}

void LoggingInstallUi::ReportFileError(const std::string& path, const std::string& cause)
{
    sink_(BoxLine("file error, icon stop"));
    WriteBox(FileErrorBoxText(path, cause));
    ForwardingInstallUi::ReportFileError(path, cause);
}

InstallOutcome RunLoggedInstall(const InstallRequest& request, const std::string& packShown,
                                InstallRecordList& records, InstallUi& ui, const LogLineSink& sink,
                                LoggedBoxes boxes, InstallRunReport* report)
{
    sink("game: " + (request.gameFolder.empty() ? std::string("(not found)") : os::ShownText(request.gameFolder)));
    sink("pack: " + packShown);
    LoggingInstallUi logging(ui, records, sink, boxes);
    InstallRunReport own;
    InstallRunReport& told = report ? *report : own;
    const InstallOutcome outcome = RunInstall(request, records, logging, &told);
    if (outcome == InstallOutcome::Complete) {
        Journal recorded;
        recorded.number = told.number;
        sink("installed as: " + InstallFolderName(recorded));
        LogPack(told.packHash, told.packIdentity, sink);
        sink("result: complete");
    } else if (outcome == InstallOutcome::AlreadyInstalled) {
        sink("installed already: " + InstalledAlreadyText(*told.samePack));
        LogPack(told.samePack->packHash, told.samePack->identity, sink);
        sink("result: not installed (installed already)");
    } else {
        sink("result: failed");
    }
    return outcome;
}

std::string InstalledAlreadyText(const Journal& earlier)
{
    return SamePackText(earlier, InstallNamedText(earlier));
}
