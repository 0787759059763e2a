#pragma once
// SHA-256 message digest (FIPS 180-4) of texts, as lower-case hexadecimal
// digits. Each call starts afresh, so one object serves any number of texts.
#include <string>

#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/MessageDigest.h"
#include "win32/WinTypes.h"

class RKLIB_API VXSHA256 {
 public:
  VXSHA256();
  ~VXSHA256();
  VXSHA256(const VXSHA256&) = delete;
  VXSHA256& operator=(const VXSHA256&) = delete;

  // The digest of the text's UTF-16LE code units: 64 lower-case hexadecimal digits.
  CString GetSHA256(const CString& strText);
  // The digest of the string's bytes: 64 lower-case hexadecimal digits.
  std::string GetSHA256(const std::string& strBytes);

 private:
  plat::MessageDigest m_context;
};
