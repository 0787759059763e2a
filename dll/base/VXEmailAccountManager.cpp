#include "base/VXEmailAccountManager.h"

#include <algorithm>

#include "base/RKFile.h"

VXEmailAccountManager::~VXEmailAccountManager() = default;

bool VXEmailAccountManager::LoadAccounts(CRKFile* pFile, AccountList& accounts) {
  accounts.clear();
  try {
    WORD version = 0;
    DWORD count = 0;
    *pFile >> version >> count;
    for (DWORD i = 0; i < count; ++i) {
      VXEmail::SAccount account;
      account.Load(pFile);
      accounts.push_back(std::move(account));
    }
  } catch (...) {
    return false;
  }
  std::sort(accounts.begin(), accounts.end());
  return true;
}

bool VXEmailAccountManager::StoreAccounts(CRKFile* pFile, const AccountList& accounts) {
  try {
    *pFile << static_cast<WORD>(1) << static_cast<DWORD>(accounts.size());
    for (const VXEmail::SAccount& account : accounts) account.Store(pFile);
  } catch (...) {
    return false;
  }
  return true;
}

bool VXEmailAccountManager::GetAccount(const CString& sName, const AccountList& accounts,
                                       AccountList::const_iterator& pos) {
  for (pos = accounts.begin(); pos != accounts.end(); ++pos)
    if (pos->m_sName.Compare(sName) == 0) return true;
  return false;
}

void VXEmailAccountManager::CreateDefaultAccount(VXEmail::SAccount& account, const char16_t* pszName) {
  account.Clear();
  account.m_dwFlags |= 1;
  if (pszName) account.m_sName = pszName;
}
