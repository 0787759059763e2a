#pragma once
// CDlgToolsFaceDetect: the modal options dialog of the face detection:
// skip files that have faces already (the ignore option), remove their
// faces first (the remove option, which turns the ignore option off and
// disables it), and the tag of the faces found, typed with completions
// from the person keywords of the thesaurus (the annotation tag dialog's
// suggestions, built each time the dialog opens). It opens with the
// choices of the last run and, on OK, keeps the new ones in the user's
// settings ("dialogs.facedetect.ignore", ".remove", ".tag").
//
// Escape while the completion list shows closes the list, not the dialog.
//
// GUI thread only. Error rule: a missing stored choice gives its default;
// no engine gives no completions; nothing throws; a template that cannot be
// made ends DoModal with -1.
#include "gui/VXAutoCompleteEdit.h"
#include "src/app/controls/RKDialogBase.h"

class CDlgToolsFaceDetect : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1333;
  static constexpr int kIDIgnore = 1380, kIDRemove = 1018, kIDInfo = 1204, kIDTag = 1263;
  static constexpr const char16_t* kKeyIgnore = u"dialogs.facedetect.ignore";
  static constexpr const char16_t* kKeyRemove = u"dialogs.facedetect.remove";
  static constexpr const char16_t* kKeyTag = u"dialogs.facedetect.tag";

  explicit CDlgToolsFaceDetect(CWnd* pParent);
  ~CDlgToolsFaceDetect() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The tag's edit, for its owner's tests.
  VXAutoCompleteEdit& TagEdit() { return m_wndTag; }

  // The choices: read from the settings as the dialog opens, then the user's.
  bool m_bIgnore = true;
  bool m_bRemove = false;
  CString m_strTag;

 private:
  void LoadChoices();
  void StoreChoices() const;
  // The ignore option follows the remove option.
  void UpdateIgnore();

  VXAutoCompleteEdit m_wndTag;
};
