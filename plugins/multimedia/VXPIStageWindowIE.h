#pragma once
// Shows a file (an HTML page, say) in the web-browser control; "about:blank"
// when no file is loaded.
#include "VXPIStageWindowHost.h"
#include "ui/AfxCtrls.h"

class VXPIStageWindowIE : public VXPIStageWindowHost {
  DECLARE_DYNAMIC(VXPIStageWindowIE)

 public:
  bool VXPICreate(const CString& windowName, DWORD style, CWnd* parent, UINT controlId) override;
  // Goes to "about:blank", then to the file. False, as the control says
  // nothing of the navigation's outcome.
  bool LoadFile(const CString& file, int page) override;
  void UnloadFile() override;

  CWebBrowser2& BrowserForTesting() { return m_Browser; }

 protected:
  CWnd& Control() override { return m_Browser; }
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  DECLARE_MESSAGE_MAP()

 private:
  void Navigate(const CString& address);
  // Logs an MFC exception and swallows any other.
  void NavigateBlank();

  CWebBrowser2 m_Browser;
};
