// Detection of relations: which files are masters under the enabled
// definitions, which files are their buddies or versions (by name, capture
// time, GPS time or document id, in the definition's search scope), and the
// replacement of the files' automatic links by what was found. Nothing is
// stored unless the whole detection ran: a cancel or a closing engine leaves
// the links as they were.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <utility>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXRegExp.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSorter.h"
#include "sq/RKSQLite.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

constexpr const char16_t* kRelationFindSource = u"RKRelationManager";
// The engine and catalogue calls used here return this value on success, so their results are
// compared with it; a test for zero or non-zero would misread them.
constexpr DWORD kRelationFindSuccess = 10001;
constexpr int kRelationFindEventPriority = 100;
// Standard tag slots: XMP::exif GPSDateTime, XMP::xmpMM DocumentID and OriginalDocumentID.
constexpr int kRelationFindGPSDateTimeSlot = 67;
constexpr int kRelationFindDocumentIDSlot = 78;
constexpr int kRelationFindOriginalDocumentIDSlot = 79;
// Map types of a definition.
constexpr int kRelationFindByName = 10;
constexpr int kRelationFindByTime = 100;
constexpr int kRelationFindByGPSTime = 200;
constexpr int kRelationFindByDocumentID = 300;
// Intervals of the closing checks and progress reports, in milliseconds.
constexpr ULONGLONG kRelationFindScanInterval = 2000;
constexpr ULONGLONG kRelationFindReportInterval = 2500;
constexpr ULONGLONG kRelationFindStoreInterval = 2000;
constexpr UINT kRelationFindBusyGroup = 110;

// A link's identity for the "one master per relation type" rule: file, type
// and (for files on disk) the path in upper case.
using RelationFindLinkKey = std::tuple<UINT, int, std::u16string>;

// The type is part of the key, so one file can be the buddy of one master and the version of
// another at the same time. With the path in upper case, "c:\a.xmp" and "C:\A.XMP" give the same
// key.
RelationFindLinkKey RelationFindKey(const SRelationLink& link) {
  CString path = link.Path;
  path.MakeUpper();
  return {link.Oid, static_cast<int>(link.Type), std::u16string(path.GetString())};
}

// The folder's path as the path variables see it; false when the folder is
// unknown. A known one is kept in the memo when one is given.
bool RelationFindFolderPath(CRKEngine5& engine, UINT folder, CString& path, std::map<UINT, CString>* memo = nullptr) {
  // Only successful lookups enter the memo; an unknown folder is asked for again on the next call.
  // A path found earlier is reused even if the folder's record changes while the memo lives.
  if (memo)
    if (auto found = memo->find(folder); found != memo->end()) {
      path = found->second;
      return true;
    }
  CRKFolder5 record;
  if (folder == 0 || engine.GetFolder(folder, &record) != kRelationFindSuccess) return false;
  path = CString(record.URI().WindowsPath().c_str());
  if (memo) memo->emplace(folder, path);
  return true;
}

// The path of a folder entry with every path variable of the reference folder replaced.
CString RelationFindResolvePath(const CString& entryPath, const std::map<CString, CString>& variables) {
  CString resolved = entryPath;
  // Variables are replaced in the map's key order, each on the result of the one before, so text
  // brought in by one value can still be changed by a later name.
  for (const auto& [name, value] : variables) resolved.Replace(name, value);
  return resolved;
}

// The division cuts the fraction off: 3 of 8 gives 37. A total of zero is taken as 1, which keeps
// the division defined.
int RelationFindPercent(ULONGLONG done, ULONGLONG total) {
  return static_cast<int>(done * 100 / (total == 0 ? 1 : total));
}

}  // namespace

// ---- patterns

