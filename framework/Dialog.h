#pragma once
// CDialog: a dialog window from a template.
//
// Modal: CDialog(templateId, parent).DoModal() creates the dialog from the
// program's resources and runs the framework's own message loop until
// EndDialog, so each message first reaches PreTranslateMessage of the windows
// it is for (CWnd::WalkPreTranslateTree); the dialog's own PreTranslateMessage
// does the dialog keyboard handling. Modeless: CreateIndirect(template,
// parent) from a template in memory; the object's destruction closes it.
//
// On WM_INITDIALOG the framework subclasses the dialog and calls
// OnInitDialog; the base OnInitDialog runs DoDataExchange, where DDX_Control
// binds a control id to a member. When OnInitDialog leaves the window hidden
// and where the template put it, and the template asks for no placement of
// its own (DS_CENTER, DS_CENTERMOUSE, DS_ABSALIGN), the framework centres it
// (CWnd::CenterWindow). When OnInitDialog returns true, the first tab stop
// gets the focus the way the dialog manager moves it (WM_NEXTDLGCTL), so a
// push button there becomes the default button.
//
// IDOK and IDCANCEL commands (Enter, Esc, the close box) end the dialog by
// way of OnOK and OnCancel. A command that the dialog's map does not handle
// goes on to the application object's map. WM_SYSCOLORCHANGE, which the
// system sends to top-level windows only, is passed on to the controls.

#include "framework/Wnd.h"

class CDialog;

struct CDataExchange {
    CDialog* dialog;
    bool saveAndValidate;  // false: members to controls, true: controls to members
};

// Binds `control` to the dialog's control `id` (subclassing it), once.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);

    // -1 when the window cannot be created.
    virtual INT_PTR DoModal();
    bool CreateIndirect(const void* dialogTemplate, CWnd* parent = nullptr);
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx) { (void)dx; }
    bool UpdateData(bool saveAndValidate);

    bool PreTranslateMessage(MSG* msg) override;

    BEGIN_MSG_MAP(CWnd)
        ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
        ON_COMMAND(IDOK, OnOK)
        ON_COMMAND(IDCANCEL, OnCancel)
        if (message == WM_COMMAND && RouteCommandToApp(wParam, lParam, result)) return true;
    END_MSG_MAP()

protected:
    UINT m_templateId;
    CWnd* m_parentWnd;

private:
    static INT_PTR CALLBACK StaticDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL HandleInitDialog();
    bool RouteCommandToApp(WPARAM wParam, LPARAM lParam, LRESULT& result);
    LRESULT OnSysColorChange(WPARAM wParam, LPARAM lParam);

    bool m_modal = false;
    bool m_endRequested = false;
    INT_PTR m_modalResult = -1;
};
