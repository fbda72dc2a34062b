// The progress window as the install run drives it, checked from inside the
// process after every call: the run blocks the window's thread, so no other
// process could read the bar meanwhile.
//
//   wait_window_test                          the progress calls of runs with
//                                             N = 0, 1, 3 and 40 records
//   wait_window_test GAME_FOLDER PACK N       a real install through the
//                                             window's adapter, N records
//   wait_window_test --hold MARKER            shows the window mid-run, writes
//                                             MARKER and waits until it is
//                                             deleted (for a screenshot)
//   wait_window_test --waiting GAME_FOLDER PACK
//                                             an install while this process
//                                             holds the game's lock: the
//                                             waiting notice, then the box
//   wait_window_test --hold-waiting MARKER    the waiting notice on screen,
//                                             as --hold
//
// Prints one line per failed check and exits 1 if there was any.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "app/WaitDlg.h"
#include "app/WindowInstallUi.h"
#include "framework/Wnd.h"
#include "install/GameLock.h"
#include "install/InstallRun.h"

namespace {

int g_failures = 0;

#define CHECK(condition, ...)                                          \
    do {                                                               \
        if (!(condition)) {                                            \
            ++g_failures;                                              \
            std::printf("FAIL %s:%d: %s: ", __FILE__, __LINE__, #condition); \
            std::printf(__VA_ARGS__);                                  \
            std::printf("\n");                                         \
        }                                                              \
    } while (0)

struct BarState {
    int low = -1, high = -1, pos = -1;
    std::string text;
};

BarState Read(CWaitDlg& wait) {
    BarState s;
    HWND bar = ::GetDlgItem(wait.m_hWnd, IDC_WAIT_PROGRESS);
    PBRANGE range{};
    ::SendMessageA(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    s.low = range.iLow;
    s.high = range.iHigh;
    s.pos = static_cast<int>(::SendMessageA(bar, PBM_GETPOS, 0, 0));
    char text[256] = {};
    ::GetDlgItemTextA(wait.m_hWnd, IDC_WAIT_TEXT, text, sizeof text);
    s.text = text;
    return s;
}

// Wraps the window's adapter and checks the window after each call the run
// makes. Boxes are recorded, not shown: nobody is there to dismiss them.
class CheckingUi : public InstallUi {
public:
    explicit CheckingUi(CWnd& owner) : m_real(owner), m_owner(owner) {}

    void CreateProgress(const std::string& text) override {
        CHECK(!m_real.ProgressWindow(), "created twice");
        m_real.CreateProgress(text);
        CWaitDlg* wait = m_real.ProgressWindow();
        CHECK(wait && ::IsWindow(wait->m_hWnd), "no progress window");
        if (!wait) return;
        m_window = wait->m_hWnd;
        CHECK(wait->IsKindOf(RUNTIME_CLASS(CWaitDlg)), "not a CWaitDlg by type");
        CHECK(std::string(wait->GetRuntimeClass()->className) == "CWaitDlg", "class name %s",
              wait->GetRuntimeClass()->className);
        CHECK(wait->GetRuntimeClass()->baseClass == RUNTIME_CLASS(CDialog), "base is not CDialog");
        CHECK(::IsWindowVisible(m_window), "not shown");
        CHECK(::GetWindow(m_window, GW_OWNER) == m_owner.m_hWnd, "not owned by the main window");
        LONG style = ::GetWindowLongA(m_window, GWL_STYLE);
        CHECK((style & WS_CAPTION) != WS_CAPTION, "has a caption bar");
        CHECK((style & WS_BORDER) != 0, "has no border");
        CHECK(::IsWindowEnabled(m_owner.m_hWnd), "main window disabled");
        // m_progress addresses the template's bar from the start.
        CHECK(wait->m_progress.m_hWnd == ::GetDlgItem(m_window, IDC_WAIT_PROGRESS), "m_progress not bound");
        char cls[64] = {};
        ::GetClassNameA(wait->m_progress.m_hWnd, cls, sizeof cls);
        CHECK(lstrcmpiA(cls, "msctls_progress32") == 0, "bar class %s", cls);
        // Centred on the screen by its template.
        RECT r, work;
        ::GetWindowRect(m_window, &r);
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        int dx = (r.left + r.right) - (work.left + work.right);
        int dy = (r.top + r.bottom) - (work.top + work.bottom);
        CHECK(std::abs(dx) <= 2 && std::abs(dy) <= 2, "not centred: %ld,%ld-%ld,%ld in %ld,%ld-%ld,%ld",
              r.left, r.top, r.right, r.bottom, work.left, work.top, work.right, work.bottom);
        BarState s = Read(*wait);
        CHECK(s.text == text, "text \"%s\"", s.text.c_str());
        CHECK(s.pos == 0, "starts at %d", s.pos);
    }

    void SetProgressRange(int maximum) override {
        m_real.SetProgressRange(maximum);
        m_maximum = maximum;
        if (!Alive("range")) return;
        BarState s = Read(*m_real.ProgressWindow());
        CHECK(s.low == 0 && s.high == maximum, "range %d..%d, wanted 0..%d", s.low, s.high, maximum);
        CHECK(s.pos == 0, "position %d after the range", s.pos);
    }

    void StepProgress() override {
        m_real.StepProgress();
        ++m_steps;
        if (!Alive("step")) return;
        BarState s = Read(*m_real.ProgressWindow());
        CHECK(s.pos == m_steps, "at step %d the bar is at %d of %d", m_steps, s.pos, s.high);
        CHECK(s.high == m_maximum, "range changed to %d", s.high);
        CHECK(m_steps <= m_maximum - 4, "step %d past the records (range %d)", m_steps, m_maximum);
    }

    void SetProgressPos(int position) override {
        m_real.SetProgressPos(position);
        if (!Alive("position")) return;
        BarState s = Read(*m_real.ProgressWindow());
        CHECK(s.pos == position, "position %d, wanted %d", s.pos, position);
        m_lastPos = s.pos;
        CHECK(s.text == "Wait, installing...", "text became \"%s\"", s.text.c_str());
    }

    void DestroyProgress() override {
        if (m_real.ProgressWindow()) m_posAtClose = Read(*m_real.ProgressWindow()).pos;
        m_real.DestroyProgress();
        CHECK(!m_window || !::IsWindow(m_window), "window still there after destroy");
        m_destroyed = true;
    }

    // The notice stands in the progress window, across the line where the
    // text and the bar were; the run's own progress window comes afresh.
    void BeginWaiting(const std::string& text) override {
        CHECK(!m_real.ProgressWindow(), "a window up before the notice");
        m_real.BeginWaiting(text);
        ++m_waits;
        if (!Alive("the waiting notice")) return;
        CWaitDlg* wait = m_real.ProgressWindow();
        m_window = wait->m_hWnd;
        CHECK(::IsWindowVisible(m_window), "the notice is not shown");
        CHECK(Read(*wait).text == text, "notice text \"%s\"", Read(*wait).text.c_str());
        CHECK(!::IsWindowVisible(::GetDlgItem(m_window, IDC_WAIT_PROGRESS)), "the bar shows while waiting");
        RECT client, line;
        ::GetClientRect(m_window, &client);
        ::GetWindowRect(::GetDlgItem(m_window, IDC_WAIT_TEXT), &line);
        ::MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&line), 2);
        CHECK(line.left > 0 && line.right < client.right && line.left == client.right - line.right,
              "the notice's line %ld..%ld is not centred in 0..%ld", line.left, line.right, client.right);
        CHECK(line.right - line.left > (client.right - client.left) * 3 / 4, "the notice's line is narrow");
    }

    void EndWaiting() override {
        m_real.EndWaiting();
        CHECK(!m_real.ProgressWindow() && !::IsWindow(m_window), "the notice is still up after the wait");
        m_window = nullptr;
    }

    void ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon) override {
        CHECK(!m_window || !::IsWindow(m_window), "progress window still up under the box \"%s\"", text.c_str());
        boxes.push_back(text + "|" + caption.value_or("") + "|" + std::to_string(static_cast<int>(icon)));
    }

