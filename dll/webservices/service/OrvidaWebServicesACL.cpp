// The service object's access lists: ProcessUserACL gathers the entries of a
// user's groups, ProcessACL turns entries into an access set, ApplyACL narrows
// an id list by one of the set's parts. The rest of the object is in
// OrvidaWebServices.cpp.
//
// ProcessACL runs four phases, one per entry type: folders, categories,
// collections, timeline. Each phase starts from every object of its kind;
// its entries, in list order, take out what an exclude matches and put back
// what an include matches (with the ancestors, so that a client can navigate
// to it); the files set is narrowed along the way. It reads the engine only through
// the engine's own locked operations and changes only the set it is given.
#include <algorithm>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXRegExp.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/history/RKTimeline.h"
#include "webservices/service/OrvidaWebServices.h"

namespace {

using WebServicesACLEntries = std::vector<CRKWSACL::SACL>;
using WebServicesACLType = CRKWSACL::SACL::EType;

constexpr DWORD kWebServicesACLEngineOk = 10001;
constexpr int kWebServicesACLDiagLevel = 50;
constexpr const char16_t* kWebServicesACLSeparator = u"|";
constexpr const char16_t* kWebServicesACLAll = u".*";

// The entries of one type in list order; a repeat of an earlier entry
// (same type, operation and value) counts once.
WebServicesACLEntries WebServicesACLPhaseEntries(const WebServicesACLEntries& acl, WebServicesACLType type) {
  WebServicesACLEntries entries;
  for (const CRKWSACL::SACL& entry : acl) {
    if (entry.Type != type) continue;
    const bool repeat = std::any_of(entries.begin(), entries.end(), [&](const CRKWSACL::SACL& earlier) {
      return earlier.Op == entry.Op && earlier.Value == entry.Value;
    });
    if (!repeat) entries.push_back(entry);
  }
  return entries;
}

CBitVector WebServicesACLIds(const std::vector<int>& ids) {
  CBitVector set;
  for (int id : ids)
    if (id >= 0) set.Set(static_cast<UINT>(id));
  return set;
}

// One phase's objects: every object of its kind at first; each entry in
// turn puts back what it includes and takes out what it excludes, so that a
// later entry wins over an earlier one, as it does for the files.
struct WebServicesACLPhase {
  explicit WebServicesACLPhase(const CBitVector& every) : all(every), allowed(every) {}

  void Include(UINT id) {
    allowed.Set(id);
    excluded.Clear(id);
  }
  void Exclude(UINT id) {
    allowed.Clear(id);
    excluded.Set(id);
  }
  // Nothing when no entry of the kind was met.
  CBitVector Result() const { return met ? allowed : CBitVector(); }

  const CBitVector all;
  CBitVector allowed;
  CBitVector excluded;  // taken out and not put back
  bool met = false;
};

// One run of ProcessACL over the engine's open database.
class WebServicesACLRun {
 public:
  WebServicesACLRun(CRKEngine5& engine, CTZLLogfile* log, bool diagnose, bool parents, CRKWSACL::SACLSet& set)
      : m_engine(engine), m_log(log), m_diagnose(diagnose), m_parents(parents), m_set(set) {
    m_engine.GetFiles(m_allFiles);
    if (m_diagnose) m_lines.push_back(u"Processing user ACLs");
  }

  void Run(const WebServicesACLEntries& acl) {
    Folders(WebServicesACLPhaseEntries(acl, CRKWSACL::SACL::ACLFolder));
    Categories(WebServicesACLPhaseEntries(acl, CRKWSACL::SACL::ACLCategory));
    Collections(WebServicesACLPhaseEntries(acl, CRKWSACL::SACL::ACLCollection));
    Timeline(WebServicesACLPhaseEntries(acl, CRKWSACL::SACL::ACLTimeline));
  }

  // Every line at once, so that the trace of one log-in stays together.
  void WriteLines() const {
    if (!m_diagnose || !m_log) return;
    for (const CString& line : m_lines)
      m_log->AddInformal((u"ACL-DIAG " + line).GetString(), 2, __LINE__, RK_SOURCE_FILE);
  }

 private:
  bool FilesInForce() const { return (m_set.Flags & CRKWSACL::SACLSet::eFiles) != 0; }

