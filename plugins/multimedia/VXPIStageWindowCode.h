#pragma once
// Shows a text file in a read-only, multi-line edit control: source code in
// the fixed-pitch font, other text in the GUI font, with tab stops of four
// average characters. The edit's colours are the viewer's foreground and
// background colours.
#include "VXPIStageWindowHost.h"
#include "gdi/AfxGdi.h"
#include "ui/AfxCtrls.h"

class VXPIStageWindowCode : public VXPIStageWindowHost {
  DECLARE_DYNAMIC(VXPIStageWindowCode)

 public:
  bool VXPICreate(const CString& windowName, DWORD style, CWnd* parent, UINT controlId) override;
  void SetBackgroundColor(COLORREF color) override;
  // Reads the whole file as text (its byte-order mark decides the
  // encoding, else the ANSI code page); false, and empty, when it cannot.
  bool LoadFile(const CString& file, int page) override;
  void UnloadFile() override;
  // The stock fixed-pitch font (else the GUI font) and one tab stop of four
  // average characters of it; only once the edit control exists.
  void SetCodeFont(bool fixedPitch);

  CEdit& EditForTesting() { return m_Edit; }
  HBRUSH BackgroundBrushForTesting() const { return static_cast<HBRUSH>(m_Brush.GetSafeHandle()); }

 protected:
  CWnd& Control() override { return m_Edit; }
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  CEdit m_Edit;
  CBrush m_Brush;
};
