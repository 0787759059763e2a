#pragma once
// The base of every filter of a query, and the scored result sets that
// filters and queries fill.
//
// A filter narrows a set of file ids: its Run gets the files the earlier
// filters of its query accepted (the scope) and, where it compares with
// them, the original files, and puts the accepted files into a result set,
// under the key 0 with the score 100 when it only accepts or rejects, or
// under the id of an original file with a score from 0 to 100.
//
// Time stamps are local times in whole seconds, so two changes within one
// second share a stamp. Beside the stamp, every filter and every result set
// carries a change sequence number that is never stored: taken from one
// process-wide counter at each change, it orders changes within a second,
// so that a query can tell whether a cached result was computed after its
// filter last changed.
#include <atomic>
#include <cstddef>
#include <map>
#include <vector>

#include "engine/RKEngineExport.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitVector;
class CRKEngine5;
class CRKFile;
class CRKQuery;
class CRKQueryManager;
class CTZLLogfile;

class RKENGINE_API CRKQueryBase {
 public:
  // Filter ids; written into stored queries, so their values are fixed.
  enum EQueryID : int {
    eQueryNone = 0,
    eQueryFileName = 200,
    eQueryFileFormat = 300,
    eQueryFileSize = 400,
    eQueryDimensions = 500,
    eQueryRating = 600,
    eQueryLabel = 700,
    eQueryRLI = 750,
    eQueryDateTime = 800,
    eQueryGPS = 900,
    eQueryColor = 1000,
    eQueryMatch = 1100,
    eQueryCols = 1200,
    eQueryCats = 1300,
    eQueryFolders = 1400,
    eQueryMetadata = 1500,
    eQueryAttr = 1600,
    eQueryMDValues0 = 1700,
    eQueryMDValues1 = 1701,
    eQueryMDValues2 = 1702,
    eQueryMDValues3 = 1703,
    eQueryMDValues4 = 1704,
    eQueryAttributes = 1900,
    eQueryVersions = 2000,
  };

  // Search operators of the text, metadata and attribute searches.
  enum ESearchOp : int {
    eOpEmpty = 5,  // attribute search: no non-empty value
    eOpEquals = 10,
    eOpContains = 20,
    eOpBeginsWith = 30,
    eOpEndsWith = 40,
    eOpNotEquals = 100,
    eOpNotContains = 110,
    eOpNotBeginsWith = 120,
    eOpNotEndsWith = 130,
    eOpRegExp = 1000,
    eOpNotRegExp = 1010,
    eOpLess = 2000,
    eOpLessOrEqual = 2010,
    eOpGreater = 2020,
    eOpGreaterOrEqual = 2030,
    eOpNumEquals = 2040,
    eOpNumNotEquals = 2050,
    eOpBetween = 2060,  // a range "low..high": attribute and metadata searches
  };

  // Where a query's files come from; set and read by the main program, the
  // engine only stores and copies it.
  enum ESourceType : int { eSourceNone = 0 };

  // One row of the family table: a filter id, its class, and whether a
  // query creates an object of it.
  struct SFamilyEntry {
    EQueryID ID;
    const char16_t* ClassName;
    bool CreatedByQuery;
  };
  // The family table in id order.
  static const SFamilyEntry* FamilyTable(size_t& count);

  // The scored result of a filter or a query: per reference key (0 = no
  // reference, else the id of an original file) a list of entries.
  class RKENGINE_API CResultSet {
   public:
    struct SResultEntry {
      double Score = 0.0;  // 0 to 100, 100 a full match
      UINT FileId = 0;
      SResultEntry() = default;
      SResultEntry(double score, UINT fileId) : Score(score), FileId(fileId) {}
      bool operator==(const SResultEntry& other) const {
        return Score == other.Score && FileId == other.FileId;
      }
    };
    typedef std::vector<SResultEntry> EntryList;
    typedef std::map<UINT, EntryList> EntryMap;

    CResultSet();
    CResultSet(const CResultSet& other);
    CResultSet(CResultSet&& other) noexcept;
    CResultSet& operator=(const CResultSet& other);
    CResultSet& operator=(CResultSet&& other) noexcept;
    ~CResultSet();

    // One entry per id, in the order of the ids, each with the score.
    static void Fill(std::vector<SResultEntry>& out, const std::vector<UINT>& fileIds, double score);

    // Removes every key and entry; touches the time stamp.
    void Clear();
    // Time stamp = now (and a new change sequence number).
    void Touch();

