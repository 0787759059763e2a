// The purge policy of the Direct2D image cache (RKDXCacheManager.h): items
// released by age in passes whose thresholds tighten with the level, then
// by memory pressure while the process's working set stays high.
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/viewer/RKDXCacheManager.h"
#include "ui/WinUser.h"
#include "win32/Memory.h"

namespace {

constexpr ULONGLONG kPurgeThresholds[5] = {60000, 30000, 20000, 10000, 5000};
constexpr ULONGLONG kPurgeHighWorkingSet = 0xA0000000ull;  // 2.5 GiB: phase 2 starts
constexpr ULONGLONG kPurgeLowWorkingSet = 0x80000000ull;   // 2 GiB: phase 2 may stop
constexpr UINT kPurgeManyLoaded = 30;

SIZE_T PurgeWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  return GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.WorkingSetSize : 0;
}

ULONGLONG PurgeItemBytes(const CRKDXCacheManager::SCacheItem& item) {
  return ULONGLONG(item.width) * item.height * 4 + 1024;
}

}  // namespace

bool CRKDXCacheManager::ItemLocked(const ItemPtr& item, DWORD timeout) {
  // A bitmap a window draws or the loader decodes is never released under it.
  return !item->locked && item->Lock(timeout);
}

// The loaded count and the estimate describe the items that stay after the
// last pass: each pass counts them afresh.
void CRKDXCacheManager::PurgePhaseOne(int passes, ULONGLONG now, std::vector<UINT>& released, UINT& loaded) {
  for (int pass = 0; pass <= passes; ++pass) {
    loaded = 0;
    m_byteEstimate = 0;
    for (auto it = m_items.begin(); it != m_items.end();) {
      const ItemPtr item = *it;
      if (!ItemLocked(item, kLockPurge)) {
        ++it;
        continue;
      }
      if (item->state == eStateLoaded) {
        if (now - item->lastUse > kPurgeThresholds[pass]) {
          released.push_back(item->fileId);
          ResetGuarded(*item);
          item->Unlock();
          it = m_items.erase(it);
          continue;
        }
        ++loaded;
        m_byteEstimate += PurgeItemBytes(*item);
      }
      item->Unlock();
      ++it;
    }
  }
}

void CRKDXCacheManager::PurgePhaseTwo(ULONGLONG now, UINT loaded, std::vector<UINT>& released) {
  UINT releasedHere = 0;
  for (int pass = 0; pass <= 4; ++pass) {
    for (auto it = m_items.begin(); it != m_items.end();) {
      const ItemPtr item = *it;
      bool erased = false;
      if (ItemLocked(item, kLockPurge)) {
        if (item->state == eStateLoaded && now - item->lastUse > kPurgeThresholds[pass]) {
          released.push_back(item->fileId);
          const ULONGLONG bytes = PurgeItemBytes(*item);
          m_byteEstimate -= std::min(m_byteEstimate, bytes);
          ResetGuarded(*item);
          item->Unlock();
          it = m_items.erase(it);
          erased = true;
          ++releasedHere;
        } else {
          item->Unlock();
        }
      }
      if (!erased) ++it;
      if (PurgeWorkingSet() < kPurgeLowWorkingSet || releasedHere >= loaded / 2) break;
    }
  }
}

void CRKDXCacheManager::Purge(int level) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CRKDXCacheManager::Purge", __LINE__,
                                  RK_SOURCE_FILE);
  CSingleLock guard(&m_lock, TRUE);
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatusEx(&status);
  if (status.dwMemoryLoad >= 90) level = 3;
  const ULONGLONG now = Now();
  std::vector<UINT> released;
  UINT loaded = 0;
  PurgePhaseOne(std::clamp(level, 0, 4), now, released, loaded);
  if (loaded > kPurgeManyLoaded || PurgeWorkingSet() > kPurgeHighWorkingSet) PurgePhaseTwo(now, loaded, released);
  if (released.empty()) return;
  if (m_d3dContext) m_d3dContext->Flush();
  if (CTZLLogfile* log = COrvidaApp::CurrentLog(); log && log->GetLogLevel() >= 10) {
    const ULONG inCache = ULONG(std::count_if(m_items.begin(), m_items.end(),
                                              [](const ItemPtr& item) { return item->state == eStateLoaded; }));
    log->AddFormat(u"Purge-Stats: %lu entries in cache (%lu MB). %lu items released.", 10, __LINE__, RK_SOURCE_FILE,
                   inCache, static_cast<ULONG>(m_byteEstimate >> 20), static_cast<ULONG>(released.size()));
  }
  m_lastPurgedIds = released;
  if (m_ownerHwnd && IsWindow(m_ownerHwnd))
    PostMessageW(m_ownerHwnd, RKDXCacheManagerMessage(), eNotifyPurged, LPARAM(released.size()));
}
