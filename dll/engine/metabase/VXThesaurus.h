#pragma once
// The keyword thesaurus of a database: top-level entries, each with a tree
// of keyword elements, and named histories of used keywords. These are the
// records that the thesaurus, the engine's keyword code and the program
// exchange, and the thesaurus's language and keyword lock.
#include <map>
#include <set>
#include <vector>

#include "base/VXLangString.h"
#include "engine/RKEngineExport.h"
#include "win32/AfxMt.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFile;
class VXXMLWriter;
class IXMLDOMElement;
class CTZLLogfile;

class RKENGINE_API VXThesaurus {
 public:
  // The id of the entry of the virtual keywords: the keyword hierarchy that
  // the metadata panel, the look-ups and flattening use.
  static constexpr const char16_t* VIRTUAL_KEYWORDS = u"VKW";

  enum ESortType : int {
    eSortCustom = 1,
    eSortAlphabetical = 10,
    eSortAlphabeticalDesc = 11,
    eSortAlphabeticalNoCase = 20,
    eSortAlphabeticalNoCaseDesc = 21,
    eSortNumerical = 30,
    eSortNumericalDesc = 31,
    eSortSmart = 40,
  };

  // A name of an element in one language, with its description there.
  struct RKENGINE_API SValue : public VXLangString {
    SValue() = default;
    // The code is kept as given, unlike VXLangString's own constructor.
    SValue(const CString& langID, const CString& text, const CString& desc);

    CString Desc;
  };

  // Moving takes the lists over and leaves the source's lists empty; texts
  // and numbers are copied, so a moved-from record keeps its ids.
  struct RKENGINE_API SElement {
    enum : UINT { eFlagExcluded = 0x1, eFlagGroup = 0x2, eFlagSubElements = 0x400 };

    CString EntryID;
    CString ParentID;  // empty under the entry itself
    CString ID;
    CString Key;  // looked up ignoring case
    std::vector<SValue> Names;
    std::vector<VXLangString> Synonyms;
    std::vector<SElement> Elements;  // the children, in their sorted order
    ESortType SortType = eSortAlphabetical;
    UINT Flags = 0;

    SElement() = default;
    SElement(const SElement& other) = default;
    SElement(SElement&& other) noexcept;
    SElement& operator=(const SElement& other) = default;
    SElement& operator=(SElement&& other) noexcept;
    ~SElement();

    bool Excluded() const { return (Flags & eFlagExcluded) != 0; }
    // A level that is not itself a keyword.
    bool Group() const { return (Flags & eFlagGroup) != 0; }
    // The depth given for an element without children, else the deepest
    // count of its children at depth + 1.
    int CountLevels(int depth) const;
  };

  struct RKENGINE_API STEntry {
    enum : UINT { eFlagShowKey = 0x1, eFlagKeyIsValue = 0x2 };

    CString ID;
    std::vector<UINT> MDKeys;  // the metadata tags the entry's keywords belong to
    std::vector<VXLangString> Names;
    UINT Flags = 0;
    ESortType SortType = eSortAlphabetical;
    std::vector<SElement> Elements;

    STEntry() = default;
    STEntry(const STEntry& other) = default;
    STEntry(STEntry&& other) noexcept;
    STEntry& operator=(const STEntry& other) = default;
    STEntry& operator=(STEntry&& other) noexcept;
    ~STEntry();

    // Levels of the deepest element path: 0 without elements.
    int CountLevels() const;
    // Depth first over the whole tree: the key ignoring case, a name by
    // VXLangString::Equal.
    bool GetElemByKey(const CString& key, SElement*& element);
    bool GetElemByValue(const VXLangString& value, SElement*& element);
  };

  // One used keyword. Moving copies, as copying does.
  struct RKENGINE_API SHistoryItem {
    CString ID;
    VXLangString Keyword;
    int Number = 1;
    int Order = 0;

