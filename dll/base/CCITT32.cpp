#include "base/CCITT32.h"

#include <zlib.h>

// zlib's crc32 is this very CRC (complemented on entry and exit), and its
// table-driven, word-at-a-time loop is faster than a byte loop of our own.
DWORD CCCITT32::CalcBlockCRC(const void* data, DWORD crc, DWORD length) {
  // zlib answers its initial value for a null buffer; an empty block leaves the running value as it is.
  if (length == 0 || data == nullptr) return crc;
  return static_cast<DWORD>(::crc32(crc, static_cast<const Bytef*>(data), length));
}

DWORD CCCITT32::CalcByteCRC(BYTE value, DWORD crc) {
  return static_cast<DWORD>(::crc32(crc, &value, 1));
}
