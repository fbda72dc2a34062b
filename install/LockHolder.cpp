/*
 * Keeps this process's program name and current action in one shared object, and turns them, with
 * the process number and the time, into a five-line text record. Writing mends what does not fit,
 * while reading refuses it, so both sides rest on the same character and length rules. File errors
 * end here: a record that cannot be written or removed is given up, and one that cannot be read
 * counts as no holder.
 */
#include "install/LockHolder.h"

#include <cstdio>
#include <ctime>

#include "os/File.h"
#include "os/FileLock.h"
#include "os/Parallel.h"
#include "packfile/PackIdentity.h"

namespace {

constexpr char kMagicLine[] = "bigpatch lock holder 1";
constexpr size_t kMaxProgram = 32;
// With these two limits the longest record is 315 bytes, within kLockHolderMaxBytes; raising them
// must keep it there, or the parser refuses the writer's own records.
constexpr size_t kMaxAction = 200;
// Past any time a real clock gives, and well inside what time_t holds.
constexpr int64_t kLatestSince = int64_t(1) << 40;

struct Self {
    os::SharedLock lock;
    std::string program = "bigpatch";
    std::string action;
};

Self& TheSelf()
{
    // Built on first use, which C++ makes safe when several threads arrive at once.
    static Self self;
    return self;
}

bool ProgramChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

bool ValidProgram(const std::string& program)
{
    if (program.empty() || program.size() > kMaxProgram)
        return false;
    for (char c : program)
        if (!ProgramChar(c))
            return false;
    return true;
}

// What an action may hold: UTF-8 without control characters, as a pack's
// identity fields hold it, at most kMaxAction bytes.
std::string MendedAction(const std::string& text) { return CleanIdentityText(text, kMaxAction); }

// Valid means that mending would change nothing, so the reader accepts just what the writer's own
// rule lets through.
bool ValidAction(const std::string& action) { return MendedAction(action) == action; }

// A decimal count of at most `digits` digits, no sign, no leading zero.
std::optional<int64_t> Decimal(const std::string& text, size_t digits)
{
    // The length cap also keeps the sum below from overflowing: callers allow 10 and 13 digits,
    // and int64_t holds any 18. "0" passes, "007" does not.
    if (text.empty() || text.size() > digits || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::tm LocalTime(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
#ifdef _WIN32
    // msvcrt keeps its result per thread.
    if (const std::tm* shared = std::localtime(&t))
        local = *shared;
#else
    localtime_r(&t, &local);
#endif
    return local;
}

}  // namespace

void SetLockHolderProgram(const std::string& program)
{
    Self& self = TheSelf();
    const os::SharedLock::Hold hold(self.lock);
    self.program = ValidProgram(program) ? program : "bigpatch";
}

void SetLockHolderAction(const std::string& action)
{
    Self& self = TheSelf();
    const os::SharedLock::Hold hold(self.lock);
    self.action = MendedAction(action);
}

LockHolder LockHolderOfThisProcess()
{
    Self& self = TheSelf();
    LockHolder holder;
    {
        // Both strings are copied under one hold, so a change from another thread cannot leave a
        // half-written text here.
        const os::SharedLock::Hold hold(self.lock);
        holder.program = self.program;
        holder.action = self.action;
    }
    holder.process = os::CurrentProcessId();
    holder.since = static_cast<int64_t>(std::time(nullptr));
    return holder;
}

std::string LockHolderRecord(const LockHolder& holder)
{
    // A bad program name becomes "bigpatch" and a time out of range becomes 0, both of which
    // ParseLockHolder accepts.
    return std::string(kMagicLine) + "\nprogram: " + (ValidProgram(holder.program) ? holder.program : "bigpatch") +
           "\nprocess: " + std::to_string(holder.process) + "\nsince: " +
           std::to_string(holder.since < 0 || holder.since >= kLatestSince ? 0 : holder.since) +
           "\naction: " + MendedAction(holder.action) + "\n";
}

std::optional<LockHolder> ParseLockHolder(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() > kLockHolderMaxBytes)
        return std::nullopt;
    const std::string text(bytes.begin(), bytes.end());
    // Exactly these lines, in this order, each ended by a newline: a record
    // cut short anywhere is none.
    const char* const keys[] = {nullptr, "program: ", "process: ", "since: ", "action: "};
    std::string values[5];
    size_t at = 0;
    for (int line = 0; line < 5; ++line) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return std::nullopt;
        const std::string whole = text.substr(at, end - at);
        at = end + 1;
        if (!keys[line]) {
            if (whole != kMagicLine)
                return std::nullopt;
            continue;
        }
        const std::string key = keys[line];
        if (whole.compare(0, key.size(), key) != 0)
            return std::nullopt;
        values[line] = whole.substr(key.size());
    }
    // Anything after the action's newline makes the whole text no record.
    if (at != text.size())
        return std::nullopt;
    LockHolder holder;
    holder.program = values[1];
    const std::optional<int64_t> process = Decimal(values[2], 10);
    const std::optional<int64_t> since = Decimal(values[3], 13);
    // The missing values are tested before they are read, so this order matters. Ten digits can
    // exceed 32 bits: 4294967296 is refused here, where the cast below would turn it into process
    // 0.
    if (!ValidProgram(holder.program) || !process || *process == 0 || *process > 0xFFFFFFFFll || !since ||
        *since >= kLatestSince || !ValidAction(values[4]))
        return std::nullopt;
    holder.process = static_cast<uint32_t>(*process);
    holder.since = *since;
    holder.action = values[4];
    return holder;
}

std::optional<LockHolder> ReadLockHolder(const std::string& path)
{
    try {
        return ParseLockHolder(os::ReadNotice(path, kLockHolderMaxBytes));
    } catch (const FileError&) {
        // A file that cannot be read ends like a malformed one, so the caller has a single
        // "unknown" case.
        return std::nullopt;
    }
}

void WriteLockHolder(const std::string& path)
{
    const std::string record = LockHolderRecord(LockHolderOfThisProcess());
    try {
        os::WriteWholeFile(record.data(), record.size(), path);
    } catch (const FileError&) {
        // Nor may one a crashed holder left name it.
        RemoveLockHolder(path);
    }
}

void RemoveLockHolder(const std::string& path)
{
    try {
        // The link is asked about separately, so one found at this path is removed even if
        // FileExists does not report it.
        if (os::FileExists(path) || os::IsSymbolicLink(path))
            os::RemoveFile(path);
    } catch (const FileError&) {
    }
}

std::string LockHolderText(const std::optional<LockHolder>& holder, int64_t now)
{
    if (!holder)
        return "an unknown program";
    const std::tm since = LocalTime(holder->since), today = LocalTime(now);
    char when[32];
    // The day of the year repeats annually, so the year must match too. Both times are local, so
    // "today" turns at local midnight: 23:50 read at 00:10 is shown with its date.
    if (since.tm_year == today.tm_year && since.tm_yday == today.tm_yday)
        std::strftime(when, sizeof when, "%H:%M", &since);
    else
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &since);
    return holder->program + " (process " + std::to_string(holder->process) + ", since " + when +
           (holder->action.empty() ? std::string() : ": " + holder->action) + ")";
}
