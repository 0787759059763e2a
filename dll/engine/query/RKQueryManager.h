#pragma once
// The engine's query service: stored query definitions, text searches,
// groupings by tag value, GPS look-ups and checksum duplicates. This holds
// its caches; each has its own lock, and the GPS and checksum caches carry a
// stale flag that makes their next use load them afresh.
#include <map>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "engine/RKEngineExport.h"
#include "win32/AfxMt.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class RKENGINE_API CRKQueryManager {
 public:
  // One distinct value of a grouping and the files that have it.
  struct RKENGINE_API SGroupEntry {
    CString Value;
    CBitVector Files;
  };
  // The values of one tag and their files, as last computed.
  struct RKENGINE_API SGrouping {
    UINT Tag = 0;
    std::vector<SGroupEntry> Groups;
    COleDateTime Computed;
    COleDateTime LastUsed;
    SGrouping() {
      Computed.SetStatus(COleDateTime::invalid);
      LastUsed.SetStatus(COleDateTime::invalid);
    }
    void Reset() { *this = SGrouping(); }
  };
  // The raw values of a file's GPS tags; Valid is false until they are read.
  struct RKENGINE_API SGPSCoordinates {
    double Latitude = 0.0;
    double Longitude = 0.0;
    double Altitude = 0.0;
    bool Valid = false;
  };
  // The key under which files count as duplicates: checksum, then size.
  struct RKENGINE_API SCheckSumData {
    ULONG CheckSum = 0;
    ULONGLONG Size = 0;
    bool operator<(const SCheckSumData& other) const {
      if (CheckSum != other.CheckSum) return CheckSum < other.CheckSum;
      return Size < other.Size;
    }
  };
  // One file in SingleFile, or once a second file shares the key, all of
  // them in Files (SingleFile then 0).
  struct RKENGINE_API SCheckSumEntry {
    UINT SingleFile = 0;
    std::unique_ptr<CBitVector> Files;
  };

  typedef std::map<CString, SGrouping> GroupingCache;
  typedef std::map<UINT, SGPSCoordinates> GPSCache;
  typedef std::map<SCheckSumData, SCheckSumEntry> CheckSumCache;

  CRKQueryManager();
  virtual ~CRKQueryManager();
  CRKQueryManager(const CRKQueryManager&) = delete;
  CRKQueryManager& operator=(const CRKQueryManager&) = delete;

  // Null until a database is created or opened.
  CRKEngine5* Engine() const { return m_engine; }

  // ---- life and storage
  // For a new database: attaches the engine and makes the table of the
  // visual query data; false when its script failed (logged).
  bool Create(CRKEngine5* engine);
  // Attaches the engine and starts with every cache stale.
  void Open(CRKEngine5* engine);
  // Empties the caches; the engine stays attached.
  void Close();

  // Empties every cache; the GPS and checksum caches become stale, so
  // their next use loads them again.
  void ClearCaches();

  // Each under its cache's lock: the event monitor updates the caches.
  bool IsGPSCacheStale() const;
  bool IsCheckSumCacheStale() const;

  // ---- a file's visual-query data and cache upkeep on removal (RKQueryManagerFiles.cpp)
  // Events of group 5300: a file's GPS entry changed, a grouping changed
  // (first text its key).
  static constexpr UINT kEventGroup = 5300;
  enum : UINT { eEventGroupingChanged = 6, eEventGPSChanged = 51 };
  // The target's rows of vxv_core become copies of the source's.
  DWORD VisualQueryDataCopy(UINT source, UINT target);
  // False in every case, as callers expect of it.
  bool VisualQueryDataRemove(UINT fileId);
  // Called by the engine: the file leaves the GPS cache, the groupings and
  // vxv_core; the checksum cache becomes stale.
  void OnFileRemove(UINT fileId);
  void SetEngineForTesting(CRKEngine5* engine) { m_engine = engine; }

  // ---- checksum duplicates (RKQueryManagerCheckSums.cpp)
  // The other files whose record has this checksum and size, found by the
  // catalogue's checksum search; true when there is any.
  bool GetCheckSumMatchesForCRC(UINT fileId, const SCheckSumData& data, CBitVector& matches);

  void SetGroupingForTesting(const CString& key, const SGrouping& grouping);
  void SetGPSForTesting(UINT fileId, const SGPSCoordinates& coordinates);
  void SetCheckSumForTesting(const SCheckSumData& key, UINT singleFile, const CBitVector* files);
  void SetCachesFreshForTesting();
  // Entries of the grouping, GPS and checksum caches.
  size_t GroupingEntriesForTesting();
  size_t GPSEntriesForTesting();
  size_t CheckSumEntriesForTesting();

 private:
  CRKEngine5* m_engine = nullptr;
  mutable CCriticalSection m_groupingLock;
  GroupingCache m_groupingCache;
  mutable CCriticalSection m_gpsLock;
  GPSCache m_gpsCache;
  bool m_gpsCacheStale = true;
  mutable CCriticalSection m_checkSumLock;
  CheckSumCache m_checkSumCache;
  bool m_checkSumCacheStale = true;
};
