#pragma once
// CDlgLosslessRotate: the modal dialog of the lossless JPEG rotation, first
// slice. It offers the turns of the image layer (the item data of its list
// is the VXPIP::ERotateType), whether the EXIF orientation is used and
// whether it is reset; it opens with the choices of the last run and, on
// OK, keeps the new ones in the user's settings ("dialogs.lolerotate.mode",
// ".useexif", ".reset", per user and machine).
//
// GUI thread only. Error rule: a missing or unknown stored choice gives its
// default; nothing throws; a template that cannot be made ends DoModal with -1.
#include "src/app/controls/RKDialogBase.h"

class CDlgLosslessRotate : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 190;
  static constexpr int kIDMode = 1201, kIDUseExif = 1202, kIDReset = 1203;
  static constexpr const char16_t* kKeyMode = u"dialogs.lolerotate.mode";
  static constexpr const char16_t* kKeyUseExif = u"dialogs.lolerotate.useexif";
  static constexpr const char16_t* kKeyReset = u"dialogs.lolerotate.reset";

  explicit CDlgLosslessRotate(CWnd* pParent);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The choices: read from the settings as the dialog opens, then the user's.
  int m_nOperation = 1;
  bool m_bUseExif = false;
  bool m_bResetExif = false;

 private:
  void LoadChoices();
  void StoreChoices() const;
};
