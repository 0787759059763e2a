/*
 * Reads the text entries of a file's version resource and the file name of a loaded module. The
 * version block is loaded whole, its first translation entry is turned into a query prefix, and
 * each wanted key is looked up under it.
 */
#include <cstring>
#include <map>
#include <vector>

#include "win32/FileApi.h"
#include "win32/Version.h"
#include "win32util/Win32Util.h"
#include "win32util/Win32UtilInternal.h"

namespace Win32Util {

using internal::GrowingCall;

bool GetFileVersionTexts(const std::u16string& path, std::map<std::u16string, std::u16string>& texts) {
  texts.clear();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return false;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data())) return false;
  LPVOID value = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &len) || len < 4) return false;
  WORD lang[2];
  std::memcpy(lang, value, 4);
  static const char16_t kHex[] = u"0123456789abcdef";
  std::u16string prefix = u"\\StringFileInfo\\";
  // Takes four bits at a time from the top: 0x04E4 gives 04e4, with leading zeros kept.
  for (WORD w : {lang[0], lang[1]})
    for (int shift = 12; shift >= 0; shift -= 4) prefix += kHex[(w >> shift) & 0xF];
  prefix += u'\\';
  for (const char16_t* key : {u"CompanyName", u"FileDescription", u"InternalName", u"LegalCopyright",
                              u"OriginalFilename", u"ProductName", u"PrivateBuild", u"SpecialBuild"}) {
    const std::u16string sub = prefix + key;
    // value points into block, so the text is copied out while block is alive.
    if (VerQueryValueW(block.data(), sub.c_str(), &value, &len) && value && len)
      texts[key] = std::u16string(static_cast<const char16_t*>(value));
  }
  return true;
}

std::u16string GetModuleFileName(HMODULE module) {
  // A result of 0 passes through and becomes an empty string.
  return GrowingCall([module](DWORD n, char16_t* b) {
    const DWORD got = GetModuleFileNameW(module, b, n);
    return got == n ? n + 1 : got;  // a cut name fills the buffer
  });
}

}  // namespace Win32Util
