// The scan options of a database: which folders and files a scan reads, what
// it assigns to new and changed files, and how it treats files gone from
// disk. Kept as one stream under "folderscanner.config" in the settings.
#include <vector>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "win32/Afx.h"

namespace {

// Keeps the scan options in memory and mirrors them as one binary stream in the settings store.
// Setting them replaces the copy in memory first and then writes the stream; loading starts from
// the defaults and replaces them only when a whole stream has been read. The stream carries no
// field names, so the writing and the reading method must go through the fields in the same order
// and widths. The version number at its head tells the reader which fields follow.
constexpr const char16_t* kScanOptionsKey = u"folderscanner.config";
constexpr WORD kScanOptionsVersion = 2;
constexpr UINT kScanOptionsFileSize = 4096;

// The collections are signed ids; the stream holds their 32 bits as they are.
void ScanOptionsPutIds(CRKFile& file, const std::vector<int>& ids) {
  // The count goes first because the reader has no other way to tell where the list ends; an empty
  // list is just a zero.
  file << static_cast<UINT>(ids.size());
  for (const int id : ids) file << id;
}

void ScanOptionsGetIds(CRKFile& file, std::vector<int>& ids) {
  UINT count = 0;
  file >> count;
  std::vector<int> read;
  // The count comes from stored data, so it limits only the memory reserved up front: a damaged
  // count of 4294967295 reserves 65536 entries, not four billion. A longer list still loads, as
  // the vector grows past the reserve.
  read.reserve(count < 65536 ? count : 65536);
  for (UINT i = 0; i < count; ++i) {
    int id = 0;
    file >> id;
    read.push_back(id);
  }
  // The caller's list changes only here, after the last id is read, so an exception in the loop
  // leaves it as it was.
  ids.swap(read);
}

}  // namespace

void CRKEngine5::SScanFolderOptions::Reset() {
  flags = kDefaultFlags;
  formats.clear();
  newCategories.clear();
  updatedCategories.clear();
  collections.clear();
  maxChecksumSize = 0;
  readOnlyFlags = 0;
  readOnlyCollections.clear();
  newTemplate.Empty();
  updatedTemplate.Empty();
  newReadOnlyTemplate.Empty();
  updatedReadOnlyTemplate.Empty();
  duplicateCategories.clear();
}

bool CRKEngine5::SScanFolderOptions::Store(CRKFile* file) const {
  CRKFile& out = *file;
  // The version must stay first, since Load decides by it what to read. The casts fix the width
  // each number has in the stream, whatever type the member has.
  out << kScanOptionsVersion << static_cast<UINT>(flags) << formats << newCategories << updatedCategories;
  ScanOptionsPutIds(out, collections);
  out << static_cast<unsigned long long>(maxChecksumSize) << static_cast<UINT>(readOnlyFlags);
  ScanOptionsPutIds(out, readOnlyCollections);
  out << newTemplate << updatedTemplate << newReadOnlyTemplate << updatedReadOnlyTemplate << duplicateCategories;
  return true;
}

bool CRKEngine5::SScanFolderOptions::Load(CRKFile* file) {
  // Fields that an older stream lacks keep the values set here.
  Reset();
  CRKFile& in = *file;
  WORD version = 0;
  UINT readFlags = 0;
  unsigned long long checksumSize = 0;
  UINT readOnly = 0;
  in >> version >> readFlags >> formats >> newCategories >> updatedCategories;
  flags = readFlags;
  ScanOptionsGetIds(in, collections);
  in >> checksumSize >> readOnly;
  maxChecksumSize = checksumSize;
  readOnlyFlags = readOnly;
  ScanOptionsGetIds(in, readOnlyCollections);
  in >> newTemplate >> updatedTemplate >> newReadOnlyTemplate >> updatedReadOnlyTemplate;
  // A version 1 stream ends before this list, so reading it there would run past the data; the
  // list stays empty from Reset.
  if (version > 1) in >> duplicateCategories;
  return true;
}

void CRKEngine5::SetScanFolderOptions(const SScanFolderOptions& options) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::SetScanFolderOptions", __LINE__, RK_SOURCE_FILE);
  // A read-only database keeps even its options in memory unchanged.
  if (IsReadOnly()) return;
  m_scanOptions = options;
  // Without open settings the new options still apply, but only in memory.
  if (!m_settings || !m_settings->IsOpen()) return;
  try {
    CRKMemFile file(false, kScanOptionsFileSize, kScanOptionsFileSize);
    m_scanOptions.Store(&file);
    // Store leaves the position behind the last byte written; the stream has to be handed over
    // from its start.
    file.Rewind();
    if (!m_settings->SetFile(kScanOptionsKey, &file))
      m_log.AddError(u"Failed to store the scan options", __LINE__, RK_SOURCE_FILE);
  } catch (const CRKException& e) {
    m_log.AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    m_log.AddError(&e, __LINE__, RK_SOURCE_FILE);
  }
}

void CRKEngine5::LoadScanFolderOptions() {
  m_scanOptions.Reset();
  if (!m_settings || !m_settings->IsOpen()) return;
  CRKMemFile file(false, kScanOptionsFileSize, kScanOptionsFileSize);
  if (!m_settings->GetFile(kScanOptionsKey, &file)) {
    // Nothing is stored yet, so the defaults just set are written out through the normal setter,
    // which does nothing on a read-only database.
    SetScanFolderOptions(m_scanOptions);
    return;
  }
  try {
    file.Rewind();
    // Reading into a local keeps a half-read stream out of m_scanOptions: if Load throws midway,
    // the assignment below is skipped.
    SScanFolderOptions read;
    read.Load(&file);
    m_scanOptions = read;
  } catch (const CRKException& e) {
    // A damaged value leaves the defaults in force.
    m_log.AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    m_log.AddError(&e, __LINE__, RK_SOURCE_FILE);
  }
}
