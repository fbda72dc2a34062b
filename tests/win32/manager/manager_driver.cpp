// Drives a running bigpatch-manager.exe from outside, the way a player
// would, and prints what it finds as key=value lines (UTF-8) for the
// calling test script. Every command that waits does so up to MS
// milliseconds and exits 1 when what it waits for does not come.
//
//   manager_driver main MS       the main window: its title, whether the list
//                                is enabled, the status line, the focused control
//   manager_driver rows          every row of the list, in the list's order:
//                                row=CELL|CELL|... (nine cells)
//   manager_driver checks        each row's checkbox, in the list's order:
//                                check=NO|STATE (checked, unchecked, none)
//   manager_driver select NO     selects the row whose number cell is NO
//   manager_driver press ID      clicks the button with that control id
//   manager_driver sort COLUMN   clicks the list's heading of that column
//   manager_driver key VK        posts a key (down and up) to the focused control
//   manager_driver idle MS       waits until no action runs (the list enabled
//                                again, no box up); prints the status line
//   manager_driver box MS        waits for a box owned by the main window;
//                                prints its text and which buttons it has
//   manager_driver answer B      presses B (yes, no, ok) in that box and waits
//                                until it is gone
//   manager_driver open FILE MS  waits for the file-open dialog, types FILE
//                                (a Windows path) into it and opens it
//   manager_driver drop FILE...  drops the files (Windows paths) on the main
//                                window, as the shell's drag and drop does
//   manager_driver text MS       waits for a details or conflicts window;
//                                prints its title and text, then closes it
//   manager_driver ping MS       from now until an action has run and ended,
//                                or a box is up (at most MS): WM_NULL to the
//                                main window with a 100 ms time-out, one after
//                                another; prints how many went unanswered,
//                                the longest wait, and the bar positions seen;
//                                the window's closing ends it too. A time-out
//                                overlapping a time-out of a window on the
//                                driver's own thread is Wine's message server
//                                stalled (it flushes files for the install),
//                                counted apart as a stall; run_misses counts
//                                the misses until the bar was taken down
//                                (the work done, its result box to come)
//   manager_driver startup ROWS MS EXE  starts EXE (the manager) and waits
//                                until its list shows ROWS rows; prints the
//                                milliseconds from the start, then closes it
//   manager_driver run CMDLINE   runs a program to its end; prints the
//                                milliseconds it took and its exit status
//   manager_driver resize W H    gives the main window that outer size, as a
//                                drag of its border would
//   manager_driver close         the main window's close box
//   manager_driver gone MS       waits until the main window has closed
//
// The list's cells live in the manager's memory: they are read through a
// buffer in its process (VirtualAllocEx), as a screen reader reads them.

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kMainClass[] = L"BigpatchManager";
constexpr wchar_t kTextClass[] = L"BigpatchManagerText";
constexpr int kListId = 2000;
constexpr int kStatusId = 2010;
constexpr int kProgressId = 2011;
constexpr int kBoxTextId = 0xFFFF;
constexpr int kColumns = 9;

std::string Utf8(const std::wstring& text)
{
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const char* utf8)
{
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(n > 0 ? n : 1, L'\0');
    if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

std::wstring TextOf(HWND hwnd)
{
    wchar_t text[8192] = {};
    ::GetWindowTextW(hwnd, text, 8192);
    return text;
}

std::wstring ClassOf(HWND hwnd)
{
    wchar_t name[256] = {};
    ::GetClassNameW(hwnd, name, 256);
    return name;
}

// Line feeds, CRs, tabs and backslashes escaped: every value on its line.
std::string Escaped(const std::wstring& text)
{
    std::string out;
    for (char c : Utf8(text)) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

template <typename F>
HWND WaitFor(int timeoutMs, F find)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        if (HWND hwnd = find()) return hwnd;
        if (static_cast<int>(::GetTickCount() - start) > timeoutMs) return nullptr;
        ::Sleep(20);
    }
}

HWND FindMain()
{
    HWND main = ::FindWindowW(kMainClass, nullptr);
    return main && ::IsWindowVisible(main) ? main : nullptr;
}