  template <typename... Args>
  void Line(const char16_t* format, const Args&... args) {
    if (!m_diagnose) return;
    CString line;
    line.Format(format, args...);
    m_lines.push_back(line);
  }
  template <typename... Args>
  void Warn(const char16_t* format, const Args&... args) {
    CString text;
    text.Format(format, args...);
    if (m_log) m_log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
    if (m_diagnose) m_lines.push_back(text);
  }

  // Whether the engine's search of a folder or category entry ran: a bad
  // pattern gives the warning instead of the line of its matches.
  bool Searched(const CRKWSACL::SACL& entry, const char16_t* kind, DWORD found, const std::vector<UINT>& matches) {
    if (found != kWebServicesACLEngineOk) {
      Warn(u"Error processing %s ACL expression '%s' : %lu", kind, entry.Value, found);
      return false;
    }
    Line(u"Processing %s ACL '%s' : [t:%d] %lu matches.", kind, entry.Value, static_cast<int>(entry.Type),
         static_cast<DWORD>(matches.size()));
    return true;
  }

  // The entry's pattern for a collection or timeline entry, compiled without
  // regard to case; a bad one gives the warning instead of the entry's line.
  bool Compiled(const CRKWSACL::SACL& entry, const char16_t* kind, VXRegExp& pattern) {
    if (pattern.SetPattern(entry.Value.GetString(), false) != VXRegExp::RePatternSet || !pattern.PatternValid()) {
      Warn(u"Error processing %s ACL expression '%s' : invalid.", kind, entry.Value);
      return false;
    }
    Line(u"Processing %s ACL [t:%d] '%s'", kind, static_cast<int>(entry.Type), entry.Value);
    return true;
  }

  // ---- folders
  void Folders(const WebServicesACLEntries& entries) {
    std::vector<UINT> all;
    m_engine.GetFolders(all);
    WebServicesACLPhase phase{CBitVector(all)};
    for (const CRKWSACL::SACL& entry : entries) FolderEntry(entry, phase);
    m_set.Folders = phase.Result();
    if (!m_set.Folders.IsEmpty()) FolderFiles();
  }
  void FolderEntry(const CRKWSACL::SACL& entry, WebServicesACLPhase& phase) {
    phase.met = true;
    m_set.Flags |= CRKWSACL::SACLSet::eFolders;
    std::vector<UINT> matches;
    if (!Searched(entry, u"folder", m_engine.FindFoldersRegEx(entry.Value.GetString(), matches, 0, false), matches))
      return;
    for (UINT folder : matches) {
      if (entry.Op != CRKWSACL::SACL::OpInclude) {
        phase.Exclude(folder);
        continue;
      }
      phase.Include(folder);
      if (m_parents) AddFolderAncestors(folder, phase, phase.all.Count());
    }
  }
  void AddFolderAncestors(UINT folder, WebServicesACLPhase& phase, UINT limit) {
    CRKFolder5 record;
    if (m_engine.GetFolder(folder, &record) != kWebServicesACLEngineOk) return;
    Line(u"     [%lu] '%s'", folder, CString(record.URI().WindowsPath().c_str()));
    // A parent chain longer than the catalogue has folders goes round.
    for (UINT steps = 0; record.ParentFolder() != 0 && steps < limit; ++steps) {
      const UINT parent = record.ParentFolder();
      if (m_engine.GetFolder(parent, &record) != kWebServicesACLEngineOk) break;
      phase.Include(parent);
    }
  }
  void FolderFiles() {
    CBitVector own;
    for (UINT folder = m_set.Folders.NextSet(0); folder != CBitVector::npos;
         folder = m_set.Folders.NextSet(folder + 1)) {
      if (m_engine.GetFolderFiles(folder, own, false) == kWebServicesACLEngineOk) m_set.Files |= own;
      m_set.Flags |= CRKWSACL::SACLSet::eFiles;
    }
    Line(u"Folder ACL: %lu of %lu files remaining.", m_set.Files.Count(), m_allFiles.Count());
  }

