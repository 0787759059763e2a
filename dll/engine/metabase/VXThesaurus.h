#pragma once
// The keyword thesaurus of a database: top-level entries, each with a tree
// of keyword elements, and named histories of used keywords. These are the
// records that the thesaurus, the engine's keyword code and the program
// exchange, and the thesaurus's language and keyword lock.
#include <vector>

#include "base/VXLangString.h"
#include "engine/RKEngineExport.h"
#include "win32/AfxMt.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class RKENGINE_API VXThesaurus {
 public:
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

    CString Name;  // the id of the entry the history belongs to
    std::vector<SHistoryItem> Items[eItemTypeCount];  // index 0 is kept and copied, never filled

    explicit SHistory(LPCTSTR name = nullptr);
    SHistory(const SHistory& other) = default;
    SHistory(SHistory&& other) noexcept;
    SHistory& operator=(const SHistory& other) = default;
    SHistory& operator=(SHistory&& other) noexcept;
    ~SHistory();
  };

  // The engine is not owned; its metabase gives the language once it has one.
  explicit VXThesaurus(CRKEngine5* engine = nullptr);
  VXThesaurus(const VXThesaurus&) = delete;
  VXThesaurus& operator=(const VXThesaurus&) = delete;
  virtual ~VXThesaurus();

  CRKEngine5* Engine() const { return m_engine; }
  // The default language of names for sorting and lookups.
  const CString& LangID() const { return m_langID; }
  // Taken by the keyword lookups and by every structural change of elements.
  CCriticalSection& CSKeywords() { return m_csKeywords; }

 private:
  CRKEngine5* m_engine;
  CString m_langID;
  CCriticalSection m_csKeywords;
};