    SHistoryItem() = default;
    // Without an id (null or empty) the item gets a new GUID, upper case and without braces.
    SHistoryItem(const VXLangString& keyword, int number, int order, LPCTSTR id = nullptr);
    SHistoryItem(const SHistoryItem& other) = default;
    SHistoryItem(SHistoryItem&& other) : SHistoryItem(static_cast<const SHistoryItem&>(other)) {}
    SHistoryItem& operator=(const SHistoryItem& other) = default;
    SHistoryItem& operator=(SHistoryItem&& other) { return *this = static_cast<const SHistoryItem&>(other); }
    ~SHistoryItem();

    void Clear() { *this = SHistoryItem(); }
    // By order number, then by keyword: language ignoring case, then the
    // text in the user locale's collation.
    bool operator<(const SHistoryItem& other) const;
    // The keywords alone, language and text both ignoring case.
    bool operator==(const SHistoryItem& other) const;
  };

  // One named history. Moving takes the three lists over.
  struct RKENGINE_API SHistory {
    enum EItemType : int { eItemRecent = 1, eItemFavorite = 2, eItemTypeCount = 3 };

    CString Name;                                     // the id of the entry the history belongs to
    std::vector<SHistoryItem> Items[eItemTypeCount];  // index 0 is kept and copied, never filled

    explicit SHistory(LPCTSTR name = nullptr);
    SHistory(const SHistory& other) = default;
    SHistory(SHistory&& other) noexcept;
    SHistory& operator=(const SHistory& other) = default;
    SHistory& operator=(SHistory&& other) noexcept;
    ~SHistory();

    // The recent list keeps the newest first and at most 50 items; the
    // favourites are unlimited and kept in keyword order. An equal keyword
    // (ignoring case) already listed is replaced.
    void AddRecent(const SHistoryItem& item);
    void AddFavorite(const SHistoryItem& item);
    void RemoveFavorite(const SHistoryItem& item);
    // Empties each list whose index meets the mask: 1 the recent list, 2
    // the favourites, 3 both.
    void Clear(int mask);
    void SortItems();
    // The other's name and lists; with a language only its items and those
    // without a language.
    void Copy(const SHistory& other, const CString& langFilter);

   protected:
    void Add(EItemType type, const SHistoryItem& item);
  };

  // A value of the keyword path maps: the element a path names, and whether
  // the path ends in one of its synonyms.
  struct RKENGINE_API SPathMapItem {
    bool IsSynonym = false;
    SElement* Element = nullptr;
  };
  using CPathMap = std::map<CString, SPathMapItem>;

  enum EMatchType : int { eMatchExact = 0, eMatchContains = 1, eMatchRegExp = 2 };

  // The engine is not owned; its metabase gives the language. A live
  // thesaurus is the engine's own; a working copy is not.
  explicit VXThesaurus(CRKEngine5* engine = nullptr, bool live = false);
  // Everything but the path maps, which start empty.
  VXThesaurus(const VXThesaurus& other);
  VXThesaurus& operator=(const VXThesaurus& other);
  virtual ~VXThesaurus();

  CRKEngine5* Engine() const { return m_engine; }
  bool& Live() { return m_live; }
  const COleDateTime& LastUpdate() const { return m_lastUpdate; }
  std::vector<STEntry>& Entries() { return m_entries; }
  const std::vector<STEntry>& Entries() const { return m_entries; }
  // The default language of names for sorting and lookups.
  const CString& LangID() const { return m_langID; }
  // Taken by the keyword lookups and by every structural change of elements.
  CCriticalSection& CSKeywords() { return m_csKeywords; }

  // ---- model and storage
  void Clear();
  // The language, and the entries sorted again in it.
  void SetLangID(const CString& langID);
  // Engine results: 10001, or the code of what failed.
  DWORD Create();
  DWORD Open();
  DWORD Close();
  bool StoreToDB() { return Flush(); }
  bool Store(CRKFile& file);
  // False when the stream ends early or is damaged; what was read completely stays.
  bool Load(CRKFile& file);
  // The sort type of a name of the table ("alphabetical.desc", ignoring
  // case and blanks around it); false for an unknown name.
  static bool ParseSortType(const CString& name, ESortType& type);
  // The lower-case name of the first row with the value; "smart" for a value without one.
  static CString SortTypeName(ESortType type);