HWND RequireMain(int timeoutMs)
{
    HWND main = WaitFor(timeoutMs, FindMain);
    if (!main) {
        std::printf("error=no main window\n");
        std::exit(1);
    }
    return main;
}

struct OwnedSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindBoxStep(HWND hwnd, LPARAM param)
{
    auto* s = reinterpret_cast<OwnedSearch*>(param);
    if (::GetWindow(hwnd, GW_OWNER) == s->owner && ClassOf(hwnd) == L"#32770" && ::IsWindowVisible(hwnd) &&
        ::GetDlgItem(hwnd, kBoxTextId)) {
        s->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindBox(HWND main)
{
    OwnedSearch search{main, nullptr};
    ::EnumWindows(FindBoxStep, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Memory in the manager's process for one message's structure and text.
class RemoteBuffer {
public:
    RemoteBuffer(HWND window, size_t size) : m_size(size)
    {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(window, &pid);
        m_process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (m_process) m_base = ::VirtualAllocEx(m_process, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
        if (!m_base) {
            std::printf("error=no memory in the manager's process\n");
            std::exit(1);
        }
    }
    ~RemoteBuffer()
    {
        ::VirtualFreeEx(m_process, m_base, 0, MEM_RELEASE);
        ::CloseHandle(m_process);
    }
    char* Base() const { return static_cast<char*>(m_base); }
    void Write(size_t offset, const void* data, size_t size) const
    {
        ::WriteProcessMemory(m_process, Base() + offset, data, size, nullptr);
    }
    void Read(size_t offset, void* data, size_t size) const
    {
        ::ReadProcessMemory(m_process, Base() + offset, data, size, nullptr);
    }

private:
    HANDLE m_process = nullptr;
    void* m_base = nullptr;
    size_t m_size;
};

constexpr size_t kTextUnits = 1024;

std::vector<std::vector<std::wstring>> ReadRows(HWND list)
{
    RemoteBuffer buffer(list, sizeof(LVITEMW) + kTextUnits * sizeof(wchar_t));
    std::vector<std::vector<std::wstring>> rows;
    const int count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::vector<std::wstring> row;
        for (int column = 0; column < kColumns; ++column) {
            LVITEMW item{};
            item.iSubItem = column;
            item.pszText = reinterpret_cast<wchar_t*>(buffer.Base() + sizeof(LVITEMW));
            item.cchTextMax = kTextUnits;
            buffer.Write(0, &item, sizeof item);
            const LRESULT length =
                ::SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(buffer.Base()));
            std::wstring text(kTextUnits, L'\0');
            buffer.Read(sizeof(LVITEMW), text.data(), kTextUnits * sizeof(wchar_t));
            text.resize(length > 0 ? static_cast<size_t>(length) : 0);
            row.push_back(text);
        }
        rows.push_back(row);
    }
    return rows;
}

bool Busy(HWND main)
{
    return !::IsWindowEnabled(::GetDlgItem(main, kListId)) || FindBox(main);
}

int CommandMain(int timeoutMs)
{
    HWND main = RequireMain(timeoutMs);
    std::printf("title=%s\n", Escaped(TextOf(main)).c_str());
    std::printf("list_enabled=%d\n", ::IsWindowEnabled(::GetDlgItem(main, kListId)) ? 1 : 0);
    std::printf("status=%s\n", Escaped(TextOf(::GetDlgItem(main, kStatusId))).c_str());
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(main, nullptr), &gui);
    std::printf("focus=%d\n", gui.hwndFocus ? ::GetDlgCtrlID(gui.hwndFocus) : 0);
    RECT r;
    ::GetWindowRect(main, &r);
    std::printf("outer=%ld,%ld,%ld,%ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    return 0;
}

int CommandRows()
{
    HWND main = RequireMain(2000);
    for (const std::vector<std::wstring>& row : ReadRows(::GetDlgItem(main, kListId))) {
        std::wstring line;
        for (size_t i = 0; i < row.size(); ++i) line += (i ? L"|" : L"") + row[i];
        std::printf("row=%s\n", Escaped(line).c_str());
    }
    return 0;
}

int CommandChecks()
{
    HWND main = RequireMain(2000);
    HWND list = ::GetDlgItem(main, kListId);
    const std::vector<std::vector<std::wstring>> rows = ReadRows(list);
    for (size_t i = 0; i < rows.size(); ++i) {
        const LRESULT state = ::SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK);
        const int image = static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
        std::printf("check=%s|%s\n", Utf8(rows[i][0]).c_str(),
                    image == 2 ? "checked" : image == 1 ? "unchecked" : "none");
    }
    return 0;
}

int CommandSelect(const char* number)
{
    HWND main = RequireMain(2000);
    HWND list = ::GetDlgItem(main, kListId);
    const std::vector<std::vector<std::wstring>> rows = ReadRows(list);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (Utf8(rows[i][0]) != number) continue;
        RemoteBuffer buffer(list, sizeof(LVITEMW));
        LVITEMW item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        buffer.Write(0, &item, sizeof item);
        ::SendMessageW(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(buffer.Base()));
        std::printf("selected=%zu\n", i);
        return 0;
    }
    std::printf("error=no row %s\n", number);
    return 1;
}

int CommandPress(int id)
{
    HWND main = RequireMain(2000);
    HWND button = ::GetDlgItem(main, id);
    if (!button) {
        std::printf("error=no button %d\n", id);
        return 1;
    }
    std::printf("enabled=%d\n", ::IsWindowEnabled(button) ? 1 : 0);
    // Posted: the action's boxes are answered by the driver's next calls.
    ::PostMessageW(button, BM_CLICK, 0, 0);
    return 0;
}

int CommandSort(int column)
{
    HWND main = RequireMain(2000);
    HWND header = reinterpret_cast<HWND>(::SendMessageW(::GetDlgItem(main, kListId), LVM_GETHEADER, 0, 0));
    RemoteBuffer buffer(header, sizeof(RECT));
    RECT r{};
    if (!::SendMessageW(header, HDM_GETITEMRECT, column, reinterpret_cast<LPARAM>(buffer.Base()))) {
        std::printf("error=no column %d\n", column);
        return 1;
    }
    buffer.Read(0, &r, sizeof r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ::PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(header, WM_LBUTTONUP, 0, at);
    // The click is taken before the next command reads the list.
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(header, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
    ::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
    std::printf("clicked=%d\n", column);
    return 0;
}

int CommandKey(int vk)
{
    HWND main = RequireMain(2000);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(main, nullptr), &gui);
    HWND target = gui.hwndFocus ? gui.hwndFocus : main;
    ::PostMessageW(target, WM_KEYDOWN, vk, 1);
    ::PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
    std::printf("key_to=%d\n", ::GetDlgCtrlID(target));
    return 0;
}

int CommandIdle(int timeoutMs)
{
    HWND main = RequireMain(2000);
    // Another look after a moment: an action posted just before may not have started.
    ::Sleep(100);
    const DWORD start = ::GetTickCount();
    while (Busy(main)) {
        if (static_cast<int>(::GetTickCount() - start) > timeoutMs) {
            std::printf("error=still busy\n");
            return 1;
        }
        ::Sleep(20);
    }
    std::printf("status=%s\n", Escaped(TextOf(::GetDlgItem(main, kStatusId))).c_str());
    return 0;
}

int CommandBox(int timeoutMs)
{
    HWND main = RequireMain(2000);
    HWND box = WaitFor(timeoutMs, [main] { return FindBox(main); });
    if (!box) {
        std::printf("error=no box\n");
        return 1;
    }
    std::printf("text=%s\n", Escaped(TextOf(::GetDlgItem(box, kBoxTextId))).c_str());
    std::printf("yes=%d\n", ::GetDlgItem(box, IDYES) ? 1 : 0);
    std::printf("no=%d\n", ::GetDlgItem(box, IDNO) ? 1 : 0);
    std::printf("ok=%d\n", ::GetDlgItem(box, IDOK) ? 1 : 0);
    return 0;
}

int CommandAnswer(const std::string& which)
{
    HWND main = RequireMain(2000);
    HWND box = FindBox(main);
    if (!box) {
        std::printf("error=no box\n");
        return 1;
    }
    const int id = which == "yes" ? IDYES : which == "no" ? IDNO : IDOK;
    HWND button = ::GetDlgItem(box, id);
    if (!button && id == IDOK) button = ::GetDlgItem(box, IDCANCEL);
    if (!button) {
        std::printf("error=no %s button\n", which.c_str());
        return 1;
    }
    ::PostMessageW(button, BM_CLICK, 0, 0);
    const DWORD start = ::GetTickCount();
    while (::IsWindow(box) && ::IsWindowVisible(box)) {
        if (::GetTickCount() - start > 10000) {
            std::printf("error=box still there\n");
            return 1;
        }
        ::Sleep(20);
    }
    std::printf("answered=%s\n", which.c_str());
    return 0;
}

BOOL CALLBACK FindOpenStep(HWND hwnd, LPARAM param)
{
    if (ClassOf(hwnd) == L"#32770" && TextOf(hwnd) == L"Install pack" && ::IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(param) = hwnd;
        return FALSE;
    }
    return TRUE;
}

int CommandOpen(const char* file, int timeoutMs)
{
    RequireMain(2000);
    HWND dialog = WaitFor(timeoutMs, [] {
        HWND found = nullptr;
        ::EnumWindows(FindOpenStep, reinterpret_cast<LPARAM>(&found));
        return found;
    });
    if (!dialog) {
        std::printf("error=no file dialog\n");
        return 1;
    }
    // The file name box: a combo box (cmb13) in the explorer-style dialog,
    // an edit (edt1) in the old one.
    HWND name = ::GetDlgItem(dialog, 0x47C);
    if (!name) name = ::GetDlgItem(dialog, 0x480);
    if (!name) {
        std::printf("error=no file name box\n");
        return 1;
    }
    ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(file).c_str()));
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
    std::printf("opened=1\n");
    return 0;
}

