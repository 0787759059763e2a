#pragma once
// What the effect tests share beyond the stream helpers of the property
// tests: the bytes whatever a function writes into a memory file.
#include "base/RKMemFile.h"
#include "dll/base/tests/PropertyTestSupport.h"
#include "dll/base/tests/StreamTestSupport.h"

namespace effecttest {

using streamtest::Bytes;
using streamtest::Fill;
using Writer = proptest::ByteWriter;

template <typename Write>
Bytes Written(Write&& write) {
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  write(f);
  return streamtest::Contents(f);
}

}  // namespace effecttest
