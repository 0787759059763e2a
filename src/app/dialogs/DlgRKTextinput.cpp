// The text input dialog (see DlgRKTextinput.h).
#include "src/app/dialogs/DlgRKTextinput.h"

#include "ui/AfxCtrls.h"
#include "ui/WinUser.h"

CDlgRKTextinput::CDlgRKTextinput(const CString& caption, const CString& prompt, const CString& text, DWORD options,
                                 CWnd* parent, CWnd* owner)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_TEXTINPUT", parent),
      m_caption(caption),
      m_prompt(prompt),
      m_text(text),
      m_options(options),
      m_owner(owner) {}

BOOL CDlgRKTextinput::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  if (!m_caption.IsEmpty()) SetWindowText(m_caption);
  SetDlgItemTextW(kIDPrompt, m_prompt);
  SetDlgItemTextW(kIDText, m_text);
  if (CWnd* edit = GetDlgItem(kIDText)) {
    edit->SendMessage(EM_SETSEL, 0, -1);
    edit->SetFocus();
    return FALSE;
  }
  return TRUE;
}

void CDlgRKTextinput::OnOK() {
  GetDlgItemTextW(kIDText, m_text);
  CRKDialogBase::OnOK();
}

// The window that had the focus gets it back, whatever the answer.
INT_PTR CDlgRKTextinput::DoModal() {
  const HWND focus = ::GetFocus();
  const INT_PTR result = CRKDialogBase::DoModal();
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  return result;
}
