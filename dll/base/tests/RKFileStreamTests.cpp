// The byte encoding of typed values, checked against byte vectors, and round
// trips through memory and disk streams, scrambled and checksummed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "StreamTestSupport.h"
#include "base/BitVector.h"
#include "base/CCITT32.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/Geometry.h"
#include "win32/OleCurrency.h"
#include "win32/OleDateTime.h"
#include "win32/WinError.h"

namespace {

// Gives the callback a fresh unscrambled memory stream at position 0 and returns what the stream
// then holds, so one case's bytes cannot leak into another's.
streamtest::Bytes Written(const std::function<void(CRKFile&)>& write) {
  CRKMemFile f(false, 0, 0);
  write(f);
  return streamtest::Contents(f);
}

// The eleven fields hold eleven different values, so two of them swapped on the way through a
// stream change the result. The -1 shows that the sign is carried, and 0x01020304 makes the byte
// order visible as 04 03 02 01.
WINDOWPLACEMENT SamplePlacement() {
  WINDOWPLACEMENT w{};
  // This is 44 (0x2C): three 4-byte members, two points of 8 bytes and a rectangle of 16.
  w.length = sizeof(WINDOWPLACEMENT);
  w.flags = 2;
  w.showCmd = 3;
  w.ptMinPosition.x = -1;
  w.ptMinPosition.y = 4;
  w.ptMaxPosition.x = 5;
  w.ptMaxPosition.y = 6;
  w.rcNormalPosition.left = 7;
  w.rcNormalPosition.top = 8;
  w.rcNormalPosition.right = 0x01020304;
  w.rcNormalPosition.bottom = 10;
  return w;
}

// WINDOWPLACEMENT is a plain C struct without an equality operator, hence the comparison field by
// field. The length member counts too, because reading sets it and the tests check that.
bool SamePlacement(const WINDOWPLACEMENT& a, const WINDOWPLACEMENT& b) {
  return a.length == b.length && a.flags == b.flags && a.showCmd == b.showCmd &&
         a.ptMinPosition.x == b.ptMinPosition.x && a.ptMinPosition.y == b.ptMinPosition.y &&
         a.ptMaxPosition.x == b.ptMaxPosition.x && a.ptMaxPosition.y == b.ptMaxPosition.y &&
         a.rcNormalPosition.left == b.rcNormalPosition.left && a.rcNormalPosition.top == b.rcNormalPosition.top &&
         a.rcNormalPosition.right == b.rcNormalPosition.right &&
         a.rcNormalPosition.bottom == b.rcNormalPosition.bottom;
}

// Each lambda writes into its own stream through Written, and the bytes are compared as hex text.
// Wide text is the marker FF FF FF FF, a count of 16-bit units and the units; 8-bit text is its
// byte count and the bytes. Numbers are little-endian.
TEST(RKFileStream, WritesEveryEncodingByteExactly) {
  struct Case {
    const char* what;
    std::function<void(CRKFile&)> write;
    const char* hex;
  };
  // Bits 0 and 32 are the first bits of two 32-bit words, so 33 bits take two words: a byte count
  // of 8, then 01 00 00 00 twice.
  CBitVector bits33(33);
  bits33.Set(0);
  bits33.Set(32);
  // Wide lengths count 16-bit units, not characters: U+1F600 is the pair D83D DE00, so its count
  // is 2. A null text pointer is written like an empty string. The uint and CString vectors start
  // with their element count, but the bit vector starts with a count of bytes.
  const Case cases[] = {
      {"empty CString", [](CRKFile& f) { f << CString(); }, "FF FF FF FF 00 00 00 00"},
      {"CString AB", [](CRKFile& f) { f << CString(u"AB"); }, "FF FF FF FF 02 00 00 00 41 00 42 00"},
      {"text pointer", [](CRKFile& f) { f << u"AB"; }, "FF FF FF FF 02 00 00 00 41 00 42 00"},
      {"null text pointer", [](CRKFile& f) { f << static_cast<const char16_t*>(nullptr); }, "FF FF FF FF 00 00 00 00"},
      {"u16string", [](CRKFile& f) { f << std::u16string(u"AB"); }, "FF FF FF FF 02 00 00 00 41 00 42 00"},
      {"outside the BMP", [](CRKFile& f) { f << std::u16string(u"\U0001F600"); },
       "FF FF FF FF 02 00 00 00 3D D8 00 DE"},
      {"NUL inside", [](CRKFile& f) { f << std::u16string(u"A\0B", 3); }, "FF FF FF FF 03 00 00 00 41 00 00 00 42 00"},
      {"std::string", [](CRKFile& f) { f << std::string("ABC"); }, "03 00 00 00 41 42 43"},
      {"empty std::string", [](CRKFile& f) { f << std::string(); }, "00 00 00 00"},
      {"true", [](CRKFile& f) { f << true; }, "01"},
      {"false", [](CRKFile& f) { f << false; }, "00"},
      {"char", [](CRKFile& f) { f << 'A' << static_cast<signed char>(-2) << static_cast<unsigned char>(0xFE); },
       "41 FE FE"},
      {"short", [](CRKFile& f) { f << static_cast<short>(-2) << static_cast<unsigned short>(0x1234); }, "FE FF 34 12"},
      {"char16_t", [](CRKFile& f) { f << u'\u20AC'; }, "AC 20"},
      {"int", [](CRKFile& f) { f << -2 << 0x01020304u; }, "FE FF FF FF 04 03 02 01"},
      {"LONG", [](CRKFile& f) { f << static_cast<LONG>(-1) << static_cast<ULONG>(1); }, "FF FF FF FF 01 00 00 00"},
      {"int64", [](CRKFile& f) { f << -2LL << 0x0102030405060708ULL; },
       "FE FF FF FF FF FF FF FF 08 07 06 05 04 03 02 01"},
      {"float", [](CRKFile& f) { f << 1.0f; }, "00 00 80 3F"},
      {"double", [](CRKFile& f) { f << -2.5; }, "00 00 00 00 00 00 04 C0"},
      {"empty uint vector", [](CRKFile& f) { f << std::vector<unsigned int>(); }, "00 00 00 00"},
      {"uint vector", [](CRKFile& f) { f << std::vector<unsigned int>{1, 0x01020304}; },
       "02 00 00 00 01 00 00 00 04 03 02 01"},
      {"CString vector", [](CRKFile& f) { f << std::vector<CString>{CString(u"A"), CString()}; },
       "02 00 00 00 FF FF FF FF 01 00 00 00 41 00 FF FF FF FF 00 00 00 00"},
      {"bit vector of 33 bits", [&](CRKFile& f) { f << bits33; }, "08 00 00 00 01 00 00 00 01 00 00 00"},
      {"empty bit vector", [](CRKFile& f) { f << CBitVector(); }, "00 00 00 00"},
      {"null date", [](CRKFile& f) {
         // The status comes first, and only status 0 (valid) is followed by the 8-byte DATE. A
         // null date is therefore just the 4 bytes of its status 2.
         COleDateTime d;
         d.SetStatus(COleDateTime::null);
         f << d;
       },
       "02 00 00 00"},
      {"invalid date", [](CRKFile& f) {
         COleDateTime d;
         d.SetStatus(COleDateTime::invalid);
         f << d;
       },
       "01 00 00 00"},
      {"valid date", [](CRKFile& f) { f << COleDateTime(static_cast<DATE>(2.0)); },
       "00 00 00 00 00 00 00 00 00 00 00 40"},
      {"currency", [](CRKFile& f) {
         // 12345 is 0x3039, stored as 39 30 and six zero bytes. The status is set to invalid
         // beforehand to show that it adds no byte.
         COleCurrency c;
         c.m_cur.int64 = 12345;
         c.SetStatus(COleCurrency::invalid);
         f << c;
       },
       "39 30 00 00 00 00 00 00"},
      {"CRect", [](CRKFile& f) { f << CRect(1, -2, 3, 4); }, "01 00 00 00 FE FF FF FF 03 00 00 00 04 00 00 00"},
      {"CSize", [](CRKFile& f) { f << CSize(-1, 2); }, "FF FF FF FF 02 00 00 00"},
      {"WINDOWPLACEMENT", [](CRKFile& f) { f << SamplePlacement(); },
       "2C 00 00 00 2C 00 00 00 02 00 00 00 03 00 00 00 FF FF FF FF 04 00 00 00 05 00 00 00 06 00 00 00 "
       "07 00 00 00 08 00 00 00 04 03 02 01 0A 00 00 00"},
  };
  // The placement vector starts with 2C twice: the first is the byte length of the stored record,
  // the second the struct's own length member.
  for (const Case& c : cases) EXPECT_EQ(streamtest::Hex(Written(c.write)), c.hex) << c.what;
}

// The first dword picks the form: FF FF FF FF announces wide text with a unit count after it,
// another value is itself the byte count of 8-bit text. CString, std::string and std::u16string
// each accept both forms and convert where their own characters differ.
TEST(RKFileStream, ReadsBothStringForms) {
  CRKMemFile f;
  CString s;
  std::string a;
  std::u16string w;

  // The older 8-bit form: the first dword is the byte length.
  streamtest::Fill(f, {0x03, 0x00, 0x00, 0x00, 'A', 'B', 'C'});
  f >> s;
  EXPECT_EQ(s, CString(u"ABC"));
  // Rewinding lets the same seven bytes be decoded again by another type.
  f.Rewind();
  f >> a;
  EXPECT_EQ(a, "ABC");
  f.Rewind();
  f >> w;
  EXPECT_EQ(w, u"ABC");

  // Through the ANSI code page (Windows-1252), cut at the first NUL.
  streamtest::Fill(f, {0x04, 0x00, 0x00, 0x00, 0xE9, 0x80, 0x00, 'X'});
  // The stored length is 4, but a CString stops at the NUL in third place, so E9 and 80 become two
  // characters and the X is dropped.
  f >> s;
  EXPECT_EQ(s, CString(u"\u00E9\u20AC"));
  f.Rewind();
  f >> a;
  EXPECT_EQ(a, std::string("\xE9\x80\0X", 4));  // bytes unchanged, NUL kept

  // The wide form read as 8-bit text converts to the code page and cuts at NUL.
  streamtest::Fill(f, {0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 0xE9, 0x00, 0xAC, 0x20, 0x00, 0x00});
  // The units are 00E9, 20AC and 0000; the first two map to the single bytes E9 and 80.
  f >> a;
  EXPECT_EQ(a, "\xE9\x80");

  // A CString ends at the first NUL; a u16string keeps it.
  streamtest::Fill(f, {0xFF, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 'A', 0x00, 0x00, 0x00, 'B', 0x00});
  f >> s;
  EXPECT_EQ(s, CString(u"A"));
  f.Rewind();
  f >> w;
  EXPECT_EQ(w, std::u16string(u"A\0B", 3));

  // Zero lengths in both forms are empty strings.
  s = u"old";
  // Two values lie back to back, four bytes in the 8-bit form and eight in the wide one. The
  // string is set to old text before each read, so a read that leaves it untouched is noticed.
  streamtest::Fill(f, {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00});
  f >> s;
  EXPECT_TRUE(s.IsEmpty());
  s = u"old";
  f >> s;
  EXPECT_TRUE(s.IsEmpty());
}

// One stream is refilled for each kind of value. The targets are given contents beforehand, so the
// checks show both what a read replaces and what it leaves alone.
TEST(RKFileStream, ReadsStructuredValues) {
  CRKMemFile f;

  // Any non-zero byte is true.
  streamtest::Fill(f, {0x05, 0x00});
  bool b = false;
  f >> b;
  EXPECT_TRUE(b);
  f >> b;
  EXPECT_FALSE(b);

  // A placement of another length is skipped and comes back cleared, length 44.
  streamtest::Fill(f, {0x08, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 0x2A, 0x00, 0x00, 0x00});
  // The stored length is 8, not 44, so the reader passes over 8 bytes without using them. The
  // target starts filled to make the clearing visible, and the 42 (2A) behind the record arrives
  // only if exactly 4 + 8 bytes were consumed.
  WINDOWPLACEMENT w = SamplePlacement();
  f >> w;
  WINDOWPLACEMENT cleared{};
  cleared.length = 44;
  EXPECT_TRUE(SamePlacement(w, cleared));
  int after = 0;
  f >> after;
  EXPECT_EQ(after, 42);

  // A stored placement's length member is replaced by 44 on reading.
  WINDOWPLACEMENT odd = SamplePlacement();
  // The 7 goes into the struct's own length member. The record length in front of it is still 44,
  // otherwise the record would be skipped and the other fields would come back as zeros.
  odd.length = 7;
  f.Create(u"", false, 0, 0);
  f << odd;
  f.Rewind();
  f >> w;
  odd.length = 44;
  EXPECT_TRUE(SamePlacement(w, odd));

  // A date with a non-zero status keeps its DATE part.
  COleDateTime d(static_cast<DATE>(3.25));
  // Three statuses of 4 bytes each follow one another directly, with no DATE between them, because
  // none of them is 0.
  streamtest::Fill(f, {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00});
  f >> d;
  EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);
  // The 3.25 comes from the constructor; the read changed the status alone.
  EXPECT_EQ(d.m_dt, 3.25);
  f >> d;
  EXPECT_EQ(d.GetStatus(), COleDateTime::null);
  f >> d;  // a status the type does not know
  EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);

  // A bit vector comes back rounded up to whole words; a count of 0 clears and keeps the size.
  CBitVector v33(33);
  v33.Set(3);
  v33.Set(32);
  f.Create(u"", false, 0, 0);
  f << v33 << CBitVector();
  f.Rewind();
  // The target starts larger and with bit 150 set. Afterwards a size of 64 (two words for 33 bits)
  // and a count of 2 prove that the old bits and the old size are gone.
  CBitVector back(200);
  back.Set(150);
  f >> back;
  EXPECT_EQ(back.Size(), 64u);
  EXPECT_TRUE(back.Test(3));
  EXPECT_TRUE(back.Test(32));
  EXPECT_EQ(back.Count(), 2u);
  CBitVector keep(10);
  keep.Set(4);
  // This reads the empty vector that was written second: bit 4 is cleared, yet the size stays 10.
  f >> keep;
  EXPECT_EQ(keep.Size(), 10u);
  EXPECT_EQ(keep.Count(), 0u);

  // The currency status is neither written nor read.
  COleCurrency c;
  c.SetStatus(COleCurrency::null);
  streamtest::Fill(f, {0x39, 0x30, 0, 0, 0, 0, 0, 0});
  f >> c;
  EXPECT_EQ(c.m_cur.int64, 12345);
  EXPECT_EQ(c.GetStatus(), COleCurrency::null);
}

