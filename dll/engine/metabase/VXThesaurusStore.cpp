// The thesaurus's life with a database: its binary stream under the settings
// key "thesaurus", the histories' stream under "thesaurus.history", and the
// names of the sort types.
#include <iterator>
#include <vector>
#include <utility>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/metabase/VXThesaurus.h"
#include "sq/VXSettingsStore.h"
#include "win32/Afx.h"

namespace {

constexpr DWORD kThesaurusStoreSuccess = 10001;
constexpr DWORD kThesaurusStoreFailed = 10000;
constexpr const char16_t* kThesaurusStoreKey = u"thesaurus";
constexpr const char16_t* kThesaurusStoreHistoryKey = u"thesaurus.history";
constexpr UINT kThesaurusStoreBufferSize = 0x100000;
constexpr UINT kThesaurusStoreGrowth = 4096;
// A stored value reaches its file in one write, which sizes the file: a
// read starts small instead of clearing a megabyte at every opening.
constexpr UINT kThesaurusStoreReadSize = 4096;
constexpr WORD kThesaurusStoreVersion = 2;
constexpr WORD kThesaurusStoreElemVersion = 1;
// The smallest element record: two version words, four empty strings, two
// numbers and two counts (an empty string takes at least its 4-byte length).
constexpr ULONGLONG kThesaurusStoreMinElemBytes = 2 + 4 * 4 + 4 + 4 + 2 + 4 + 4 + 4;

struct SThesaurusSortName {
  const char16_t* name;
  VXThesaurus::ESortType type;
};
constexpr SThesaurusSortName kThesaurusSortNames[] = {
    {u"DEFAULT", VXThesaurus::eSortAlphabetical},
    {u"SMART", VXThesaurus::eSortSmart},
    {u"CUSTOM", VXThesaurus::eSortCustom},
    {u"ALPHABETICAL", VXThesaurus::eSortAlphabetical},
    {u"ALPHABETICAL.ASC", VXThesaurus::eSortAlphabetical},
    {u"ALPHABETICAL.DESC", VXThesaurus::eSortAlphabeticalDesc},
    {u"ALPHABETICALNOCASE", VXThesaurus::eSortAlphabeticalNoCase},
    {u"ALPHABETICALNOCASE.ASC", VXThesaurus::eSortAlphabeticalNoCase},
    {u"ALPHABETICALNOCASE.DESC", VXThesaurus::eSortAlphabeticalNoCaseDesc},
    {u"NUMERICAL", VXThesaurus::eSortNumerical},
    {u"NUMERICAL.ASC", VXThesaurus::eSortNumerical},
    {u"NUMERICAL.DESC", VXThesaurus::eSortNumericalDesc},
};

}  // namespace

// ---- sort type names

bool VXThesaurus::ParseSortType(const CString& name, ESortType& type) {
  CString key = name;
  key.Trim();
  for (const SThesaurusSortName& row : kThesaurusSortNames) {
    if (key.CompareNoCase(row.name) == 0) {
      type = row.type;
      return true;
    }
  }
  return false;
}

CString VXThesaurus::SortTypeName(ESortType type) {
  for (const SThesaurusSortName& row : kThesaurusSortNames) {
    if (row.type == type) {
      CString name(row.name);
      return name.MakeLower();
    }
  }
  return CString(u"smart");
}

// ---- life cycle

DWORD VXThesaurus::Create() {
  return rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
    Clear();
    Flush();
    return kThesaurusStoreSuccess;
  });
}

