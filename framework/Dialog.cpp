#include "framework/Dialog.h"

#include "framework/WinApp.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (!control.m_hWnd) control.SubclassDlgItem(id, dx->dialog);
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parentWnd(parent) {}

INT_PTR CDialog::DoModal() {
    HWND parent = m_parentWnd ? m_parentWnd->m_hWnd : nullptr;
    m_modal = true;
    m_endRequested = false;
    m_modalResult = -1;
    HWND hwnd = ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_templateId),
                                     parent, &CDialog::StaticDlgProc,
                                     reinterpret_cast<LPARAM>(this));
    if (!hwnd) {
        m_modal = false;
        return -1;
    }
    bool parentDisabled = parent && ::IsWindowEnabled(parent);
    if (parentDisabled) ::EnableWindow(parent, FALSE);
    if (!m_endRequested && !::IsWindowVisible(hwnd)) ::ShowWindow(hwnd, SW_SHOWNORMAL);

    MSG msg;
    while (!m_endRequested) {
        BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
        if (got <= 0) {
            // Someone asked the program to end: end this loop and pass it on.
            if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        CWnd::TranslateAndDispatch(&msg);
    }

    if (parentDisabled) {
        ::EnableWindow(parent, TRUE);
        ::SetActiveWindow(parent);
    }
    if (m_hWnd) {
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        DestroyWindow();
    }
    m_modal = false;
    return m_modalResult;
}

bool CDialog::CreateIndirect(const void* dialogTemplate, CWnd* parent) {
    if (m_hWnd || !dialogTemplate) return false;
    if (parent) m_parentWnd = parent;
    m_modal = false;
    HWND hwnd = ::CreateDialogIndirectParamA(
        ::GetModuleHandleA(nullptr), static_cast<const DLGTEMPLATE*>(dialogTemplate),
        m_parentWnd ? m_parentWnd->m_hWnd : nullptr, &CDialog::StaticDlgProc,
        reinterpret_cast<LPARAM>(this));
    return hwnd != nullptr;
}

void CDialog::EndDialog(int result) {
    m_modalResult = result;
    m_endRequested = true;
    // Hides a modeless dialog; the modal loop notices m_endRequested.
    if (m_hWnd) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(false);
    return TRUE;
}

void CDialog::OnOK() {
    if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange dx{this, saveAndValidate};
    DoDataExchange(&dx);
    return true;
}

bool CDialog::PreTranslateMessage(MSG* msg) {
    return m_hWnd && ::IsDialogMessageA(m_hWnd, msg);
}

bool CDialog::RouteCommandToApp(WPARAM wParam, LPARAM lParam, LRESULT& result) {
    CWinApp* app = CWinApp::Current();
    return app && app->ProcessMessage(WM_COMMAND, wParam, lParam, result);
}

LRESULT CDialog::OnSysColorChange(WPARAM wParam, LPARAM lParam) {
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessageA(child, WM_SYSCOLORCHANGE, wParam, lParam);
    return Default();
}

BOOL CDialog::HandleInitDialog() {
    RECT before;
    ::GetWindowRect(m_hWnd, &before);
    BOOL focusDefault = OnInitDialog();
    if (!m_hWnd) return focusDefault;

    RECT after;
    ::GetWindowRect(m_hWnd, &after);
    bool moved = after.left != before.left || after.top != before.top;
    bool placedByTemplate = (GetStyle() & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) != 0;
    if (!moved && !placedByTemplate && !::IsWindowVisible(m_hWnd)) CenterWindow();

    // The default focus goes to the first tab stop by way of the dialog
    // manager's own focus move, which also makes a push button there the
    // default button (so Enter clicks it). Windows does that for the
    // initial focus too, Wine does not; done here, both agree.
    if (focusDefault) {
        if (HWND first = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE)) {
            SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
            return FALSE;
        }
    }
    return focusDefault;
}

INT_PTR CALLBACK CDialog::StaticDlgProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    // Only the first call matters: after it the dialog's window procedure is
    // ours, and its standard processing (the dialog manager) calls back here
    // for nothing else.
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    if (!dialog || !dialog->SubclassWindow(hwnd)) return TRUE;
    return dialog->HandleInitDialog();
}
