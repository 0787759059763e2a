// Buddy files of a file found on disk by the enabled buddy definitions whose
// master pattern the file's name matches, with the file's XMP sidecar, and
// on request the buddies of those buddies.
#include <algorithm>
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

bool CRKRelationManager::GetBuddyFiles(UINT fileId, std::vector<SBuddy>& buddies, UINT flags) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::GetBuddyFiles", __LINE__,
                                  kRelationBuddiesSource);
  buddies.clear();
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] { return InnerGetBuddyFiles(fileId, buddies, flags); });
}

bool CRKRelationManager::InnerGetBuddyFiles(UINT fileId, std::vector<SBuddy>& buddies, UINT flags) {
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
    for (const CString& path : paths) {
      VXFSFolder snapshot;
      snapshot.Load(nullptr, path, def.SearchScope & SRelationDef::eScopeSubfolders, {pattern}, true, def.Depth,
                    nullptr, nullptr);
      std::vector<VXFSFile> files;
      snapshot.Files(files, true, false);
      for (const VXFSFile& file : files) {
        SBuddy buddy;
        buddy.Master = fileId;
        buddy.Location = CRKURI(file.FullName(), false);
        buddy.Oid = m_engine->GetFile(file.FullName(), 0);
        if (RelationBuddiesAppend(buddies, buddy)) added.push_back(buddy);
      }
    }
  }

  CString sidecar(location.WindowsPath().c_str());
  VXFileSystem::AppendExtension(sidecar, u".xmp");
  if (VXFileSystem::FileExistsStatic(sidecar)) {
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
      if (buddy.Oid != 0 && !InnerGetBuddyFiles(buddy.Oid, buddies, flags)) return false;
  return true;
}