DWORD VXThesaurus::Open() {
  return rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
    Clear();
    VXSettingsStore* settings = m_engine ? m_engine->Settings() : nullptr;
    bool complete = true;
    CRKMemFile file(false, kThesaurusStoreReadSize, kThesaurusStoreGrowth);
    if (settings && settings->GetFile(kThesaurusStoreKey, &file)) {
      file.Seek(0, CRKFile::eSeekBegin);
      complete = Load(file);
    }
    file.Seek(0, CRKFile::eSeekBegin);
    m_histories.clear();
    if (settings) {
      CRKMemFile history(false, kThesaurusStoreReadSize, kThesaurusStoreGrowth);
      if (settings->GetFileU(kThesaurusStoreHistoryKey, &history)) {
        history.Seek(0, CRKFile::eSeekBegin);
        ReadHistories(history);
      }
    }
    if (!complete) {
      // Storing now would replace the damaged value by the part that could
      // be read; it stays as it is, for a repair.
      if (CTZLLogfile* log = Log())
        log->AddError(u"Thesaurus: the stored thesaurus could not be read completely and is left unchanged.", __LINE__,
                      RK_SOURCE_FILE);
      m_lastUpdate = COleDateTime::GetCurrentTime();
      return kThesaurusStoreFailed;
    }
    // The keyword entry's tags come from the metadata store. The engine's
    // own thesaurus, which lives as long as the engine, finishes once a
    // running load has ended, on its thread (the engine's callers of the
    // thesaurus wait for that); any other waits for the load here.
    if (m_engine && m_live)
      m_engine->LoadingMetabase().WhenLoaded([this] { OpenKeywordEntry(); });
    else
      OpenKeywordEntry();
    return kThesaurusStoreSuccess;
  });
}

void VXThesaurus::OpenKeywordEntry() {
  STEntry* keywords = nullptr;
  bool seeded = false;
  if (m_engine && !m_engine->IsReadOnly() && !GetEntry(CString(VIRTUAL_KEYWORDS), keywords)) {
    ImportSeed();
    seeded = true;
  }
  if (m_engine && !m_engine->IsReadOnly() && GetEntry(CString(VIRTUAL_KEYWORDS), keywords)) {
    VXMetabase& metabase = m_engine->Metabase();
    std::vector<UINT> tags;
    for (const mbslot::Slot slot : {mbslot::kIPTCKeywords, mbslot::kSubject, mbslot::kHierarchicalKeywords})
      if (const UINT tag = metabase.GetTagOid(slot); tag != 0) tags.push_back(tag);
    // Stored only when it changed: every opening comes here, and a write
    // waits for the disk.
    const bool changed = seeded || keywords->MDKeys != tags;
    keywords->MDKeys = std::move(tags);
    if (changed) Flush();
  }
  m_lastUpdate = COleDateTime::GetCurrentTime();
}

DWORD VXThesaurus::Close() {
  return rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
    if (m_historyModified) FlushHistory();
    Clear();
    return kThesaurusStoreSuccess;
  });
}

