// The category import's readers of the two text formats (RKIEGroupsImport.h,
// RKCategoryLists.h): the category set file and the tab-indented list.
#include <map>
#include <vector>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKCategoryLists.h"
#include "src/app/importexport/RKIEGroupsImport.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxWin.h"
#include "win32/ScopeExit.h"

namespace {

// Turns a category set file or a tab-indented list into categories of the open database, each
// inside a single transaction. The set file goes through stages in a fixed order: categories from
// the records, then their formulas, then file assignments if asked for. The stages share the
// records, whose target field hands a category from the first stage to the second, and a map from
// full name to id, which the first stage extends and the last one searches. The indented list
// needs no map, as it tracks the current parent from line to line. Both readers leave their result
// in m_outcome.
constexpr DWORD kListsImportSuccess = 10001;
// Progress once per this many records or packs.
constexpr size_t kListsImportStep = 10;

// Null when the running application object is not a COrvidaApp or has no engine; both readers then
// end as eFailed before touching the database.
CRKEngine5* ListsImportEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

void ListsImportInfo(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddInformal(text.GetString(), 5, line, RK_SOURCE_FILE);
}

void ListsImportWarn(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddWarning(text.GetString(), 1, line, RK_SOURCE_FILE);
}

CString ListsImportString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// Id 0 stands for the top level and gives an empty name, which the callers take as "no prefix"
// when they build full names.
CString ListsImportFullName(CRKEngine5& engine, UINT id) {
  CString name;
  if (id) engine.GetFullGroupName(id, name, u"|");
  return name;
}

// Reads the leading digits and stops at the first other character: " 123x" gives 123. Text without
// leading digits gives 0 and is not reported as an error.
ULONG ListsImportDecimal(const CString& text) {
  unsigned long long value = 0;
  CString trimmed = text;
  trimmed.Trim();
  for (int i = 0; i < trimmed.GetLength() && trimmed[i] >= u'0' && trimmed[i] <= u'9'; ++i)
    value = value * 10 + static_cast<unsigned>(trimmed[i] - u'0');
  return static_cast<ULONG>(value);
}

// Roll back unless committed; the category count then says nothing was made.
struct ListsImportScope {
  // Created before BeginTrans is called, so the destructor also runs when beginning failed; IsOpen
  // tells the two cases apart.
  CSQLiteTransaction transaction;
  // References to the module's own counters, so that a rollback resets what CreatedCount and
  // MappedCount report.
  UINT& created;
  UINT& mapped;
  ListsImportScope(CRKSQLite* db, UINT& createdCount, UINT& mappedCount, int line)
      : transaction(db, false, u"CRKIEGroupsImport", line), created(createdCount), mapped(mappedCount) {}
  // Runs on each way out of the try block. With an exception it runs during unwinding, so the
  // rollback is over before the catch block logs.
  ~ListsImportScope() {
    if (!transaction.IsOpen()) return;
    transaction.Rollback();
    created = 0;
    mapped = 0;
  }
  // A copy would hold the same transaction and counters and could roll back a second time.
  ListsImportScope(const ListsImportScope&) = delete;
  ListsImportScope& operator=(const ListsImportScope&) = delete;
};

}  // namespace

