#pragma once
// Shows an RTF file in a rich-edit control, streamed in from the file.
#include "VXPIStageWindowHost.h"
#include "ui/AfxCtrls.h"

class VXPIStageWindowRTF : public VXPIStageWindowHost {
  DECLARE_DYNAMIC(VXPIStageWindowRTF)

 public:
  bool VXPICreate(const CString& windowName, DWORD style, CWnd* parent, UINT controlId) override;
  // Empties the control, then streams the file in as RTF. False, as the
  // stream tells nothing of whether the file was RTF.
  bool LoadFile(const CString& file, int page) override;
  void UnloadFile() override;

  CRichEditCtrl& RichEditForTesting() { return m_RichEdit; }

 protected:
  CWnd& Control() override { return m_RichEdit; }
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  DECLARE_MESSAGE_MAP()

 private:
  // The clear message on the whole text: the control holds no selection
  // of its own, and a clear of nothing would leave the last file showing.
  void ClearAll();

  CRichEditCtrl m_RichEdit;
};
