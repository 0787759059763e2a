// Random GUIDs and their registry text form.
#include "win32/Guid.h"

#include <cstdio>

#include "win32/MessageDigest.h"
#include "win32/WinError.h"

HRESULT CoCreateGuid(GUID* pguid) {
  if (!pguid) return E_INVALIDARG;
  unsigned char bytes[16];
  if (const DWORD error = plat::FillRandomBytes(bytes, sizeof bytes)) return HRESULT_FROM_WIN32(error);
  GUID g;
  std::memcpy(&g, bytes, sizeof g);
  g.Data3 = static_cast<WORD>((g.Data3 & 0x0FFF) | 0x4000);          // version 4: random
  g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);        // variant 10xx: RFC 4122
  *pguid = g;
  return S_OK;
}

int StringFromGUID2(REFGUID guid, LPWSTR lpsz, int cchMax) {
  if (!lpsz || cchMax < 39) return 0;
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid.Data1),
                unsigned(guid.Data2), unsigned(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  for (int i = 0; i < 39; ++i) lpsz[i] = static_cast<char16_t>(text[i]);  // text[38] is the terminator
  return 39;
}