// A stream over which a record is written and read back.
struct StreamKind {
  // Also serves as the suffix of the test's name, so it must be unique and free of spaces and
  // punctuation, as GoogleTest requires.
  const char* name;
  bool disk;
  bool scrambled;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of the
// struct's raw bytes.
void PrintTo(const StreamKind& kind, std::ostream* os) { *os << kind.name; }

// Each TEST_P runs once per kind through a CRKFile pointer, so one body checks that memory and
// disk streams, plain and scrambled, behave alike.
class StreamRoundTrip : public ::testing::TestWithParam<StreamKind> {
 protected:
  void SetUp() override {
    if (GetParam().disk) {
      auto disk = std::make_unique<CRKFile>();
      disk->Create(m_dir.Win(u"record.bin"), GetParam().scrambled, 0, 0);
      m_stream = std::move(disk);
    } else {
      m_stream = std::make_unique<CRKMemFile>(GetParam().scrambled, 0, 0);
    }
  }
  // Declared before m_stream because members are destroyed in reverse order: the stream closes
  // record.bin before the folder object goes.
  testsupport::TestFolder m_dir;
  std::unique_ptr<CRKFile> m_stream;
};

// Writes a long chain of typed values, appends the checksum, goes back to the start and reads the
// chain again. Nothing in the data names the types, so the reading chain must follow the writing
// chain value by value; a value added to one belongs at the same place in the other.
TEST_P(StreamRoundTrip, EveryTypeSurvivesWithTheChecksum) {
  CRKFile& f = *m_stream;
  CBitVector bits(100);
  bits.Set(1);
  bits.Set(99);
  // Two surrogate pairs between plain letters, six units in all. U+10000 is the first code point
  // that needs a pair.
  const std::u16string astral = u"a\U0001F600\U00010000z";
  // The explicit length keeps both NULs, the one in the middle and the one at the end, where a cut
  // would be easy to miss.
  const std::u16string withNul(u"x\0y\0", 4);
  const std::vector<unsigned int> ids = {0, 1, 0xFFFFFFFF, 12345};
  const std::vector<CString> names = {CString(u"one"), CString(), CString(u"\u00E9\U0001F4F7")};
  const WINDOWPLACEMENT placement = SamplePlacement();
  COleCurrency money;
  money.m_cur.int64 = -987654321;
  const COleDateTime when(static_cast<DATE>(45000.5));
  COleDateTime nothing;
  nothing.SetStatus(COleDateTime::null);
  std::string longBytes(70000, 'q');  // beyond the disk buffer
  // The NUL in the last byte shows that the long string arrives complete to its very end.
  longBytes[69999] = '\0';

  f.BeginCheckSum();
  f << 'c' << static_cast<signed char>(-5) << static_cast<unsigned char>(250) << true << false
    << static_cast<short>(-300) << static_cast<unsigned short>(60000) << u'\u00FC' << -123456 << 4000000000u
    << 1.5f << 3.141592653589793 << -9000000000LL << 18000000000000000000ULL << placement << CString(u"Grüße")
    << std::string("bytes\0in", 8) << astral << withNul << u"pointer" << ids << names << bits << money << when
    << nothing << CRect(-1, -2, 3, 4) << CSize(640, 480) << longBytes;
  // Ends the sum and appends it as a DWORD, whose four bytes are not part of the sum themselves.
  const DWORD written = f.WriteCheckSum();

  f.Seek(0, CRKFile::eSeekBegin);
  // The sum must begin at the same byte as it did when writing, so the seek to 0 comes first.
  f.BeginCheckSum();
  char c = 0;
  signed char sc = 0;
  unsigned char uc = 0;
  // The second flag starts true so that the stored false is seen to arrive.
  bool t = false, fl = true;
  short sh = 0;
  unsigned short us = 0;
  char16_t wc = 0;
  int i = 0;
  unsigned int u = 0;
  float fv = 0;
  double dv = 0;
  long long ll = 0;
  unsigned long long ull = 0;
  WINDOWPLACEMENT wp{};
  CString s;
  std::string bytes;
  std::u16string a, n, p;
  // The old elements here and in names2 must be replaced by the read, not added to.
  std::vector<unsigned int> ids2 = {7};
  std::vector<CString> names2 = {CString(u"stale")};
  CBitVector bits2;
  COleCurrency money2;
  COleDateTime when2, nothing2;
  CRect r;
  CSize sz;
  std::string longBytes2;
  f >> c >> sc >> uc >> t >> fl >> sh >> us >> wc >> i >> u >> fv >> dv >> ll >> ull >> wp >> s >> bytes >> a >> n >>
      p >> ids2 >> names2 >> bits2 >> money2 >> when2 >> nothing2 >> r >> sz >> longBytes2;
  // The sum has to stop before the stored one is read, or those four bytes would be counted and
  // the two sums would differ.
  const DWORD read = f.EndCheckSum();
  DWORD stored = 0;
  f >> stored;

  EXPECT_EQ(c, 'c');
  EXPECT_EQ(sc, -5);
  EXPECT_EQ(uc, 250);
  EXPECT_TRUE(t);
  EXPECT_FALSE(fl);
  EXPECT_EQ(sh, -300);
  EXPECT_EQ(us, 60000);
  EXPECT_EQ(wc, u'\u00FC');
  EXPECT_EQ(i, -123456);
  EXPECT_EQ(u, 4000000000u);
  EXPECT_EQ(fv, 1.5f);
  EXPECT_EQ(dv, 3.141592653589793);
  EXPECT_EQ(ll, -9000000000LL);
  EXPECT_EQ(ull, 18000000000000000000ULL);
  EXPECT_TRUE(SamePlacement(wp, placement));
  EXPECT_EQ(s, CString(u"Grüße"));
  EXPECT_EQ(bytes, std::string("bytes\0in", 8));
  EXPECT_EQ(a, astral);
  EXPECT_EQ(n, withNul);
  EXPECT_EQ(p, u"pointer");
  EXPECT_EQ(ids2, ids);
  EXPECT_EQ(names2, names);
  // Equality holds although the sizes differ: 100 bits need four 32-bit words and come back as
  // 128.
  EXPECT_EQ(bits2, bits);
  EXPECT_EQ(bits2.Size(), 128u);
  EXPECT_EQ(money2.m_cur.int64, -987654321);
  EXPECT_EQ(when2.GetStatus(), COleDateTime::valid);
  EXPECT_EQ(when2.m_dt, 45000.5);
  EXPECT_EQ(nothing2.GetStatus(), COleDateTime::null);
  EXPECT_TRUE(r == CRect(-1, -2, 3, 4));
  EXPECT_TRUE(sz == CSize(640, 480));
  EXPECT_EQ(longBytes2, longBytes);
  EXPECT_EQ(read, written);
  EXPECT_EQ(stored, written);

  LONGLONG pos = 0, size = f.GetFileSize();
  // A position equal to the size proves that reading consumed exactly what writing produced, the
  // checksum included.
  f.GetFilePosition(pos);
  EXPECT_EQ(pos, size);
  // Past the end a typed value throws and keeps what it held.
  int keep = 99;
  DWORD system = 0;
  // The exception carries two codes: the stream's own read error, and the system's end-of-file
  // code that gives the cause.
  EXPECT_EQ(streamtest::ThrownCode([&] { f >> keep; }, &system), RKERR_FILE_READ);
  EXPECT_EQ(system, static_cast<DWORD>(ERROR_HANDLE_EOF));
  EXPECT_EQ(keep, 99);
}

// Typed values go through the stream's window; positions, sizes and a
// checksum begun between two values must not notice.
TEST_P(StreamRoundTrip, PositionsAndChecksumBetweenTypedValues) {
  CRKFile& f = *m_stream;
  LONGLONG pos = -1;
  f << 1 << 2.0;
  f.GetFilePosition(pos);
  // An int of 4 bytes and a double of 8, counted at once, whether or not they have left the
  // stream's buffer.
  EXPECT_EQ(pos, 12);
  EXPECT_EQ(f.GetFileSize(), 12);
  // The 12 bytes already written must stay outside the sum, even if they are still waiting in the
  // buffer when it begins.
  f.BeginCheckSum();
  f << 3 << CString(u"x");
  const DWORD written = f.EndCheckSum();
  // The int 3, then the string as marker, count 1 and one unit: 14 bytes. These are the plain
  // bytes, so the expected sum is the same for the scrambled streams.
  const BYTE covered[] = {3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'x', 0};
  EXPECT_EQ(written, CCCITT32::CalcBlockCRC(covered, 0, sizeof covered));
  f << 4;
  f.GetFilePosition(pos);
  // The sum of 12, 14 and 4.
  EXPECT_EQ(pos, 30);
  EXPECT_EQ(f.GetFileSize(), 30);
  if (GetParam().disk) {
    EXPECT_GT(f.LastWrite(), 0);  // a memory file keeps no time stamp
  }

  f.Seek(12, CRKFile::eSeekBegin);
  int v = 0;
  f >> v;
  EXPECT_EQ(v, 3);
  f.Seek(0, CRKFile::eSeekBegin);
  f >> v;
  EXPECT_EQ(v, 1);
  double d = 0;
  f >> d;
  f.GetFilePosition(pos);
  EXPECT_EQ(pos, 12);
  // After 1 and 2.0 have been read the position is 12 again, so this sum covers the same 14 bytes
  // as the one made while writing.
  f.BeginCheckSum();
  CString s;
  f >> v >> s;
  EXPECT_EQ(f.EndCheckSum(), written);
  // Overwriting in the middle, then reading on.
  f.Seek(0, CRKFile::eSeekBegin);
  f << 10;
  // The last int starts at 30 - 4 = 26. It must still be 4 after the overwrite at the start, which
  // must not change the size either.
  f.Seek(26, CRKFile::eSeekBegin);
  f >> v;
  EXPECT_EQ(v, 4);
  f.Seek(0, CRKFile::eSeekBegin);
  f >> v;
  EXPECT_EQ(v, 10);
  EXPECT_EQ(f.GetFileSize(), 30);
}

// Strings read while the reading window is open (after a first value), with
// a NUL at every place and the string at the very end of the data or not.
TEST(RKFileStream, StringsReadFromTheWindowEndAtTheirFirstNul) {
  for (size_t n = 0; n <= 9; ++n) {
    for (size_t nul = 0; nul <= n; ++nul) {  // nul == n: none
      for (bool atEnd : {true, false}) {
        std::u16string text;
        // For n = 3 and nul = 1 this builds a, NUL, c: the CString must then end after the a,
        // while the u16string keeps all three units.
        for (size_t i = 0; i < n; ++i) text += i == nul ? u'\0' : static_cast<char16_t>(u'a' + i);
        CRKMemFile f(false, 0, 0);
        // The leading int opens the reading window. The text is written twice, once for each of
        // the two string types read below.
        f << 7 << text << text;
        if (!atEnd) f << 0x12345678;
        f.Rewind();
        int first = 0;
        CString s(u"old");
        std::u16string w;
        f >> first >> w >> s;  // the CString last, so that it may end the data
        EXPECT_EQ(s.str(), text.substr(0, nul)) << n << " " << nul << " " << atEnd;
        EXPECT_EQ(w, text) << n << " " << nul << " " << atEnd;
      }
    }
  }
}

TEST(RKFileStream, MemoryFileBufferAccessSeesTypedValues) {
  CRKMemFile f(false, 0, 0);
  f << 0x11223344 << 5;
  // Asking for the pointers must take in values just written: two ints are 8 bytes.
  EXPECT_EQ(f.GetBufferCurPos() - f.GetBuffer(), 8);
  EXPECT_EQ(streamtest::Hex(streamtest::Contents(f)), "44 33 22 11 05 00 00 00");
  f.Rewind();
  int v = 0;
  f >> v;
  EXPECT_EQ(f.GetBufferCurPos() - f.GetBuffer(), 4);
  // A buffer grown behind the typed values keeps them.
  f.GetBuffer(100000);
  f >> v;
  EXPECT_EQ(v, 5);
  f.Seek(0, CRKFile::eSeekEnd);
  f << 6;
  EXPECT_EQ(f.GetFileSize(), 100004);
}

// The last argument turns each kind's name into the test's suffix, so a failure tells at once
// which stream it concerns, such as Disk or MemoryScrambled.
INSTANTIATE_TEST_SUITE_P(Streams, StreamRoundTrip,
                         ::testing::Values(StreamKind{"Memory", false, false},
                                           StreamKind{"MemoryScrambled", false, true}, StreamKind{"Disk", true, false},
                                           StreamKind{"DiskScrambled", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads a T that starts as init; on the exception, records whether it was kept.
template <typename T, typename Eq = std::equal_to<>>
std::function<void(CRKFile&, bool&)> Reads(T init, Eq eq = {}) {
  // Captures by value, because the returned function runs after Reads has returned. The flag is
  // set only when the read throws, and the exception goes on to the caller, which checks its
  // codes.
  return [init, eq](CRKFile& f, bool& kept) {
    T v = init;
    try {
      f >> v;
    } catch (const CRKException&) {
      kept = eq(v, init);
      throw;
    }
  };
}

TEST(RKFileStream, TruncatedValuesThrowEndOfFileAndKeepTheirValue) {
  const auto samePlacement = [](const WINDOWPLACEMENT& a, const WINDOWPLACEMENT& b) { return SamePlacement(a, b); };
  // The equality operator accepts bit vectors of different sizes, so the size is compared as well.
  const auto sameBits = [](const CBitVector& a, const CBitVector& b) { return a.Size() == b.Size() && a == b; };
  const auto sameDate = [](const COleDateTime& a, const COleDateTime& b) {
    return a.m_dt == b.m_dt && a.GetStatus() == b.GetStatus();
  };
  CBitVector fiveBits(5);
  fiveBits.Set(2);
  struct Case {
    const char* what;
    streamtest::Bytes data;
    std::function<void(CRKFile&, bool&)> read;
  };
  // Some lengths overflow simple arithmetic: 0xFFFFFFFE wide units need twice that many bytes,
  // which wraps to 0xFFFFFFFC in 32 bits. The short CString list promises two elements but holds
  // an empty one and a bare marker, so a reader that filled its target directly would leave it
  // half changed.
  const Case cases[] = {
      {"int from 3 bytes", {1, 2, 3}, Reads(7)},
      {"double from 7 bytes", {1, 2, 3, 4, 5, 6, 7}, Reads(7.0)},
      {"bool from nothing", {}, Reads(true)},
      {"int64 from nothing", {}, Reads(5LL)},
      {"CString without length", {0xFF, 0xFF, 0xFF, 0xFF, 0x02}, Reads(CString(u"keep"))},
      {"CString short of characters", {0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0, 0, 0, 'A', 0, 'B', 0}, Reads(CString(u"keep"))},
      {"8-bit text short of bytes", {0x05, 0, 0, 0, 'A', 'B'}, Reads(std::string("keep"))},
      {"uint vector short", {0x03, 0, 0, 0, 1, 0, 0, 0}, Reads(std::vector<unsigned int>{9})},
      {"CString vector short", {0x02, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
       Reads(std::vector<CString>{CString(u"k")})},
      {"bit vector short", {0x08, 0, 0, 0, 1, 2, 3, 4}, Reads(fiveBits, sameBits)},
      {"placement short", {0x2C, 0, 0, 0, 0x2C, 0, 0, 0, 1}, Reads(SamplePlacement(), samePlacement)},
      {"date without its DATE", {0, 0, 0, 0, 1, 2, 3}, Reads(COleDateTime(static_cast<DATE>(5.0)), sameDate)},
      {"rect short", {1, 0, 0, 0, 2, 0, 0, 0}, Reads(CRect(9, 9, 9, 9))},
      // Hostile lengths: nothing is allocated for data that is not there.
      {"wide length beyond the data", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'A', 0},
       Reads(std::u16string(u"keep"))},
      {"wide length 0xFFFFFFFE", {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}, Reads(CString(u"keep"))},
      {"8-bit length beyond the data", {0xFE, 0xFF, 0xFF, 0xFF, 'A'}, Reads(std::string("keep"))},
      {"uint count beyond the data", {0xFF, 0xFF, 0xFF, 0x3F}, Reads(std::vector<unsigned int>{1, 2})},
      {"CString count beyond the data", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, Reads(std::vector<CString>{})},
      {"bit vector count beyond the data", {0xF0, 0xFF, 0xFF, 0xFF}, Reads(fiveBits, sameBits)},
      {"placement length beyond the data", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}, Reads(SamplePlacement(), samePlacement)},
      {"memory file size beyond the data", {1, 0, 0, 0x10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
       [](CRKFile& f, bool& kept) {
         // The target holds the 4 bytes of one int, and keeping that size counts as having kept
         // its value.
         CRKMemFile v(false, 0, 0);
         v << 1;
         try {
           f >> v;
         } catch (const CRKException&) {
           kept = v.GetFileSize() == 4;
           throw;
         }
       }},
  };
  for (const Case& c : cases) {
    CRKMemFile f;
    streamtest::Fill(f, c.data);
    // Starts false, so a read that does not throw at all fails the last check too.
    bool kept = false;
    DWORD system = 0;
    EXPECT_EQ(streamtest::ThrownCode([&] { c.read(f, kept); }, &system), RKERR_FILE_READ) << c.what;
    EXPECT_EQ(system, static_cast<DWORD>(ERROR_HANDLE_EOF)) << c.what;
    EXPECT_TRUE(kept) << c.what;
  }
}

// ReadCount answers a count only if at least count times minBytesEach bytes remain behind it,
// taking 1 byte per element when the caller says 0. A list can then be sized by the count without
// reserving memory for elements that are not there.
TEST(RKFileStream, AListCountIsAnsweredOnlyWhenTheDataHoldsThatManyElements) {
  struct Case {
    const char* what;
    streamtest::Bytes data;  // the count, then what follows it
    UINT minBytesEach;
    bool answered;
  };
  // In 32 bits, 0xFFFFFFFF elements of 0xFFFFFFFF bytes would multiply to 1, which is just the one
  // byte present in that case, so the comparison needs a wider product.
  const Case cases[] = {
      {"no elements", {0, 0, 0, 0}, 4, true},
      {"two of four bytes, exactly there", {2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 4, true},
      {"two of four bytes, one byte short", {2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7}, 4, false},
      {"the largest count", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, 4, false},
      {"the largest count of the largest elements", {0xFF, 0xFF, 0xFF, 0xFF, 1}, 0xFFFFFFFF, false},
      // An element takes at least one byte, whatever the caller says.
      {"elements of no bytes", {3, 0, 0, 0, 1, 2}, 0, false},
      {"elements of no bytes, one byte each there", {3, 0, 0, 0, 1, 2, 3}, 0, true},
      {"the count itself cut", {2, 0, 0}, 1, false},
  };
  for (const Case& c : cases) {
    CRKMemFile f;
    streamtest::Fill(f, c.data);
    // A recognisable value that stays in place if ReadCount throws before the assignment.
    DWORD count = 0xDEAD;
    DWORD system = 0;
    const DWORD code = streamtest::ThrownCode([&] { count = f.ReadCount(c.minBytesEach); }, &system);
    if (c.answered) {
      EXPECT_EQ(code, 0u) << c.what;
      // The first byte is the whole count here because the answered counts are below 256.
      EXPECT_EQ(count, static_cast<DWORD>(c.data[0])) << c.what;
      LONGLONG position = 0;
      // On success only the count is consumed, which leaves the position at the first element.
      f.GetFilePosition(position);
      EXPECT_EQ(position, 4) << c.what;
    } else {
      EXPECT_EQ(code, static_cast<DWORD>(RKERR_FILE_READ)) << c.what;
      EXPECT_EQ(system, static_cast<DWORD>(ERROR_HANDLE_EOF)) << c.what;
      EXPECT_EQ(count, 0xDEADu) << c.what;
    }
  }
  // A disk stream counts the bytes of its file, read ahead or not.
  testsupport::TestFolder folder;
  const std::u16string path = folder.Win(u"list.bin");
  {
    // Created without sharing, so this stream has to be closed before the reader below can open
    // the file.
    CRKFile out;
    out.Create(path, false, 0, 0);
    out << 3u << 7 << 8 << 9;
    out.Close();
  }
  CRKFile in;
  in.Open(path, true, false, 0);
  // Three elements of 4 bytes need 12, exactly what is left. With 5 bytes each they would need 15,
  // so the second call throws.
  EXPECT_EQ(in.ReadCount(4), 3u);
  in.Seek(0, CRKFile::eSeekBegin);
  EXPECT_EQ(streamtest::ThrownCode([&] { in.ReadCount(5); }), static_cast<DWORD>(RKERR_FILE_READ));
}

TEST(RKFileStream, RawReadAtTheEndStillAnswersTheCount) {
  CRKMemFile f;
  streamtest::Fill(f, {1, 2, 3});
  BYTE out[8];
  // Unlike a typed read, a raw Read at the end does not throw: it delivers the 3 bytes there are,
  // then 0.
  EXPECT_EQ(f.Read(out, 8), 3u);
  EXPECT_EQ(f.Read(out, 8), 0u);
}

TEST(RKFileStream, LengthChecksSeeBytesExposedThroughGetBuffer) {
  CRKMemFile f(false, 0, 0);
  const BYTE record[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 'O', 0, 'K', 0};
  // These bytes are stored through the pointer and not written, so the position is still 0. The
  // stream must count them as data, or its length check would refuse the string's two units.
  std::memcpy(f.GetBuffer(sizeof record), record, sizeof record);
  CString s;
  f >> s;
  EXPECT_EQ(s, CString(u"OK"));
}

}  // namespace
