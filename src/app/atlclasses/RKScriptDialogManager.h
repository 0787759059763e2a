#pragma once
// CRKScriptDialogManager: the open script dialogs, each under the thread
// that registered it, so that stopping a script closes the dialogs it
// waits in: CloseDialogs ends them with Cancel, which ends their modal
// loops, and their openers' waits return. The main frame owns the one
// manager; the list holds one share of each dialog, the opener another.
//
// Any thread; every operation holds the manager's lock for its whole run,
// never while a dialog's loop runs. Error rule: Remove and CloseDialogs log
// an exception under "atlclasses/RKScriptDialogManager" (CloseDialogs then
// empties the list); Add lets an allocation failure reach its caller.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CDlgScriptBase;

class CRKScriptDialogManager {
 public:
  CRKScriptDialogManager();
  virtual ~CRKScriptDialogManager();
  CRKScriptDialogManager(const CRKScriptDialogManager&) = delete;
  CRKScriptDialogManager& operator=(const CRKScriptDialogManager&) = delete;

  // Under the calling thread's id.
  void Add(const std::shared_ptr<CDlgScriptBase>& dialog);
  // The first entry of this dialog; none: nothing happens.
  void Remove(const std::shared_ptr<CDlgScriptBase>& dialog);
  // Ends the dialogs of the thread (0: of every thread) that have a window
  // with Cancel and drops their entries; the others stay in their order.
  virtual void CloseDialogs(uint32_t nOwnerThread);

  // The program's manager, which the script dialogs register with: the main
  // frame's while its window exists (it sets and clears it), else null.
  static CRKScriptDialogManager* GetProgramManager();
  static void SetProgramManager(CRKScriptDialogManager* pManager);

  size_t GetCountForTesting() const;

 private:
  struct SEntry {
    uint32_t nOwnerThread;
    std::shared_ptr<CDlgScriptBase> dialog;
  };
  mutable std::mutex m_lock;
  std::vector<SEntry> m_entries;
};
