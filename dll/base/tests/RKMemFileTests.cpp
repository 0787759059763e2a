/*
 * Tests the in-memory file CRKMemFile on its own and as a value streamed through another file.
 * Each test builds its own files, so no state passes between tests and their order does not
 * matter. The usual path is to write through Write or operator<<, move the position with Rewind or
 * Seek, then read back and compare. streamtest::Contents gives the bytes as stored, still
 * scrambled where the file is, while Read and operator>> give plain ones. Several checks separate
 * three lengths: the written size, the bytes exposed by GetBuffer and the allocation.
 */
#include "base/RKMemFile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "StreamTestSupport.h"
#include "base/BitVector.h"
#include "base/CCITT32.h"
#include "base/RKException.h"
#include "base/VXBlob.h"
#include "win32/WinError.h"

namespace {

TEST(RKMemFile, DefaultConstructedIsClosed) {
  CRKMemFile f;
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Name(), u"MEMFILE");
  int v = 1;
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Write(&v, 4); }), RKERR_FILE_NOTOPEN);
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Read(&v, 4); }), RKERR_FILE_NOTOPEN);
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Seek(0, CRKFile::eSeekBegin); }), RKERR_FILE_NOTOPEN);
  EXPECT_EQ(streamtest::ThrownCode([&] { f.GetFileSize(); }), RKERR_FILE_NOTOPEN);
  LONGLONG pos = 0;
  EXPECT_EQ(streamtest::ThrownCode([&] { f.GetFilePosition(pos); }), RKERR_FILE_NOTOPEN);
  // A result of 0 here means that nothing was thrown: unlike the calls above, SetEndOfFile
  // tolerates a closed file.
  EXPECT_EQ(streamtest::ThrownCode([&] { f.SetEndOfFile(); }), 0u);
  EXPECT_EQ(f.GetBuffer(), nullptr);
}

TEST(RKMemFile, CreateEnforcesMinimumSizes) {
  CRKMemFile f;
  // Both sizes are below the minimum, so 100 becomes 4096 and 10 becomes 1024. The path is not
  // used, and Name() stays MEMFILE.
  f.Create(u"C:\\ignored.bin", false, 100, 10);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.Name(), u"MEMFILE");
  EXPECT_EQ(f.GetBufferSize(), 4096u);
  EXPECT_EQ(f.GetGrowthStep(), 1024u);
  EXPECT_EQ(f.GetFileSize(), 0);

  CRKMemFile g(true, 10000, 5000);
  EXPECT_EQ(g.GetBufferSize(), 10000u);
  EXPECT_EQ(g.GetGrowthStep(), 5000u);
}

TEST(RKMemFile, FillingTheAllocationGrowsItBeforeCopying) {
  CRKMemFile f(false, 4096, 1024);
  const streamtest::Bytes data(4096, 0x5A);
  EXPECT_EQ(f.Write(data.data(), 4096), 4096u);
  EXPECT_EQ(f.GetFileSize(), 4096);
  // The 4096 bytes would just fit, yet the buffer still grows by one step to 5120. A write that
  // fills the allocation exactly already counts as needing more room.
  EXPECT_EQ(f.GetBufferSize(), 4096u + 1024u);
  EXPECT_EQ(streamtest::Contents(f), data);
}

TEST(RKMemFile, GetBufferBytesAreReadableWithoutAWrite) {
  CRKMemFile f(false, 0, 0);
  // GetBuffer(20) makes 20 bytes readable but does not count them as written, which is why
  // GetFileSize() stays 0 below.
  BYTE* p = f.GetBuffer(20);
  for (int i = 0; i < 20; ++i) p[i] = static_cast<BYTE>(i + 1);
  f.Rewind();
  int v = 0;
  f >> v;
  // The first four bytes are 01 02 03 04, and the low byte comes first, giving 0x04030201.
  EXPECT_EQ(v, 0x04030201);
  EXPECT_EQ(f.GetFileSize(), 0);
  // The exposed bytes end the readable data: 16 more, then nothing.
  BYTE rest[32];
  EXPECT_EQ(f.Read(rest, sizeof rest), 16u);

  // Growing through GetBuffer keeps what was written.
  CRKMemFile g(false, 0, 0);
  g << 7;
  BYTE* q = g.GetBuffer(10000);
  // The allocation becomes exactly the requested 10000 bytes, with no growth step added.
  EXPECT_EQ(g.GetBufferSize(), 10000u);
  int first = 0;
  std::memcpy(&first, q, 4);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(g.GetFileSize(), 4);
}