void CRKRelationManager::RegExpReplace(CString& pattern, const CString& placeholder, const CString& value) {
  // The loop below runs until the placeholder can no longer be found, so an empty placeholder, or
  // a value equal to the placeholder that could put it straight back, is turned away first. A
  // pattern that consists of nothing but the placeholder is left as it stands.
  if (pattern == placeholder || placeholder == value || placeholder.IsEmpty()) return;
  // A placeholder may be followed by a colon and a number, which limits how many leading
  // characters of the value go in. With the value "IMG_1234", the suffix ":4" inserts "IMG_", and
  // no suffix inserts the whole value. A colon without digits after it does not count as a suffix
  // and stays in the pattern.
  for (int at = pattern.Find(placeholder); at >= 0; at = pattern.Find(placeholder)) {
    const int after = at + placeholder.GetLength();
    int digits = 0;
    long long count = 0;
    if (after < pattern.GetLength() && pattern[after] == u':')
      for (int at2 = after + 1; at2 < pattern.GetLength() && pattern[at2] >= u'0' && pattern[at2] <= u'9'; ++at2) {
        ++digits;
        // Capping at the value's length after each digit keeps a long run of digits from
        // overflowing and Left within the value. For an 8 character value, ":12" goes 1, then
        // min(12, 8) = 8, which is the whole value.
        count = std::min<long long>(count * 10 + (pattern[at2] - u'0'), value.GetLength());
      }
    if (digits > 0) {
      // The suffix is the colon plus its digits, hence digits + 1. The value is cut first and
      // escaped afterwards, so the number counts characters of the name itself, and an escape
      // sequence can't be cut in half.
      const CString suffix = pattern.Mid(after, digits + 1);
      pattern.Replace(placeholder + suffix, VXRegExp::Escape(value.Left(static_cast<int>(count)).GetString()));
    } else {
      pattern.Replace(placeholder, VXRegExp::Escape(value.GetString()));
    }
  }
}

namespace {

// A file name's part before its last dot, as the split of its path gives it
// (paths of drives cut there; the extension is cut at the same dot). A plain
// name, without a folder and ending in a printable ASCII unit other than a
// dot (a path loses trailing dots and white space), is cut without being
// made a full path first.
CString RelationFindNamePart(const CString& name) {
  const std::u16string_view v = name.view();
  if (v.empty() || v.back() == u'.' || v.back() <= u' ' || v.back() > u'~' ||
      v.find_first_of(u"\\/:") != std::u16string_view::npos)
    return VXFileSystem::GetNameFromFileName(name);
  // Without a dot, rfind gives npos and substr returns the whole name. "IMG_1.CR2" gives "IMG_1",
  // "a.b.jpg" gives "a.b", and ".xmp" gives an empty name.
  return CString(v.substr(0, v.rfind(u'.')));
}

}  // namespace

// Turns a master's name into the regular expression that its relatives' names must match. The
// replace masks run in list order, each on the result of the one before, and the placeholders for
// file name, name and extension are all filled from that final name. A mask that alters the
// extension therefore also alters what the extension placeholder receives.
CString CRKRelationManager::FillVersionPattern(const CString& masterName, const SRelationDef& def) {
  CString name = masterName;
  for (const SReplaceMask& mask : def.ReplaceMasks)
    name = VXRegExp::ReplacePattern(mask.Search.GetString(), name.GetString(), mask.Replace.GetString(),
                                    (mask.Flags & 1) != 0);
  CString pattern = def.VersionPattern;
  RegExpReplace(pattern, GetFileNamePattern(), name);
  RegExpReplace(pattern, GetNamePattern(), RelationFindNamePart(name));
  RegExpReplace(pattern, GetExtPattern(), VXFileSystem::GetExtFromFileName(name));
  return pattern;
}

// Answers for a single pair of names, with the same pattern that the detection by name uses. The
// candidate may be a full path, since it is cut to name and extension before matching. A pattern
// that can't be set or isn't valid gives false, not an error.
bool CRKRelationManager::IsLinkFileName(const CString& masterName, const SRelationDef& def, const CString& candidate) {
  VXRegExp pattern;
  if (pattern.SetPattern(FillVersionPattern(masterName, def).GetString(), false) != VXRegExp::RePatternSet ||
      !pattern.PatternValid())
    return false;
  return pattern.Match(VXFileSystem::GetNameExtFromFileName(candidate).GetString()) == VXRegExp::ReMatch;
}

// ---- the search scope

void CRKRelationManager::IncludeFolder(UINT folder, bool outward, const SRelationDef& def, CBitVector& scope,
                                       int depth) {
  // Depth counts the steps away from the starting folder and ends the recursion: with def.Depth 2,
  // a call at depth 0 adds children and grandchildren. A definition depth of 0 adds nothing.
  if (depth >= def.Depth) return;
  // Outward means looking from a master to where its relatives may lie; inward means looking from
  // a relative back to where its masters may lie. Seen inward, a scope of subfolders has to be
  // climbed, because the master sits above the file. That is why eScopeSubfolders switches the
  // walk to the parents when outward is false.
  const bool parents = ((def.SearchScope & SRelationDef::eScopeSubfolders) && !outward) ||
                       ((def.SearchScope & SRelationDef::eScopeParents) && outward);
  CRKFolder5 record;
  if (m_engine->GetFolder(folder, &record) != kRelationFindSuccess) return;
  for (UINT child : record.Children()) {
    scope.Set(child);
    IncludeFolder(child, outward, def, scope, depth + 1);
  }
  if (!parents || record.ParentFolder() == 0) return;
  UINT parent = record.ParentFolder();
  scope.Set(parent);
  // The direct parent, set above, uses up one step, so the loop starts one level further on. With
  // def.Depth 3 at depth 0 it runs for levels 1 and 2, which makes three ancestors at most; a
  // parent id of 0 ends the climb earlier.
  for (int level = depth + 1; level < def.Depth; ++level) {
    CRKFolder5 above;
    if (m_engine->GetFolder(parent, &above) != kRelationFindSuccess || above.ParentFolder() == 0) break;
    parent = above.ParentFolder();
    scope.Set(parent);
  }
}