    void ReportFileError(const std::string& path, const std::string& cause) override {
        CHECK(!m_window || !::IsWindow(m_window), "progress window still up under a file error");
        boxes.push_back("file error|" + path + "|" + cause);
    }

    bool Alive(const char* what) {
        CWaitDlg* wait = m_real.ProgressWindow();
        CHECK(wait && ::IsWindow(wait->m_hWnd), "no progress window at %s", what);
        return wait && ::IsWindow(wait->m_hWnd);
    }

    CWindowInstallUi m_real;
    CWnd& m_owner;
    HWND m_window = nullptr;
    int m_maximum = -1;
    int m_steps = 0;
    int m_lastPos = -1;
    int m_posAtClose = -1;
    bool m_destroyed = false;
    int m_waits = 0;
    std::vector<std::string> boxes;
};

// The calls a run makes for n records that all succeed.
void ProgressOfRun(CWnd& owner, int n) {
    std::printf("progress of a run with %d records\n", n);
    CheckingUi ui(owner);
    ui.CreateProgress("Wait, installing...");
    ui.SetProgressRange(n + 4);
    for (int k = 1; k <= n; ++k) ui.StepProgress();
    ui.SetProgressPos(n + 4);
    ui.DestroyProgress();
    CHECK(ui.m_steps == n, "steps %d", ui.m_steps);
    CHECK(ui.m_posAtClose == n + 4, "closed at %d of %d", ui.m_posAtClose, n + 4);
}

