// The stored form of web users' passwords (base/RKPasswordHash.h); Load is
// in RKWSConfigFile.cpp, Save in RKWSConfigSave.cpp.
#include "webservices/config/RKWSConfig.h"

#include "base/RKPasswordHash.h"

CRKWSConfig::~CRKWSConfig() = default;

// New texts take the count of kPasswordIterations, so raising the constant changes only texts made
// from then on; CheckPassword is given no count and needs none.
CString CRKWSConfig::HashPassword(const CString&, const CString& password) {
  return HashPasswordWithIterations(password, kPasswordIterations);
}

// HashPassword and HashPasswordForTesting both end here, so a text made for a test differs from a
// real one in nothing but its count.
CString CRKWSConfig::HashPasswordWithIterations(const CString& password, unsigned int iterations) {
  return RKHashPassword(password, iterations);
}

bool CRKWSConfig::CheckPassword(const CString& password, const CString& stored) {
  return RKCheckPasswordHash(password, stored);
}

bool CRKWSConfig::IsPasswordHash(const CString& stored) { return RKIsPasswordHash(stored); }

unsigned int CRKWSConfig::PasswordIterations(const CString& stored) { return RKPasswordHashIterations(stored); }

CString CRKWSConfig::UnmatchablePasswordHash(unsigned int iterations) { return RKUnmatchablePasswordHash(iterations); }
