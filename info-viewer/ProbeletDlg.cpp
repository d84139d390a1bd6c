#include "ProbeletDlg.h"

#include "ProbeletAboutDlg.h"
#include "smbq32.h"
#include "text/wsprintf.h"

CProbeletDlg::CProbeletDlg(CWnd* pParent) : CDialog(static_cast<UINT>(IDD), pParent) {
  m_hIcon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

CProbeletDlg::~CProbeletDlg() = default;

void CProbeletDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LIST_SYSTEM, m_SystemInfo);
  DDX_Control(pDX, IDC_LIST_MISC, m_MiscInfo);
  DDX_Control(pDX, IDC_LIST_BIOS, m_BiosInfo);
}

BEGIN_MESSAGE_MAP(CProbeletDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_REFRESH, &CProbeletDlg::OnRefresh)
END_MESSAGE_MAP()

BOOL CProbeletDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  CMenu* pSysMenu = GetSystemMenu(FALSE);
  if (pSysMenu != nullptr) {
    CString strAboutMenu;
    strAboutMenu.LoadString(IDS_ABOUTBOX);
    if (!strAboutMenu.IsEmpty()) {
      pSysMenu->AppendMenu(MF_SEPARATOR);
      pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
    }
  }

  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);

  CListCtrl* lists[] = {&m_SystemInfo, &m_BiosInfo, &m_MiscInfo};
  for (CListCtrl* list : lists) {
    list->InsertColumn(0, "Item", LVCFMT_LEFT, 100);
    list->InsertColumn(1, "Value", LVCFMT_LEFT, 150, 1);
  }

  OnRefresh();
  return TRUE;
}

void CProbeletDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CProbeletAboutDlg dlgAbout;
    dlgAbout.DoModal();
  } else {
    CDialog::OnSysCommand(nID, lParam);
  }
}

void CProbeletDlg::OnPaint() {
  if (IsIconic()) {
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    int cxIcon = GetSystemMetrics(SM_CXICON);
    int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    int x = (rect.right - rect.left - cxIcon + 1) / 2;
    int y = (rect.bottom - rect.top - cyIcon + 1) / 2;

    dc.DrawIcon(x, y, m_hIcon);
  } else {
    CDialog::OnPaint();
  }
}

HCURSOR CProbeletDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CProbeletDlg::OnRefresh() {
  char buffer[128];
  int major, minor;

  DMIInit();

  m_SystemInfo.DeleteAllItems();
  m_BiosInfo.DeleteAllItems();
  m_MiscInfo.DeleteAllItems();

  DMIGetBIOSVendor(buffer, 128);
  m_BiosInfo.InsertItem(0, "Vendor");
  m_BiosInfo.SetItemText(0, 1, buffer);

  DMIGetBIOSVersion(buffer, 128);
  m_BiosInfo.InsertItem(1, "Version");
  m_BiosInfo.SetItemText(1, 1, buffer);

  DMIGetBIOSRelDate(buffer, 128);
  m_BiosInfo.InsertItem(2, "Release date");
  m_BiosInfo.SetItemText(2, 1, buffer);

  DMIGetDLLVersion(&major, &minor);
  wsprintfA(buffer, "%d.%d", major, minor);
  m_MiscInfo.InsertItem(0, "DMI DLL Version");
  m_MiscInfo.SetItemText(0, 1, buffer);

  m_MiscInfo.InsertItem(1, "Is it a Ketrel?");
  m_MiscInfo.SetItemText(1, 1, DMIIsKetrelMachine() ? "Yes" : "No");

  DMIGetBsBrdProductName(buffer, 128);
  m_SystemInfo.InsertItem(0, "Base board product name");
  m_SystemInfo.SetItemText(0, 1, buffer);

  DMIGetSysSerialNum(buffer, 128);
  m_SystemInfo.InsertItem(1, "Serial number");
  m_SystemInfo.SetItemText(1, 1, buffer);

  DMIFree();
}