  // ---- categories
  void Categories(const WebServicesACLEntries& entries) {
    CBitVector all;
    m_engine.GetGroups(all);
    WebServicesACLPhase phase{all};
    const CBitVector snapshot(m_set.Files);
    for (const CRKWSACL::SACL& entry : entries) {
      phase.met = true;
      m_set.Flags |= CRKWSACL::SACLSet::eCategories;
      if (entry.Value == kWebServicesACLAll)
        CategoryAll(entry, phase);
      else
        CategoryEntry(entry, phase, snapshot);
    }
    m_set.Categories = phase.Result();
    if (snapshot.IsEmpty())
      Line(u"Category ACL: %lu files remaining.", m_set.Files.Count());
    else
      Line(u"Category ACL: %lu of %lu files remaining.", m_set.Files.Count(), snapshot.Count());
    if (!m_set.Categories.IsEmpty()) m_set.Flags |= CRKWSACL::SACLSet::eFiles;
  }
  // Every category, without a search: an include allows every file, an exclude none.
  void CategoryAll(const CRKWSACL::SACL& entry, WebServicesACLPhase& phase) {
    const bool include = entry.Op == CRKWSACL::SACL::OpInclude;
    phase.allowed = include ? phase.all : CBitVector();
    phase.excluded = include ? CBitVector() : phase.all;
    m_set.Files = include ? m_allFiles : CBitVector();
    Line(u"Processing category ACL '%s' : [t:%d] %lu matches.", entry.Value, static_cast<int>(entry.Type),
         phase.all.Count());
  }
  void CategoryEntry(const CRKWSACL::SACL& entry, WebServicesACLPhase& phase, const CBitVector& snapshot) {
    std::vector<UINT> matches;
    if (!Searched(entry, u"category", m_engine.FindGroupsRegEx(entry.Value.GetString(), matches, 0, false), matches))
      return;
    const CBitVector matchedFiles = CategoryFiles(matches);
    if (entry.Op != CRKWSACL::SACL::OpInclude) {
      for (UINT category : matches) phase.Exclude(category);
      Line(u"    Excluding %lu files", matchedFiles.Count());
      rk::SubtractFiles(m_set.Files, matchedFiles);
      return;
    }
    for (UINT category : matches) phase.Include(category);
    m_set.Files |= matchedFiles;
    if (FilesInForce()) m_set.Files &= snapshot;
    CBitVector kept(matchedFiles);
    kept &= snapshot;
    Line(u"    Including %lu files, %lu not excluded otherwise.", matchedFiles.Count(), kept.Count());
    if (m_parents)
      for (UINT category : matches) AddCategoryAncestors(category, phase);
  }
  CBitVector CategoryFiles(const std::vector<UINT>& categories) {
    CBitVector files, own;
    for (UINT category : categories)
      if (m_engine.GetGroupFiles(category, own) == kWebServicesACLEngineOk) files |= own;
    return files;
  }
  void AddCategoryAncestors(UINT category, WebServicesACLPhase& phase) {
    CString name;
    m_engine.GetFullGroupName(category, name);
    Line(u"     [%lu] '%s'", category, name);
    CBitVector parents;
    if (m_engine.GetGroupParentsRecursive(category, parents) != kWebServicesACLEngineOk) return;
    for (UINT parent = parents.NextSet(0); parent != CBitVector::npos; parent = parents.NextSet(parent + 1))
      phase.Include(parent);
  }

