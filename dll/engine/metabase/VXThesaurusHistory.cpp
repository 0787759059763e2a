// Keyword histories: the recent and favourite keywords of each thesaurus
// entry, and their stream under "thesaurus.history".
#include <algorithm>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXThesaurus.h"

namespace {

constexpr size_t kThesaurusHistoryMaxRecent = 50;
constexpr UINT kThesaurusHistoryEventGroup = 5000;
constexpr UINT kThesaurusHistoryEventCode = 4;
// This version word stands before the whole stream and before each history, list and item.
// ReadHistories and ThesaurusHistoryReadList read it only to step past it, without testing its
// value.
constexpr WORD kThesaurusHistoryVersion = 1;
// WriteHistories writes this number but loops over SHistory::Items itself, so it must equal the
// size of Items. Otherwise the reader would expect another number of lists than the stream holds.
constexpr int kThesaurusHistoryLists = 3;

// Appends one stored list to items. With a null pointer the same fields are still read and then
// dropped, which moves the file position past a list that has no place in memory.
void ThesaurusHistoryReadList(CRKFile& file, std::vector<VXThesaurus::SHistoryItem>* items) {
  WORD version = 0;
  file >> version;
  // An item holds at least its version word, two strings' lengths, a
  // language text and two numbers.
  const UINT count = file.ReadCount(2 + 4 + 2 + 4 + 4 + 4 + 4);
  for (UINT i = 0; i < count; ++i) {
    VXThesaurus::SHistoryItem item;
    file >> version;
    file >> item.ID;
    file >> item.Keyword;
    file >> item.Number;
    file >> item.Order;
    if (items) items->push_back(item);
  }
}

}  // namespace

// ---- one history

void VXThesaurus::SHistory::AddRecent(const SHistoryItem& item) {
  // The copy starts with both numbers at zero, whatever the caller's item carried. Add then sets
  // Order from the item's place in the list.
  SHistoryItem added = item;
  added.Number = 0;
  added.Order = 0;
  Add(eItemRecent, added);
}

void VXThesaurus::SHistory::AddFavorite(const SHistoryItem& item) {
  SHistoryItem added = item;
  added.Number = 0;
  added.Order = 0;
  Add(eItemFavorite, added);
}

void VXThesaurus::SHistory::Add(EItemType type, const SHistoryItem& item) {
  // Index 0 is refused too, so Add fills only the lists above it.
  if (type <= 0 || type >= eItemTypeCount) return;
  SHistoryItem added = item;
  // The GUID goes into the copy, so the caller's item keeps its empty ID.
  if (added.ID.IsEmpty()) VXGUID::GenerateGUID(added.ID, false, false);
  std::vector<SHistoryItem>& list = Items[type];
  // Removing equal items first means that adding a keyword again moves it instead of listing it
  // twice.
  std::erase_if(list, [&](const SHistoryItem& listed) { return listed == added; });
  // Room is made before the insert: with 50 recent items and no duplicate, the last one goes, 49
  // stay and the new one makes 50. If a duplicate was just removed, 49 are left and nothing more
  // is dropped. Favourites have no limit.
  if (type != eItemFavorite && list.size() > kThesaurusHistoryMaxRecent - 1) list.pop_back();
  if (type == eItemRecent) {
    list.insert(list.begin(), added);
    // Order becomes the position, 0 for the newest item, and must be renumbered after each insert
    // because all the older items have moved down by one.
    for (size_t i = 0; i < list.size(); ++i) list[i].Order = static_cast<int>(i);
    std::stable_sort(list.begin(), list.end());
  } else if (type == eItemFavorite) {
    list.push_back(added);
    // Favourites carry no position of their own. The stable sort keeps those that compare equal in
    // the order in which they were added.
    for (SHistoryItem& listed : list) listed.Order = 0;
    std::stable_sort(list.begin(), list.end());
  }
}

void VXThesaurus::SHistory::RemoveFavorite(const SHistoryItem& item) {
  std::vector<SHistoryItem>& list = Items[eItemFavorite];
  const auto found = std::find(list.begin(), list.end(), item);
  if (found != list.end()) list.erase(found);
  std::stable_sort(list.begin(), list.end());
}

// The list index itself is tested against the bits of the mask. Mask 3 clears lists 1 and 2, while
// index 0 matches no mask. A further list at index 3 would match either of the two bits.
void VXThesaurus::SHistory::Clear(int mask) {
  for (int i = 0; i < eItemTypeCount; ++i)
    if (i & mask) Items[i].clear();
}

void VXThesaurus::SHistory::SortItems() {
  for (std::vector<SHistoryItem>& list : Items) std::stable_sort(list.begin(), list.end());
}

void VXThesaurus::SHistory::Copy(const SHistory& other, const CString& langFilter) {
  // Without this test a copy onto itself would clear its own lists before reading them.
  if (this == &other) return;
  Items[eItemRecent].clear();
  Items[eItemFavorite].clear();
  Name = other.Name;
  for (int i = 0; i < eItemTypeCount; ++i) {
    if (langFilter.IsEmpty()) {
      Items[i] = other.Items[i];
      continue;
    }
    Items[i].clear();
    // Items without a language pass any filter: with "de", German and language-free keywords stay
    // and "en" ones go.
    for (const SHistoryItem& item : other.Items[i])
      if (item.Keyword.LangID().IsEmpty() || item.Keyword.LangID() == langFilter) Items[i].push_back(item);
  }
}

