#pragma once
// A memory stream that tests write expected records into, value by value in
// the stream's byte encoding.
#include "base/RKMemFile.h"

struct AnnoTestBuf {
  CRKMemFile file;
  AnnoTestBuf() { file.Create(u"", false, 4096, 1024); }
  template <typename T>
  AnnoTestBuf& put(T v) {
    file.Write(&v, sizeof v);
    return *this;
  }
  AnnoTestBuf& str(const CString& s) {
    file << s;
    return *this;
  }
};
