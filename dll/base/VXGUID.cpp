#include "base/VXGUID.h"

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
  CString text(buffer);
  if (bLowerCase) text.MakeLower();
  if (!bKeepBraces) {
    text.Remove(u'{');
    text.Remove(u'}');
  }
  return text;
}
