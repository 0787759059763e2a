// The script properties dialog (see DlgScriptsProperties.h).
#include "src/app/dialogs/DlgScriptsProperties.h"

#include <utility>

#include "base/VXFileSystem.h"
#include "resources/VXRMDialogData.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgScriptsPlugIn.h"
#include "ui/MessageBox.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kScriptsPropertiesNotInName = u"\\/:*?\"<>|";

const std::vector<CRKScriptManager::PScriptInfo>& ScriptsPropertiesLibrary() {
  static const std::vector<CRKScriptManager::PScriptInfo> none;
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CRKScriptManager* manager = app ? app->GetScriptManager() : nullptr;
  return manager ? manager->Scripts() : none;
}

bool ScriptsPropertiesIsUser(const CRKScriptManager::PScriptInfo& script) {
  return script && (script->Flags & CRKScriptManager::SIF_USER) != 0;
}

// A name that would leave the scripts folder, or make no file at all.
bool ScriptsPropertiesNameUnusable(const CString& name) {
  if (name.IsEmpty()) return true;
  bool dotsOnly = true;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name[i];
    if (c < 0x20 || c == 0x7F || CString(kScriptsPropertiesNotInName).Find(c) >= 0) return true;
    dotsOnly = dotsOnly && c == u'.';
  }
  return dotsOnly || RKMakeScriptFileName(name).Trim().IsEmpty();
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgScriptsProperties, CRKDialogBase)
ON_WM_TIMER()
ON_EN_CHANGE(CDlgScriptsProperties::kIDName, OnNameChanged)
ON_BN_CLICKED(CDlgScriptsProperties::kIDPlugInSettings, OnPlugInSettings)
ON_BN_CLICKED(CDlgScriptsProperties::kIDPlugIn, OnPlugInClicked)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
ON_UPDATE_COMMAND_UI(CDlgScriptsProperties::kIDHotKey, OnUpdateHotKey)
ON_UPDATE_COMMAND_UI(CDlgScriptsProperties::kIDMenus, OnUpdateMenus)
ON_UPDATE_COMMAND_UI(CDlgScriptsProperties::kIDPlugInSettings, OnUpdatePlugInSettings)
END_MESSAGE_MAP()

CDlgScriptsProperties::CDlgScriptsProperties(bool bNewScript, CWnd* pParent, CRKScriptManager::PScriptInfo script)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_SCRIPTS_PROPERTIES", pParent),
      m_bNewScript(bNewScript),
      m_bOKAllowed(!bNewScript),
      m_script(script ? std::move(script) : std::make_shared<CRKScriptManager::SScriptInfo>()) {
  m_bUpdateDialogControls = true;
}

CDlgScriptsProperties::~CDlgScriptsProperties() {
  for (CWnd* control : {static_cast<CWnd*>(&m_wndCategory), static_cast<CWnd*>(&m_wndHotKey),
                        static_cast<CWnd*>(&m_wndMenus)})
    if (control->GetSafeHwnd()) control->DestroyWindow();
}

BOOL CDlgScriptsProperties::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  CString caption;
  if (m_bNewScript && GetResData().GetTextData(u"caption_new", caption)) SetWindowText(caption);
  if (CWnd* problem = GetDlgItem(kIDNameProblem)) problem->ShowWindow(SW_HIDE);
  if (CWnd* ownFolder = GetDlgItem(kIDOwnFolder)) {
    ownFolder->ShowWindow(m_bNewScript ? SW_SHOW : SW_HIDE);
    ownFolder->EnableWindow(m_bNewScript ? TRUE : FALSE);
  }
  ShowTexts();
  FillHotKeys();
  FillCategories();
  FillMenus();
  CheckDlgButton(kIDPlugIn, m_script->IsPlugIn() ? BST_CHECKED : BST_UNCHECKED);
  UpdateDialogControls(this, FALSE);
  return TRUE;
}

// Shown only: the record changes at OK, so Cancel leaves it as it was.
void CDlgScriptsProperties::ShowTexts() {
  CString author = m_script->Author, copyright = m_script->Copyright;
  if (m_bNewScript) {
    VXSettingsStore& settings = *VXSettingsStore::Instance();
    if (author.IsEmpty()) author = settings.GetStringU(kKeyAuthor, u"");
    if (copyright.IsEmpty()) copyright = settings.GetStringU(kKeyCopyright, u"");
  }
  // Showing the name changes the edit, which starts the name's timer; the
  // name as it stands needs no check.
  SetDlgItemTextW(kIDName, m_script->Name);
  ::KillTimer(m_hWnd, kNameTimer);
  SetDlgItemTextW(kIDAuthor, author);
  SetDlgItemTextW(kIDCopyright, copyright);
  SetDlgItemTextW(kIDDescription, m_script->Description);
}

