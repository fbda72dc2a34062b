#include <unistd.h>

#include "os/Console.h"

namespace os {

void WriteText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }
bool TerminalTakesEscapes(std::FILE* stream) { return IsTerminal(stream); }

}  // namespace os
