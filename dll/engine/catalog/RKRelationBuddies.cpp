// Buddy files of a file found on disk by the enabled buddy definitions whose
// master pattern the file's name matches, with the file's XMP sidecar, and
// on request the buddies of those buddies.
#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXRegExp.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "plugincore/VXPIMetadataInfo.h"

namespace {

constexpr const char16_t* kRelationBuddiesSource = u"RKRelationManager";
constexpr DWORD kRelationBuddiesSuccess = 10001;
// Bits of a format's user word that send its XMP to a sidecar anyway.
constexpr DWORD kRelationBuddiesSidecarUser = 0x10 | 0x20;

// Appended unless an entry already there equals it (the one there decides how).
bool RelationBuddiesAppend(std::vector<SBuddy>& buddies, SBuddy buddy) {
  if (std::any_of(buddies.begin(), buddies.end(), [&](const SBuddy& held) { return held == buddy; })) return false;
  buddies.push_back(std::move(buddy));
  return true;
}

}  // namespace

bool SBuddy::operator==(const SBuddy& o) const {
  if (Oid != 0) return Oid == o.Oid;
  return CString(Location.AsString().c_str()).CompareNoCase(CString(o.Location.AsString().c_str())) == 0;
}

// ---- the listings of one operation

namespace {

// Paths compared as the file system's mapping compares names: case ignored.
struct RelationBuddiesNoCaseLess {
  bool operator()(const CString& a, const CString& b) const { return a.CompareNoCase(b) < 0; }
};

// Whether the path lies in the folder (in folder form) or below it.
bool RelationBuddiesUnder(const CString& path, const CString& folder) {
  return path.GetLength() >= folder.GetLength() && path.Left(folder.GetLength()).CompareNoCase(folder) == 0;
}

}  // namespace

struct CRKBuddyListings::SData {
  struct SListing {
    CString root;  // in folder form
    std::vector<VXFSFile> files;
  };
  using Key = std::tuple<CString, DWORD, int>;
  struct KeyLess {
    bool operator()(const Key& a, const Key& b) const {
      const int byName = std::get<0>(a).CompareNoCase(std::get<0>(b));
      if (byName != 0) return byName < 0;
      return std::make_pair(std::get<1>(a), std::get<2>(a)) < std::make_pair(std::get<1>(b), std::get<2>(b));
    }
  };
  std::map<Key, SListing, KeyLess> listings;
  std::set<CString, RelationBuddiesNoCaseLess> gone;

  const SListing& Get(const CString& folder, DWORD loadFlags, int depth) {
    CString root = folder;
    VXFileSystem::AppendBackslash(root);
    // Without subfolders the depth changes nothing: one listing serves all.
    if (!(loadFlags & VXFSFolder::LoadRecursive)) depth = 0;
    const Key key{root, loadFlags, depth};
    auto found = listings.find(key);
    if (found != listings.end()) return found->second;
    // Every file of the scope, as a load with the lookup's own expression
    // walks it; the expression is applied to the names afterwards.
    VXFSFolder snapshot;
    snapshot.Load(nullptr, root, loadFlags, {CString(u"*.*")}, false, depth, nullptr, nullptr);
    SListing listing;
    listing.root = root;
    snapshot.Files(listing.files, true, false);
    return listings.emplace(key, std::move(listing)).first->second;
  }
};

CRKBuddyListings::CRKBuddyListings() : m_data(std::make_unique<SData>()) {}
CRKBuddyListings::~CRKBuddyListings() = default;

void CRKBuddyListings::Removed(const CString& path) { m_data->gone.insert(path); }

void CRKBuddyListings::Added(const CString& path) {
  m_data->gone.erase(path);
  for (auto it = m_data->listings.begin(); it != m_data->listings.end();) {
    if (RelationBuddiesUnder(path, it->second.root))
      it = m_data->listings.erase(it);
    else
      ++it;
  }
}

std::vector<CString> CRKBuddyListings::Matching(const CString& folder, DWORD loadFlags, int depth,
                                                const CString& expression) {
  std::vector<CString> paths;
  VXRegExp re;
  // An expression that does not compile matches nothing, as in a load.
  if (re.SetPattern(expression.GetString(), false) != VXRegExp::RePatternSet) return paths;
  for (const VXFSFile& file : m_data->Get(folder, loadFlags, depth).files) {
    if (re.Match(file.Name().GetString()) != VXRegExp::ReMatch) continue;
    CString path = file.FullName();
    if (m_data->gone.count(path) == 0) paths.push_back(std::move(path));
  }
  return paths;
}