// The drop's file list (DROPFILES, then each name and a closing 0) is
// written into the manager's memory: a fixed global memory block is its
// address, which is what DragQueryFile reads through. Its DragFinish cannot
// free a block it did not allocate; the block stays until the program ends.
int CommandDrop(int count, char** files)
{
    HWND main = RequireMain(2000);
    std::wstring names;
    for (int i = 0; i < count; ++i) names += Wide(files[i]) + L'\0';
    names += L'\0';
    const size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    auto* buffer = new RemoteBuffer(main, size);  // left to the manager's process
    DROPFILES header{};
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    buffer->Write(0, &header, sizeof header);
    buffer->Write(sizeof header, names.data(), names.size() * sizeof(wchar_t));
    ::PostMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(buffer->Base()), 0);
    std::printf("dropped=%d\n", count);
    return 0;
}

int CommandText(int timeoutMs)
{
    HWND main = RequireMain(2000);
    HWND text = WaitFor(timeoutMs, [] {
        HWND found = ::FindWindowW(kTextClass, nullptr);
        return found && ::IsWindowVisible(found) ? found : nullptr;
    });
    if (!text) {
        std::printf("error=no text window\n");
        return 1;
    }
    std::printf("owned=%d\n", ::GetWindow(text, GW_OWNER) == main ? 1 : 0);
    std::printf("title=%s\n", Escaped(TextOf(text)).c_str());
    // An edit control keeps its text itself: asked for it, not the system.
    std::wstring body(1 << 20, L'\0');
    const LRESULT length = ::SendMessageW(::GetDlgItem(text, 2012), WM_GETTEXT, body.size(),
                                          reinterpret_cast<LPARAM>(body.data()));
    body.resize(length > 0 ? static_cast<size_t>(length) : 0);
    std::printf("text=%s\n", Escaped(body).c_str());
    ::PostMessageW(text, WM_CLOSE, 0, 0);
    WaitFor(5000, [text] { return ::IsWindow(text) ? nullptr : text; });
    return 0;
}

