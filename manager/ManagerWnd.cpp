#include "manager/ManagerWnd.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>

#include "framework/MessageBox.h"
#include "gameindex/FileIndex.h"
#include "install/GameFolder.h"
#include "manager/ManagerSettings.h"
#include "manager/TextWnd.h"
#include "os/File.h"
#include "os/PathText.h"

namespace {

constexpr wchar_t kClassName[] = L"BigpatchManager";
constexpr wchar_t kProgramName[] = L"bigpatch manager";

struct ButtonOfTheWindow {
    int id;
    const wchar_t* text;
    const wchar_t* tip;
};

const ButtonOfTheWindow kButtons[] = {
    {IDC_MANAGER_INSTALL, L"&Install pack...",
     L"Install a pack (files.data) into the game; you can also drop one on the window"},
    {IDC_MANAGER_REMOVE, L"&Remove",
     L"Take the selected install out of the game; every later install is made again without it (Del)"},
    {IDC_MANAGER_REMOVE_ALL, L"Remove &all", L"Take every recorded install out: the game as it was before the first"},
    {IDC_MANAGER_TOP, L"Move to &top",
     L"Take the selected install out and install its kept pack again on top, so that its files win every conflict"},
    {IDC_MANAGER_FREE_SPACE, L"&Free space...",
     L"Drop the restore data of the installs before the selected one; they then stay in the game for good"},
    {IDC_MANAGER_CHECK, L"&Check game", L"Verify the game's index and header files against its archives"},
    {IDC_MANAGER_DETAILS, L"&Details", L"Every file and entry the selected install wrote, and who the game reads (Enter)"},
    {IDC_MANAGER_CONFLICTS, L"C&onflicts", L"Every file and entry more than one install wrote"},
    {IDC_MANAGER_REFRESH, L"Re&fresh", L"Read the installs again (F5)"},
    {IDC_MANAGER_GAME, L"&Game folder...", L"Choose the game's folder"},
};

// The column widths at first, in the font's height.
const int kColumnWidths[kColumnCount] = {4, 10, 5, 8, 5, 9, 5, 8, 7};
// The window's size at first, in the font's height.
constexpr int kWindowWidth = 64;
constexpr int kWindowHeight = 30;

std::wstring WindowText(HWND hwnd)
{
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A folder or file the system named (UTF-16) as a program path.
std::string ProgramPath(const std::wstring& wide)
{
    return os::PathFromHost(Utf8Text(wide));
}

int PlayerBox(HWND owner, const std::string& utf8, UINT type)
{
    return AppMessageBox(owner, utf8.c_str(), nullptr, type);
}

// The install run's user interface in the manager's window: the progress
// bar and the status line under the list, and boxes owned by the window.
class CManagerUi : public InstallUi {
public:
    CManagerUi(HWND owner, HWND status, HWND progress) : m_owner(owner), m_status(status), m_progress(progress) {}

    void CreateProgress(const std::string& text) override
    {
        ::SetWindowTextW(m_status, WideProgramText(text).c_str());
        ::SendMessageW(m_progress, PBM_SETPOS, 0, 0);
    }
    void SetProgressRange(int maximum) override
    {
        ::SendMessageW(m_progress, PBM_SETRANGE32, 0, maximum);
        ::SendMessageW(m_progress, PBM_SETSTEP, 1, 0);
    }
    void StepProgress() override { ::SendMessageW(m_progress, PBM_STEPIT, 0, 0); }
    void SetProgressPos(int position) override { ::SendMessageW(m_progress, PBM_SETPOS, position, 0); }
    void DestroyProgress() override { ::SendMessageW(m_progress, PBM_SETPOS, 0, 0); }
    void BeginWaiting(const std::string& text) override
    {
        ::SetWindowTextW(m_status, (WideProgramText(text) + L" (another bigpatch holds the game's backup folder)").c_str());
    }
    void EndWaiting() override { ::SetWindowTextW(m_status, L""); }
    void ShowBox(const std::string& text, const std::optional<std::string>& caption, BoxIcon icon) override
    {
        UINT type = MB_OK;
        if (icon == BoxIcon::Information) type |= MB_ICONINFORMATION;
        if (icon == BoxIcon::Stop) type |= MB_ICONSTOP;
        const std::string shownCaption = caption ? os::ShownText(*caption) : std::string();
        AppMessageBox(m_owner, os::ShownText(text).c_str(), caption ? shownCaption.c_str() : nullptr, type);
    }
    void ReportFileError(const std::string& path, const std::string& cause) override
    {
        ::ReportFileError(m_owner, os::ShownText(path), os::ShownText(cause));
    }

private:
    HWND m_owner, m_status, m_progress;
};

}  // namespace

// One action on its thread: the user interface it reaches the window by,
// and what it runs.
struct CManagerWnd::Worker {
    HANDLE thread = nullptr;
    HWND window = nullptr;
    std::unique_ptr<CManagerUi> shown;
    std::unique_ptr<CUiThreadInstallUi> ui;
    std::function<void(manager::ActionContext&)> work;
    std::string game;

