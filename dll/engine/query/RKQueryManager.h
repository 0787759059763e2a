#pragma once
// The engine's query service: stored query definitions, text searches,
// groupings by tag value, GPS look-ups and checksum duplicates. This holds
// its caches; each has its own lock, and the GPS and checksum caches carry a
// stale flag that makes their next use load them afresh.
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/VXBlob.h"
#include "base/VXLangString.h"
#include "engine/RKEngineExport.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQueryBase.h"
#include "win32/AfxMt.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKQuery;
class CRKQueryManagerTestAccess;
class CRKThumb;
class CRKQueryColor;
class CRKQueryMatch;
class CUQVisualQueryDataLoaderDel;
class VXColorMatrixExtractor;
class VXPIP;
class VXVisionColorMatrix;
class VXVisionDescriptor;
class CRKQueryStack;
struct SMDQueryValue;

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

  // The values of a grouping with their files as ascending id lists, in
  // the grouping's order: the form for callers that count, where a value's
  // files take four bytes each instead of a set as long as the highest id.
  // Handed out shared and never changed once handed out.
  struct RKENGINE_API SGroupFiles {
    UINT Tag = 0;
    std::vector<CString> Values;
    // Value i's files are Files[Starts[i]] up to Files[Starts[i + 1]].
    std::vector<UINT> Starts{0};
    std::vector<UINT> Files;
    // The distinct values the tag has (empty ones left out with
    // eGroupNoEmpty); above Values.size() when the read passed its limit.
    UINT ValueCount = 0;
    size_t Size() const { return Values.size(); }
    UINT FileCount(size_t index) const { return Starts[index + 1] - Starts[index]; }
    // Value index's files that are in the scope.
    UINT CountInScope(size_t index, const CBitVector& scope) const;
  };

  typedef std::map<CString, std::shared_ptr<SGrouping>> GroupingCache;
  typedef std::map<CString, std::shared_ptr<const SGroupFiles>> GroupFilesCache;
  typedef std::map<UINT, SGPSCoordinates> GPSCache;
  typedef std::map<SCheckSumData, SCheckSumEntry> CheckSumCache;

  // The engine event monitor (RKQueryManagerMonitor.h): a worker thread that
  // hands the engine's file and metadata events to the cache upkeep.
  class CQMEQM;
  // ---- visual query data (RKQueryManagerVisual*.cpp)
  // The descriptors of one picture: colour layout, edge histogram, dominant
  // colours, and the colour matrix its extractor fills.
  struct RKENGINE_API SVisualQueryData {
    SVisualQueryData();
    ~SVisualQueryData();
    VXBlob ColorLayout;
    VXBlob EdgeHistogram;
    VXBlob DominantColor;
    std::shared_ptr<VXColorMatrixExtractor> ColorMatrix;
  };
  // Row types of vxv_core.
  enum : UINT { eVQColorLayout = 10, eVQDominantColor = 20, eVQEdgeHistogram = 30, eVQColorMatrix = 40 };
  // The colour cache: one bin per palette colour, its files by weight
  // (highest first) and the set of them.
  static constexpr int kColorBins = 22;
  struct RKENGINE_API SColorEntry {
    UINT File = 0;
    BYTE Weight = 0;
  };
  struct RKENGINE_API SColorBin {
    std::vector<SColorEntry> Files;
    CBitVector Members;
  };
  typedef std::array<SColorBin, kColorBins> ColorCache;
  // The descriptor cache: a file's descriptors in the order of their types;
  // a kind whose row was missing or refused is absent.
  struct RKENGINE_API SVQEntry {
    SVQEntry();
    ~SVQEntry();
    SVQEntry(SVQEntry&&) noexcept;
    SVQEntry& operator=(SVQEntry&&) noexcept;
    std::vector<std::unique_ptr<VXVisionDescriptor>> Descriptors;
  };
  typedef std::map<UINT, SVQEntry> VQCache;
  typedef std::array<BYTE, 256> ColorMatrix;
  typedef std::map<UINT, ColorMatrix> MatrixCache;
  // Messages to the rebuild's callback.
  enum EQMCallbackMessage : int { eQMCallbackStart = 0, eQMCallbackProgress = 1, eQMCallbackEnd = 2 };
  // (message, value 1, value 2, text, user value); false to a progress message stops the rebuild.
  typedef bool (*QMCallback)(EQMCallbackMessage message, ULONG value1, ULONG value2, LPCWSTR text,
                             DWORD_PTR user);
  // The form of our descriptors, kept in the settings store as "vxv.version"
  // whenever vxv_core is made; rows of any other form are not loaded.
  static constexpr int kVisualDataVersion = 1;
  // Events of group 5300 around the visual cache loads.
  enum : UINT { eEventVQLoadStart = 101, eEventVQLoadEnd = 102, eEventMatrixLoadStart = 103, eEventMatrixLoadEnd = 104 };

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
  // Attaches the engine, closes, and starts the event monitor with every
  // cache stale.
  void Open(CRKEngine5* engine);
  // Stops the event monitor and empties the caches; the engine stays attached.
  void Close();

  // Empties every cache; the GPS and checksum caches become stale, so
  // their next use loads them again.
  void ClearCaches();

  // Each under its cache's lock: the event monitor updates the caches.
  bool IsGPSCacheStale() const;
  bool IsCheckSumCacheStale() const;

  // ---- visual query data (RKQueryManagerVisual*.cpp)
  // The three caches, loaded after a database is opened.
  bool VisualQueryDataPreload();
  // Descriptors of a 128 x 128 copy of the picture, which is resized in place.
  bool VisualQueryDataCalculate(VXPIP* image, SVisualQueryData& data);
  bool VisualQueryDataCalculate(const CRKThumb* thumb, SVisualQueryData& data);
  // Replaces the file's rows; false, with the rows as they were, when any statement fails.
  bool VisualQueryDataStore(UINT fileId, const SVisualQueryData& data);
  bool VisualQueryDataUpdate(UINT fileId, VXPIP* image);
  bool VisualQueryDataUpdate(UINT fileId, const CRKThumb* thumb);
  // False in every case, as callers expect of it.
  bool VisualQueryDataRemove(const std::vector<UINT>& fileIds);
  // Makes vxv_core anew from every file's thumbnail; a thumbnail that cannot
  // be read or described is skipped. The table stays as it was unless all
  // went well.
  bool VisualQueryDataRebuild(QMCallback callback, DWORD_PTR user);
  // Loads: exclusive is passed to the transaction's start (the loader thread asks for it).
  bool LoadVQColorCache(bool exclusive);
  bool LoadVQCache(bool exclusive);
  void LoadMatrixCache();
  // The visual searches (RKQueryManagerVisualSearch.cpp): each holds its
  // cache lock for its run and polls the filter's cancel flag; false on an
  // exception or, for the similarity and sketch searches, when cancelled.
  bool RunVisualQueryColor(CRKQueryColor* filter, CRKQueryBase::CResultSet& out, const CBitVector* originals,
                           const CBitVector* scope);
  bool RunVisualQuery(CRKQueryMatch* filter, CRKQueryBase::CResultSet& out, const CBitVector* originals,
                      const CBitVector* scope);
  bool RunSketchQuery(CRKQueryMatch* filter, CRKQueryBase::CResultSet& out, const VXVisionColorMatrix& sketch,
                      const CBitVector* scope);
  // A file's entries (0: all, and the cache becomes not valid).
  void ClearVQColorCache(UINT fileId);
  void ClearVQCache(UINT fileId);
  void ClearMatrixCache(UINT fileId);
  bool IsCacheValidVC() const { return m_vqCacheValid.load(); }
  bool IsCacheValidColor() const { return m_colorCacheValid.load(); }
  bool IsCacheValidMatrix() const { return m_matrixCacheValid.load(); }
  // The visual searches start the loader on first use; Close and ClearCaches stop it.
  void StartVisualQueryDataLoader();
  CUQVisualQueryDataLoaderDel* VisualQueryDataLoader() const { return m_vqLoader.get(); }
  // The stored form in force: "vxv.version" is ours.
  bool IsVisualDataVersionCurrent();
  // Copies of the caches, each taken under its lock.
  ColorCache ColorCacheForTesting();
  std::map<UINT, std::vector<UINT>> VQCacheKindsForTesting();
  MatrixCache MatrixCacheForTesting();
  // For the life of the guard, runs in RunVisualQuery on the searching thread
  // once an original's results were added, with the number of originals done.
  class VisualSearchOriginalHookForTesting {
   public:
    VisualSearchOriginalHookForTesting(CRKQueryManager& manager, std::function<void(size_t done)> hook)
        : m_manager(manager) {
      m_manager.m_visualSearchOriginalHook = std::move(hook);
    }
    ~VisualSearchOriginalHookForTesting() { m_manager.m_visualSearchOriginalHook = nullptr; }
    VisualSearchOriginalHookForTesting(const VisualSearchOriginalHookForTesting&) = delete;
    VisualSearchOriginalHookForTesting& operator=(const VisualSearchOriginalHookForTesting&) = delete;

   private:
    CRKQueryManager& m_manager;
  };

  // ---- a file's visual-query data and cache upkeep on removal (RKQueryManagerFiles.cpp)
  // Events of group 5300: a file's GPS entry changed, a grouping changed
  // (first text its key).
  static constexpr UINT kEventGroup = 5300;
  enum : UINT { eEventGroupingChanged = 6, eEventGPSLoaded = 50, eEventGPSChanged = 51 };
  // The target's rows of vxv_core become copies of the source's.
  DWORD VisualQueryDataCopy(UINT source, UINT target);
  // False in every case, as callers expect of it.
  bool VisualQueryDataRemove(UINT fileId);
  // Called by the engine: the file leaves the GPS cache, the groupings and
  // vxv_core; the checksum cache becomes stale.
  void OnFileRemove(UINT fileId);
  void SetEngineForTesting(CRKEngine5* engine) { m_engine = engine; }
  CQMEQM* MonitorForTesting() const { return m_monitor.get(); }

  // ---- checksum duplicates (RKQueryManagerCheckSums.cpp)
  // The other files with this checksum and size, from the checksum cache
  // (loaded when stale); true when there is any.
  bool GetCheckSumMatchesForCRC(UINT fileId, const SCheckSumData& data, CBitVector& matches);
  // As above with the checksum and size of the file's record; false, the
  // output unchanged, for a file without a record.
  bool GetCheckSumMatchesForFile(UINT fileId, CBitVector& matches);

  // ---- groupings (RKQueryManagerGrouping.cpp)
  // Grouping flags.
  enum : UINT {
    eGroupDescending = 0x2,
    eGroupRaw = 0x8,
    eGroupLike = 0x10,
    eGroupRegExp = 0x20,
    eGroupNoEmpty = 0x40,
    eGroupNumeric = 0x80,
    eGroupLess = 0x200,
    eGroupLessOrEqual = 0x400,
    eGroupGreater = 0x800,
    eGroupGreaterOrEqual = 0x1000,
  };
  // The distinct values of the tag with their files, from the cache while
  // the metadata has not changed since, else computed. limit: rows, 0 all.
  bool GetGrouping(UINT tag, SGrouping& out, UINT flags, LPCWSTR value, LPCWSTR language, UINT limit);
  // The same without a copy: the cached grouping itself, shared. It stays
  // as it is while held (a removal changes a copy the cache keeps then).
  bool GetGrouping(UINT tag, std::shared_ptr<const SGrouping>& out, UINT flags, LPCWSTR value, LPCWSTR language,
                   UINT limit);
  // The tag's values with their files as id lists, read in one pass of the
  // grouping's statement (no set per value), from its own cache while the
  // metadata has not changed since. More than maxValues values (0: no
  // limit) keeps none of them, only their number in ValueCount, and is not
  // cached. False when the statement fails or is interrupted.
  bool GetGroupFiles(UINT tag, std::shared_ptr<const SGroupFiles>& out, UINT flags, LPCWSTR value,
                     LPCWSTR language, UINT maxValues);
  // The number of distinct values, from a current cached grouping or counted
  // by the database (then nothing is cached).
  bool CalcGrouping(UINT& count, UINT tag, UINT flags, LPCWSTR value, LPCWSTR language);

  // ---- GPS coordinates (RKQueryManagerGPS.cpp)
  // Loads the coordinates of every file that has a latitude and a longitude.
  void LoadGPSCache();
  // False for a file the cache does not track; true with Valid false for a
  // tracked file without coordinates.
  bool GetGPSCoordinates(UINT fileId, SGPSCoordinates& out);
  // The tracked files of the list or set; others are left out.
  void GetGPSCoordinates(const std::vector<UINT>& files, std::map<UINT, SGPSCoordinates>& out);
  void GetGPSCoordinates(const CBitVector& files, std::map<UINT, SGPSCoordinates>& out);
  // GPS upkeep when a file's metadata was set (removed false) or deleted.
  void OnMetadataUpdate(UINT fileId, const VXMetabase::CTagValues* values, bool removed);

  // ---- stored queries and cache invalidation (RKQueryManagerQueries.cpp)
  // Events of group 5300 for the stored queries; the flags carry the caller.
  enum : UINT { eEventQueryAdded = 1, eEventQueryUpdated = 2, eEventQueryDeleted = 3, eEventCachesInvalidated = 5 };
  // What changed in an updated query: the first number of its event, read by the listeners.
  enum EUpdateHint : UINT { eUpdateHintAll = 0 };
  // ClearCaches, then {5300, 5}.
  void InvalidateCaches();
  // The stored queries in their stored order; a database without them gets
  // the default set, stored and handed out sorted by name.
  bool GetQueries(CRKQueryStack& stack);
  // Sorts the stack by name and writes it as the stored set.
  bool StoreQueries(CRKQueryStack& stack);
  // Each reads, changes and writes the stored set under the manager's lock,
  // so that two callers at once lose nothing. AddQuery gives the caller's
  // query a new ID before it stores a copy.
  bool AddQuery(CRKQuery* query, ULONG caller);
  // False, with nothing stored and no event, when no stored query has its ID.
  bool UpdateQuery(const CRKQuery* query, ULONG caller, EUpdateHint hint);
  bool DeleteQuery(const CString& id, ULONG caller);

  // ---- formats (RKQueryManagerFormats.cpp)
  // The files of the scope (all files without one) whose format id is listed.
  void GetFilesForFormat(const std::vector<UINT>& formats, CBitVector& files, const CBitVector* scope);
  // Files per format tag, the tag found from each file's extension; files
  // whose extension no plug-in knows are not counted. One walk of the
  // catalogue's file columns, each distinct extension looked up once. A set
  // cancel flag ends the count between two files, with the counts so far.
  void GetFormatsForFiles(const CBitVector& files, std::map<UINT, UINT>& counts,
                          const std::atomic<bool>* cancel = nullptr);

  // ---- metadata search (RKQueryManagerSearch.cpp, RKQueryManagerValues.cpp)
  // One token of a search text. The term's text carries the LIKE escapes
  // (~%, ~_, ~~) outside the regular-expression mode; it is always bound as
  // a parameter, never written into a statement.
  struct RKENGINE_API SToken {
    enum EKind : int { eNone = 0, eOpen = 1, eClose = 2, eOr = 3, eAnd = 4, eNot = 5, eTerm = 6 };
    int Kind = eNone;
    CString Text;
  };
  // One hit of the search: file, tag, and the value with its language.
  struct RKENGINE_API SMBResult {
    UINT File = 0;
    UINT Tag = 0;
    VXLangString Value;
  };
  enum EGFVType : int { eGFVAny = 0, eGFVAll = 1, eGFVNonEmpty = 2 };
  // Search flags.
  enum : ULONG { eSearchDefaultTags = 0x1, eSearchAttributes = 0x200, eSearchJoinedValues = 0x400 };

  static void Tokenize(LPCWSTR text, std::vector<SToken>& tokens, WCHAR quote, bool regexMode);
  // A term of the numeric operators: a number in C form ("-1.5", "2e3"),
  // spaces around it allowed. Any other text would compare as 0.
  static bool ParseSearchNumber(const CString& text, double& value);
  // A term of eOpBetween: "low..high" or "low - high", low not above high.
  static bool ParseSearchRange(const CString& text, double& low, double& high);
  // The clause over the column, each term a numbered parameter: its value is
  // appended to values and named ?n, n its position there (counting from 1),
  // so a statement binds values[i] to ?(i+1) whatever came before.
  static CString TokensToClause(const std::vector<SToken>& tokens, CRKQueryBase::ESearchOp op, const CString& column,
                                std::vector<CString>& values);
  // The same over a column that may hold names (a file's name and folder
  // are values too): a term that could match a name only by its real
  // characters ("12:30" of "colon 12:30.jpg", a trailing dot, a regular
  // expression) also compares the column's shown names (vxsql_ShownNames);
  // any other term's clause is TokensToClause's.
  static CString TokensToNameClause(const std::vector<SToken>& tokens, CRKQueryBase::ESearchOp op,
                                    const CString& column, std::vector<CString>& values);
  // False, with the statement's error logged, when the text does not make a
  // valid statement or the statement fails.
  bool SearchMetabase(const CString& pattern, CRKQueryBase::ESearchOp op, CBitVector& files,
                      const std::vector<UINT>* groups, const std::vector<UINT>* tags, const CBitVector* scope,
                      LPCWSTR language, ULONG flags);
  bool SearchMetabase(const CString& pattern, CRKQueryBase::ESearchOp op, std::vector<SMBResult>& hits,
                      const std::vector<UINT>* groups, const std::vector<UINT>* tags, const CBitVector* scope,
                      LPCWSTR language, ULONG flags);
  // The files of the scope whose values of the tag are (or are not) among
  // the listed ones. All: a file has every distinct wanted value. False when
  // the read transaction does not begin or a statement fails.
  bool GetFilesForValues(UINT tag, const std::vector<SMDQueryValue>& values, CBitVector& files,
                         const CBitVector* scope, EGFVType type, bool rawData);

  // ---- attribute search (RKQueryManagerAttributes.cpp)
  // The files whose values of the attribute (or of the set's text
  // attributes, or of all attributes) match: the text operators, 5 (no
  // non-empty value) and the typed comparisons 2000 to 2060. Runs in a read
  // transaction; false when the attribute is unknown, the value yields no
  // term or the statement fails.
  bool SearchAttributes(const CString& value, const CString& secondValue, CRKQueryBase::ESearchOp op,
                        CBitVector& files, UINT domainId, UINT attributeId, const CBitVector* scope);
  // Quotes removed, commas turned into full stops.
  static CString CleanAttributeValue(const CString& value);
  // The typed comparison of the expression with the cleaned values, which go
  // to values as numbered parameters (as TokensToClause does); "1" for a
  // type without comparisons.
  static CString BuildTypedComparison(int dataType, CRKQueryBase::ESearchOp op, const CString& value,
                                      const CString& secondValue, const CString& expression,
                                      std::vector<CString>& values);

  void SetGroupingForTesting(const CString& key, const SGrouping& grouping);
  void SetGPSForTesting(UINT fileId, const SGPSCoordinates& coordinates);
  void SetCheckSumForTesting(const SCheckSumData& key, UINT singleFile, const CBitVector* files);
  void SetCachesFreshForTesting();
  // Entries of the grouping, GPS and checksum caches.
  size_t GroupingEntriesForTesting();
  size_t GPSEntriesForTesting();
  size_t CheckSumEntriesForTesting();

 protected:
  friend class CQMEQM;
  friend class CRKQueryManagerTestAccess;
  // Cache upkeep for an added or changed file (the event monitor calls them).
  void OnFileAdd(UINT fileId);
  void OnFileUpdate(UINT fileId);
  void LoadChecksums();
  // Re-files the file under its record's checksum and size; only while the
  // cache is loaded.
  void UpdateCheckSum(UINT fileId);
  void RemoveCheckSum(UINT fileId);
  // Computes the grouping into the cache, or with count only counts.
  bool CalculateGroup(UINT tag, UINT flags, LPCWSTR value, LPCWSTR language, UINT limit, UINT* count);
  // The grouping's statement in one of its forms: the number of values;
  // each value's distinct files in the grouping's order, files ascending
  // (the sets); or its rows in value order only, a value's rows together
  // and its files in no set order (the lists, which order them themselves:
  // the database's sort then carries one key less and no distinct step).
  enum EGroupingStatement { eGroupingCount, eGroupingSets, eGroupingLists };
  CString GroupingStatementText(UINT tag, UINT flags, LPCWSTR value, LPCWSTR language, UINT limit,
                                EGroupingStatement form);
  // One pass of the statement into the file lists (see GetGroupFiles).
  bool ReadGroupFiles(UINT tag, UINT flags, LPCWSTR value, LPCWSTR language, UINT maxValues, SGroupFiles& out);
  // Each part after the first is preceded by its length, so that no two
  // different requests share a key.
  static CString GetGroupCacheKey(UINT tag, UINT flags, LPCWSTR value, LPCWSTR language);

  bool InnerSearchMetabase(const CString& pattern, CRKQueryBase::ESearchOp op, CBitVector* files,
                           std::vector<SMBResult>* hits, const std::vector<UINT>* groups,
                           const std::vector<UINT>* tags, const CBitVector* scope, LPCWSTR language, ULONG flags);
  static bool GetToken(const CString& word, SToken& token);
  static void AppendToken(std::vector<SToken>& tokens, const SToken& token, LPCWSTR separator);

 private:
  // Reads the stored set, lets the change work on it and writes it back, all
  // under the stored-queries lock; false when reading or writing failed.
  template <typename Change>
  bool ChangeStoredQueries(Change change);

  // Shared by the GPS handlers: the entry becomes tracked with unknown coordinates.
  void MarkGPSUnknown(UINT fileId, bool invalidateExisting);
  // The file leaves a cached grouping or file lists; true when it was there.
  static bool RemoveFromGrouping(std::shared_ptr<SGrouping>& grouping, UINT fileId);
  static bool RemoveFromGroupFiles(std::shared_ptr<const SGroupFiles>& lists, UINT fileId);
  void FileCheckSum(UINT fileId, const SCheckSumData& key);

  CRKEngine5* m_engine = nullptr;
  // Orders the read, change and write of the stored queries.
  CCriticalSection m_storedQueriesLock;
  mutable CCriticalSection m_groupingLock;
  GroupingCache m_groupingCache;
  // The file lists of GetGroupFiles, by the same keys, under the same lock
  // and the same stamps' rule (m_groupFilesStamps).
  GroupFilesCache m_groupFilesCache;
  std::map<CString, ULONGLONG> m_groupFilesStamps;
  mutable CCriticalSection m_gpsLock;
  GPSCache m_gpsCache;
  bool m_gpsCacheStale = true;
  mutable CCriticalSection m_checkSumLock;
  CheckSumCache m_checkSumCache;
  bool m_checkSumCacheStale = true;
  // The metadata store's change count read before each cached grouping's
  // statement ran, by cache key: the grouping is current while the count is
  // unchanged, so a change made while the statement ran is seen too.
  std::map<CString, ULONGLONG> m_groupingStamps;
  std::unique_ptr<CQMEQM> m_monitor;
  // The visual caches; their locks are taken in this order: colour, descriptor, matrix.
  mutable CCriticalSection m_colorCacheLock;
  ColorCache m_colorCache;
  std::atomic<bool> m_colorCacheValid{false};
  mutable CCriticalSection m_vqCacheLock;
  VQCache m_vqCache;
  std::atomic<bool> m_vqCacheValid{false};
  mutable CCriticalSection m_matrixCacheLock;
  MatrixCache m_matrixCache;
  std::atomic<bool> m_matrixCacheValid{false};
  std::unique_ptr<CUQVisualQueryDataLoaderDel> m_vqLoader;
  std::atomic<bool> m_vqLoaderStarted{false};
  std::function<void(size_t)> m_visualSearchOriginalHook;
  // The log says once that rows of another form wait for a rebuild.
  std::atomic<bool> m_vqVersionReported{false};

  void InvalidateVisualCaches();
  void StopVisualQueryDataLoader();
  // ClearCaches without stopping the loader: for callers that hold the visual cache locks.
  void ClearCacheContents();
  bool WriteVisualDataVersion();
  // Whether the loads may take rows; says once in the log when a rebuild is due.
  bool VisualRowsAreOurs();
};