// A window on a thread of its own that answers at once, and a thread that
// pings it as the manager is pinged: the times the message server itself
// left a ping unanswered, which no window could have answered in.
struct Control {
    HWND window = nullptr;
    volatile bool stop = false;
    CRITICAL_SECTION lock;
    std::vector<std::pair<DWORD, DWORD>> failed;  // from, to
};

DWORD WINAPI ControlWindowThread(void* param)
{
    auto* control = static_cast<Control*>(param);
    HWND window = ::CreateWindowExW(0, L"STATIC", L"control", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    control->window = window;
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) ::DispatchMessageW(&msg);
    return 0;
}

DWORD WINAPI ControlPingThread(void* param)
{
    auto* control = static_cast<Control*>(param);
    while (!control->stop) {
        const DWORD from = ::GetTickCount();
        DWORD_PTR answer = 0;
        if (!::SendMessageTimeoutW(control->window, WM_NULL, 0, 0, SMTO_NORMAL, 100, &answer)) {
            ::EnterCriticalSection(&control->lock);
            control->failed.emplace_back(from, ::GetTickCount());
            ::LeaveCriticalSection(&control->lock);
        }
        ::Sleep(10);
    }
    return 0;
}

int CommandPing(int timeoutMs)
{
    HWND main = RequireMain(2000);
    auto* control = new Control;  // outlives its threads: the process ends with them
    ::InitializeCriticalSection(&control->lock);
    ::CreateThread(nullptr, 0, ControlWindowThread, control, 0, nullptr);
    while (!control->window) ::Sleep(1);
    ::CreateThread(nullptr, 0, ControlPingThread, control, 0, nullptr);
    HWND list = ::GetDlgItem(main, kListId);
    HWND bar = ::GetDlgItem(main, kProgressId);
    const DWORD start = ::GetTickCount();
    DWORD lastAnswer = start;
    int pings = 0;
    DWORD longest = 0;
    bool sawBusy = false;
    long lastPos = -1;
    DWORD barDown = 0;  // when the bar went back to 0 after it had moved
    std::string positions;
    std::vector<std::pair<DWORD, DWORD>> unanswered;
    for (;;) {
        const DWORD now = ::GetTickCount();
        if (static_cast<int>(now - start) > timeoutMs) break;
        DWORD_PTR answer = 0;
        const bool answered = ::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 100, &answer) != 0;
        // A window closed at the end of the action answers nothing more,
        // and ends the watch.
        if (!::IsWindow(main)) break;
        ++pings;
        const DWORD t = ::GetTickCount();
        if (answered) {
            if (t - lastAnswer > longest) longest = t - lastAnswer;
            lastAnswer = t;
        } else {
            unanswered.emplace_back(now, t);
        }
        DWORD_PTR pos = 0;
        if (::SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_NORMAL, 100, &pos) &&
            static_cast<long>(pos) != lastPos) {
            if (pos == 0 && lastPos > 0 && !barDown) barDown = ::GetTickCount();
            lastPos = static_cast<long>(pos);
            positions += (positions.empty() ? "" : " ") + std::to_string(::GetTickCount() - start) + ":" +
                         std::to_string(lastPos);
        }
        const bool busy = !::IsWindowEnabled(list);
        sawBusy = sawBusy || busy;
        if (FindBox(main) || (sawBusy && !busy)) break;
        ::Sleep(10);
    }
    if (::IsWindow(main) && ::GetTickCount() - lastAnswer > longest) longest = ::GetTickCount() - lastAnswer;
    control->stop = true;
    ::Sleep(150);
    // A ping the manager left unanswered while the control's went
    // unanswered too is the server's stall; any other is the manager's miss.
    int misses = 0, stalls = 0, runMisses = 0;
    std::string missed;
    ::EnterCriticalSection(&control->lock);
    for (const auto& [from, to] : unanswered) {
        bool stalled = false;
        for (const auto& [cFrom, cTo] : control->failed) stalled = stalled || (cFrom <= to && from <= cTo);
        if (stalled) {
            ++stalls;
        } else {
            ++misses;
            if (!barDown || from < barDown) ++runMisses;
            missed += (missed.empty() ? "" : " ") + std::to_string(from - start);
        }
    }
    ::LeaveCriticalSection(&control->lock);
    std::printf("run_misses=%d\n", runMisses);
    std::printf("pings=%d\nmisses=%d\nmissed_at=%s\nstalls=%d\nlongest_ms=%lu\nsaw_busy=%d\nbox=%d\nbar=%s\n", pings,
                misses, missed.c_str(), stalls, longest, sawBusy ? 1 : 0, ::IsWindow(main) && FindBox(main) ? 1 : 0,
                positions.c_str());
    return 0;
}

