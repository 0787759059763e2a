// CRKWorkspaceManager: the named workspaces in the settings store and the
// layout blobs of command bars and docking panes.
#include "src/app/workspaces/RKWorkspaceManager.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/XTPCommandBars.h"
#include "ui/XTPDockingPane.h"

namespace {

constexpr const char16_t* kWorkspaceManagerPrefix = u"workspace.";
constexpr const char16_t* kWorkspaceManagerRoot = u".root";
constexpr WCHAR kWorkspaceManagerEscape = VXSettingsStore::kPatternEscape;

// The database's part while a database is open, else null.
VXSettingsStore* WorkspaceManagerDatabasePart() {
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  return store->IsOpen() && !store->GetDBID().IsEmpty() ? store : nullptr;
}

// Every key of the workspace and nothing of another: the name is literal.
CString WorkspaceManagerPattern(const CString& name) {
  return kWorkspaceManagerPrefix + VXSettingsStore::EscapePattern(name, kWorkspaceManagerEscape) + u".%";
}

// A name of a named workspace: not empty, no "." (which would make it the
// prefix of another's keys, or another's keys a prefix of it).
bool WorkspaceManagerIsValidName(LPCWSTR name, LPCWSTR operation) {
  const CString text = name ? name : u"";
  if (!text.IsEmpty() && text.Find(u'.') < 0) return true;
  COrvidaApp::LogToProgram(true, CString(operation) + u": the workspace name \"" + text + u"\" is refused.", __LINE__,
                           RK_SOURCE_FILE);
  return false;
}

bool WorkspaceManagerCopyKeys(VXSettingsStore& store, const CString& from, const CString& to) {
  std::vector<CString> keys;
  if (!store.GetKeysU(keys, WorkspaceManagerPattern(from), kWorkspaceManagerEscape)) return false;
  const int prefix = CString(kWorkspaceManagerPrefix + from).GetLength();
  for (const CString& key : keys)
    if (!store.Copy(key, kWorkspaceManagerPrefix + to + key.Mid(prefix))) return false;
  return true;
}

// A transaction of the program's store; false (logged) when it cannot begin.
bool WorkspaceManagerBegin(CSQLiteTransaction& transaction, LPCWSTR operation) {
  if (transaction.BeginTrans(false, false)) return true;
  COrvidaApp::LogToProgram(true, CString(operation) + u": the settings transaction cannot begin.", __LINE__,
                           RK_SOURCE_FILE);
  return false;
}

bool WorkspaceManagerCommit(CSQLiteTransaction& transaction, bool written, LPCWSTR operation) {
  if (written && transaction.Commit()) return true;
  COrvidaApp::LogToProgram(true, CString(operation) + u": the workspace was not changed.", __LINE__, RK_SOURCE_FILE);
  return false;
}

}  // namespace

CRKWorkspaceManager::CRKWorkspaceManager() : m_strKeyName(kActiveName) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store->IsOpen() || !store->GetStringU(kKeySource, u"").IsEmpty()) return;
  CRKResManager* resources = CRKResManager::Instance();
  store->SetStringU(kKeySource, resources ? resources->GetString(kDefaultNameID) : CString());
}

bool CRKWorkspaceManager::LoadWorkspaces() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store->GetConnection() || !store->IsOpen()) return false;
  std::vector<CString> keys;
  if (!store->GetKeysU(keys, CString(kWorkspaceManagerPrefix) + u"%" + kWorkspaceManagerRoot)) {
    COrvidaApp::LogToProgram(true, u"CRKWorkspaceManager::LoadWorkspaces: the workspaces cannot be read.", __LINE__,
                             RK_SOURCE_FILE);
    return false;
  }
  const int prefix = CString(kWorkspaceManagerPrefix).GetLength(), root = CString(kWorkspaceManagerRoot).GetLength();
  m_names.clear();
  for (const CString& key : keys) {
    const CString name = key.Mid(prefix, key.GetLength() - prefix - root);
    // A window's own key ending in ".root" is no workspace of its own.
    if (name != kActiveName && !name.IsEmpty() && name.Find(u'.') < 0) m_names.push_back(name);
  }
  std::stable_sort(m_names.begin(), m_names.end(), [](const CString& a, const CString& b) {
    return std::u16string_view(a.GetString()) < std::u16string_view(b.GetString());
  });
  return true;
}

