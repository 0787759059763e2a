// CDBConverter::ProcessGroups: the category tree and its formulas (DBConverter.h).
#include <algorithm>
#include <map>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupParser.h"
#include "engine/core/RKEngine5.h"
#include "src/dbconverter/ConverterTexts.h"
#include "src/dbconverter/DBConverter.h"
#include "src/dbconverter/Orvida4Tables.h"
#include "src/dbconverter/RKGroup4.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"

namespace {
// Rebuilds the old category tree in the new engine in two passes. ProcessGroups reads the whole
// table into a map, then AddGroup walks down from each record without a parent and stores a
// category before its children, because they need its new id as parent. Stored categories enter
// m_categoryMap, and the formula pass waits until that map is complete, since formulas are
// converted with it. File ids go through NewFileOfOld, so m_fileMap has to be filled before this
// step; FillFileTable turns it into a flat lookup table where the ids are dense enough.
constexpr int kGroupsTrackLevel = 5;
constexpr DWORD kGroupsEngineOk = 10001;
constexpr DWORD kGroupsNameTaken = 10124;
constexpr UINT kGroupsStep = 10;
// The old database's own record below which nothing was the user's.
constexpr UINT kGroupsInternalRoot = 0xFFFFEFFF;
// Old flag bits: the colour code, and the ones that mean the same now.
constexpr UINT kGroupsOldColourCode = 0x1;
constexpr UINT kGroupsCarriedFlags = 0x2 | 0x4 | 0x8 | 0x10 | 0x40;
constexpr DWORD kGroupsColourCode = 0x2000;
}  // namespace

