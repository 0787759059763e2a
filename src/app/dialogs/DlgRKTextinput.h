#pragma once
// CDlgRKTextinput: the program's prompt for one line of text (a name, a
// rename, an extension, a preset name, a password) under a prompt the
// caller gives. The caller supplies every text it shows and the lengths
// that enable OK; before DoModal it may switch on password mode, or give
// proposals, which are then offered in an editable drop-down (1017) in
// place of the plain edit (1008). OK keeps what was typed or chosen,
// Cancel leaves the text as it was; the window that had the focus gets it
// back, if it still exists, whatever the answer.
//
// Lengths count UTF-16 code units, as CString::GetLength counts them: a
// character beyond the BMP counts two.
//
// Subclasses check the text by overriding ValidateText; a refusal keeps
// the dialog open with the input focused and its text selected, as typed,
// and the subclass says why through SetInfoText (with a beep).
//
// GUI thread only. Error rule: a template that cannot be made ends DoModal
// with -1; nothing else fails.
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "src/app/markup/MarkupStatic.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CDlgRKTextinput : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 184;
  static constexpr int kIDPrompt = 1100, kIDEdit = 1008, kIDDropDown = 1017, kIDInfo = 1005;

  // maximum 0: no upper limit. The parent owns the dialog; a centre window
  // (or null: where the template puts it) has the dialog centred on it.
  CDlgRKTextinput(const CString& strCaption, const CString& strPrompt, const CString& strText, int nMinLength,
                  int nMaxLength, CWnd* pParent, CWnd* pCenterWnd = nullptr);
  ~CDlgRKTextinput() override;

  // ---- before DoModal
  void SetPasswordMode(bool bPassword) { m_bPassword = bPassword; }
  // The drop-down's items in this order and the one to select (below 0, or
  // beyond the list: the initial text stands in the field instead); the
  // drop-down is used exactly when there are proposals.
  void SetProposals(std::vector<CString> proposals, int nProposalIndex = -1);
  void SetUseDropDown(bool bUseDropDown) { m_bUseDropDown = bUseDropDown; }
  // Markup shown under the input from the start (a hint on what to type).
  void SetInitialInfoText(const CString& strMarkup) { m_strInitialInfo = strMarkup; }
  // ----

  BOOL OnInitDialog() override;
  // Gives the focus back to the window that had it before, when that
  // window still exists.
  INT_PTR DoModal() override;

  // The text after IDOK (the initial text before).
  const CString& GetText() const { return m_strText; }
  bool IsDropDownUsed() const { return m_bUseDropDown; }
  // The control the text is typed into: 1017 with the drop-down, else 1008.
  int GetInputID() const { return m_bUseDropDown ? kIDDropDown : kIDEdit; }
  // Whether a text of that length lets OK be pressed.
  bool IsLengthAccepted(const CString& strText) const;
  // Whether OK may be pressed with the text: the lengths here; a subclass
  // may ask more (a rename wants a changed text).
  virtual bool IsTextAccepted(const CString& strText) const { return IsLengthAccepted(strText); }

  // The subclass's check of the text OK would take; false keeps the dialog
  // open. The default accepts every text.
  virtual bool ValidateText(const CString& strText);
  // Shows the markup (plain text is wrapped) under the input; empty clears it.
  virtual void SetInfoText(const CString& strMarkup);

 protected:
  // A subclass's own template and resource dialog id, holding the prompt,
  // the edit, the drop-down and the info line under the ids above.
  CDlgRKTextinput(UINT nTemplateID, const CString& strResManagerID, const CString& strCaption,
                  const CString& strPrompt, const CString& strText, int nMinLength, int nMaxLength, CWnd* pParent);
  void DoDataExchange(CDataExchange* pDX) override;
  void OnTextChanged();
  DECLARE_MESSAGE_MAP()

 private:
  CString InputText() const;
  void UpdateOKState();

  const CString m_strCaption;
  const CString m_strPrompt;
  CString m_strText;
  const int m_nMinLength;
  const int m_nMaxLength;
  CWnd* const m_pCenterWnd;
  bool m_bPassword = false;
  bool m_bUseDropDown = false;
  std::vector<CString> m_proposals;
  int m_nProposalIndex = -1;
  CString m_strInitialInfo;
  CEdit m_wndEdit;
  CComboBox m_wndDropDown;
  CMarkupStatic m_wndInfo;
};
