#pragma once
// MD5 message digest (RFC 1321). One object computes one digest: feed it with
// Update and finish with Final; Final does not reset the object. The digest is
// computed by the platform's digest; the standard's building blocks below are
// exported for callers that want them and work on m_state alone.
#include "base/RKLibExport.h"
#include "win32/MessageDigest.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CFile;

class RKLIB_API VXMD5 {
 public:
  VXMD5();
  VXMD5(const VXMD5&) = default;
  VXMD5& operator=(const VXMD5&) = default;
  virtual ~VXMD5();

  void Update(const BYTE* pInput, UINT nInputLen);
  // Appends padding and length and writes the 16 digest bytes.
  void Final(BYTE digest[16]);
  // As above, the digest as 32 lower-case hexadecimal digits.
  CString Final();

  // The digest of the file from its current position to its end. A
  // CFileException thrown by a read passes to the caller.
  static CString GetMD5(CFile& file);
  // The digest of the text's UTF-16LE code units.
  static CString GetMD5(const CString& strText);
  static CString GetMD5(const BYTE* pBuf, UINT nLength);

  // The standard's building blocks. Transform adds one block to m_state.
  void Transform(const BYTE block[64]);
  static DWORD RotateLeft(DWORD x, int n);
  static void FF(DWORD& a, DWORD b, DWORD c, DWORD d, DWORD x, DWORD s, DWORD t);
  static void GG(DWORD& a, DWORD b, DWORD c, DWORD d, DWORD x, DWORD s, DWORD t);
  static void HH(DWORD& a, DWORD b, DWORD c, DWORD d, DWORD x, DWORD s, DWORD t);
  static void II(DWORD& a, DWORD b, DWORD c, DWORD d, DWORD x, DWORD s, DWORD t);
  // Little-endian bytes to words; nLength counts bytes (a multiple of 4).
  static void ByteToDWord(DWORD* pOutput, const BYTE* pInput, UINT nLength);
  // Words to little-endian bytes; nLength counts bytes (a multiple of 4).
  static void ULongToUInt8(BYTE* pOutput, const DWORD* pInput, UINT nLength);

 protected:
  ULONG m_state[4];  // chaining values A, B, C, D of the building blocks

 private:
  plat::MessageDigest m_digest;
};
