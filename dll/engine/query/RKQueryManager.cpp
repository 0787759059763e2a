#include "engine/query/RKQueryManager.h"

#include "engine/query/RKQueryManagerMonitor.h"
#include "engine/query/RKQueryManagerVisual.h"
#include "vision/VXVision.h"

CRKQueryManager::CRKQueryManager()
    : m_monitor(std::make_unique<CQMEQM>(this)), m_vqLoader(std::make_unique<CUQVisualQueryDataLoaderDel>(this)) {}

CRKQueryManager::~CRKQueryManager() {
  // The monitor stops before the caches it keeps; entries own their bit
  // vectors, and the caches go before their locks.
  Close();
  m_monitor.reset();
  ClearCaches();
}

void CRKQueryManager::ClearCaches() {
  try {
    // The loader first: it takes the visual cache locks emptied below.
    StopVisualQueryDataLoader();
  } catch (...) {
    // A loader that cannot be stopped finds its caches emptied and loads them again.
  }
  ClearCacheContents();
}

void CRKQueryManager::ClearCacheContents() {
  try {
    // Each flag is set with its cache emptied under one lock: nobody finds
    // an empty cache marked as loaded.
    {
      CSingleLock lock(&m_groupingLock, TRUE);
      m_groupingCache.clear();
      m_groupingStamps.clear();
      m_groupFilesCache.clear();
      m_groupFilesStamps.clear();
    }
    {
      CSingleLock lock(&m_gpsLock, TRUE);
      m_gpsCacheStale = true;
      m_gpsCache.clear();
    }
    {
      CSingleLock lock(&m_checkSumLock, TRUE);
      m_checkSumCacheStale = true;
      m_checkSumCache.clear();
    }
    ClearVQColorCache(0);
    ClearVQCache(0);
    ClearMatrixCache(0);
  } catch (...) {
    // Emptying caches is best effort: a cache left full is only stale.
  }
}

bool CRKQueryManager::IsGPSCacheStale() const {
  CSingleLock lock(&m_gpsLock, TRUE);
  return m_gpsCacheStale;
}

bool CRKQueryManager::IsCheckSumCacheStale() const {
  CSingleLock lock(&m_checkSumLock, TRUE);
  return m_checkSumCacheStale;
}

void CRKQueryManager::SetGroupingForTesting(const CString& key, const SGrouping& grouping) {
  CSingleLock lock(&m_groupingLock, TRUE);
  m_groupingCache[key] = std::make_shared<SGrouping>(grouping);
}

void CRKQueryManager::SetGPSForTesting(UINT fileId, const SGPSCoordinates& coordinates) {
  CSingleLock lock(&m_gpsLock, TRUE);
  m_gpsCache[fileId] = coordinates;
}

void CRKQueryManager::SetCheckSumForTesting(const SCheckSumData& key, UINT singleFile, const CBitVector* files) {
  CSingleLock lock(&m_checkSumLock, TRUE);
  SCheckSumEntry& entry = m_checkSumCache[key];
  entry.SingleFile = singleFile;
  entry.Files = files ? std::make_unique<CBitVector>(*files) : nullptr;
}

void CRKQueryManager::SetCachesFreshForTesting() {
  {
    CSingleLock lock(&m_gpsLock, TRUE);
    m_gpsCacheStale = false;
  }
  CSingleLock lock(&m_checkSumLock, TRUE);
  m_checkSumCacheStale = false;
}

size_t CRKQueryManager::GroupingEntriesForTesting() {
  CSingleLock lock(&m_groupingLock, TRUE);
  return m_groupingCache.size();
}

size_t CRKQueryManager::GPSEntriesForTesting() {
  CSingleLock lock(&m_gpsLock, TRUE);
  return m_gpsCache.size();
}

size_t CRKQueryManager::CheckSumEntriesForTesting() {
  CSingleLock lock(&m_checkSumLock, TRUE);
  return m_checkSumCache.size();
}
