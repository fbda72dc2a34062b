#pragma once
// CManagerWnd: the pack manager's main window. A resizable window with a row
// of buttons, the list of the game's recorded installs (a report-style list
// view, InstallRows.h) and a status line with a progress bar. Each action
// runs on a worker thread of its own (ManagerActions.h): the list and the
// buttons are greyed meanwhile, the window keeps answering, one action runs
// at a time and closing the window waits for its end.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/UiThreadInstallUi.h"
#include "framework/Wnd.h"
#include "install/InstallUi.h"
#include "manager/InstallRows.h"
#include "manager/ManagerActions.h"
#include "manager/ManagerResource.h"

class CManagerWnd : public CWnd {
public:
    CManagerWnd();
    ~CManagerWnd() override;

    // Makes and shows the window; false when it cannot be made.
    bool Create(int showCommand);

    bool PreTranslateMessage(MSG* msg) override;

    // The game folder (program path, ending in a backslash), or empty.
    const std::string& Game() const { return m_game; }

    BEGIN_MSG_MAP(CWnd)
        ON_MESSAGE(WM_SIZE, OnSize)
        ON_MESSAGE(WM_GETMINMAXINFO, OnGetMinMaxInfo)
        ON_MESSAGE(WM_NOTIFY, OnNotify)
        ON_MESSAGE(WM_CLOSE, OnClose)
        ON_MESSAGE(WM_DESTROY, OnDestroy)
        ON_MESSAGE(WM_DROPFILES, OnDropFiles)
        ON_MESSAGE(WM_SETTINGCHANGE, OnSettingChange)
        ON_MESSAGE(kRunOnUiThread, OnRunOnUiThread)
        ON_MESSAGE(kActionDoneMessage, OnActionDone)
        ON_MESSAGE(kFirstShowMessage, OnFirstShow)
        ON_CONTROL(BN_CLICKED, IDC_MANAGER_INSTALL, OnInstall)
        ON_CONTROL(BN_CLICKED, IDC_MANAGER_REMOVE, OnRemove)
        ON_CONTROL(BN_CLICKED, IDC_MANAGER_REMOVE_ALL, OnRemoveAll)
        ON_CONTROL(BN_CLICKED, IDC_MANAGER_TOP, OnMoveToTop)
        ON_CONTROL(BN_CLICKED, IDC_MANAGER_FREE_SPACE, OnFreeSpace)
        ON_CONTROL(BN_CLICKED, IDC_MANAGER_CHECK, OnCheckGame)
        ON_CONTROL(BN_CLICKED, IDC_MANAGER_DETAILS, OnDetails)
        ON_CONTROL(BN_CLICKED, IDC_MANAGER_CONFLICTS, OnConflicts)
        ON_CONTROL(BN_CLICKED, IDC_MANAGER_REFRESH, Refresh)
        ON_CONTROL(BN_CLICKED, IDC_MANAGER_GAME, OnChooseGame)
    END_MSG_MAP()

private:
    enum : UINT {
        kActionDoneMessage = WM_APP + 0x50,
        kFirstShowMessage = WM_APP + 0x51,
    };
    void MakeControls();
    void ApplyFont();
    void Layout(int width, int height);
    void UpdateTitle();
    // The list anew from the journals, the selection kept by install number.
    void Refresh();
    void FillList();
    // The selected row's install, or null.
    const InstallRow* Selected() const;
    void EnableControls();
    // Takes `folder` (UTF-16, as the system spells it) as the game when it
    // holds one; otherwise a box, and the game stays as it was.
    bool TakeGameFolder(const std::wstring& folder, bool remember);
    void FindGame();

    // One action on the worker thread; false (and a box) when another runs.
    bool StartAction(const std::wstring& name, std::function<void(manager::ActionContext&)> work);
    static DWORD WINAPI ActionThread(void* self);
    void WaitForAction();
    void SaveSettings();

    void OnInstall();
    void InstallFile(const std::wstring& path);
    void OnRemove();
    void OnRemoveAll();
    // The row's checkbox: an installed install disabled, a disabled one enabled.
    void OnToggle(const InstallRow* row);
    void OnMoveToTop();
    void OnFreeSpace();
    void OnCheckGame();
    void OnDetails();
    void OnConflicts();
    void OnChooseGame();

    LRESULT OnSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetMinMaxInfo(WPARAM wParam, LPARAM lParam);
    LRESULT OnNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnClose(WPARAM wParam, LPARAM lParam);
    LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropFiles(WPARAM wParam, LPARAM lParam);
    LRESULT OnSettingChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnRunOnUiThread(WPARAM wParam, LPARAM lParam);
    LRESULT OnActionDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnFirstShow(WPARAM wParam, LPARAM lParam);

    std::string m_game;
    std::wstring m_gameShown;
    std::vector<InstallRow> m_rows;
    int m_sortColumn = kColumnNumber;
    bool m_sortDescending = false;

    HWND m_list = nullptr;
    HWND m_status = nullptr;
    HWND m_progress = nullptr;
    HWND m_tooltip = nullptr;
    std::vector<HWND> m_buttons;
    HFONT m_font = nullptr;
    int m_unit = 8;  // the font's height in pixels, which the layout is measured in

    struct Worker;
    std::unique_ptr<Worker> m_worker;
    bool m_closeWhenDone = false;

};
