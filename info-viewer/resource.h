// Resource ids of Probelet.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_PROBELET_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_LIST_SYSTEM 1001
#define IDC_LIST_BIOS 1002
#define IDC_LIST_MISC 1003
#define IDC_REFRESH 1005

// The About item of the system menu (system command numbers keep their low
// four bits clear).
#define IDM_ABOUTBOX 0x0010
