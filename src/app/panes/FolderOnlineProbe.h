#pragma once
// CRKFolderOnlineProbe: the online tests of a folder tree's drives, media
// and folders, run on a worker thread ("CRKFolderOnlineProbe") so that a
// network mount that does not answer never holds the tree's window.
//
// The window asks Known for an item it paints: the answer it has is
// returned at once (an item not asked about yet counts as online), and a
// key without a fresh answer is queued. The worker tests each queued key
// with a time limit of kProbeLimit: a test that has not answered by then
// counts as offline (a server that is gone makes the kernel wait far
// longer). Every answer that changes what was known, and every first answer
// of a key (or the first after Forget), posts the window's message (wParam
// 0, lParam 0); the window repaints and reads it with
// Known. TestNow answers on the caller's thread within the same limit, for
// a load that must decide at once whether a folder is shown.
//
// Threads: Known, TestNow, Forget and the destructor on the window's
// thread; the worker takes the queue and stores answers under the lock,
// posts outside it and touches no window. A test that outlives its limit
// goes on on a thread of its own and owns what it touches (the shared
// state and the file system, which lives as long as the program).
//
// Error rule: nothing throws; a test that fails or throws answers offline.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "base/VXDelegate.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXFileSystem;

class CRKFolderOnlineProbe : public VXDelegate {
 public:
  static constexpr DWORD kProbeLimit = 1000;
  // How long an answer is shown before the next paint asks again.
  static constexpr ULONGLONG kAnswerAge = 30000;

  // What one key asks: a folder (or a drive's root) on the medium of the
  // serial (0: any medium), or whether the medium is in its drive.
  struct SProbe {
    CString Key;
    bool Medium = false;
    CString Path;
    DWORD Serial = 0;
  };

  // Answers are posted to the window as the message.
  CRKFolderOnlineProbe(VXFileSystem* pFileSystem, HWND hNotify, UINT nMessage);
  // Stops the worker and waits for it; a test that still runs is left to end on its own.
  ~CRKFolderOnlineProbe() override;

  // The last answer for the key; true (online) while there is none. With
  // pFresh: whether the answer is one the next paint need not ask again.
  bool Known(const SProbe& probe, bool* pFresh = nullptr);
  bool TestNow(const SProbe& probe);
  // Every answer is asked again at its next Known.
  void Forget();
  // Holds each test for that long before it looks at the disk, as a
  // server that does not answer would; 0 ends the hold. The hold ends early
  // when the probe is destroyed.
  void HoldProbesForTesting(DWORD dwMilliseconds);
  // Keys waiting for the worker, the one it tests now among them.
  size_t PendingForTesting();

  DWORD Invoke() override;

 private:
  struct SAnswer {
    bool Online = true;
    ULONGLONG Time = 0;
    bool Queued = false;
  };
  // What the worker and the tests that outlive their limit share.
  struct SShared {
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<SProbe> Queue;
    std::map<CString, SAnswer> Answers;
    size_t Running = 0;
    bool Stopping = false;
    DWORD Hold = 0;
  };

  static bool Run(const std::shared_ptr<SShared>& shared, VXFileSystem* pFileSystem, const SProbe& probe);
  // False when the same answer was already known.
  bool Store(const SProbe& probe, bool online);
  bool Next(SProbe& probe);

  std::shared_ptr<SShared> m_shared;
  VXFileSystem* m_pFileSystem;
  HWND m_hNotify;
  UINT m_nMessage;
  bool m_bStarted = false;
};
