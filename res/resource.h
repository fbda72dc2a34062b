#pragma once
// Resource ids of setup.exe. Shared by the resource script and the code.

#define IDR_MANIFEST 1

#define IDD_INSTALLER 102
#define IDI_APP 128
#define IDB_BUTTON_FACE 129
#define IDB_BACKDROP 130
#define IDD_WAIT 131

#define IDC_INSTALL 1000
#define IDC_WAIT_PROGRESS 1001
#define IDC_WAIT_TEXT 1002