int CommandResize(int width, int height)
{
    HWND main = RequireMain(2000);
    ::SetWindowPos(main, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT r;
    ::GetWindowRect(main, &r);
    std::printf("outer=%ld,%ld,%ld,%ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
    RECT list;
    ::GetWindowRect(::GetDlgItem(main, kListId), &list);
    std::printf("list=%ld,%ld\n", list.right - list.left, list.bottom - list.top);
    return 0;
}

int CommandClose()
{
    HWND main = RequireMain(2000);
    ::PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::printf("closed=1\n");
    return 0;
}

int CommandGone(int timeoutMs)
{
    const DWORD start = ::GetTickCount();
    while (FindMain()) {
        if (static_cast<int>(::GetTickCount() - start) > timeoutMs) {
            std::printf("error=still there\n");
            return 1;
        }
        ::Sleep(20);
    }
    std::printf("gone=1\n");
    return 0;
}

int CommandStartup(int rows, int timeoutMs, const char* exe)
{
    if (FindMain()) {
        std::printf("error=a manager runs already\n");
        return 1;
    }
    std::wstring commandLine = L"\"" + Wide(exe) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const DWORD start = ::GetTickCount();
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        std::printf("error=cannot start %s\n", exe);
        return 1;
    }
    HWND main = nullptr;
    bool listed = false;
    while (static_cast<int>(::GetTickCount() - start) <= timeoutMs) {
        if (!main) main = FindMain();
        if (main && ::SendMessageW(::GetDlgItem(main, kListId), LVM_GETITEMCOUNT, 0, 0) == rows) {
            listed = true;
            break;
        }
        ::Sleep(1);
    }
    const DWORD took = ::GetTickCount() - start;
    if (main) ::PostMessageW(main, WM_CLOSE, 0, 0);
    ::WaitForSingleObject(process.hProcess, 20000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    if (!listed) {
        std::printf("error=the list never showed %d rows\n", rows);
        return 1;
    }
    std::printf("listed_ms=%lu\n", took);
    return 0;
}

int CommandRun(const char* commandLine)
{
    std::wstring line = Wide(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    startup.hStdInput = nullptr;
    PROCESS_INFORMATION process{};
    const DWORD start = ::GetTickCount();
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("error=cannot start\n");
        return 1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    const DWORD took = ::GetTickCount() - start;
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(nul);
    std::printf("run_ms=%lu\nstatus=%lu\n", took, status);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: manager_driver COMMAND [ARG...]\n");
        return 2;
    }
    const std::string command = argv[1];
    const auto number = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
    if (command == "main") return CommandMain(number(2, 30000));
    if (command == "rows") return CommandRows();
    if (command == "checks") return CommandChecks();
    if (command == "select" && argc > 2) return CommandSelect(argv[2]);
    if (command == "press" && argc > 2) return CommandPress(std::atoi(argv[2]));
    if (command == "sort" && argc > 2) return CommandSort(std::atoi(argv[2]));
    if (command == "key" && argc > 2) return CommandKey(std::atoi(argv[2]));
    if (command == "idle") return CommandIdle(number(2, 60000));
    if (command == "box") return CommandBox(number(2, 10000));
    if (command == "answer" && argc > 2) return CommandAnswer(argv[2]);
    if (command == "open" && argc > 2) return CommandOpen(argv[2], number(3, 10000));
    if (command == "drop" && argc > 2) return CommandDrop(argc - 2, argv + 2);
    if (command == "text") return CommandText(number(2, 10000));
    if (command == "ping") return CommandPing(number(2, 60000));
    if (command == "startup" && argc > 4) return CommandStartup(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (command == "run" && argc > 2) return CommandRun(argv[2]);
    if (command == "resize" && argc > 3) return CommandResize(std::atoi(argv[2]), std::atoi(argv[3]));
    if (command == "close") return CommandClose();
    if (command == "gone") return CommandGone(number(2, 10000));
    std::fprintf(stderr, "manager_driver: unknown command %s\n", command.c_str());
    return 2;
}
