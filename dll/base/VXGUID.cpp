#include "base/VXGUID.h"

#include <string_view>

bool VXGUID::GenerateGUID(GUID& guid) { return SUCCEEDED(CoCreateGuid(&guid)); }

bool VXGUID::GenerateGUID(CString& text, bool bLowerCase, bool bKeepBraces) {
  GUID guid;
  if (!GenerateGUID(guid)) return false;
  text = GUIDToString(guid, bLowerCase, bKeepBraces);
  return true;
}

CString VXGUID::GUIDToString(const GUID& guid, bool bLowerCase, bool bKeepBraces) {
  WCHAR buffer[64] = {};
  StringFromGUID2(guid, buffer, 64);
  // The text is ASCII: hexadecimal digits, hyphens and its two braces.
  if (bLowerCase)
    for (WCHAR& c : buffer)
      if (c >= u'A' && c <= u'F') c = static_cast<WCHAR>(c + (u'a' - u'A'));
  const std::u16string_view text(buffer, 38);
  return CString(bKeepBraces ? text : text.substr(1, 36));
}
