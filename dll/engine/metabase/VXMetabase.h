#pragma once
// The engine's metadata store: the definitions of every known tag and tag
// group (in the md_ tables and in memory), the value sets of files, and the
// lookups from ids, keys and names to definitions.
#include <array>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <functional>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXLangString.h"
#include "engine/RKEngineExport.h"
#include "engine/metabase/VXETWrapper.h"
#include "win32/AfxMt.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CMBLazyKeywordGroupDel;
class CRKGeoLocation;
class CRKGroup5;
class CMBLoader;
class CRKEngine5;
class CRKSQLite;
class IXMLDOMElement;
class VXAsyncResult;
class VXETWrapper;
class VXProperty;
class VXMetabaseTagManager;
class VXMetabaseTagDiff;
struct __crt_locale;

class RKENGINE_API VXMetabase {
 public:
  // The engine option that holds the keyword level separator.
  static constexpr int kOptPathSepChar = 165;

  // ---- records: tag definitions, groups and values
  // One tag definition: a row of md_tag with its names, descriptions and
  // value names. Shared between its group's tag map and the store's tag map.
  struct RKENGINE_API STag {
    enum EType : UINT {
      eUndefined = 0,
      eBinary = 1,
      eString = 2,
      eBool = 5,
      eInteger = 100,
      eUnsigned = 101,
      eDigits = 102,
      eReal = 200,
      eRational = 220,
      eDate = 500,
      eTime = 510,
      eDateTime = 520,
      eLangAlt = 2000,
    };
    // A link from the configuration file; type 1 maps through the thesaurus.
    struct STagLink {
      UINT target = 0;
      UINT type = 0;
      bool operator==(const STagLink&) const = default;
    };
    using CValueNames = std::map<CString, std::vector<VXLangString>>;

    STag();
    STag(const STag&);
    STag& operator=(const STag&);
    ~STag();

    // Back to the defaults; ntype and the group id text stay.
    void Clear();
    // By id, ordinal and with regard to case.
    bool operator<(const STag& other) const;

    bool IsRepeatable() const { return (flags & 0x2) != 0; }
    // EXIF, IPTC or GPS mapped into XMP (a PDF mapping does not count).
    bool IsXMPMapped() const { return (flags & (0x80000 | 0x100000 | 0x200000)) != 0; }
    bool IsNumeric() const;

    // "group\id\tag\idx".
    CString Key(const CString& groupId) const;
    // The name for the language, falling back on English and neutral names.
    CString GetDisplayName(const CString& langID) const;
    // The name of the value key for the language; false when there is none.
    bool GetValue(const CString& key, const CString& langID, CString& name) const;
    // The key of the first value (in key order) whose name for the language
    // is the text.
    bool MapValue(const CString& value, const CString& langID, CString& key) const;
    bool MapValue(const VXLangString& value, CString& key) const;

    UINT oid = 0;
    // 0 tool tag, 1 alias, 2 function, 3 composite, 4 the program's own tag
    // (the column "class").
    UINT tclass = 0;
    CString id;
    int idx = 0;
    CString tag;
    std::vector<VXLangString> names;
    std::vector<VXLangString> descriptions;
    CValueNames valueNames;
    UINT dtype = eString;
    CString ntype;
    UINT flags = 0;
    int cnt = 0;
    UINT repeat = 1;
    CString groupId;
    bool valuesLoaded = false;
    std::vector<STagLink> links;
    // 0 own, 1 image, 2 audio, 3 PDF, 4 office document, 5 video.
    UINT category = 1;
    UINT aliasOid = 0;
    std::vector<UINT> compositeSources;
    CString functionText;
  };

  // The tags of a group by key. Every access that can change an entry counts
  // as a change, so that the group's case-insensitive index follows it.
  class RKENGINE_API CTagMap {
   public:
    using Map = std::map<CString, std::shared_ptr<STag>>;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;
    using value_type = Map::value_type;

    CTagMap() = default;
    CTagMap(const CTagMap& other) : m_map(other.m_map) {}
    CTagMap& operator=(const CTagMap& other) {
      m_map = other.m_map;
      ++m_changes;
      return *this;
    }
    // The entries change hands with their count of changes; the map they
    // left is empty, which counts as a change of it.
    CTagMap(CTagMap&& other) noexcept : m_map(std::move(other.m_map)), m_changes(other.m_changes) {
      other.m_map.clear();
      ++other.m_changes;
    }
    CTagMap& operator=(CTagMap&& other) noexcept {
      if (this == &other) return *this;
      m_map = std::move(other.m_map);
      ++m_changes;
      other.m_map.clear();
      ++other.m_changes;
      return *this;
    }