bool VXThesaurus::Flush() {
  try {
    VXSettingsStore* settings = m_engine ? m_engine->Settings() : nullptr;
    if (!settings) return false;
    CRKMemFile file(false, kThesaurusStoreBufferSize, kThesaurusStoreBufferSize);
    if (!Store(file)) return false;
    file.Seek(0, CRKFile::eSeekBegin);
    if (!settings->SetFile(kThesaurusStoreKey, &file)) return false;
    const bool stored = FlushHistory();
    m_lastUpdate = COleDateTime::GetCurrentTime();
    return stored;
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool VXThesaurus::FlushHistory() {
  try {
    if (!m_engine || m_engine->IsReadOnly()) return true;
    VXSettingsStore* settings = m_engine->Settings();
    if (!settings) return false;
    m_historyModified = false;
    CRKMemFile file(false, kThesaurusStoreBufferSize, kThesaurusStoreGrowth);
    WriteHistories(file);
    file.Seek(0, CRKFile::eSeekBegin);
    settings->SetFileU(kThesaurusStoreHistoryKey, &file);
    m_lastUpdate = COleDateTime::GetCurrentTime();
    return true;
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// ---- the binary stream

bool VXThesaurus::Store(CRKFile& file) {
  try {
    file << kThesaurusStoreVersion;
    file << static_cast<UINT>(m_entries.size());
    for (const STEntry& entry : m_entries) {
      file << entry.MDKeys;
      file << entry.ID;
      file << static_cast<int>(entry.SortType);
      file << static_cast<UINT>(entry.Flags);
      file << entry.Names;
      file << static_cast<UINT>(entry.Elements.size());
      for (const SElement& element : entry.Elements) StoreElem(file, element);
    }
    return true;
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool VXThesaurus::Load(CRKFile& file) {
  try {
    Clear();
    WORD version = 0;
    file >> version;
    if (version <= 1) {
      std::vector<CString> legacy;
      file >> legacy;
    }
    const UINT count = file.ReadCount(4 + 4 + 4 + 4 + 4 + 4);
    for (UINT i = 0; i < count; ++i) {
      STEntry entry;
      file >> entry.MDKeys;
      file >> entry.ID;
      int sortType = eSortAlphabetical;
      file >> sortType;
      entry.SortType = static_cast<ESortType>(sortType);
      UINT flags = 0;
      file >> flags;
      entry.Flags = flags;
      file >> entry.Names;
      if (entry.Names.empty()) entry.Names.emplace_back(CString(), entry.ID.GetString());
      const UINT elements = file.ReadCount(kThesaurusStoreMinElemBytes);
      entry.Elements.reserve(elements);
      for (UINT e = 0; e < elements; ++e) {
        SElement element;
        LoadElem(file, element);
        entry.Elements.push_back(std::move(element));
      }
      // A growing list moves the entries that readers under the lock walk.
      CSingleLock lock(&m_csKeywords, TRUE);
      m_usedIDs.insert(entry.ID);
      m_entries.push_back(std::move(entry));
    }
    SortEntries(m_entries, eSortAlphabetical, true, nullptr);
    m_lastUpdate = COleDateTime::GetCurrentTime();
    return true;
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

void VXThesaurus::StoreElem(CRKFile& file, const SElement& element) {
  file << kThesaurusStoreElemVersion;
  file << element.EntryID << element.ParentID << element.ID << element.Key;
  file << static_cast<int>(element.SortType);
  file << static_cast<UINT>(element.Flags);
  file << kThesaurusStoreElemVersion;
  file << static_cast<UINT>(element.Names.size());
  for (const SValue& name : element.Names) {
    file << static_cast<const VXLangString&>(name);
    file << name.Desc;
  }
  file << element.Synonyms;
  file << static_cast<UINT>(element.Elements.size());
  for (const SElement& child : element.Elements) StoreElem(file, child);
}

void VXThesaurus::LoadElem(CRKFile& file, SElement& element) { LoadElemAt(file, element, 1); }

void VXThesaurus::LoadElemAt(CRKFile& file, SElement& element, int depth) {
  // Each level is a frame of every recursive walk: a stream nesting deeper
  // than any keyword hierarchy is taken as damaged.
  if (depth > kMaxElemDepth) CRKFile::ThrowEndOfFile();
  WORD version = 0;
  file >> version;
  file >> element.EntryID >> element.ParentID >> element.ID >> element.Key;
  int sortType = eSortAlphabetical;
  file >> sortType;
  element.SortType = static_cast<ESortType>(sortType);
  UINT flags = 0;
  file >> flags;
  element.Flags = flags;
  file >> version;
  const UINT names = file.ReadCount(2 + 4 + 4 + 4);
  element.Names.clear();
  element.Names.reserve(names);
  for (UINT i = 0; i < names; ++i) {
    SValue name;
    file >> static_cast<VXLangString&>(name);
    file >> name.Desc;
    element.Names.push_back(std::move(name));
  }
  file >> element.Synonyms;
  m_usedIDs.insert(element.ID);
  const UINT children = file.ReadCount(kThesaurusStoreMinElemBytes);
  std::vector<SElement> read;
  read.reserve(children);
  for (UINT i = 0; i < children; ++i) {
    SElement child;
    LoadElemAt(file, child, depth + 1);
    read.push_back(std::move(child));
  }
  element.Elements = std::move(read);
}
