// The mail accounts dialog (see DlgEmailAccounts.h).
#include "src/app/importexport/DlgEmailAccounts.h"

#include <algorithm>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kEmailAccountsSource = u"DlgEmailAccounts";

void EmailAccountsLog(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, kEmailAccountsSource);
}

void EmailAccountsLogCurrentException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kEmailAccountsSource);
}

bool EmailAccountsHasName(const VXEmailAccountManager::AccountList& accounts, const CString& name) {
  return std::any_of(accounts.begin(), accounts.end(), [&](const auto& account) { return account.m_sName == name; });
}

// A decimal port as typed; anything else (and 0) is the default port.
UINT EmailAccountsPortOf(const CString& text) {
  CString digits = text;
  digits.Trim();
  if (digits.IsEmpty() || digits.GetLength() > 5) return CDlgEmailAccounts::kDefaultPort;
  UINT port = 0;
  for (const char16_t c : digits.view()) {
    if (c < u'0' || c > u'9') return CDlgEmailAccounts::kDefaultPort;
    port = port * 10 + static_cast<UINT>(c - u'0');
  }
  return port == 0 ? CDlgEmailAccounts::kDefaultPort : port;
}

}  // namespace

// The rename prompt: no account of the list may carry the name, the renamed
// one's own included.
class CDlgEmailAccounts::DTI : public CDlgRKTextinput {
 public:
  DTI(CDlgEmailAccounts& owner, const CString& name)
      : CDlgRKTextinput(owner.DialogText(u"ti_cap"), owner.DialogText(u"ti_prompt"), name, 1, 0, &owner),
        m_owner(owner) {}
  bool ValidateText(const CString& strText) override {
    if (!EmailAccountsHasName(m_owner.m_accounts, strText)) {
      SetInfoText(CString());
      return true;
    }
    ::MessageBeep(MB_ICONWARNING);
    SetInfoText(m_owner.DialogText(u"ti_dupe"));
    return false;
  }

 private:
  CDlgEmailAccounts& m_owner;
};

BEGIN_MESSAGE_MAP(CDlgEmailAccounts, CRKDialogBase)
ON_LBN_SELCHANGE(CDlgEmailAccounts::kIDList, OnSelectionChanged)
ON_BN_CLICKED(CDlgEmailAccounts::kIDAdd, OnAdd)
ON_BN_CLICKED(CDlgEmailAccounts::kIDRename, OnBnClickedBtnRen)
ON_BN_CLICKED(CDlgEmailAccounts::kIDDelete, OnDelete)
ON_BN_CLICKED(CDlgEmailAccounts::kIDTest, OnTest)
END_MESSAGE_MAP()

CDlgEmailAccounts::CDlgEmailAccounts(CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_EMAIL_ACCOUNTS", pParent) {}

CDlgEmailAccounts::~CDlgEmailAccounts() = default;

CString CDlgEmailAccounts::DialogText(const char16_t* key) const {
  CString text;
  GetResData().GetTextData(key, text);
  return text;
}

BOOL CDlgEmailAccounts::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  m_wndList.SubclassDlgItem(kIDList, this);
  m_wndHost.SubclassDlgItem(kIDHost, this);
  m_wndPort.SubclassDlgItem(kIDPort, this);
  m_wndAuth.SubclassDlgItem(kIDAuth, this);
  m_wndConnection.SubclassDlgItem(kIDConnection, this);
  FillCombo(this, kIDPort, u"IDC_COMBO_PORT");
  FillCombo(this, kIDAuth, u"IDC_COMBO_AUTH");
  FillCombo(this, kIDConnection, u"IDC_COMBO_CON");
  FillCombo(this, kIDHost, u"IDC_LIST_HOSTS");
  LoadStoredAccounts();
  // The dialog never opens without an account.
  if (m_accounts.empty()) OnAdd();
  Relist(m_accounts.empty() ? CString() : m_accounts.front().m_sName);
  return TRUE;
}

bool CDlgEmailAccounts::ReadStoredAccounts(VXEmailAccountManager::AccountList& accounts) {
  accounts.clear();
  try {
    CRKMemFile stream(true, kStreamSize, kStreamSize);
    if (!VXSettingsStore::Instance()->GetFileU(kAccountsKey, &stream)) return false;
    stream.Rewind();
    if (VXEmailAccountManager::LoadAccounts(&stream, accounts)) return true;
    EmailAccountsLog(u"The stored mail accounts could not be read whole.", __LINE__);
  } catch (...) {
    EmailAccountsLogCurrentException(__LINE__);
  }
  return false;
}

void CDlgEmailAccounts::LoadStoredAccounts() { ReadStoredAccounts(m_accounts); }

void CDlgEmailAccounts::OnOK() {
  CommitEdited();
  try {
    CRKMemFile stream(true, kStreamSize, kStreamSize);
    if (VXEmailAccountManager::StoreAccounts(&stream, m_accounts)) {
      stream.Rewind();
      if (!VXSettingsStore::Instance()->SetFileU(kAccountsKey, &stream))
        EmailAccountsLog(u"The mail accounts could not be stored.", __LINE__);
    } else {
      EmailAccountsLog(u"The mail accounts could not be written.", __LINE__);
    }
  } catch (...) {
    EmailAccountsLogCurrentException(__LINE__);
  }
  CRKDialogBase::OnOK();
}

// ---- the list and the edited account

VXEmail::SAccount* CDlgEmailAccounts::Edited() {
  if (m_nEdited < 0 || static_cast<size_t>(m_nEdited) >= m_accounts.size()) return nullptr;
  return &m_accounts[static_cast<size_t>(m_nEdited)];
}

