#pragma once
// CDlgEmailAccounts: the editor of the user's mail accounts. The accounts
// are one list, the per-user binary value "email.accounts" of the settings
// store: the base library's account list (VXEmailAccountManager) in a
// scrambled memory stream, its user names and passwords enciphered by the
// library's text coder. The dialog reads the whole list when it opens,
// works on its own copy and writes the whole list back on OK; Cancel stores
// nothing, so the stored value stays byte for byte as it was.
//
// Account names compare case-sensitively (Add numbers a taken name, Rename
// refuses any name the list holds, the renamed account's own included); the
// list is ordered by the names in the user's collation. A port the user
// types is read as a decimal number, 0 or a text that is none giving 25.
//
// Test sends a mail to the account's own sender address. Its failure
// message and the log carry the mail sender's error text, which never holds
// a line of the authentication exchange nor the password (VXEmail).
//
// GUI thread only. Error rule: an unreadable stored list is logged under
// the dialog's source name and the accounts read before the damage are
// kept; a list that cannot be stored is logged; nothing throws.
#include "base/VXEmail.h"
#include "base/VXEmailAccountManager.h"
#include "src/app/controls/RKDialogBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CDlgEmailAccounts : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1324;
  static constexpr int kIDList = 1229, kIDAdd = 1023, kIDRename = 1352, kIDDelete = 1022, kIDHost = 1018,
                       kIDPort = 1017, kIDAuth = 1019, kIDConnection = 1020, kIDUser = 1264, kIDPassword = 1265,
                       kIDAddress = 1268, kIDSenderName = 1002, kIDTest = 1135;
  static constexpr const char16_t* kAccountsKey = u"email.accounts";
  // The port a text that is no port stands for.
  static constexpr UINT kDefaultPort = 25;
  // The time-out of the test mail.
  static constexpr DWORD kTestTimeout = 30000;
  // The stream of the stored list: scrambled, its buffer and growth.
  static constexpr UINT kStreamSize = 4096;

  explicit CDlgEmailAccounts(CWnd* pParent);
  ~CDlgEmailAccounts() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  const VXEmailAccountManager::AccountList& GetAccounts() const { return m_accounts; }
  // The stored list into accounts (emptied first); false when there is
  // none or it could not be read whole (logged; the accounts read before
  // the damage stay). The e-mail module reads its accounts through it too.
  static bool ReadStoredAccounts(VXEmailAccountManager::AccountList& accounts);
  // The first free name of "new_account", "new_account1", "new_account2" ...
  static CString FreeAccountName(const VXEmailAccountManager::AccountList& accounts, const CString& base);

 protected:
  void OnSelectionChanged();
  void OnAdd();
  void OnBnClickedBtnRen();
  void OnDelete();
  void OnTest();
  DECLARE_MESSAGE_MAP()

 private:
  class DTI;
  void LoadStoredAccounts();
  // The names into the list box; the last entry named `name` is selected,
  // else the first, and becomes the edited account.
  void Relist(const CString& name);
  void ShowEdited();
  void CommitEdited();
  void ShowPort(UINT port);
  CString ItemText(int id);
  CString DialogText(const char16_t* key) const;
  VXEmail::SAccount* Edited();

  VXEmailAccountManager::AccountList m_accounts;
  // The position of the edited account in the list; -1 for none.
  int m_nEdited = -1;
  CListBox m_wndList;
  CComboBox m_wndHost, m_wndPort, m_wndAuth, m_wndConnection;
};