  // ---- sorting (a null or empty language is the thesaurus's)
  void SortElems(std::vector<SElement>& elements, ESortType type, LPCTSTR langID);
  void SortEntries(std::vector<STEntry>& entries, ESortType type, bool recursive, LPCTSTR langID);
  void SortEntry(STEntry& entry, bool recursive, LPCTSTR langID);

  // ---- finding. Out elements and entries point into the model and stay
  // valid until it changes.
  // The first name whose language equals the language exactly.
  static bool FindByLang(const std::vector<SValue>& names, const CString& langID, size_t& index);
  bool GetEntry(const CString& entryID, STEntry*& entry);
  // The first entry whose metadata tags hold the tag.
  bool GetEntry(UINT tagOid, STEntry*& entry);
  bool GetElem(const CString& elemID, SElement*& element);
  bool GetElemByKey(const CString& key, SElement*& element);
  bool GetElemEntry(const CString& elemID, STEntry*& entry);
  static bool FindElem(SElement& element, const CString& elemID, SElement*& found);
  static bool FindElemByKey(SElement& element, const CString& key, SElement*& found);
  static bool FindElemByValue(SElement& element, const VXLangString& value, SElement*& found);
  bool FindElems(const CString& entryID, const VXLangString& text, EMatchType match, std::vector<SElement*>& found,
                 bool withSynonyms);

  // ---- keyword paths (a null separator is the metadata store's, a null
  // language the thesaurus's)
  bool GetElemPath(const CString& elemID, CString& path, LPCTSTR langID, LPCTSTR separator, bool includeGroups,
                   bool includeExcluded);
  bool GetElemFromPath(const CString& entryID, const CString& path, SElement*& element, LPCTSTR separator,
                       bool includeGroups, bool includeExcluded);
  static bool FindElemPath(std::vector<SElement>& elements, const std::vector<CString>& levels, size_t level,
                           const CString& langID, SElement*& element, bool includeGroups, bool includeExcluded);
  bool GetElemSynonyms(const CString& elemID, std::vector<CString>& synonyms, const CString& langID, LPCTSTR separator);
  bool ToString(const CString& elemID, const CString& separator, const CString& langID, const CString& suffix,
                CString& text, bool includeGroups, bool withEntryName);
  void ExplodeElem(const SElement& element, std::vector<CString>& paths, std::vector<CString>& synonyms,
                   bool withSynonyms, const CString& langID);
  CString KeywordStripGroupLevels(const CString& keyword);
  bool FlattenKeyword(const CString& keyword, CString& flat, LPCTSTR langID, LPCTSTR separator);
  // Every path the keyword names (the whole path, else its last level).
  bool LookupKeyword(const CString& keyword, std::vector<CString>& results, bool addSynonyms, bool matchAnyLevel,
                     bool mapWithSynonyms, bool caseSensitive, LPCTSTR langID, LPCTSTR separator, bool includeGroups,
                     bool includeExcluded);
  // The element the whole path names, through the path maps.
  bool LookupKeyword(const CString& keyword, SElement*& element, bool& isSynonym, bool caseSensitive, bool withSynonyms,
                     LPCTSTR langID, LPCTSTR separator, bool includeGroups, bool includeExcluded,
                     bool alsoWithoutGroups);
  void ListElemPaths(const CString& prefix, std::vector<SElement>& elements, const CString& langID,
                     const CString& separator, bool caseSensitive, bool withSynonyms, bool includeGroups,
                     bool includeExcluded, CPathMap& map);
  void GetUsedLanguages(std::vector<CString>& languages);