bool CRKBuddyListings::Exists(const CString& path) {
  if (m_data->gone.count(path) != 0) return false;
  const CString name = VXFileSystem::GetNameExtFromFileName(path);
  for (const VXFSFile& file : m_data->Get(VXFileSystem::GetPathFromFileName(path), 0, 0).files)
    if (file.Name().CompareNoCase(name) == 0) return true;
  return false;
}

// ---- the lookups

bool CRKRelationManager::GetBuddyFiles(UINT fileId, std::vector<SBuddy>& buddies, UINT flags) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::GetBuddyFiles", __LINE__,
                                  kRelationBuddiesSource);
  buddies.clear();
  return rk::GuardedStep(m_engine->Log(), __LINE__,
                         [&] { return InnerGetBuddyFiles(fileId, buddies, flags, nullptr); });
}

bool CRKRelationManager::GetBuddyFiles(UINT fileId, std::vector<SBuddy>& buddies, UINT flags,
                                       CRKBuddyListings& listings) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::GetBuddyFiles", __LINE__,
                                  kRelationBuddiesSource);
  buddies.clear();
  return rk::GuardedStep(m_engine->Log(), __LINE__,
                         [&] { return InnerGetBuddyFiles(fileId, buddies, flags, &listings); });
}

bool CRKRelationManager::InnerGetBuddyFiles(UINT fileId, std::vector<SBuddy>& buddies, UINT flags,
                                            CRKBuddyListings* listings) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::InnerGetBuddyFiles", __LINE__,
                                  kRelationBuddiesSource);
  if (std::any_of(buddies.begin(), buddies.end(), [&](const SBuddy& b) { return b.Master == fileId; })) return true;
  CRKCatFile5 record;
  CRKURI location;
  if (m_engine->Catalog().LookupFile(fileId, record) != kRelationBuddiesSuccess ||
      m_engine->Catalog().GetFileURI(fileId, location) != kRelationBuddiesSuccess)
    return false;
  const CString name = record.Properties().Name;
  std::vector<SBuddy> added;
  const std::shared_ptr<const SRelationDefList> defs = Defs();
  for (const SRelationDef& def : *defs) {
    if (!(def.Flags & SRelationDef::eFlagEnabled) || def.Type != eRelationBuddy) continue;
    if (VXRegExp::MatchPattern(def.MasterPattern.GetString(), name.GetString(), false) != VXRegExp::ReMatch) continue;
    const CString pattern = FillVersionPattern(name, def);
    CBitVector scope;
    std::vector<CString> paths;
    GetSearchScope(fileId, true, def, scope, &paths);
    const DWORD loadFlags = def.SearchScope & SRelationDef::eScopeSubfolders;
    for (const CString& path : paths) {
      std::vector<CString> found;
      if (listings) {
        found = listings->Matching(path, loadFlags, def.Depth, pattern);
      } else {
        VXFSFolder snapshot;
        snapshot.Load(nullptr, path, loadFlags, {pattern}, true, def.Depth, nullptr, nullptr);
        std::vector<VXFSFile> files;
        snapshot.Files(files, true, false);
        for (const VXFSFile& file : files) found.push_back(file.FullName());
      }
      for (const CString& full : found) {
        SBuddy buddy;
        buddy.Master = fileId;
        buddy.Location = CRKURI(full, false);
        buddy.Oid = m_engine->GetFile(full, 0);
        if (RelationBuddiesAppend(buddies, buddy)) added.push_back(buddy);
      }
    }
  }

  CString sidecar(location.WindowsPath().c_str());
  VXFileSystem::AppendExtension(sidecar, u".xmp");
  if (listings ? listings->Exists(sidecar) : VXFileSystem::FileExistsStatic(sidecar)) {
    bool report = true;
    if (flags & eBuddySidecarIfSeparate) {
      SVXPIMetadataInfo::SOptions options;
      m_engine->GetMDOptions(VXFileSystem::GetExtFromFileName(name), options);
      if (options.WriteXMP() && (options.User & kRelationBuddiesSidecarUser) == 0) report = false;
    }
    if (report) {
      SBuddy buddy;
      buddy.Master = fileId;
      buddy.Location = CRKURI(sidecar, false);
      buddy.Sidecar = true;
      RelationBuddiesAppend(buddies, buddy);
    }
  }

  if (flags & eBuddyRecursive)
    for (const SBuddy& buddy : added)
      if (buddy.Oid != 0 && !InnerGetBuddyFiles(buddy.Oid, buddies, flags, listings)) return false;
  return true;
}
