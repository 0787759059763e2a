#pragma once
// Undoable user operations and the undo/redo history that owns them.
#include <vector>

#include "base/RKLibExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;
class VXTaskManager;

class RKLIB_API VXTask : public CObject {
 public:
  VXTask(VXTaskManager* pManager, const CString& strID, const CString& strName, DWORD dwFlags = 0);
  ~VXTask() override;
  VXTask(const VXTask&) = delete;
  VXTask& operator=(const VXTask&) = delete;

  virtual DWORD GetMemorySize() const;
  virtual bool Run();
  virtual bool Redo();
  virtual bool Undo();
  virtual bool Finalize();
  virtual void DeleteSubTasks();
  virtual bool UndoSubTasks(bool bContinueOnFailure);

  bool CanUndo() const { return m_bCanUndo; }
  bool CanRedo() const { return m_bCanRedo; }
  DWORD Flags() const { return m_dwFlags; }
  const CString& ID() const { return m_strID; }
  const CString& Name() const { return m_strName; }
  VXTaskManager* GetTaskManager() const { return m_pTaskManager; }
  // Takes the sub-task over.
  void AddSubTask(VXTask* pTask) { m_SubTasks.push_back(pTask); }
  const std::vector<VXTask*>& SubTasks() const { return m_SubTasks; }

 protected:
  VXTaskManager* m_pTaskManager;
  DWORD m_dwFlags;
  CString m_strID;
  CString m_strName;
  bool m_bCanUndo = false;
  bool m_bCanRedo = false;
  std::vector<VXTask*> m_SubTasks;
};

class RKLIB_API VXTaskManager : public CObject {
 public:
  // Decides for each task whether it stays in the history (true) or goes.
  class RKLIB_API CClearFunctor {
   public:
    virtual ~CClearFunctor() = default;
    virtual bool operator()(VXTaskManager* pManager, VXTask* pTask) = 0;
  };

  explicit VXTaskManager(CTZLLogfile* pLog = nullptr, bool bRedoEnabled = true);
  ~VXTaskManager() override;
  VXTaskManager(const VXTaskManager&) = delete;
  VXTaskManager& operator=(const VXTaskManager&) = delete;

  virtual DWORD MemorySize() const;
  virtual void Add(VXTask* pTask);
  virtual void RemoveTopUndo();
  virtual bool IsUndoTop(const CString& strID) const;
  virtual void Clear();
  virtual bool Undo();
  virtual bool Redo();

  void SetMaxTasks(DWORD dwMax) { m_dwMaxTasks = dwMax; }
  DWORD MaxTasks() const { return m_dwMaxTasks; }
  VXTask* GetTopUndo() const { return m_UndoQueue.empty() ? nullptr : m_UndoQueue.back(); }
  VXTask* GetTopRedo() const { return m_RedoQueue.empty() ? nullptr : m_RedoQueue.back(); }
  DWORD UndoQueueLength() const { return static_cast<DWORD>(m_UndoQueue.size()); }
  DWORD RedoQueueLength() const { return static_cast<DWORD>(m_RedoQueue.size()); }
  std::vector<VXTask*>& UndoQueue() { return m_UndoQueue; }
  std::vector<VXTask*>& RedoQueue() { return m_RedoQueue; }
  CTZLLogfile* LogFile() const { return m_pLog; }
  void ClearUndoTasks(CClearFunctor& functor);
  void ClearRedoTasks(CClearFunctor& functor);

 protected:
  virtual void BeforeUndo(VXTask* pTask);
  virtual void AfterUndo(VXTask* pTask, bool bSucceeded);
  void DeleteOldest();
  // Finalizes and deletes a task; what it throws is caught.
  void DropTask(VXTask* pTask);
  void ClearTasks(std::vector<VXTask*>& stack, CClearFunctor& functor);

 private:
  bool m_bRedoEnabled;
  CTZLLogfile* m_pLog;
  std::vector<VXTask*> m_UndoQueue;
  std::vector<VXTask*> m_RedoQueue;
  DWORD m_dwMaxTasks = 0;
};
