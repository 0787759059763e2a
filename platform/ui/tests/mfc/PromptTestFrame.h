#pragma once
// A frame whose prompts the tests can tell apart: "Prompt <id>" for each
// command and "Ready" as the idle text.
#include "ui/AfxRes.h"
#include "ui/AfxWin.h"

class PromptTestFrame : public CFrameWnd {
 public:
  void GetMessageString(UINT nID, CString& rMessage) const override {
    if (nID == AFX_IDS_IDLEMESSAGE)
      rMessage = u"Ready";
    else
      rMessage.Format(u"Prompt %u", nID);
  }
};
