// The checksum cache: the files that share a checksum and size, for the
// duplicate checks of the engine.
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/query/RKQueryManager.h"
#include "win32/AfxMt.h"

// Keeps a map from checksum and size to the files that have both, so that duplicates are found
// without walking the catalogue. It is filled on the first query after being marked stale; while
// stale, single updates and removals do nothing. An entry holds one file id directly and changes
// to a bit vector when a second file arrives. The public steps share one lock and call each other
// while holding it, so a thread must be able to take it again.
void CRKQueryManager::LoadChecksums() {
  if (!m_engine) return;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::LoadChecksums", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_checkSumLock, TRUE);
  m_checkSumCacheStale = false;
  m_checkSumCache.clear();
  try {
    std::vector<UINT> files;
    m_engine->GetFiles(files);
    CRKCatalog& catalog = m_engine->Catalog();
    for (UINT file : files) {
      CRKCatFile5 record;
      // Files whose lookup gives any other result are left out, so they can't appear as
      // duplicates.
      if (catalog.LookupFile(file, record) != 10001) continue;
      FileCheckSum(file, SCheckSumData{record.Properties().CRC, record.Properties().Size});
    }
  } catch (...) {
    // The cache keeps what was filed and counts as loaded.
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

// Takes no lock itself, so the caller must hold it. If file 7 is filed first, SingleFile is 7;
// when file 9 follows, both go into Files and SingleFile returns to 0. Filing the same id again
// changes nothing. Id 0 stands for "no file" and can't be filed.
void CRKQueryManager::FileCheckSum(UINT fileId, const SCheckSumData& key) {
  SCheckSumEntry& entry = m_checkSumCache[key];
  if (!entry.Files) {
    if (entry.SingleFile == 0 || entry.SingleFile == fileId) {
      entry.SingleFile = fileId;
      return;
    }
    entry.Files = std::make_unique<CBitVector>();
    entry.Files->Set(entry.SingleFile, 32);
    entry.SingleFile = 0;
  }
  entry.Files->Set(fileId, 32);
}

void CRKQueryManager::UpdateCheckSum(UINT fileId) {
  CSingleLock lock(&m_checkSumLock, TRUE);
  // A stale cache is rebuilt whole on its next use.
  if (m_checkSumCacheStale || !m_engine) return;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKQueryManager::UpdateCheckSum", __LINE__, RK_SOURCE_FILE);
  // The old entry must go first: after a change of content the file has another key and would
  // otherwise be listed under both. If the lookup below fails, the file stays out of the cache.
  RemoveCheckSum(fileId);
  CRKCatFile5 record;
  if (m_engine->Catalog().LookupFile(fileId, record) != 10001) return;
  FileCheckSum(fileId, SCheckSumData{record.Properties().CRC, record.Properties().Size});
}

void CRKQueryManager::RemoveCheckSum(UINT fileId) {
  CSingleLock lock(&m_checkSumLock, TRUE);
  if (m_checkSumCacheStale || !m_engine) return;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKQueryManager::RemoveCheckSum", __LINE__, RK_SOURCE_FILE);
  // The walk covers the whole map because the key under which the file was filed isn't known here;
  // its record may already hold a new checksum. The cost grows with the number of entries.
  for (auto it = m_checkSumCache.begin(); it != m_checkSumCache.end();) {
    SCheckSumEntry& entry = it->second;
    if (entry.SingleFile == fileId) entry.SingleFile = 0;
    if (entry.Files) entry.Files->Clear(fileId);
    // An entry without files is dropped: it would answer as a match of file 0.
    if (entry.SingleFile == 0 && (!entry.Files || entry.Files->IsEmpty()))
      it = m_checkSumCache.erase(it);
    else
      ++it;
  }
}

bool CRKQueryManager::GetCheckSumMatchesForCRC(UINT fileId, const SCheckSumData& data, CBitVector& matches) {
  if (!m_engine) {
    matches.Clear();
    return false;
  }
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::GetCheckSumMatchesForCRC", __LINE__,
                                  RK_SOURCE_FILE);
  CSingleLock lock(&m_checkSumLock, TRUE);
  // The load runs under the lock already held, so no other thread sees a half-filled map.
  if (m_checkSumCacheStale) LoadChecksums();
  matches.Clear();
  auto found = m_checkSumCache.find(data);
  if (found != m_checkSumCache.end()) {
    const SCheckSumEntry& entry = found->second;
    if (entry.Files)
      matches = *entry.Files;
    else if (entry.SingleFile != 0)
      matches.Set(entry.SingleFile, 32);
  }
  // A file is not its own duplicate. Pass 0 to get every file with this checksum and size.
  if (fileId != 0) matches.Clear(fileId);
  return !matches.IsEmpty();
}

// Read matches only after a true result: the early returns here leave its earlier content in
// place.
bool CRKQueryManager::GetCheckSumMatchesForFile(UINT fileId, CBitVector& matches) {
  if (!m_engine) return false;
  CRKCatFile5 record;
  if (m_engine->Catalog().LookupFile(fileId, record) != 10001) return false;
  return GetCheckSumMatchesForCRC(fileId, SCheckSumData{record.Properties().CRC, record.Properties().Size}, matches);
}
