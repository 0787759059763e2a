#pragma once
// CDlgAnnoSaveToGallery: the modal dialog that asks for the name under
// which an annotation object is kept as a user object of the gallery. OK
// needs a name; a name whose object file exists already asks whether to
// replace it (No keeps the dialog open on the name). A name with "\", "/",
// ":" or ".." is refused with a beep and the focus on the name: the object
// file must stay in the gallery's folder.
//
// GUI thread only. Error rule: nothing throws; a template that cannot be
// made ends DoModal with -1.
#include "src/app/controls/RKDialogBase.h"
#include "win32/WinString.h"

class CDlgAnnoSaveToGallery : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1274;
  static constexpr int kIDName = 1002;

  explicit CDlgAnnoSaveToGallery(CWnd* pParent);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // A name that could lead the object file out of the gallery's folder.
  static bool IsUnsafeName(const CString& strName);

  CString m_strName;

 protected:
  void OnUpdateOK(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()
};
