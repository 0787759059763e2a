// The stored forms of the run settings and of the original-data record.
// Every record and item starts with a version word of 1, which readers skip.
#include "src/packandgo/RKPaGRecords.h"

#include <algorithm>

#include "base/RKFile.h"

namespace pag {

namespace {

constexpr WORD kRecordVersion = 1;

// The fewest bytes one stored element can take: its fixed fields and an
// empty text (one length word). A count is checked against them before
// anything is reserved for it.
constexpr ULONGLONG kLeastScanItemBytes = 2 + 4 + 4 + 4;
// Key and value, both empty: two length words, 8 bytes.
constexpr ULONGLONG kLeastMapEntryBytes = 4 + 4;
constexpr ULONGLONG kLeastFolderBytes = 2 + 4 + 8 + 4;

// Reads an element count and has the stream confirm that many smallest elements can still follow,
// so callers may reserve by the result. The product is formed in 64 bits and cannot wrap: a count
// of 1000 folders asks for 18000 bytes.
DWORD ReadCount(CRKFile& stream, ULONGLONG leastElementBytes) {
  DWORD count = 0;
  stream >> count;
  stream.RequireBytes(count * leastElementBytes);
  return count;
}

}  // namespace

// ---- run settings
void SRunSettings::Reset() { *this = SRunSettings(); }

void SRunSettings::RemoveItems(int kind) {
  if (kind == 0) {
    m_ScanItems.clear();
    return;
  }
  std::erase_if(m_ScanItems, [kind](const SScanItem& item) { return item.m_nKind == kind; });
}

bool SRunSettings::Store(CRKFile& stream) const {
  try {
    // The order here is the stored format, and Load must read the same fields in the same order.
    // The item count comes last because the items follow it directly.
    stream << kRecordVersion << static_cast<unsigned int>(m_dwFlags) << m_strPackageFolder << m_strPackageName
           << m_nPurgeMode << m_strRestorePackage << m_strTargetFolder << m_strVerifyPackage
           << static_cast<unsigned int>(m_ScanItems.size());
    for (const SScanItem& item : m_ScanItems)
      stream << kRecordVersion << item.m_nKind << static_cast<unsigned int>(item.m_dwReserved) << item.m_strPath;
    return true;
  } catch (...) {
    return false;
  }
}

bool SRunSettings::Load(CRKFile& stream) {
  // This also puts the package extension back to its default. Since it is not stored, a caller
  // using another one has to set it again after loading.
  Reset();
  try {
    WORD version = 0;
    unsigned int flags = 0;
    stream >> version >> flags >> m_strPackageFolder >> m_strPackageName >> m_nPurgeMode >> m_strRestorePackage >>
        m_strTargetFolder >> m_strVerifyPackage;
    m_dwFlags = flags;
    const DWORD count = ReadCount(stream, kLeastScanItemBytes);
    m_ScanItems.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
      SScanItem item;
      unsigned int reserved = 0;
      stream >> version >> item.m_nKind >> reserved >> item.m_strPath;
      item.m_dwReserved = reserved;
      m_ScanItems.push_back(std::move(item));
    }
    return true;
  } catch (...) {
    // Fields are read straight into the members, so a failure halfway leaves a mix of stored and
    // default values, which is dropped here.
    Reset();
    return false;
  }
}
// ----

// ---- original data
void SOriginalData::Reset() {
  m_FolderMap.clear();
  m_Folders.clear();
}

void SOriginalData::Store(CRKFile& stream) const {
  stream << kRecordVersion << static_cast<unsigned int>(m_FolderMap.size());
  for (const auto& [key, value] : m_FolderMap) stream << key << value;
  stream << static_cast<unsigned int>(m_Folders.size());
  for (const SFolderInfo& folder : m_Folders)
    stream << kRecordVersion << static_cast<unsigned int>(folder.m_dwEmpty)
           << static_cast<unsigned long long>(folder.m_nAttributes) << folder.m_strPath;
}

// Nothing is caught here, so after an exception the entries read up to then remain; the caller
// must not take them for a whole record.
void SOriginalData::Load(CRKFile& stream) {
  Reset();
  WORD version = 0;
  stream >> version;
  const DWORD entries = ReadCount(stream, kLeastMapEntryBytes);
  for (DWORD i = 0; i < entries; ++i) {
    CString key, value;
    stream >> key >> value;
    m_FolderMap.emplace(std::move(key), std::move(value));
  }
  // The position of this count depends on the lengths of the texts before it, so it can be read
  // only after every map entry.
  const DWORD folders = ReadCount(stream, kLeastFolderBytes);
  m_Folders.reserve(folders);
  for (DWORD i = 0; i < folders; ++i) {
    SFolderInfo folder;
    unsigned int empty = 0;
    unsigned long long attributes = 0;
    // Attributes come before the path in the stored form, unlike in the struct.
    stream >> version >> empty >> attributes >> folder.m_strPath;
    folder.m_dwEmpty = empty;
    folder.m_nAttributes = attributes;
    m_Folders.push_back(std::move(folder));
  }
}
// ----

}  // namespace pag
