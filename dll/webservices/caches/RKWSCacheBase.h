#pragma once
// The base of the service's six web caches: the service starts them in its
// table order, stops them, hands them the engine's events when a cache asks
// for them (bit 0 of Flags, read once when the service is made) and asks
// each for its statistics. The base answers true to Start and Stop and does
// nothing with events or statistics.
//
// A cache is owned by its service, which outlives it; the service calls
// Start and Stop on its host's thread, the other two on any thread.
#include <memory>

#include "webservices/RKWSExport.h"
#include "win32/WinTypes.h"

class COrvidaWebServices;
class VXEvent;
class VXJSONNode;

class RKWS_API CRKWSCacheBase {
 public:
  enum : DWORD { eWantsEngineEvents = 1 };

  explicit CRKWSCacheBase(COrvidaWebServices* owner, DWORD flags = 0) : Flags(flags), Owner(owner) {}
  virtual ~CRKWSCacheBase();
  CRKWSCacheBase(const CRKWSCacheBase&) = delete;
  CRKWSCacheBase& operator=(const CRKWSCacheBase&) = delete;

  virtual bool Start();
  virtual bool Stop();
  virtual void OnEngineEvent(const VXEvent& event);
  virtual void AddStatistics(std::shared_ptr<VXJSONNode> parent);

  DWORD Flags;
  COrvidaWebServices* Owner;  // not owned
};
