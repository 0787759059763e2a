// A page appended to a TIFF file: the picture is encoded as a TIFF of its
// own, and its directories join the end of the file's chain with every
// offset they hold moved by where its bytes land. The result is written
// aside and put in place whole, so a failure leaves the file as it was.
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingSdk.h"
#include "posix/Fd.h"
#include "save/WriteAside.h"
#include "session/SessionState.h"
#include "win32/Paths.h"

namespace plat::img {

using session::State;

namespace {

// Classic TIFF of either byte order; BigTIFF is not read.
class TiffAppendBytes {
 public:
  TiffAppendBytes(std::vector<BYTE>& bytes, bool little) : m_bytes(bytes), m_little(little) {}
  bool Has(size_t at, size_t length) const { return at <= m_bytes.size() && length <= m_bytes.size() - at; }
  uint32_t Read(size_t at, int size) const {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
      const uint32_t byte = m_bytes[at + (m_little ? size_t(i) : size_t(size - 1 - i))];
      v |= byte << (8 * i);
    }
    return v;
  }
  void Write(size_t at, uint32_t v, int size) {
    for (int i = 0; i < size; ++i) m_bytes[at + (m_little ? size_t(i) : size_t(size - 1 - i))] = BYTE(v >> (8 * i));
  }

 private:
  std::vector<BYTE>& m_bytes;
  bool m_little;
};

// Whether the bytes are a classic TIFF; its byte order.
std::optional<bool> TiffAppendOrder(const std::vector<BYTE>& bytes) {
  if (bytes.size() < 8) return std::nullopt;
  if (bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) return true;
  if (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42) return false;
  return std::nullopt;
}

int TiffAppendTypeSize(uint32_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;   // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                   // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: return 8;          // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
  }
}

// Tags whose values are offsets into the file, and those of them that point
// at directories of their own.
bool TiffAppendIsOffsetTag(uint32_t tag) {
  return tag == 273 || tag == 288 || tag == 324 || tag == 330 || tag == 513 || tag == 34665 || tag == 34853 ||
         tag == 40965;
}
bool TiffAppendIsDirectoryTag(uint32_t tag) { return tag == 330 || tag == 34665 || tag == 34853 || tag == 40965; }

// The page's directory at `at` (and the directories it points at) moved by
// `by`; false for a directory that leaves the bytes or loops.
bool TiffAppendMove(TiffAppendBytes& page, size_t at, uint32_t by, std::set<size_t>& seen) {
  while (at != 0) {
    if (!seen.insert(at).second || !page.Has(at, 2)) return false;
    const uint32_t count = page.Read(at, 2);
    if (!page.Has(at + 2, size_t(count) * 12 + 4)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t entry = at + 2 + size_t(i) * 12;
      const uint32_t tag = page.Read(entry, 2), type = page.Read(entry + 2, 2), n = page.Read(entry + 4, 4);
      const int size = TiffAppendTypeSize(type);
      if (size == 0) continue;
      const uint64_t length = uint64_t(size) * n;
      size_t values = entry + 8;
      if (length > 4) {
        const uint32_t offset = page.Read(entry + 8, 4);
        if (!page.Has(offset, length)) return false;
        page.Write(entry + 8, offset + by, 4);
        values = offset;
      }
      if (!TiffAppendIsOffsetTag(tag) || (size != 2 && size != 4)) continue;
      for (uint32_t k = 0; k < n; ++k) {
        const uint32_t value = page.Read(values + size_t(k) * size, size);
        if (TiffAppendIsDirectoryTag(tag) && !TiffAppendMove(page, value, by, seen)) return false;
        if (size == 2 && value + by > 0xFFFF) return false;
        page.Write(values + size_t(k) * size, value + by, size);
      }
    }
    const size_t next = at + 2 + size_t(count) * 12;
    const uint32_t following = page.Read(next, 4);
    if (following != 0) page.Write(next, following + by, 4);
    at = following;
  }
  return true;
}

// The file's bytes with the page's directories joined to the end of its
// chain; false with the reason.
bool TiffAppendJoin(std::vector<BYTE>& file, std::vector<BYTE> page, CString& error) {
  const std::optional<bool> fileOrder = TiffAppendOrder(file), pageOrder = TiffAppendOrder(page);
  if (!fileOrder) {
    error = u"pages can be appended only to a TIFF file";
    return false;
  }
  if (!pageOrder || *pageOrder != *fileOrder) {
    error = u"the page's byte order differs from the file's";
    return false;
  }
  TiffAppendBytes existing(file, *fileOrder);
  // The last directory of the file's chain.
  size_t at = existing.Read(4, 4), last = 0;
  std::set<size_t> seen;
  while (at != 0) {
    if (!seen.insert(at).second || !existing.Has(at, 2) || !existing.Has(at + 2, size_t(existing.Read(at, 2)) * 12 + 4)) {
      error = u"the TIFF file's directories are damaged";
      return false;
    }
    last = at + 2 + size_t(existing.Read(at, 2)) * 12;
    at = existing.Read(last, 4);
  }
  if (last == 0) {
    error = u"the TIFF file has no page";
    return false;
  }
  // Words start on even offsets.
  if (file.size() % 2) file.push_back(0);
  if (file.size() + page.size() > 0xFFFFFFFFull) {
    error = u"the TIFF file would grow past 4 GB";
    return false;
  }
  const uint32_t base = uint32_t(file.size());
  TiffAppendBytes added(page, *pageOrder);
  std::set<size_t> moved;
  const uint32_t first = added.Read(4, 4);
  if (!TiffAppendMove(added, first, base, moved)) {
    error = u"the page's directories are damaged";
    return false;
  }
  existing.Write(last, first + base, 4);
  file.insert(file.end(), page.begin(), page.end());
  return true;
}

bool TiffAppendIsTiff(int code) {
  return code == kFormatTIFF || code == kFormatTIFFLZW || code == kFormatTIFFPackBits || code == kFormatTIFFDeflate;
}

}  // namespace

int AppendTiffPage(Session session, const CString& path, int code) {
  std::vector<BYTE> page;
  CString refusal;
  if (!TiffAppendIsTiff(code)) refusal = u"pages can be appended only to a TIFF file";
  if (refusal.IsEmpty() && SaveMemory(session, code, page) != 1) return 0;  // the encoder's text stays
  return session::WithSession(session, [&](State& state) {
    if (!refusal.IsEmpty()) return session::Fail(state, refusal);
    const std::optional<std::string> posix = ToPosixPath(std::u16string_view(path.GetString()));
    std::ifstream in(posix ? *posix : std::string(), std::ios::binary);
    if (!posix || !in) return session::Fail(state, u"the file to append to cannot be read");
    std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CString error;
    if (!TiffAppendJoin(file, std::move(page), error)) return session::Fail(state, error);
    const bool written = save::WriteAside(path, false, [&](int fd, const std::string&, CString& failure) {
      // A failure asked for by a test lands after part of the bytes.
      const size_t part = save::TakeInjectedSaveFailure() ? file.size() / 2 : file.size();
      if (!posix::WriteAll(fd, file.data(), part) || part != file.size()) {
        failure = u"the file could not be written";
        return false;
      }
      return true;
    }, error);
    return written ? 1 : session::Fail(state, error);
  });
}

}  // namespace plat::img
