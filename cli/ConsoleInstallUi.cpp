#include "cli/ConsoleInstallUi.h"

#include <cstdio>

#include "cli/Cli.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace cli {

ConsoleInstallUi::ConsoleInstallUi() : terminal_(isatty(fileno(stderr)) != 0) {}

void ConsoleInstallUi::CreateProgress(const std::string& text)
{
    text_ = text;
    position_ = 0;
    shown_ = true;
    Draw();
}

void ConsoleInstallUi::SetProgressRange(int maximum)
{
    // The bar's range travels as a 16-bit value, as the window's does.
    maximum_ = maximum & 0xFFFF;
    Draw();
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
    if (shown_ && terminal_)
        std::fprintf(stderr, "\r\033[K");
    shown_ = false;
}

void ConsoleInstallUi::BeginWaiting(const std::string& text)
{
    std::fprintf(stderr, "%s\n", ToHost(text).c_str());
    std::fflush(stderr);
}

void ConsoleInstallUi::Draw()
{
    if (!shown_ || !terminal_)
        return;
    constexpr int kWidth = 30;
    const int filled = maximum_ > 0 ? position_ * kWidth / maximum_ : 0;
    std::fprintf(stderr, "\r%s [%.*s%*s] %d/%d", text_.c_str(), filled,
                 "##############################", kWidth - filled, "", position_, maximum_);
    std::fflush(stderr);
}

void ConsoleInstallUi::ShowBox(const std::string& text, const std::optional<std::string>& caption,
                               BoxIcon icon)
{
    FILE* out = icon == BoxIcon::Information ? stdout : stderr;
    if (caption)
        std::fprintf(out, "%s\n", ToHost(*caption).c_str());
    std::fprintf(out, "%s\n", ToHost(text).c_str());
    std::fflush(out);
}

void ConsoleInstallUi::ReportFileError(const std::string& path, const std::string& cause)
{
    std::fprintf(stderr, "%s\n", ToHost(FileErrorBoxText(path, cause)).c_str());
}

}  // namespace cli
