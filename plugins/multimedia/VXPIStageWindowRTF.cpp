/*
 * Shows an RTF file by streaming it into a rich-edit child control. OnCreate makes the control,
 * LoadFile empties it and has it pull the file through StageWindowRTFRead, and UnloadFile empties
 * it again. The open file lives on LoadFile's stack and reaches the callback as the stream's
 * cookie.
 */
#include "VXPIStageWindowRTF.h"

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"

IMPLEMENT_DYNAMIC(VXPIStageWindowRTF, VXPIStageWindow)

BEGIN_MESSAGE_MAP(VXPIStageWindowRTF, VXPIStageWindowHost)
  ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {

// The stream-in callback: the requested bytes from the file.
DWORD CALLBACK StageWindowRTFRead(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) {
  *pcb = 0;
  // No exception may cross the control's own code, so a failed read becomes a nonzero result,
  // which stops the stream.
  try {
    *pcb = static_cast<LONG>(reinterpret_cast<CRKFile*>(cookie)->Read(buffer, static_cast<UINT>(cb < 0 ? 0 : cb)));
    // At the end of the file this goes with a count of 0, which ends the stream.
    return 0;
  } catch (...) {
    return 1;
  }
}

}  // namespace

bool VXPIStageWindowRTF::VXPICreate(const CString& windowName, DWORD style, CWnd* parent, UINT controlId) {
  return CreateTracked(u"VXPIStageWindowRTF::VXPICreate", windowName, style, parent, controlId);
}

int VXPIStageWindowRTF::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  CTZLogfileMethodTracker tracker(ViewerLog(), 10, u"VXPIStageWindowRTF::OnCreate", __LINE__, RK_SOURCE_FILE);
  if (VXPIStageWindow::OnCreate(lpCreateStruct) == -1) return -1;
  m_RichEdit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE, CRect(0, 0, 0, 0), this,
                    kControlId);
  return 0;
}

void VXPIStageWindowRTF::ClearAll() {
  // Without a window there is no text to clear.
  if (!m_RichEdit.GetSafeHwnd()) return;
  m_RichEdit.SetSel(0, -1);
  m_RichEdit.SendMessage(WM_CLEAR);
}

bool VXPIStageWindowRTF::LoadFile(const CString& file, int) {
  CTZLogfileMethodTracker tracker(ViewerLog(), 10, u"VXPIStageWindowRTF::LoadFile", __LINE__, RK_SOURCE_FILE);
  try {
    // Cleared before the open, so a file that can't be opened leaves an empty control.
    ClearAll();
    CRKFile in;
    if (!in.Open(file.GetString(), true, 0)) return false;
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&in), 0, StageWindowRTFRead};
    m_RichEdit.StreamIn(SF_RTF, stream);
    in.Close();
  } catch (...) {
    ClearAll();
  }
  return false;
}

void VXPIStageWindowRTF::UnloadFile() {
  CTZLogfileMethodTracker tracker(ViewerLog(), 10, u"VXPIStageWindowRTF::UnloadFile", __LINE__, RK_SOURCE_FILE);
  ClearAll();
  VXPIStageWindow::UnloadFile();
}
