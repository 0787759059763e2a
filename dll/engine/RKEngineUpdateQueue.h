#pragma once
// The engine's background update queue: whether work may be handed out
// (enabled, paused until a tick) and the wake-up of its workers by kind.
// The rows, the entry cache and the workers come with the queue's other
// members; a worker registers its wake-up event under its kind.
#include <atomic>
#include <utility>
#include <vector>

#include "engine/RKEngineExport.h"
#include "win32/AfxMt.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class RKENGINE_API CRKEngineUpdateQueue {
 public:
  enum EType : UINT { eNone = 0, eMetaWrite = 1, eRelMan = 2, eCore = 3, eMeta = 4, eAll = 5 };

  explicit CRKEngineUpdateQueue(CRKEngine5* engine);
  ~CRKEngineUpdateQueue();
  CRKEngineUpdateQueue(const CRKEngineUpdateQueue&) = delete;
  CRKEngineUpdateQueue& operator=(const CRKEngineUpdateQueue&) = delete;

  CRKEngine5* Engine() const { return m_engine; }

  // Enabling wakes the metadata workers.
  void Enable(bool on);
  // Enabled and not paused; a pause that has run out is cleared here.
  bool Enabled();
  // A pause end is set, run out or not.
  bool Paused() const { return m_pauseUntil.load() != 0; }
  // Enabled, not paused, and entries are waiting.
  bool Busy();
  bool Empty() const { return m_empty.load(); }
  // 0 ends a pause; otherwise the end becomes the later of the current end
  // and now plus the milliseconds: a pause is never shortened.
  void Pause(DWORD milliseconds);
  // Sets the wake-up event of every worker of that kind.
  void SignalQueue(EType type);

  // A worker's wake-up event under its kind (not owned); removed again by
  // the worker before it ends.
  void AddWorkerEvent(EType type, HANDLE event);
  void RemoveWorkerEvent(HANDLE event);
  void SetEmptyForTesting(bool empty) { m_empty = empty; }

 private:
  CRKEngine5* m_engine;
  std::atomic<bool> m_enabled{false};
  std::atomic<bool> m_empty{true};
  std::atomic<ULONGLONG> m_pauseUntil{0};
  CCriticalSection m_workersLock;
  std::vector<std::pair<EType, HANDLE>> m_workerEvents;
};
