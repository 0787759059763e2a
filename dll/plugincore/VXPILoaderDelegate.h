#pragma once
// Loads one image file at a time on its own worker thread
// ("VXPILoaderDelegate"), through the plug-in that the plug-in manager picks
// for the file, into an image buffer it owns; reports the start, progress,
// an abort and the end of each load by posting the registered message
// "VXPILoaderDelegateMsg" to a notifier window, and hands the picture over
// on request. A newer request always replaces an older one.
//
// All loaders of the user's processes together decode at most twice the
// number of processors at once (the named semaphore
// "VXPILoaderDelegateSema").
//
// Owner's order: construct, BeginInvoke, any number of EnqueueFile (each
// answered by Started, then Finished, with Progress and Aborted between),
// GetFile after Finished with result 1, then Cancel, kill and wait, delete.
// The owner's thread calls the public members; the worker runs Invoke.
// The notifier's handle is taken once, when the loader is made: the worker
// never reads the window object, which its thread may destroy meanwhile.
#include <atomic>
#include <mutex>

#include "base/VXDelegate.h"
#include "plugincore/VXPICoreExport.h"
#include "plugincore/VXPIFileFormat.h"
#include "win32/AfxMt.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CWnd;
class VXPIP;

class VXPICORE_API VXPILoaderDelegate : public VXDelegate {
 public:
  enum EState : int { Idle = 0, Loading = 1, Done = 2 };
  // The message's WPARAM.
  enum EMsg : UINT {
    Started = 0,   // LPARAM 0
    Finished = 1,  // LPARAM a heap SLoaderResult that the receiver deletes
    Aborted = 2,   // LPARAM 0
    Progress = 3,  // LPARAM the percentage the plug-in reported
  };
  struct VXPICORE_API SLoaderResult {
    // 0 failed or no picture, 1 the buffer holds a picture, 2 aborted.
    DWORD Result;
    // The caller's flags of the request it answers.
    DWORD RequestFlags;
    // Counted, so that tests see every record the receivers free.
    static void* operator new(size_t size);
    static void operator delete(void* record) noexcept;
  };
  // The records made and freed in this process so far.
  static void ResultCountsForTesting(ULONG& made, ULONG& freed);

  // The id of the registered message "VXPILoaderDelegateMsg".
  static const UINT MSG;

  // The options are copied (default ones when null); the thread is not started.
  explicit VXPILoaderDelegate(const VXPIFileFormat::SLoadInfo* loadInfo = nullptr, CWnd* notifier = nullptr);
  // Stops a worker still running (kill and wait), then frees the buffer.
  ~VXPILoaderDelegate() override;

  // Also aborts a running load, as Cancel does but without waiting: the
  // owner's KillAndWait bounds the wait.
  void Kill() override;

  // Ends a running load, then stores the request for the worker.
  void EnqueueFile(const CString& file, int page, DWORD flags);
  // Aborts the running load and waits (at most 60 s) until it ended; does
  // nothing when no load runs.
  void Cancel();
  bool WaitForCompletion(DWORD milliseconds);
  // A request is pending or running.
  bool IsProcessing();
  // Waits for a running load to end; true when the last one gave a picture.
  bool HasFile();
  // False at once while a load runs. Swap hands the picture over without
  // copying pixels (the target's own is unloaded); else it is copied.
  bool GetFile(VXPIP* target, bool swap);

  VXPIFileFormat::SLoadInfo& LoadInfo() { return m_LoadInfo; }
  const VXPIFileFormat::SLoadInfo& LoadInfo() const { return m_LoadInfo; }
  CWnd* NotifierWindow() const { return m_pNotifierWindow; }
  CString FileName();
  int Page();

  DWORD Invoke() override;
  void EndInvoke() override;

  // The progress callback handed to the plug-in; UserData is the loader.
  static bool PPICB(const VXPIFileFormat::SCBIData* data);

 protected:
  // Posts MSG to the notifier window; false when there is none (or no handle).
  bool DoSend(EMsg code, LONG_PTR value);  // the message's LPARAM
  void ChangeStateMT(EState state);

 private:
  // The request the worker took.
  struct SLoaderRequest {
    CString File;
    int Page = 0;
    DWORD Flags = 0;
    VXPIFileFormat::SLoadInfo LoadInfo;
    ULONGLONG Serial = 0;
  };
  SLoaderRequest TakeRequest();
  // Takes the request and loads it; throws what the plug-in throws.
  void Load(HANDLE semaphore);
  // The abort event is set, a newer request came in or the loader was killed.
  bool AbortSet() const;
  DWORD Identity() const;

  CWnd* m_pNotifierWindow;
  // Taken from m_pNotifierWindow when the loader is made; a handle that
  // has gone takes no posts (handles are never reused).
  const HWND m_hNotifier;
  VXPIFileFormat::SLoadInfo m_LoadInfo;
  // Read by Cancel on the owner's thread under m_plugInLock.
  std::atomic<VXPIFileFormat*> m_pPlugIn{nullptr};
  VXPIP* m_pImage;
  EState m_eState = Idle;
  CString m_strFileName;
  int m_nPage = 0;
  DWORD m_dwRequestFlags = 0;
  // Counts the requests (written under the state lock), so that the
  // worker leaves a newer one pending and ends the load it runs for it.
  std::atomic<ULONGLONG> m_nRequestSerial{0};
  // The serial of the request being loaded.
  std::atomic<ULONGLONG> m_nLoadingSerial{0};
  CCriticalSection m_StateLock;
  CCriticalSection m_ImageLock;
  // Keeps the worker from letting go of its plug-in while Cancel calls it.
  std::mutex m_plugInLock;
  HANDLE m_hRequest;
  HANDLE m_hIdle;
  HANDLE m_hAbort;
};

// While it lives, loaders started in this process share the semaphore of
// this name instead of "VXPILoaderDelegateSema", so that a test that holds
// every slot from another process neither waits for nor blocks the loaders
// of the user's other processes (other tests running at the same time).
class VXPICORE_API VXPILoaderSemaphoreForTesting {
 public:
  explicit VXPILoaderSemaphoreForTesting(const CString& name);
  ~VXPILoaderSemaphoreForTesting();
  VXPILoaderSemaphoreForTesting(const VXPILoaderSemaphoreForTesting&) = delete;
  VXPILoaderSemaphoreForTesting& operator=(const VXPILoaderSemaphoreForTesting&) = delete;
};