// Builds the set of folders to search for one file. The database scope overrides the other flags
// and doesn't look at fileId. When paths is given, it receives the sorted paths of those folders
// plus the resolved paths that the catalogue has no folder for.
void CRKRelationManager::GetSearchScope(UINT fileId, bool outward, const SRelationDef& def, CBitVector& scope,
                                        std::vector<CString>* paths, std::map<UINT, CString>* folderPaths) {
  scope.Reset();
  if (paths) paths->clear();
  if (def.SearchScope & SRelationDef::eScopeDatabase) {
    std::vector<UINT> all;
    m_engine->GetFolders(all);
    for (UINT folder : all) scope.Set(folder);
  } else {
    UINT own = 0;
    m_engine->Catalog().GetFileFolder(fileId, own);
    if ((def.SearchScope & SRelationDef::eScopeOwnFolder) && own != 0) scope.Set(own);
    if (def.SearchScope & SRelationDef::eScopeFolders) {
      // Entries that name a folder by id need nothing from the file, so they are set even if the
      // path of its own folder can't be read. Entries given as a path wait for that path, because
      // their variables take their values from it.
      for (const SRelationFolder& entry : def.Folders)
        if (entry.FolderOid != 0) scope.Set(entry.FolderOid);
      CString ownPath;
      if (RelationFindFolderPath(*m_engine, own, ownPath, folderPaths)) {
        std::map<CString, CString> variables;
        VXStringHelper::TokenizeFileName(ownPath, variables, true);
        for (const SRelationFolder& entry : def.Folders) {
          // An entry with a folder id was handled above, and its path is ignored even if it has
          // one.
          if (entry.FolderOid != 0 || entry.Path.IsEmpty()) continue;
          const CString resolved = RelationFindResolvePath(entry.Path, variables);
          if (const UINT found = m_engine->GetFolderOid(resolved, nullptr, 0))
            scope.Set(found);
          else if (paths)
            paths->push_back(resolved);
        }
      }
    }
    if ((def.SearchScope & (SRelationDef::eScopeSubfolders | SRelationDef::eScopeParents)) && def.Depth > 0) {
      // The starting folders are listed before any neighbour is added, and the neighbours gather
      // in a vector of their own. A folder added here doesn't become a new start, so def.Depth is
      // measured from the scope chosen above.
      std::vector<UINT> folders;
      scope.Convert(folders);
      CBitVector neighbours;
      for (UINT folder : folders) IncludeFolder(folder, outward, def, neighbours, 0);
      scope |= neighbours;
    }
  }
  if (!paths) return;
  std::vector<UINT> folders;
  scope.Convert(folders);
  for (UINT folder : folders) {
    CString path;
    // A folder without a readable path stays in the scope and is only missing from the list of
    // paths.
    if (!RelationFindFolderPath(*m_engine, folder, path, folderPaths)) continue;
    if (std::find(paths->begin(), paths->end(), path) == paths->end()) paths->push_back(path);
  }
  std::sort(paths->begin(), paths->end());
}

// ---- progress

int CRKRelationManager::Progress(PFNPROGRESS callback, DWORD_PTR userValue, UINT code, UINT data1, UINT data2) {
  // Zero from the callback means cancel, so a missing callback has to answer 1 for the work to go
  // on. The event lives on this function's stack: a callback must not keep the pointer after it
  // returns.
  if (!callback) return 1;
  VXEvent event(SEventID{eProgressGroup, code}, data1, data2, nullptr, nullptr, nullptr, kRelationFindEventPriority, 0);
  return callback(&event, userValue);
}

void CRKRelationManager::RaiseBusy() { m_engine->EQAdd(kRelationFindBusyGroup, 0, 0, 0, nullptr, nullptr, 0); }

// ---- one master

