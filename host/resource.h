// Resource ids of Brisklet, shared by brisklet.rc and the code.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_VESKCFG_DIALOG 102
#define IDC_BROWSER 1000

#define IDP_OLE_INIT_FAILED 100
#define IDS_CAPTION 101
#define IDS_NEED_BROWSER 102
#define IDS_FILE_FILTER 103
