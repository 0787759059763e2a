// The session record.
#include "webservices/sessions/RKWSSession.h"

CRKWSSession::SData::SData() : Created(COleDateTime::GetCurrentTime()), LastAccess(Created) {}

void CRKWSSession::SData::Clear() { *this = SData(); }

CRKWSSession::~CRKWSSession() = default;
