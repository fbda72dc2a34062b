#include "app/InstallerDlg.h"

#include "app/WindowInstallUi.h"
#include "install/GameFolder.h"
#include "install/InstallRun.h"
#include "install/SetupPack.h"
#include "os/ProgramFolders.h"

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
    CWindowInstallUi ui(*this);
    InstallRequest request;
    request.gameFolder = m_gameFolder;
    request.gameNotFound = m_gameNotFound;
    const std::string programFolder = os::ProgramFolder();
    const SetupPack pack = FindSetupPack(programFolder, os::IsInTemporaryFolder(programFolder));
    request.packPath = pack.path;
    request.packNotFound = pack.notFound;
    RunInstall(request, m_records, ui);
}

void CInstallerDlg::LoadInstallScript(const uint8_t* bytes, size_t length) {
    ::LoadInstallScript(bytes, length, m_records);
}

void CInstallerDlg::ReadGameFolder() {
    const GameFolderLookup lookup = LookUpGameFolder();
    m_gameFolder = lookup.folder;
    m_gameNotFound = lookup.detail;
}
