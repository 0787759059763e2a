// The thesaurus's records, its construction and copying, and the small
// helpers its storage, sorting and look-ups share.
#include "engine/metabase/VXThesaurus.h"

#include <algorithm>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"

namespace {

// Takes the list over, leaving the source empty whatever the library's
// moved-from state would be.
template <typename T>
void ThesaurusTakeList(std::vector<T>& to, std::vector<T>& from) {
  if (&to == &from) return;
  to = std::move(from);
  from.clear();
}

}  // namespace

VXThesaurus::SValue::SValue(const CString& langID, const CString& text, const CString& desc) : Desc(desc) {
  LangID() = langID;
  Value() = text;
}

VXThesaurus::SElement::SElement(SElement&& other) noexcept
    : EntryID(other.EntryID),
      ParentID(other.ParentID),
      ID(other.ID),
      Key(other.Key),
      SortType(other.SortType),
      Flags(other.Flags) {
  ThesaurusTakeList(Names, other.Names);
  ThesaurusTakeList(Synonyms, other.Synonyms);
  ThesaurusTakeList(Elements, other.Elements);
}

VXThesaurus::SElement& VXThesaurus::SElement::operator=(SElement&& other) noexcept {
  if (this == &other) return *this;
  EntryID = other.EntryID;
  ParentID = other.ParentID;
  ID = other.ID;
  Key = other.Key;
  SortType = other.SortType;
  Flags = other.Flags;
  ThesaurusTakeList(Names, other.Names);
  ThesaurusTakeList(Synonyms, other.Synonyms);
  // The source may be one of our own children: take its list before ours goes.
  std::vector<SElement> children = std::move(other.Elements);
  other.Elements.clear();
  Elements = std::move(children);
  return *this;
}

VXThesaurus::SElement::~SElement() = default;

int VXThesaurus::SElement::CountLevels(int depth) const {
  int deepest = depth;
  for (const SElement& child : Elements) deepest = std::max(deepest, child.CountLevels(depth + 1));
  return deepest;
}

VXThesaurus::STEntry::STEntry(STEntry&& other) noexcept : ID(other.ID), Flags(other.Flags), SortType(other.SortType) {
  ThesaurusTakeList(MDKeys, other.MDKeys);
  ThesaurusTakeList(Names, other.Names);
  ThesaurusTakeList(Elements, other.Elements);
}

VXThesaurus::STEntry& VXThesaurus::STEntry::operator=(STEntry&& other) noexcept {
  if (this == &other) return *this;
  ID = other.ID;
  Flags = other.Flags;
  SortType = other.SortType;
  ThesaurusTakeList(MDKeys, other.MDKeys);
  ThesaurusTakeList(Names, other.Names);
  ThesaurusTakeList(Elements, other.Elements);
  return *this;
}

VXThesaurus::STEntry::~STEntry() = default;

int VXThesaurus::STEntry::CountLevels() const {
  int deepest = 0;
  for (const SElement& element : Elements) deepest = std::max(deepest, element.CountLevels(1));
  return deepest;
}

bool VXThesaurus::STEntry::GetElemByKey(const CString& key, SElement*& element) {
  for (SElement& top : Elements)
    if (FindElemByKey(top, key, element)) return true;
  return false;
}

bool VXThesaurus::STEntry::GetElemByValue(const VXLangString& value, SElement*& element) {
  for (SElement& top : Elements)
    if (FindElemByValue(top, value, element)) return true;
  return false;
}

VXThesaurus::SHistoryItem::SHistoryItem(const VXLangString& keyword, int number, int order, LPCTSTR id)
    : Keyword(keyword), Number(number), Order(order) {
  if (id && *id) {
    ID = id;
  } else {
    VXGUID::GenerateGUID(ID, false, false);
  }
}

VXThesaurus::SHistoryItem::~SHistoryItem() = default;

bool VXThesaurus::SHistoryItem::operator<(const SHistoryItem& other) const {
  if (Order != other.Order) return Order < other.Order;
  return Keyword < other.Keyword;
}

bool VXThesaurus::SHistoryItem::operator==(const SHistoryItem& other) const { return Keyword.Equal(other.Keyword); }

VXThesaurus::SHistory::SHistory(LPCTSTR name) {
  if (name) Name = name;
}

VXThesaurus::SHistory::SHistory(SHistory&& other) noexcept : Name(other.Name) {
  for (int i = 0; i < eItemTypeCount; ++i) ThesaurusTakeList(Items[i], other.Items[i]);
}

VXThesaurus::SHistory& VXThesaurus::SHistory::operator=(SHistory&& other) noexcept {
  Name = other.Name;
  for (int i = 0; i < eItemTypeCount; ++i) ThesaurusTakeList(Items[i], other.Items[i]);
  return *this;
}

VXThesaurus::SHistory::~SHistory() = default;

VXThesaurus::VXThesaurus(CRKEngine5* engine, bool live) : m_engine(engine), m_live(live) {
  // The engine's own is made on its opener thread, where the language the
  // store was opened with is known without waiting for the store's load
  // (which an Open holds back until it ends).
  if (m_engine) m_langID = live ? m_engine->LoadingMetabase().LangID() : m_engine->Metabase().LangID();
}

VXThesaurus::VXThesaurus(const VXThesaurus& other) : m_engine(other.m_engine), m_live(other.m_live) { *this = other; }

// Under the keyword lock: a reader that holds it (the input line's worker
// lists every path) sees the old thesaurus or the new one, never the
// entries half replaced.
VXThesaurus& VXThesaurus::operator=(const VXThesaurus& other) {
  if (this == &other) return *this;
  CSingleLock lock(&m_csKeywords, TRUE);
  Clear();
  m_engine = other.m_engine;
  m_live = other.m_live;
  m_lastUpdate = other.m_lastUpdate;
  m_entries = other.m_entries;
  m_langID = other.m_langID;
  m_histories = other.m_histories;
  m_historyModified = other.m_historyModified;
  m_usedIDs = other.m_usedIDs;
  return *this;
}

VXThesaurus::~VXThesaurus() = default;

void VXThesaurus::Clear() {
  try {
    CSingleLock lock(&m_csKeywords, TRUE);
    // The path maps point into the entries: they go first.
    ClearVKWPathMap();
    m_entries.clear();
    m_usedIDs.clear();
    m_histories.clear();
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

void VXThesaurus::SetLangID(const CString& langID) {
  m_langID = langID;
  SortEntries(m_entries, eSortAlphabetical, true, nullptr);
}

CTZLLogfile* VXThesaurus::Log() const { return m_engine ? m_engine->Log() : nullptr; }

CString VXThesaurus::DefaultSeparator() const { return m_engine ? m_engine->Metabase().PathSepChar() : CString(u"|"); }

CString VXThesaurus::SortLanguage(LPCTSTR langID) const { return langID && *langID ? CString(langID) : m_langID; }

const VXThesaurus::SValue* VXThesaurus::NameIn(const SElement& element, const CString& langID) {
  size_t index = 0;
  return FindByLang(element.Names, langID, index) ? &element.Names[index] : nullptr;
}

bool VXThesaurus::FindByLang(const std::vector<SValue>& names, const CString& langID, size_t& index) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].LangID() == langID) {
      index = i;
      return true;
    }
  }
  return false;
}