TEST(RKMemFile, ReadingStopsAtTheWrittenEnd) {
  CRKMemFile f(false, 0, 0);
  const BYTE abc[3] = {'A', 'B', 'C'};
  f.Write(abc, 3);
  f.Rewind();
  BYTE out[100];
  EXPECT_EQ(f.Read(out, sizeof out), 3u);
  // A read at the end returns 0 and does not throw; the position stays at 3.
  EXPECT_EQ(f.Read(out, sizeof out), 0u);
  LONGLONG pos = 0;
  f.GetFilePosition(pos);
  EXPECT_EQ(pos, 3);
}

TEST(RKMemFile, SeekingMovesAndExtends) {
  CRKMemFile f(false, 0, 0);
  f.Seek(10, CRKFile::eSeekBegin);
  EXPECT_EQ(f.GetFileSize(), 10);
  // The gap reads as zeros.
  f.Rewind();
  BYTE gap[10];
  // The 0xCC fill makes sure the zeros found below come from the file and not from the array.
  std::memset(gap, 0xCC, sizeof gap);
  EXPECT_EQ(f.Read(gap, 10), 10u);
  EXPECT_EQ(streamtest::Bytes(gap, gap + 10), streamtest::Bytes(10, 0));

  LONGLONG pos = 0;
  f.Seek(3, CRKFile::eSeekBegin);
  // 3 - 5 would be -2; the position stops at 0 instead of failing.
  f.Seek(-5, CRKFile::eSeekCurrent);
  f.GetFilePosition(pos);
  EXPECT_EQ(pos, 0);

  // From the end of the data, not of the allocation: Seek(0, end) then Write appends.
  f.Seek(0, CRKFile::eSeekEnd);
  f.GetFilePosition(pos);
  EXPECT_EQ(pos, 10);
  f << 0x11223344;
  EXPECT_EQ(f.GetFileSize(), 14);
  // The size is now 10 + 4 = 14, so -4 from the end lands on offset 10, where the value was
  // written.
  f.Seek(-4, CRKFile::eSeekEnd);
  int v = 0;
  f >> v;
  EXPECT_EQ(v, 0x11223344);

  // Beyond the allocation: it grows to the new offset plus the growth step.
  f.Seek(5000, CRKFile::eSeekBegin);
  EXPECT_EQ(f.GetBufferSize(), 5000u + 1024u);
  EXPECT_EQ(f.GetFileSize(), 5000);
  // 7 is not a valid direction. The position goes from 5000 to 0, and the offset of 1 is ignored.
  f.Seek(1, static_cast<CRKFile::ESeekDir>(7));
  f.GetFilePosition(pos);
  EXPECT_EQ(pos, 0);
}

TEST(RKMemFile, SetEndOfFileTruncatesAtThePosition) {
  CRKMemFile f(false, 0, 0);
  f << 1 << 2 << 3;
  // Three ints make 12 bytes. Cutting at offset 4 keeps the first one, and the position is then at
  // the end, so the next read gives 0.
  f.Seek(4, CRKFile::eSeekBegin);
  f.SetEndOfFile();
  EXPECT_EQ(f.GetFileSize(), 4);
  BYTE b;
  EXPECT_EQ(f.Read(&b, 1), 0u);
}

TEST(RKMemFile, SetSizeDiscardsAndResizes) {
  CRKMemFile f(false, 0, 0);
  f << 123456;
  f.SetSize(50);
  EXPECT_EQ(f.GetFileSize(), 50);
  // SetSize allocates exactly 50 bytes; the 4096 minimum that Create applies does not hold here.
  EXPECT_EQ(f.GetBufferSize(), 50u);
  LONGLONG pos = 1;
  f.GetFilePosition(pos);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(streamtest::Contents(f), streamtest::Bytes(50, 0));

  CRKMemFile closed;
  // SetSize also opens a closed file, even with a size of 0.
  closed.SetSize(0);
  EXPECT_TRUE(closed.IsOpen());
  EXPECT_EQ(closed.GetFileSize(), 0);
}

TEST(RKMemFile, ScrambledBufferHoldsScrambledBytes) {
  CRKMemFile f(true, 0, 0);
  const BYTE plain[4] = {0x00, 0x41, 0xA5, 0xFF};
  f.Write(plain, 4);
  const BYTE s = CRKFile::kScrambleByte;
  // Scrambling is an XOR of each byte with one constant, so the stored length equals the plain
  // length and the same XOR restores the data.
  EXPECT_EQ(streamtest::Contents(f), (streamtest::Bytes{static_cast<BYTE>(0x00 ^ s), static_cast<BYTE>(0x41 ^ s),
                                                        static_cast<BYTE>(0xA5 ^ s), static_cast<BYTE>(0xFF ^ s)}));
  f.Rewind();
  BYTE back[4];
  EXPECT_EQ(f.Read(back, 4), 4u);
  EXPECT_EQ(std::memcmp(back, plain, 4), 0);
}

