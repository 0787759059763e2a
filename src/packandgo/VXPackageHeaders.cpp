// The package header and the packet header: their byte layout and their
// checked reading (VXPackage.h).
#include <algorithm>
#include <cstring>

#include "base/RKFile.h"
#include "src/packandgo/VXPackage.h"

namespace {

// The bytes between the stream's position and the end of a file of fileSize bytes.
ULONGLONG PackageHeadersLeft(CRKFile& file, ULONGLONG fileSize) {
  LONGLONG position = 0;
  file.GetFilePosition(position);
  return fileSize > static_cast<ULONGLONG>(position) ? fileSize - static_cast<ULONGLONG>(position) : 0;
}

// A text of the stream's string form, either the current one (0xFFFFFFFF,
// UTF-16 code units) or the older 8-bit one (a byte count first). Its length
// is checked before anything is read for it: a damaged length would
// otherwise ask for gigabytes.
DWORD PackageHeadersReadText(CRKFile& file, ULONGLONG fileSize, CString& text) {
  LONGLONG start = 0;
  file.GetFilePosition(start);
  const ULONGLONG left = PackageHeadersLeft(file, fileSize);
  if (left < 4) return VXPackage::eReadError;
  DWORD first = 0;
  file >> first;
  ULONGLONG bytes = 4 + static_cast<ULONGLONG>(first);
  if (first == 0xFFFFFFFF) {
    if (left < 8) return VXPackage::eReadError;
    DWORD units = 0;
    file >> units;
    if (units > SPacketHeader::kMaxTextChars) return VXPackage::eBadPacketHeader;
    bytes = 8 + 2 * static_cast<ULONGLONG>(units);
  } else if (first > SPacketHeader::kMaxTextChars) {
    return VXPackage::eBadPacketHeader;
  }
  if (bytes > left) return VXPackage::eBadPacketHeader;
  // The stream converts either form; its length is known to fit now.
  file.Seek(start, CRKFile::eSeekBegin);
  file >> text;
  return VXPackage::eNoError;
}

// A zero-padded text field of the package header.
void PackageHeadersWriteField(CRKFile& file, const CString& text) {
  char16_t field[SPackageHeader::kTextBytes / 2] = {};
  const int length = std::min(text.GetLength(), static_cast<int>(SPackageHeader::kTextChars));
  if (length > 0) std::memcpy(field, text.GetString(), 2 * static_cast<size_t>(length));
  file.Write(field, sizeof field);
}

CString PackageHeadersReadField(CRKFile& file) {
  char16_t field[SPackageHeader::kTextBytes / 2] = {};
  file.ReadExact(field, sizeof field);
  field[SPackageHeader::kTextChars] = 0;
  return CString(field);
}

}  // namespace

DWORD SPackageHeader::Read(CRKFile& file) {
  const ULONGLONG size = static_cast<ULONGLONG>(file.GetFileSize());
  file.Seek(0, CRKFile::eSeekBegin);
  if (size < 4) return VXPackage::eReadError;
  file >> dwMagic;
  if (dwMagic != kPackageMagic) return VXPackage::eNotAPackage;
  if (size < 6 + 2 * kTextBytes) return VXPackage::eReadError;
  file >> wVersion;
  strComment = PackageHeadersReadField(file);
  strCreator = PackageHeadersReadField(file);
  if (wVersion >= 2) {
    if (size < kSize) return VXPackage::eReadError;
    file >> dtCreated;
  }
  return VXPackage::eNoError;
}

void SPackageHeader::Write(CRKFile& file) const {
  file << dwMagic << wVersion;
  PackageHeadersWriteField(file, strComment);
  PackageHeadersWriteField(file, strCreator);
  if (wVersion >= 2) file << dtCreated;
}

DWORD SPacketHeader::Read(CRKFile& file, ULONGLONG fileSize) {
  if (PackageHeadersLeft(file, fileSize) < 4) return VXPackage::eReadError;
  file >> dwMagic;
  if (dwMagic != kPackageMagic) return VXPackage::eBadPacketHeader;
  // version, type, flags, both sizes, attributes, digest
  if (PackageHeadersLeft(file, fileSize) < 2 + 4 + 4 + 8 + 8 + 4 + 16) return VXPackage::eReadError;
  file >> wVersion >> nType >> dwFlags >> ullOriginalSize >> ullStoredSize >> dwAttributes;
  file.ReadExact(digest, sizeof digest);
  if (DWORD e = PackageHeadersReadText(file, fileSize, strName)) return e;
  if (PackageHeadersLeft(file, fileSize) < 8) return VXPackage::eReadError;
  file >> ullKind;
  if (DWORD e = PackageHeadersReadText(file, fileSize, strPath)) return e;
  if (PackageHeadersLeft(file, fileSize) < 8) return VXPackage::eReadError;
  file >> dtModified;
  return VXPackage::eNoError;
}

void SPacketHeader::Write(CRKFile& file) const {
  file << dwMagic << wVersion << nType << dwFlags << ullOriginalSize << ullStoredSize << dwAttributes;
  file.Write(digest, sizeof digest);
  file << strName << ullKind << strPath << dtModified;
}

ULONGLONG SPacketHeader::StoredHeaderSize() const {
  return 82 + 2 * (static_cast<ULONGLONG>(strName.GetLength()) + static_cast<ULONGLONG>(strPath.GetLength()));
}

CString SPacketHeader::GetDigestText() const {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  CString text;
  for (BYTE b : digest) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}
