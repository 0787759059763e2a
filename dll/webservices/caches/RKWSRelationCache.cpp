// The relation cache: loads a file's stack and version state through the
// relation manager on a miss, and forgets it when the file's links change.
#include "webservices/caches/RKWSRelationCache.h"

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "webservices/service/OrvidaWebServices.h"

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
  // One question for the page first: a file in no link and no stack reads
  // all 0 without the several statements of its own.
  CBitVector related;
  const bool asked = Owner->Engine()->RelationManager().GetRelatedFiles(files, related);
  for (UINT file : files) {
    if (!asked || related.Test(file))
      LoadRelationData(file);
    else
      Publish(file, std::make_shared<SData>());
  }
}

bool CRKWSRelationCache::LoadRelationData(UINT file) {
  CTZLogfileMethodTracker tracker(Owner->LogFile(), 50, u"CRKWSRelationCache::LoadRelationData", __LINE__,
                                  RK_SOURCE_FILE);
  CRKRelationManager& relations = Owner->Engine()->RelationManager();
  auto data = std::make_shared<SData>();
  ULONG stackStatus = 0, stackColor = 0;
  UINT stack = 0, versionStatus = 0;
  relations.StackGetFileStatus(file, stackStatus, stack, stackColor);
  relations.GetFileStatus(file, versionStatus);
  data->StackStatus = static_cast<DWORD>(stackStatus);
  data->StackId = stack;
  data->StackColor = static_cast<DWORD>(stackColor);
  data->VersionStatus = versionStatus;
  // Only a master heads a version stack that can be expanded.
  const UINT masterBits = CRKRelationManager::eStatusMaster | CRKRelationManager::eStatusManualMaster;
  UINT versionStack = 0;
  if ((versionStatus & masterBits) != 0 && relations.StackGetStack(file, eRelationVersion, versionStack) &&
      versionStack != 0) {
    data->VersionStackId = versionStack;
    if (relations.StackIsExpanded(versionStack, eRelationVersion)) data->Flags |= SData::eFlagVersionStackExpanded;
  }
  Publish(file, std::move(data));
  return true;
}