// ---- the thesaurus's histories

bool VXThesaurus::GetHistory(const CString& name, SHistory& history, const CString& langFilter, bool create) {
  // The caller gets a copy, and changes reach the thesaurus only through SetHistory. That call
  // replaces the whole history, so a copy narrowed by langFilter would lose the other languages'
  // items if it were set back.
  try {
    const auto found = std::find_if(m_histories.begin(), m_histories.end(),
                                    [&](const SHistory& listed) { return listed.Name == name; });
    if (found != m_histories.end()) {
      history.Copy(*found, langFilter);
      history.SortItems();
      return true;
    }
    if (!create) return false;
    CreateHistory(name);
    history.Clear(SHistory::eItemRecent | SHistory::eItemFavorite);
    history.Name = name;
    return true;
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool VXThesaurus::GetHistory(UINT tagOid, SHistory& history, const CString& langFilter, bool create) {
  // Histories are named by the entry's ID, so the tag is first resolved to its entry.
  STEntry* entry = nullptr;
  return GetEntry(tagOid, entry) && GetHistory(entry->ID, history, langFilter, create);
}

// Replaces the history of the same name or appends a new one, which keeps names unique. It marks
// the change in memory but does not flush it.
void VXThesaurus::SetHistory(const SHistory& history) {
  try {
    const auto found = std::find_if(m_histories.begin(), m_histories.end(),
                                    [&](const SHistory& listed) { return listed.Name == history.Name; });
    if (found != m_histories.end())
      *found = history;
    else
      m_histories.push_back(history);
    m_historyModified = true;
    RaiseHistoryEvent();
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

bool VXThesaurus::CreateHistory(const CString& name) {
  try {
    SHistory existing;
    // The create argument must be false here, or GetHistory and CreateHistory would call each
    // other without end.
    if (!GetHistory(name, existing, CString(), false)) {
      SetHistory(SHistory(name.GetString()));
      FlushHistory();
    }
    RaiseHistoryEvent();
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return true;
}

bool VXThesaurus::CreateHistory(UINT tagOid) {
  STEntry* entry = nullptr;
  return GetEntry(tagOid, entry) && CreateHistory(entry->ID);
}

// An unknown name also counts as success: the modified flag is set and the event raised all the
// same. Only an exception gives false.
bool VXThesaurus::DeleteHistory(const CString& name) {
  try {
    const auto found = std::find_if(m_histories.begin(), m_histories.end(),
                                    [&](const SHistory& listed) { return listed.Name == name; });
    if (found != m_histories.end()) m_histories.erase(found);
    m_historyModified = true;
    RaiseHistoryEvent();
    return true;
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

void VXThesaurus::RaiseHistoryEvent() {
  if (m_engine) m_engine->EQAdd(kThesaurusHistoryEventGroup, kThesaurusHistoryEventCode, 0, 0, nullptr, nullptr, 0);
}

// ---- the stream

void VXThesaurus::WriteHistories(CRKFile& file) const {
  // The order and width of the fields written here must match ReadHistories and
  // ThesaurusHistoryReadList step by step, as the stream has no field names to resynchronise on.
  file << kThesaurusHistoryVersion;
  file << static_cast<UINT>(m_histories.size());
  for (const SHistory& history : m_histories) {
    file << kThesaurusHistoryVersion;
    file << history.Name;
    file << kThesaurusHistoryLists;
    for (const std::vector<SHistoryItem>& list : history.Items) {
      file << kThesaurusHistoryVersion;
      file << static_cast<UINT>(list.size());
      for (const SHistoryItem& item : list) {
        file << kThesaurusHistoryVersion;
        file << item.ID;
        file << item.Keyword;
        file << item.Number;
        file << item.Order;
      }
    }
  }
}

void VXThesaurus::ReadHistories(CRKFile& file) {
  m_histories.clear();
  WORD version = 0;
  file >> version;
  // The smallest history takes 10 bytes: 2 for the version word, 4 for the name's length and 4 for
  // the number of lists.
  const UINT count = file.ReadCount(2 + 4 + 4);
  for (UINT i = 0; i < count; ++i) {
    SHistory history;
    file >> version;
    file >> history.Name;
    int lists = 0;
    file >> lists;
    // ThesaurusHistoryReadList appends, so the lists have to be empty before it runs.
    history.Items[SHistory::eItemRecent].clear();
    history.Items[SHistory::eItemFavorite].clear();
    // Lists beyond the three are read past, so that the next record starts
    // where it was written.
    for (int list = 0; list < lists; ++list)
      ThesaurusHistoryReadList(file, list < kThesaurusHistoryLists ? &history.Items[list] : nullptr);
    m_histories.push_back(std::move(history));
  }
}