  // ---- collections
  void Collections(const WebServicesACLEntries& entries) {
    CRKCollectionManager& manager = m_engine.CollectionManager();
    std::vector<int> ids;
    manager.GetCollections(ids);
    for (int id : ids) manager.CollectionRecalc(id);
    // A recalculation may add or drop computed collections.
    manager.GetCollections(ids);
    WebServicesACLPhase phase{WebServicesACLIds(ids)};
    const CBitVector snapshot(m_set.Files);
    for (const CRKWSACL::SACL& entry : entries) CollectionEntry(entry, ids, phase, snapshot);
    m_set.Collections = phase.Result();
    if (!m_set.Collections.IsEmpty()) m_set.Flags |= CRKWSACL::SACLSet::eFiles;
  }
  void CollectionEntry(const CRKWSACL::SACL& entry, const std::vector<int>& ids, WebServicesACLPhase& phase,
                       const CBitVector& snapshot) {
    phase.met = true;
    m_set.Flags |= CRKWSACL::SACLSet::eCollections;
    VXRegExp pattern;
    if (!Compiled(entry, u"collection", pattern)) return;
    CRKCollectionManager& manager = m_engine.CollectionManager();
    bool matched = false;
    for (int id : ids) {
      const CString name = manager.GetCollectionQualifiedName(id, kWebServicesACLSeparator);
      if (id < 0 || pattern.Match(name.GetString()) != VXRegExp::ReMatch) continue;
      matched = true;
      if (entry.Op == CRKWSACL::SACL::OpInclude)
        IncludeCollection(id, name, phase, snapshot);
      else
        ExcludeCollection(id, name, phase);
    }
    if (!matched) Line(u"No matching collection(s) found.");
  }
  void ExcludeCollection(int id, const CString& name, WebServicesACLPhase& phase) {
    phase.Exclude(static_cast<UINT>(id));
    Line(u"     Excl [%ld] '%s'", static_cast<LONG>(id), name);
    CBitVector files;
    if (!m_engine.CollectionManager().GetCollectionOids(id, files)) return;
    Line(u"    Excluding %lu files", files.Count());
    rk::SubtractFiles(m_set.Files, files);
  }
  void IncludeCollection(int id, const CString& name, WebServicesACLPhase& phase, const CBitVector& snapshot) {
    phase.Include(static_cast<UINT>(id));
    Line(u"     Incl [%ld] '%s'", static_cast<LONG>(id), name);
    CBitVector files;
    if (m_engine.CollectionManager().GetCollectionOids(id, files)) {
      m_set.Files |= files;
      if (FilesInForce()) m_set.Files &= snapshot;
      CBitVector kept(files);
      kept &= snapshot;
      Line(u"    Including %lu files, %lu not excluded otherwise.", files.Count(), kept.Count());
    }
    if (m_parents) AddCollectionAncestors(id, phase);
  }
  void AddCollectionAncestors(int id, WebServicesACLPhase& phase) {
    CRKCollectionManager& manager = m_engine.CollectionManager();
    // The tree changes only under the manager's lock.
    VXCriticalSectionLock lock(&manager.CriticalSection());
    const CRKCollection* collection = manager.GetCollection(id, true);
    for (const VXGroupBase* parent = collection ? collection->Parent() : nullptr; parent; parent = parent->Parent())
      if (parent->ID() >= 0) phase.Include(static_cast<UINT>(parent->ID()));
  }

