/*
 * Keeps one heap block and its length as an owned value and moves the bytes between memory, Base64
 * text, module resources and files. Incoming bytes go through Create, which sizes the block, while
 * the moves and Detach only hand the pointer over. A null pointer goes with size 0, but size 0 can
 * also go with a zero-length block, so test Size() rather than Buffer() for emptiness. The path
 * overloads turn exceptions into false; the stream operators let them reach the caller.
 */
#include "base/VXBlob.h"

#include <cstring>
#include <exception>
#include <string>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "win32/FileApi.h"
#include "win32/Resource.h"
#include "win32/WinError.h"

namespace {

// The library-wide Base64 alphabet.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The alphabet position of a character, or -1. Letters and digits are those
// of the "C" locale, so no locale can let other bytes into the data.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  // Must stay the inverse of kBase64Alphabet: 'b' gives 1 + 26 = 27, its index there.
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The largest length m_size can record; a file of 0x100000000 bytes is refused, as the cast to
// UINT would make it 0.
constexpr LONGLONG kMaxBlobSize = 0xFFFFFFFFll;

}  // namespace

VXBlob::VXBlob(const VXBlob& other) : CObject() { *this = other; }

VXBlob::VXBlob(VXBlob&& other) noexcept : CObject(), m_size(other.m_size), m_pData(other.m_pData) {
  // Without this reset both destructors would delete the same block.
  other.m_size = 0;
  other.m_pData = nullptr;
}

VXBlob::VXBlob(CRKFile* file) { Load(file); }

VXBlob::~VXBlob() { VXBlob::Clear(); }

VXBlob& VXBlob::operator=(const VXBlob& other) {
  // Clear would otherwise free the very bytes about to be copied.
  if (this == &other) return *this;
  Clear();
  // Records that carry an empty blob are copied by the hundred (a page's
  // history events): nothing to copy makes no block.
  if (other.m_size != 0) Create(other.m_size, other.m_pData);
  return *this;
}

VXBlob& VXBlob::operator=(VXBlob&& other) noexcept {
  if (this == &other) return *this;
  delete[] m_pData;
  m_size = other.m_size;
  m_pData = other.m_pData;
  other.m_size = 0;
  other.m_pData = nullptr;
  return *this;
}

void VXBlob::Create(UINT size, const BYTE* data) {
  if (m_pData && size != m_size) {
    // The new bytes first: data may point into the old ones.
    BYTE* fresh = new BYTE[size];
    if (size && data) std::memcpy(fresh, data, size);
    delete[] m_pData;
    m_pData = fresh;
    m_size = size;
    return;
  }
  // Reached with no block yet or with one of the right size. If new throws here, the blob is still
  // null with size 0.
  if (!m_pData) m_pData = new BYTE[size];
  m_size = size;
  if (size && data && data != m_pData) std::memmove(m_pData, data, size);
}

void VXBlob::Clear() {
  delete[] m_pData;
  m_pData = nullptr;
  m_size = 0;
}

void VXBlob::Fill(BYTE value) {
  if (m_pData) std::memset(m_pData, value, m_size);
}

BYTE* VXBlob::Detach() {
  BYTE* data = m_pData;
  m_pData = nullptr;
  m_size = 0;
  return data;
}

bool VXBlob::operator==(const VXBlob& other) const {
  if (m_size != other.m_size) return false;
  // Decided before memcmp, since either pointer may be null when there are no bytes.
  if (m_size == 0) return true;
  return std::memcmp(m_pData, other.m_pData, m_size) == 0;
}

