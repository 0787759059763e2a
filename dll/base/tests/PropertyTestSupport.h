#pragma once
// Helpers of the property tests: byte vectors of the stream encoding, built
// value by value, and templates made in one line.
#include <cstring>
#include <memory>
#include <string>

#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "StreamTestSupport.h"

namespace proptest {

using streamtest::Bytes;

// Little-endian values appended in the stream encoding.
struct ByteWriter {
  Bytes bytes;
  template <typename T>
  ByteWriter& Put(T v) {
    BYTE b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    bytes.insert(bytes.end(), b, b + sizeof(T));
    return *this;
  }
  ByteWriter& U8(BYTE v) { return Put(v); }
  ByteWriter& U16(WORD v) { return Put(v); }
  ByteWriter& U32(DWORD v) { return Put(v); }
  ByteWriter& I32(INT v) { return Put(v); }
  ByteWriter& I64(LONGLONG v) { return Put(v); }
  ByteWriter& F64(double v) { return Put(v); }
  ByteWriter& Raw(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
  ByteWriter& Zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  ByteWriter& Wide(const std::u16string& s) {
    U32(0xFFFFFFFF).U32(static_cast<DWORD>(s.size()));
    for (char16_t c : s) U16(c);
    return *this;
  }
  ByteWriter& Append(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
};

inline std::shared_ptr<VXPropertySchema> Schema(VXPropertySchema::EType type, int id = 1, DWORD flags = 0,
                                                DWORD options = 0, const char16_t* name = u"test.value") {
  return std::make_shared<VXPropertySchema>(id, name, type, flags, options, u"", u"");
}

// The bytes written by the insertion operator of the value.
template <typename T>
Bytes Written(const T& value) {
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  f << value;
  return streamtest::Contents(f);
}

// The value read back from the bytes; throws what the stream throws.
template <typename T>
void ReadFrom(const Bytes& bytes, T& value) {
  CRKMemFile f;
  streamtest::Fill(f, bytes);
  f >> value;
}

}  // namespace proptest
