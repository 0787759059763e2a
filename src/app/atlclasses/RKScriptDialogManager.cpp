// CRKScriptDialogManager (RKScriptDialogManager.h).
#include "src/app/atlclasses/RKScriptDialogManager.h"

#include <atomic>

#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/DlgScriptBase.h"
#include "win32/Sync.h"

namespace {

// Atomic because scripts on other threads may read it while it is set or cleared. It owns nothing:
// a loaded pointer does not keep the manager alive.
std::atomic<CRKScriptDialogManager*> g_programScriptDialogManager{nullptr};

constexpr const char16_t* kScriptDialogManagerSource = u"atlclasses/RKScriptDialogManager";

void ScriptDialogManagerLogException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog())
    log->AddError(u"Unexpected exception", line, kScriptDialogManagerSource);
}

}  // namespace

CRKScriptDialogManager::CRKScriptDialogManager() = default;

CRKScriptDialogManager::~CRKScriptDialogManager() {
  CRKScriptDialogManager* self = this;
  // Clears the pointer only if it still names this manager: when B was set after A, destroying A
  // leaves B in place.
  g_programScriptDialogManager.compare_exchange_strong(self, nullptr);
}

CRKScriptDialogManager* CRKScriptDialogManager::GetProgramManager() { return g_programScriptDialogManager.load(); }

void CRKScriptDialogManager::SetProgramManager(CRKScriptDialogManager* pManager) {
  g_programScriptDialogManager.store(pManager);
}

void CRKScriptDialogManager::Add(const std::shared_ptr<CDlgScriptBase>& dialog) {
  const std::lock_guard<std::mutex> hold(m_lock);
  // The thread id is the caller's, so a dialog must be added on the thread whose stop should close
  // it. Adding it twice makes two entries, and Remove takes one.
  m_entries.push_back({static_cast<uint32_t>(::GetCurrentThreadId()), dialog});
}

void CRKScriptDialogManager::Remove(const std::shared_ptr<CDlgScriptBase>& dialog) {
  const std::lock_guard<std::mutex> hold(m_lock);
  try {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (it->dialog == dialog) {
        m_entries.erase(it);
        return;
      }
  } catch (...) {
    ScriptDialogManagerLogException(__LINE__);
  }
}

void CRKScriptDialogManager::CloseDialogs(uint32_t nOwnerThread) {
  // The mutex is not recursive, so nothing called below may come back to this manager on the same
  // thread.
  const std::lock_guard<std::mutex> hold(m_lock);
  try {
    // With entries of threads 7, 9, 7 and nOwnerThread 7, only the entry of 9 lands here; with 0
    // it stays empty.
    std::vector<SEntry> kept;
    for (SEntry& entry : m_entries) {
      if (nOwnerThread != 0 && entry.nOwnerThread != nOwnerThread) {
        kept.push_back(std::move(entry));
        continue;
      }
      if (entry.dialog && entry.dialog->GetSafeHwnd()) entry.dialog->EndModal(CDlgScriptBase::kResultCancel);
    }
    m_entries = std::move(kept);
  } catch (...) {
    ScriptDialogManagerLogException(__LINE__);
    // Entries already moved to kept are gone with it and left empty pointers behind, so the list
    // is no longer usable as it stands.
    m_entries.clear();
  }
}

size_t CRKScriptDialogManager::GetCountForTesting() const {
  const std::lock_guard<std::mutex> hold(m_lock);
  return m_entries.size();
}
