#pragma once
// The metadata store's loader: runs the store's load on its own thread
// after an asynchronous Open.
#include "base/VXDelegate.h"
#include "engine/RKEngineExport.h"

class VXMetabase;

class RKENGINE_API CMBLoader : public VXDelegate {
 public:
  explicit CMBLoader(VXMetabase* store);
  // The load; any exception is swallowed (the load logs its own).
  DWORD Invoke() override;

 private:
  VXMetabase* m_store;
};
