// The folder cache: loads a folder's colours through the engine on a miss.
#include "webservices/caches/RKWSFolderCache.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "webservices/service/OrvidaWebServices.h"

CRKWSFolderCache::CRKWSFolderCache(COrvidaWebServices* owner)
    : CRKWSIdCache(owner, u"CRKWSFolderCache", u"folders", 28) {}

CRKWSFolderCache::~CRKWSFolderCache() = default;

std::shared_ptr<const CRKWSFolderCache::SData> CRKWSFolderCache::GetData(UINT folder) {
  // The lambda is the loader for a folder without a record; it hands its result over through
  // Publish, not through its return value.
  return GetRecord(folder, [this](UINT id) { return LoadFolderData(id); });
}

bool CRKWSFolderCache::LoadFolderData(UINT folder) {
  CTZLogfileMethodTracker tracker(Owner->LogFile(), 50, u"CRKWSFolderCache::LoadFolderData", __LINE__, RK_SOURCE_FILE);
  // The record is filled completely before Publish shares it, since readers get it as const from
  // other threads.
  auto data = std::make_shared<SData>();
  UINT mode = 0;
  Owner->Engine()->GetFolderColorCodeSettings(folder, mode, data->Color);
  data->ColorCode = mode;
  Publish(folder, std::move(data));
  // True even for an unknown folder, as the engine's answer is not examined.
  return true;
}