// The empty entry, then F8 with each letter; the item data is the letter's code.
void CDlgScriptsProperties::FillHotKeys() {
  if (!m_wndHotKey.SubclassDlgItem(kIDHotKey, this)) return;
  m_wndHotKey.SetItemData(m_wndHotKey.AddString(u""), 0);
  int selected = 0;
  const CString& hotKey = m_script->HotKey;
  for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
    CString text;
    text.Format(u"<F8>,%s", CString(letter).GetString());
    const int index = m_wndHotKey.AddString(text);
    m_wndHotKey.SetItemData(index, letter);
    // The manager takes a letter in either case as the same key.
    if (hotKey.GetLength() == 1 && CString(letter).CompareNoCase(hotKey) == 0) selected = index;
  }
  m_wndHotKey.SetCurSel(selected);
}

void CDlgScriptsProperties::FillCategories() {
  if (!m_wndCategory.SubclassDlgItem(kIDCategory, this)) return;
  for (const CRKScriptManager::PScriptInfo& script : ScriptsPropertiesLibrary()) {
    if (!ScriptsPropertiesIsUser(script) || script->Category.IsEmpty()) continue;
    if (m_wndCategory.FindStringExact(-1, script->Category) == CB_ERR) m_wndCategory.AddString(script->Category);
  }
  const int found =
      m_script->Category.IsEmpty() ? CB_ERR : m_wndCategory.FindStringExact(-1, m_script->Category);
  if (found != CB_ERR)
    m_wndCategory.SetCurSel(found);
  else
    m_wndCategory.SetWindowText(m_script->Category);
}

// One entry per "#" text of the dialog, in the order of their ids.
void CDlgScriptsProperties::FillMenus() {
  if (!m_wndMenus.SubclassDlgItem(kIDMenus, this)) return;
  m_wndMenus.SetCheckStyle(BS_AUTOCHECKBOX);
  m_menuNames.clear();
  for (const auto& [id, text] : GetResData().TextData()) {
    if (id.IsEmpty() || id[0] != u'#') continue;
    const int index = m_wndMenus.AddString(text);
    if (index < 0) continue;
    const CString name = id.Mid(1);
    m_menuNames.push_back(name);
    bool listed = false;
    for (const CString& menu : m_script->Menus) listed = listed || menu == name;
    m_wndMenus.SetCheck(index, listed ? BST_CHECKED : BST_UNCHECKED);
  }
}

CDlgScriptsProperties::ENameProblem CDlgScriptsProperties::CheckName(
    const CString& strName, const CString& strOwnName, bool bNewScript,
    const std::vector<CRKScriptManager::PScriptInfo>& scripts) {
  if (ScriptsPropertiesNameUnusable(strName)) return ENameProblem::eInvalid;
  // The name as it stands, letter case included, is the script's own.
  if (strName == strOwnName) return ENameProblem::eNone;
  const CString fileName = RKMakeScriptFileName(strName).Trim();
  for (const CRKScriptManager::PScriptInfo& script : scripts) {
    if (!ScriptsPropertiesIsUser(script)) continue;
    if (script->Name.CompareNoCase(strName) == 0) return ENameProblem::eDuplicate;
    // Two names can make one file name ("Export (fast)", "Export fast"):
    // the manager would refuse to create the second.
    if (bNewScript && !script->DescriptorFile.IsEmpty() &&
        VXFileSystem::GetNameFromFileName(script->DescriptorFile).CompareNoCase(fileName) == 0)
      return ENameProblem::eDuplicate;
  }
  return ENameProblem::eNone;
}

CDlgScriptsProperties::ENameProblem CDlgScriptsProperties::ValidateName() {
  ++m_nNameChecks;
  CString name;
  GetDlgItemTextW(kIDName, name);
  name.Trim();
  const ENameProblem problem = CheckName(name, m_script->Name, m_bNewScript, ScriptsPropertiesLibrary());
  m_bOKAllowed = problem == ENameProblem::eNone;
  CWnd* line = GetDlgItem(kIDNameProblem);
  if (!line) return problem;
  if (m_bOKAllowed) {
    line->ShowWindow(SW_HIDE);
    return problem;
  }
  CString text;
  GetResData().GetTextData(problem == ENameProblem::eInvalid ? u"name_invalid" : u"name_dupe", text);
  line->SetWindowText(text);
  line->ShowWindow(SW_SHOW);
  return problem;
}

namespace {

// 0 outside tests: kNameTimerDelay.
UINT g_scriptsNameTimerDelay = 0;

}  // namespace

void CDlgScriptsProperties::SetNameTimerDelayForTesting(UINT ms) { g_scriptsNameTimerDelay = ms; }

