#pragma once
// Internal: what the HTTP client and the SMTP kit set on every libcurl handle.
#include <curl/curl.h>

#include "win32/WinTypes.h"

namespace plat::detail {
// libcurl's global state, set up once for the process.
void EnsureCurl();
// Peer and host verification (the test authorities when set), no signals.
void ApplyTlsTrust(CURL* curl);
// The Win32 error that stands for a libcurl result.
DWORD WinHttpErrorFromCurl(CURLcode code);
}  // namespace plat::detail
