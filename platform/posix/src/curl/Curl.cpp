/*
 * Initialises libcurl once and puts one set of certificate checks on each easy handle passed in,
 * with a mutex-guarded authority file shared by the process.
 */
#include "posix/Curl.h"

#include <curl/curl.h>

#include <mutex>

namespace {
std::mutex g_curlTrustLock;
std::string g_curlAuthorities;
}  // namespace

namespace posix {

void EnsureCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void SetCurlAuthorities(const std::string& pemFile) {
  std::lock_guard<std::mutex> lock(g_curlTrustLock);
  g_curlAuthorities = pemFile;
}

std::string CurlAuthorities() {
  std::lock_guard<std::mutex> lock(g_curlTrustLock);
  return g_curlAuthorities;
}

void ApplyCurlTrust(void* easyHandle) {
  CURL* curl = static_cast<CURL*>(easyHandle);
  // Keeps libcurl from using signals for timeouts, which is unsafe with several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string authorities = CurlAuthorities();
  if (!authorities.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, authorities.c_str());
    // Drops the default certificate directory too, leaving the file as the source of authorities.
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
}

}  // namespace posix
