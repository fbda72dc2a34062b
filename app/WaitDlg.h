#pragma once
// CWaitDlg: the small window with a line of text and a progress bar that
// stands on screen while an install runs. It has no behaviour of its own:
// whoever runs the install creates it modeless, sets its text and drives its
// bar (see CWindowInstallUi); deleting the object closes the window.

#include "framework/Dialog.h"
#include "framework/ProgressCtrl.h"
#include "res/resource.h"

class CWaitDlg : public CDialog {
    DECLARE_DYNAMIC(CWaitDlg)
public:
    enum { IDD = IDD_WAIT };

    explicit CWaitDlg(CWnd* parent = nullptr);
    ~CWaitDlg() override;

    // Bound to the template's progress bar while the window initialises.
    CProgressCtrl m_progress;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
