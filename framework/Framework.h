#pragma once
// bigpatch's window framework: a thin layer of C++ objects over Win32.
//
//   class CMyApp : public CWinApp {          // one global object
//       BOOL InitInstance() override {
//           INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
//           InitCommonControlsEx(&icc);       // before any common control
//           CWinApp::InitInstance();
//           CMyDlg dlg;  m_pMainWnd = &dlg;  dlg.DoModal();
//           return FALSE;                     // ends the program
//       }
//   } theApp;                                 // the framework provides WinMain
//
//   class CMyDlg : public CDialog {
//   public:
//       enum { IDD = 102 };
//       CMyDlg() : CDialog(IDD) {}
//       BOOL OnInitDialog() override;         // call CDialog::OnInitDialog first
//       void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1001, m_progress); }
//       BEGIN_MSG_MAP(CDialog)
//           ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)      // LRESULT (WPARAM, LPARAM)
//           ON_CONTROL(BN_CLICKED, 1000, OnInstall)      // void ()
//       END_MSG_MAP()
//       ...
//   };
//
// Windows (Wnd.h): each window with an object is subclassed; FromHandle maps
// a handle to its object; a parent hands WM_COMMAND, WM_NOTIFY,
// WM_CTLCOLORBTN and WM_DRAWITEM about a control to that control's object
// first (ON_REFLECTED_* entries, CButton::DrawItem). Dialogs (Dialog.h): modal
// with the framework's own message loop and PreTranslateMessage, modeless
// with CreateIndirect, centred by the framework after OnInitDialog when the
// template places them nowhere. Boxes (MessageBox.h): the application's name
// is the default caption; ReportFileError is the standard file-error box.
// Message maps: MessageMap.h.

#include "framework/Button.h"
#include "framework/Dialog.h"
#include "framework/MessageBox.h"
#include "framework/ProgressCtrl.h"
#include "framework/ToolTipCtrl.h"
#include "framework/WinApp.h"
#include "framework/Wnd.h"
