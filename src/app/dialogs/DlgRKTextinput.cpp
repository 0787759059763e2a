// The text-input dialog (see DlgRKTextinput.h).
#include "src/app/dialogs/DlgRKTextinput.h"

#include <utility>

#include "ui/WinUser.h"

CDlgRKTextinput::CDlgRKTextinput(const CString& strCaption, const CString& strPrompt, const CString& strText,
                                 std::vector<CString> choices, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_RKTEXTINPUT", pParent),
      m_strCaption(strCaption),
      m_strPrompt(strPrompt),
      m_strText(strText),
      m_choices(std::move(choices)) {}

CDlgRKTextinput::CDlgRKTextinput(const CString& strCaption, const CString& strPrompt, const CString& strText,
                                 DWORD dwOptions, CWnd* pParent, CWnd* pOwner)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_RKTEXTINPUT", pParent),
      m_strCaption(strCaption),
      m_strPrompt(strPrompt),
      m_strText(strText),
      m_dwOptions(dwOptions),
      m_pOwner(pOwner) {}

CDlgRKTextinput::~CDlgRKTextinput() {
  if (m_wndText.GetSafeHwnd()) m_wndText.DestroyWindow();
}

BOOL CDlgRKTextinput::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
  SetDlgItemTextW(kIDPrompt, m_strPrompt);
  if (m_wndText.SubclassDlgItem(kIDText, this)) {
    for (const CString& choice : m_choices) m_wndText.AddString(choice);
    m_wndText.SetWindowText(m_strText);
    m_wndText.SetEditSel(0, -1);
    m_wndText.SetFocus();
  }
  // The focus is set here.
  return FALSE;
}

void CDlgRKTextinput::OnOK() {
  GetDlgItemTextW(kIDText, m_strText);
  CRKDialogBase::OnOK();
}

INT_PTR CDlgRKTextinput::DoModal() {
  const HWND focus = ::GetFocus();
  const INT_PTR result = CRKDialogBase::DoModal();
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  return result;
}