    // Carries `call` to the window's thread and waits for it there.
    void OnUiThread(const std::function<void()>& call) const
    {
        ::SendMessageW(window, kRunOnUiThread, 0, reinterpret_cast<LPARAM>(&call));
    }
};

CManagerWnd::CManagerWnd() = default;

CManagerWnd::~CManagerWnd()
{
    WaitForAction();
    if (m_font) ::DeleteObject(m_font);
}

bool CManagerWnd::Create(int showCommand)
{
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = ::DefWindowProcW;
    cls.hInstance = ::GetModuleHandleW(nullptr);
    cls.hIcon = ::LoadIconW(cls.hInstance, MAKEINTRESOURCEW(IDI_MANAGER));
    cls.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = kClassName;
    if (!::RegisterClassExW(&cls)) return false;
    if (!CreateExW(WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, kClassName, kProgramName,
                   WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 760, 420, nullptr, nullptr))
        return false;
    MakeControls();
    ApplyFont();
    FindGame();
    if (const std::optional<WINDOWPLACEMENT> placement = manager::RememberedPlacement()) {
        WINDOWPLACEMENT shown = *placement;
        // A window left minimised opens as it was before.
        if (shown.showCmd == SW_SHOWMINIMIZED || shown.showCmd == SW_MINIMIZE) shown.showCmd = SW_SHOWNORMAL;
        if (showCommand != SW_SHOWDEFAULT && showCommand != SW_SHOWNORMAL) shown.showCmd = showCommand;
        ::SetWindowPlacement(m_hWnd, &shown);
    } else {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, kWindowWidth * m_unit, kWindowHeight * m_unit,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(m_hWnd, showCommand);
    }
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    Layout(client.right, client.bottom);
    ::SetFocus(m_list);
    ::PostMessageW(m_hWnd, kFirstShowMessage, 0, 0);
    return true;
}

void CManagerWnd::MakeControls()
{
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const auto child = [&](DWORD exStyle, const wchar_t* cls, const wchar_t* text, DWORD style, int id) {
        return ::CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, m_hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    };
    m_tooltip = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, instance, nullptr);
    for (const ButtonOfTheWindow& face : kButtons) {
        HWND button = child(0, L"BUTTON", face.text, WS_TABSTOP | BS_PUSHBUTTON, face.id);
        m_buttons.push_back(button);
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_hWnd;
        tool.uId = reinterpret_cast<UINT_PTR>(button);
        tool.lpszText = const_cast<wchar_t*>(face.tip);
        ::SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    m_list = child(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                   WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_OWNERDATA, IDC_MANAGER_LIST);
    ::SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                   LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_LABELTIP | LVS_EX_CHECKBOXES);
    // A row's checkbox is its state: asked for with its text.
    ::SendMessageW(m_list, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
    m_status = child(0, L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE, IDC_MANAGER_STATUS);
    m_progress = child(0, PROGRESS_CLASSW, L"", PBS_SMOOTH, IDC_MANAGER_PROGRESS);
    ::DragAcceptFiles(m_hWnd, TRUE);
}

void CManagerWnd::ApplyFont()
{
    // The system's message font, at the system's size: what the player's
    // settings and DPI make of it, never a fixed pixel size.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    HFONT font = nullptr;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        font = ::CreateFontIndirectW(&metrics.lfMessageFont);
    if (!font) return;
    if (m_font) ::DeleteObject(m_font);
    m_font = font;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_font);
    TEXTMETRICW text{};
    ::GetTextMetricsW(dc, &text);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    m_unit = std::max<int>(8, text.tmHeight);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), TRUE);

    const std::vector<int> remembered = manager::RememberedColumnWidths(kColumnCount);
    if (::SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0) == 0 &&
        !::SendMessageW(reinterpret_cast<HWND>(::SendMessageW(m_list, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0)) {
        for (int column = 0; column < kColumnCount; ++column) {
            LVCOLUMNW lvc{};
            lvc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            lvc.fmt = column == kColumnNumber || column == kColumnRestoreData ? LVCFMT_RIGHT : LVCFMT_LEFT;
            lvc.cx = remembered.empty() ? kColumnWidths[column] * m_unit : remembered[column];
            lvc.pszText = const_cast<wchar_t*>(InstallColumnHeading(column));
            ::SendMessageW(m_list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&lvc));
        }
    }
}

