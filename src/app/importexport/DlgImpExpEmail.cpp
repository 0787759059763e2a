// The e-mail option dialog (see DlgImpExpEmail.h).
#include "src/app/importexport/DlgImpExpEmail.h"

#include <memory>

#include "base/VXFileSystem.h"
#include "base/VXNLS.h"
#include "base/VXStringHelper.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgVarSel.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/importexport/DlgEmailAccounts.h"
#include "src/app/importexport/DlgImpExpPresetManager.h"
#include "src/app/importexport/RKIEImageExport.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxWin.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// The controls of a mail's composition: shown only for an account of the
// user's own (the default account composes in the user's mail program).
constexpr int kEmailCompositionIds[] = {1002, 1003, 1004, 1350, 1351, 1085, 1352, 1057, 1354, 1357, 1358, 1359, 1360,
                                        1361};
constexpr DWORD_PTR kEmailDefaultAccountData = static_cast<DWORD_PTR>(-1);

// The folder of a chosen file, in folder form; nothing for no file.
CString EmailDialogFolderOf(const CString& path) {
  return path.IsEmpty() ? CString() : VXFileSystem::GetPathFromFileName(path);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgImpExpEmail, CRKDialogBase)
ON_CBN_SELCHANGE(CDlgImpExpEmail::kIDPreset, OnPresetChanged)
ON_CBN_SELCHANGE(CDlgImpExpEmail::kIDAccount, OnAccountChanged)
ON_BN_CLICKED(CDlgImpExpEmail::kIDPresetManager, OnPresetManager)
ON_BN_CLICKED(CDlgImpExpEmail::kIDAccounts, OnAccounts)
ON_BN_CLICKED(CDlgImpExpEmail::kIDVariables, OnVariables)
ON_EN_CHANGE(CDlgImpExpEmail::kIDTo, OnTextChanged)
ON_EN_CHANGE(CDlgImpExpEmail::kIDCc, OnTextChanged)
ON_EN_CHANGE(CDlgImpExpEmail::kIDBcc, OnTextChanged)
ON_EN_CHANGE(CDlgImpExpEmail::kIDSubject, OnTextChanged)
ON_WM_TIMER()
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

CDlgImpExpEmail::CDlgImpExpEmail(CRKIEManager& manager, const std::vector<UINT>& fileIds,
                                 const CRKImportExport::SScope& scope, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_IMPEXP_EMAIL_BASE", pParent),
      m_manager(manager),
      m_fileIds(fileIds),
      m_scope(scope) {
  m_strPlacementKey = u"dlg.impexp.email";
  m_bStorePlacement = true;
  m_bUpdateDialogControls = true;
}

CDlgImpExpEmail::~CDlgImpExpEmail() {
  CRKIEManager::DeletePresets(m_presets);
  CRKIEManager::DeletePresets(m_imagePresets);
}

CString CDlgImpExpEmail::DialogText(const char16_t* key) const {
  CString text;
  GetResData().GetTextData(key, text);
  return text;
}

CString CDlgImpExpEmail::ItemText(int id) {
  CString text;
  GetDlgItemTextW(id, text);
  return text;
}

CString CDlgImpExpEmail::JoinAddresses(const std::vector<CString>& addresses) {
  const CString separator = VXNLS::Instance().Formatter().DefListSep();
  CString text;
  for (const CString& address : addresses) {
    if (!text.IsEmpty()) text += separator + u" ";
    text += address;
  }
  return text;
}

std::vector<CString> CDlgImpExpEmail::SplitAddresses(const CString& text) {
  std::vector<CString> parts, addresses;
  VXStringHelper::Tokenize(text, parts, VXNLS::Instance().Formatter().DefListSep(), u'"', false, false);
  for (CString part : parts) {
    part.Trim();
    if (!part.IsEmpty()) addresses.push_back(part);
  }
  return addresses;
}

BOOL CDlgImpExpEmail::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  SetUpControls();
  FillImagePresets(CString());
  FillAccounts(CString());
  FillPresets(VXSettingsStore::Instance()->GetStringUM(kLastPresetKey, u""));
  LoadWindowPlacement();
  ShowForAccount();
  return TRUE;
}