bool CRKRelationManager::FindRelated(const CBitVector& scope, UINT master, const SRelationDef& def,
                                     std::vector<UINT>& found, UINT& examined, PFNPROGRESS callback,
                                     DWORD_PTR userValue, int percent) {
  // Both outputs are reset before the first exit, so they hold defined values even when the call
  // fails. False stands for a closing engine, a cancel or a master that can't be looked up;
  // finding nothing is still true.
  found.clear();
  examined = 0;
  if (m_engine->ShuttingDown()) return false;
  CRKCatFile5 masterFile;
  if (m_engine->Catalog().LookupFile(master, masterFile) != kRelationFindSuccess) return false;
  std::vector<UINT> folders;
  scope.Convert(folders);

  if (def.MapType == kRelationFindByName || def.MapType == kRelationFindByTime) {
    VXRegExp pattern;
    if (def.MapType == kRelationFindByName)
      pattern.SetPattern(FillVersionPattern(masterFile.Properties().Name, def).GetString(), false);
    const DATE masterTime = masterFile.GetEffectiveDate();
    ULONGLONG last = GetTickCount64();
    for (UINT folder : folders) {
      std::vector<UINT> files;
      // The last argument leaves subfolders out. Which of them are searched is decided by the
      // scope alone; including them here would go past the definition's depth and examine files
      // twice.
      m_engine->GetFolderFiles(folder, files, false);
      examined += static_cast<UINT>(files.size());
      for (UINT file : files) {
        CRKCatFile5 record;
        if (file != master && m_engine->Catalog().LookupFile(file, record) == kRelationFindSuccess) {
          bool match = false;
          if (def.MapType == kRelationFindByName) {
            match = pattern.PatternValid() && pattern.Match(record.Properties().Name.GetString()) == VXRegExp::ReMatch;
          } else {
            // Dates count in days, so the difference times 86400 is in seconds. Rounding absorbs
            // the small error of the floating-point dates: 1.9999998 becomes 2 and still fits a
            // TimeSpan of 2, while 2.6 becomes 3 and doesn't. Absolute values on both sides accept
            // files before and after the master and ignore the sign of TimeSpan.
            const double seconds = (static_cast<DATE>(record.GetEffectiveDate()) - masterTime) * 86400.0;
            match = std::llabs(std::llround(seconds)) <= std::llabs(static_cast<long long>(def.TimeSpan));
          }
          if (match) found.push_back(file);
        }
        // The clock is checked after each file, matching or not, so one large folder can't hold up
        // a cancel or the closing of the engine. The percentage comes from the caller and stays
        // the same during one master.
        if (GetTickCount64() - last <= kRelationFindScanInterval) continue;
        if (m_engine->ShuttingDown()) return false;
        if (Progress(callback, userValue, eProgressStep, 0, static_cast<UINT>(percent)) == 0) return false;
        last = GetTickCount64();
      }
    }
  } else if (def.MapType == kRelationFindByGPSTime || def.MapType == kRelationFindByDocumentID) {
    // For these two map types the database finds the matches over the whole catalogue, and the
    // scope is applied afterwards by intersecting with the files of its folders.
    CBitVector candidates;
    for (UINT folder : folders) {
      CBitVector files;
      m_engine->GetFolderFiles(folder, files, false);
      examined += files.Count();
      candidates |= files;
    }
    VXMetabase& store = m_engine->Metabase();
    CBitVector matched;
    if (def.MapType == kRelationFindByGPSTime) {
      const UINT tag = store.GetTagOid(static_cast<VXMetabase::ETagCacheID>(kRelationFindGPSDateTimeSlot));
      // Stored values must be equal; TimeSpan plays no part in this map type. If the master has no
      // such tag, the inner SELECT yields NULL, and a comparison with NULL is not true for any
      // row, so nothing is found.
      rkrelation::RelationQueriesFetch(
          m_engine->DB(),
          u"SELECT DISTINCT oid FROM md_tag_data WHERE oid <> ?1 AND tag_oid = ?2 AND tdata = "
          u"(SELECT tdata FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2) ",
          {master, tag}, matched);
    } else {
      const UINT documentId = store.GetTagOid(static_cast<VXMetabase::ETagCacheID>(kRelationFindDocumentIDSlot));
      const UINT original = store.GetTagOid(static_cast<VXMetabase::ETagCacheID>(kRelationFindOriginalDocumentIDSlot));
      // The comparison runs one way: the master's own document id (?2) against the original
      // document id (?3) of the other files. Files that were derived from the master are found,
      // but not the file the master itself came from.
      rkrelation::RelationQueriesFetch(
          m_engine->DB(),
          u"SELECT DISTINCT oid FROM md_tag_data WHERE oid <> ?1 AND tag_oid = ?3 AND tdata = "
          u"(SELECT tdata FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2) ",
          {master, documentId, original}, matched);
    }
    matched &= candidates;
    matched.Clear(master);
    matched.Convert(found);
  } else {
    // An unknown map type finds nothing but still counts as success, because false would end the
    // detection for the remaining definitions too.
    return true;
  }

  if (!found.empty()) {
    // The order set here is the order in which the links are later listed under their master and
    // handed to storage.
    CRKSorter sorter(m_engine);
    sorter.SortFiles(found, def.MapType == kRelationFindByTime ? CaptureTimeSort() : FileNameSort(), 0, 0, false);
  }
  return true;
}