void CManagerWnd::Layout(int width, int height)
{
    const int gap = m_unit / 2;
    const int buttonHeight = m_unit * 7 / 4;
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_font);
    int x = gap, y = gap;
    HDWP moves = ::BeginDeferWindowPos(static_cast<int>(m_buttons.size()) + 3);
    for (HWND button : m_buttons) {
        const std::wstring text = WindowText(button);
        RECT r{0, 0, 0, 0};
        ::DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
        const int w = std::max<int>(r.right + 2 * m_unit, 5 * m_unit);
        if (x + w > width - gap && x > gap) {
            x = gap;
            y += buttonHeight + gap;
        }
        moves = ::DeferWindowPos(moves, button, nullptr, x, y, w, buttonHeight, SWP_NOZORDER);
        x += w + gap / 2;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    const int listTop = y + buttonHeight + gap;
    const int statusHeight = m_unit * 3 / 2;
    const int statusTop = height - statusHeight - gap / 2;
    const int barWidth = std::min(width / 3, 16 * m_unit);
    moves = ::DeferWindowPos(moves, m_list, nullptr, gap, listTop, std::max(0, width - 2 * gap),
                             std::max(0, statusTop - gap / 2 - listTop), SWP_NOZORDER);
    moves = ::DeferWindowPos(moves, m_status, nullptr, gap, statusTop, std::max(0, width - 3 * gap - barWidth),
                             statusHeight, SWP_NOZORDER);
    moves = ::DeferWindowPos(moves, m_progress, nullptr, width - gap - barWidth, statusTop + statusHeight / 6,
                             barWidth, statusHeight * 2 / 3, SWP_NOZORDER);
    ::EndDeferWindowPos(moves);
}

void CManagerWnd::UpdateTitle()
{
    std::wstring title = kProgramName;
    if (!m_gameShown.empty()) title = m_gameShown + L" - " + title;
    ::SetWindowTextW(m_hWnd, title.c_str());
}

bool CManagerWnd::TakeGameFolder(const std::wstring& folder, bool remember)
{
    std::wstring shown = folder;
    while (shown.size() > 3 && (shown.back() == L'\\' || shown.back() == L'/')) shown.pop_back();
    std::string game;
    try {
        game = ProgramPath(shown);
        if (game.empty() || (game.back() != '\\' && game.back() != '/')) game += '\\';
        if (!os::FileExists(IndexPathOf(game))) {
            PlayerBox(m_hWnd,
                Utf8Text(shown) + " holds no game: there is no " + kDataFolderName + kIndexFileName +
                    " in it.\nThe game folder stays as it was.",
                MB_OK | MB_ICONSTOP);
            return false;
        }
    } catch (const std::exception& e) {
        PlayerBox(m_hWnd, Utf8Text(shown) + ": " + e.what(), MB_OK | MB_ICONSTOP);
        return false;
    }
    m_game = game;
    m_gameShown = shown;
    if (remember) manager::RememberGameFolder(shown);
    UpdateTitle();
    Refresh();
    return true;
}

void CManagerWnd::FindGame()
{
    if (const std::optional<std::wstring> remembered = manager::RememberedGameFolder()) {
        try {
            const std::string game = ProgramPath(*remembered) + "\\";
            if (os::FileExists(IndexPathOf(game))) {
                m_game = game;
                m_gameShown = *remembered;
            }
        } catch (const std::exception&) {
        }
    }
    if (m_game.empty()) {
        const GameFolderLookup lookup = LookUpGameFolder();
        m_game = lookup.folder;
        const std::string shown = os::ShownText(lookup.folder);
        m_gameShown = WideText(shown.size() > 3 && shown.back() == '\\' ? shown.substr(0, shown.size() - 1) : shown);
        if (m_game.empty())
            ::SetWindowTextW(m_status, (L"The game was not found (" + WideProgramText(lookup.detail) +
                                        L"). Choose its folder with Game folder...")
                                           .c_str());
    }
    UpdateTitle();
    Refresh();
}

