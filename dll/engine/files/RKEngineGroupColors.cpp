// The colours categories and folders give their files: a record's own
// colours, or (mode 2) those of the first ancestor that has colours of its
// own, and the list of colours a file takes from all its categories, kept in
// the catalogue's category cache.
#include <algorithm>
#include <set>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupCache.h"

namespace {

// Finds the colours that apply to a category, folder, keyword or file. One template walk serves
// categories and folders alike: a lambda reads each record from the catalogue into a common form,
// and the walk climbs from parent to parent until a record's mode is not 2. GetKeywordColor and
// GetGroupColors build on the category lookup. Both must look at the mode as well as the code,
// because 10001 with mode 0 means the walk went well but has no colours to give. GetGroupColors
// then filters, sorts and caches the list for its file.
constexpr DWORD kGroupColorsSuccess = 10001;
constexpr DWORD kGroupColorsNone = 10000;
constexpr DWORD kGroupColorsLoop = 15014;
constexpr UINT kGroupColorsNoMode = 0;
constexpr UINT kGroupColorsParentMode = 2;
constexpr UINT kGroupColorsNotForFiles = 3;
// These bits are tested on a category's Flags(); folders are tested with CRKFolder5's own
// enumerators instead. Flags of 0x2000 make the back colour valid and leave the text colour
// invalid; 0x3000 makes both valid.
constexpr DWORD kGroupColorsGroupText = 0x1000;
constexpr DWORD kGroupColorsGroupBack = 0x2000;

// What the colour walk needs of a category or folder record.
struct GroupColorsRecord {
  // Both GroupColorsOf helpers fill this struct by position, so the order of the members must
  // match their lists. Text and back have the same type, so swapping them would still compile and
  // exchange the colours.
  UINT oid = 0;
  UINT parent = 0;
  UINT mode = 0;
  COLORREF text = COLORREF(0);
  COLORREF back = COLORREF(0xFFFFFF);
  bool textValid = false;
  bool backValid = false;
};

GroupColorsRecord GroupColorsOf(const CRKGroup5& group) {
  return {group.Oid(), group.Parent(), static_cast<UINT>(group.ColorCodeSettings()), group.TextColor(),
          group.BackColor(), (group.Flags() & kGroupColorsGroupText) != 0, (group.Flags() & kGroupColorsGroupBack) != 0};
}

GroupColorsRecord GroupColorsOf(const CRKFolder5& folder) {
  return {folder.Oid(), folder.ParentFolder(), static_cast<UINT>(folder.ColorCodeSettings()), folder.TextColor(),
          folder.BackColor(), (folder.Flags() & CRKFolder5::eFlagTextColor) != 0,
          (folder.Flags() & CRKFolder5::eFlagBackColor) != 0};
}

// The record's own settings, unless files are asked for and it keeps them from files.
void GroupColorsOwn(const GroupColorsRecord& record, bool forFiles, UINT& mode, CRKEngineColors::SColorData& colors) {
  // Leaving early keeps what the caller has already put in mode and colors. Since
  // GroupColorsSettings starts mode at 0, a mode 3 record asked for files ends as success with
  // mode 0.
  if (forFiles && record.mode == kGroupColorsNotForFiles) return;
  mode = record.mode;
  colors.oid = record.oid;
  colors.textcolor = record.text;
  colors.backcolor = record.back;
  colors.textcolorvalid = record.textValid;
  colors.backcolorvalid = record.backValid;
}

// The walk for a category or folder; read fills a record by id and gives its code.
template <typename Read>
DWORD GroupColorsSettings(UINT id, bool forFiles, bool isGroup, UINT& mode, CRKEngineColors::SColorData& colors,
                          Read read) {
  mode = kGroupColorsNoMode;
  colors = CRKEngineColors::SColorData();
  GroupColorsRecord record;
  DWORD result = read(id, record);
  if (result != kGroupColorsSuccess) return result;
  if (record.mode != kGroupColorsParentMode) {
    GroupColorsOwn(record, forFiles, mode, colors);
    return kGroupColorsSuccess;
  }
  // The starting record inherits, so its raw colours go out as a fallback without touching the
  // validity flags, and mode stays 0 until an ancestor supplies settings. For a category the oid
  // is preset too; for a folder it is filled in only by GroupColorsOwn.
  colors.textcolor = record.text;
  colors.backcolor = record.back;
  if (isGroup) colors.oid = record.oid;
  // A parent met twice is a loop in a damaged tree: the walk ends there.
  CBitVector seen;
  seen.Set(record.oid, 32);
  // With 7 (mode 2, parent 5), 5 (mode 2, parent 3) and 3 (mode 1), the walk reads 5, then 3, and
  // gives mode 1 with oid 3. If 5 named 7 as its parent, 7 would already be in seen and the result
  // would be 15014. Reaching parent 0 without finding own colours is still a success, with mode 0.
  for (UINT parent = record.parent; parent != 0; parent = record.parent) {
    if (seen.Test(parent)) return kGroupColorsLoop;
    seen.Set(parent, 32);
    result = read(parent, record);
    if (result != kGroupColorsSuccess) return result;
    if (record.mode != kGroupColorsParentMode) {
      GroupColorsOwn(record, forFiles, mode, colors);
      break;
    }
  }
  return kGroupColorsSuccess;
}

}  // namespace

