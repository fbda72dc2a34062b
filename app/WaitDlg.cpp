#include "app/WaitDlg.h"

IMPLEMENT_DYNAMIC(CWaitDlg, CDialog)

CWaitDlg::CWaitDlg(CWnd* parent) : CDialog(IDD, parent) {}

// m_progress goes first (it is a member), destroying the bar's window; the
// dialog's own window goes with the base class.
CWaitDlg::~CWaitDlg() = default;

void CWaitDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_WAIT_PROGRESS, m_progress);
}
