// The main window's initialisation, checked from inside the process: its
// icons (also the one shown while the minimised window is dragged, which no
// other process can ask for meaningfully), the game folder it read, its
// button, its sizes, its painting while minimised, and its records.
//
//   installer_window_test EXPECTED_GAME_FOLDER
//
// The caller sets the registry value first. Prints one line per failed
// check and exits 1 if there was any.

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "app/InstallerDlg.h"
#include "os/File.h"

namespace {

int g_failures = 0;

#define CHECK(condition, ...)                                                \
    do {                                                                     \
        if (!(condition)) {                                                  \
            ++g_failures;                                                    \
            std::printf("FAIL %s:%d: %s: ", __FILE__, __LINE__, #condition); \
            std::printf(__VA_ARGS__);                                        \
            std::printf("\n");                                               \
        }                                                                    \
    } while (0)

std::vector<uint8_t> Script(int records) {
    std::vector<uint8_t> bytes(records * kInstallRecordSize + 17, 0);  // 17 stray bytes at the end
    for (int i = 0; i < records; ++i) bytes[i * kInstallRecordSize] = static_cast<uint8_t>('a' + i);
    return bytes;
}

// Counts what the window's painting sends itself.
class ObservedInstallerDlg : public CInstallerDlg {
public:
    bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (message == WM_ICONERASEBKGND) ++iconErases;
        return CInstallerDlg::ProcessMessage(message, wParam, lParam, result);
    }
    int iconErases = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: installer_window_test EXPECTED_GAME_FOLDER\n");
        return 2;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(CInstallerDlg::IDD), RT_DIALOG);
    const void* dialogTemplate = found ? ::LockResource(::LoadResource(instance, found)) : nullptr;
    CHECK(dialogTemplate, "no template 102");

    ObservedInstallerDlg dialog;
    CHECK(dialog.m_icon, "icon 128 not loaded");
    CHECK(dialog.m_records.empty() && dialog.m_gameFolder.empty(), "not empty at construction");
    CHECK(dialogTemplate && dialog.CreateIndirect(dialogTemplate), "window not created");

    if (dialog.m_hWnd) {
        HWND hwnd = dialog.m_hWnd;
        HICON big = reinterpret_cast<HICON>(::SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0));
        HICON small = reinterpret_cast<HICON>(::SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0));
        HICON drag = reinterpret_cast<HICON>(::SendMessageA(hwnd, WM_QUERYDRAGICON, 0, 0));
        CHECK(big == dialog.m_icon && small == dialog.m_icon, "icons %p %p, wanted %p", (void*)big,
              (void*)small, (void*)dialog.m_icon);
        CHECK(drag == dialog.m_icon, "drag icon %p, wanted %p", (void*)drag, (void*)dialog.m_icon);

        // The folder as the system spells it (host text, os/File.h).
        CHECK(os::HostPath(dialog.m_gameFolder) == argv[1], "game folder [%s], wanted [%s]",
              os::HostPath(dialog.m_gameFolder).c_str(), argv[1]);

        HWND button = ::GetDlgItem(hwnd, IDC_INSTALL);
        CHECK(dialog.m_installButton.m_hWnd == button && button, "button not attached");
        CHECK((::GetWindowLongA(button, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW, "button not owner-drawn");
        RECT outer, b;
        ::GetWindowRect(hwnd, &outer);
        ::GetWindowRect(button, &b);
        POINT topLeft{b.left, b.top};
        ::ScreenToClient(hwnd, &topLeft);
        CHECK(outer.right - outer.left == 265 && outer.bottom - outer.top == 195, "outer %ldx%ld",
              outer.right - outer.left, outer.bottom - outer.top);
        CHECK(topLeft.x == 95 && topLeft.y == 89 && b.right - b.left == 88 && b.bottom - b.top == 28,
              "button at %ld,%ld %ldx%ld", topLeft.x, topLeft.y, b.right - b.left, b.bottom - b.top);

        // Painting: the minimised window erases for its icon, the open one
        // does not.
        ::SendMessageA(hwnd, WM_PAINT, 0, 0);
        CHECK(dialog.iconErases == 0, "icon painting while open");
        ::ShowWindow(hwnd, SW_MINIMIZE);
        CHECK(::IsIconic(hwnd), "not minimised");
        ::InvalidateRect(hwnd, nullptr, TRUE);
        ::SendMessageA(hwnd, WM_PAINT, 0, 0);
        CHECK(dialog.iconErases == 1, "%d icon erases while minimised", dialog.iconErases);
        ::ShowWindow(hwnd, SW_RESTORE);

        // The backdrop painter's answer, which WM_ERASEBKGND passes on.
        HDC dc = ::GetDC(hwnd);
        CHECK(dialog.DrawBackdrop(dc) == 0, "DrawBackdrop did not return 0");
        ::ReleaseDC(hwnd, dc);
    }

    // The script loader appends whole records only, and keeps appending.
    std::vector<uint8_t> script = Script(3);
    dialog.LoadInstallScript(script.data(), script.size());
    CHECK(dialog.m_records.size() == 3, "%zu records from 3", dialog.m_records.size());
    dialog.LoadInstallScript(script.data(), 2 * kInstallRecordSize);
    CHECK(dialog.m_records.size() == 5, "%zu records after 3 + 2", dialog.m_records.size());
    CHECK(dialog.m_records.size() == 5 && RecordName(*dialog.m_records[3]) == "a" &&
              RecordName(*dialog.m_records[2]) == "c",
          "records out of order");

    dialog.DestroyWindow();
    std::printf(g_failures ? "%d checks failed\n" : "all checks passed\n", g_failures);
    return g_failures ? 1 : 0;
}
