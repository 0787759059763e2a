#pragma once
// The store of mail accounts: reads and writes a list of accounts, finds one
// by name and fills the default account (the user's mail program).
#include <vector>

#include "base/RKLibExport.h"
#include "base/VXEmail.h"

class RKLIB_API VXEmailAccountManager {
 public:
  typedef std::vector<VXEmail::SAccount> AccountList;

  VXEmailAccountManager() = default;
  VXEmailAccountManager(const VXEmailAccountManager&) = default;
  VXEmailAccountManager& operator=(const VXEmailAccountManager&) = default;
  virtual ~VXEmailAccountManager();

  // False when the stream fails; the accounts read so far then stay in the
  // list, unsorted. Otherwise the list is sorted by name.
  static bool LoadAccounts(CRKFile* pFile, AccountList& accounts);
  static bool StoreAccounts(CRKFile* pFile, const AccountList& accounts);
  // The first account of exactly that name (case-sensitive); otherwise the
  // position is the end of the list.
  static bool GetAccount(const CString& sName, const AccountList& accounts, AccountList::const_iterator& pos);
  // An account that sends through the user's mail program.
  static void CreateDefaultAccount(VXEmail::SAccount& account, const char16_t* pszName);
};
