#pragma once
// The category cache of the web services: each category's colour-code
// setting and colours as the category shows them (not as its files take
// them), read from the engine on first use and kept until Stop
// (RKWSIdCache.h: the map, its lock and the statistics). The category JSON
// builders read it on the HTTP worker threads.
//
// Error rule: as the folder cache's; a category the engine does not know
// gets the engine's defaults.
#include <memory>

#include "webservices/RKWSExport.h"
#include "webservices/caches/RKWSFolderCache.h"
#include "webservices/caches/RKWSIdCache.h"
#include "win32/WinTypes.h"

class RKWS_API CRKWSCategoryCache : public CRKWSIdCache<SRKWSColorCodeData> {
 public:
  explicit CRKWSCategoryCache(COrvidaWebServices* owner);
  ~CRKWSCategoryCache() override;

  std::shared_ptr<const SData> GetData(UINT category);

 protected:
  bool LoadGroupData(UINT category);
};