void CManagerWnd::Refresh()
{
    if (m_worker) return;
    const InstallRow* selected = Selected();
    int keep = selected ? selected->journal.number : 0;
    m_rows.clear();
    if (!m_game.empty()) {
        try {
            m_rows = ReadInstallRows(m_game);
        } catch (const FileError& e) {
            ::SetWindowTextW(m_status, WideText(FileErrorText(os::ShownText(e.Path()), os::ShownText(e.Cause()))).c_str());
        }
    }
    // With nothing selected, the last install is.
    if (keep == 0)
        for (const InstallRow& row : m_rows) keep = std::max(keep, row.journal.number);
    SortInstallRows(m_rows, m_sortColumn, m_sortDescending);
    FillList();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].journal.number == keep) {
            LVITEMW item{};
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            ::SendMessageW(m_list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
            ::SendMessageW(m_list, LVM_ENSUREVISIBLE, i, FALSE);
        }
    EnableControls();
}

void CManagerWnd::FillList()
{
    ::SendMessageW(m_list, LVM_SETITEMCOUNT, m_rows.size(), 0);
    ::InvalidateRect(m_list, nullptr, TRUE);
    // The heading of the sorted column shows its order.
    HWND header = reinterpret_cast<HWND>(::SendMessageW(m_list, LVM_GETHEADER, 0, 0));
    for (int column = 0; column < kColumnCount; ++column) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        ::SendMessageW(header, HDM_GETITEMW, column, reinterpret_cast<LPARAM>(&item));
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        if (column == m_sortColumn) item.fmt |= m_sortDescending ? HDF_SORTDOWN : HDF_SORTUP;
        ::SendMessageW(header, HDM_SETITEMW, column, reinterpret_cast<LPARAM>(&item));
    }
}

const InstallRow* CManagerWnd::Selected() const
{
    if (!m_list) return nullptr;
    const LRESULT index = ::SendMessageW(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
    return index >= 0 && static_cast<size_t>(index) < m_rows.size() ? &m_rows[index] : nullptr;
}

void CManagerWnd::EnableControls()
{
    const bool idle = !m_worker;
    const bool game = !m_game.empty();
    const InstallRow* selected = Selected();
    const bool finished = selected && selected->journal.state == JournalState::Done && !selected->journal.IsRestore();
    const bool disabled = selected && selected->journal.state == JournalState::Disabled;
    for (HWND button : m_buttons) {
        const int id = ::GetDlgCtrlID(button);
        bool enable = idle;
        if (id != IDC_MANAGER_GAME && id != IDC_MANAGER_REFRESH) enable = enable && game;
        if (id == IDC_MANAGER_REMOVE || id == IDC_MANAGER_DETAILS) enable = enable && (finished || disabled);
        if (id == IDC_MANAGER_TOP) enable = enable && finished;
        if (id == IDC_MANAGER_REMOVE_ALL || id == IDC_MANAGER_FREE_SPACE || id == IDC_MANAGER_CONFLICTS)
            enable = enable && !m_rows.empty();
        ::EnableWindow(button, enable);
    }
    ::EnableWindow(m_list, idle);
}

bool CManagerWnd::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN) {
        const HWND focus = ::GetFocus();
        switch (msg->wParam) {
        case VK_F5:
            Refresh();
            return true;
        case VK_SPACE:
            if (focus == m_list) {
                OnToggle(Selected());
                return true;
            }
            break;
        case VK_DELETE:
            if (focus == m_list) {
                OnRemove();
                return true;
            }
            break;
        case VK_RETURN:
            if (focus == m_list) {
                OnDetails();
                return true;
            }
            // A focused button is pressed by Enter, as in a dialog.
            if (std::find(m_buttons.begin(), m_buttons.end(), focus) != m_buttons.end()) {
                ::SendMessageW(focus, BM_CLICK, 0, 0);
                return true;
            }
            break;
        }
    }
    return ::IsDialogMessageW(m_hWnd, msg) != FALSE;
}