// Each change starts the wait again.
void CDlgScriptsProperties::OnNameChanged() {
  ::SetTimer(m_hWnd, kNameTimer, g_scriptsNameTimerDelay ? g_scriptsNameTimerDelay : kNameTimerDelay, nullptr);
}

void CDlgScriptsProperties::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kNameTimer) {
    CRKDialogBase::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kNameTimer);
  ValidateName();
}

bool CDlgScriptsProperties::RunPlugInDialog() {
  CDlgScriptsPlugIn dialog(m_script, this);
  return dialog.DoModal() == IDOK;
}

// A box checked by a plug-in dialog that was then cancelled would call the
// script a plug-in without its settings: it is unchecked again.
void CDlgScriptsProperties::OnPlugInClicked() {
  if (!IsChecked(kIDPlugIn)) return;
  if (!RunPlugInDialog() && !m_script->IsPlugIn()) CheckDlgButton(kIDPlugIn, BST_UNCHECKED);
}

void CDlgScriptsProperties::OnPlugInSettings() { RunPlugInDialog(); }

bool CDlgScriptsProperties::AnyMenuChecked() const {
  for (int i = 0; m_wndMenus.GetSafeHwnd() && i < m_wndMenus.GetCount(); ++i)
    if (m_wndMenus.GetCheck(i) == BST_CHECKED) return true;
  return false;
}

std::vector<CString> CDlgScriptsProperties::CheckedMenus() const {
  std::vector<CString> menus;
  for (int i = 0; m_wndMenus.GetSafeHwnd() && i < m_wndMenus.GetCount(); ++i)
    if (m_wndMenus.GetCheck(i) == BST_CHECKED && static_cast<size_t>(i) < m_menuNames.size())
      menus.push_back(m_menuNames[static_cast<size_t>(i)]);
  return menus;
}

void CDlgScriptsProperties::OnUpdateOK(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bOKAllowed ? TRUE : FALSE); }

void CDlgScriptsProperties::OnUpdateHotKey(CCmdUI* pCmdUI) {
  pCmdUI->Enable(!IsChecked(kIDPlugIn) && AnyMenuChecked() ? TRUE : FALSE);
}

void CDlgScriptsProperties::OnUpdateMenus(CCmdUI* pCmdUI) { pCmdUI->Enable(IsChecked(kIDPlugIn) ? FALSE : TRUE); }

void CDlgScriptsProperties::OnUpdatePlugInSettings(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsChecked(kIDPlugIn) ? TRUE : FALSE);
}

void CDlgScriptsProperties::DoDataExchange(CDataExchange* pDX) {
  CRKDialogBase::DoDataExchange(pDX);
  if (!pDX->m_bSaveAndValidate) return;
  // OK may come before the name's timer, or by the default button's key
  // while the button is still shown enabled: the name is checked now.
  ::KillTimer(m_hWnd, kNameTimer);
  if (ValidateName() != ENameProblem::eNone) {
    ::MessageBeep(MB_ICONWARNING);
    pDX->PrepareEditCtrl(kIDName);
    pDX->Fail();
  }
  TakeTexts();
  TakeMenusAndHotKey();
  if (!IsChecked(kIDPlugIn)) m_script->Flags &= ~CRKScriptManager::kPlugInMask;
  VXSettingsStore& settings = *VXSettingsStore::Instance();
  settings.SetStringU(kKeyAuthor, m_script->Author);
  settings.SetStringU(kKeyCopyright, m_script->Copyright);
  m_bCreateFolder = m_bNewScript && IsChecked(kIDOwnFolder);
}

void CDlgScriptsProperties::TakeTexts() {
  CRKScriptManager::SScriptInfo& script = *m_script;
  CString text;
  GetDlgItemTextW(kIDName, text);
  script.Name = text.Trim();
  GetDlgItemTextW(kIDAuthor, script.Author);
  GetDlgItemTextW(kIDCopyright, script.Copyright);
  GetDlgItemTextW(kIDDescription, script.Description);
  // The library keeps categories trimmed, as it reads them.
  GetDlgItemTextW(kIDCategory, script.Category);
  script.Category.Trim();
}

// A script in no menu has no command a hot key could start.
void CDlgScriptsProperties::TakeMenusAndHotKey() {
  CRKScriptManager::SScriptInfo& script = *m_script;
  const int hotKey = m_wndHotKey.GetSafeHwnd() ? m_wndHotKey.GetCurSel() : CB_ERR;
  const auto letter = hotKey == CB_ERR ? 0 : static_cast<char16_t>(m_wndHotKey.GetItemData(hotKey));
  script.HotKey = letter ? CString(letter) : CString();
  std::vector<CString> menus = CheckedMenus();
  m_bMenusChanged = menus != script.Menus;
  script.Menus = std::move(menus);
  if (script.Menus.empty()) script.HotKey.Empty();
}