TEST(RKMemFile, ChecksumCoversPlainBytesBothWays) {
  for (bool scrambled : {false, true}) {
    CRKMemFile f(scrambled, 0, 0);
    f.BeginCheckSum();
    f.Write("123456789", 9);
    // 0xCBF43926 is the well-known CRC-32 check value for the digits 1 to 9. WriteCheckSum returns
    // the sum and also appends it as four bytes, low byte first.
    EXPECT_EQ(f.WriteCheckSum(), 0xCBF43926u);
    const streamtest::Bytes all = streamtest::Contents(f);
    const streamtest::Bytes tail(all.end() - 4, all.end());
    // XOR with 0 changes nothing, so one expectation serves both the plain and the scrambled pass.
    const BYTE s = scrambled ? CRKFile::kScrambleByte : 0;
    EXPECT_EQ(tail, (streamtest::Bytes{static_cast<BYTE>(0x26 ^ s), static_cast<BYTE>(0x39 ^ s),
                                       static_cast<BYTE>(0xF4 ^ s), static_cast<BYTE>(0xCB ^ s)}));
    f.Rewind();
    f.BeginCheckSum();
    char digits[9];
    f.Read(digits, 9);
    // The sum is taken before the stored value is read, so it covers just the nine digits.
    const DWORD computed = f.EndCheckSum();
    DWORD stored = 0;
    f >> stored;
    EXPECT_EQ(computed, stored);
  }
}

TEST(RKMemFile, BitVectorRoundTripsScrambledAndPlain) {
  CBitVector v(70);
  v.Set(0);
  v.Set(33);
  v.Set(69);
  for (bool scrambled : {false, true}) {
    for (bool checksum : {false, true}) {
      CRKMemFile f(scrambled, 0, 0);
      f << v << 42;
      f.Rewind();
      if (checksum) f.BeginCheckSum();
      CBitVector back(5);
      int after = 0;
      f >> back >> after;
      // The 70 bits come back as 96, the next multiple of 32. The 5 bits that back started with do
      // not limit it.
      EXPECT_EQ(back.Size(), 96u);
      EXPECT_EQ(back, v);
      EXPECT_EQ(back.Count(), 3u);
      // Reading 42 correctly shows that the vector consumed exactly the bytes it had written.
      EXPECT_EQ(after, 42);
    }
  }
}

TEST(RKMemFile, AsAValueInAStream) {
  CRKMemFile inner(false, 0, 4096);
  inner.Write("ABC", 3);
  CRKMemFile outer(false, 0, 0);
  outer << inner;
  // Counting from zero, bytes 2 to 5 hold the growth step (00 10 00 00 is 4096) and bytes 7 to 10
  // the data length (3). The data follows from byte 11.
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(outer)), "01 00 00 10 00 00 00 03 00 00 00 41 42 43");

  outer.Rewind();
  CRKMemFile back(true, 0, 0);
  back.BeginCheckSum();
  back << 1;
  // The target starts out scrambled, with data and a running checksum. Loading replaces all of
  // that: flag, growth step, contents, position and sum come out fresh.
  outer >> back;
  EXPECT_FALSE(back.IsScrambled());
  EXPECT_TRUE(back.IsOpen());
  EXPECT_EQ(back.GetBufferSize(), 3u);
  EXPECT_EQ(back.GetFileSize(), 3);
  EXPECT_EQ(back.GetGrowthStep(), 4096u);
  EXPECT_EQ(back.GetCheckSum(), 0u);
  LONGLONG pos = 1;
  back.GetFilePosition(pos);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(back)), "41 42 43");

  // A scrambled memory file travels as its scrambled bytes and reads back plain.
  CRKMemFile scrambled(true, 0, 2048);
  scrambled << 0x01020304;
  CRKMemFile carrier(false, 0, 0);
  carrier << scrambled;
  carrier.Rewind();
  CRKMemFile loaded;
  carrier >> loaded;
  EXPECT_EQ(streamtest::Contents(loaded), streamtest::Contents(scrambled));
  int v = 0;
  loaded >> v;
  EXPECT_EQ(v, 0x01020304);

  // A closed memory file is an empty value.
  CRKMemFile closed, sink(false, 0, 0);
  sink << closed;
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(sink)), "01 00 00 00 01 00 00 00 00 00 00");
}