// A whole install of a real pack through the adapter.
void RealInstall(CWnd& owner, const std::string& gameFolder, const std::string& pack, int n) {
    std::printf("install of %s (%d records) into %s\n", pack.c_str(), n, gameFolder.c_str());
    CheckingUi ui(owner);
    InstallRecordList records;
    InstallRequest request;
    request.gameFolder = gameFolder;
    request.packPath = pack;
    InstallOutcome outcome = RunInstall(request, records, ui);
    CHECK(outcome == InstallOutcome::Complete, "the install failed");
    CHECK(ui.m_maximum == n + 4, "range 0..%d for %d records", ui.m_maximum, n);
    CHECK(ui.m_steps == n, "%d steps for %d records", ui.m_steps, n);
    CHECK(ui.m_posAtClose == n + 4, "closed at %d of %d", ui.m_posAtClose, n + 4);
    CHECK(ui.m_destroyed, "never destroyed");
    CHECK(ui.boxes.size() == 1 && ui.boxes[0] == "Setup complete|ok|1", "boxes: %s",
          ui.boxes.empty() ? "none" : ui.boxes.front().c_str());
}

// An install while this process holds the game: it waits a little, with
// the notice up, then fails in the file-error box naming the lock, and
// shows no progress window of its own.
void InstallWhileHeld(CWnd& owner, const std::string& gameFolder, const std::string& pack) {
    std::printf("install of %s into %s while the game is held\n", pack.c_str(), gameFolder.c_str());
    SetGameLockWaitForTesting(std::chrono::milliseconds(300));
    CWindowInstallUi quiet(owner);
    GameLock held(gameFolder, GameLock::Folder::Create, quiet);
    CHECK(held.Held(), "could not take the lock first");
    CheckingUi ui(owner);
    InstallRecordList records;
    InstallRequest request;
    request.gameFolder = gameFolder;
    request.packPath = pack;
    InstallOutcome outcome = RunInstall(request, records, ui);
    CHECK(outcome == InstallOutcome::Failed, "the install went through");
    CHECK(ui.m_waits == 1, "%d waiting notices", ui.m_waits);
    CHECK(!ui.m_destroyed && ui.m_maximum == -1, "a progress window of the run's own");
    const std::string box = ui.boxes.empty() ? "" : ui.boxes.front();
    CHECK(ui.boxes.size() == 1 && box.rfind("file error|" + GameLockPath(gameFolder) + "|", 0) == 0, "boxes: %s",
          box.c_str());
}

// Puts the window on screen part-way through a run and waits for the
// screenshot to be taken.
void Hold(CWnd& owner, const std::string& marker) {
    CWindowInstallUi ui(owner);
    ui.CreateProgress("Wait, installing...");
    ui.SetProgressRange(20 + 4);
    for (int k = 0; k < 13; ++k) ui.StepProgress();
    FILE* f = std::fopen(marker.c_str(), "w");
    if (f) std::fclose(f);
    for (int i = 0; i < 3000 && ::GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
        ::Sleep(10);
    }
}

// The waiting notice on screen, for a screenshot.
void HoldWaiting(CWnd& owner, const std::string& marker) {
    CWindowInstallUi ui(owner);
    ui.BeginWaiting(kLockWaitingText);
    FILE* f = std::fopen(marker.c_str(), "w");
    if (f) std::fclose(f);
    for (int i = 0; i < 3000 && ::GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
        ::Sleep(10);
    }
    ui.EndWaiting();
}

}  // namespace

int main(int argc, char** argv) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    // Stands in for the main window: the owner of boxes and the parent of the
    // progress window.
    CWnd owner;
    if (!owner.CreateEx(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 120, nullptr,
                        nullptr)) {
        std::printf("FAIL could not make the owner window\n");
        return 1;
    }

    if (argc == 3 && std::string(argv[1]) == "--hold") {
        Hold(owner, argv[2]);
    } else if (argc == 3 && std::string(argv[1]) == "--hold-waiting") {
        HoldWaiting(owner, argv[2]);
    } else if (argc == 4 && std::string(argv[1]) == "--waiting") {
        InstallWhileHeld(owner, argv[2], argv[3]);
    } else if (argc == 4) {
        RealInstall(owner, argv[1], argv[2], std::atoi(argv[3]));
    } else {
        for (int n : {0, 1, 3, 40}) ProgressOfRun(owner, n);
    }
    owner.DestroyWindow();
    std::printf(g_failures ? "%d checks failed\n" : "all checks passed\n", g_failures);
    return g_failures ? 1 : 0;
}
