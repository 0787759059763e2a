#pragma once
// SHA-1 message digest (FIPS 180-4): Reset, Update, Final, then the digest as
// text in one of the forms of EHasFormat.
#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKLIB_API VXSHA1 {
 public:
  // The text forms of a digest. Any other value is not a form: its text is empty.
  enum EHasFormat : int {
    HexSpaced = 0,      // "%02X" per byte, single spaces between; 59 characters
    DecimalSpaced = 1,  // "%u" per byte, single spaces between
    HexPlain = 2,       // "%02X" per byte; 40 characters
  };

  VXSHA1();
  virtual ~VXSHA1();
  VXSHA1(const VXSHA1&) = delete;
  VXSHA1& operator=(const VXSHA1&) = delete;

  void Reset();
  void Update(const BYTE* pData, UINT nLength);
  void Final();
  // The finished digest as text; empty for a value that is not a format.
  CString GetHash(EHasFormat eFormat) const;

  // Reset, the text's UTF-16LE code units, Final, GetHash.
  CString GetSHA1(const CString& strText, EHasFormat eFormat);
  // Reset, the bytes, Final, GetHash; any exception on the way gives an empty text.
  CString GetSHA1(const BYTE* pData, UINT nLength, EHasFormat eFormat);

  // The digest of a whole file (a Windows path), read from its start in binary
  // mode; false when it cannot be opened or read. On success GetHash gives the text.
  bool HashFile(LPCWSTR pszPath);

 private:
  class CState;
  CState* m_pState;
};