  // ---- keyword histories
  bool GetHistory(const CString& name, SHistory& history, const CString& langFilter, bool create);
  // The history of the first entry that serves the tag.
  bool GetHistory(UINT tagOid, SHistory& history, const CString& langFilter, bool create);
  void SetHistory(const SHistory& history);
  bool CreateHistory(const CString& name);
  bool CreateHistory(UINT tagOid);
  bool DeleteHistory(const CString& name);

  // Deepest element nesting a stream may hold; deeper ones are refused as damaged.
  static constexpr int kMaxElemDepth = 256;

  // ---- editing. A live thesaurus stores itself after every successful
  // change and raises the engine event of group 5000 for it; the user value
  // travels as the event's flags.
  enum EResult : int {
    Ok = 1,
    NotFound = 2,
    DuplicateID = 3,
    InvalidName = 4,
    DuplicateName = 5,
    NoName = 6,
    Unchanged = 7,
    NotInGroup = 10,
  };
  // Given, and without "|", "\" and the metadata store's path separator; an
  // empty name is valid.
  bool IsValidName(LPCTSTR name) const;
  void GetInvalidNameChars(std::vector<CString>& chars) const;
  EResult AddEntry(const STEntry& entry);
  // New ids for the element and its whole subtree, each child linked to its
  // parent's new id; the used ids are left as they are.
  static void ReplaceElemIDs(SElement& element);
  EResult AddElem(const CString& entryID, LPCTSTR parentID, bool asChild, SElement& element, int userValue,
                  bool defer = false, bool skipNameCheck = false);
  // Into the first entry that serves the tag.
  EResult AddElem(UINT tagOid, LPCTSTR parentID, bool asChild, SElement& element, int userValue);
  EResult AddElemFromPath(const CString& entryID, const CString& path, LPCTSTR separator, LPCTSTR langID,
                          int userValue, std::vector<CString>* createdIDs = nullptr);
  EResult AddSynonym(const CString& elemID, const VXLangString& synonym, int userValue);
  EResult RenameEntry(const CString& entryID, const VXLangString& name, int userValue);
  EResult RenameElem(const CString& elemID, const VXLangString& name, int userValue);
  EResult UpdateKey(const CString& elemID, const CString& key, int userValue);
  EResult UpdateElemDescription(const CString& elemID, const VXLangString& description, int userValue);
  EResult RenameSynonym(const CString& elemID, const VXLangString& synonym, const CString& newText, int userValue);
  EResult SetEntrySortType(const CString& entryID, ESortType type, int userValue);
  EResult SetElemSortType(const CString& elemID, ESortType type, int userValue);
  EResult SetElemFlags(const CString& elemID, UINT set, UINT clear, int userValue);
  bool MoveElemUp(const CString& elemID, int userValue) { return MoveElem(elemID, true, userValue); }
  bool MoveElemDown(const CString& elemID, int userValue) { return MoveElem(elemID, false, userValue); }
  bool DeleteEntry(const CString& entryID);
  bool DeleteEntryElements(const CString& entryID);
  bool DeleteElem(const CString& elemID, int userValue);
  bool DeleteElemValue(const CString& elemID, const CString& langID, int userValue);
  // Every synonym of the language with that text, or all of the language for an empty text.
  bool DeleteSynonym(const CString& elemID, const CString& langID, const CString& text, int userValue);
  bool DeleteSynonym(const CString& elemID, int userValue);

  // ---- exchange formats
  // Replaces the whole thesaurus by the file's; the error says why it failed.
  // A failed import leaves the thesaurus as it was.
  bool ImportXML(const CString& path, CString& error);
  // Written aside and moved into place when complete: a failed export leaves an older file as it was.
  bool ExportXML(const CString& path);
  // Flags: 1 keep the entry's elements, 2 "[name]" is a group, 4 an all upper-case line is a group.
  bool ImportText(const CString& entryID, const CString& path, const CString& langID, UINT flags);
  // Flags: 1 every top-level element in brackets, 2 synonyms too. Written aside as ExportXML is.
  bool ExportText(const CString& path, const CString& entryID, const CString& langID, UINT flags);
  bool Import(const VXThesaurus& other, bool clear);
  // Flags: 1 append the other's entry names, 2 replace common elements whole,
  // 4 remove elements the other lacks, 8 keep element names of common languages.
  bool Merge(const VXThesaurus& other, UINT flags);
  // The exports fail once this many elements have been written (0: never).
  void SetExportFailsAfterForTesting(int elements) { m_exportFailsAfter = elements; }

