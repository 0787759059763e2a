#pragma once
// The cache manager's worker threads: loaders that load one preview at a
// time into an image, and the statistics thread that counts the folders.
#include <atomic>

#include "base/VXDelegate.h"
#include "engine/caches/RKCacheManager.h"
#include "imaging/VXPIP.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKCacheManagerLoaderDelegate : public VXDelegate {
 public:
  explicit CRKCacheManagerLoaderDelegate(CRKCacheManager* manager);
  ~CRKCacheManagerLoaderDelegate() override;
  CRKCacheManagerLoaderDelegate(const CRKCacheManagerLoaderDelegate&) = delete;
  CRKCacheManagerLoaderDelegate& operator=(const CRKCacheManagerLoaderDelegate&) = delete;
  DWORD Invoke() override;

  bool Idle() const;
  // The request, filled by the manager under its dispatch lock while idle.
  DWORD m_flags = 0;
  CRKCacheManager::SAsynchInfo* m_record = nullptr;
  UINT m_fileId = 0;
  UINT m_sourceId = 0;
  // The tag of the record the loader works for (0: none).
  std::atomic<DWORD> m_tag{0};
  DWORD m_callerValue = 0;
  CString m_path;
  LONG m_width = 0;
  LONG m_height = 0;
  HMONITOR m_monitor = nullptr;
  CRKCacheManager::SSharpenParams m_sharpen;
  HANDLE m_endSignal = nullptr;
  // Manual-reset events: a request waits, the load is done, it is cancelled.
  HANDLE m_request = nullptr;
  HANDLE m_done = nullptr;
  HANDLE m_cancel = nullptr;
  // The outcome of the last load.
  bool m_result = false;
  std::atomic<bool> m_aborted{false};
  // A synchronous caller has yet to take the image out.
  std::atomic<bool> m_reserved{false};
  VXPIP m_image;

 private:
  void Load();
  bool LoadInto(VXPIP& target, CRKCacheManager::SAsynchInfo* record);
  static bool OpCallback(ULONG_PTR user, int phase, int percent);
  CRKCacheManager* m_manager;
};

class CRKCacheManagerStatsDelegate : public VXDelegate {
 public:
  explicit CRKCacheManagerStatsDelegate(CRKCacheManager* manager);
  DWORD Invoke() override;

 private:
  CRKCacheManager* m_manager;
};

class CRKEngine5;

// An engine option by id; the fallback when the engine has no such option.
__int64 CacheManagerOption(CRKEngine5* engine, int id, __int64 fallback);
