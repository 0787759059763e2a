#pragma once
// A general cache of rendered images under text keys: callers store copies
// and get copies back, so no image is shared with a caller. The cache counts
// width x height x 4 + 1024 bytes per image against a maximum, drops entries
// when the maximum is reached and empties itself of images on a timer.
#include <atomic>
#include <map>

#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKImageCache;
class CTZLLogfile;
class VXPIP;

// The purge thread: a timer purge after the first wait, then after every
// further wait, until it is killed.
class RKENGINE_API CRKImageCacheDelegate : public VXDelegate {
 public:
  explicit CRKImageCacheDelegate(CRKImageCache* cache);
  ~CRKImageCacheDelegate() override;

  DWORD Invoke() override;

 private:
  CRKImageCache* m_cache;
  DWORD m_firstWait;
  DWORD m_nextWait;
};

class RKENGINE_API CRKImageCache {
 public:
  // The purge thread's waits in milliseconds.
  static constexpr DWORD kFirstPurgeWait = 120000;
  static constexpr DWORD kPurgeWait = 60000;
  // What an entry counts: its pixels at four bytes plus a header, or a bare entry.
  static constexpr ULONGLONG kImageOverhead = 1024;
  static constexpr ULONGLONG kEmptyEntrySize = 24;

  struct RKENGINE_API SStats {
    DWORD entries = 0;
    DWORD onDisk = 0;
    DWORD requests = 0;
    DWORD memoryHits = 0;
    DWORD diskLoads = 0;
    ULONGLONG size = 0;
    ULONGLONG maxSize = 0;
  };

  // Starts the purge thread below normal priority.
  CRKImageCache(CTZLLogfile* log, const CString& folder, ULONGLONG maxSize);
  // Stops the purge thread (waiting without limit), then empties the cache.
  virtual ~CRKImageCache();
  CRKImageCache(const CRKImageCache&) = delete;
  CRKImageCache& operator=(const CRKImageCache&) = delete;

  // Replaces any entry of the key with a copy of the image; a size purge of
  // the older entries runs first when the size reaches the maximum.
  bool AddImage(const CString& key, const VXPIP* image);
  // True when the key's image was copied into out; the entry counts as used now.
  bool GetImage(const CString& key, VXPIP* out);
  bool RemoveImage(const CString& key);
  void ClearCache();
  void GetStats(SStats& out);

  ULONGLONG GetCacheSize() const;
  ULONGLONG GetMaxCacheSize() const;
  // No purge follows at once; the next addition that reaches it purges.
  void SetMaxCacheSize(ULONGLONG maxSize);
  DWORD GetCount() const;

  // The cache's clock for last uses: GetTickCount64, unless a test has set a
  // tick of its own (0 gives the real clock back).
  void SetTickCountForTesting(ULONGLONG tick) { m_tickForTesting.store(tick, std::memory_order_relaxed); }
  // The purge thread's waits for caches constructed afterwards (0, 0 restores the defaults).
  static void SetPurgeWaitsForTesting(DWORD firstWait, DWORD nextWait);
  void PurgeCacheForTesting(bool timer) { PurgeCache(timer); }
  // Purges the purge thread has run so far: a test that expects an entry to
  // stay waits for purges instead of a time.
  ULONG TimerPurgesForTesting() const { return m_timerPurges.load(); }

 protected:
  // Timer false: drops images, the most recently used first, until the size
  // is below 80 % of the maximum. Timer true: drops every image. Nothing
  // happens with fewer than two entries.
  void PurgeCache(bool timer);

 private:
  friend class CRKImageCacheDelegate;

  struct SEntry {
    VXPIP* image = nullptr;
    ULONGLONG lastUse = 0;
    // A disk tier would keep a stored image's file here; nothing switches it on.
    CString fileName;
  };

  static ULONGLONG AccountedSize(const SEntry& entry);
  ULONGLONG Now() const;
  // The lock is held; the entry leaves the map.
  void DropEntry(std::map<CString, SEntry*>::iterator entry);

  CTZLLogfile* m_log;
  CString m_folder;
  std::map<CString, SEntry*> m_entries;
  mutable VXCriticalSection m_lock;
  ULONGLONG m_size = 0;
  ULONGLONG m_maxSize;
  bool m_useDisk = false;
  // Minutes after which a timer purge of a disk tier would drop an image in memory or a file.
  int m_memoryAgeMinutes = 10;
  int m_fileAgeMinutes = 10;
  SStats m_stats;
  CRKImageCacheDelegate* m_purgeThread = nullptr;
  std::atomic<ULONGLONG> m_tickForTesting{0};
  std::atomic<ULONG> m_timerPurges{0};
};