bool CRKRelationManager::FindExternalLinks(const CBitVector& scope, UINT master, const SRelationDef& def,
                                           std::vector<SRelationLink>& links) {
  links.clear();
  // Only a search by name can reach files outside the catalogue: the other map types compare dates
  // and tags taken from catalogue data, which such files don't have.
  if (def.MapType != kRelationFindByName) return true;
  CRKURI location;
  if (m_engine->Catalog().GetFileURI(master, location) != kRelationFindSuccess) return false;
  VXRegExp pattern;
  const CString masterName(location.FileName().c_str());
  if (pattern.SetPattern(FillVersionPattern(masterName, def).GetString(), false) != VXRegExp::RePatternSet ||
      !pattern.PatternValid())
    return true;
  std::vector<UINT> folders;
  scope.Convert(folders);
  for (UINT folder : folders) {
    CString path;
    if (!RelationFindFolderPath(*m_engine, folder, path)) continue;
    VXFSFolder snapshot;
    snapshot.Load(nullptr, path, 0, {CString(u"*.*")}, false, 0, nullptr, nullptr);
    for (const VXFSFile& file : snapshot.Files()) {
      const CString name = file.Name();
      // The name is tested first, so the catalogue is asked only about files that match. Those it
      // already holds are skipped, since the search in the catalogue reports them by id.
      if (pattern.Match(name.GetString()) != VXRegExp::ReMatch || m_engine->HasFolderFile(folder, name)) continue;
      SRelationLink link;
      link.Path = file.FullName();
      link.Def = def.Oid;
      link.Type = def.Type;
      links.push_back(std::move(link));
    }
  }
  return true;
}

// ---- the main detection