bool VXBlob::Base64Encode(CStringA& text) const {
  text.Empty();
  if (m_size == 0) return true;
  std::string out;
  out.reserve((static_cast<size_t>(m_size) + 2) / 3 * 4);
  UINT i = 0;
  for (; i + 3 <= m_size; i += 3) {
    // Three bytes make 24 bits, cut into four 6-bit indexes: 4D 61 6E gives 19, 22, 5, 46, written
    // "TWFu".
    const uint32_t v = (uint32_t{m_pData[i]} << 16) | (uint32_t{m_pData[i + 1]} << 8) | m_pData[i + 2];
    out.push_back(kBase64Alphabet[(v >> 18) & 63]);
    out.push_back(kBase64Alphabet[(v >> 12) & 63]);
    out.push_back(kBase64Alphabet[(v >> 6) & 63]);
    out.push_back(kBase64Alphabet[v & 63]);
  }
  const UINT rest = m_size - i;
  if (rest) {
    // One or two bytes are left, padded with zero bits: 4D alone becomes "TQ==", 4D 61 becomes
    // "TWE=".
    uint32_t v = uint32_t{m_pData[i]} << 16;
    if (rest == 2) v |= uint32_t{m_pData[i + 1]} << 8;
    out.push_back(kBase64Alphabet[(v >> 18) & 63]);
    out.push_back(kBase64Alphabet[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  text = CStringA(std::move(out));
  return true;
}

bool VXBlob::Base64Decode(const CStringA& text) {
  Clear();
  const char* p = text.GetString();
  const size_t length = static_cast<size_t>(text.GetLength());
  std::string bytes;
  bytes.reserve(length / 4 * 3 + 3);
  uint32_t group = 0;
  int collected = 0;
  for (size_t i = 0; i < length; ++i) {
    const int v = Base64Value(p[i]);
    if (v < 0) break;  // "=", white space or anything else ends the data
    group = (group << 6) | static_cast<uint32_t>(v);
    if (++collected == 4) {
      bytes.push_back(static_cast<char>(group >> 16));
      bytes.push_back(static_cast<char>(group >> 8));
      bytes.push_back(static_cast<char>(group));
      group = 0;
      collected = 0;
    }
  }
  // An unfinished group is shifted up as if it were full. "TQ" holds 12 bits, moves up by 12 to
  // 4D0000 and yields the byte 4D. A single leftover character has only 6 bits, too few for a
  // byte, and is dropped.
  if (collected >= 2) {
    group <<= 6 * (4 - collected);
    bytes.push_back(static_cast<char>(group >> 16));
    if (collected == 3) bytes.push_back(static_cast<char>(group >> 8));
  }
  if (!bytes.empty()) Create(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
  return true;
}

bool VXBlob::LoadFromResource(HINSTANCE module, UINT id, LPCWSTR type) {
  Clear();
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  HGLOBAL handle = info ? LoadResource(module, info) : nullptr;
  const void* data = handle ? LockResource(handle) : nullptr;
  if (data) Create(SizeofResource(module, info), static_cast<const BYTE*>(data));
  if (handle) FreeResource(handle);
  // True even when the resource was not found; the caller learns that from Size().
  return true;
}

bool VXBlob::Load(CRKFile* file) {
  const LONGLONG size = file->GetFileSize();
  // A size that a blob cannot hold would be cut to its low 32 bits.
  if (size < 0 || size > kMaxBlobSize) {
    Clear();
    return false;
  }
  Create(static_cast<UINT>(size));
  const UINT read = file->Read(m_pData, static_cast<UINT>(size));
  // The count is compared with the size of the whole file, not with what lies after the current
  // position.
  return read == static_cast<UINT>(size);
}

bool VXBlob::Load(LPCWSTR path) {
  try {
    CRKFile file;
    file.Open(std::u16string(path), true, false, 0);
    const LONGLONG size = file.GetFileSize();
    if (size < 0 || size > kMaxBlobSize) {
      file.Close();
      // Unlike the stream overload, this refusal leaves the blob's earlier bytes in place, as does
      // a failed Open.
      return false;
    }
    Create(static_cast<UINT>(size));
    const UINT read = file.Read(m_pData, static_cast<UINT>(size));
    file.Close();
    return read == static_cast<UINT>(size);
  } catch (const CException&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

bool VXBlob::Store(CRKFile* file) const {
  // Gives Write a valid address when the blob has no block; the count is then 0.
  static const BYTE nothing = 0;
  return file->Write(m_pData ? m_pData : &nothing, m_size) == m_size;
}

bool VXBlob::Store(LPCWSTR path) const {
  try {
    CRKFile file;
    file.Create(std::u16string(path), false, FILE_SHARE_READ, 0);
    const bool written = Store(&file);
    // Closed inside the try, so that an exception from Close also ends in false.
    file.Close();
    return written;
  } catch (const CException&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

CRKFile& operator<<(CRKFile& file, const VXBlob& blob) {
  file << static_cast<unsigned int>(blob.Size());
  if (blob.Size() != 0) file.Write(blob.Buffer(), blob.Size());
  return file;
}

CRKFile& operator>>(CRKFile& file, VXBlob& blob) {
  unsigned int size = 0;
  file >> size;
  if (size == 0) {
    blob.Clear();
    return file;
  }
  // The size comes from the data: a damaged record must not make us allocate
  // gigabytes for bytes that are not there.
  LONGLONG position = 0;
  file.GetFilePosition(position);
  // Counted after the size dword has been read. A stored size of 100 with 40 bytes left throws
  // before Create, so the blob keeps what it held.
  const LONGLONG remaining = file.GetFileSize() - position;
  if (remaining < static_cast<LONGLONG>(size))
    throw CRKException(RKERR_FILE_READ, ERROR_HANDLE_EOF, RK_SOURCE_FILE, __LINE__, true);
  blob.Create(size);
  file.Read(blob.Buffer(), size);
  return file;
}