void CDlgImpExpEmail::SetUpControls() {
  m_wndPreset.SubclassDlgItem(kIDPreset, this);
  m_wndAccount.SubclassDlgItem(kIDAccount, this);
  m_wndImagePreset.SubclassDlgItem(kIDImagePreset, this);
  if (m_wndMapiNote.SubclassDlgItem(kIDMapiNote, this)) {
    CString note;
    m_wndMapiNote.GetWindowText(note);
    m_wndMapiNote.SetMarkup(note);
  }
  if (m_wndStationery.SubclassDlgItem(kIDStationery, this)) {
    m_wndStationery.CreateBrowseButton(BES_XTP_CHOOSEFILE);
    VXRMDialogData::SControlItem cue;
    if (GetResData().GetControlData(u"#l_filename", cue)) m_wndStationery.SetCueBanner(cue.strText.GetString());
    m_wndStationery.SetDlgFilter(DialogText(u"mask").GetString());
    m_wndStationery.SetDlgDefExt(DialogText(u"defext").GetString());
    CString folder = VXSettingsStore::Instance()->GetStringUM(kLastFolderKey, u"");
    if (folder.IsEmpty())
      if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) folder = app->GetPresetsFolder();
    m_wndStationery.SetDlgInitialDir(folder.GetString());
  }
  const CString subjectHint = DialogText(u"edit_hint_subject");
  SendDlgItemMessageW(kIDSubject, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(subjectHint.GetString()));
  SetResize(kIDMapiNote, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(kIDBody, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  for (const int id : {kIDTo, kIDCc, kIDBcc, kIDSubject}) SetResize(id, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPRIGHT);
  SetResize(kIDVariables, XTP_ANCHOR_TOPRIGHT, XTP_ANCHOR_TOPRIGHT);
  for (const int id : {kIDStationery, 1354, kIDHTML, kIDZip, kIDImagePreset, 1355, kIDNoImagePresets})
    SetResize(id, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  for (const int id : {IDOK, IDCANCEL}) SetResize(id, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
}

// ---- the lists

void CDlgImpExpEmail::FillImagePresets(const CString& wanted) {
  CRKIEManager::DeletePresets(m_imagePresets);
  m_manager.GetPresets(CRKIEImageExport::kModuleId, m_imagePresets);
  m_wndImagePreset.ResetContent();
  m_wndImagePreset.AddString(u"");
  const bool none = m_imagePresets.size() <= 1;
  m_wndImagePreset.EnableWindow(none ? FALSE : TRUE);
  m_wndImagePreset.ShowWindow(none ? SW_HIDE : SW_SHOW);
  if (CWnd* note = GetDlgItem(kIDNoImagePresets)) {
    note->ShowWindow(none ? SW_SHOW : SW_HIDE);
    note->EnableWindow(none ? TRUE : FALSE);
  }
  int selected = 0;
  for (SPreset* preset : m_imagePresets) {
    if (preset->strName.IsEmpty()) continue;
    const int entry = m_wndImagePreset.AddString(preset->strName.GetString());
    m_wndImagePreset.SetItemDataPtr(entry, preset);
    if (preset->strName == wanted) selected = entry;
  }
  m_wndImagePreset.SetCurSel(selected);
}

void CDlgImpExpEmail::FillAccounts(const CString& wanted) {
  // A damaged list is logged there; the accounts read before it are offered.
  CDlgEmailAccounts::ReadStoredAccounts(m_accounts);
  m_wndAccount.ResetContent();
  m_wndAccount.SetItemData(m_wndAccount.AddString(DialogText(u"default_account").GetString()),
                           kEmailDefaultAccountData);
  int selected = 0;
  for (size_t i = 0; i < m_accounts.size(); ++i) {
    const int entry = m_wndAccount.AddString(m_accounts[i].m_sName.GetString());
    m_wndAccount.SetItemData(entry, i);
    if (m_accounts[i].m_sName == wanted) selected = entry;
  }
  m_wndAccount.SetCurSel(selected);
  if (m_accounts.empty() && !m_bAccountsFilled) ::SetTimer(m_hWnd, kAccountInfoTimer, kAccountInfoDelay, nullptr);
  m_bAccountsFilled = true;
}

void CDlgImpExpEmail::FillPresets(const CString& wanted) {
  m_pCurrent = nullptr;
  m_wndPreset.ResetContent();
  CRKIEManager::DeletePresets(m_presets);
  m_manager.GetPresets(CRKIEEMail::kModuleId, m_presets);
  int selected = 0;
  for (SPreset* preset : m_presets) {
    const CString text = preset->strName.IsEmpty() ? DialogText(u"default_preset") : preset->strName;
    const int entry = m_wndPreset.AddString(text.GetString());
    m_wndPreset.SetItemDataPtr(entry, preset);
    if (preset->strName == wanted) selected = entry;
  }
  if (m_wndPreset.GetCount() == 0) return;
  m_wndPreset.SetCurSel(selected);
  m_pCurrent = dynamic_cast<SMyPreset*>(static_cast<SPreset*>(m_wndPreset.GetItemDataPtr(selected)));
  if (m_pCurrent) ShowPreset(*m_pCurrent);
}

// ---- a preset in the controls

void CDlgImpExpEmail::ShowPreset(const SMyPreset& preset) {
  const int account = preset.AccountName.IsEmpty() ? -1 : m_wndAccount.FindStringExact(0, preset.AccountName);
  m_wndAccount.SetCurSel(account > 0 ? account : 0);
  CheckDlgButton(kIDHTML, (preset.Mail.m_dwFlags & VXEmail::SMail::eHTML) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIDZip, (preset.Mail.m_dwFlags & VXEmail::SMail::eZIP) ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(kIDTo, JoinAddresses(preset.Mail.m_To).GetString());
  SetDlgItemTextW(kIDCc, JoinAddresses(preset.Mail.m_CC).GetString());
  SetDlgItemTextW(kIDBcc, JoinAddresses(preset.Mail.m_BCC).GetString());
  SetDlgItemTextW(kIDSubject, preset.Mail.m_sSubject.GetString());
  SetDlgItemTextW(kIDBody, preset.Mail.m_sBody.GetString());
  SetDlgItemTextW(kIDStationery, preset.Mail.m_sBodyFile.GetString());
  const int image = preset.BatchPreset.IsEmpty() ? -1 : m_wndImagePreset.FindStringExact(0, preset.BatchPreset);
  m_wndImagePreset.SetCurSel(image > 0 ? image : 0);
  ShowForAccount();
}

void CDlgImpExpEmail::ReadControls(SMyPreset& preset) {
  const int account = m_wndAccount.GetCurSel();
  preset.AccountName.Empty();
  if (account > 0) m_wndAccount.GetLBText(account, preset.AccountName);
  preset.Mail.m_dwFlags = (IsDlgButtonChecked(kIDHTML) == BST_CHECKED ? DWORD{VXEmail::SMail::eHTML} : DWORD{0}) |
                          (IsDlgButtonChecked(kIDZip) == BST_CHECKED ? DWORD{VXEmail::SMail::eZIP} : DWORD{0});
  preset.Mail.m_To = SplitAddresses(ItemText(kIDTo));
  preset.Mail.m_CC = SplitAddresses(ItemText(kIDCc));
  preset.Mail.m_BCC = SplitAddresses(ItemText(kIDBcc));
  preset.Mail.m_sSubject = ItemText(kIDSubject);
  preset.Mail.m_sBody = ItemText(kIDBody);
  preset.Mail.m_sBodyFile = ItemText(kIDStationery);
  const int image = m_wndImagePreset.GetCurSel();
  preset.BatchPreset.Empty();
  if (image > 0) m_wndImagePreset.GetLBText(image, preset.BatchPreset);
}

void CDlgImpExpEmail::SavePrompt() {
  if (!m_pCurrent || m_pCurrent->strName.IsEmpty()) return;
  std::unique_ptr<SPreset> clone(m_pCurrent->Clone());
  auto& shown = static_cast<SMyPreset&>(*clone);
  ReadControls(shown);
  if (shown.SameSettings(*m_pCurrent)) return;
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", m_pCurrent->strName);
  const int answer = CRKResManager::Instance()->ShowTaskDialog(
      u"VXR_MSG_IMPEXP_PROMPTPRESETSAVE", this, CRKResManager::kButtonYes | CRKResManager::kButtonNo, &params);
  if (answer != IDYES) return;
  ReadControls(*m_pCurrent);
  m_manager.SavePreset(*m_pCurrent);
}

// ---- the account and what it shows

bool CDlgImpExpEmail::IsDefaultAccount() { return m_wndAccount.GetCurSel() <= 0; }

void CDlgImpExpEmail::ShowForAccount() {
  const bool own = !IsDefaultAccount();
  for (const int id : kEmailCompositionIds) {
    CWnd* control = GetDlgItem(id);
    if (!control) continue;
    control->EnableWindow(own ? TRUE : FALSE);
    control->ShowWindow(own ? SW_SHOW : SW_HIDE);
  }
  if (CWnd* browse = m_wndStationery.GetSafeHwnd() ? m_wndStationery.GetBrowseButton() : nullptr)
    browse->ShowWindow(own ? SW_SHOW : SW_HIDE);
  if (CWnd* note = GetDlgItem(kIDMapiNote)) note->ShowWindow(own ? SW_HIDE : SW_SHOW);
  UpdateDialogControls(this, FALSE);
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CDlgImpExpEmail::OnUpdateOK(CCmdUI* pCmdUI) {
  const bool recipient = !ItemText(kIDTo).IsEmpty() || !ItemText(kIDCc).IsEmpty() || !ItemText(kIDBcc).IsEmpty();
  pCmdUI->Enable(IsDefaultAccount() || (recipient && !ItemText(kIDSubject).IsEmpty()));
}

void CDlgImpExpEmail::OnTextChanged() { UpdateDialogControls(this, FALSE); }

// ---- the commands

void CDlgImpExpEmail::OnPresetChanged() {
  SavePrompt();
  const int selected = m_wndPreset.GetCurSel();
  m_pCurrent = selected < 0 ? nullptr
                            : dynamic_cast<SMyPreset*>(static_cast<SPreset*>(m_wndPreset.GetItemDataPtr(selected)));
  if (m_pCurrent) ShowPreset(*m_pCurrent);
}

void CDlgImpExpEmail::OnAccountChanged() { ShowForAccount(); }

void CDlgImpExpEmail::OnPresetManager() {
  if (!m_pCurrent) return;
  SavePrompt();
  CDlgImpExpPresetManager manager(m_manager, CRKIEEMail::kModuleId, m_pCurrent, this);
  if (manager.DoModal() != IDOK) return;
  const CString name = m_pCurrent->strName;
  m_pCurrent = nullptr;
  FillPresets(name);
}

void CDlgImpExpEmail::OnAccounts() {
  CDlgEmailAccounts accounts(this);
  accounts.DoModal();
  FillAccounts(CString());
  ShowForAccount();
}

void CDlgImpExpEmail::OnVariables() {
  CDlgVarSel browser(m_fileIds.empty() ? 0 : m_fileIds.front(), this, 19, u"dlg.varbrowser");
  if (browser.DoModal() != IDOK) return;
  SendDlgItemMessageW(kIDBody, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(browser.GetVariable().GetString()));
}

void CDlgImpExpEmail::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kAccountInfoTimer) return CWnd::OnTimer(nIDEvent);
  ::KillTimer(m_hWnd, kAccountInfoTimer);
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CRKInfoPopupManager* popups = frame ? frame->GetInfoPopupManager() : nullptr;
  if (popups && !VXSettingsStore::Instance()->GetBoolU(RKInfoPopupSettingKey(kAccountInfoPopup).GetString(), true))
    return;
  ++m_nAccountInfoShown;
  CRKTaskDialogParams params;
  params.m_dwFlags = CRKTaskDialogParams::kVerification;
  params.m_nVerificationState = 0;
  CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_IMPEXP_EMAIL_ACCOUNTINFO", this, CRKResManager::kButtonOK,
                                            &params);
  if (params.m_nVerificationState == 1 && popups) popups->EnablePopup(kAccountInfoPopup, false);
}

// ---- the end

void CDlgImpExpEmail::OnOK() {
  SavePrompt();
  const int selected = m_wndPreset.GetCurSel();
  if (selected >= 0) {
    if (const auto* preset = static_cast<SPreset*>(m_wndPreset.GetItemDataPtr(selected))) {
      m_strChosenPreset = preset->strName;
      VXSettingsStore::Instance()->SetStringUM(kLastPresetKey, m_strChosenPreset.GetString());
    }
  }
  VXSettingsStore::Instance()->SetStringUM(kLastFolderKey, EmailDialogFolderOf(ItemText(kIDStationery)).GetString());
  if (CRKImportExport* module = m_manager.FindModule(CRKIEEMail::kModuleId)) {
    std::unique_ptr<SPreset> preset(module->CreatePreset());
    if (auto* own = dynamic_cast<SMyPreset*>(preset.get())) {
      ReadControls(*own);
      m_manager.SavePreset(*own);
    }
  }
  CRKDialogBase::OnOK();
}

void CDlgImpExpEmail::OnCancel() {
  SavePrompt();
  CRKDialogBase::OnCancel();
}
