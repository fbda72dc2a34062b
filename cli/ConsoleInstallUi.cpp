#include "cli/ConsoleInstallUi.h"

#include <algorithm>
#include <cstdio>

#include "cli/Cli.h"
#include "install/ProgramFiles.h"
#include "os/Console.h"
#include "os/File.h"

namespace cli {
namespace {

// The characters of UTF-8 text, each as wide as a letter on a console.
size_t CharacterCount(const std::string& utf8)
{
    size_t count = 0;
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace

ConsoleInstallUi::ConsoleInstallUi()
    : terminal_(os::IsTerminal(stderr)), escapes_(os::TerminalTakesEscapes(stderr))
{
}

void ConsoleInstallUi::CreateProgress(const std::string& text)
{
    text_ = text;
    position_ = 0;
    shown_ = true;
    rangeKnown_ = false;  // drawn once the run says how far it goes
}

void ConsoleInstallUi::SetProgressRange(int maximum)
{
    // The bar's range travels as a 16-bit value, as the window's does.
    maximum_ = maximum & 0xFFFF;
    rangeKnown_ = true;
    Draw(true);
}

void ConsoleInstallUi::StepProgress()
{
    ++position_;
    if (position_ > maximum_)
        position_ = 0;  // a progress bar wraps when stepped past its end
    Draw();
}

void ConsoleInstallUi::SetProgressPos(int position)
{
    position_ = position;
    Draw();
}

void ConsoleInstallUi::DestroyProgress()
{
    if (shown_ && terminal_) {
        // A console without escape sequences is cleared by blanks.
        if (escapes_)
            os::WriteText(stderr, "\r\033[K");
        else
            os::WriteText(stderr, "\r" + std::string(drawnWidth_, ' ') + "\r");
    }
    shown_ = false;
}

void ConsoleInstallUi::BeginWaiting(const std::string& text)
{
    std::fprintf(stderr, "%s\n", ToHost(text).c_str());
    std::fflush(stderr);
}

void ConsoleInstallUi::NoteProgramFiles(const std::vector<std::string>& files)
{
    std::string list;
    for (const std::string& file : files)
        list += (list.empty() ? "" : ", ") + file;
    std::fprintf(stderr, "%s\n",
                 ToHost("warning: the pack puts program files into the game folder: " + list + " (" +
                        kProgramFileRisk + ")").c_str());
    std::fflush(stderr);
}

void ConsoleInstallUi::Draw(bool always)
{
    if (!shown_ || !terminal_ || !rangeKnown_)
        return;
    constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
    const auto now = std::chrono::steady_clock::now();
    if (!always && now - drawnAt_ < kRedrawEvery)
        return;
    drawnAt_ = now;
    constexpr int kWidth = 30;
    const int filled = maximum_ > 0 ? position_ * kWidth / maximum_ : 0;
    char bar[80];
    std::snprintf(bar, sizeof bar, " [%.*s%*s] %d/%d", filled, "##############################", kWidth - filled,
                  "", position_, maximum_);
    std::string line = ToHost(text_) + bar;
    const size_t width = CharacterCount(line);
    // A shorter line than the last (the bar wrapped) leaves none of the
    // last behind where blanks must clear it.
    if (!escapes_ && width < drawnWidth_)
        line += std::string(drawnWidth_ - width, ' ');
    drawnWidth_ = std::max(width, drawnWidth_);
    os::WriteText(stderr, "\r" + line);
    std::fflush(stderr);
}

void ConsoleInstallUi::ShowBox(const std::string& text, const std::optional<std::string>& caption,
                               BoxIcon icon)
{
    FILE* out = icon == BoxIcon::Information ? stdout : stderr;
    if (caption)
        os::WriteText(out, ToHost(*caption) + "\n");
    os::WriteText(out, ToHost(text) + "\n");
    std::fflush(out);
}

void ConsoleInstallUi::ReportFileError(const std::string& path, const std::string& cause)
{
    os::WriteText(stderr, ToHost(FileErrorBoxText(os::PathInMessage(path), cause)) + "\n");
}

}  // namespace cli
