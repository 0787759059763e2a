#include "VXPIStageWindowIE.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"

IMPLEMENT_DYNAMIC(VXPIStageWindowIE, VXPIStageWindow)

BEGIN_MESSAGE_MAP(VXPIStageWindowIE, VXPIStageWindowHost)
  ON_WM_CREATE()
END_MESSAGE_MAP()

bool VXPIStageWindowIE::VXPICreate(const CString& windowName, DWORD style, CWnd* parent, UINT controlId) {
  return CreateTracked(u"VXPIStageWindowIE::VXPICreate", windowName, style, parent, controlId);
}

int VXPIStageWindowIE::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  CTZLogfileMethodTracker tracker(ViewerLog(), 10, u"VXPIStageWindowIE::OnCreate", __LINE__, RK_SOURCE_FILE);
  if (VXPIStageWindow::OnCreate(lpCreateStruct) == -1) return -1;
  m_Browser.Create(u"", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, kControlId);
  return 0;
}

void VXPIStageWindowIE::Navigate(const CString& address) {
  VARIANT url(address), empty;
  m_Browser.Navigate2(&url, &empty, &empty, &empty, &empty);
}

void VXPIStageWindowIE::NavigateBlank() {
  try {
    Navigate(CString(u"about:blank"));
  } catch (const CException&) {
    if (CTZLLogfile* log = ViewerLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  } catch (...) {
  }
}

bool VXPIStageWindowIE::LoadFile(const CString& file, int) {
  CTZLogfileMethodTracker tracker(ViewerLog(), 10, u"VXPIStageWindowIE::LoadFile", __LINE__, RK_SOURCE_FILE);
  try {
    NavigateBlank();
    Navigate(file);
  } catch (const CException&) {
    if (CTZLLogfile* log = ViewerLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    NavigateBlank();
  } catch (...) {
    NavigateBlank();
  }
  return false;
}

void VXPIStageWindowIE::UnloadFile() {
  CTZLogfileMethodTracker tracker(ViewerLog(), 10, u"VXPIStageWindowIE::UnloadFile", __LINE__, RK_SOURCE_FILE);
  NavigateBlank();
  VXPIStageWindow::UnloadFile();
}
