#pragma once
// CInstallerDlg: the main window. A fixed-size dialog painted with the
// backdrop picture, with one picture button over the spot of the backdrop
// that shows the same face. It keeps what the install run works on: the game
// folder read at start-up and the install script's records.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/UiThreadInstallUi.h"
#include "framework/Dialog.h"
#include "packfile/InstallScript.h"
#include "res/resource.h"
#include "widgets/PictureButton.h"

class CLogFile;
class CWindowInstallUi;

class CInstallerDlg : public CDialog {
public:
    enum { IDD = IDD_INSTALLER };

    explicit CInstallerDlg(CWnd* parent = nullptr);
    ~CInstallerDlg() override;

    BOOL OnInitDialog() override;
    // Paints the backdrop (bitmap 130) onto `dc`; returns 0.
    virtual LRESULT DrawBackdrop(HDC dc);

    // The Install command: one whole install run, boxes owned by this window.
    // The run works on a thread of its own, so that this window answers
    // throughout; a press, Esc or the close box meanwhile does nothing.
    void OnInstall();
    // Whether a run started by OnInstall is still going.
    bool Installing() const { return m_installThread != nullptr; }
    // The Yes/No box for a pack installed already (`question`, UTF-8), on
    // this window's thread: whether to install it again.
    bool AskInstallAgain(const std::string& question);
    void OnOK() override;
    void OnCancel() override;
    // Appends one record per whole 402 bytes of `bytes` to m_records.
    void LoadInstallScript(const uint8_t* bytes, size_t length);
    // Sets m_gameFolder from the registry; empty when the game is not found,
    // and then m_gameNotFound says where it looked.
    void ReadGameFolder();

    InstallRecordList m_records;
    std::string m_gameFolder;
    std::string m_gameNotFound;  // when m_gameFolder is empty: where it was looked for
    HICON m_icon;
    CPictureButton m_installButton;
    // Where each run is written down (setup.exe /LOG=FILE); may be null.
    CLogFile* m_log = nullptr;

    BEGIN_MSG_MAP(CDialog)
        // LRESULT (WPARAM, LPARAM)
        ON_MESSAGE(WM_PAINT, OnPaint)
        ON_MESSAGE(WM_QUERYDRAGICON, OnQueryDragIcon)
        ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
        ON_MESSAGE(kRunOnUiThread, OnRunOnUiThread)
        ON_MESSAGE(kInstallDoneMessage, OnInstallDone)
        // void ()
        ON_CONTROL(BN_CLICKED, IDC_INSTALL, OnInstall)
    END_MSG_MAP()

private:
    static constexpr UINT kInstallDoneMessage = WM_APP + 0x41;
    static DWORD WINAPI InstallThread(void* dialog);
    // The run's thread has ended: joined, and the window is itself again.
    LRESULT OnInstallDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnRunOnUiThread(WPARAM wParam, LPARAM lParam);
    void EnableCloseBox(bool enable);
    void WaitForInstallThread();

    HANDLE m_installThread = nullptr;
    std::unique_ptr<CWindowInstallUi> m_windowUi;
    std::unique_ptr<CUiThreadInstallUi> m_threadUi;

    LRESULT OnPaint(WPARAM wParam, LPARAM lParam);
    LRESULT OnQueryDragIcon(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
};
