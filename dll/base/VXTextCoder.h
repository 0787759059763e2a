#pragma once
// Enciphers short texts (account passwords, confidential script settings) so
// that they are not stored readable: Blowfish, block by block, over the
// text's UTF-16LE code units padded with zeros to a multiple of 8 bytes
// (always keeping room for one zero code unit).
//
// The key is a process-wide setting. Its default is the library's built-in
// key; the environment variable ORVIDA_TEXTCODER_KEY (hexadecimal digits,
// 4 to 56 bytes), when set and valid, replaces it at first use; SetKey
// replaces either. Texts stored under one key cannot be decoded under another.
#include "base/RKLibExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXBlob;

class RKLIB_API VXTextCoder {
 public:
  VXTextCoder() = delete;

  // The blob becomes the enciphered text.
  static void CodeString(const CString& text, VXBlob* blob);
  // The enciphered bytes as "0xAB,0x01,...".
  static CString CodeString(const CString& text);
  // The deciphered text; empty for data whose length is 0 or not a multiple of 8.
  static CString DecodeString(const BYTE* data, UINT length);
  static CString DecodeString(const VXBlob* blob);

  // Sets the key for the whole process (thread-safe): 4 to 56 bytes, used as
  // given; false, and the key unchanged, for another length. A null key (or
  // length 0) returns to the default: the environment's key, else the built-in one.
  static bool SetKey(const BYTE* key, UINT length);
};