  // ---- timeline
  void Timeline(const WebServicesACLEntries& entries) {
    CRKTimeline* timeline = m_engine.Timeline();
    std::vector<UINT> nodes;
    if (timeline) timeline->GetNodeChildren(0, nodes, true);
    WebServicesACLPhase phase{CBitVector(nodes)};
    for (const CRKWSACL::SACL& entry : entries) TimelineEntry(entry, nodes, phase);
    m_set.TimelineNodes = phase.Result();
    if (!m_set.TimelineNodes.IsEmpty() && timeline) TimelineFiles(*timeline, phase.excluded);
  }
  void TimelineEntry(const CRKWSACL::SACL& entry, const std::vector<UINT>& nodes, WebServicesACLPhase& phase) {
    phase.met = true;
    m_set.Flags |= CRKWSACL::SACLSet::eTimeline;
    VXRegExp pattern;
    CRKTimeline* timeline = m_engine.Timeline();
    if (!Compiled(entry, u"timeline", pattern) || !timeline) return;
    for (UINT node : nodes) {
      CString path;
      if (!TimelinePath(*timeline, node, path) || pattern.Match(path.GetString()) != VXRegExp::ReMatch) continue;
      Line(u"     [%lu] '%s'", node, path);
      if (entry.Op != CRKWSACL::SACL::OpInclude) {
        phase.Exclude(node);
        continue;
      }
      phase.Include(node);
      if (m_parents) AddTimelineAncestors(*timeline, node, phase);
    }
  }
  // The names of the node and of its ancestors up to the first without a
  // name, from the top down; false when the node is gone.
  static bool TimelinePath(CRKTimeline& timeline, UINT id, CString& path) {
    VXCriticalSectionLock lock(&timeline.Data().lock);
    const CRKTimelineNode* node = timeline.GetNode(static_cast<int>(id));
    if (!node) return false;
    std::vector<CString> names{node->GetName()};
    for (const VXGroupBase* up = node->Parent(); up; up = up->Parent()) {
      CString name = static_cast<const CRKTimelineNode*>(up)->GetName();
      if (name.IsEmpty()) break;
      names.push_back(name);
    }
    path.Empty();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      if (it != names.rbegin()) path += kWebServicesACLSeparator;
      path += *it;
    }
    return true;
  }
  // The ancestors below the root: the root's files are every file of the
  // timeline, so allowing it would undo the entry that names one day.
  static void AddTimelineAncestors(CRKTimeline& timeline, UINT id, WebServicesACLPhase& phase) {
    VXCriticalSectionLock lock(&timeline.Data().lock);
    const CRKTimelineNode* node = timeline.GetNode(static_cast<int>(id));
    for (const VXGroupBase* up = node ? node->Parent() : nullptr; up && up->Parent(); up = up->Parent())
      if (up->ID() > 0) phase.Include(static_cast<UINT>(up->ID()));
  }
  void TimelineFiles(CRKTimeline& timeline, const CBitVector& excluded) {
    const CBitVector before(m_set.Files);
    CBitVector own;
    const CBitVector& nodes = m_set.TimelineNodes;
    for (UINT node = nodes.NextSet(0); node != CBitVector::npos; node = nodes.NextSet(node + 1))
      if (timeline.GetNodeFiles(static_cast<int>(node), own)) m_set.Files |= own;
    for (UINT node = excluded.NextSet(0); node != CBitVector::npos; node = excluded.NextSet(node + 1))
      if (timeline.GetNodeFiles(static_cast<int>(node), own)) rk::SubtractFiles(m_set.Files, own);
    UINT reference = m_allFiles.Count();
    if (FilesInForce()) {
      m_set.Files &= before;
      reference = before.Count();
    }
    m_set.Flags |= CRKWSACL::SACLSet::eFiles;
    Line(u"Timeline ACL: %lu of %lu files remaining.", m_set.Files.Count(), reference);
  }

  CRKEngine5& m_engine;
  CTZLLogfile* m_log;
  bool m_diagnose;
  bool m_parents;
  CRKWSACL::SACLSet& m_set;
  CBitVector m_allFiles;
  std::vector<CString> m_lines;
};

}  // namespace

void COrvidaWebServices::ProcessUserACL(const SSettings::SUser& user, CRKWSACL::SACLSet& set) {
  set.Clear();
  if (user.GroupNames.empty()) return;
  std::vector<CRKWSACL::SACL> acl;
  for (const CString& name : user.GroupNames)
    for (const SSettings::SGroup& group : m_settings.Groups)
      if (group.Name == name) acl.insert(acl.end(), group.ACL.begin(), group.ACL.end());
  ProcessACL(acl, set, 0);
}

void COrvidaWebServices::ProcessACL(const std::vector<CRKWSACL::SACL>& acl, CRKWSACL::SACLSet& set, ULONG options) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::ProcessACL", __LINE__, RK_SOURCE_FILE);
  set.Clear();
  // Entries that cannot be applied allow nothing: an empty set would allow
  // everything, and the session keeps it after the database is back.
  const auto denyAll = [&set] {
    set.Clear();
    set.Flags = CRKWSACL::SACLSet::eFolders | CRKWSACL::SACLSet::eCategories | CRKWSACL::SACLSet::eCollections |
                CRKWSACL::SACLSet::eTimeline | CRKWSACL::SACLSet::eFiles;
  };
  if (!m_engine || !m_engine->IsOpen()) {
    if (!acl.empty()) denyAll();
    return;
  }
  WebServicesACLRun run(*m_engine, m_log, LogAt(kWebServicesACLDiagLevel), (options & eACLNoParents) == 0, set);
  const bool built = rk::GuardedStep(m_log, __LINE__, [&] {
    run.Run(acl);
    return true;
  });
  // A set left half-built could allow what a later phase would have taken away.
  if (!built) denyAll();
  run.WriteLines();
}

void COrvidaWebServices::ApplyACL(std::vector<UINT>& ids, const CBitVector& allowed) const {
  // Test answers false beyond the set's size, which drops those ids.
  std::erase_if(ids, [&](UINT id) { return !allowed.Test(id); });
}
