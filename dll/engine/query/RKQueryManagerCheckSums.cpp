// Files that share a checksum and size with a given file.
#include "base/TZLLogfile.h"
#include "engine/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/query/RKQueryManager.h"

bool CRKQueryManager::GetCheckSumMatchesForCRC(UINT fileId, const SCheckSumData& data, CBitVector& matches) {
  matches.Clear();
  // A checksum of 0 is that of records not yet checksummed.
  if (!m_engine || data.CheckSum == 0) return false;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::GetCheckSumMatchesForCRC", __LINE__,
                                  u"RKQueryManager");
  // The catalogue's search reads the stored records, so it sees every
  // checksum stored so far, also those of files added since the last load.
  if (m_engine->Catalog().GetFilesForCRC(data.CheckSum, data.Size, matches) != 10001) {
    matches.Clear();
    return false;
  }
  if (fileId != 0) matches.Clear(fileId);
  return !matches.IsEmpty();
}