void CDlgEmailAccounts::Relist(const CString& name) {
  m_nEdited = -1;
  m_wndList.ResetContent();
  int selected = m_accounts.empty() ? -1 : 0;
  for (size_t i = 0; i < m_accounts.size(); ++i) {
    m_wndList.AddString(m_accounts[i].m_sName.GetString());
    if (m_accounts[i].m_sName == name) selected = static_cast<int>(i);
  }
  if (selected >= 0) m_wndList.SetCurSel(selected);
  m_nEdited = selected;
  ShowEdited();
}

void CDlgEmailAccounts::ShowPort(UINT port) {
  if (SelectByItemData(&m_wndPort, port)) return;
  CString text;
  text.Format(u"%u", port);
  const int index = m_wndPort.AddString(text.GetString());
  if (index < 0) return;
  m_wndPort.SetItemData(index, port);
  m_wndPort.SetCurSel(index);
}

void CDlgEmailAccounts::ShowEdited() {
  const VXEmail::SAccount* account = Edited();
  if (account) {
    SelectByItemData(&m_wndAuth, static_cast<DWORD>(account->m_nAuthMethod));
    SelectByItemData(&m_wndConnection, static_cast<DWORD>(account->m_nConnectionType));
    ShowPort(account->m_nPort);
  }
  const struct {
    int id;
    CString VXEmail::SAccount::* field;
  } texts[] = {{kIDHost, &VXEmail::SAccount::m_sServer},
               {kIDAddress, &VXEmail::SAccount::m_sFromAddress},
               {kIDSenderName, &VXEmail::SAccount::m_sFromName},
               {kIDPassword, &VXEmail::SAccount::m_sPassword},
               {kIDUser, &VXEmail::SAccount::m_sUser}};
  for (const auto& text : texts) SetDlgItemTextW(text.id, account ? (account->*text.field).GetString() : u"");
}

CString CDlgEmailAccounts::ItemText(int id) {
  CString text;
  GetDlgItemTextW(id, text);
  return text;
}

void CDlgEmailAccounts::CommitEdited() {
  VXEmail::SAccount* account = Edited();
  if (!account) return;
  if (const int auth = m_wndAuth.GetCurSel(); auth >= 0)
    account->m_nAuthMethod = static_cast<int>(m_wndAuth.GetItemData(auth));
  if (const int connection = m_wndConnection.GetCurSel(); connection >= 0)
    account->m_nConnectionType = static_cast<int>(m_wndConnection.GetItemData(connection));
  account->m_nPort = EmailAccountsPortOf(ItemText(kIDPort));
  account->m_sServer = ItemText(kIDHost);
  account->m_sFromAddress = ItemText(kIDAddress);
  account->m_sFromName = ItemText(kIDSenderName);
  account->m_sPassword = ItemText(kIDPassword);
  account->m_sUser = ItemText(kIDUser);
}

void CDlgEmailAccounts::OnSelectionChanged() {
  CommitEdited();
  m_nEdited = m_wndList.GetCurSel();
  ShowEdited();
}

// ---- the buttons

CString CDlgEmailAccounts::FreeAccountName(const VXEmailAccountManager::AccountList& accounts, const CString& base) {
  CString name = base;
  for (int number = 1; EmailAccountsHasName(accounts, name); ++number) name.Format(u"%s%d", base.GetString(), number);
  return name;
}

void CDlgEmailAccounts::OnAdd() {
  CommitEdited();
  VXEmail::SAccount account;
  account.m_sName = FreeAccountName(m_accounts, DialogText(u"new_account"));
  const CString name = account.m_sName;
  m_accounts.push_back(std::move(account));
  std::stable_sort(m_accounts.begin(), m_accounts.end());
  Relist(name);
}

void CDlgEmailAccounts::OnBnClickedBtnRen() {
  VXEmail::SAccount* account = Edited();
  if (!account) return;
  CommitEdited();
  DTI prompt(*this, account->m_sName);
  if (prompt.DoModal() != IDOK) return;
  account = Edited();
  if (!account) return;
  account->m_sName = prompt.GetText();
  Relist(account->m_sName);
}

void CDlgEmailAccounts::OnDelete() {
  const int selected = m_wndList.GetCurSel();
  if (!Edited() || selected < 0 || static_cast<size_t>(selected) >= m_accounts.size()) return;
  CommitEdited();
  m_accounts.erase(m_accounts.begin() + selected);
  Relist(m_accounts.empty() ? CString() : m_accounts.front().m_sName);
}

void CDlgEmailAccounts::OnTest() {
  if (!Edited()) return;
  CommitEdited();
  const VXEmail::SAccount account = *Edited();
  VXEmail::SMail mail;
  mail.m_To = {account.m_sFromAddress};
  mail.m_sSubject = DialogText(u"test_subject");
  mail.m_sBody = DialogText(u"test_msg");
  bool sent = false;
  CString error;
  {
    CWaitCursor wait;
    VXEmail mailer(COrvidaApp::CurrentLog());
    sent = mailer.Send(mail, account, kTestTimeout);
    error = mailer.GetLastError();
  }
  CRKResManager* resources = CRKResManager::Instance();
  if (sent) {
    resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_EMAIL_TESTOK", this, CRKResManager::kButtonOK);
    return;
  }
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", error);
  resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_EMAIL_FAIL", this, CRKResManager::kButtonOK, &params);
}
