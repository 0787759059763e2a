#pragma once
// SHA-256 message digest (FIPS 180-4) of texts, as lower-case hexadecimal
// digits. Each call starts afresh, so one object serves any number of texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace rklib::detail {

// The streaming state behind VXSHA256. The message length is counted in 64
// bits, so messages of 512 MiB and more end with the right length field.
// Exported for the library's tests only.
struct RKLIB_API SHA256Context {
  uint64_t totalLength;  // bytes already hashed in whole blocks
  size_t length;         // bytes pending in block
  BYTE block[128];       // the pending block; padding may take a second one
  uint32_t h[8];         // chaining values

  void Init();
  void Update(const BYTE* message, size_t len);
  void Final(BYTE digest[32]);
};

}  // namespace rklib::detail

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
  rklib::detail::SHA256Context* m_pContext;
};
