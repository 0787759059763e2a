// The category cache: loads a category's colours through the engine on a miss.
#include "webservices/caches/RKWSCategoryCache.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "webservices/service/OrvidaWebServices.h"

CRKWSCategoryCache::CRKWSCategoryCache(COrvidaWebServices* owner)
    : CRKWSIdCache(owner, u"CRKWSCategoryCache", u"categories", 28) {}

CRKWSCategoryCache::~CRKWSCategoryCache() = default;

std::shared_ptr<const CRKWSCategoryCache::SData> CRKWSCategoryCache::GetData(UINT category) {
  return GetRecord(category, [this](UINT id) { return LoadGroupData(id); });
}

bool CRKWSCategoryCache::LoadGroupData(UINT category) {
  CTZLogfileMethodTracker tracker(Owner->LogFile(), 50, u"CRKWSCategoryCache::LoadGroupData", __LINE__, RK_SOURCE_FILE);
  auto data = std::make_shared<SData>();
  UINT mode = 0;
  // The colours the category shows itself, not those it gives its files.
  Owner->Engine()->GetGroupColorCodeSettings(category, mode, data->Color, false);
  data->ColorCode = mode;
  Publish(category, std::move(data));
  return true;
}