void CRKWorkspaceManager::GetWorkspaces(std::vector<CString>& names) {
  if (m_names.empty()) LoadWorkspaces();
  names = m_names;
}

CString CRKWorkspaceManager::GetSourceWorkspace() const {
  return VXSettingsStore::Instance()->GetStringU(kKeySource, u"");
}

bool CRKWorkspaceManager::CreateWorkspace(LPCWSTR pszName, LPCWSTR pszSource) {
  constexpr const char16_t* kOperation = u"CRKWorkspaceManager::CreateWorkspace";
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store->GetConnection() || !WorkspaceManagerIsValidName(pszName, kOperation)) return false;
  if (CString(pszName) == kActiveName) {
    COrvidaApp::LogToProgram(true, u"CRKWorkspaceManager::CreateWorkspace: the live arrangement is no named workspace.",
                             __LINE__, RK_SOURCE_FILE);
    return false;
  }
  bool done = false;
  {
    CSQLiteTransaction transaction(store->GetConnection(), false, kOperation, __LINE__);
    done = WorkspaceManagerBegin(transaction, kOperation) &&
           WorkspaceManagerCommit(transaction, ReplaceWorkspace(pszName, pszSource), kOperation);
  }
  LoadWorkspaces();
  return done;
}

bool CRKWorkspaceManager::DeleteWorkspace(LPCWSTR pszName) {
  constexpr const char16_t* kOperation = u"CRKWorkspaceManager::DeleteWorkspace";
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store->GetConnection() || !WorkspaceManagerIsValidName(pszName, kOperation)) return false;
  bool done = false;
  {
    CSQLiteTransaction transaction(store->GetConnection(), false, kOperation, __LINE__);
    done = WorkspaceManagerBegin(transaction, kOperation) &&
           WorkspaceManagerCommit(transaction, DeleteWorkspaceKeys(pszName), kOperation);
  }
  LoadWorkspaces();
  return done;
}

bool CRKWorkspaceManager::ActivateWorkspace(LPCWSTR pszName) {
  constexpr const char16_t* kOperation = u"CRKWorkspaceManager::ActivateWorkspace";
  m_strKeyName = kActiveName;
  LoadWorkspaces();
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store->GetConnection() || !WorkspaceManagerIsValidName(pszName, kOperation) || CString(pszName) == kActiveName)
    return false;
  const CString name = pszName;
  bool done = false;
  {
    // The live arrangement is replaced as a whole or not at all.
    CSQLiteTransaction transaction(store->GetConnection(), false, kOperation, __LINE__);
    done = WorkspaceManagerBegin(transaction, kOperation) &&
           WorkspaceManagerCommit(transaction,
                                  (IsKnown(name) || ReplaceWorkspace(name, nullptr)) &&
                                      ReplaceWorkspace(kActiveName, name) && store->SetStringU(kKeySource, name),
                                  kOperation);
  }
  LoadWorkspaces();
  return done;
}

void CRKWorkspaceManager::ResetDefaultWorkspace(CString& strName) {
  COrvidaApp::LogToProgram(false, u"CRKWorkspaceManager::ResetDefaultWorkspace", __LINE__, RK_SOURCE_FILE);
  CRKResManager* resources = CRKResManager::Instance();
  strName = resources ? resources->GetString(kDefaultNameID) : CString();
  if (!DeleteWorkspace(strName) || !ActivateWorkspace(strName))
    COrvidaApp::LogToProgram(true, u"CRKWorkspaceManager::ResetDefaultWorkspace: the default workspace was not reset.",
                             __LINE__, RK_SOURCE_FILE);
}

