#pragma once
// Helpers shared by the catalogue record stream tests: stored forms built
// field by field, a round trip through a memory file and a disk file, and a
// record read from every shorter prefix of its stored form.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "dll/base/tests/StreamTestSupport.h"
#include "testsupport/TestFolder.h"
#include "win32/WinError.h"

namespace recordtest {

using Bytes = streamtest::Bytes;

// Little-endian bytes as the stream writes them.
struct StoredBytes {
  Bytes b;
  StoredBytes& B(BYTE v) { return Raw(&v, 1); }
  StoredBytes& W(WORD v) { return Raw(&v, 2); }
  StoredBytes& D(DWORD v) { return Raw(&v, 4); }
  StoredBytes& Q(ULONGLONG v) { return Raw(&v, 8); }
  StoredBytes& F(double v) { return Raw(&v, 8); }
  // A wide string: the marker, the count of code units, the code units.
  StoredBytes& S(std::u16string_view s) {
    D(0xFFFFFFFF).D(static_cast<DWORD>(s.size()));
    for (char16_t c : s) W(static_cast<WORD>(c));
    return *this;
  }
  StoredBytes& Raw(const void* p, size_t n) {
    const BYTE* q = static_cast<const BYTE*>(p);
    b.insert(b.end(), q, q + n);
    return *this;
  }
  StoredBytes& Append(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

// Two records written and read back through a memory file and through a disk
// file; both reads agree with the originals (expectEqual) and both files hold the same bytes.
template <typename Record, typename ExpectEqual>
void ExpectRoundTrips(const Record& first, const Record& second, ExpectEqual expectEqual) {
  CRKMemFile mem;
  mem.Create(u"", false, 0, 0);
  mem << first << second;
  mem.Rewind();
  Record a, b;
  mem >> a >> b;
  expectEqual(a, first);
  expectEqual(b, second);

  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"records.bin");
  {
    CRKFile out;
    out.Create(path, false, 0, 0);
    out << first << second;
    out.Close();
  }
  CRKFile in;
  in.Open(path, true, false, 0);
  Record c, d;
  in >> c >> d;
  expectEqual(c, first);
  expectEqual(d, second);
  in.Close();
  const std::string onDisk = dir.Read("records.bin");
  EXPECT_EQ(Bytes(onDisk.begin(), onDisk.end()), streamtest::Contents(mem));
}

// Reads a record made by make() from every prefix of whole shorter than it:
// each read throws end of file (10203, ERROR_HANDLE_EOF) and expectKept(record) still holds.
template <typename Make, typename ExpectKept>
void ExpectEveryCutThrowsAndKeeps(const Bytes& whole, Make make, ExpectKept expectKept) {
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    CRKMemFile f;
    streamtest::Fill(f, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
    auto record = make();
    DWORD system = 0;
    EXPECT_EQ(streamtest::ThrownCode([&] { f >> record; }, &system), 10203u);
    EXPECT_EQ(system, static_cast<DWORD>(ERROR_HANDLE_EOF));
    expectKept(record);
  }
}

}  // namespace recordtest