// Works on the database only between BeginTrans and Commit. Each early return sets m_outcome first
// and leaves the undoing to the scope's destructor, so a new exit has to set an outcome too.
bool CRKIEGroupsImport::InnerRun3x(const CString& path, const SMyPreset& preset) {
  CRKEngine5* engine = ListsImportEngine();
  if (!engine) {
    m_outcome = EOutcome::eFailed;
    return false;
  }
  try {
    ListsImportScope scope(&engine->DB(), m_created, m_mapped, __LINE__);
    if (!scope.transaction.BeginTrans(false, false)) {
      m_outcome = EOutcome::eNoTransaction;
      return false;
    }
    m_pManager->SetProgressText(ListsImportString(u"VXR_IMPEXP_GROUPS_IMPORT_PROGRESS_GROUPS"));
    std::vector<SCategoryRecord3x> records;
    std::vector<SFilePack3x> packs;
    if (!ParseCategoryFile3x(path, records, packs)) {
      m_outcome = EOutcome::eUnreadable;
      return false;
    }
    // The preset writes the top level as 1, while the code below uses 0 for "no parent"; a target
    // of 1 thus becomes 0 and one of 57 stays 57.
    const UINT target = preset.Target == 1 ? 0 : preset.Target;
    std::map<CString, UINT> fullNames;
    std::vector<UINT> all;
    engine->GetGroups(all);
    for (const UINT id : all) {
      // The all-categories group is no level of a path, so it gets no entry in the map.
      if (id == engine->GetAllGroupOid()) continue;
      CString name;
      if (engine->GetFullGroupName(id, name, u"|") != kListsImportSuccess) {
        // Without every name the records could be made twice.
        m_outcome = EOutcome::eFailed;
        return false;
      }
      // emplace keeps the first entry: if two existing categories share a full name, records of
      // that name go to the one GetGroups listed first.
      fullNames.emplace(name, id);
    }
    bool whole = Run3xRecords(*engine, records, target, fullNames);
    // The call stands left of && on purpose: with whole first, one failed record would
    // short-circuit and no formula would be set.
    whole = Run3xFormulas(*engine, records) && whole;
    if ((preset.Options & SMyPreset::ImportFiles) && !packs.empty())
      Run3xPacks(*engine, packs, preset, target, fullNames);
    // A cancel is heard at the end: nothing of the run stays.
    if (Cancelled()) {
      m_outcome = EOutcome::eCancelled;
      return false;
    }
    if (!scope.transaction.Commit()) {
      m_outcome = EOutcome::eFailed;
      return false;
    }
    // Reached after the commit, so false here does not mean that nothing was stored; m_outcome
    // tells eDoneWithErrors from the outcomes that were rolled back.
    m_outcome = whole ? EOutcome::eDone : EOutcome::eDoneWithErrors;
    return whole;
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  m_outcome = EOutcome::eFailed;
  return false;
}

// Walks each record's path from the target downwards, reusing levels found in fullNames and adding
// the others. With target "T", levels A and B and only "T|A" in the map, A is reused as the parent
// and "T|A|B" is created. The map grows along the way, so a later record with the same path finds
// the category instead of making a second one.
bool CRKIEGroupsImport::Run3xRecords(CRKEngine5& engine, std::vector<SCategoryRecord3x>& records, UINT target,
                                     std::map<CString, UINT>& fullNames) {
  bool whole = true;
  const CString targetName = ListsImportFullName(engine, target);
  for (size_t index = 0; index < records.size(); ++index) {
    Row(index);
    SCategoryRecord3x& record = records[index];
    CString line;
    line.Format(u"%s (%s) %s\n", record.path.GetString(), record.formula.GetString(),
                record.description.GetString());
    ListsImportInfo(line, __LINE__);
    std::vector<CString> levels;
    if (!SplitCategoryPath(record.path, levels)) {
      whole = false;
    } else {
      UINT parent = target;
      CString parentName = targetName;
      for (size_t k = 0; k < levels.size(); ++k) {
        const bool last = k + 1 == levels.size();
        // Must be built just as GetFullGroupName builds its names, with "|" between levels and no
        // leading separator at the top, or existing categories would not be found.
        const CString fullName = parentName.IsEmpty() ? levels[k] : parentName + u"|" + levels[k];
        const auto found = fullNames.find(fullName);
        if (found != fullNames.end()) {
          parent = found->second;
          parentName = fullName;
          // An existing category keeps its flags, colour and description; the record only
          // remembers it, so that the formula stage can update it.
          if (last) record.target = parent;
          continue;
        }
        // A data-driven child is not created from the file. The record gets no target here, so the
        // formula stage passes over it, and the skip does not count as an error. Missing parent
        // levels made earlier in this loop stay.
        if (last && (record.flags & CRKGroup5::eFlagDDChild)) {
          line.Format(u"Skipping category %s", record.path.GetString());
          ListsImportInfo(line, __LINE__);
          break;
        }
        CRKGroup5 group;
        group.Parent() = parent;
        group.Name() = levels[k];
        // Levels above the last get only a name and a parent, because the record's flags, sort
        // position, description and colour describe the last level alone.
        if (last) {
          group.Flags() =
              record.flags & ~static_cast<DWORD>(CRKGroup5::eFlagSystem | CRKGroup5::eFlagDDRoot | CRKGroup5::eFlagDDChild);
          group.SortSequence() = record.sortSequence;
          group.Description() = record.description;
          if (record.colorValid) {
            group.ColorCodeSettings() = 1;
            group.BackColor() = COLORREF(record.color);
            // Has to come after the assignment to Flags above, which would otherwise overwrite
            // this bit.
            group.Flags() |= 0x2000;
          }
        }
        line.Format(u"Adding category %s", fullName.GetString());
        ListsImportInfo(line, __LINE__);
        if (engine.AddGroup(&group, false) != kListsImportSuccess) {
          // Without this level the deeper ones have no parent, so the rest of the path is dropped
          // and the next record goes on from the target.
          whole = false;
          break;
        }
        ++m_created;
        fullNames.emplace(fullName, group.Oid());
        // The id exists only after AddGroup succeeded; the next level hangs below it.
        parent = group.Oid();
        parentName = fullName;
        if (last) record.target = group.Oid();
      }
    }
    if ((index + 1) % kListsImportStep == 0)
      m_pManager->SetProgress(static_cast<int>((index + 1) * 100 / records.size()));
  }
  m_pManager->SetProgress(100);
  return whole;
}

// A second pass over the same records, run when the categories have been made, so that the order
// of records in the file does not matter to a formula that refers to others.
bool CRKIEGroupsImport::Run3xFormulas(CRKEngine5& engine, std::vector<SCategoryRecord3x>& records) {
  bool whole = true;
  m_pManager->SetProgress(0);
  for (size_t index = 0; index < records.size(); ++index) {
    const SCategoryRecord3x& record = records[index];
    // No target means that the record's category was neither found nor created, so there is
    // nothing to set a formula on.
    if (!record.target || record.formula.IsEmpty()) continue;
    CRKGroup5 group;
    CString line;
    const DWORD loaded = engine.GetGroup(record.target, &group);
    if (loaded != kListsImportSuccess) {
      line.Format(u"Failure loading category %s (Code: %u)", record.path.GetString(), static_cast<unsigned>(loaded));
      ListsImportWarn(line, __LINE__);
      continue;
    }
    CString formula = record.formula;
    // Brings the formula's separator in line with the "|" of full category names: "A.B" becomes
    // "A|B".
    formula.Replace(u".", u"|");
    const CRKGroupParser::SError parsed = group.SetExpression(engine.Catalog(), formula);
    if (parsed.Code == static_cast<int>(kListsImportSuccess)) {
      const DWORD stored = engine.SetGroup(&group, 0, 0);
      if (stored == kListsImportSuccess) {
        line.Format(u"Formula set for category %s", record.path.GetString());
        ListsImportInfo(line, __LINE__);
      } else {
        line.Format(u"Failure storing category %s (Code: %u)", record.path.GetString(), static_cast<unsigned>(stored));
        ListsImportWarn(line, __LINE__);
      }
    } else {
      whole = false;
      CRKResManager* resources = CRKResManager::Instance();
      line.Format(u"Failure updating expression for category %s (Code: %u '%s' at position %u)",
                  record.path.GetString(), static_cast<unsigned>(parsed.Code),
                  resources ? resources->GetErrorMessage(static_cast<DWORD>(parsed.Code)).GetString() : u"",
                  static_cast<unsigned>(parsed.Position < 0 ? 0 : parsed.Position));
      ListsImportWarn(line, __LINE__);
    }
    if ((index + 1) % kListsImportStep == 0)
      m_pManager->SetProgress(static_cast<int>((index + 1) * 100 / records.size()));
  }
  m_pManager->SetProgress(100);
  return whole;
}

// Adds the files of each pack to an already existing category; none is created here. It relies on
// Run3xRecords having put this run's new categories into fullNames.
void CRKIEGroupsImport::Run3xPacks(CRKEngine5& engine, const std::vector<SFilePack3x>& packs, const SMyPreset& preset,
                                   UINT target, const std::map<CString, UINT>& fullNames) {
  CString line;
  line.Format(u"Resolving %u file packs", static_cast<unsigned>(packs.size()));
  ListsImportInfo(line, __LINE__);
  const CString targetName = ListsImportFullName(engine, target);
  m_pManager->SetProgress(0);
  m_pManager->SetProgressText(ListsImportString(u"VXR_IMPEXP_GROUPS_IMPORT_PROGRESS_FILES"));
  const bool byChecksum = (preset.Options & SMyPreset::MatchByChecksum) != 0;
  for (size_t index = 0; index < packs.size(); ++index) {
    const SFilePack3x& pack = packs[index];
    line.Format(u"  Mapping %u files for category %s", static_cast<unsigned>(pack.lines.size()),
                pack.path.GetString());
    ListsImportInfo(line, __LINE__);
    // The pack's path is used unsplit, so it matches only if its levels are already joined by "|"
    // as in the map's keys.
    const CString fullName = targetName.IsEmpty() ? pack.path : targetName + u"|" + pack.path;
    const auto found = fullNames.find(fullName);
    CRKGroup5 group;
    if (found == fullNames.end() || engine.GetGroup(found->second, &group) != kListsImportSuccess) {
      line.Format(u"  '%s' not found. Skipped", fullName.GetString());
      ListsImportWarn(line, __LINE__);
      continue;
    }
    UINT added = 0;
    for (const CString& fileLine : pack.lines) {
      // full path | checksum (hex) | media id | serial (decimal, the rest)
      const int first = fileLine.Find(u'|');
      const int second = first < 0 ? -1 : fileLine.Find(u'|', first + 1);
      const int third = second < 0 ? -1 : fileLine.Find(u'|', second + 1);
      DWORD checksum = 0;
      // The checksum has to be readable even when files are matched by path; otherwise the line is
      // skipped.
      if (third < 0 || !ReadHexNumber3x(fileLine.Mid(first + 1, second - first - 1), checksum)) {
        line.Format(u"Wrong format in line '%s'. Skipped", fileLine.GetString());
        ListsImportWarn(line, __LINE__);
        continue;
      }
      const CString filePath = fileLine.Left(first);
      const CString mediaId = fileLine.Mid(second + 1, third - second - 1);
      const CString serialText = fileLine.Mid(third + 1);
      const ULONG serial = ListsImportDecimal(serialText);
      if (byChecksum) {
        std::vector<UINT> files;
        // The checksum is tried together with the serial first, and with 0 in the serial's place
        // if that finds nothing.
        if (engine.GetFile(checksum, serial, files) != kListsImportSuccess || files.empty()) {
          files.clear();
          engine.GetFile(checksum, 0, files);
        }
        for (const UINT file : files) {
          group.AddImage(engine.Catalog(), file);
          line.Format(u"  Adding (CRC) file %u", static_cast<unsigned>(file));
          ListsImportInfo(line, __LINE__);
          ++added;
          // Counts assigned files, not lines: a checksum that finds three files adds 3.
          ++m_mapped;
        }
        if (files.empty()) {
          line.Format(u"  '%s' [%s, %s] not found", filePath.GetString(), mediaId.GetString(), serialText.GetString());
          ListsImportWarn(line, __LINE__);
        }
        continue;
      }
      // The folder keeps its closing backslash: "C:\Pics\a.jpg" splits into "C:\Pics\" and
      // "a.jpg". Without a backslash the folder id is 0, no file is looked up and the line is
      // logged as not found.
      const int slash = filePath.ReverseFind(u'\\');
      const CString folderPath = filePath.Left(slash + 1);
      const CString name = filePath.Mid(slash + 1);
      const UINT folder =
          slash < 0 ? 0 : engine.GetFolderOid(folderPath, mediaId.IsEmpty() ? nullptr : mediaId.GetString(), serial);
      const UINT file = folder ? engine.GetFile(name, CRKEngine5::SInFolder{folder}) : 0;
      if (file) {
        group.AddImage(engine.Catalog(), file);
        line.Format(u"  Adding (URI) file %u", static_cast<unsigned>(file));
        ListsImportInfo(line, __LINE__);
        ++added;
        ++m_mapped;
      } else {
        line.Format(u"  '%s' [%s, %s] not found. Folder OID: %u, file OID: %u", filePath.GetString(),
                    mediaId.GetString(), serialText.GetString(), static_cast<unsigned>(folder), 0u);
        ListsImportWarn(line, __LINE__);
      }
    }
    // The category is written once for the whole pack, and not at all if no line found a file.
    if (added) {
      const DWORD stored = engine.SetGroup(&group, 0, 0);
      if (stored != kListsImportSuccess) {
        line.Format(u"Writing updated group (Code: %u)", static_cast<unsigned>(stored));
        ListsImportWarn(line, __LINE__);
        break;
      }
    }
    if ((index + 1) % kListsImportStep == 0)
      m_pManager->SetProgress(static_cast<int>((index + 1) * 100 / packs.size()));
  }
  m_pManager->SetProgress(100);
}

// Rebuilds the tree from indentation alone. previous is the category of the last line and parent
// the one that lines of the current depth belong to. For A, tab B, two tabs C, then D without
// indent, the parents are 0, A, B and again 0.
bool CRKIEGroupsImport::InnerRunTab(const CString& path) {
  CRKEngine5* engine = ListsImportEngine();
  if (!engine) {
    m_outcome = EOutcome::eFailed;
    return false;
  }
  try {
    CString text;
    // Read before the transaction begins, so an unreadable file never opens one.
    if (!CRKFile::ReadTextFile(path.GetString(), text, 0, true)) {
      m_outcome = EOutcome::eUnreadable;
      return false;
    }
    ListsImportScope scope(&engine->DB(), m_created, m_mapped, __LINE__);
    if (!scope.transaction.BeginTrans(false, false)) {
      m_outcome = EOutcome::eNoTransaction;
      return false;
    }
    m_pManager->SetProgress(0);
    int previousDepth = 0;
    UINT parent = 0;
    UINT previous = 0;
    int position = 0;
    CString line;
    int depth = 0;
    size_t index = 0;
    while (ReadTabbedLine(text, position, line, depth)) {
      line.Trim();
      // Blank lines are left out before the depth is compared, so they neither change the parent
      // nor count for the row hook.
      if (line.IsEmpty()) continue;
      Row(index++);
      if (depth > previousDepth) {
        parent = previous;
      } else if (depth < previousDepth) {
        // Climbs one parent per level of difference and stops early at the top level. From depth 2
        // to depth 0 that is two steps.
        for (int up = previousDepth - depth; up > 0 && parent != 0; --up) {
          CRKGroup5 above;
          if (engine->GetGroup(parent, &above) != kListsImportSuccess) {
            m_outcome = EOutcome::eFailed;
            return false;
          }
          // The engine may name the all-categories group as the parent of a top-level category;
          // here the top level is 0, and the loop ends on it.
          parent = above.Parent() == engine->GetAllGroupOid() ? 0 : above.Parent();
        }
      }
      previousDepth = depth;
      // The category of that full name: the parent's child of that name.
      UINT id = FindChildByName(*engine, parent, line);
      // A name that already exists below this parent is reused unchanged, so importing the same
      // list again adds nothing.
      if (!id) {
        CRKGroup5 group;
        group.Parent() = parent;
        group.Name() = line;
        if (parent) group.ColorCodeSettings() = 2;
        // Unlike a failed record of the set file, a failed line ends the whole import, since the
        // lines below it may need this category as their parent.
        if (engine->AddGroup(&group, false) != kListsImportSuccess) {
          m_outcome = EOutcome::eFailed;
          return false;
        }
        ++m_created;
        id = group.Oid();
      }
      previous = id;
      // Progress follows the position in the text, as the number of lines is not known beforehand.
      // The product is formed in 64 bits so that a long text cannot overflow it, and the lower
      // bound of 1 avoids a division by zero.
      m_pManager->SetProgress(static_cast<int>(static_cast<long long>(position) * 100 / std::max(text.GetLength(), 1)));
    }
    if (Cancelled()) {
      m_outcome = EOutcome::eCancelled;
      return false;
    }
    if (!scope.transaction.Commit()) {
      m_outcome = EOutcome::eFailed;
      return false;
    }
    m_pManager->SetProgress(100);
    m_outcome = EOutcome::eDone;
    return true;
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  m_outcome = EOutcome::eFailed;
  return false;
}
