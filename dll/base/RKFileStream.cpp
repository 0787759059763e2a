// The system's byte encoding of typed values in a CRKFile: raw little-endian
// scalars, strings with a length (0xFFFFFFFF announces UTF-16 code units, any
// other first dword is the byte length of 8-bit text in the ANSI code page),
// and the structured values, with nothing between values.
//
// Every value reaches the storage through the virtual Write and Read or
// through the stream's window (a plain copy, open only while no checksum
// runs; a disk file scrambles its buffer when it sends it), so scrambling and
// the checksum cover every byte. An extraction reads into a temporary and assigns
// only a complete value; data that ends early throws the end-of-file
// exception, and a length is checked against the bytes left before anything
// is allocated for it.
#include <algorithm>
#include <bit>
#include <cstring>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TextUnits.h"
#include "win32/Geometry.h"
#include "win32/OleCurrency.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

static_assert(std::endian::native == std::endian::little, "the encoding is the host's byte order");
static_assert(sizeof(char16_t) == 2 && sizeof(float) == 4 && sizeof(double) == 8);

namespace {
constexpr DWORD kWideMarker = 0xFFFFFFFF;
// A string whose byte length does not fit one Write cannot be encoded.
constexpr size_t kMaxWideLength = 0x7FFFFFFF;
constexpr size_t kMaxNarrowLength = 0xFFFFFFFE;
// Strings up to this many units go out in one Write with their header.
constexpr size_t kShortWide = 56;

// The two forms a string may be stored in, as they lie in the data.
struct StoredText {
  bool wide = false;
  std::u16string units;  // wide form: every code unit
  std::string bytes;     // 8-bit form: every byte
};

StoredText ReadStoredText(CRKFile& f) {
  StoredText t;
  DWORD first = 0;
  f.ReadExact(&first, 4);
  if (first == kWideMarker) {
    t.wide = true;
    DWORD n = 0;
    f.ReadExact(&n, 4);
    if (n == 0) return t;
    if (n > kMaxWideLength) CRKFile::ThrowEndOfFile();
    f.RequireBytes(2ull * n);
    t.units.resize(n);
    f.ReadExact(t.units.data(), 2 * n);
    return t;
  }
  if (first == 0) return t;
  f.RequireBytes(first);
  t.bytes.resize(first);
  f.ReadExact(t.bytes.data(), first);
  return t;
}

// The number of UTF-16 units before the first NUL among n little-endian
// units at p (n when there is none), four units at a time; p + 2n <= end.
size_t UnitsBeforeNul(const BYTE* p, size_t n, const BYTE* end) {
  constexpr uint64_t kLow = 0x0001000100010001ull, kHigh = 0x8000800080008000ull;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t x;
    std::memcpy(&x, p + 2 * i, 8);
    if ((x - kLow) & ~x & kHigh) break;  // a zero unit among these four
  }
  if (i < n && i + 4 > n && end - (p + 2 * i) >= 8) {
    // The last one to three units, read as a whole word with the units
    // beyond them set to non-zero.
    uint64_t x;
    std::memcpy(&x, p + 2 * i, 8);
    x |= ~0ull << (16 * (n - i));
    if (!((x - kLow) & ~x & kHigh)) return n;
  }
  for (; i < n; ++i)
    if ((p[2 * i] | p[2 * i + 1]) == 0) return i;
  return n;
}

DWORD ReadDword(CRKFile& f) {
  unsigned int v = 0;
  f >> v;
  return v;
}

