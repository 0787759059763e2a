#pragma once
// The standard reflected CRC-32 (polynomial 0xEDB88320, as zlib, IEEE 802.3
// and ISO-HDLC use it) for the running checksum of streams and for file
// checksums. Starting from 0 gives the published CRC-32 of a block; passing
// one block's result as the next block's running value gives the CRC-32 of
// their concatenation.
#include "base/RKLibExport.h"
#include "win32/WinTypes.h"

class RKLIB_API CCCITT32 {
 public:
  static DWORD CalcBlockCRC(const void* data, DWORD crc, DWORD length);
  static DWORD CalcByteCRC(BYTE value, DWORD crc);
};
