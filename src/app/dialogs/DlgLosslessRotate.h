#pragma once
// CDlgLosslessRotate: how the selected JPEG files are turned without loss.
// The operation list comes from the dialog's list data "IDC_COMBO_MODE",
// each entry's item data an image-layer rotation (VXPIP::ERotateType);
// beside it whether the EXIF orientation is used and whether it is reset.
// It opens with the choices of the last run ("dialogs.lolerotate.useexif",
// ".mode", ".reset", per user and machine) and on OK stores the new ones and
// sets the public results from them; the caller hands those on after IDOK.
//
// GUI thread only. Error rule: a missing setting gives its default, a stored
// mode the list lacks leaves its first entry chosen, and a list the resource
// file does not fill keeps the stored mode; nothing throws; a
// template that cannot be made ends DoModal with -1.
#include "src/app/controls/RKDialogBase.h"
#include "src/app/markup/MarkupStatic.h"

class CDlgLosslessRotate : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 192;
  static constexpr int kIDInfo = 1204, kIDUseExif = 1057, kIDMode = 1129, kIDReset = 1058;
  static constexpr LONG kInfoImage = 115;
  static constexpr int kDefaultMode = 4;
  static constexpr const char16_t* kModeList = u"IDC_COMBO_MODE";
  static constexpr const char16_t* kKeyMode = u"dialogs.lolerotate.mode";
  static constexpr const char16_t* kKeyUseExif = u"dialogs.lolerotate.useexif";
  static constexpr const char16_t* kKeyReset = u"dialogs.lolerotate.reset";

  explicit CDlgLosslessRotate(CWnd* pParent);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // After IDOK: what the user chose (the defaults until then).
  bool m_bUseExif = true;
  bool m_bResetExif = true;
  int m_nMode = kDefaultMode;

 private:
  void BuildInfo();

  CMarkupStatic m_info;
  int m_nShownMode = kDefaultMode;
};
