// The answers of the cache base; each cache overrides what it keeps.
#include "webservices/caches/RKWSCacheBase.h"

CRKWSCacheBase::~CRKWSCacheBase() = default;

bool CRKWSCacheBase::Start() { return true; }

bool CRKWSCacheBase::Stop() { return true; }

void CRKWSCacheBase::OnEngineEvent(const VXEvent&) {}

void CRKWSCacheBase::AddStatistics(std::shared_ptr<VXJSONNode>) {}
