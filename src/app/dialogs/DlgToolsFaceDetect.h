#pragma once
// CDlgToolsFaceDetect: the modal options dialog of the face detection,
// first slice: skip files that have faces already (the ignore option),
// remove their faces first (the remove option, which turns the ignore
// option off and disables it), and a tag text for the faces found. It
// opens with the choices of the last run and, on OK, keeps the new ones in
// the user's settings ("dialogs.facedetect.ignore", ".remove", ".tag", per
// user and machine).
//
// GUI thread only. Error rule: a missing stored choice gives its default;
// nothing throws; a template that cannot be made ends DoModal with -1.
#include "src/app/controls/RKDialogBase.h"

class CDlgToolsFaceDetect : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 191;
  static constexpr int kIDIgnore = 1211, kIDRemove = 1212, kIDTag = 1213;
  static constexpr const char16_t* kKeyIgnore = u"dialogs.facedetect.ignore";
  static constexpr const char16_t* kKeyRemove = u"dialogs.facedetect.remove";
  static constexpr const char16_t* kKeyTag = u"dialogs.facedetect.tag";

  explicit CDlgToolsFaceDetect(CWnd* pParent);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The choices: read from the settings as the dialog opens, then the user's.
  bool m_bIgnore = true;
  bool m_bRemove = false;
  CString m_strTag;

 private:
  void LoadChoices();
  void StoreChoices() const;
  // The ignore option follows the remove option.
  void UpdateIgnore();
};
