#pragma once
// The localised data of one dialog. Here are the dialog's string id and its
// help number, which the context-help lookup reads; the captions, control
// texts, lists and the loader step come with the dialog table itself.
#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXRESMGR_API VXRMDialogData : public CObject {
 public:
  VXRMDialogData() = default;
  VXRMDialogData(const VXRMDialogData&) = default;
  VXRMDialogData& operator=(const VXRMDialogData&) = default;
  ~VXRMDialogData() override = default;

  CString& ResID() { return m_strResID; }
  const CString& ResID() const { return m_strResID; }
  LONG& HelpID() { return m_nHelpID; }
  LONG HelpID() const { return m_nHelpID; }

 private:
  CString m_strResID;
  LONG m_nHelpID = 0;
};
