#pragma once
// What every libcurl easy handle of the platform needs, whichever protocol it
// speaks: the library's global set-up and the trust of TLS peers.
//
// Peers are always verified (certificate chain and host name). By default
// they are checked against the system's certificate store; a file of PEM
// certificates can be named whose authorities are trusted in its place. No
// setting here turns verification off.
//
// The header stays free of libcurl's own: a handle is passed as the pointer
// curl_easy_init returned.
#include <string>

namespace posix {

// libcurl's global state, set up once for the process; safe from any thread.
void EnsureCurl();

// The PEM file whose authorities are trusted in place of the system's store;
// an empty path (the default) returns to the store. Safe from any thread.
void SetCurlAuthorities(const std::string& pemFile);
std::string CurlAuthorities();

// Puts on an easy handle what every handle needs: no signals (handles run
// on worker threads), peer and host verification, the authorities above.
void ApplyCurlTrust(void* easyHandle);

}  // namespace posix
