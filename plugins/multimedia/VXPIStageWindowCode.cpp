#include "VXPIStageWindowCode.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "win32/MulDiv.h"

IMPLEMENT_DYNAMIC(VXPIStageWindowCode, VXPIStageWindow)

BEGIN_MESSAGE_MAP(VXPIStageWindowCode, VXPIStageWindowHost)
  ON_WM_CREATE()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

bool VXPIStageWindowCode::VXPICreate(const CString& windowName, DWORD style, CWnd* parent, UINT controlId) {
  return CreateTracked(u"VXPIStageWindowCode::VXPICreate", windowName, style, parent, controlId);
}

int VXPIStageWindowCode::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  CTZLogfileMethodTracker tracker(ViewerLog(), 10, u"VXPIStageWindowCode::OnCreate", __LINE__, RK_SOURCE_FILE);
  if (VXPIStageWindow::OnCreate(lpCreateStruct) == -1) return -1;
  m_Brush.CreateSolidBrush(GetBackgroundColor());
  m_Edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_READONLY | ES_MULTILINE,
                CRect(0, 0, 0, 0), this, kControlId);
  m_Edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  return 0;
}

void VXPIStageWindowCode::SetBackgroundColor(COLORREF color) {
  VXPIStageWindow::SetBackgroundColor(color);
  m_Brush.DeleteObject();
  m_Brush.CreateSolidBrush(color);
}

HBRUSH VXPIStageWindowCode::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (pWnd == &m_Edit) {
    pDC->SetTextColor(GetForegroundColor());
    pDC->SetBkColor(GetBackgroundColor());
    return static_cast<HBRUSH>(m_Brush.GetSafeHandle());
  }
  return VXPIStageWindow::OnCtlColor(pDC, pWnd, nCtlColor);
}

bool VXPIStageWindowCode::LoadFile(const CString& file, int) {
  CTZLogfileMethodTracker tracker(ViewerLog(), 10, u"VXPIStageWindowCode::LoadFile", __LINE__, RK_SOURCE_FILE);
  try {
    m_Edit.SetWindowText(u"");
    CString text;
    if (!CRKFile::ReadTextFile(file.GetString(), text, 0, false)) return false;
    m_Edit.SetWindowText(text.GetString());
    return true;
  } catch (...) {
    if (CTZLLogfile* log = ViewerLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

void VXPIStageWindowCode::UnloadFile() {
  CTZLogfileMethodTracker tracker(ViewerLog(), 10, u"VXPIStageWindowCode::UnloadFile", __LINE__, RK_SOURCE_FILE);
  if (m_Edit.GetSafeHwnd()) m_Edit.SetWindowText(u"");
  VXPIStageWindow::UnloadFile();
}

void VXPIStageWindowCode::SetCodeFont(bool fixedPitch) {
  if (!m_Edit.GetSafeHwnd()) return;
  HGDIOBJ font = GetStockObject(fixedPitch ? ANSI_FIXED_FONT : DEFAULT_GUI_FONT);
  m_Edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  TEXTMETRICW tm{};
  if (CDC* dc = m_Edit.GetDC()) {
    HGDIOBJ before = dc->SelectObject(font);
    dc->GetTextMetrics(&tm);
    if (before) dc->SelectObject(before);
    m_Edit.ReleaseDC(dc);
  }
  const int baseUnit = std::max(1, static_cast<int>(GetDialogBaseUnits() & 0xFFFF));
  m_Edit.SetTabStops(MulDiv(tm.tmAveCharWidth * 4, 4, baseUnit));
}
