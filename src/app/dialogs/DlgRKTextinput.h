#pragma once
// CDlgRKTextinput: the general text input dialog, first slice: a caption, a
// prompt above one edit line filled with the initial text, OK and Cancel.
// DoModal answers IDOK when the text was confirmed; GetText is the entered
// text then. The focus goes back to the window that had it before.
//
// GUI thread only. Error rule: nothing throws; a template that cannot be
// made ends DoModal with -1.
#include "src/app/controls/RKDialogBase.h"

class CDlgRKTextinput : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 2795;
  static constexpr int kIDPrompt = 1201, kIDText = 1202;

  // options: reserved for the dialog's later kinds (0 the plain line).
  CDlgRKTextinput(const CString& caption, const CString& prompt, const CString& text, DWORD options, CWnd* parent,
                  CWnd* owner);

  BOOL OnInitDialog() override;
  void OnOK() override;
  INT_PTR DoModal() override;

  const CString& GetText() const { return m_text; }
  DWORD GetOptions() const { return m_options; }
  CWnd* GetOwnerWnd() const { return m_owner; }

 private:
  CString m_caption;
  CString m_prompt;
  CString m_text;
  DWORD m_options;
  CWnd* m_owner;
};
