#pragma once
// The folder monitor of a VXFileSystem: one worker thread per watched folder
// reads the folder's change records and queues them as file-system events;
// the queue watcher holds them until the folders have been quiet for a while,
// merges them and raises them through the file system.
#include <atomic>
#include <vector>

#include "base/RKLibExport.h"
#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "base/VXEvent.h"
#include "win32/Afx.h"
#include "win32/DirectoryChanges.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXFileSystem;
class VXFileSystemMonitor;

// The monitor's times and limits; tests shorten them.
struct RKLIB_API VXFSMonitorTimings {
  DWORD WatcherWait = 10000;   // the queue watcher's longest wait between looks at the queue
  DWORD QuietPeriod = 10000;   // events wait until this long has passed without a new one
  DWORD SignalDelay = 100;     // the watcher's pause before flushing (after a modified ".XMP" file)
  DWORD RenamePause = 1000;    // the worker's pause on the new name of a rename
  UINT FlushCount = 5000;      // this many waiting events are flushed without waiting
};

class RKLIB_API VXFSMQueueWatcher : public VXDelegate {
 public:
  explicit VXFSMQueueWatcher(VXFileSystemMonitor* pMonitor);
  ~VXFSMQueueWatcher() override;
  DWORD Invoke() override;
  // Wakes the watcher to flush at once (after the signal delay).
  void Signal();
  // Wakes the watcher to wait again with the monitor's new timings.
  void Retime();

 private:
  VXFileSystemMonitor* m_pMonitor;
  HANDLE m_hWake;    // manual reset
  HANDLE m_hRetime;  // auto reset
};

class RKLIB_API VXFSMonitorWorker : public VXDelegate {
 public:
  static constexpr DWORD kBufferSize = 8192;

  explicit VXFSMonitorWorker(VXFileSystemMonitor* pMonitor);
  ~VXFSMonitorWorker() override;

  // Opens the folder for change reading and starts the thread.
  bool Start(const CString& strFolder, bool bSubtree, DWORD dwNotifyFilter);
  // Cancels the pending read and closes the folder handle.
  void CloseFolder();
  void EndInvoke() override;
  DWORD Invoke() override;

  const CString& Folder() const { return m_strFolder; }
  bool Subtree() const { return m_bSubtree; }
  DWORD NotifyFilter() const { return m_dwNotifyFilter; }
  // Whether the thread has issued its first read: only from then on are the
  // folder's changes collected.
  bool Reading() const { return m_bReading; }

 private:
  struct SOverlapped {
    OVERLAPPED Overlapped;
    VXFSMonitorWorker* pWorker;
  };
  static void WINAPI CompletionRoutine(DWORD dwErrorCode, DWORD dwBytes, LPOVERLAPPED pOverlapped);
  bool IssueRead();
  void HandleRecords(DWORD dwBytes);
  void HandleRecord(DWORD dwAction, const CString& strPath, bool bFolder);
  bool IsIgnored(const CString& strPath) const;
  void Queue(UINT nCode, const CString& strFirst, const CString& strSecond, bool bSignal = false);

  VXFileSystemMonitor* m_pMonitor;
  DWORD m_dwNotifyFilter = 23;
  CString m_strFolder;
  bool m_bSubtree = false;
  std::atomic<HANDLE> m_hFolder{nullptr};
  SOverlapped m_Overlapped{};
  DWORD m_dwBufferSize = kBufferSize;
  BYTE* m_pBuffer;
  CString m_strOldName;
  CString m_strTempFolder;
  std::atomic<bool> m_bClosing{false};
  std::atomic<bool> m_bReading{false};
};

class RKLIB_API VXFileSystemMonitor : public CObject {
 public:
  explicit VXFileSystemMonitor(VXFileSystem* pFileSystem);
  ~VXFileSystemMonitor() override;
  VXFileSystemMonitor(const VXFileSystemMonitor&) = delete;
  VXFileSystemMonitor& operator=(const VXFileSystemMonitor&) = delete;

  bool Start();
  bool Stop();
  bool BeginMonitorFolder(const CString& strFolder, bool bSubtree, DWORD dwNotifyFilter);
  void EndMonitorFolder(const CString& strFolder);
  void Enable(bool bOn);
  void Pause(bool bOn);
  bool Enabled() const { return m_bEnabled; }
  bool Paused() const { return m_bPaused; }
  UINT GetEventCount();
  ULONGLONG GetIdleDuration() const;
  void SetFileSystem(VXFileSystem* pFileSystem) { m_pFileSystem = pFileSystem; }
  VXFileSystem* FileSystem() const { return m_pFileSystem; }
  // The volume serial of a path from the file system's drive cache (0 when unknown).
  DWORD VolumeSerial(const CString& strPath) const;
  // Marks a folder's cache entry stale (not recursive).
  void InvalidateFolder(const CString& strFolder) const;

  // New timings take effect at once: a watcher in its wait waits again with them.
  void SetTimings(const VXFSMonitorTimings& timings);
  VXFSMonitorTimings Timings() const;

  // The merge of a flush: what the queued events (in arrival order) come to.
  // A file removed and then added again under its name (or renamed to it) is
  // one change of that file; renames in a chain are one rename, none when the
  // chain comes back to its start; a folder added and then renamed is added
  // under its new name.
  static VXEventArray MergeEvents(const VXEventArray& events);

  // Whether the text occurs in the path as whole path components (both upper
  // case or as the caller wants them compared): C:\TEMP matches C:\TEMP\A but
  // not C:\TEMPLATES.
  static bool ContainsComponents(const CString& strPath, const CString& strText);

  // For tests, which must not change a folder before its watch sees it: whether
  // the folder's watch has set up its change reading (BeginMonitorFolder
  // returns before its worker's thread has issued the first read).
  bool WatchingForTesting(const CString& strFolder);
  // For tests of what is dropped: the first path of the last event a worker
  // handed in, kept or dropped. Workers hand in their changes in order, so
  // once a change is named here every change before it has been handled.
  CString LastHandedInForTesting();

 protected:
  friend class VXFSMonitorWorker;
  friend class VXFSMQueueWatcher;
  void AddEvent(const VXEvent& event, bool bSignal);
  void FlushQueue(bool bForce);

 private:
  std::atomic<bool> m_bEnabled{true};
  std::atomic<bool> m_bPaused{false};
  VXFileSystem* m_pFileSystem;
  VXCriticalSection m_WorkerLock;
  std::vector<VXFSMonitorWorker*> m_Workers;
  VXFSMQueueWatcher* m_pQueueWatcher;
  VXCriticalSection m_QueueLock;
  VXEventArray m_EventQueue;
  std::atomic<ULONGLONG> m_nLastEvent{0};
  CString m_strLastHandedIn;  // under m_QueueLock
  mutable VXCriticalSection m_TimingsLock;
  VXFSMonitorTimings m_Timings;  // under m_TimingsLock
};
