// The relation cache: loads a file's stack and version state through the
// relation manager on a miss (a page's misses in one read), and forgets it
// when the file's links change.
#include "webservices/caches/RKWSRelationCache.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "webservices/service/OrvidaWebServices.h"

namespace {

// The record of what the relation manager tells of one file.
std::shared_ptr<SRKWSRelationData> RelationCacheDataOf(const CRKRelationManager::SFileStates& states) {
  auto data = std::make_shared<SRKWSRelationData>();
  data->StackStatus = static_cast<DWORD>(states.StackFlags);
  data->StackId = states.Stack;
  data->StackColor = static_cast<DWORD>(states.StackColor);
  data->VersionStatus = states.VersionStatus;
  // Only a master heads a version stack that can be expanded.
  const UINT masterBits = CRKRelationManager::eStatusMaster | CRKRelationManager::eStatusManualMaster;
  if ((states.VersionStatus & masterBits) != 0 && states.VersionStack != 0) {
    data->VersionStackId = states.VersionStack;
    if (states.VersionStackExpanded) data->Flags |= SRKWSRelationData::eFlagVersionStackExpanded;
  }
  return data;
}

}  // namespace

CRKWSRelationCache::CRKWSRelationCache(COrvidaWebServices* owner)
    : CRKWSIdCache(owner, u"CRKWSRelationCache", u"relations", 32) {}

CRKWSRelationCache::~CRKWSRelationCache() = default;

void CRKWSRelationCache::OnEngineEvent(const VXEvent& event) {
  if (event.Major() != CRKEngine5::kEventGroup || event.Minor() != CRKRelationManager::eEventLinksChanged) return;
  if (event.Data1() == 0)
    Clear();
  else
    Forget(event.Data1());
}

std::shared_ptr<const CRKWSRelationCache::SData> CRKWSRelationCache::GetData(UINT file) {
  return GetRecord(file, [this](UINT id) { return LoadRelationData(id); });
}

void CRKWSRelationCache::GetData(const std::vector<UINT>& files,
                                 std::vector<std::shared_ptr<const SData>>& records) {
  GetPageRecords(files, records, [this](const std::vector<UINT>& missed) { LoadPageRelationData(missed); });
}

void CRKWSRelationCache::LoadPageRelationData(const std::vector<UINT>& files) {
  // The page's states in one statement; when it fails each file reads its own.
  std::vector<CRKRelationManager::SFileStates> states;
  if (!Owner->Engine()->RelationManager().GetPageStates(files, states) || states.size() != files.size()) {
    for (UINT file : files) LoadRelationData(file);
    return;
  }
  for (size_t i = 0; i < files.size(); ++i) Publish(files[i], RelationCacheDataOf(states[i]));
}

bool CRKWSRelationCache::LoadRelationData(UINT file) {
  CTZLogfileMethodTracker tracker(Owner->LogFile(), 50, u"CRKWSRelationCache::LoadRelationData", __LINE__,
                                  RK_SOURCE_FILE);
  CRKRelationManager& relations = Owner->Engine()->RelationManager();
  CRKRelationManager::SFileStates states;
  relations.StackGetFileStatus(file, states.StackFlags, states.Stack, states.StackColor);
  relations.GetFileStatus(file, states.VersionStatus);
  const UINT masterBits = CRKRelationManager::eStatusMaster | CRKRelationManager::eStatusManualMaster;
  if ((states.VersionStatus & masterBits) != 0 &&
      relations.StackGetStack(file, eRelationVersion, states.VersionStack) && states.VersionStack != 0)
    states.VersionStackExpanded = relations.StackIsExpanded(states.VersionStack, eRelationVersion);
  Publish(file, RelationCacheDataOf(states));
  return true;
}