bool CRKRelationManager::FindRelated(const std::vector<UINT>& files, const SRelationDefList& defs,
                                     SRelationLinkMap& links, ERelationType filter, PFNPROGRESS callback,
                                     DWORD_PTR userValue) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::FindRelated", __LINE__,
                                  kRelationFindSource);
  links.clear();
  // One unit of work is one file under one definition, with disabled or filtered definitions
  // counted in the total but not walked. With 200 files and 4 definitions, 2 of them enabled, the
  // walk ends at 400 of 800, or 50 percent, and the closing report jumps to 100. The minimum of 1
  // covers empty input.
  const ULONGLONG work = std::max<ULONGLONG>(1, static_cast<ULONGLONG>(files.size()) * defs.size());
  RaiseBusy();
  if (callback) {
    if (m_engine->ShuttingDown()) return false;
    if (Progress(callback, userValue, eProgressStep, 0, 0) == 0) return false;
  }
  // Where each link stands now, so that a file keeps one master per relation type.
  std::map<RelationFindLinkKey, UINT> holders;
  ULONGLONG walked = 0;
  DWORD processed = 0, totalFound = 0, totalExamined = 0;
  ULONGLONG lastReport = GetTickCount64();
  for (const SRelationDef& def : defs) {
    if (!(def.Flags & SRelationDef::eFlagEnabled)) continue;
    if (m_engine->ShuttingDown()) return false;
    if (filter != eRelationAll && filter != def.Type) continue;
    ++processed;
    VXRegExp masterPattern;
    masterPattern.SetPattern(def.MasterPattern.GetString(), false);
    const bool everyFolder = (def.SearchScope & SRelationDef::eScopeDatabase) != 0;
    CBitVector scope;
    // This scope is the same for every file, so it is built once per definition; the file id of 0
    // isn't read in that case.
    if (everyFolder) GetSearchScope(0, true, def, scope, nullptr);

    // Each definition works on its own copy, because the order decides which file of a group is
    // tried as master first. Files found for it are marked as seen and are not tried as masters
    // under this definition. Matching by name keeps the caller's order.
    std::vector<UINT> order = files;
    if (def.MapType == kRelationFindByTime || def.MapType == kRelationFindByGPSTime) {
      CRKSorter sorter(m_engine);
      sorter.SortFiles(order, def.MapType == kRelationFindByTime ? CaptureTimeSort() : TagValueSort(), 0, 0, false);
    }
    CBitVector seen;
    bool haveFolder = false;
    UINT scopeFolder = 0;
    for (UINT file : order) {
      ++walked;
      // Besides files already linked under this definition, this skips ids that occur twice in the
      // input. The unit was counted before, so progress moves on for skipped files as well.
      if (seen.Test(file)) continue;
      seen.Set(file);
      CRKCatFile5 record;
      if (m_engine->Catalog().LookupFile(file, record) == kRelationFindSuccess && masterPattern.PatternValid() &&
          masterPattern.Match(record.Properties().Name.GetString()) == VXRegExp::ReMatch) {
        // The scope depends on the file only through its folder, so it is kept while consecutive
        // masters share one. haveFolder forces the first build, which comparing with the initial 0
        // could miss.
        if (!everyFolder && (!haveFolder || record.Properties().FolderId != scopeFolder)) {
          GetSearchScope(file, true, def, scope, nullptr);
          scopeFolder = record.Properties().FolderId;
          haveFolder = true;
        }
        if (m_masterScanHook) m_masterScanHook(file, def);
        std::vector<UINT> found;
        UINT examined = 0;
        // A scan cut short by a closing engine or a cancel ends the whole
        // detection: a partial map would cost the masters not yet scanned their links.
        if (!FindRelated(scope, file, def, found, examined, callback, userValue, RelationFindPercent(walked, work)))
          return false;
        totalExamined += examined;
        totalFound += static_cast<DWORD>(found.size());
        std::vector<SRelationLink> fresh;
        for (UINT related : found) {
          seen.Set(related);
          SRelationLink link;
          link.Oid = related;
          link.Def = def.Oid;
          link.Type = def.Type;
          fresh.push_back(std::move(link));
        }
        // Files on disk are looked for only under buddy definitions. Versions are limited to files
        // in the catalogue.
        if (def.Type == eRelationBuddy) {
          std::vector<SRelationLink> external;
          FindExternalLinks(scope, file, def, external);
          for (SRelationLink& link : external)
            if (std::find(fresh.begin(), fresh.end(), link) == fresh.end()) fresh.push_back(std::move(link));
        }
        for (const SRelationLink& link : fresh) {
          const RelationFindLinkKey key = RelationFindKey(link);
          const auto held = holders.find(key);
          // The last master to find a file keeps it, also across definitions of the same type, as
          // holders outlives the loop over them. Take files A, B and C, visited in that order and
          // 2 seconds apart, with a TimeSpan of 2. A takes B, B is skipped as seen, then C finds B
          // too: the link leaves A's list and goes to C.
          if (held != holders.end()) {
            std::vector<SRelationLink>& list = links[held->second];
            std::erase(list, link);
            held->second = file;
          } else {
            holders.emplace(key, file);
          }
        }
        // A master that found nothing gets an empty entry here as well, so code that walks the map
        // must accept empty lists. Links from several definitions add up in the same entry.
        std::vector<SRelationLink>& entry = links[file];
        entry.insert(entry.end(), fresh.begin(), fresh.end());
      }
      if (callback && GetTickCount64() - lastReport > kRelationFindReportInterval) {
        if (Progress(callback, userValue, eProgressStep, 0, static_cast<UINT>(RelationFindPercent(walked, work))) == 0)
          return false;
        RaiseBusy();
        lastReport = GetTickCount64();
      }
    }
  }
  if (CTZLLogfile* log = m_engine->Log(); log && log->GetLogLevel() >= 10)
    log->AddFormat(u"     #FindRelated: %lu masters, %lu definitions, %lu links found. %lu files analyzed.", 10,
                   __LINE__, kRelationFindSource, static_cast<DWORD>(files.size()), processed, totalFound,
                   totalExamined);
  // A cancel is still accepted at this last report: the result is then false although the map is
  // complete, and the caller stores nothing.
  return Progress(callback, userValue, eProgressStep, 0, 100) != 0;
}

// ---- storing what was found