CString CRKWorkspaceManager::MakeSettingsKey(LONG nIndex, LPCWSTR pszSuffix) {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  const CString name = frame ? frame->GetWorkspaceManager().GetKeyName() : CString(kActiveName);
  CString key;
  if (nIndex == -1)
    key.Format(u"%s%s.%s", kWorkspaceManagerPrefix, name.GetString(), pszSuffix ? pszSuffix : u"");
  else
    key.Format(u"%s%s.%s.%ld", kWorkspaceManagerPrefix, name.GetString(), pszSuffix ? pszSuffix : u"", nIndex);
  return key;
}

bool CRKWorkspaceManager::StoreLayout(CXTPCommandBars* pCommandBars, VXBlob& blob) {
  blob.Create(0);
  if (!pCommandBars) return true;
  const std::vector<BYTE> bytes = pCommandBars->SaveLayoutBlob();
  blob.Create(static_cast<UINT>(bytes.size()), bytes.data());
  return true;
}

bool CRKWorkspaceManager::StoreLayout(CXTPDockingPaneManager* pManager, VXBlob& blob) {
  blob.Create(0);
  if (!pManager || !pManager->m_hWnd) return true;
  std::unique_ptr<CXTPDockingPaneLayout> layout(pManager->CreateLayout());
  pManager->GetLayout(layout.get());
  const std::vector<BYTE> bytes = layout->SaveToBlob();
  blob.Create(static_cast<UINT>(bytes.size()), bytes.data());
  return true;
}

bool CRKWorkspaceManager::LoadLayout(CXTPCommandBars*, const VXBlob&) { return true; }

bool CRKWorkspaceManager::LoadLayout(CXTPDockingPaneManager* pManager, const VXBlob& blob) {
  if (!pManager || blob.Size() == 0) return true;
  std::unique_ptr<CXTPDockingPaneLayout> layout(pManager->CreateLayout());
  if (!layout->LoadFromBlob(blob.Buffer(), blob.Size()) || !pManager->SetLayout(layout.get())) {
    COrvidaApp::LogToProgram(true, u"CRKWorkspaceManager::LoadLayout: the panes' layout cannot be read.", __LINE__,
                             RK_SOURCE_FILE);
    return false;
  }
  if (pManager->m_hWnd) pManager->RecalcFrameLayout();
  return true;
}

bool CRKWorkspaceManager::ReplaceWorkspace(const CString& strName, LPCWSTR pszSource) {
  VXSettingsStore* user = VXSettingsStore::Instance();
  VXSettingsStore* database = WorkspaceManagerDatabasePart();
  const CString root = kWorkspaceManagerPrefix + strName + kWorkspaceManagerRoot;
  // A workspace made from itself keeps its keys: deleting them first would lose them.
  const bool fromItself = pszSource && strName == pszSource;
  if ((!fromItself && !DeleteWorkspaceKeys(strName)) || !user->SetInt32U(root, 1) ||
      (database && !database->SetInt32U(root, 1)))
    return false;
  if (!pszSource || fromItself) return true;
  return WorkspaceManagerCopyKeys(*user, pszSource, strName) &&
         (!database || WorkspaceManagerCopyKeys(*database, pszSource, strName));
}

bool CRKWorkspaceManager::DeleteWorkspaceKeys(const CString& strName) {
  const CString pattern = WorkspaceManagerPattern(strName);
  VXSettingsStore* database = WorkspaceManagerDatabasePart();
  return VXSettingsStore::Instance()->DeleteU(pattern, kWorkspaceManagerEscape) &&
         (!database || database->DeleteU(pattern, kWorkspaceManagerEscape));
}

bool CRKWorkspaceManager::IsKnown(const CString& strName) {
  return std::find(m_names.begin(), m_names.end(), strName) != m_names.end();
}
