// The text-input dialog (see DlgRKTextinput.h).
#include "src/app/dialogs/DlgRKTextinput.h"

#include <utility>

#include "ui/AfxDialog.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

BEGIN_MESSAGE_MAP(CDlgRKTextinput, CRKDialogBase)
ON_EN_CHANGE(CDlgRKTextinput::kIDEdit, OnTextChanged)
ON_CBN_EDITCHANGE(CDlgRKTextinput::kIDDropDown, OnTextChanged)
END_MESSAGE_MAP()

CDlgRKTextinput::CDlgRKTextinput(const CString& strCaption, const CString& strPrompt, const CString& strText,
                                 int nMinLength, int nMaxLength, CWnd* pParent, CWnd* pCenterWnd)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_RKTEXTINPUT", pParent),
      m_strCaption(strCaption),
      m_strPrompt(strPrompt),
      m_strText(strText),
      m_nMinLength(nMinLength),
      m_nMaxLength(nMaxLength),
      m_pCenterWnd(pCenterWnd) {}

CDlgRKTextinput::CDlgRKTextinput(UINT nTemplateID, const CString& strResManagerID, const CString& strCaption,
                                 const CString& strPrompt, const CString& strText, int nMinLength, int nMaxLength,
                                 CWnd* pParent)
    : CRKDialogBase(nTemplateID, strResManagerID, pParent),
      m_strCaption(strCaption),
      m_strPrompt(strPrompt),
      m_strText(strText),
      m_nMinLength(nMinLength),
      m_nMaxLength(nMaxLength),
      m_pCenterWnd(nullptr) {}

CDlgRKTextinput::~CDlgRKTextinput() {
  for (CWnd* control :
       {static_cast<CWnd*>(&m_wndEdit), static_cast<CWnd*>(&m_wndDropDown), static_cast<CWnd*>(&m_wndInfo)})
    if (control->GetSafeHwnd()) control->DestroyWindow();
}

void CDlgRKTextinput::SetProposals(std::vector<CString> proposals, int nProposalIndex) {
  m_proposals = std::move(proposals);
  m_nProposalIndex = nProposalIndex;
  m_bUseDropDown = !m_proposals.empty();
}

bool CDlgRKTextinput::IsLengthAccepted(const CString& strText) const {
  const int n = strText.GetLength();
  return n >= m_nMinLength && (m_nMaxLength == 0 || n <= m_nMaxLength);
}

bool CDlgRKTextinput::ValidateText(const CString&) { return true; }

void CDlgRKTextinput::SetInfoText(const CString& strMarkup) { m_wndInfo.SetMarkup(strMarkup); }

BOOL CDlgRKTextinput::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  if (m_pCenterWnd && m_pCenterWnd->GetSafeHwnd()) CenterWindow(m_pCenterWnd);
  m_wndEdit.SubclassDlgItem(kIDEdit, this);
  m_wndDropDown.SubclassDlgItem(kIDDropDown, this);
  if (m_bPassword && m_wndEdit.GetSafeHwnd()) {
    m_wndEdit.ModifyStyle(0, ES_PASSWORD);
    m_wndEdit.SetPasswordChar(u'*');
  }
  // An empty caption keeps the translated one of the template.
  if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
  SetDlgItemTextW(kIDPrompt, m_strPrompt);
  CWnd* input = nullptr;
  if (m_bUseDropDown && m_wndDropDown.GetSafeHwnd()) {
    m_wndDropDown.EnableWindow(TRUE);
    m_wndDropDown.ShowWindow(SW_SHOW);
    for (const CString& proposal : m_proposals) m_wndDropDown.AddString(proposal);
    if (m_nProposalIndex >= 0 && m_nProposalIndex < m_wndDropDown.GetCount())
      m_wndDropDown.SetCurSel(m_nProposalIndex);
    else
      m_wndDropDown.SetWindowText(m_strText);
    m_wndDropDown.SetEditSel(0, -1);
    input = &m_wndDropDown;
  } else if (m_wndEdit.GetSafeHwnd()) {
    m_bUseDropDown = false;
    m_wndEdit.EnableWindow(TRUE);
    m_wndEdit.ShowWindow(SW_SHOW);
    m_wndEdit.SetWindowText(m_strText);
    m_wndEdit.SetSel(0, -1);
    m_wndEdit.SendMessage(EM_SCROLLCARET, 0, 0);
    input = &m_wndEdit;
  }
  UpdateOKState();
  // The info text lies over the dialog's own background.
  if (m_wndInfo.SubclassDlgItem(kIDInfo, this)) m_wndInfo.ModifyStyleEx(0, WS_EX_LAYERED);
  if (!m_strInitialInfo.IsEmpty()) SetInfoText(m_strInitialInfo);
  if (input) input->SetFocus();
  // The focus is set here.
  return FALSE;
}

CString CDlgRKTextinput::InputText() const {
  CString text;
  GetDlgItemTextW(GetInputID(), text);
  return text;
}

void CDlgRKTextinput::UpdateOKState() {
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(IsTextAccepted(InputText()) ? TRUE : FALSE);
}

// A choice from the list says nothing here: only typing changes the state.
void CDlgRKTextinput::OnTextChanged() { UpdateOKState(); }

void CDlgRKTextinput::DoDataExchange(CDataExchange* pDX) {
  CRKDialogBase::DoDataExchange(pDX);
  if (!pDX->m_bSaveAndValidate) return;
  if (m_bUseDropDown)
    pDX->PrepareCtrl(kIDDropDown);
  else
    pDX->PrepareEditCtrl(kIDEdit);
  const CString text = InputText();
  // The OK state is not the last word: a choice from the list, or a
  // command that did not come from the button, may bring a text outside
  // the lengths.
  const bool accepted = IsTextAccepted(text);
  if (!accepted) ::MessageBeep(MB_ICONWARNING);
  if (!accepted || !ValidateText(text)) {
    // The text stays as typed, selected to be mended.
    if (m_bUseDropDown) m_wndDropDown.SetEditSel(0, -1);
    pDX->Fail();
  }
  m_strText = text;
}

INT_PTR CDlgRKTextinput::DoModal() {
  const HWND focus = ::GetFocus();
  const INT_PTR result = CRKDialogBase::DoModal();
  // By handle: the window may have gone while the dialog was open.
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  return result;
}