bool CRKRelationManager::InnerUpdateRelations(const std::vector<UINT>& files, bool keepManual, PFNPROGRESS callback,
                                              DWORD_PTR userValue, SRelationLinkMap& links) {
  // The snapshot stays the same while the user edits definitions meanwhile.
  const std::shared_ptr<const SRelationDefList> defs = Defs();
  // Detection finishes before the transaction begins. The long scan therefore runs outside it, and
  // a cancel up to this point needs no rollback.
  if (!FindRelated(files, *defs, links, eRelationAll, callback, userValue)) return false;

  CRKSQLite& db = m_engine->DB();
  CSQLiteTransaction transaction(
      &db, false, u"CRKRelationManager::UpdateRelations(const std::vector<UINT>&,bool,PFNPROGRESS,DWORD_PTR)",
      __LINE__);
  if (!transaction.BeginTrans(false, false)) return false;
  CBitVector collapsed;
  // Must come before DeleteRelations: the collapsed state is read from the relations that are
  // about to be removed, and SetRelationInfo below needs it to give each stack its former state.
  GetStackedMasters(files, collapsed);
  bool ok = DeleteRelations(files, 0, keepManual);
  bool cancelled = false;
  size_t done = 0;
  ULONGLONG lastReport = GetTickCount64();
  for (const auto& [master, found] : links) {
    if (!ok || cancelled) break;
    ++done;
    // Files on disk that the catalogue lacks have no row form: they are answers of the detection only.
    std::vector<SRelationLink> stored;
    for (const SRelationLink& link : found)
      if (link.Oid != 0) stored.push_back(link);
    if (!stored.empty())
      ok = SetRelationInfo(master, stored, true, keepManual, collapsed.Test(master) ? eStackCollapsed : eStackExpanded);
    if (callback && GetTickCount64() - lastReport > kRelationFindStoreInterval) {
      MSG message;
      // PM_NOREMOVE leaves the message in the queue, but the call still shows Windows that the
      // thread is responding and delivers messages sent from other threads. Window procedures may
      // therefore run here, in the middle of the transaction.
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
      // A first data value of 1 marks the storing phase, while detection reports 0 there; the
      // percentage starts again from zero for it.
      if (Progress(callback, userValue, eProgressStep, 1, static_cast<UINT>(RelationFindPercent(done, links.size()))) ==
          0)
        cancelled = true;
      lastReport = GetTickCount64();
    }
  }
  // The answer to this report is not used, so a cancel given here no longer stops the commit.
  Progress(callback, userValue, eProgressStep, 1, 100);
  // Rolling back also undoes DeleteRelations, so the files get their earlier links back.
  if (!ok || cancelled) {
    transaction.Rollback();
    return false;
  }
  if (!transaction.Commit()) return false;
  // Done after the commit only, since a run that was rolled back changed no rows and the cache
  // still fits them.
  InvalidateVerbCache();
  return true;
}

bool CRKRelationManager::UpdateRelations(const std::vector<UINT>& files, bool keepManual, PFNPROGRESS callback,
                                         DWORD_PTR userValue) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::UpdateRelations", __LINE__,
                                  kRelationFindSource);
  const ULONGLONG start = GetTickCount64();
  SRelationLinkMap links;
  bool result = false;
  try {
    if (m_engine->ShuttingDown()) return false;
    // Once the start report has been accepted, an end report follows on both ways out: with 1 or 0
    // for the result below, or with 0 from the exception handler.
    if (Progress(callback, userValue, eProgressStart, static_cast<UINT>(files.size()), 0) == 0) return false;
    result = InnerUpdateRelations(files, keepManual, callback, userValue, links);
  } catch (...) {
    m_engine->Log()->AddCurrentException(__LINE__, kRelationFindSource);
    Progress(callback, userValue, eProgressEnd, 0, 0);
    UpdateVerbCache();
    return false;
  }
  Progress(callback, userValue, eProgressEnd, result ? 1 : 0, 0);
  // Runs that failed or were cancelled during the update count in these figures too; those that
  // threw or were refused at the start don't.
  const DWORD elapsed = static_cast<DWORD>(GetTickCount64() - start);
  m_engine->Stats().UpdateAvg(u"relman.updaterel.avg", elapsed);
  m_engine->Stats().UpdateMax(u"relman.updaterel.max", elapsed);
  if (CTZLLogfile* log = m_engine->Log(); log && log->GetLogLevel() >= 10)
    log->AddFormat(u"CRKRelationManager::UpdateRelations for %lu files and %lu links in %lu ms\n", 10, __LINE__,
                   kRelationFindSource, static_cast<DWORD>(files.size()), static_cast<DWORD>(links.size()), elapsed);
  return result;
}

bool CRKRelationManager::UpdateRelations(const CBitVector& files, bool keepManual, PFNPROGRESS callback,
                                         DWORD_PTR userValue) {
  std::vector<UINT> list;
  files.Convert(list);
  return UpdateRelations(list, keepManual, callback, userValue);
}