void CDBConverter::ProcessGroups() {
  CTZLogfileMethodTracker track(m_log, kGroupsTrackLevel, u"CDBConverter::ProcessGroups", __LINE__, RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  WriteLine(u"-- Converting categories.");
  __int64 count = 0;
  CString error;
  std::map<UINT, SOrvida4Group> groups;
  int r = CountOrvida4Table(*m_source, orvida4::kGroupTable, count, error);
  if (r == 0) {
    m_counts.categories = static_cast<UINT>(count);
    BeginStep(eStepCategories);
    Report(eReportUnits, m_counts.categories);
    Report(eReportPosition, 0);
    m_groupCounter = 0;
    r = ReadOrvida4Table(*m_source, orvida4::kGroupTable, &ReadOrvida4Group, groups, *this, error);
  }
  if (r != 0) {
    FailTableLoad(u"Failed to load categories: [%ld] %s", r);
    return;
  }

  FillFileTable();
  for (const auto& [oid, old] : groups) {
    if (Stopped()) break;
    if (old.parentId != 0) continue;
    // Counted for the progress but not walked. A record that names it as parent has a parentId
    // other than 0, so this loop does not take it up as a root either.
    if (oid == kGroupsInternalRoot) {
      ++m_groupCounter;
      continue;
    }
    CRKGroup5 group;
    AddGroup(old, groups, group, 0);
  }

  if (!Stopped()) {
    WriteLine(u"- Resolving and converting category formulas.");
    for (const auto& [oid, old] : groups) {
      const CString formula = CRKGroup4(old).ConvertFormula(m_engine->Catalog(), m_categoryMap, m_folderMap, m_warnings);
      const auto newId = m_categoryMap.find(oid);
      if (formula.IsEmpty() || newId == m_categoryMap.end()) continue;
      WriteLine(Text(u"\t%s: %s", old.name.GetString(), formula.GetString()));
      CRKGroup5 group;
      // The objects of the first pass are gone, so the stored category is read back by its new id.
      // It is written again only when the formula parses; otherwise it stays as the first pass
      // left it and a warning names the formula.
      if (m_engine->GetGroup(newId->second, &group) != kGroupsEngineOk) continue;
      const CRKGroupParser::SError parsed = group.SetExpression(m_engine->Catalog(), formula);
      if (parsed.Code == static_cast<int>(kGroupsEngineOk))
        m_engine->SetGroup(&group, 0, 0);
      else
        AddWarning(CRKGroup4::ParseFailedText(old.name, static_cast<UINT>(parsed.Code), formula));
    }
  }
  // With the table empty, NewFileOfOld searches m_fileMap again, so a later change of the map
  // cannot meet old entries here.
  m_fileTable = {};
  // AddGroup reports only every tenth category, and records the walk never reaches are not
  // counted, so the position is set to the end here.
  Report(eReportPosition, m_counts.categories);
  WriteStepDuration(start);
}

void CDBConverter::FillFileTable() {
  m_fileTable.clear();
  if (m_fileMap.empty()) return;
  // With 10 files and a largest old id of 43, 43 / 4 is 10 and a table of 44 entries is built;
  // with 44 the quotient is 11 and lookups stay with the map.
  const UINT largest = m_fileMap.rbegin()->first;
  // A table a few times the map's size at most.
  if (largest / 4 > m_fileMap.size()) return;
  // Zero marks an old id without a new file. The size is widened before 1 is added, as the largest
  // UINT would wrap to 0.
  m_fileTable.assign(size_t(largest) + 1, 0);
  for (const auto& [oldId, newId] : m_fileMap) m_fileTable[oldId] = newId;
}

UINT CDBConverter::NewFileOfOld(UINT oldId) const {
  if (!m_fileTable.empty()) return oldId < m_fileTable.size() ? m_fileTable[oldId] : 0;
  const auto found = m_fileMap.find(oldId);
  return found != m_fileMap.end() ? found->second : 0;
}

bool CDBConverter::AddGroup(const SOrvida4Group& old, const std::map<UINT, SOrvida4Group>& groups, CRKGroup5& group,
                            UINT parent) {
  CTZLogfileMethodTracker track(m_log, kGroupsTrackLevel, u"CDBConverter::AddGroup", __LINE__, RK_SOURCE_FILE);
  // A record listing itself, an ancestor or a category added before as its
  // child would make the walk go round for ever.
  if (m_categoryMap.count(old.id) != 0) {
    const CString text = Text(u"Category '%s' [%lu] is listed more than once in the category tree.",
                              old.name.GetString(), old.id);
    WriteLine(text);
    AddWarning(text);
    return !m_failed;
  }
  if (++m_groupCounter % kGroupsStep == 0) Report(eReportPosition, m_groupCounter);
  // True lets the siblings go on, but the children are not walked, so the whole branch below such
  // a record is left out.
  if (!old.dataText1.IsEmpty() || !old.dataText2.IsEmpty()) {
    AddWarning(Text(u"Skipping data-driven category '%s'. Cannot import this type of category.", old.name.GetString()));
    return true;
  }
  if (old.name == u"@Interactive") return true;

  WriteLine(Text(u"\t%s", old.name.GetString()));
  group.Parent() = parent;
  group.Name() = old.name;
  group.Description() = old.description;
  group.Shortcut() = old.shortcut;
  // Old flags 0x25 become 0x2004: bit 0x1 turns into 0x2000, 0x4 is carried over and 0x20 is
  // dropped.
  group.Flags() = ((old.flags & kGroupsOldColourCode) != 0 ? kGroupsColourCode : 0) | (old.flags & kGroupsCarriedFlags);
  if ((old.flags & kGroupsOldColourCode) != 0) {
    group.BackColor() = COLORREF(old.colour);
    group.ColorCodeSettings() = 1;
  }
  group.SortSequence() = old.sortSequence;
  // By the category's own files: a walk over the whole file map for every
  // category would cost files times categories.
  std::vector<unsigned int> oldFiles;
  old.files.Convert(oldFiles);
  std::vector<UINT> newFiles;
  newFiles.reserve(oldFiles.size());
  for (const unsigned int oldId : oldFiles)
    if (const UINT newId = NewFileOfOld(oldId)) newFiles.push_back(newId);
  // The vector takes its final size at once: set bit by bit in ascending
  // order, it would grow and copy itself for nearly every file.
  if (!newFiles.empty()) group.Files().Resize(*std::max_element(newFiles.begin(), newFiles.end()) + 1);
  for (const UINT newId : newFiles) group.Files().Set(newId);

  const DWORD r = m_engine->AddGroup(&group, false);
  // A taken name is no failure, but nothing enters m_categoryMap: the children are not walked and
  // the formula pass passes over this record.
  if (r == kGroupsNameTaken) return !m_failed;
  if (r != kGroupsEngineOk) {
    WriteLine(Text(u"Failed to convert category %s [%lu]", old.name.GetString(), static_cast<UINT>(r)));
    AddError(
        Text(u"Failed to convert category %s [%lu]", ProtocolMarkupValue(old.name).GetString(), static_cast<UINT>(r)));
    m_failed = true;
    return false;
  }
  // The entry must exist before the children are walked, or the check at the start would miss a
  // child that leads back here.
  m_categoryMap[old.id] = group.Oid();
  for (const UINT childId : old.childIds) {
    if (m_abort.load()) break;
    const auto child = groups.find(childId);
    if (child == groups.end()) continue;
    CRKGroup5 childGroup;
    // False means m_failed is set and ends every level of the recursion. An abort alone still
    // returns true and is caught by the loops' own checks.
    if (!AddGroup(child->second, groups, childGroup, group.Oid())) break;
  }
  return !m_failed;
}