TEST(RKMemFile, TruncatedOrHostileValueThrowsAndLeavesTheTarget) {
  // The length field reads 0x7FFFFFFF, but only two data bytes follow.
  const streamtest::Bytes hostile = {0x01, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 'A', 'B'};
  CRKMemFile in;
  streamtest::Fill(in, hostile);
  CRKMemFile target(false, 0, 0);
  target << 77;
  DWORD system = 0;
  EXPECT_EQ(streamtest::ThrownCode([&] { in >> target; }, &system), RKERR_FILE_READ);
  EXPECT_EQ(system, static_cast<DWORD>(ERROR_HANDLE_EOF));
  // The four bytes of 77 are still there, so a failed load does not destroy the old contents.
  EXPECT_EQ(target.GetFileSize(), 4);

  // A damaged growth step is kept within bounds.
  const streamtest::Bytes huge = {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x00, 0x00, 0x00, 'Z'};
  streamtest::Fill(in, huge);
  in >> target;
  EXPECT_LE(target.GetGrowthStep(), 64u << 20);
  target.Seek(0, CRKFile::eSeekEnd);
  target << 1;
  // One byte was loaded and four are appended, so 5 bytes plus a step of at most 64 MB stays
  // within the bound.
  EXPECT_LE(target.GetBufferSize(), (64u << 20) + 8);
}

TEST(RKMemFile, CopyHoldsTheWholeAllocation) {
  CRKMemFile a(true, 0, 2000);
  a << 5 << 6;
  a.BeginCheckSum();
  a << 7;
  CRKMemFile b(a);
  EXPECT_EQ(b.GetBufferSize(), a.GetBufferSize());
  EXPECT_EQ(b.GetFileSize(), 12);
  EXPECT_EQ(b.GetGrowthStep(), 2000u);
  EXPECT_EQ(b.GetCheckSum(), a.GetCheckSum());
  EXPECT_EQ(streamtest::Contents(b), streamtest::Contents(a));
  LONGLONG pos = 1;
  b.GetFilePosition(pos);
  EXPECT_EQ(pos, 0);
  int x = 0;
  // The copy also took over the running checksum, so it is ended before reading from b.
  b.EndCheckSum();
  b >> x;
  EXPECT_EQ(x, 5);  // scrambled flag copied: reads plain

  CRKMemFile c;
  c = a;
  // Closing a leaves c intact, because the assignment gave c its own buffer.
  a.Close();
  EXPECT_EQ(c.GetFileSize(), 12);
  c = c;
  EXPECT_EQ(c.GetFileSize(), 12);
  CRKMemFile closedCopy(a);
  EXPECT_FALSE(closedCopy.IsOpen());
}

TEST(RKMemFile, WritingItsOwnBytesWhileGrowingIsSafe) {
  // The first 4000 bytes fit in 4096, but the second write needs 8000. The buffer must therefore
  // grow while the source pointer still points into it.
  CRKMemFile f(false, 4096, 1024);
  const streamtest::Bytes data(4000, 0x3C);
  f.Write(data.data(), 4000);
  // Source inside the buffer, and the write needs a larger buffer.
  f.Write(f.GetBuffer(), 4000);
  EXPECT_EQ(f.GetFileSize(), 8000);
  EXPECT_EQ(streamtest::Contents(f), streamtest::Bytes(8000, 0x3C));

  f << f;  // the value of itself, into itself
  // The streamed value starts at offset 8000, right after the original data, and its length is the
  // size from before the write began.
  f.Seek(8000, CRKFile::eSeekBegin);
  CRKMemFile back;
  f >> back;
  EXPECT_EQ(back.GetFileSize(), 8000);
}

TEST(RKMemFile, DiskFormsOnAMemoryFile) {
  CRKMemFile f;
  // The bool disk form makes an empty memory file; share and flags mean nothing here.
  EXPECT_TRUE(f.Create(u"C:\\nowhere\\x.bin", 0x7, 0x08000000));
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.GetBufferSize(), 4096u);
  EXPECT_EQ(f.GetGrowthStep(), 65536u);
  f << 1;
  // Both forms with a DWORD argument refuse, one by returning false and the other by throwing.
  // Neither disturbs the four bytes already written.
  EXPECT_FALSE(f.Open(u"C:\\nowhere\\x.bin", true, DWORD(0)));
  EXPECT_EQ(streamtest::ThrownCode([&] { f.Open(u"C:\\nowhere\\x.bin", true, false, DWORD(0)); }), RKERR_FILE_OPEN);
  // This form, like the three calls after it, returns quietly and leaves the file open with its
  // contents.
  f.Open(u"C:\\nowhere\\x.bin", true, false);
  f.CreateTempFile(true);
  f.Flush();
  f.Abort();
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.GetFileSize(), 4);
  EXPECT_EQ(f.Name(), u"MEMFILE");
}