 protected:
  bool Flush();
  bool FlushHistory();
  void StoreElem(CRKFile& file, const SElement& element);
  void LoadElem(CRKFile& file, SElement& element);
  bool FlattenKeyword(const std::vector<CString>& tokens, size_t& token, std::vector<SElement>& elements, CString& flat,
                      const CString& langID, const CString& separator);
  void UpdateVKWPathMap(const CString& langID, const CString& separator, bool caseSensitive, bool withSynonyms,
                        bool includeGroups, bool includeExcluded);
  void ClearVKWPathMap();
  void SortElemsDown(SElement& element, ESortType type, LPCTSTR langID);
  // ---- editing and exchange
  EResult ValidateElem(const SElement& element);
  EResult CreateElemPath(const CString& entryID, const CString& parentID, bool inGroup, std::vector<SElement>& elements,
                         const std::vector<CString>& levels, size_t level, const CString& langID, int userValue,
                         std::vector<CString>* createdIDs);
  bool MoveElem(const CString& elemID, bool up, int userValue);
  bool DeleteElem(SElement& parent, const CString& elemID, int userValue);
  bool ProcessEntry(IXMLDOMElement* node, STEntry& entry, CString& error);
  bool ProcessElem(const CString& entryID, IXMLDOMElement* node, SElement& element, CString& error);
  bool StoreEntry(VXXMLWriter& writer, const STEntry& entry);
  bool StoreElem(VXXMLWriter& writer, const SElement& element);
  bool MergeEntry(STEntry& entry, const STEntry& other, UINT flags);
  bool MergeElem(SElement& element, const SElement& other, UINT flags);

 private:
  CTZLLogfile* Log() const;
  // The metadata store's path separator ("|" without an engine).
  CString DefaultSeparator() const;
  CString SortLanguage(LPCTSTR langID) const;
  // The first name of the language, or null.
  static const SValue* NameIn(const SElement& element, const CString& langID);
  static bool TakesPart(const SElement& element, bool includeGroups, bool includeExcluded) {
    return (!element.Group() || includeGroups) && (!element.Excluded() || includeExcluded);
  }
  void LoadElemAt(CRKFile& file, SElement& element, int depth);
  void WriteHistories(CRKFile& file) const;
  void ReadHistories(CRKFile& file);
  void RaiseHistoryEvent();
  // ---- editing
  void RaiseEditEvent(UINT code, LPCTSTR text1, LPCTSTR text2, int userValue);
  // The list that holds the element (its parent's children or its entry's
  // top-level list) and its place there.
  bool FindElemList(const CString& elemID, std::vector<SElement>*& list, size_t& index, SElement*& parent);
  void AddUsedIDs(const SElement& element);
  // The file's entries into this (empty) model; true when at least one was read.
  bool ReadXML(const CString& path, CString& error);
  // The seed's virtual keywords, or a new entry "Keywords" when the seed cannot give them.
  void ImportSeed();
  // Opening's end: the seed when the keyword entry is missing, and the
  // entry's tags from the metadata store, stored.
  void OpenKeywordEntry();
  bool ExportStep();

  CRKEngine5* m_engine;
  bool m_live;
  COleDateTime m_lastUpdate;
  std::vector<STEntry> m_entries;
  CString m_langID;
  std::vector<SHistory> m_histories;
  bool m_historyModified = false;
  std::set<CString> m_usedIDs;
  CString m_pathMapKey;
  CPathMap m_pathMap;
  CPathMap m_pathMapNoGroups;
  CCriticalSection m_csKeywords;
  int m_exportFailsAfter = 0;
  int m_exportWritten = 0;
};
