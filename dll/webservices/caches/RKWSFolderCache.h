#pragma once
// The folder cache of the web services: each folder's colour-code setting
// and colours, read from the engine on first use and kept until Stop
// (RKWSIdCache.h: the map, its lock and the statistics). The folder JSON
// builders read it on the HTTP worker threads.
//
// Error rule: nothing fails. The engine's answer is not checked: a folder
// the engine does not know gets the engine's defaults (colour code 0, text
// 0, background 0xFFFFFF). The owner's engine must exist while the cache
// is asked.
#include <memory>

#include "engine/catalog/RKEngineColors.h"
#include "webservices/RKWSExport.h"
#include "webservices/caches/RKWSIdCache.h"
#include "win32/WinTypes.h"

// The record of the folder and the category caches.
struct SRKWSColorCodeData {
  DWORD ColorCode = 0;
  CRKEngineColors::SColorData Color;
};

class RKWS_API CRKWSFolderCache : public CRKWSIdCache<SRKWSColorCodeData> {
 public:
  explicit CRKWSFolderCache(COrvidaWebServices* owner);
  ~CRKWSFolderCache() override;

  std::shared_ptr<const SData> GetData(UINT folder);

 protected:
  bool LoadFolderData(UINT folder);
};
