#pragma once
// CDlgRKTextinput: the modal dialog that asks for one line of text (a name,
// a title) under a prompt, in an editable combo box whose list offers the
// choices the caller gives (existing names; none: a plain line). It opens
// with the initial text selected; OK keeps what was typed or chosen,
// Cancel leaves the text as it was. The window that had the focus gets it
// back, whatever the answer.
//
// GUI thread only. Error rule: a template that cannot be made ends DoModal
// with -1; nothing else fails.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CDlgRKTextinput : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 2966;
  static constexpr int kIDPrompt = 29661, kIDText = 29662;

  CDlgRKTextinput(const CString& strCaption, const CString& strPrompt, const CString& strText,
                  std::vector<CString> choices, CWnd* pParent);
  // options: reserved for the dialog's later kinds (0 the plain line); the
  // owner is the window the dialog is shown for (or null).
  CDlgRKTextinput(const CString& strCaption, const CString& strPrompt, const CString& strText, DWORD dwOptions,
                  CWnd* pParent, CWnd* pOwner);
  ~CDlgRKTextinput() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  INT_PTR DoModal() override;
  const CString& GetText() const { return m_strText; }
  DWORD GetOptions() const { return m_dwOptions; }
  CWnd* GetOwnerWnd() const { return m_pOwner; }

 private:
  const CString m_strCaption;
  const CString m_strPrompt;
  CString m_strText;
  const std::vector<CString> m_choices;
  const DWORD m_dwOptions = 0;
  CWnd* const m_pOwner = nullptr;
  CComboBox m_wndText;
};
