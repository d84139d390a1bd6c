// The open-file dialog behind browse: "program", "document" or any other kind.
#pragma once
#include "afx/afxstr.h"
#include "base/types.h"

// Resource ids of the dialog's title and file-type list.
#define IDS_BROWSE_TITLE 101
#define IDS_BROWSE_FILTER 103

// The chosen file's full path; empty on cancel or when no dialog can open.
CString BrowseForFile(LPCSTR kind);