TEST(RKMemFile, AttachingABlobMakesItTheWholeFile) {
  const streamtest::Bytes bytes = {1, 2, 3, 4, 5, 6, 7};
  // Open with other contents (position past the blob's end), and closed.
  CRKMemFile open(false, 0, 2048);
  open << 11 << 12 << 13;
  CRKMemFile closed;
  for (CRKMemFile* f : {&open, &closed}) {
    // Attach empties the blob it is given, so each pass needs a new one.
    VXBlob blob;
    blob.Create(7, bytes.data());
    f->Attach(blob);
    EXPECT_EQ(blob.Size(), 0u);
    EXPECT_EQ(blob.Buffer(), nullptr);
    ASSERT_TRUE(f->IsOpen());
    EXPECT_EQ(f->GetFileSize(), 7);
    LONGLONG pos = 1;
    f->GetFilePosition(pos);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(streamtest::Contents(*f), bytes);
    BYTE back[16] = {};
    // This read also moves the position to 7, so the write below appends instead of overwriting
    // the start.
    EXPECT_EQ(f->Read(back, 16), 7u);  // reading stops at the blob's end
    // Writing on grows the file as usual.
    *f << 0x0A0B0C0D;
    EXPECT_EQ(f->GetFileSize(), 11);
    EXPECT_EQ(streamtest::Hex(streamtest::Contents(*f)), "01 02 03 04 05 06 07 0D 0C 0B 0A");
  }
  EXPECT_EQ(open.GetGrowthStep(), 2048u);

  // An empty blob gives an open, empty file.
  VXBlob empty;
  empty.Create(0);
  CRKMemFile f(false, 0, 0);
  f << 1;
  f.Attach(empty);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(f.GetFileSize(), 0);
  int v = 0;
  EXPECT_EQ(f.Read(&v, 4), 0u);
  f << 9;
  EXPECT_EQ(f.GetFileSize(), 4);
}

TEST(RKMemFile, DetachingHandsTheWrittenBytesToTheBlob) {
  // The written bytes, not the allocation, and not bytes only exposed by GetBuffer.
  CRKMemFile f(false, 4096, 1024);
  f << 0x44332211;
  f.GetBuffer(100);
  VXBlob blob;
  // The blob starts with other contents to show that Detach replaces them.
  blob.Create(3, reinterpret_cast<const BYTE*>("xyz"));
  f.Detach(blob);
  EXPECT_FALSE(f.IsOpen());
  ASSERT_EQ(blob.Size(), 4u);
  EXPECT_EQ(streamtest::Bytes(blob.Buffer(), blob.Buffer() + 4), (streamtest::Bytes{0x11, 0x22, 0x33, 0x44}));

  // A file with nothing written gives a zero-length blob, a closed one an empty blob.
  CRKMemFile nothing(false, 0, 0);
  nothing.Detach(blob);
  EXPECT_EQ(blob.Size(), 0u);
  CRKMemFile closed;
  // A blob that already holds two bytes proves that detaching a closed file clears it.
  blob.Create(2);
  closed.Detach(blob);
  EXPECT_EQ(blob.Size(), 0u);
  EXPECT_FALSE(closed.IsOpen());

  // A scrambled file travels as its stored bytes and reads back plain when
  // attached to a scrambled file again.
  CRKMemFile scrambled(true, 0, 0);
  scrambled << 0x01020304 << CString(u"blob");
  const streamtest::Bytes stored = streamtest::Contents(scrambled);
  scrambled.Detach(blob);
  EXPECT_EQ(streamtest::Bytes(blob.Buffer(), blob.Buffer() + blob.Size()), stored);
  // The blob holds just the stored bytes and no scramble flag, unlike a streamed value, so the
  // receiving file must be created scrambled.
  CRKMemFile again(true, 0, 0);
  again.Attach(blob);
  int v = 0;
  CString text;
  again >> v >> text;
  EXPECT_EQ(v, 0x01020304);
  EXPECT_EQ(text, u"blob");
}

}  // namespace
