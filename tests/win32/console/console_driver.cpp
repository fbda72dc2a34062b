// Runs a program with its standard output and error on a console, as a
// player who starts bigpatch.exe from a command prompt sees it, and prints
// what the console then shows, as UTF-8, for the calling test script:
//
//   console_driver PROGRAM [ARGUMENT...]
//
// prints "exit=N", then "line=TEXT" for each line of the console's screen
// buffer down to the cursor (trailing blanks cut). What the console shows is
// read from its cells (ReadConsoleOutputCharacterW), so it is the characters
// the program's output became there, whatever bytes it wrote.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Utf8(const wchar_t* text, int length)
{
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

// An argument as the command line carries it, quoted where it holds blanks
// or quotes, with the backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: console_driver PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    // Where the report goes: the driver's own output, a pipe to the script.
    const HANDLE report = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::FreeConsole();
    if (!::AllocConsole()) {
        std::fprintf(stderr, "no console: error %lu\n", ::GetLastError());
        return 2;
    }
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inherit, OPEN_EXISTING, 0, nullptr);
    const HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherit, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE || input == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "no console screen: error %lu\n", ::GetLastError());
        return 2;
    }

    std::wstring commandLine = Quoted(argv[1]);
    for (int i = 2; i < argc; ++i)
        commandLine += L" " + Quoted(argv[i]);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = screen;
    startup.hStdError = screen;
    PROCESS_INFORMATION process = {};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process)) {
        std::fprintf(stderr, "cannot start the program: error %lu\n", ::GetLastError());
        return 2;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);

    std::string text = "exit=" + std::to_string(status) + "\n";
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(screen, &info)) {
        std::vector<wchar_t> row(info.dwSize.X);
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD got = 0;
            ::ReadConsoleOutputCharacterW(screen, row.data(), info.dwSize.X, COORD{0, y}, &got);
            int length = static_cast<int>(got);
            while (length > 0 && row[length - 1] == L' ')
                --length;
            text += "line=" + Utf8(row.data(), length) + "\n";
        }
    }
    DWORD written = 0;
    ::WriteFile(report, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return 0;
}
