#include "app/InstallerDlg.h"

#include "app/SetupRun.h"
#include "app/UiThreadInstallUi.h"
#include "app/WindowInstallUi.h"
#include "framework/MessageBox.h"
#include "install/GameFolder.h"
#include "install/InstallRun.h"

namespace {
// The window's outer size and the button's place, in pixels: the backdrop
// is drawn for exactly these, whatever the template's dialog units give.
constexpr int kWindowWidth = 265;
constexpr int kWindowHeight = 195;
constexpr int kButtonX = 95;
constexpr int kButtonY = 89;
// The largest picture DrawBackdrop copies; bitmap 130 is well inside it.
constexpr int kBackdropCopySize = 400;
}  // namespace

CInstallerDlg::CInstallerDlg(CWnd* parent)
    : CDialog(IDD, parent),
      m_icon(::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_APP))) {}

CInstallerDlg::~CInstallerDlg() {
    WaitForInstallThread();
    for (auto& record : m_records) record.reset();
    // The button, the game folder and the list's storage follow as members.
}

BOOL CInstallerDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));

    ReadGameFolder();

    // The button's results are deliberately not looked at: a button without
    // its picture still works, and there is nobody to tell at start-up.
    m_installButton.SubclassDlgItem(IDC_INSTALL, this);
    m_installButton.SetStateColor(0, RGB(0, 0, 0), true);
    m_installButton.SetPicturesFromResources(IDB_BUTTON_FACE, RGB(0, 0, 0), 0, RGB(0, 0, 0));
    m_installButton.FitToPicture();
    m_installButton.ShowEdge(false, false);

    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, kWindowWidth, kWindowHeight, SWP_NOMOVE | SWP_NOOWNERZORDER);
    ::SetWindowPos(m_installButton.m_hWnd, nullptr, kButtonX, kButtonY, 0, 0, SWP_NOSIZE | SWP_NOOWNERZORDER);

    // The framework gives the focus to the first control, the button, and
    // centres the window, which is still hidden and unmoved.
    return TRUE;
}

LRESULT CInstallerDlg::DrawBackdrop(HDC dc) {
    HBITMAP picture = static_cast<HBITMAP>(
        ::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_BACKDROP), IMAGE_BITMAP, 0, 0, 0));
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int width = client.right - client.left;
    int height = client.bottom - client.top;

    // Drawn off screen first, then copied in one go: no flicker of the
    // background colour before the picture.
    HDC surfaceDc = ::CreateCompatibleDC(dc);
    HBITMAP surface = ::CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ surfaceOld = ::SelectObject(surfaceDc, surface);
    HBRUSH background = ::CreateSolidBrush(::GetBkColor(dc));
    ::FillRect(surfaceDc, &client, background);
    ::DeleteObject(background);

    HDC pictureDc = ::CreateCompatibleDC(dc);
    if (picture) {
        HGDIOBJ pictureOld = ::SelectObject(pictureDc, picture);
        ::BitBlt(surfaceDc, 0, 0, kBackdropCopySize, kBackdropCopySize, pictureDc, 0, 0, SRCCOPY);
        ::SelectObject(pictureDc, pictureOld);
    }
    ::BitBlt(dc, 0, 0, width, height, surfaceDc, 0, 0, SRCCOPY);

    ::SelectObject(surfaceDc, surfaceOld);
    ::DeleteObject(surface);
    ::DeleteDC(surfaceDc);
    ::DeleteDC(pictureDc);
    if (picture) ::DeleteObject(picture);
    return 0;
}

LRESULT CInstallerDlg::OnEraseBkgnd(WPARAM wParam, LPARAM) {
    return DrawBackdrop(reinterpret_cast<HDC>(wParam));
}

LRESULT CInstallerDlg::OnPaint(WPARAM, LPARAM) {
    if (!::IsIconic(m_hWnd)) return Default();

    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    int iconWidth = ::GetSystemMetrics(SM_CXICON);
    int iconHeight = ::GetSystemMetrics(SM_CYICON);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    int x = (client.right - client.left - iconWidth + 1) / 2;
    int y = (client.bottom - client.top - iconHeight + 1) / 2;
    ::DrawIcon(dc, x, y, m_icon);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CInstallerDlg::OnQueryDragIcon(WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>(m_icon);
}

void CInstallerDlg::OnInstall() {
    if (Installing()) return;
    m_windowUi = std::make_unique<CWindowInstallUi>(*this);
    m_threadUi = std::make_unique<CUiThreadInstallUi>(m_hWnd, *m_windowUi);
    EnableCloseBox(false);
    m_installThread = ::CreateThread(nullptr, 0, &CInstallerDlg::InstallThread, this, 0, nullptr);
    if (m_installThread) return;
    // No thread to be had: the run on this one, as it always was.
    RunSetupInstall(m_gameFolder, m_gameNotFound, m_records, *m_windowUi, m_log, LoggedBoxes::Shown, false,
                    [this](const std::string& question) { return AskInstallAgain(question); });
    m_threadUi.reset();
    m_windowUi.reset();
    EnableCloseBox(true);
}

DWORD WINAPI CInstallerDlg::InstallThread(void* dialog) {
    auto* self = static_cast<CInstallerDlg*>(dialog);
    const HWND window = self->m_hWnd;
    // The question is asked on the window's thread, as every box is.
    RunSetupInstall(self->m_gameFolder, self->m_gameNotFound, self->m_records, *self->m_threadUi, self->m_log,
                    LoggedBoxes::Shown, false, [self, window](const std::string& question) {
                        bool again = false;
                        const std::function<void()> ask = [&] { again = self->AskInstallAgain(question); };
                        ::SendMessageA(window, kRunOnUiThread, 0, reinterpret_cast<LPARAM>(&ask));
                        return again;
                    });
    ::PostMessageA(window, kInstallDoneMessage, 0, 0);
    return 0;
}

bool CInstallerDlg::AskInstallAgain(const std::string& question) {
    // No is the default: a second install of the same pack is most often a
    // slip of the hand.
    return AppMessageBox(m_hWnd, question.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

LRESULT CInstallerDlg::OnRunOnUiThread(WPARAM, LPARAM lParam) {
    return RunSentCall(lParam);
}

LRESULT CInstallerDlg::OnInstallDone(WPARAM, LPARAM) {
    WaitForInstallThread();
    EnableCloseBox(true);
    return 0;
}

void CInstallerDlg::WaitForInstallThread() {
    if (!m_installThread) return;
    // The run may still be carrying a call to this thread: take it while
    // waiting, or neither thread would go on.
    while (::MsgWaitForMultipleObjects(1, &m_installThread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    ::CloseHandle(m_installThread);
    m_installThread = nullptr;
    m_threadUi.reset();
    m_windowUi.reset();
}

void CInstallerDlg::EnableCloseBox(bool enable) {
    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE))
        ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

// A half-done install must not be cut by a key or a click: Enter, Esc and
// the close box end the window only between runs.
void CInstallerDlg::OnOK() {
    if (!Installing()) CDialog::OnOK();
}

void CInstallerDlg::OnCancel() {
    if (!Installing()) CDialog::OnCancel();
}

void CInstallerDlg::LoadInstallScript(const uint8_t* bytes, size_t length) {
    ::LoadInstallScript(bytes, length, m_records);
}

void CInstallerDlg::ReadGameFolder() {
    const GameFolderLookup lookup = LookUpGameFolder();
    m_gameFolder = lookup.folder;
    m_gameNotFound = lookup.detail;
}
