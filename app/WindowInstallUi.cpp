#include "app/WindowInstallUi.h"

#include "framework/MessageBox.h"
#include "os/PathText.h"

CWindowInstallUi::CWindowInstallUi(CWnd& owner) : m_owner(owner) {}

CWindowInstallUi::~CWindowInstallUi() = default;

void CWindowInstallUi::CreateProgress(const std::string& text) {
    if (MakeWindow()) Reveal(text);
}

bool CWindowInstallUi::MakeWindow() {
    DestroyProgress();
    // The window is made from the template as it stands in our resources,
    // modeless, with the main window as parent (and so as owner).
    HINSTANCE instance = ::GetModuleHandleA(nullptr);
    HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(CWaitDlg::IDD), RT_DIALOG);
    HGLOBAL loaded = found ? ::LoadResource(instance, found) : nullptr;
    const void* dialogTemplate = loaded ? ::LockResource(loaded) : nullptr;
    auto wait = std::make_unique<CWaitDlg>();
    // Without its template the run goes on with no progress window rather
    // than stopping an install that could succeed.
    if (!dialogTemplate || !wait->CreateIndirect(dialogTemplate, &m_owner)) return false;
    m_wait = std::move(wait);
    return true;
}

void CWindowInstallUi::Reveal(const std::string& text) {
    ::ShowWindow(m_wait->m_hWnd, SW_SHOWNORMAL);
    ::SetDlgItemTextA(m_wait->m_hWnd, IDC_WAIT_TEXT, text.c_str());
    // Painted now, before the run's first step reaches the bar.
    ::UpdateWindow(m_wait->m_hWnd);
}

void CWindowInstallUi::SetProgressRange(int maximum) {
    if (!m_wait) return;
    // PBM_SETRANGE carries both ends as 16-bit values.
    m_wait->m_progress.SetRange(0, static_cast<short>(maximum));
    m_wait->m_progress.SetStep(1);
}

void CWindowInstallUi::StepProgress() {
    if (m_wait) m_wait->m_progress.StepIt();
}

void CWindowInstallUi::SetProgressPos(int position) {
    if (m_wait) m_wait->m_progress.SetPos(position);
}

void CWindowInstallUi::DestroyProgress() {
    m_wait.reset();
}

void CWindowInstallUi::BeginWaiting(const std::string& text) {
    if (!MakeWindow()) return;
    // The notice is longer than the template's text leaves room for, and no
    // bar has anything to show yet: the text takes the whole line.
    HWND bar = ::GetDlgItem(m_wait->m_hWnd, IDC_WAIT_PROGRESS);
    HWND label = ::GetDlgItem(m_wait->m_hWnd, IDC_WAIT_TEXT);
    ::ShowWindow(bar, SW_HIDE);
    RECT client, line;
    ::GetClientRect(m_wait->m_hWnd, &client);
    ::GetWindowRect(label, &line);
    ::MapWindowPoints(nullptr, m_wait->m_hWnd, reinterpret_cast<POINT*>(&line), 2);
    ::MoveWindow(label, line.left, line.top, client.right - 2 * line.left, line.bottom - line.top, FALSE);
    Reveal(text);
}

// The run's own progress window, if it gets that far, is made afresh.
void CWindowInstallUi::EndWaiting() {
    DestroyProgress();
}

void CWindowInstallUi::ShowBox(const std::string& text, const std::optional<std::string>& caption,
                               BoxIcon icon) {
    UINT type = MB_OK;
    if (icon == BoxIcon::Information) type |= MB_ICONINFORMATION;
    if (icon == BoxIcon::Stop) type |= MB_ICONSTOP;
    // The box's text is the core's (ANSI, host text in paths); the box shows
    // each character as it is.
    const std::string shownCaption = caption ? os::ShownText(*caption) : std::string();
    AppMessageBox(m_owner.m_hWnd, os::ShownText(text).c_str(), caption ? shownCaption.c_str() : nullptr, type);
}

void CWindowInstallUi::ReportFileError(const std::string& path, const std::string& cause) {
    ::ReportFileError(m_owner.m_hWnd, os::ShownText(path), os::ShownText(cause));
}
