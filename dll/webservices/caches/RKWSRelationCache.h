#pragma once
// The relation cache of the web services: each file's stack and version
// state from the engine's relation manager, read on first use and kept
// until Stop or until the engine says the file's links changed
// (RKWSIdCache.h: the map, its lock and the statistics). The file JSON
// builders read it on the HTTP worker threads.
//
// Error rule: nothing fails. The relation manager's answers are not
// checked: a file in no stack and no version link reads all 0. The owner's
// engine must exist while the cache is asked.
#include <memory>
#include <vector>

#include "webservices/RKWSExport.h"
#include "webservices/caches/RKWSIdCache.h"
#include "win32/WinTypes.h"

// The record of the relation cache.
struct SRKWSRelationData {
  enum : DWORD { eFlagVersionStackExpanded = 1 };

  DWORD Flags = 0;
  DWORD StackStatus = 0;
  DWORD StackId = 0;
  DWORD StackColor = 0;
  DWORD VersionStatus = 0;
  DWORD VersionStackId = 0;
};

class RKWS_API CRKWSRelationCache : public CRKWSIdCache<SRKWSRelationData> {
 public:
  explicit CRKWSRelationCache(COrvidaWebServices* owner);
  ~CRKWSRelationCache() override;

  // The relation manager's links-changed event forgets its file's record
  // (every record when the event names no file); other events are ignored.
  // The cache does not ask the service for events.
  void OnEngineEvent(const VXEvent& event) override;

  std::shared_ptr<const SData> GetData(UINT file);
  // GetData for each file, in their order, with one look-up for all.
  void GetData(const std::vector<UINT>& files, std::vector<std::shared_ptr<const SData>>& records);

 protected:
  bool LoadRelationData(UINT file);
  // LoadRelationData for each file, all read in one statement.
  void LoadPageRelationData(const std::vector<UINT>& files);
};