    size_t size() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }
    size_t count(const CString& key) const { return m_map.count(key); }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }
    const_iterator cbegin() const { return m_map.cbegin(); }
    const_iterator cend() const { return m_map.cend(); }
    const_iterator find(const CString& key) const { return m_map.find(key); }
    const Map& Entries() const { return m_map; }

    iterator begin() { return Changed().begin(); }
    iterator end() { return Changed().end(); }
    iterator find(const CString& key) { return Changed().find(key); }
    std::shared_ptr<STag>& operator[](const CString& key) { return Changed()[key]; }
    std::pair<iterator, bool> insert(const value_type& entry) { return Changed().insert(entry); }
    template <typename... Args>
    std::pair<iterator, bool> emplace(Args&&... args) {
      return Changed().emplace(std::forward<Args>(args)...);
    }
    template <typename... Args>
    iterator emplace_hint(const_iterator hint, Args&&... args) {
      return Changed().emplace_hint(hint, std::forward<Args>(args)...);
    }
    size_t erase(const CString& key) { return Changed().erase(key); }
    iterator erase(const_iterator position) { return Changed().erase(position); }
    void clear() { Changed().clear(); }

    // Counts every access above that may change the map.
    ULONGLONG Changes() const { return m_changes; }

   private:
    Map& Changed() {
      ++m_changes;
      return m_map;
    }
    Map m_map;
    ULONGLONG m_changes = 0;
  };

  // One tag group (a row of md_tag_group) with its tags.
  struct RKENGINE_API STagGroup {
    enum ESource : UINT { eSourceNone = 0, eSourceET = 1, eSourceConfig = 2 };
    using CIndex = std::map<CString, std::shared_ptr<STag>>;

    STagGroup();
    STagGroup(const STagGroup& other);
    STagGroup& operator=(const STagGroup& other);
    // A move takes the index along when it is up to date; the group left
    // behind has no tags and no index.
    STagGroup(STagGroup&& other) noexcept;
    STagGroup& operator=(STagGroup&& other) noexcept;
    ~STagGroup();

    // A copy of everything but the tags (and so the index).
    STagGroup WithoutTags() const;

    void Clear();
    void ClearTags();
    // The index anew from the tags, keys upper-cased; of keys equal but for
    // case the first in key order stays.
    void MakeTagsUC();
    // The index entry of the key in any case (tagsUC.end() when none); the
    // index is first rebuilt when the tags changed since it was built. Lookups
    // share the store's tag tables' lock, so whoever changes a group's tags
    // rebuilds its index (MakeTagsUC) before letting go of the lock taken
    // alone, and lookups never rebuild it.
    CIndex::iterator FindTag(const CString& key);
    bool operator<(const STagGroup& other) const;

    UINT oid = 0;
    UINT src = eSourceNone;
    CString id;
    std::vector<VXLangString> names;
    // The tool's names of the group in the order of its group families.
    std::vector<CString> etgNames;
    CTagMap tags;
    // Derived from tags for lookups without regard to case.
    CIndex tagsUC;

   private:
    static constexpr ULONGLONG kNeverIndexed = ~0ULL;
    ULONGLONG m_indexedAt = kNeverIndexed;
  };

  // One value of one tag.
  struct RKENGINE_API STagValue {
    explicit STagValue(UINT tagOid = 0);
    STagValue(const STagValue&);
    STagValue(STagValue&&) noexcept;
    STagValue& operator=(const STagValue&);
    STagValue& operator=(STagValue&&) noexcept;
    ~STagValue();

    UINT oid;
    // Language and the value as the tool prints it (tdata).
    VXLangString value;
    // Language and the raw value (rdata).
    VXLangString raw;
    UINT flags = 0;
    // A count that comes with the value (GetTopNValues: its number of rows).
    ULONGLONG number = 0;
  };

  // Value flags: the write-back bits are stored; the others describe a
  // change within a value set (only UseRaw is stored).
  enum EValueFlags : UINT {
    eValueWriteBack = 0x1 | 0x2 | 0x4,
    eValuePartial = 0x400,
    eValueUpdate = 0x800,
    eValueDelete = 0x1000,
    eValueDontChange = 0x2000,
    eValueUseRaw = 0x4000,
  };

  // The value set of one file.
  class RKENGINE_API CTagValues {
   public:
    struct RKENGINE_API STagData {
      STagData();
      STagData(const STagData&);
      STagData& operator=(const STagData&);
      ~STagData();
      // 0 none, 1 delete, 2 delete the language, 4 replace, 8 replace the language.
      UINT writeFlag = 0;
      CString lang;
      std::vector<STagValue> values;
    };
    using CData = std::map<UINT, STagData>;

    explicit CTagValues(VXMetabase* metabase);
    CTagValues(const CTagValues& other);
    CTagValues(CTagValues&& other) noexcept;
    CTagValues& operator=(const CTagValues& other);
    CTagValues& operator=(CTagValues&& other) noexcept;
    virtual ~CTagValues();
    bool operator==(const CTagValues& other) const { return Equals(other, false); }

    // All tag data; the link guard stays.
    void Clear();
    void GetTags(CBitVector& tags) const;
    bool HasTag(UINT tagOid) const;
    bool HasXMP() const;
    bool HasEXIF() const;
    bool HasGPS() const;
    bool HasIPTC() const;
    bool HasPDF() const;
    bool GetValue(UINT tagOid, std::vector<STagValue>& values) const;
    bool GetData(UINT tagOid, STagData& data) const;
    // The tag's values for a caller that edits them in place (a merge of
    // many files' sets); null when the set has no entry for the tag. The
    // pointer holds until the set's entries change.
    std::vector<STagValue>* MutableValues(UINT tagOid);
    UINT GetMemorySize() const;

    // The bool arguments of these three have no effect.
    void RemoveValues(UINT tagOid, bool link, LPCWSTR langID);
    void DeleteValues(UINT tagOid, bool link, LPCWSTR langID);
    void ClearValues(UINT tagOid, bool link);

    void SetValue(const STagValue& value, bool link);
    // Flags 0x2000 keeps each value's own flags.
    void SetValue(UINT tagOid, const std::vector<STagValue>& values, UINT flags, bool merge, bool link);
    void SetValue(const std::vector<STagValue>& values, bool merge, bool link);
    void AddValue(const STagValue& value, bool link, bool join);

    // What the store is to do with the tag when the set is stored, and the
    // language that concerns; the tag's entry is made when it has none.
    void SetWriteFlag(UINT tagOid, UINT writeFlag, LPCWSTR langID);

    bool HasUpdates() const;
    bool TagHasUpdates(UINT tagOid) const;
    void MarkAllAsUpdated();
    // Write flags and the languages of the tag data are not compared.
    bool Equals(const CTagValues& other, bool compareFlags) const;

    bool GetStr(UINT tagOid, VXLangString& value, bool raw) const;
    bool GetStr(const CString& tagName, VXLangString& value, bool raw) const;
    bool GetInt(UINT tagOid, int& value, bool raw) const;
    bool GetDouble(UINT tagOid, double& value, bool raw) const;
    bool GetBool(UINT tagOid, bool& value, bool raw) const;
    bool GetKey(UINT tagOid, int& key) const;

    // ---- typed getters (VXTagValuesTyped.cpp): fixed standard tag slots
    // Flags bit 0: the altitude is there. Degrees and metres.
    struct RKENGINE_API SGPSCoords {
      enum : UINT { eAltitude = 0x1 };
      UINT flags = 0;
      double latitude = 0.0;
      double longitude = 0.0;
      double altitude = 0.0;
    };
    // The crop of the raw development settings; unit -1 when unknown.
    struct RKENGINE_API SCropData {
      bool hasCrop = false;
      double top = 0.0;
      double left = 0.0;
      double bottom = 0.0;
      double right = 0.0;
      double angle = 0.0;
      double width = 0.0;
      double height = 0.0;
      int unit = -1;
      bool alreadyApplied = false;
    };
    bool GetRating(double& rating) const;
    bool GetLabel(CString& label) const;
    // True only when both are there; x is set even when y is missing.
    bool GetResolution(double& x, double& y) const;
    bool GetXMPDocumentID(CString& id) const;
    bool GetXMPOriginalDocumentID(CString& id) const;
    bool GetXMPInstanceID(CString& id) const;
    bool GetXMPCreatorTool(CString& tool) const;
    bool GetXMPSoftware(CString& software) const;
    bool GetMake(VXLangString& value) const;
    bool GetModel(VXLangString& value) const;
    bool GetCameraSerialNumber(VXLangString& value) const;
    bool GetExposureProgram(VXLangString& value) const;
    bool GetExposureProgram(int& key) const;
    bool GetExposureMode(VXLangString& value) const;
    bool GetExposureTime(VXLangString& value) const;
    bool GetFNumber(VXLangString& value) const;
    bool GetMeteringMode(VXLangString& value) const;
    bool GetMeteringMode(int& key) const;
    bool GetExposureComp(VXLangString& value) const;
    bool GetPrientation(int& orientation) const;
    bool GetFlashMode(VXLangString& value) const;
    bool GetFlashMode(int& key) const;
    bool GetFlashExposureComp(VXLangString& value) const;
    bool GetISO(VXLangString& value) const;
    bool GetFocalLength(VXLangString& value) const;
    bool GetFocalLengthIn35mmFormat(VXLangString& value) const;
    bool GetLensInfo(VXLangString& value) const;
    bool GetICCProfileName(VXLangString& value) const;
    bool GetLightSource(VXLangString& value) const;
    bool GetLightSource(int& key) const;
    bool GetWhiteBalance(VXLangString& value) const;
    bool GetWhiteBalance(int& key) const;
    bool GetColorSpace(VXLangString& value) const;
    bool GetCopyright(VXLangString& value) const;
    // The date text, with "." and the sub-seconds when there are any.
    bool GetDateTime(VXLangString& value) const;
    bool GetDateTimeOriginal(VXLangString& value) const;
    bool GetDateTimeDigitized(VXLangString& value) const;
    bool GetGPSPosition(VXLangString& value) const;
    bool GetID3Title(VXLangString& value) const;
    bool GetID3Artist(VXLangString& value) const;
    bool GetID3Album(VXLangString& value) const;
    bool GetID3Year(VXLangString& value) const;
    bool GetID3Comment(VXLangString& value) const;
    bool GetID3Track(VXLangString& value) const;
    bool GetID3Genre(VXLangString& value) const;
    // The capture date; the zone offset in minutes. A capture date that does
    // not parse is false even when a later one would.
    bool GetEXIFDateTime(COleDateTime& dateTime, int* tzMinutes, bool* updated) const;
    // The best date of the file: the capture date, else the format's dates,
    // the composite and the XMP dates (these last win over a format date
    // unless keepFormatDate). updated: the tag that gave it has updates.
    bool GetFileDateTime(UINT fileId, COleDateTime& dateTime, int* tzMinutes, bool* updated,
                         bool keepFormatDate) const;
    // The same with the digits after the seconds of the date's text as a
    // number ("12:30:45.034" gives 34; 0 without them).
    bool GetFileDateTime(UINT fileId, COleDateTime& dateTime, int& subSeconds, int* tzMinutes, bool* updated,
                         bool keepFormatDate) const;
    bool GetGPSCoordinates(SGPSCoords& coords) const;
    bool GetCropData(SCropData& crop) const;
    // Marks the set as written by this program (CreatorTool, to be written back).
    void SetXMPCreatorTool();

    VXMetabase* Metabase() const { return m_metabase; }
    const CData& Data() const { return m_data; }
    const CBitVector& LinkGuard() const { return m_linkGuard; }

   private:
    // The store's readers append stored rows as they come.
    friend class VXMetabase;
    // The first value's printed or raw text; false without one.
    bool FirstText(UINT tagOid, bool raw, CString& text) const;
    bool InCategory(const CBitVector& set) const;
    // The partners of the value's thesaurus-mapped tag links, each set once.
    void AddLinkedValues(const STagValue& value);

    VXMetabase* m_metabase;
    CData m_data;
    CBitVector m_linkGuard;
  };

  // The standard tag slots 0 to 236; their names come with the standard tags.
  enum ETagCacheID : int {
    eTagCacheCount = 237,
  };

  // The recorded items of md_system.
  struct RKENGINE_API SSystemInfo {
    SSystemInfo();
    CString etVersion;
    COleDateTime etFileDate;
    COleDateTime lastImport;
    COleDateTime cfgFileDate;
    COleDateTime etConfigFileDate;
  };

  // The six tag sets by the kind of their group.
  enum ECategorySet : int {
    eCatIPTC = 0,
    eCatEXIF,
    eCatPDF,
    eCatXMP,
    eCatGPS,
    eCatComposite,
    eCatCount,
  };

  using CGroupMap = std::map<CString, STagGroup>;
  using CTagDefMap = std::map<UINT, std::shared_ptr<STag>>;

  explicit VXMetabase(CRKEngine5* engine);
  virtual ~VXMetabase();
  VXMetabase(const VXMetabase&) = delete;
  VXMetabase& operator=(const VXMetabase&) = delete;

  // The option's text, or "|" while the option is not set (or empty).
  CString PathSepChar() const;

  // ---- category operations (keyword categories kept in step with metadata)
  // Switches them on or off; the previous state. On in a new store.
  bool EnableGroupOperation(bool enable);
  bool GroupOperationEnabled() const { return m_groupOperation.load(); }
  // Empties the set of files whose keyword categories are pending.
  void KeywordGroupPendingFilesReset();
  void AddKeywordGroupPendingFilesForTesting(UINT fileId);
  CBitVector KeywordGroupPendingFilesForTesting() const;
  // The keywords category refresher's tries that ended, a pass or not.
  ULONG KeywordRefresherTriesForTesting() const;

  // ---- grouping by tag values
  // One group of files sharing a value: index from 1 in result order, the
  // value, the number of files and their ids (ascending).
  struct RKENGINE_API SGroupResultItem {
    UINT Index = 0;
    CString Value;
    UINT Count = 0;
    std::vector<UINT> Oids;
  };
  enum EGroupByFlags : UINT {
    eGroupByDescending = 0x2,
    eGroupByNumericAscending = 0x4,
    eGroupByNumericDescending = 0x8,
    eGroupByRawValue = 0x40,
    eGroupByLikeFilter = 0x80,
    eGroupBySkipEmpty = 0x100,
    eGroupByRawAscending = 0x200,
    eGroupByRawDescending = 0x400,
  };
  // The files by the values of the tag (a value of its own for each
  // distinct text, compared with case); filter: an exact value, or a LIKE
  // pattern with 0x80; lang: only rows of that language. Without rows, one
  // item with an empty value and no files. False when the query fails.
  bool GroupBy(UINT tagOid, std::vector<SGroupResultItem>& items, UINT flags, LPCWSTR filter, LPCWSTR lang);

  // ---- keyword categories in the files' metadata (VXMetabaseGroupOps.cpp)
  // Orders of GroupByAndCount only: by the number of rows per value.
  enum EGroupByCountFlags : UINT {
    eGroupByCountAscending = 0x10,
    eGroupByCountDescending = 0x20,
  };
  // The values of the tag with the number of rows of each, without file
  // ids; the filter, language and value flags as in GroupBy.
  bool GroupByAndCount(UINT tagOid, std::vector<SGroupResultItem>& items, UINT flags, LPCWSTR filter, LPCWSTR lang);
  // What a keyword category's files are to get: its keyword, lose it, or the
  // new set get it and files only in the old set lose it.
  enum EGroupOperation : int { eGroupAssign = 0, eGroupUnassign = 1, eGroupSynchronize = 2 };
  // A keyword category whose name or place changed: its keyword path before and after.
  struct RKENGINE_API SGroupOperationPair {
    CString oldKeyword;
    CString newKeyword;
  };
  // The category's keyword path: the names below its top-level ancestor
  // down to itself, joined by the keyword separator (ancestors with flag
  // 0x10000 left out). False for a top-level category (the path is then its
  // own name), when an ancestor cannot be read, or when the parents loop.
  bool GroupPath(const CRKGroup5& group, CString& path);
  bool GroupPath(UINT groupId, CString& path);
  // The category's keyword written to or removed from the files' metadata,
  // in one transaction, promoted to the flat keyword tags and marked for
  // write-back; true at once while the switch is off.
  bool GroupOperation(UINT groupId, const CBitVector& files, EGroupOperation operation, const CBitVector* oldFiles);
  bool GroupOperation(UINT groupId, const std::vector<UINT>& files, EGroupOperation operation,
                      const CBitVector* oldFiles);
  // Each category's files get the pair's new keyword in place of the old
  // one (add: beside it), by ascending category id; all or nothing, and
  // false with nothing done when the transaction cannot begin.
  bool GroupOperation(const std::map<UINT, SGroupOperationPair>& pairs, bool add);
  // The source's hierarchical and flat keywords given to every other
  // target (add: beside the target's own); targets whose keywords already
  // equal the source's are left alone. All or nothing.
  bool GroupCopyKeywords(UINT sourceId, const std::vector<UINT>& targetIds, bool add);
  // The hierarchical keyword added to the files that have any value row and
  // lack it (compared with case); the files go to the write-back set.
  bool KeywordAdd(const std::vector<UINT>& fileIds, const CString& keyword, bool promote);
  // The hierarchical keyword replaced (null or empty: removed).
  bool KeywordSwap(const std::vector<UINT>& fileIds, const CString& oldKeyword, LPCWSTR newKeyword, bool promote);
  // The keyword of the category and of all its descendants removed from
  // every file; true at once while the switch is off.
  bool GroupRemove(UINT groupId);

  // ---- lifecycle and tables
  // The ten md_ tables, dropped first when they exist.
  bool Create(CRKSQLite* db, const CString& langID, const CString& uiLangID);
  bool Close();
  bool GetSystemInfo(SSystemInfo& info);
  // rkmbcfg.xml in the configuration folder changed since it was applied.
  bool ConfigFileModified();
  void OnPropertiesChanged();
  void Touch();
  static const char16_t* const kCreateScript;

  // ---- store accessors
  UINT GetTagOid(ETagCacheID slot) const;
  const CBitVector& GetWriteBackUnsafeTags() const { return m_unsafeTags; }
  const COleDateTime& LastUpdate() const { return m_lastUpdate; }
  // Counts the changes that set LastUpdate: two changes within one second
  // share a LastUpdate but not a count. Safe to read from any thread.
  ULONGLONG ChangeCount() const { return m_changeCount.load(std::memory_order_acquire); }
  const CString& LangID() const { return m_langID; }
  const CString& UILangID() const { return m_uiLangID; }
  const CString& SepChar() const { return m_sepChar; }
  const std::vector<CString>& ImportPathSepChars() const { return m_importPathSepChars; }
  void SetVerboseOutout(bool verbose) { m_verboseOutput = verbose; }
  bool VerboseOutput() const { return m_verboseOutput; }
  // The program's own tags, as a list and by tag id.
  const std::vector<std::shared_ptr<STag>>& OrvidaTagDef() const { return m_ownTagList; }
  const CTagDefMap& OrvidaTagDefMap() const { return m_ownTagMap; }
  const CString& ETVersion() const { return m_etVersion; }
  CGroupMap& Groups() { return m_groups; }
  const CGroupMap& Groups() const { return m_groups; }
  const SSystemInfo& SystemInfo() const { return m_systemInfo; }
  CRKSQLite* Database() const { return m_db; }
  CRKEngine5* Engine() const { return m_engine; }

  // ---- tag manager: what the import leaves out; made with the store
  VXMetabaseTagManager* TagManager() const { return m_tagManager.get(); }

  // ---- lookups
  bool GetTag(UINT tagOid, STag& tag, STagGroup* group, bool load);
  bool GetTag(const CString& key, STag& tag, bool load);
  bool GetTag(const CString& groupId, const CString& tagId, const CString& tagName, int index, STag& tag,
              bool load);
  // A tag as the tool reported it; with a language the id is cut before its
  // first hyphen (after the first character).
  bool GetTag(const VXETWrapper::STagData& reported, STag& tag, bool load);
  CString GetTagKey(UINT tagOid) const;
  UINT GetOid(const CString& groupId, const CString& tagId, const CString& tagName, int index);
  UINT GetOid(const CString& key);
  // Appends; true when the list is not empty afterwards.
  bool GetOidByName(const CString& name, std::vector<UINT>& oids, bool pattern) const;
  // Reads the value names from md_tag_value; marks them loaded whatever
  // happens. On a shared definition only under the tag tables' lock taken
  // alone (the lookups' load argument does so).
  bool GetTagValues(STag& tag);

  // ---- naming and selection
  // "group:tag" with the tool group name that addresses the tag when writing;
  // empty when no tag has the id.
  CString GetTagWriterID(UINT tagOid);
  bool CanWriteTag(UINT tagOid);
  bool GetTagGroup(UINT tagOid, STagGroup& group) const;
  enum EFormatFlags : UINT { eFormatLocalized = 0x1, eFormatTagId = 0x2, eFormatIndex = 0x4, eFormatGroup = 0x8 };
  bool GetFormattedTagName(UINT tagOid, UINT flags, CString& name) const;
  bool IsCompositeTag(UINT tagOid) const;
  enum ESelectFlags : UINT {
    eSelectGroupId = 0x1,
    eSelectGroupName = 0x2,
    eSelectTagId = 0x4,
    eSelectTagName = 0x8,
    eSelectDisplayName = 0x10,
    eSelectPlainText = 0x20,
    eSelectWithData = 0x40,
    eSelectWritable = 0x80,
  };
  // The key and id of every group, in key order, read under the tag tables'
  // lock (an import may add groups meanwhile).
  void GetGroupIds(std::vector<std::pair<CString, UINT>>& groups) const;
  // The key of every tag whose group and tag the tests accept: groups in
  // key order, each group's tags in its map's order, read under the tag
  // tables' lock (so the tests must not call the store); empty keys are
  // left out.
  void SelectTagKeys(const std::function<bool(const STagGroup&)>& acceptGroup,
                     const std::function<bool(const STag&)>& acceptTag, std::vector<CString>& keys) const;
  // Copies of the program's own tag definitions of that class (ETagClass),
  // in the list's order, read under the lock.
  std::vector<STag> OwnTagDefsOfClass(UINT tclass) const;
  // Copies of the groups (and their tags) the patterns select, by group id;
  // false with an empty output when the event was signalled.
  bool SelectGroups(const CString& groupPattern, const CString& tagPattern, UINT flags, std::vector<STagGroup>& groups,
                    LPCWSTR langID, CEvent* cancel);
  bool IsSupportedExtension(const CString& extension, bool writable) const;
  // A tag the tool reported that the tables lack, by the four parts of its
  // report, with its group when that is new; all or nothing: a failed store
  // or commit leaves the maps as they were, and so does a later rollback of
  // a transaction around AddTag's own. False when a store failed.
  bool AddTag(const CString& groupId, const CString& tagId, const CString& tagName, int index);
  void SetExtensionsForTesting(const std::vector<CString>& readable, const std::vector<CString>& writable) {
    m_readableExtensions = readable;
    m_writableExtensions = writable;
  }

  // ---- configuration file: input languages, search scope, propagation rule sets
  // An input language of the configuration; flags bit 0: neutral.
  struct RKENGINE_API SInputLanguage {
    enum : UINT { eNeutral = 0x1 };
    CString code;
    std::vector<VXLangString> names;
    UINT flags = 0;
  };
  // One rule of a propagation rule set: the tool's command lines and the
  // extensions (with their ".") of the files it copies from and to.
  struct RKENGINE_API SPropagationRule {
    std::vector<CString> precommands;
    std::vector<CString> commands;
    std::vector<CString> sourceExtensions;
    std::vector<CString> destExtensions;
  };
  struct RKENGINE_API SPropagationRuleSet {
    enum : UINT { eWarning = 0x1 };
    CString key;
    std::vector<VXLangString> names;
    std::vector<VXLangString> descriptions;
    std::vector<CString> reset;
    std::vector<SPropagationRule> rules;
    UINT flags = 0;
  };
  // The rule sets in the order of the configuration file.
  class RKENGINE_API CPropagationData : public std::vector<SPropagationRuleSet> {
   public:
    // The first rule set of that key (case-sensitive) into the output; false,
    // the output untouched, when there is none.
    bool GetRuleSet(const CString& key, SPropagationRuleSet& ruleSet) const;
  };
  // The propagation section: the rule sets anew.
  bool LoadPropagation(IXMLDOMElement* element);
  const CPropagationData& PropagationData() const { return m_propagation; }
  // Leading and trailing white space removed.
  static CString CleanString(const CString& text);
  // Reads "rkmbcfg.xml" of the configuration folder: only the languages, or
  // every section (the tag data rules only when the file changed).
  bool LoadMetaConfigFile(bool languagesOnly);
  bool LoadLangDef(IXMLDOMElement* element);
  bool LoadSearchEngine(IXMLDOMElement* element);
  const std::vector<SInputLanguage>& InputLanguages() const { return m_inputLanguages; }
  const std::vector<UINT>& SearchScope() const { return m_searchScope; }
  void SetSearchScopeForTesting(const std::vector<UINT>& tags) { m_searchScope = tags; }
  bool ConfigChanged() const { return m_configChanged; }

  // ---- tag definitions: their rows, the table/tag grammar, standard tags
  // Which cached language list MapLangID maps onto.
  enum EMapLangType : int { eMapLangTagNames = 0, eMapLangGroupNames = 1 };
  // The class column of md_tag; classes 1 to 4 are the program's own tags.
  enum ETagClass : UINT { eClassTool = 0, eClassAlias = 1, eClassFunction = 2, eClassComposite = 3, eClassOrvida = 4 };

  // A group with id 0 is inserted and gets the row's id. False on a
  // read-only database or any error (nothing written then).
  bool StoreGroup(STagGroup& group);
  // The tag's row with its names, descriptions and value names, all or
  // nothing; a new tag whose rows were rolled back keeps id 0.
  bool StoreTag(UINT groupOid, STag& tag);
  bool DeleteGroup(UINT groupOid);
  bool DeleteTag(UINT tagOid);
  // The languages of stored names, cached until the store opens or closes.
  void GetGroupNameLanguages(std::vector<CString>& languages);
  void GetTagNameLanguages(std::vector<CString>& languages);
  bool GetTagsWithData(std::vector<UINT>& tags);
  // The language of stored names that serves the id ("de-CH" -> "de");
  // empty when none does.
  CString MapLangID(const CString& langID, EMapLangType kind);

  // The configuration's tagdef section (source 2): the own tags anew.
  bool LoadTagDef(IXMLDOMElement* element);
  bool LoadTable(IXMLDOMElement* element, STagGroup::ESource source);
  bool LoadTag(IXMLDOMElement* element, STagGroup& group);
  void ParseOrvidaTagData(const std::shared_ptr<STag>& tag, IXMLDOMElement* element, bool store);
  static STag::EType ParseType(const CString& text);
  // ORs the keywords' bits into flags.
  static void ParseFlags(const CString& text, UINT& flags);
  // The tag map anew from the groups; of equal ids the first group's wins.
  void UpdateTagMap();
  // The own definition of the id (an alias under its target's id); null when none.
  const STag* GetTagDef(UINT oid) const;
  // The tool's tag list (source 1), in one transaction: all or nothing.
  bool Parse(const CString& input, bool isFile, const CString& version, const COleDateTime& fileDate,
             const COleDateTime& configDate, bool reset);
  bool ParseData(const CString& text, const CString& version, const COleDateTime& fileDate,
                 const COleDateTime& configDate);
  bool ParseFile(const CString& path, const CString& version, const COleDateTime& fileDate,
                 const COleDateTime& configDate);

  // A tag filter of the configuration: a tag by key, tags by patterns of
  // group, tag id and name (case-insensitive), or a value.
  struct RKENGINE_API STagFilter {
    enum : UINT { eExclude = 2 };
    enum EValueMode : UINT { eContains = 0, eMatch = 1 };
    CString group;
    CString tid;
    CString tag;
    CString tagKey;
    UINT flags = 0;
    bool isValue = false;
    CString value;
    UINT valueMode = eContains;
  };
  // A composite tag's two lists of referenced tags.
  struct RKENGINE_API SCompositeTag {
    struct SRef {
      UINT oid = 0;
      std::vector<CString> fileClasses;  // upper case
      std::vector<CString> extensions;
    };
    std::vector<SRef> refs[2];
  };
  void LoadTagFilters(IXMLDOMElement* element, std::vector<STagFilter>& filters);
  void MapFiltersToTagOids(const std::vector<STagFilter>& filters, CBitVector& tags);
  // second: fills the second list. Marks each referenced tag's role (bit 1
  // for the first list, bit 2 for the second).
  void LoadCompositeTagRef(bool second, IXMLDOMElement* element, SCompositeTag& composite);
  UINT CompositeTagRole(UINT oid) const;

  // Fills the 237 slots from the groups; a missing tag leaves its slot 0.
  void PrepareStandardTagOids();
  // The five composite location tags and the tags they are made of.
  void PrepareCompositeTagMap();
  bool MapCompositeTag(UINT oid, std::vector<UINT>& sources) const;
  // The key under which the installed tool lists a tag whose key the
  // engine knows in another form; empty when there is none.
  static CString SecondTagKey(const CString& key);
  static std::vector<std::pair<CString, CString>> SecondTagKeysForTesting();
  // (slot, key) of every standard tag.
  static std::vector<std::pair<int, CString>> StandardTagKeysForTesting();
  void SetConfigChangedForTesting(bool changed) { m_configChanged = changed; }
  // A plain link from one stored tag to another, as a <taglink> of the configuration file makes it.
  void AddTagLinkForTesting(UINT source, UINT dest) {
    std::shared_ptr<STag> tag;
    if (GetTag(source, tag, false)) tag->links.push_back({dest, 0});
  }

  // ---- opening, loading and the workers (VXMetabaseLoad.cpp)
  // Loads the store from an existing database; asynchronous: on the loader
  // thread, true at once. Held, an asynchronous load waits to begin until
  // StartLoad or the first caller that asks whether the store is ready, so
  // that an opening can finish before the load takes a processor from it.
  bool Open(CRKSQLite* db, const CString& langID, const CString& uiLangID, bool async, bool held = false);
  // Begins a held load (nothing when none is held).
  void StartLoad();
  // True when no asynchronous load was started or it has completed (with
  // the work waiting for it); with wait, blocks until it has. A held load
  // begins here. On the loader's own thread the store counts as ready: the
  // load in hand is its own.
  bool IsReady(bool wait);
  // The installed tool's version differs from the recorded one.
  bool NeedsUpdate();
  // Runs work that needs the loaded store: after a running load on its
  // thread, in the order given (a throw is logged), else at once here.
  void WhenLoaded(std::function<void()> work);
  // The tag tables anew from the tool's tag list; the store reloaded.
  bool UpdateETTagTable();
  // Wakes the keywords category refresher after files were added to the
  // keyword-pending set.
  void SignalKeywordRefresher();
  // Stops the loader and the refresher (each waited for without limit); on
  // the loader's own thread (work waiting for the load reopening the store)
  // the loader goes on.
  void StopWorkers();
  const CBitVector& CategorySet(ECategorySet set) const { return m_categorySets[set]; }
  UINT OwnGroupOid() const { return m_ownGroupOid; }
  const CBitVector& OwnTags() const { return m_ownTags; }
  const std::vector<CString>& ReadableExtensions() const { return m_readableExtensions; }
  const std::vector<CString>& WritableExtensions() const { return m_writableExtensions; }
  bool WriteBackFileCacheValid() const;
  CBitVector WriteBackFileCacheForTesting() const;
  const VXETWrapper* ImportDriverForTesting() const { return m_importDriver.get(); }
  const VXETWrapper* WriteBackDriverForTesting() const { return m_writeBackDriver.get(); }
  // Runs on the loading thread before the load's first step.
  void SetLoadHookForTesting(std::function<void()> hook) { m_loadHook = std::move(hook); }
  // Off: Create leaves the tables empty instead of importing the tool's list.
  void SetCreateLoadsToolListForTesting(bool on) { m_createLoadsToolList = on; }
  // The refresher's wait after a pass that could not begin its transaction
  // (2000 ms), shortened by tests.
  void SetKeywordRetryForTesting(DWORD milliseconds) { m_keywordRetryMs = milliseconds; }
  DWORD KeywordRetryMs() const { return m_keywordRetryMs; }

  // ---- value cache (VXMetabaseValueCache.cpp): complete value sets of files
  bool ValueCacheTest(UINT fileId);
  void ValueCacheSet(UINT fileId, const CTagValues& values);
  bool ValueCacheGet(UINT fileId, CTagValues& values);
  bool ValueCacheGetValue(UINT fileId, UINT tagOid, std::vector<STagValue>& values);
  // ValueCacheGetValue for each listed file under one hold of the lock: an
  // entry for each file the cache holds.
  void ValueCacheGetValues(const std::vector<UINT>& fileIds, UINT tagOid,
                           std::map<UINT, std::vector<STagValue>>& values);
  // File id 0 clears the whole cache.
  void ValueCacheRemove(UINT fileId);
  void ValueCacheRemove(const std::vector<UINT>& fileIds);
  void ValueCacheRemove(const CBitVector& fileIds);
  struct SValueCacheStats {
    ULONG entries = 0;
    ULONG hits = 0;
    ULONGLONG bytes = 0;
  };
  SValueCacheStats ValueCacheStats() const;
  UINT ValueCacheHitsForTesting(UINT fileId) const;
  // Runs in a reader between its database read and its filling of the cache.
  void SetValueCacheFillHookForTesting(std::function<void(UINT fileId)> hook) { m_valueCacheFillHook = std::move(hook); }

  // ---- reading stored values (VXMetabaseFileValues.cpp)
  // langID null: every language; tags null or empty: every tag. quiet goes
  // to the statement's Execute and Step.
  bool GetFileValues(UINT fileId, CTagValues& values, LPCWSTR langID, const std::vector<UINT>* tags, bool quiet);
  bool GetFileValues(const std::vector<UINT>& fileIds, std::map<UINT, CTagValues>& values, LPCWSTR langID,
                     const std::vector<UINT>* tags);
  // The file's complete set as GetFileValues reads it (every tag, every
  // language), shared with the value cache while the cache holds the file:
  // no copy for a reader that only reads. The set is never changed; a
  // reader that changes values copies it. Null when it cannot be read.
  std::shared_ptr<const CTagValues> GetSharedFileValues(UINT fileId, bool quiet);
  // Options: ";"-separated RAW, RAWFRM, FORMATTED. Always true.
  bool ConvertTagValueToProperty(const STagValue& value, const STag& tag, VXProperty* property, LPCWSTR options);

  // ---- import of file values (VXMetabaseImport.cpp, VXMetabaseImportServices.cpp)
  // One catalogue file to import.
  struct RKENGINE_API SFileDef {
    // Import flags: the file is new in the catalogue; import only, without side effects.
    enum : UINT { eImportNew = 0x1, eImportOnly = 0x2 };
    // Written by ImportFiles.
    // eStatusRefused: the tool cannot be given the file's name (CheckToolPathName).
    enum EStatus : UINT { eStatusNoLocation = 0, eStatusExtract = 1, eStatusMissing = 4, eStatusRefused = 8 };
    UINT fileId = 0;
    UINT importFlags = 0;
    UINT status = eStatusNoLocation;
  };
  // Flags of ImportFiles: apply the import templates afterwards; extract
  // only (the tool's results into results, nothing imported).
  enum : DWORD { eImportApplyTemplates = 0x01, eImportExtractOnly = 0x04 };
  // Reads the files through the tool in batches of 50 and imports what was
  // read. A null wrapper means the store's own (then under the import lock).
  // False when any batch could not be read, any file's values could not be
  // stored, or on an exception; the files of the other batches are imported.
  bool ImportFiles(std::vector<SFileDef>& files, DWORD flags, VXETWrapper* wrapper,
                   std::vector<VXETWrapper::SETFileData>* results);
  // Imports results read before, in transaction slices of about 2 s; false
  // when the transaction cannot begin or any file's values were not stored.
  bool ImportFiles(std::vector<VXETWrapper::SETFileData>& results, DWORD flags);
  // One file's reported tags mapped onto definitions, keywords merged, and
  // stored; flags bit 0: import only. The store's result; a file whose
  // values were not stored keeps its last-import time.
  bool ImportFileValues(UINT fileId, std::vector<VXETWrapper::STagData>& tags, UINT flags);
  // The tool's error text kept for the file (standard slot 0).
  bool GetExtraError(UINT fileId, CString& text);
  // An empty or null text removes it.
  bool SetExtraError(UINT fileId, LPCWSTR text);
  // True when the tool can be given the file's path. Otherwise the file is
  // left out of the read or the write: its error text says why (the file
  // window's tip and the web API show it), and the log names the file once
  // a session for each direction (write: true for the write-back).
  bool CheckToolPathName(UINT fileId, const CString& path, bool write);
  // The XMP document, original document and instance ids filled before a write.
  void InjectStandardValues(UINT fileId, CTagValues& values, bool newInstance, const CTagValues* previous,
                            bool ignorePrevious);
  // The changed values of the set as text lines (CR LF) into the file;
  // nothing without a path. The bool is not used.
  void DumpFileValues(const CTagValues& values, LPCWSTR path, bool unused);
  // The tool's report of one file as values of the store's definitions
  // (flags 0x800): ignored and excluded entries left out, the main image's
  // values before those of other directories (the thumbnail's), unknown
  // tags added to the definitions. A tag without the list or multilang flag
  // keeps its first report.
  void MapReportedTags(const std::vector<VXETWrapper::STagData>& tags, CTagValues& values);
  // The length of the import's transaction slices (2000 ms), shortened by tests;
  // 0: every file ends a slice.
  void SetImportSliceForTesting(DWORD milliseconds) { m_importSliceMs = milliseconds; }
  // Runs in the import of read results before each file's values are imported.
  void SetImportFileHookForTesting(std::function<void(UINT fileId)> hook) { m_importFileHook = std::move(hook); }
  // For the life of the guard, runs in the import between two slices: after a
  // slice's commit, before the next transaction begins (no lock held).
  class ImportPauseHookForTesting {
   public:
    ImportPauseHookForTesting(VXMetabase& store, std::function<void()> hook) : m_store(store) {
      m_store.m_importPauseHook = std::move(hook);
    }
    ~ImportPauseHookForTesting() { m_store.m_importPauseHook = nullptr; }
    ImportPauseHookForTesting(const ImportPauseHookForTesting&) = delete;
    ImportPauseHookForTesting& operator=(const ImportPauseHookForTesting&) = delete;

   private:
    VXMetabase& m_store;
  };

 private:
  DWORD m_importSliceMs = 2000;
  std::function<void(UINT)> m_importFileHook;
  std::function<void()> m_importPauseHook;

 public:

  // ---- the program's own file tags (VXMetabaseOwnTags.cpp)
  // Flags of SetQuelltarTags: name, extension and format; folder name; unique id.
  enum : UINT { eOwnTagsName = 0x01, eOwnTagsFolder = 0x02, eOwnTagsLtid = 0x04 };
  // Mirrors the file's catalogue data in its own tags; only changed tags are
  // written. False when a tag could not be written or, with name or folder
  // asked for, the file is not catalogued.
  bool SetQuelltarTags(UINT fileId, UINT flags);
  // The folder tag of every file of the folder anew (existing rows only), in
  // one transaction; the commit's result.
  bool SetQuelltarTagsUpdateFolder(UINT folderId);

  // ---- import templates (VXMetabaseImportTemplates.cpp)
  // After an import with flag 0x01: the engine's import templates applied to
  // the new and updated files of the results that exist on disk (read-only
  // ones by their own templates where set); import-only results are left out.
  void ApplyImportTemplates(const std::vector<VXETWrapper::SETFileData>& results);

  // ---- regions and annotations (VXMetabaseAnno.cpp)
  // With option 252 on: the file's face regions become person regions of the
  // layer of option 253 (the step of an import and of storing with
  // eSFVRegions). False when the conversion failed; true when it is off.
  bool ImportRegionsToAnnotations(UINT fileId);

  // ---- storing file values (VXMetabaseSetFileValues.cpp)
  enum ESetFileValuesFlags : UINT {
    eSFVReplaceAll = 0x01,       // every row of the file goes first; the own tags are rewritten
    eSFVPromoteKeywords = 0x04,  // flat keywords from changed hierarchical ones (not with eSFVImport)
    eSFVPending = 0x08,          // the file becomes pending write-back
    eSFVImport = 0x10,           // the values come from the file
    eSFVNoWriteBack = 0x20,      // no md_tag_data_wb rows
    eSFVListInsert = 0x40,       // LIST tags: updated values inserted without deleting equal rows
    eSFVRegions = 0x80,          // image regions become annotations afterwards
  };
  // The one writer of a file's values: rows, write-back marks, the catalogue
  // record's date, GPS and error marks, the crop transform, keyword
  // categories and events, in one transaction. originator: the second
  // number of the event (10000, 600).
  bool SetFileValues(UINT fileId, CTagValues& values, UINT flags, ULONG originator);
  // Same size, and every file of a that b holds has an equal set.
  static bool Equal(const std::map<UINT, CTagValues>& a, const std::map<UINT, CTagValues>& b, bool compareFlags);
  // From the stored values; false when nothing is stored.
  bool HasIPTC(UINT fileId);
  bool HasEXIF(UINT fileId);
  bool HasGPS(UINT fileId);

  // ---- keyword merge and promotion (VXMetabaseKeywords.cpp)
  // How flat keywords come from a hierarchical one (engine option 160).
  enum EKWHierarchyMode : int { eKWHNone = 0, eKWHLastLevel = 1, eKWHAllLevels = 2, eKWHWhole = 3 };
  enum EMergeKeywordFlags : UINT {
    eMKNormalize = 0x01,
    eMKThesaurus = 0x02,
    eMKThesaurusAnywhere = 0x04,
    eMKThesaurusRefresh = 0x08,
    eMKThesaurusPath = 0x10,
    eMKThesaurusSynonyms = 0x20,
    eMKHierarchyMaster = 0x40,
    eMKSupplementalCategories = 0x80,
  };
  // The hierarchical keywords from whatever the file carries and the flat
  // lists from them; changedTags: the flat tags whose value count changed.
  void MergeKeywords(UINT fileId, CTagValues& values, UINT mergeFlags, EKWHierarchyMode mode,
                     std::vector<UINT>& changedTags);
  // The flat keyword tags rewritten from the hierarchical keywords.
  void PromoteKeywords(UINT fileId, CTagValues& values, DWORD unused, EKWHierarchyMode mode, bool force);
  // The set's edit of the composite Keywords made an edit of the keywords
  // it shows, which is never written itself: of the hierarchical keywords
  // (the flat lists follow them, PromoteKeywords), or in the mode without
  // hierarchy of the flat lists. A tag the set edits itself keeps its own
  // edit. True when the edit went to some tag.
  bool SpreadCompositeKeywords(UINT fileId, CTagValues& values, EKWHierarchyMode mode);
  // The file's keyword categories after keywords were inserted and deleted;
  // the refresher is woken for a keyword without category. Always true.
  bool UpdateKeywords(UINT fileId, const std::vector<CString>& inserted, const std::vector<CString>& deleted);

  // ---- write-back file set (VXMetabaseWriteBackFiles.cpp): files with pending write-back
  // Rebuilt from the database when stale. A mark or write-back row of any
  // language makes a file pending (the language is not used).
  bool GetWriteBackFiles(std::vector<UINT>& files, LPCWSTR langID);
  bool NeedsWriteBackFile(UINT fileId, LPCWSTR langID);
  void UpdateWriteBackFile(UINT fileId, bool pending);
  void UpdateWriteBackFiles(const std::vector<UINT>& fileIds, bool pending);
  void InvalidateWriteBackFileCache();
  // The tags of the file with pending write-back in the language (null: none).
  bool GetWriteBackTags(UINT fileId, LPCWSTR langID, std::vector<UINT>& tags);

  // ---- deleting and copying values (VXMetabaseValues.cpp)
  // Every value and write-back row of the file.
  bool DeleteFileW(UINT fileId);
  // The values and write-back rows of the file; with a language only those
  // of that language (withNeutral: and those without one), the program's
  // own tags kept. The file becomes pending.
  bool DeleteFileValues(UINT fileId, LPCWSTR langID, bool withNeutral);
  // Every value and write-back row of the files; true at once for none.
  bool DeleteFileValues(const std::vector<UINT>& fileIds);
  // The target's values and write-back rows become copies of the source's.
  // flags bit 0: the target is queued for a core update.
  enum : UINT { eCopyValuesCoreUpdate = 0x1 };
  bool CopyFileValues(UINT sourceId, UINT targetId, UINT flags, ULONG eventValue);
  // The same for each target in one transaction; false for no targets.
  bool CopyFileValues(UINT sourceId, const std::vector<UINT>& targetIds, UINT flags, ULONG eventValue);
  // The most frequent values of the tag, most frequent first, each with its
  // count in number; n 0: all. langID null: every language. A set cancel
  // event stops the query.
  bool GetTopNValues(UINT tagOid, CTagValues& values, LPCWSTR langID, UINT n, CEvent* cancel);
  // The write-back marks of the files' values and their write-back rows, of
  // every language, go; the raw-value mark stays.
  bool ResetFileFlags(const std::vector<UINT>& fileIds, bool addHistory);

  // ---- rating, colour label and keywords (VXMetabaseRating.cpp)
  // From the value cache, else the database; true when the file is cached
  // or has a row.
  bool GetLabel(UINT fileId, CString& label);
  bool GetRating(UINT fileId, double& rating);
  // What one read of a tag's rows in the open transaction found for a
  // file: how many rows it holds and, of its first, the flags (-1 for
  // none: the flags written are never negative).
  struct SRowsRead {
    UINT rows = 0;
    __int64 flags = -1;
  };
  // The same for each listed file in one read: an entry for each file that
  // GetLabel or GetRating answers true for, with its value. False (and
  // nothing given) when the database cannot be read.
  bool GetFileLabels(const std::vector<UINT>& fileIds, std::map<UINT, CString>& labels);
  bool GetFileRatings(const std::vector<UINT>& fileIds, std::map<UINT, double>& ratings);
  // Every file whose value differs is written, marked for write-back and
  // moved between the collections; false when any write failed.
  bool SetLabel(const std::vector<UINT>& fileIds, const CString& label);
  bool SetLabel(UINT fileId, const CString& label);
  bool SetRating(const std::vector<UINT>& fileIds, double rating);
  bool SetRating(UINT fileId, double rating);
  // The same with the files' current values as GetFileLabels or
  // GetFileRatings read them in the caller's open transaction, which
  // nothing has changed since: they are not read a second time.
  bool SetLabel(const std::vector<UINT>& fileIds, const CString& label, const std::map<UINT, CString>& current);
  bool SetRating(const std::vector<UINT>& fileIds, double rating, const std::map<UINT, double>& current);
  // Every label in use, sorted.
  bool GetLabels(std::vector<CString>& labels);
  // Adds the keywords the file lacks (replace: its keywords become these);
  // promote: the flat keywords follow. langID null: no language.
  bool SetKeywords(UINT fileId, const std::vector<CString>& keywords, bool promote, bool replace, LPCWSTR langID);

  // ---- GPS coordinates and locations (VXMetabaseLocation.cpp)
  // True when the file has a latitude and a longitude (the altitude too when stored).
  bool GetGPSCoordinates(UINT fileId, CTagValues::SGPSCoords& coords);
  // An entry for each listed file that has both; false only after an exception.
  bool GetGPSCoordinates(const std::vector<UINT>& fileIds, std::map<UINT, CTagValues::SGPSCoords>& coords);
  // A page's positions, ratings and labels in one read, each as the calls
  // for many files above give it (a null map is not read); false, with
  // every map empty, when the database cannot be read.
  // A file read once is kept (VXMetabasePageValues.cpp), so a page served
  // again reads no statement.
  bool GetPageValues(const std::vector<UINT>& fileIds, std::map<UINT, CTagValues::SGPSCoords>* coords,
                     std::map<UINT, double>* ratings, std::map<UINT, CString>* labels);
  // How often GetPageValues ran its statement, and how many files it keeps.
  ULONG PageValuesStatementsForTesting() const { return m_pageValueStatements.load(); }
  size_t PageValuesKeptForTesting() const;
  // Latitude, longitude and, with the altitude bit, the altitude; the file
  // becomes pending write-back.
  bool SetGPSCoordinates(UINT fileId, const CTagValues::SGPSCoords& coords);
  // Every file in ascending id, in one transaction; a file that fails is
  // left as it was and makes the result false, the others are written.
  bool SetGPSCoordinates(const std::map<UINT, CTagValues::SGPSCoords>& coords);
  // Flags of SetLocation and SetLocationAuto.
  enum : UINT { eLocationCoordinates = 0x1, eLocationPlaceTexts = 0x2 };
  // Gives the files (and, with engine option 71, the files of their version
  // chains through the definitions that propagate EXIF and GPS data) the
  // location's coordinates and place texts as the flags ask, in one
  // transaction. values receives every file's values as read before the
  // change, changedTags the ids of the tags written. False, with nothing
  // changed, when the transaction cannot begin, the values cannot be read
  // or a store fails.
  bool SetLocation(const std::vector<UINT>& fileIds, const CRKGeoLocation& location, UINT flags,
                   std::map<UINT, CTagValues>& values, CBitVector& changedTags, ULONG originator);
  // The same with, for each listed file that has coordinates, the nearest
  // stored location within whose radius it lies; a location that asks for
  // its coordinates to be applied adds them for its own files only.
  bool SetLocationAuto(const std::vector<UINT>& fileIds, UINT flags, std::map<UINT, CTagValues>& values,
                       CBitVector& changedTags, ULONG originator);

  // ---- writing metadata back into files (VXMetabaseWriteBack.cpp)
  // The state of an SFileDef given to WriteBack: to do, written (or nothing
  // to write), failed, off-line or read-only (left pending).
  // eWBRefused: the tool cannot be given the file's name; its values stay
  // pending, and no pass tries it again on a timer.
  enum EWriteBackStatus : UINT { eWBToDo = 0, eWBWritten = 1, eWBFailed = 2, eWBOffline = 4, eWBRefused = 8 };
  // Run flags: the version chains are resolved and masters propagate to
  // their versions (engine option 71 adds it); a master without changes of
  // its own is not written.
  enum : UINT { eWBResolveVersions = 0x1, eWBSkipNotNeeded = 0x2 };
  // Messages of the callback: start (a: entries), one file done (a: file,
  // b: 1 written, 0 not; text: the file name), end (a: 1 aborted).
  enum EWriteBackMsg : UINT { eWBMsgStart = 0, eWBMsgFile = 1, eWBMsgEnd = 2 };
  // False from a file message asks to abort.
  typedef bool (*PFNWRITEBACKCALLBACK)(EWriteBackMsg msg, UINT a, UINT b, LPCWSTR text, void* user);
  // Flags of the names: resolved; cleared here; the path is plain ASCII.
  enum : UINT { eWBNamesResolved = 0x1, eWBNamesCleared = 0x2, eWBNamesASCII = 0x4 };
  // Where the metadata of the path goes: the file itself (file name) or its
  // XMP sidecar (sidecar name; the file name stays only when the format can
  // be written). False only when a sidecar was needed and could not be made.
  bool GetWriteBackFileName(const CString& path, VXETWrapper::SFileNamePair& names);
  // The same for a catalogue file, true only when the target can be written.
  bool GetWriteBackFileName(UINT fileId, VXETWrapper::SFileNamePair& names, bool allowReadOnly);
  // The files the file's metadata is read from: the file and, by its
  // format's options, its sidecar when there is one.
  bool GetImportFileNames(UINT fileId, std::vector<CString>& names);
  // Writes the pending metadata of the files into them or their sidecars;
  // each entry's status tells what became of it. The filter limits the
  // versions written with eWBResolveVersions; langID null: the store's.
  // The tag diff's result (true when nothing was to be written); false when every file failed.
  bool WriteBack(std::vector<SFileDef>& files, UINT flags, const CBitVector* filter, CString* output,
                 CString* errors, LPCWSTR langID, PFNWRITEBACKCALLBACK callback, void* user,
                 std::vector<UINT>* written);
  bool WriteBack(SFileDef& file, UINT flags, const CBitVector* filter, CString* output, CString* errors,
                 LPCWSTR langID, PFNWRITEBACKCALLBACK callback, void* user, std::vector<UINT>* written);
  bool WriteBack(const std::vector<UINT>& fileIds, UINT flags, const CBitVector* filter, LPCWSTR langID);

  // ---- propagating metadata to versions (VXMetabasePropagate.cpp)
  // The master's metadata into its versions by the rule sets their
  // definitions name; propagated receives the versions written. The tool's
  // result (true for a file that is no master).
  bool Propagate(UINT fileId, CBitVector& propagated, CString* output, CString* errors, const CBitVector* filter);

  // ---- copying metadata between files (VXMetabaseCopyFileData.cpp)
  // flags bit 0: the targets' write-back marks go before they are imported again.
  enum : UINT { eCopyDataResetMarks = 0x1 };
  // All metadata (no tags) or the tag arguments of the source into the
  // targets or their sidecars; the targets are imported again.
  bool CopyFileData(UINT sourceId, const std::vector<UINT>& targetIds, UINT flags,
                    const std::vector<CString>* tags, const std::vector<CString>* preceding);

 protected:
  // Whether the extension is one of engine option 179 (any case); a file
  // whose location is unknown counts as excluded.
  bool IsWriteExcluded(const CString& path);
  bool IsWriteExcluded(UINT fileId);

 private:
  // The write-back driver (under its lock) and the copy driver (under
  // theirs), made on first use when the store was never loaded.
  VXETWrapper* WriteBackDriverLocked();
  VXETWrapper* CopyDriverLocked();
  // The ".thm" companion of a written file gets the same arguments.
  void WriteBackCompanion(const std::vector<SFileDef>& files, UINT fileId, const CString& path,
                          const VXETWrapper::SFileNamePair& names, const VXETWrapper::Writer& writer,
                          ULONG writeFlags, CBitVector& written, CBitVector& failed);
  // What follows the writes: touching, history, the catalogue's error mark,
  // the marks cleared, the re-import queued.
  void WriteBackFinish(std::vector<SFileDef>& files, const VXMetabaseTagDiff& diff, UINT runFlags,
                       const CBitVector& notNeeded, const CBitVector& skipped, CBitVector& written,
                       const CBitVector& failed, bool sidecarCreated);

 public:

 protected:
  // The listed files that values holds, in list order; stops at the first
  // failed store. False when none was listed in values.
  bool InnerSetLocation(const std::vector<UINT>& fileIds, const CRKGeoLocation& location, UINT flags,
                        std::map<UINT, CTagValues>& values, CBitVector& changedTags, ULONG originator);
  // After an import of the file, with options 71 and 72 at 1: each of its
  // masters propagates to it (VXMetabaseImportPropagate.cpp).
  void PropagateFromMasters(UINT fileId);

 public:

 protected:
  friend class CMBLoader;
  friend class CMBLazyKeywordGroupDel;
  // The load itself; its result carries no meaning.
  bool InnerLoad();

 public:

 private:
  DWORD StoreTagRows(CRKSQLite& db, UINT groupOid, STag& tag);
  void CollectLanguages(LPCWSTR sql, std::vector<CString>& cache, std::vector<CString>& languages);
  std::shared_ptr<STag> FindTagByKey(const CString& key);
  std::shared_ptr<STag> FindStandardTag(const CString& key);
  // The id of a fixed key ("group\id\tag"), through the second-key table; 0 when missing.
  UINT GetFixedKeyOid(const CString& key);
  void DeleteUndeclaredOwnTags(const STagGroup& group);
  bool WriteTagListSystemRows(const CString& version, const COleDateTime& fileDate, const COleDateTime& configDate);
  // Whether the tag-list cache may fill the store or keep its tables: no
  // group is loaded and the tag tables hold no row, as after Create.
  bool TagListCacheFits();
  // Where the tag-list cache (VXMetabaseTagListCache.cpp) keeps the list of
  // the driver's tool, and under which key; the file is empty when it cannot.
  // The shipped file is the same list kept beside the tool by the install
  // (the tool's folder's "taglists"), empty for a tool named without a folder.
  struct STagListCacheEntry {
    CString key;
    CString file;
    CString shipped;
  };
  STagListCacheEntry TagListCacheEntry(VXETWrapper& driver);
  // The tool's tag list from a kept file (the entry's file or the shipped
  // one), for a store the cache fits, in one transaction; false, with
  // nothing changed, when the file does not serve.
  bool LoadTagListFromCache(VXETWrapper& driver, const STagListCacheEntry& entry, const CString& file);
  // Keeps the tag tables the tool's list just filled as the entry's file; a
  // failure is logged and changes nothing else.
  void SaveTagListCache(const STagListCacheEntry& entry);
  void WriteTagListDebugCopy(const CString& input, bool isFile);
  void SendTagListEvent(UINT code, UINT value);
  std::map<UINT, UINT> m_compositeTagRoles;

 public:
  // ---- test hooks: the load fills these tables
  // The group under its id and each of its tags in the tag map.
  void AddGroupForTesting(const STagGroup& group);
  void SetCategorySetForTesting(ECategorySet set, const CBitVector& tags);
  void SetTagOidForTesting(ETagCacheID slot, UINT tagOid);
  void SetWriteBackFileCacheForTesting(const CBitVector& files);
  void SetOwnGroupOidForTesting(UINT groupOid) { m_ownGroupOid = groupOid; }
  // Own tags by name, for one-part keys.
  void AddOwnTagForTesting(const std::shared_ptr<STag>& tag);

 protected:
  // ---- write-back file set
  // The tag of the files must be rewritten: one md_tag_data_wb row each
  // (language null or empty: none); runs in the caller's transaction.
  bool UpdateWriteBackTable(const std::vector<UINT>& fileIds, UINT tagOid, LPCWSTR langID, UINT flags);
  bool UpdateWriteBackTable(UINT fileId, UINT tagOid, LPCWSTR langID, UINT flags);
  // Forgets the files' write-back rows of the language (null or empty: none).
  bool DeleteWriteBackTable(const std::vector<UINT>& fileIds, LPCWSTR langID);
  bool DeleteWriteBackTable(UINT fileId, LPCWSTR langID);
  // All values of the tag for the file become this one (the raw text with
  // eValueUseRaw); the file joins the write-back set. useUnknown must be
  // false: true leaves the values as they are and answers false.
  bool SetTagValue(UINT fileId, const STagValue& value, bool useUnknown);

 private:
  // The rows of one copy in a transaction of their own (nested in the
  // caller's); what follows a durable copy.
  bool CopyFileValuesRows(UINT sourceId, UINT targetId, UINT flags);
  void CopyFileValuesDone(UINT targetId, ULONG eventValue);
  // GetFileLabels and GetFileRatings; rowsRead, when given, also receives
  // an entry for every file read from the database.
  bool ReadFileLabels(const std::vector<UINT>& fileIds, std::map<UINT, CString>& labels,
                      std::map<UINT, SRowsRead>* rowsRead);
  bool ReadFileRatings(const std::vector<UINT>& fileIds, std::map<UINT, double>& ratings,
                       std::map<UINT, SRowsRead>* rowsRead);
  // SetLabel and SetRating of many files; known null: read here.
  bool SetLabelOfFiles(const std::vector<UINT>& fileIds, const CString& label, const std::map<UINT, CString>* known);
  bool SetRatingOfFiles(const std::vector<UINT>& fileIds, double rating, const std::map<UINT, double>* known);
  // The common road of SetLabel and SetRating: in one transaction,
  // every file that unchanged does not pass over gets the value; written
  // hears of each file written, changed receives them in order with their
  // marks and history. False when the transaction did not begin or commit
  // (committed false) or any write failed.
  // planned, when the caller read all current values at once, lists the
  // files to write, each once, in order: they are written by
  // WriteTagValueRows in the caller's scope, and written(fileId, true)
  // hears of each written. Without a plan every listed file goes the way
  // of SetTagValue: unchanged reads it and written(fileId, false) hears of it.
  // rowsRead goes on to WriteTagValueRows.
  bool SetTagValueOfFiles(const std::vector<UINT>& fileIds, const std::vector<UINT>* planned, const STagValue& value,
                          LPCWSTR transactionName, const std::function<bool(UINT)>& unchanged,
                          const std::function<void(UINT, bool)>& written, std::vector<UINT>& changed,
                          bool& committed, const std::map<UINT, SRowsRead>* rowsRead = nullptr);
  // The rows of the files: for each, its one row of the tag given the value
  // in place, or else the one value inserted and then its other values of
  // the tag deleted, in the caller's transaction; written
  // receives the files written. A file whose write failed keeps its rows;
  // false when any failed. rowsRead, when given, tells how many rows the
  // files it names hold, so that they are not counted again.
  bool WriteTagValueRows(const std::vector<UINT>& fileIds, const STagValue& value, std::vector<UINT>& written,
                         const std::map<UINT, SRowsRead>* rowsRead = nullptr);

 protected:

  // The shared definition itself.
  bool GetTag(UINT tagOid, std::shared_ptr<STag>& tag, bool load);
  // AddTag by the parts of the report, the id as reported.
  bool AddTag(const VXETWrapper::STagData& reported);

 private:
  // ---- the tag tables' lock
  // Lookups share it; AddTag, the one-time read of a definition's value
  // names and the rebuilding of the maps take it alone. It is taken after
  // any database transaction, never before one begins. Taken alone it
  // notes its holder, so that a rollback notice that comes on the holder's
  // own thread (SQLite ending a transaction under a statement) goes on
  // without waiting for itself.
  // A reader-writer lock that lets a waiting writer in before new readers:
  // lookups come all the time, and an import's AddTag must not wait for a
  // moment with no lookup at all. Not re-entrant for readers.
  class CTagTablesLock {
   public:
    void lock_shared();
    void unlock_shared();
    void lock();
    void unlock();

   private:
    std::mutex m_mutex;
    std::condition_variable m_readersMayGo;
    std::condition_variable m_writerMayGo;
    int m_readers = 0;
    int m_waitingWriters = 0;
    bool m_writing = false;
  };
  using CTagTablesReadLock = std::shared_lock<CTagTablesLock>;
  class CTagTablesWriteLock {
   public:
    explicit CTagTablesWriteLock(VXMetabase& store);
    ~CTagTablesWriteLock() { Unlock(); }
    CTagTablesWriteLock(const CTagTablesWriteLock&) = delete;
    CTagTablesWriteLock& operator=(const CTagTablesWriteLock&) = delete;
    void Unlock();

   private:
    VXMetabase& m_store;
    bool m_owns = false;
  };
  // Finds the definition under the shared lock and hands it to use; with
  // load, value names not read yet are read first under the lock alone.
  template <typename Find, typename Use>
  bool LookUpTag(Find find, bool load, Use use);

  // A tag AddTag put into the maps inside a transaction of the thread that
  // is still open: a rollback of that transaction takes it out again.
  struct SPendingTag {
    DWORD thread = 0;
    ULONGLONG transaction = 0;
    CString groupId;
    CString key;
    UINT oid = 0;
    bool groupAdded = false;
    int level = 0;  // the transaction scope that keeps it
  };
  // Listens to the rollbacks of that database (none for null).
  void WatchRollbacks(CRKSQLite* db);
  void OnTagTablesRollback(DWORD thread, ULONGLONG transaction);
  // An inner scope undone takes out the tags it kept; one released hands them to the scope around it.
  void OnTagTablesScopeEnd(DWORD thread, ULONGLONG transaction, int level, bool undone);
  // The tag (and the group AddTag made for it) out of the maps; under the lock alone.
  void TakeOutAddedTag(const SPendingTag& added);

  mutable CTagTablesLock m_tagLock;
  std::atomic<DWORD> m_tagLockWriter{0};
  std::vector<SPendingTag> m_pendingTags;
  std::atomic<size_t> m_pendingTagCount{0};
  CRKSQLite* m_rollbackDb = nullptr;
  ULONGLONG m_rollbackToken = 0;
  ULONGLONG m_scopeToken = 0;

 private:
  CRKEngine5* m_engine;

  // ---- category operations
  std::atomic<bool> m_groupOperation{true};
  mutable std::timed_mutex m_pendingLock;
  CBitVector m_keywordPendingFiles;

  // ---- lifecycle, tables and records
  __crt_locale* m_locale = nullptr;
  CRKSQLite* m_db = nullptr;
  SSystemInfo m_systemInfo;
  std::vector<CString> m_readableExtensions;
  std::vector<CString> m_writableExtensions;
  bool m_configChanged = false;
  COleDateTime m_lastUpdate;
  std::atomic<ULONGLONG> m_changeCount{0};
  CString m_langID;
  CString m_uiLangID;
  CString m_sepChar;
  CString m_pathSepChar;
  std::vector<CString> m_importPathSepChars;
  CString m_etVersion;
  CGroupMap m_groups;
  CTagDefMap m_tags;
  std::vector<UINT> m_searchScope;
  UINT m_tagCache[eTagCacheCount] = {};
  UINT m_ownGroupOid = 0;
  CBitVector m_ownTags;
  std::vector<CString> m_groupNameLangs;
  std::vector<CString> m_tagNameLangs;
  CBitVector m_unsafeTags;
  CBitVector m_categorySets[eCatCount];
  bool m_verboseOutput = false;
  std::vector<std::shared_ptr<STag>> m_ownTagList;
  CTagDefMap m_ownTagMap;
  std::map<CString, std::shared_ptr<STag>> m_ownTagsByName;
  CBitVector m_writeBackFileCache;
  bool m_writeBackFileCacheInvalid = true;
  CCriticalSection m_writeBackFileCacheLock;
  void RebuildWriteBackFilesIfStale(LPCWSTR langID);
  // A rebuild reads the tables without the lock, so the set's own changes
  // made meanwhile are noted and laid over what it read; and a file marked
  // inside a transaction that is still open is not yet in the tables any
  // other thread reads, so its mark is kept until that transaction is over.
  struct SWriteBackEdit {
    ULONGLONG seq = 0;
    UINT file = 0;
    bool pending = false;
  };
  // The files one thread marked inside its open transaction.
  struct SWriteBackInFlight {
    ULONGLONG transaction = 0;
    CBitVector files;
  };
  // Empty and stale, nothing noted (under the lock).
  void ClearWriteBackFileSet();
  void OnWriteBackRollback(DWORD thread, ULONGLONG transaction);
  ULONGLONG m_writeBackSeq = 0;
  ULONGLONG m_writeBackInvalidatedAt = 0;
  ULONGLONG m_writeBackPublishedFrom = 0;
  int m_writeBackRebuilds = 0;
  std::vector<SWriteBackEdit> m_writeBackEdits;
  std::map<DWORD, SWriteBackInFlight> m_writeBackInFlight;
  std::map<UINT, std::vector<UINT>> m_compositeSourceMap;
  // ---- tag manager
  std::unique_ptr<VXMetabaseTagManager> m_tagManager;
  // ---- configuration file
  CPropagationData m_propagation;
  std::vector<SInputLanguage> m_inputLanguages;
  CString ConfigFilePath() const;
  // The file's last-write time as an OLE date; false when it cannot be read.
  bool ReadConfigFileDate(COleDateTime& date) const;
  // More than half a second apart, or one of them missing or invalid.
  static bool ConfigDatesDiffer(const COleDateTime& fileDate, const COleDateTime& recorded);
  void ApplyTagDataRules(IXMLDOMElement* root);
  void ApplyTagLinks(IXMLDOMElement* root);

  // ---- opening, loading and the workers
  // The groups and tags of the tables into the maps; the tags that lost
  // their key to a later tag of the same key.
  std::vector<std::shared_ptr<STag>> LoadTagTables();
  // Category sets, own tags and unsafe tags from the loaded groups.
  void ClassifyLoadedTags();
  // The drivers that are missing, with the options.
  void CreateDrivers();
  // The tool's readable and writable extensions and its version, through
  // the import driver (which the tool's first request starts).
  void ReadToolLists();
  // Character sets and language of each existing driver from the options.
  void ApplyDriverOptions();
  void LoadWriteBackFileCache();
  // Each in its own handler; logged when log, else swallowed.
  void FreeDrivers(bool log);
  // The loader runs the work waiting for the load after it.
  void RunLateWork();
  std::unique_ptr<CMBLoader> m_loader;
  std::atomic<VXAsyncResult*> m_loadResult{nullptr};
  // The load in m_loadResult was seen complete; cleared by Open with it.
  std::atomic<bool> m_loadSeenComplete{false};
  // A load opened held and not yet begun; set and cleared under m_startLock,
  // cleared only after m_loadResult is set.
  std::atomic<bool> m_loadHeld{false};
  std::mutex m_startLock;
  // The loader's thread while it runs, else 0.
  std::atomic<DWORD> m_loaderThread{0};
  // Work waiting for the running load; taken: none runs, WhenLoaded runs its work at once.
  std::mutex m_lateWorkLock;
  std::vector<std::function<void()>> m_lateWork;
  bool m_lateWorkTaken = true;

  std::unique_ptr<CMBLazyKeywordGroupDel> m_keywordRefresher;
  CCriticalSection m_writeBackDriverLock;
  std::unique_ptr<VXETWrapper> m_writeBackDriver;
  CCriticalSection m_copyDriverLock;
  std::unique_ptr<VXETWrapper> m_copyDriver;
  CCriticalSection m_importDriverLock;
  std::unique_ptr<VXETWrapper> m_importDriver;
  // The files whose refused names were logged this session, by direction.
  std::mutex m_refusedNamesLock;
  std::set<std::pair<UINT, bool>> m_refusedNamesLogged;
  std::function<void()> m_loadHook;
  bool m_createLoadsToolList = true;
  DWORD m_keywordRetryMs = 2000;

  // ---- value cache
  struct SValueCacheEntry {
    ULONGLONG lastAccess = 0;
    UINT memorySize = 0;
    UINT hits = 0;
    // Never changed once cached: a newer read replaces it, so a reader may
    // keep the set it was handed (GetSharedFileValues).
    std::shared_ptr<const CTagValues> values;
  };
  // A reader notes the generation before it reads the database and may fill
  // the cache afterwards only when no removal of that file (or of all files)
  // came in between: a removal raises the generation and, while readers are
  // out, records it for the file, so a set read before a store never
  // overwrites the writer's removal.
  ULONGLONG ValueCacheBeginRead();
  void ValueCacheEndRead(ULONGLONG noted);
  // Under the cache lock.
  bool ValueCacheMayFill(UINT fileId, ULONGLONG noted) const;
  void ValueCacheNoteRemoval(UINT fileId);
  void ValueCacheRunFillHook(UINT fileId);
  std::map<UINT, SValueCacheEntry> m_valueCache;
  mutable CCriticalSection m_valueCacheLock;
  ULONGLONG m_valueCacheGeneration = 0;
  ULONGLONG m_valueCacheClearedAt = 0;
  std::map<UINT, ULONGLONG> m_valueCacheRemovedAt;
  std::multiset<ULONGLONG> m_valueCacheReaders;
  std::function<void(UINT)> m_valueCacheFillHook;

  // ---- page values kept (VXMetabasePageValues.cpp): each read file's
  // position, rating and label, absent ones too, under the value cache's
  // lock, forgotten with its entry and filled under its generations.
  struct SPageValueRead;
  struct SPageValueMaps;
  struct SPageValueStore;
  struct SPageValueStoreFree {
    void operator()(SPageValueStore* store) const;
  };
  using PageValueTags = std::array<UINT, 5>;
  // The kept files of the list go into the maps; the others are answered.
  std::vector<UINT> PageValuesTake(const std::vector<UINT>& fileIds, const PageValueTags& tags,
                                   const SPageValueMaps& maps);
  // Keeps what a read that noted that generation found, file by file as
  // the value cache may be filled.
  void PageValuesKeep(const std::map<UINT, SPageValueRead>& read, const PageValueTags& tags, ULONGLONG noted);
  // Under the cache lock; file id 0 forgets every file.
  void PageValuesForget(UINT fileId);
  bool PageValuesRead(const std::vector<UINT>& fileIds, const PageValueTags& tags,
                      std::map<UINT, SPageValueRead>& read);
  std::unique_ptr<SPageValueStore, SPageValueStoreFree> m_pageValues;
  std::atomic<ULONG> m_pageValueStatements{0};
};
