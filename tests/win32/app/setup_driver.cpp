// Drives a running setup.exe from outside, the way a user would, and prints
// what it finds as key=value lines for the calling test script. It runs under
// the same wineserver as setup.exe. Every command waits (up to a time given in
// milliseconds) for what it looks for, and exits 1 when it does not come.
//
//   setup_driver main MS        the main window: outer rect, client origin and
//                               size, the screen, the button's rect and style
//   setup_driver press          posts a click to the Install button
//   setup_driver progress MS    waits for the progress window; prints its rect
//   setup_driver box MS         waits for a box owned by the main window;
//                               prints its caption, text (also as UTF-16 code
//                               units in hex), icon, and whether a progress
//                               window still exists
//   setup_driver dismiss        presses OK on that box and waits until it is gone
//   setup_driver answer yes|no  presses Yes or No on that box and waits until
//                               it is gone
//   setup_driver lonebox MS     waits for a box of setup.exe that no window
//                               owns (the switches of /?); prints as `box`
//                               does, then presses its OK and waits until it
//                               is gone
//   setup_driver esc            sends Esc to the main window's focused control
//   setup_driver enter          sends Enter to it
//   setup_driver tab            sends Tab to it
//   setup_driver close          clicks the main window's close box
//   setup_driver gone MS        waits until the main window has closed
//   setup_driver ping MS        from now until a box is up (at most MS): sends
//                               WM_NULL to the main window with a 100 ms time-
//                               out, one after the other; prints how many went
//                               unanswered, the longest time without an answer,
//                               and each new position of the progress bar with
//                               the time it was first seen
//   setup_driver nowindow NAME MS  waits (up to MS) for a process of that
//                               program file to start, then until it ends;
//                               prints the windows it made that were ever
//                               visible, and those it made at all
//
// Reading another process's window text or control ids needs no message to
// that process, so these work whatever setup.exe is busy with; reading a
// progress bar's position needs an answer from its window's thread, which
// only `ping` asks for (with a time-out), and the progress window's whole
// behaviour is tested in-process (wait_window_test).

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <set>
#include <vector>