bool CRKRelationManager::UpdateFolders(const std::vector<UINT>& folders, bool subfolders, bool keepManual,
                                       PFNPROGRESS callback, DWORD_PTR userValue) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::UpdateFolders", __LINE__,
                                  kRelationFindSource);
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    if (folders.empty()) return true;
    const std::shared_ptr<const SRelationDefList> defs = Defs();
    // With no definition enabled, the call returns before UpdateRelations is reached, so links
    // already stored are not deleted.
    if (std::none_of(defs->begin(), defs->end(),
                     [](const SRelationDef& def) { return (def.Flags & SRelationDef::eFlagEnabled) != 0; }))
      return true;
    // Gathering into one bit vector counts a file once, even when the given folders overlap, such
    // as a folder and its own subfolder.
    CBitVector files;
    for (UINT folder : folders) {
      CBitVector own;
      m_engine->GetFolderFiles(folder, own, subfolders);
      files |= own;
    }
    return UpdateRelations(files, keepManual, callback, userValue);
  });
}

bool CRKRelationManager::UpdateFolders(const CBitVector& folders, bool subfolders, bool keepManual,
                                       PFNPROGRESS callback, DWORD_PTR userValue) {
  std::vector<UINT> list;
  folders.Convert(list);
  return UpdateFolders(list, subfolders, keepManual, callback, userValue);
}

bool CRKRelationManager::UpdateFolder(UINT folder, bool subfolders, bool keepManual, PFNPROGRESS callback,
                                      DWORD_PTR userValue) {
  return UpdateFolders(std::vector<UINT>{folder}, subfolders, keepManual, callback, userValue);
}

// ---- folders to update after files changed

bool CRKRelationManager::FindFoldersToUpdate(const std::vector<UINT>& files, std::vector<UINT>& folders) {
  // Works backwards from changed files to folders whose version links may need a new detection;
  // buddy definitions are ignored. On failure the result is empty, because the list is filled only
  // after the whole step has run.
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::FindFoldersToUpdate", __LINE__,
                                  kRelationFindSource);
  folders.clear();
  CBitVector result;
  const bool ran = rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    const std::shared_ptr<const SRelationDefList> defs = Defs();
    CBitVector done;
    std::vector<UINT> allFolders;
    for (UINT file : files) {
      CRKCatFile5 record;
      if (m_engine->Catalog().LookupFile(file, record) != kRelationFindSuccess) continue;
      const UINT folder = record.Properties().FolderId;
      // Each folder is worked out once, from the first of its files that can be looked up; later
      // files of the same folder are passed over.
      if (done.Test(folder)) continue;
      CString folderPath;
      RelationFindFolderPath(*m_engine, folder, folderPath);
      for (const SRelationDef& def : *defs) {
        if (!(def.Flags & SRelationDef::eFlagEnabled) || def.Type != eRelationVersion) continue;
        if (VXRegExp::MatchPattern(def.MasterPattern.GetString(), record.Properties().Name.GetString(), false) ==
            VXRegExp::ReMatch) {
          result.Set(folder);
          done.Set(folder);
        } else if (def.SearchScope & SRelationDef::eScopeOwnFolder) {
          done.Set(folder);
          result.Set(folder);
          // Called inward, because the changed file may be a version whose master lies in a
          // neighbouring folder, and the search has to go back to it.
          IncludeFolder(folder, false, def, result, 0);
        } else if (def.SearchScope & SRelationDef::eScopeFolders) {
          done.Set(folder);
          for (const SRelationFolder& entry : def.Folders) {
            if (entry.FolderOid != 0) {
              CBitVector within;
              IncludeFolder(entry.FolderOid, false, def, within, 0);
              // The entry's folder is compared separately, because IncludeFolder is only relied on
              // for the folders around it.
              if (entry.FolderOid == folder || within.Test(folder)) result.Set(folder);
            } else if (!entry.Path.IsEmpty() && !folderPath.IsEmpty()) {
              // The list of all folders is loaded when the first path entry needs it and then kept
              // for the remaining files.
              if (allFolders.empty()) m_engine->GetFolders(allFolders);
              // A path with variables resolves differently for each reference folder, so the
              // catalogue's folders are tried in turn until one of them leads to this file's
              // folder.
              for (UINT other : allFolders) {
                CString otherPath;
                if (!RelationFindFolderPath(*m_engine, other, otherPath)) continue;
                std::map<CString, CString> variables;
                VXStringHelper::TokenizeFileName(otherPath, variables, true);
                CString resolved = RelationFindResolvePath(entry.Path, variables);
                // The comparison covers the whole string, so the resolved path needs its closing
                // backslash to equal a folder path that ends with one; only upper and lower case
                // may differ.
                VXFileSystem::AppendBackslash(resolved);
                if (resolved.CompareNoCase(folderPath) == 0) {
                  result.Set(folder);
                  break;
                }
              }
            }
          }
        }
      }
      done.Set(folder);
    }
    return true;
  });
  if (!ran) return false;
  result.Convert(folders);
  return true;
}
