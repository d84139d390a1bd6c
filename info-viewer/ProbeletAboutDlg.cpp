#include "ProbeletAboutDlg.h"

CProbeletAboutDlg::CProbeletAboutDlg() : CDialog(static_cast<UINT>(IDD)) {}

void CProbeletAboutDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BEGIN_MESSAGE_MAP(CProbeletAboutDlg, CDialog)
END_MESSAGE_MAP()