namespace {

constexpr const char* kMainCaption = "Pelotrix|FIFA 2005";
constexpr const char* kDialogClass = "#32770";
constexpr int kInstallButtonId = 1000;
constexpr int kProgressBarId = 1001;
constexpr int kBoxTextId = 0xFFFF;

std::string ClassOf(HWND hwnd) {
    char name[256] = {};
    ::GetClassNameA(hwnd, name, sizeof name);
    return name;
}

std::string TextOf(HWND hwnd) {
    char text[4096] = {};
    ::GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// The window's text as the system holds it, in UTF-16: what a box shows of
// a name the ANSI code page cannot spell, which the A call gives as "?".
std::wstring WideTextOf(HWND hwnd) {
    wchar_t text[4096] = {};
    ::GetWindowTextW(hwnd, text, 4096);
    return text;
}

// UTF-16 code units as four hex digits each, in order.
std::string Utf16Hex(const std::wstring& text) {
    std::string out;
    char unit[8];
    for (wchar_t c : text) {
        std::snprintf(unit, sizeof unit, "%04x", static_cast<unsigned>(c));
        out += unit;
    }
    return out;
}

// Line feeds and tabs as \n and \t, backslashes doubled, so that every value
// stays on its line.
std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

BOOL CALLBACK FindMainStep(HWND hwnd, LPARAM param) {
    if (ClassOf(hwnd) == kDialogClass && TextOf(hwnd) == kMainCaption && ::IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(param) = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindMain() {
    HWND found = nullptr;
    ::EnumWindows(FindMainStep, reinterpret_cast<LPARAM>(&found));
    return found;
}

struct OwnedSearch {
    HWND owner;
    bool wantBox;  // true: a message box; false: the progress window
    HWND found;
};

// Windows owned by the main window: message boxes have the static text
// control 0xFFFF, the progress window has its progress bar 1001.
BOOL CALLBACK FindOwnedStep(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<OwnedSearch*>(param);
    if (::GetWindow(hwnd, GW_OWNER) != s->owner || ClassOf(hwnd) != kDialogClass) return TRUE;
    HWND marker = ::GetDlgItem(hwnd, s->wantBox ? kBoxTextId : kProgressBarId);
    if (!marker || !::IsWindowVisible(hwnd)) return TRUE;
    s->found = hwnd;
    return FALSE;
}

HWND FindOwned(HWND owner, bool wantBox) {
    OwnedSearch search{owner, wantBox, nullptr};
    ::EnumWindows(FindOwnedStep, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A box with no owner whose caption is the program's: what setup.exe shows
// before it has a window.
BOOL CALLBACK FindLoneBoxStep(HWND hwnd, LPARAM param) {
    if (::GetWindow(hwnd, GW_OWNER) || ClassOf(hwnd) != kDialogClass || TextOf(hwnd) != "setup.exe") return TRUE;
    if (!::GetDlgItem(hwnd, kBoxTextId) || !::IsWindowVisible(hwnd)) return TRUE;
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
}

HWND FindLoneBox() {
    HWND found = nullptr;
    ::EnumWindows(FindLoneBoxStep, reinterpret_cast<LPARAM>(&found));
    return found;
}

template <typename F>
HWND WaitFor(int timeoutMs, F find) {
    DWORD start = ::GetTickCount();
    for (;;) {
        if (HWND hwnd = find()) return hwnd;
        if (static_cast<int>(::GetTickCount() - start) > timeoutMs) return nullptr;
        ::Sleep(20);
    }
}

HWND RequireMain(int timeoutMs) {
    HWND main = WaitFor(timeoutMs, FindMain);
    if (!main) {
        std::printf("error=no main window\n");
        std::exit(1);
    }
    return main;
}

BOOL CALLBACK FindIconStep(HWND hwnd, LPARAM param) {
    if (ClassOf(hwnd) == "Static" && (::GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        ::IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(param) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Which of the system's icons the screen shows at `r`: a name, "blank"
// when nothing but background is there, "other" when none matches.
const char* ShownIcon(const RECT& r) {
    int w = ::GetSystemMetrics(SM_CXICON), h = ::GetSystemMetrics(SM_CYICON);
    HDC screen = ::GetDC(nullptr);
    HDC shownDc = ::CreateCompatibleDC(screen);
    HBITMAP shown = ::CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ shownOld = ::SelectObject(shownDc, shown);
    ::BitBlt(shownDc, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    COLORREF background = ::GetPixel(shownDc, 0, 0);

    bool blank = true;
    for (int y = 0; y < h && blank; ++y)
        for (int x = 0; x < w && blank; ++x) blank = ::GetPixel(shownDc, x, y) == background;
    const char* best = blank ? "blank" : "other";

    struct Kind { const char* name; LPCSTR id; };
    const Kind kinds[] = {{"information", IDI_INFORMATION}, {"stop", IDI_HAND},
                          {"exclamation", IDI_EXCLAMATION}, {"question", IDI_QUESTION}};
    int bestSame = w * h * 9 / 10;  // at least 90% of the pixels
    HDC refDc = ::CreateCompatibleDC(screen);
    HBITMAP ref = ::CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ refOld = ::SelectObject(refDc, ref);
    for (const Kind& kind : kinds) {
        if (blank) break;
        RECT all{0, 0, w, h};
        HBRUSH brush = ::CreateSolidBrush(background);
        ::FillRect(refDc, &all, brush);
        ::DeleteObject(brush);
        ::DrawIconEx(refDc, 0, 0, ::LoadIconA(nullptr, kind.id), w, h, 0, nullptr, DI_NORMAL);
        int same = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) same += ::GetPixel(refDc, x, y) == ::GetPixel(shownDc, x, y);
        if (same > bestSame) {
            bestSame = same;
            best = kind.name;
        }
    }
    ::SelectObject(refDc, refOld);
    ::DeleteObject(ref);
    ::DeleteDC(refDc);
    ::SelectObject(shownDc, shownOld);
    ::DeleteObject(shown);
    ::DeleteDC(shownDc);
    ::ReleaseDC(nullptr, screen);
    return best;
}

// Which of the system's box icons the box shows. Icon handles mean nothing
// in another process, so the pixels on screen are compared with each
// system icon drawn here on the same background.
const char* IconKind(HWND box) {
    HWND iconControl = nullptr;
    ::EnumChildWindows(box, FindIconStep, reinterpret_cast<LPARAM>(&iconControl));
    if (!iconControl) return "none";
    RECT r;
    ::GetWindowRect(iconControl, &r);
    // Wine keeps the icon control of a box without icon, empty.
    if (r.right <= r.left || r.bottom <= r.top || !::SendMessageA(iconControl, STM_GETICON, 0, 0)) return "none";
    // A box that has just come up may not be on the screen yet.
    const char* kind = "blank";
    for (int attempt = 0; attempt < 50; ++attempt) {
        kind = ShownIcon(r);
        if (std::strcmp(kind, "blank") != 0 && std::strcmp(kind, "other") != 0) break;
        ::Sleep(100);
    }
    return kind;
}

int CommandMain(int timeoutMs) {
    HWND main = RequireMain(timeoutMs);
    RECT outer;
    ::GetWindowRect(main, &outer);
    RECT client;
    ::GetClientRect(main, &client);
    POINT origin{0, 0};
    ::ClientToScreen(main, &origin);
    RECT work;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    std::printf("outer=%ld,%ld,%ld,%ld\n", outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top);
    std::printf("client=%ld,%ld,%ld,%ld\n", origin.x, origin.y, client.right, client.bottom);
    std::printf("work=%ld,%ld,%ld,%ld\n", work.left, work.top, work.right - work.left, work.bottom - work.top);
    std::printf("owner=%d\n", ::GetWindow(main, GW_OWNER) ? 1 : 0);
    HWND button = ::GetDlgItem(main, kInstallButtonId);
    if (!button) {
        std::printf("error=no button\n");
        return 1;
    }
    RECT b;
    ::GetWindowRect(button, &b);
    POINT topLeft{b.left, b.top};
    ::ScreenToClient(main, &topLeft);
    std::printf("button=%ld,%ld,%ld,%ld\n", topLeft.x, topLeft.y, b.right - b.left, b.bottom - b.top);
    LONG style = ::GetWindowLongA(button, GWL_STYLE);
    std::printf("button_ownerdraw=%d\n", (style & BS_TYPEMASK) == BS_OWNERDRAW ? 1 : 0);
    std::printf("button_text=%s\n", Escaped(TextOf(button)).c_str());
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    DWORD thread = ::GetWindowThreadProcessId(main, nullptr);
    std::printf("focus_is_button=%d\n", ::GetGUIThreadInfo(thread, &gui) && gui.hwndFocus == button ? 1 : 0);
    return 0;
}

int CommandPress() {
    HWND main = RequireMain(2000);
    // Posted, not sent: the install runs inside the click and only ends when
    // its last box is dismissed, by this driver's next call.
    ::PostMessageA(::GetDlgItem(main, kInstallButtonId), BM_CLICK, 0, 0);
    std::printf("pressed=1\n");
    return 0;
}

int CommandProgress(int timeoutMs) {
    HWND main = RequireMain(2000);
    HWND wait = WaitFor(timeoutMs, [main] { return FindOwned(main, false); });
    if (!wait) {
        std::printf("error=no progress window\n");
        return 1;
    }
    RECT r;
    ::GetWindowRect(wait, &r);
    std::printf("progress=%ld,%ld,%ld,%ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    std::printf("progress_caption_bar=%d\n", (::GetWindowLongA(wait, GWL_STYLE) & WS_CAPTION) == WS_CAPTION ? 1 : 0);
    return 0;
}

// Presses the button `id` of `box` and waits until the box is gone.
int PressBoxButton(HWND box, int id, const char* what) {
    HWND button = ::GetDlgItem(box, id);
    if (!button) {
        std::printf("error=no %s button\n", what);
        return 1;
    }
    ::PostMessageA(button, BM_CLICK, 0, 0);
    // Gone before the next command, so that a press cannot reach the window
    // while the box still stands.
    DWORD start = ::GetTickCount();
    while (::IsWindow(box) && ::IsWindowVisible(box)) {
        if (::GetTickCount() - start > 10000) {
            std::printf("error=box still there\n");
            return 1;
        }
        ::Sleep(20);
    }
    std::printf("%s=1\n", what);
    return 0;
}

void PrintBox(HWND box, HWND main);

int CommandBox(int timeoutMs) {
    HWND main = RequireMain(2000);
    HWND box = WaitFor(timeoutMs, [main] { return FindOwned(main, true); });
    if (!box) {
        std::printf("error=no box\n");
        return 1;
    }
    PrintBox(box, main);
    return 0;
}

int CommandLoneBox(int timeoutMs) {
    HWND box = WaitFor(timeoutMs, FindLoneBox);
    if (!box) {
        std::printf("error=no box\n");
        return 1;
    }
    PrintBox(box, nullptr);
    return PressBoxButton(box, ::GetDlgItem(box, IDOK) ? IDOK : IDCANCEL, "dismissed");
}

int CommandAnswer(const std::string& answer) {
    HWND main = RequireMain(2000);
    HWND box = FindOwned(main, true);
    if (!box) {
        std::printf("error=no box\n");
        return 1;
    }
    if (answer == "yes") return PressBoxButton(box, IDYES, "yes");
    if (answer == "no") return PressBoxButton(box, IDNO, "no");
    std::printf("error=answer yes or no\n");
    return 1;
}

void PrintBox(HWND box, HWND main) {
    std::printf("caption=%s\n", Escaped(TextOf(box)).c_str());
    std::printf("text=%s\n", Escaped(TextOf(::GetDlgItem(box, kBoxTextId))).c_str());
    std::printf("text_utf16=%s\n", Utf16Hex(WideTextOf(::GetDlgItem(box, kBoxTextId))).c_str());
    std::printf("caption_utf16=%s\n", Utf16Hex(WideTextOf(box)).c_str());
    std::printf("icon=%s\n", IconKind(box));
    std::printf("ok_button=%d\n", ::GetDlgItem(box, IDOK) || ::GetDlgItem(box, IDCANCEL) ? 1 : 0);
    std::printf("yes_no_buttons=%d\n", ::GetDlgItem(box, IDYES) && ::GetDlgItem(box, IDNO) ? 1 : 0);
    std::printf("progress_window=%d\n", main && FindOwned(main, false) ? 1 : 0);
    RECT r;
    ::GetWindowRect(box, &r);
    std::printf("box=%ld,%ld,%ld,%ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
}

int CommandDismiss() {
    HWND main = RequireMain(2000);
    HWND box = FindOwned(main, true);
    if (!box) {
        std::printf("error=no box\n");
        return 1;
    }
    // A box with only an OK button answers IDOK; its button may carry either id.
    return PressBoxButton(box, ::GetDlgItem(box, IDOK) ? IDOK : IDCANCEL, "dismissed");
}

// A key press and release on the main window's focused control, through
// the program's message loop, as the keyboard delivers them.
int CommandKey(UINT key, const char* name) {
    HWND main = RequireMain(2000);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    DWORD thread = ::GetWindowThreadProcessId(main, nullptr);
    HWND target = ::GetGUIThreadInfo(thread, &gui) && gui.hwndFocus ? gui.hwndFocus : main;
    UINT scan = ::MapVirtualKeyA(key, 0);
    ::PostMessageA(target, WM_KEYDOWN, key, 1 | (scan << 16));
    ::PostMessageA(target, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
    std::printf("%s=1\n", name);
    return 0;
}

int CommandClose() {
    HWND main = RequireMain(2000);
    // What the close box sends.
    ::PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::printf("close=1\n");
    return 0;
}

int CommandGone(int timeoutMs) {
    DWORD start = ::GetTickCount();
    while (FindMain()) {
        if (static_cast<int>(::GetTickCount() - start) > timeoutMs) {
            std::printf("gone=0\n");
            return 1;
        }
        ::Sleep(20);
    }
    std::printf("gone=1\n");
    return 0;
}

// Answers within 100 ms, again and again, while the install runs; the bar
// read the same way, as it moves.
int CommandPing(int timeoutMs) {
    HWND main = RequireMain(2000);
    const DWORD start = ::GetTickCount();
    DWORD lastAnswer = start;
    DWORD longest = 0;
    int pings = 0, misses = 0;
    int lastPos = -1;
    std::string positions;
    while (static_cast<int>(::GetTickCount() - start) < timeoutMs && ::IsWindow(main)) {
        DWORD_PTR answer = 0;
        ++pings;
        const bool answered = ::SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 100, &answer) != 0;
        const DWORD now = ::GetTickCount();
        if (answered) {
            longest = std::max(longest, now - lastAnswer);
            lastAnswer = now;
        } else {
            ++misses;
        }
        if (HWND wait = FindOwned(main, false)) {
            DWORD_PTR pos = 0, high = 0;
            HWND bar = ::GetDlgItem(wait, kProgressBarId);
            if (::SendMessageTimeoutA(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, 100, &pos) &&
                ::SendMessageTimeoutA(bar, PBM_GETRANGE, FALSE, 0, SMTO_NORMAL, 100, &high) &&
                static_cast<int>(pos) != lastPos) {
                lastPos = static_cast<int>(pos);
                positions += " " + std::to_string(now - start) + "ms:" + std::to_string(pos) + "/" +
                             std::to_string(high);
            }
        }
        if (FindOwned(main, true)) break;
        ::Sleep(5);
    }
    longest = std::max(longest, ::GetTickCount() - lastAnswer);
    std::printf("pings=%d\nmisses=%d\nlongest_ms=%lu\nbox=%d\n", pings, misses, longest,
                FindOwned(main, true) ? 1 : 0);
    std::printf("bar=%s\n", positions.c_str());
    return 0;
}

DWORD FindProcess(const std::string& exeName) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = ::Process32First(snapshot, &entry); more && !found; more = ::Process32Next(snapshot, &entry))
        if (_stricmp(entry.szExeFile, exeName.c_str()) == 0) found = entry.th32ProcessID;
    ::CloseHandle(snapshot);
    return found;
}

struct WindowsOf {
    DWORD process;
    std::set<HWND>* made;
    std::set<HWND>* visible;
};

BOOL CALLBACK WindowsOfStep(HWND hwnd, LPARAM param) {
    auto* w = reinterpret_cast<WindowsOf*>(param);
    DWORD process = 0;
    ::GetWindowThreadProcessId(hwnd, &process);
    if (process != w->process) return TRUE;
    w->made->insert(hwnd);
    if (::IsWindowVisible(hwnd)) w->visible->insert(hwnd);
    return TRUE;
}

int CommandNoWindow(const std::string& exeName, int timeoutMs) {
    const DWORD start = ::GetTickCount();
    DWORD process = 0;
    while (!(process = FindProcess(exeName))) {
        if (static_cast<int>(::GetTickCount() - start) > timeoutMs) {
            std::printf("error=no process %s\n", exeName.c_str());
            return 1;
        }
        ::Sleep(2);
    }
    std::set<HWND> made, visible;
    std::vector<std::string> classes;
    HANDLE handle = ::OpenProcess(SYNCHRONIZE, FALSE, process);
    for (;;) {
        WindowsOf w{process, &made, &visible};
        const size_t before = made.size();
        ::EnumWindows(WindowsOfStep, reinterpret_cast<LPARAM>(&w));
        if (made.size() != before)
            for (HWND hwnd : made) classes.push_back(ClassOf(hwnd));
        if (handle ? ::WaitForSingleObject(handle, 2) == WAIT_OBJECT_0 : !FindProcess(exeName)) break;
        if (static_cast<int>(::GetTickCount() - start) > timeoutMs) {
            std::printf("error=still running\n");
            return 1;
        }
    }
    if (handle) ::CloseHandle(handle);
    std::printf("process=%lu\nvisible_windows=%zu\nwindows=%zu\n", process, visible.size(), made.size());
    std::string names;
    for (const std::string& c : std::set<std::string>(classes.begin(), classes.end())) names += " " + c;
    std::printf("classes=%s\n", names.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: setup_driver main|press|progress|box|dismiss|lonebox|esc|enter|tab|close|gone|ping [MS]\n"
                             "       setup_driver answer yes|no\n"
                             "       setup_driver nowindow PROGRAM.EXE [MS]\n");
        return 2;
    }
    std::string command = argv[1];
    int timeoutMs = argc > 2 ? std::atoi(argv[2]) : 10000;
    int rc = 2;
    if (command == "main") rc = CommandMain(timeoutMs);
    else if (command == "press") rc = CommandPress();
    else if (command == "progress") rc = CommandProgress(timeoutMs);
    else if (command == "box") rc = CommandBox(timeoutMs);
    else if (command == "dismiss") rc = CommandDismiss();
    else if (command == "answer" && argc > 2) rc = CommandAnswer(argv[2]);
    else if (command == "lonebox") rc = CommandLoneBox(timeoutMs);
    else if (command == "esc") rc = CommandKey(VK_ESCAPE, "esc");
    else if (command == "enter") rc = CommandKey(VK_RETURN, "enter");
    else if (command == "tab") rc = CommandKey(VK_TAB, "tab");
    else if (command == "close") rc = CommandClose();
    else if (command == "gone") rc = CommandGone(timeoutMs);
    else if (command == "ping") rc = CommandPing(timeoutMs);
    else if (command == "nowindow" && argc > 2) rc = CommandNoWindow(argv[2], argc > 3 ? std::atoi(argv[3]) : 10000);
    else std::fprintf(stderr, "setup_driver: unknown command %s\n", command.c_str());
    std::fflush(stdout);
    return rc;
}
