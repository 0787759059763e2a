#include "win32/NetTls.h"

#include "posix/Curl.h"

namespace plat {

void SetCertificateAuthoritiesForTesting(const std::string& posixPemFile) { posix::SetCurlAuthorities(posixPemFile); }

std::string CertificateAuthoritiesForTesting() { return posix::CurlAuthorities(); }

}  // namespace plat
