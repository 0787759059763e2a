#pragma once
// Trust of TLS peers for the HTTP client and the SMTP kit. Peers are always
// verified (certificate chain and host name) against the system's
// certificate store. For tests only, a file of PEM certificates can be named
// whose authorities are trusted in its place; an empty path (the default)
// returns to the system's store. Nothing here turns verification off.
#include <string>

#include "win32/Export.h"

namespace plat {
WIN32P_API void SetCertificateAuthoritiesForTesting(const std::string& posixPemFile);
WIN32P_API std::string CertificateAuthoritiesForTesting();
}  // namespace plat