    // Overwrites the entry of the same file under the key, else appends.
    void Add(UINT key, const SResultEntry& entry);
    // A new key takes the vector as given; an existing key takes each entry
    // as the single-entry form does.
    void Add(UINT key, const std::vector<SResultEntry>& entries);
    // Appends one entry of score 100 per set bit, in ascending order,
    // without looking for entries of the same files.
    void Add(UINT key, const CBitVector& files);

    // The keys as bits.
    void GetScope(CBitVector& scope) const;
    // Every file id listed under any key.
    void GetMatches(CBitVector& matches) const;
    UINT CountMatches() const;
    // The first entry of the file under the key.
    bool GetEntry(UINT key, UINT fileId, SResultEntry& entry) const;

    // Keeps the keys whose bit in the set equals keep.
    void AdjustOriginals(const CBitVector& set, bool keep);
    // Under every key keeps the entries whose file's bit equals keep; keys stay.
    void AdjustMatches(const CBitVector& set, bool keep);
    // Drops the keys and entries of files no longer in the database.
    void Validate(CRKQueryManager* manager);
    // Sorts every key's list by score, highest first, then drops scores
    // below the minimum (when it is above 0) and entries beyond the count
    // (when it is not 0); stops after the key at which the flag is set.
    void CutOff(double minScore, UINT maxCount, const std::atomic<bool>* cancel = nullptr);

    // Throw CRKException on a stream failure.
    void Store(CRKFile* file) const;
    void Load(CRKFile* file);

    // The time stamp, the record's first member.
    const COleDateTime& Timestamp() const { return m_timestamp; }
    // Orders changes within one second; never stored.
    ULONGLONG ChangeSequence() const { return m_sequence; }
    const EntryMap& Entries() const { return m_entries; }
    EntryMap& Entries() { return m_entries; }

   private:
    COleDateTime m_timestamp;
    EntryMap m_entries;
    ULONGLONG m_sequence = 0;
  };
  typedef CResultSet::SResultEntry SResultEntry;

  // The next value of the process-wide change counter (never 0).
  static ULONGLONG NextChangeSequence();

  CRKQueryBase(EQueryID id, CRKQuery* query);
  CRKQueryBase(const CRKQueryBase& other);
  CRKQueryBase& operator=(const CRKQueryBase& other);

  virtual ~CRKQueryBase();
  virtual bool RequiresOriginals() const;
  virtual void Enable(bool on);
  virtual void Cancel();
  // Base: clears the cancel flag; true.
  virtual bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope);
  virtual CRKQueryBase* Clone() const;
  // Disabled, time stamp touched; filters also restore their defaults.
  virtual void Clear();
  // The common record head; filters write their own fields after it. Throw
  // CRKException on a stream failure.
  virtual void Store(CRKFile* file);
  virtual void Load(CRKFile* file);

  EQueryID ID() const { return m_id; }
  bool Enabled() const { return m_enabled; }
  bool Canceled() const { return m_canceled.load(std::memory_order_relaxed); }
  // Time stamp = now: the parameters changed.
  void Touch();
  // Takes new parameters; equal ones keep the time stamp and so the cached result.
  template <typename Params>
  void AssignParams(Params& current, const Params& params) {
    if (params == current) return;
    current = params;
    Touch();
  }
  const COleDateTime& Timestamp() const { return m_timestamp; }
  ULONGLONG ChangeSequence() const { return m_sequence; }
  CRKQuery* Query() const { return m_query; }
  void SetQuery(CRKQuery* query) { m_query = query; }

 protected:
  // A stored count, then that many items each read by `read`; an item takes
  // at least minBytesEach bytes, and a count beyond the data fails before
  // anything is allocated for it.
  template <typename File, typename Item, typename Read>
  static void LoadItems(File& file, std::vector<Item>& items, Read read, UINT minBytesEach = 1) {
    const UINT count = file.ReadCount(minBytesEach);
    items.reserve(count);
    for (UINT i = 0; i < count; ++i) {
      Item item;
      read(item);
      items.push_back(item);
    }
  }
  // Through the owning query's manager; null when any link is missing.
  CRKEngine5* Engine() const;
  CTZLLogfile* LogFile() const;

 private:
  EQueryID m_id;
  bool m_enabled = false;
  COleDateTime m_timestamp;
  CRKQuery* m_query;
  std::atomic<bool> m_canceled{false};
  ULONGLONG m_sequence = 0;
};
