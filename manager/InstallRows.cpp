#include "manager/InstallRows.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "history/BackupLayout.h"
#include "history/InstallHistory.h"
#include "install/SizeText.h"
#include "os/PathText.h"
#include "os/Utf16.h"

namespace {

const wchar_t* const kHeadings[kColumnCount] = {
    L"No.", L"Name", L"Version", L"Author or pack", L"Kind", L"Date", L"State", L"Wrote", L"Restore data",
};

std::wstring WhenText(int64_t time)
{
    const std::time_t t = static_cast<std::time_t>(time);
    char text[32] = "?";
    if (const std::tm* local = std::localtime(&t))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
    return WideText(text);
}

// The pack's file name as the install was given it: the last name of its path.
std::string PackFileName(const Journal& j)
{
    const std::string shown = os::ShownText(j.pack);
    const size_t slash = shown.find_last_of("\\/");
    return slash == std::string::npos ? shown : shown.substr(slash + 1);
}

std::wstring WroteText(size_t files, size_t entries)
{
    std::wstring text;
    if (files > 0) text = std::to_wstring(files) + (files == 1 ? L" file" : L" files");
    if (entries > 0)
        text += (text.empty() ? L"" : L", ") + std::to_wstring(entries) + (entries == 1 ? L" entry" : L" entries");
    return text.empty() ? L"nothing" : text;
}

InstallRow RowOf(const InstallHistory& history, Journal j)
{
    InstallRow row;
    for (const JournalFile& f : j.files)
        if (f.kind == PlannedFileKind::LooseFile) ++row.filesWritten;
    for (const JournalWrite& w : j.writes)
        if (w.kind != RecordKind::Copy) ++row.entriesWritten;
    row.entriesWritten += j.edits.size();
    row.restoreBytes = history.RestoreDataBytes(j);
    std::wstring* c = row.cells;
    c[kColumnNumber] = WideProgramText(InstallFolderName(j));
    const std::string file = PackFileName(j);
    c[kColumnName] = WideText(!j.identity.name.empty() ? j.identity.name : file);
    c[kColumnVersion] = WideText(j.identity.version);
    c[kColumnAuthor] = WideText(!j.identity.author.empty() ? j.identity.author : file);
    if (j.IsRestore())
        c[kColumnKind] = L"restore";
    else
        c[kColumnKind] = j.records == 0 && !j.edits.empty() ? L"archive edit" : L"pack";
    c[kColumnDate] = WhenText(j.time);
    c[kColumnState] = j.state == JournalState::Done ? L"installed" : WideProgramText(JournalStateName(j.state));
    c[kColumnWrote] = WroteText(row.filesWritten, row.entriesWritten);
    c[kColumnRestoreData] = ByteCountText(row.restoreBytes);
    row.journal = std::move(j);
    return row;
}

}  // namespace

const wchar_t* InstallColumnHeading(int column)
{
    return column >= 0 && column < kColumnCount ? kHeadings[column] : L"";
}

std::vector<InstallRow> InstallRowsOf(const InstallHistory& history)
{
    std::vector<InstallRow> rows;
    for (const Journal& j : history.All()) rows.push_back(RowOf(history, j));
    return rows;
}

void SortInstallRows(std::vector<InstallRow>& rows, int column, bool descending)
{
    const auto key = [column](const InstallRow& a, const InstallRow& b) -> int {
        switch (column) {
        case kColumnNumber: return 0;
        case kColumnDate: return a.journal.time < b.journal.time ? -1 : a.journal.time > b.journal.time;
        case kColumnRestoreData: return a.restoreBytes < b.restoreBytes ? -1 : a.restoreBytes > b.restoreBytes;
        case kColumnWrote: {
            const size_t x = a.filesWritten + a.entriesWritten, y = b.filesWritten + b.entriesWritten;
            return x < y ? -1 : x > y;
        }
        default: {
            const int order = _wcsicmp(a.cells[column].c_str(), b.cells[column].c_str());
            return order < 0 ? -1 : order > 0;
        }
        }
    };
    std::stable_sort(rows.begin(), rows.end(), [&](const InstallRow& a, const InstallRow& b) {
        int order = key(a, b);
        if (order == 0) order = a.journal.number < b.journal.number ? -1 : a.journal.number > b.journal.number;
        return descending ? order > 0 : order < 0;
    });
}

std::wstring ByteCountText(uint64_t bytes) { return WideText(SizeText(bytes)); }

std::wstring WideText(const std::string& utf8)
{
    const std::u16string units = os::Utf16FromUtf8(utf8);
    return std::wstring(units.begin(), units.end());
}

std::wstring WideProgramText(const std::string& programText)
{
    return WideText(os::ShownText(programText));
}

std::string Utf8Text(const std::wstring& wide)
{
    return os::Utf8FromUtf16(std::u16string(wide.begin(), wide.end()));
}