DWORD CRKEngine5::GetGroupColorCodeSettings(UINT id, UINT& mode, CRKEngineColors::SColorData& colors,
                                            bool forFiles) const {
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    return GroupColorsSettings(id, forFiles, true, mode, colors, [&](UINT oid, GroupColorsRecord& record) {
      CRKGroup5 group;
      const DWORD read = m_catalog->LookupGroup(oid, group);
      if (read == kGroupColorsSuccess) record = GroupColorsOf(group);
      return read;
    });
  });
}

DWORD CRKEngine5::GetFolderColorCodeSettings(UINT folder, UINT& mode, CRKEngineColors::SColorData& colors) {
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    return GroupColorsSettings(folder, false, false, mode, colors, [&](UINT oid, GroupColorsRecord& record) {
      CRKFolder5 record5;
      const DWORD read = m_catalog->LookupFolder(oid, record5);
      if (read == kGroupColorsSuccess) record = GroupColorsOf(record5);
      return read;
    });
  });
}

DWORD CRKEngine5::GetKeywordColor(const CString& keyword, CRKEngineColors::SColorData& colors) {
  std::vector<UINT> groups;
  if (GetKeywordGroups(keyword, groups) != kGroupColorsSuccess) return kGroupColorsNone;
  // The first category with a mode other than 0 decides, in the order GetKeywordGroups lists them.
  // A category whose lookup fails is passed over, and colors is left untouched when none
  // qualifies.
  for (UINT id : groups) {
    UINT mode = kGroupColorsNoMode;
    CRKEngineColors::SColorData found;
    if (GetGroupColorCodeSettings(id, mode, found, false) == kGroupColorsSuccess && mode != kGroupColorsNoMode) {
      colors = found;
      return kGroupColorsSuccess;
    }
  }
  return kGroupColorsNone;
}

DWORD CRKEngine5::GetGroupColors(UINT file, std::vector<CRKEngineColors::SColorData>& colors, bool forFiles,
                                 bool distinct) const {
  if (m_catalog->GroupCacheGetFileColors(file, colors)) return kGroupColorsSuccess;
  colors.clear();
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    std::vector<UINT> groups;
    DWORD result = m_catalog->GetFileGroups(file, groups, false, true);
    struct Entry {
      UINT oid;
      CRKEngineColors::SColorData colors;
      CString fullName;
    };
    std::vector<Entry> entries;
    std::set<CString> keys;
    std::set<UINT> owners;
    for (UINT id : groups) {
      CRKGroup5 group;
      result = m_catalog->LookupGroup(id, group);
      if (result != kGroupColorsSuccess) continue;
      UINT mode = kGroupColorsNoMode;
      CRKEngineColors::SColorData data;
      if (GetGroupColorCodeSettings(id, mode, data, forFiles) != kGroupColorsSuccess) continue;
      // Mode 0 means that no record up to the top has colours of its own, or that the one found
      // keeps them from files.
      if (mode == kGroupColorsNoMode || (forFiles && mode == kGroupColorsNotForFiles)) continue;
      const CString key = data.GetKey();
      // Duplicates are dropped before sorting, so of two categories with the same key the one
      // listed first by GetFileGroups stays and sets the name to sort by.
      if (distinct && keys.count(key) != 0) continue;
      // Data-driven children share their owner's colours: one entry per owner.
      if (group.IsDDChild() && owners.count(data.oid) != 0) continue;
      Entry entry{id, data, CString()};
      m_catalog->GetFullGroupName(id, entry.fullName, nullptr, false);
      entries.push_back(entry);
      keys.insert(key);
      owners.insert(data.oid);
    }
    // The stable sort keeps categories whose full names collate as equal in the order
    // GetFileGroups gave them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.fullName.Collate(b.fullName.GetString()) < 0; });
    for (const Entry& entry : entries)
      if (entry.colors.textcolorvalid || entry.colors.backcolorvalid) colors.push_back(entry.colors);
    // The list is cached after the filter above, so entries with neither colour valid are not in
    // it. An empty list is stored too.
    CRKGroupCache::SFileColorCacheItem item;
    item.Colors = colors;
    m_catalog->GroupCacheSetFileColorItem(file, item);
    return groups.empty() ? kGroupColorsSuccess : result;
  });
}
