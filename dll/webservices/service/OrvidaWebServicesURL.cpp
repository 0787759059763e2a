// Texts made safe for URLs. The rest of the object is in
// OrvidaWebServices.cpp.
#include <vector>

#include "webservices/service/OrvidaWebServices.h"
#include "win32/WinError.h"
#include "win32/WinInet.h"

CString COrvidaWebServices::URLEncode(const CString& text) const {
  // Four characters per character hold most texts; one beyond ASCII takes up
  // to nine ("%E2%82%AC"), so a text the first buffer cannot hold is encoded
  // again into the size the call reports rather than handed back unencoded.
  std::vector<char16_t> buffer(static_cast<size_t>(text.GetLength()) * 4 + 1);
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD length = static_cast<DWORD>(buffer.size());
    if (InternetCanonicalizeUrlW(text.GetString(), buffer.data(), &length, ICU_NO_META | ICU_ENCODE_PERCENT))
      return CString(buffer.data(), static_cast<int>(length));
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    buffer.assign(length, u'\0');
  }
  return text;
}