bool CManagerWnd::StartAction(const std::wstring& name, std::function<void(manager::ActionContext&)> work)
{
    if (m_worker) return false;
    auto worker = std::make_unique<Worker>();
    worker->window = m_hWnd;
    worker->shown = std::make_unique<CManagerUi>(m_hWnd, m_status, m_progress);
    worker->ui = std::make_unique<CUiThreadInstallUi>(m_hWnd, *worker->shown);
    worker->work = std::move(work);
    worker->game = m_game;
    m_worker = std::move(worker);
    ::SetWindowTextW(m_status, (name + L"...").c_str());
    ::SendMessageW(m_progress, PBM_SETPOS, 0, 0);
    EnableControls();
    m_worker->thread = ::CreateThread(nullptr, 0, &CManagerWnd::ActionThread, m_worker.get(), 0, nullptr);
    if (!m_worker->thread) {
        m_worker.reset();
        EnableControls();
        PlayerBox(m_hWnd, "No thread could be started for the action; nothing was changed.", MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

DWORD WINAPI CManagerWnd::ActionThread(void* param)
{
    auto* worker = static_cast<Worker*>(param);
    const HWND window = worker->window;
    manager::ActionContext context{
        worker->game,
        *worker->ui,
        [worker](const std::string& text) {
            bool yes = false;
            worker->OnUiThread(
                [&] { yes = PlayerBox(worker->window, text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES; });
            return yes;
        },
        [worker](const std::string& text) {
            worker->OnUiThread([&] {
                ::SetWindowTextW(::GetDlgItem(worker->window, IDC_MANAGER_STATUS), WideText(text).c_str());
            });
        },
        [worker](const std::string& text, BoxIcon icon) {
            worker->OnUiThread([&] {
                PlayerBox(worker->window, text, MB_OK | (icon == BoxIcon::Stop ? MB_ICONSTOP : MB_ICONINFORMATION));
            });
        },
    };
    try {
        worker->work(context);
    } catch (const FileError& e) {
        context.ui.ReportFileError(e.Path(), e.Cause());
    } catch (const std::exception& e) {
        context.tell(std::string("The action stopped: ") + e.what(), BoxIcon::Stop);
    }
    ::PostMessageW(window, kActionDoneMessage, 0, 0);
    return 0;
}

void CManagerWnd::WaitForAction()
{
    if (!m_worker) return;
    // The action may be carrying a call to this thread: take it while
    // waiting, or neither thread would go on.
    while (::MsgWaitForMultipleObjects(1, &m_worker->thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }
    ::CloseHandle(m_worker->thread);
    m_worker.reset();
}

LRESULT CManagerWnd::OnActionDone(WPARAM, LPARAM)
{
    WaitForAction();
    ::SendMessageW(m_progress, PBM_SETPOS, 0, 0);
    if (m_closeWhenDone) {
        SaveSettings();
        DestroyWindow();
        return 0;
    }
    Refresh();
    ::SetFocus(m_list);
    return 0;
}

LRESULT CManagerWnd::OnRunOnUiThread(WPARAM, LPARAM lParam)
{
    return RunSentCall(lParam);
}

void CManagerWnd::OnInstall()
{
    if (m_worker || m_game.empty()) return;
    std::wstring file(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = L"Packs (*.data)\0*.data\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrTitle = L"Install pack";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
    if (!::GetOpenFileNameW(&ofn)) return;
    file.resize(file.find(L'\0'));
    InstallFile(file);
}

void CManagerWnd::InstallFile(const std::wstring& path)
{
    std::string pack;
    try {
        pack = ProgramPath(path);
    } catch (const std::exception& e) {
        PlayerBox(m_hWnd, Utf8Text(path) + ": " + e.what() + "\nNothing was changed.", MB_OK | MB_ICONSTOP);
        return;
    }
    StartAction(L"Installing", [pack](manager::ActionContext& context) { manager::InstallPack(context, pack); });
}

LRESULT CManagerWnd::OnDropFiles(WPARAM wParam, LPARAM)
{
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    std::wstring path;
    if (count == 1) {
        path.resize(::DragQueryFileW(drop, 0, nullptr, 0) + 1);
        path.resize(::DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
    }
    ::DragFinish(drop);
    if (m_worker) {
        PlayerBox(m_hWnd, "Another action is running; drop the pack again once it has ended. Nothing was changed.",
            MB_OK | MB_ICONSTOP);
        return 0;
    }
    if (m_game.empty()) {
        PlayerBox(m_hWnd, "Choose the game's folder first (Game folder...). Nothing was changed.", MB_OK | MB_ICONSTOP);
        return 0;
    }
    if (count != 1) {
        PlayerBox(m_hWnd,
            std::to_string(count) + " files were dropped; drop one pack at a time. Nothing was changed.",
            MB_OK | MB_ICONSTOP);
        return 0;
    }
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        PlayerBox(m_hWnd, Utf8Text(path) + " is a folder, not a pack. Nothing was changed.", MB_OK | MB_ICONSTOP);
        return 0;
    }
    InstallFile(path);
    return 0;
}

void CManagerWnd::OnRemove()
{
    const InstallRow* row = Selected();
    if (m_worker || !row || row->journal.IsRestore()) return;
    if (row->journal.state != JournalState::Done && row->journal.state != JournalState::Disabled) return;
    const Journal journal = row->journal;
    const std::string question = journal.state == JournalState::Disabled
                                     ? "Remove disabled " + manager::InstallNamed(journal) +
                                           " for good?\n\nIts record and the pack it kept go; the game is not changed."
                                     : "Remove " + manager::InstallNamed(journal) +
                                 " from the game?\n\nEvery file it changed goes back; every later install is made "
                                 "again without it.";
    if (PlayerBox(m_hWnd, question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    const int number = journal.number;
    StartAction(L"Removing", [number](manager::ActionContext& context) { manager::RemoveInstall(context, number); });
}

void CManagerWnd::OnToggle(const InstallRow* row)
{
    if (m_worker || !row || row->journal.IsRestore()) return;
    const int number = row->journal.number;
    if (row->journal.state == JournalState::Done)
        StartAction(L"Disabling",
                    [number](manager::ActionContext& context) { manager::DisableInstallAction(context, number); });
    else if (row->journal.state == JournalState::Disabled)
        StartAction(L"Enabling",
                    [number](manager::ActionContext& context) { manager::EnableInstallAction(context, number); });
}

void CManagerWnd::OnMoveToTop()
{
    const InstallRow* row = Selected();
    if (m_worker || !row || row->journal.state != JournalState::Done || row->journal.IsRestore()) return;
    const int number = row->journal.number;
    StartAction(L"Moving to the top",
                [number](manager::ActionContext& context) { manager::MoveToTopAction(context, number); });
}

void CManagerWnd::OnRemoveAll()
{
    if (m_worker || m_rows.empty()) return;
    const std::string question = "Remove every recorded install (" + std::to_string(m_rows.size()) +
                                 ") from the game?\n\nThe game goes back to what it was before the first.";
    if (PlayerBox(m_hWnd, question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return;
    StartAction(L"Removing every install", [](manager::ActionContext& context) { manager::RemoveAllInstalls(context); });
}

void CManagerWnd::OnFreeSpace()
{
    if (m_worker || m_rows.empty()) return;
    // The selected install and every later one keep their restore data;
    // with none selected, the last one does.
    const InstallRow* row = Selected();
    size_t keep = 0;
    for (const InstallRow& r : m_rows)
        if (r.journal.state == JournalState::Done && !r.journal.IsRestore() &&
            (row ? r.journal.number >= row->journal.number : false))
            ++keep;
    if (!row) keep = 1;
    StartAction(L"Freeing space", [keep](manager::ActionContext& context) { manager::FreeSpace(context, keep); });
}

void CManagerWnd::OnCheckGame()
{
    if (m_worker || m_game.empty()) return;
    StartAction(L"Checking the game", [](manager::ActionContext& context) { manager::CheckGame(context); });
}

void CManagerWnd::OnDetails()
{
    const InstallRow* row = Selected();
    if (m_worker || !row) return;
    try {
        CTextWnd::Show(*this, m_rows.empty() ? L"" : WideText(manager::InstallNamed(row->journal)),
                       manager::InstallDetailsText(m_game, row->journal.number), m_font);
    } catch (const FileError& e) {
        ReportFileError(m_hWnd, os::ShownText(e.Path()), os::ShownText(e.Cause()));
    }
}

void CManagerWnd::OnConflicts()
{
    if (m_worker || m_game.empty()) return;
    try {
        CTextWnd::Show(*this, L"Conflicts - " + m_gameShown, manager::ConflictsText(m_game), m_font);
    } catch (const FileError& e) {
        ReportFileError(m_hWnd, os::ShownText(e.Path()), os::ShownText(e.Cause()));
    }
}

void CManagerWnd::OnChooseGame()
{
    if (m_worker) return;
    BROWSEINFOW info{};
    info.hwndOwner = m_hWnd;
    info.lpszTitle = L"Choose the folder of FIFA 2005 (the one that holds data\\fifa.fat):";
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&info);
    if (!chosen) return;
    std::wstring folder(32768, L'\0');
    const bool named = ::SHGetPathFromIDListW(chosen, folder.data()) != FALSE;
    ::CoTaskMemFree(chosen);
    if (!named) return;
    folder.resize(folder.find(L'\0'));
    TakeGameFolder(folder, true);
}

LRESULT CManagerWnd::OnFirstShow(WPARAM, LPARAM)
{
    if (m_game.empty()) OnChooseGame();
    return 0;
}

LRESULT CManagerWnd::OnNotify(WPARAM, LPARAM lParam)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->hwndFrom != m_list) return Default();
    switch (header->code) {
    case LVN_GETDISPINFOW: {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
        if ((item.mask & LVIF_TEXT) && item.iItem >= 0 && static_cast<size_t>(item.iItem) < m_rows.size() &&
            item.iSubItem >= 0 && item.iSubItem < kColumnCount && item.cchTextMax > 0) {
            const std::wstring& cell = m_rows[item.iItem].cells[item.iSubItem];
            const size_t n = std::min<size_t>(cell.size(), static_cast<size_t>(item.cchTextMax) - 1);
            std::copy_n(cell.c_str(), n, item.pszText);
            item.pszText[n] = L'\0';
        }
        // Checked: in the game; unchecked: disabled; none: neither can be
        // toggled (pruned, or a run not finished).
        if ((item.mask & LVIF_STATE) && item.iItem >= 0 && static_cast<size_t>(item.iItem) < m_rows.size()) {
            const Journal& j = m_rows[item.iItem].journal;
            const int image = j.IsRestore() ? 0 : j.state == JournalState::Done ? 2 : j.state == JournalState::Disabled ? 1 : 0;
            item.state = (item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(image);
            item.stateMask |= LVIS_STATEIMAGEMASK;
        }
        return 0;
    }
    case NM_CLICK: {
        // A click on a row's checkbox toggles it.
        LVHITTESTINFO hit{};
        hit.pt = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->ptAction;
        const LRESULT index = ::SendMessageW(m_list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (index >= 0 && static_cast<size_t>(index) < m_rows.size() && (hit.flags & LVHT_ONITEMSTATEICON))
            OnToggle(&m_rows[index]);
        return 0;
    }
    case LVN_COLUMNCLICK: {
        const int column = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
        m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
        m_sortColumn = column;
        Refresh();
        return 0;
    }
    case LVN_ITEMCHANGED:
        EnableControls();
        return 0;
    case NM_DBLCLK:
        OnDetails();
        return 0;
    }
    return Default();
}

LRESULT CManagerWnd::OnSize(WPARAM, LPARAM lParam)
{
    Layout(LOWORD(lParam), HIWORD(lParam));
    return 0;
}

LRESULT CManagerWnd::OnGetMinMaxInfo(WPARAM, LPARAM lParam)
{
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize.x = 30 * m_unit;
    info->ptMinTrackSize.y = 16 * m_unit;
    return 0;
}

LRESULT CManagerWnd::OnSettingChange(WPARAM, LPARAM)
{
    ApplyFont();
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    Layout(client.right, client.bottom);
    return Default();
}

void CManagerWnd::SaveSettings()
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (::GetWindowPlacement(m_hWnd, &placement)) manager::RememberPlacement(placement);
    std::vector<int> widths;
    for (int column = 0; column < kColumnCount; ++column)
        widths.push_back(static_cast<int>(::SendMessageW(m_list, LVM_GETCOLUMNWIDTH, column, 0)));
    manager::RememberColumnWidths(widths);
}

LRESULT CManagerWnd::OnClose(WPARAM, LPARAM)
{
    if (m_worker) {
        // A half-done action is never cut: the window closes once it ends.
        m_closeWhenDone = true;
        ::SetWindowTextW(m_status, L"The window closes once the action has ended...");
        return 0;
    }
    SaveSettings();
    DestroyWindow();
    return 0;
}

LRESULT CManagerWnd::OnDestroy(WPARAM, LPARAM)
{
    ::PostQuitMessage(0);
    return Default();
}
