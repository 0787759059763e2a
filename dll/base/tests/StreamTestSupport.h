#pragma once
// Small helpers shared by the stream tests: the bytes a memory file holds,
// a memory file over given bytes, and checks of the library's error codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"

namespace streamtest {

using Bytes = std::vector<BYTE>;

// The written bytes exactly as they lie in the buffer.
inline Bytes Contents(const CRKMemFile& f) {
  const BYTE* p = f.GetBuffer();
  return Bytes(p, p + f.GetFileSize());
}

// An unscrambled memory file holding the bytes, positioned at the start.
inline void Fill(CRKMemFile& f, const Bytes& bytes) {
  f.Create(u"", false, 0, 0);
  if (!bytes.empty()) f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  f.Rewind();
}

inline std::string Hex(const Bytes& bytes) {
  std::string s;
  char b[4];
  for (BYTE v : bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    s += b;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// Runs f and answers the code (and system code) of the CRKException it threw; 0 when none.
template <typename F>
DWORD ThrownCode(F&& f, DWORD* systemCode = nullptr) {
  try {
    f();
  } catch (const CRKException& e) {
    if (systemCode) *systemCode = e.GetSystemCode();
    return e.GetCode();
  }
  return 0;
}

}  // namespace streamtest