// Reads count elements of four bytes in pieces that one Read can take.
void ReadDwords(CRKFile& f, unsigned int* p, size_t count) {
  constexpr size_t kPiece = 1u << 28;
  while (count != 0) {
    const size_t n = std::min(count, kPiece);
    f.ReadExact(p, static_cast<UINT>(4 * n));
    p += n;
    count -= n;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Strings

// Marker, length and code units where the window has no room: a short string
// goes out in one piece.
void CRKFile::PutWideSlow(const char16_t* p, size_t n) {
  if (n > kMaxWideLength) RKTHROW(RKERR_FILE_WRITE, ERROR_INVALID_PARAMETER);
  const DWORD header[2] = {kWideMarker, static_cast<DWORD>(n)};
  const size_t total = 8 + 2 * n;
  if (n <= kShortWide) {
    BYTE buffer[8 + 2 * kShortWide];
    std::memcpy(buffer, header, 8);
    if (n != 0) std::memcpy(buffer + 8, p, 2 * n);
    Write(buffer, static_cast<UINT>(total));
    return;
  }
  Write(header, 8);
  Write(p, static_cast<UINT>(2 * n));
}

// A wide-form string lying whole in the window, taken from there; false
// (nothing consumed) when it is not that simple.
bool CRKFile::TryGetWide(std::u16string& text) {
  const size_t room = static_cast<size_t>(m_getEnd - m_get);
  if (room < 8) return false;
  DWORD header[2];
  std::memcpy(header, m_get, 8);
  if (header[0] != kWideMarker || header[1] > (room - 8) / 2) return false;
  text.resize(header[1]);
  if (header[1] != 0) std::memcpy(text.data(), m_get + 8, 2 * static_cast<size_t>(header[1]));
  m_get += 8 + 2 * static_cast<size_t>(header[1]);
  return true;
}

CRKFile& CRKFile::operator<<(const std::u16string& v) {
  PutWide(v.data(), v.size());
  return *this;
}

CRKFile& CRKFile::operator<<(const char16_t* v) {
  PutWide(v, plat::StrLen(v));
  return *this;
}

CRKFile& CRKFile::operator<<(const std::string& v) {
  if (v.size() > kMaxNarrowLength) RKTHROW(RKERR_FILE_WRITE, ERROR_INVALID_PARAMETER);
  const DWORD n = static_cast<DWORD>(v.size());
  Write(&n, 4);
  if (n != 0) Write(v.data(), n);
  return *this;
}

CRKFile& CRKFile::operator>>(CString& v) {
  // A wide-form string lying whole in the window goes straight into v's buffer.
  const size_t room = static_cast<size_t>(m_getEnd - m_get);
  if (room >= 8) {
    DWORD header[2];
    std::memcpy(header, m_get, 8);
    if (header[0] == kWideMarker && header[1] <= (room - 8) / 2) {
      const BYTE* units = m_get + 8;
      const size_t n = header[1];
      const size_t length = UnitsBeforeNul(units, n, m_getEnd);
      if (length == 0)
        v.Empty();
      else
        std::memcpy(v.GetBufferSetLength(static_cast<int>(length)), units, 2 * length);
      m_get += 8 + 2 * n;
      return *this;
    }
  }
  StoredText t = ReadStoredText(*this);
  if (t.wide)
    v = CString(rklib::detail::CutAtNul(std::move(t.units)));
  else
    v = CString(plat::FromCodePage(rklib::detail::CutAtNul(std::move(t.bytes)), CP_THREAD_ACP));
  return *this;
}

CRKFile& CRKFile::operator>>(std::u16string& v) {
  if (TryGetWide(v)) return *this;
  StoredText t = ReadStoredText(*this);
  if (t.wide)
    v = std::move(t.units);  // NUL characters inside are kept
  else
    v = plat::FromCodePage(rklib::detail::CutAtNul(std::move(t.bytes)), CP_THREAD_ACP);
  return *this;
}

CRKFile& CRKFile::operator>>(std::string& v) {
  StoredText t = ReadStoredText(*this);
  if (t.wide)
    v = plat::ToCodePage(rklib::detail::CutAtNul(std::move(t.units)), CP_THREAD_ACP);
  else
    v = std::move(t.bytes);  // NUL bytes inside are kept
  return *this;
}

// ---------------------------------------------------------------------------
// Containers

CRKFile& CRKFile::operator<<(const std::vector<unsigned int>& v) {
  if (v.size() > 0xFFFFFFFFu) RKTHROW(RKERR_FILE_WRITE, ERROR_INVALID_PARAMETER);
  const DWORD n = static_cast<DWORD>(v.size());
  Write(&n, 4);
  constexpr size_t kPiece = 1u << 28;
  for (size_t done = 0; done < v.size(); done += kPiece)
    Write(v.data() + done, static_cast<UINT>(4 * std::min(kPiece, v.size() - done)));
  return *this;
}

CRKFile& CRKFile::operator>>(std::vector<unsigned int>& v) {
  const DWORD n = ReadCount(4);
  std::vector<unsigned int> values(n);
  ReadDwords(*this, values.data(), n);
  v.swap(values);
  return *this;
}

CRKFile& CRKFile::operator<<(const std::vector<CString>& v) {
  if (v.size() > 0xFFFFFFFFu) RKTHROW(RKERR_FILE_WRITE, ERROR_INVALID_PARAMETER);
  const DWORD n = static_cast<DWORD>(v.size());
  Write(&n, 4);
  for (const CString& s : v) *this << s;
  return *this;
}

CRKFile& CRKFile::operator>>(std::vector<CString>& v) {
  // Every string takes at least its four-byte length.
  const DWORD n = ReadCount(4);
  std::vector<CString> values;
  values.reserve(std::min<DWORD>(n, 4096));
  for (DWORD i = 0; i < n; ++i) {
    CString s;
    *this >> s;
    values.push_back(std::move(s));
  }
  v.swap(values);
  return *this;
}

// ---------------------------------------------------------------------------
// Bit vectors: the storage rounded up to whole 32-bit words

CRKFile& CRKFile::operator<<(const CBitVector& v) {
  const DWORD n = v.BufferSize();
  Write(&n, 4);
  if (n != 0) {
    if (v.GetList() != nullptr) {
      Write(v.GetList(), n);
    } else {
      const std::vector<BYTE> zeros(n, 0);
      Write(zeros.data(), n);
    }
  }
  return *this;
}

CRKFile& CRKFile::operator>>(CBitVector& v) {
  LoadBitVector(v);
  return *this;
}

void CRKFile::LoadBitVector(CBitVector& v) {
  const DWORD n = ReadDword(*this);
  if (n == 0) {
    v.Clear();  // the size is kept, every bit cleared
    return;
  }
  RequireBytes(n);
  std::unique_ptr<BYTE[]> bytes(new BYTE[n]);
  ReadExact(bytes.get(), n);
  v.AssignMemBlock(bytes.get(), n, 0);
}

// ---------------------------------------------------------------------------
// Geometry, window placement, currency and dates

namespace {
constexpr DWORD kPlacementBytes = 44;
}

CRKFile& CRKFile::operator<<(const WINDOWPLACEMENT& v) {
  const int32_t fields[12] = {static_cast<int32_t>(v.length),
                            static_cast<int32_t>(v.flags),
                            static_cast<int32_t>(v.showCmd),
                            v.ptMinPosition.x,
                            v.ptMinPosition.y,
                            v.ptMaxPosition.x,
                            v.ptMaxPosition.y,
                            v.rcNormalPosition.left,
                            v.rcNormalPosition.top,
                            v.rcNormalPosition.right,
                            v.rcNormalPosition.bottom,
                            0};
  BYTE bytes[4 + kPlacementBytes];
  std::memcpy(bytes, &kPlacementBytes, 4);
  std::memcpy(bytes + 4, fields, kPlacementBytes);
  Write(bytes, sizeof bytes);
  return *this;
}

CRKFile& CRKFile::operator>>(WINDOWPLACEMENT& v) {
  const DWORD n = ReadDword(*this);
  WINDOWPLACEMENT w{};
  if (n == kPlacementBytes) {
    int32_t f[11];
    ReadExact(f, kPlacementBytes);
    w.flags = static_cast<UINT>(f[1]);
    w.showCmd = static_cast<UINT>(f[2]);
    w.ptMinPosition.x = f[3];
    w.ptMinPosition.y = f[4];
    w.ptMaxPosition.x = f[5];
    w.ptMaxPosition.y = f[6];
    w.rcNormalPosition.left = f[7];
    w.rcNormalPosition.top = f[8];
    w.rcNormalPosition.right = f[9];
    w.rcNormalPosition.bottom = f[10];
  } else {
    // A record of another length is skipped (through Read, so a running
    // checksum still covers it) and gives a cleared placement.
    RequireBytes(n);
    BYTE skip[256];
    for (DWORD left = n; left != 0;) {
      const UINT k = std::min<DWORD>(left, sizeof skip);
      ReadExact(skip, k);
      left -= k;
    }
  }
  w.length = kPlacementBytes;
  v = w;
  return *this;
}

CRKFile& CRKFile::operator<<(const CRect& v) {
  const int32_t f[4] = {v.left, v.top, v.right, v.bottom};
  Write(f, sizeof f);
  return *this;
}

CRKFile& CRKFile::operator>>(CRect& v) {
  int32_t f[4];
  ReadExact(f, sizeof f);
  v.left = f[0];
  v.top = f[1];
  v.right = f[2];
  v.bottom = f[3];
  return *this;
}

CRKFile& CRKFile::operator<<(const CSize& v) {
  const int32_t f[2] = {v.cx, v.cy};
  Write(f, sizeof f);
  return *this;
}

CRKFile& CRKFile::operator>>(CSize& v) {
  int32_t f[2];
  ReadExact(f, sizeof f);
  v.cx = f[0];
  v.cy = f[1];
  return *this;
}

// The currency value alone (units of 1/10000); the status is not stored.
CRKFile& CRKFile::operator<<(const COleCurrency& v) {
  *this << static_cast<long long>(v.m_cur.int64);
  return *this;
}

CRKFile& CRKFile::operator>>(COleCurrency& v) {
  long long units = 0;
  *this >> units;
  v.m_cur.int64 = units;
  return *this;
}

// The status, then the DATE only for a valid value.
CRKFile& CRKFile::operator<<(const COleDateTime& v) {
  const DWORD status = static_cast<DWORD>(v.m_status);
  if (status == 0) {
    BYTE bytes[12];
    const DATE dt = v.m_dt;
    std::memcpy(bytes, &status, 4);
    std::memcpy(bytes + 4, &dt, 8);
    Write(bytes, sizeof bytes);
  } else {
    Write(&status, 4);
  }
  return *this;
}

CRKFile& CRKFile::operator>>(COleDateTime& v) {
  const DWORD status = ReadDword(*this);
  if (status == 0) {
    double dt = 0;
    *this >> dt;
    v.m_dt = dt;
    v.m_status = COleDateTime::valid;
  } else {
    // A status the type does not know is taken as invalid.
    v.m_status = status == 2 ? COleDateTime::null : COleDateTime::invalid;
  }
  return *this;
}
