// CRenamer: the stored form of its operations, presets and preset list
// (see Renamer.h).
#include "src/app/dialogs/Renamer.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"

namespace {

constexpr UINT kRenamerStreamSize = 4096;
// The smallest records a stream can hold, so that a count is checked
// against the bytes left: an empty string is its marker and length.
constexpr UINT kRenamerEmptyString = 8;
constexpr UINT kRenamerMinOperation = 2 + kRenamerEmptyString + 4 + 4 + 2 * kRenamerEmptyString + 4 + 4;
constexpr UINT kRenamerMinPreset = 2 + 3 * kRenamerEmptyString + 4;

void RenamerLogException(int line) {
  auto* app = static_cast<COrvidaApp*>(AfxGetApp());
  if (CTZLLogfile* log = app ? app->GetLog() : nullptr) log->AddCurrentException(line, RK_SOURCE_FILE);
}

// Reads a stored list of records into one work record, appending a copy of
// each read whole; stops at the first whose Load fails.
template <typename Record>
bool RenamerReadRecords(CRKFile* stream, UINT minBytesEach, std::vector<Record>& records) {
  const DWORD count = stream->ReadCount(minBytesEach);
  records.reserve(count);
  Record work;
  for (DWORD i = 0; i < count; ++i) {
    if (!work.Load(stream)) return false;
    records.push_back(work);
  }
  return true;
}

}  // namespace

bool CRenamer::SOperation::Store(CRKFile* stream) const {
  *stream << static_cast<unsigned short>(kVersion) << strID << nType << static_cast<unsigned int>(dwFlags) << strText
          << strText2 << nNumber1 << nNumber2 << static_cast<unsigned int>(dwRelationDef);
  return true;
}

bool CRenamer::SOperation::Load(CRKFile* stream) {
  unsigned short version = 0;
  unsigned int flags = 0;
  *stream >> version >> strID >> nType >> flags >> strText >> strText2 >> nNumber1 >> nNumber2;
  dwFlags = flags;
  unsigned int relation = 0;
  if (version >= 2) *stream >> relation;
  dwRelationDef = relation;
  return true;
}

bool CRenamer::SPreset::Store(CRKFile* stream) const {
  *stream << static_cast<unsigned short>(kVersion) << strID << strName << strSortDef
          << static_cast<unsigned int>(operations.size());
  return std::all_of(operations.begin(), operations.end(),
                     [stream](const SOperation& operation) { return operation.Store(stream); });
}

bool CRenamer::SPreset::Load(CRKFile* stream) {
  unsigned short version = 0;
  *stream >> version >> strID >> strName >> strSortDef;
  operations.clear();
  return RenamerReadRecords(stream, kRenamerMinOperation, operations);
}

bool CRenamer::StorePresets(CRKFile* stream) const {
  try {
    *stream << static_cast<unsigned short>(kListVersion) << static_cast<unsigned int>(m_presets.size());
    return std::all_of(m_presets.begin(), m_presets.end(),
                       [stream](const SPreset& preset) { return preset.Store(stream); });
  } catch (...) {
    RenamerLogException(__LINE__);
    return false;
  }
}

bool CRenamer::LoadPresets(CRKFile* stream) {
  m_presets.clear();
  try {
    if (!ReadPresets(stream)) return false;
  } catch (...) {
    RenamerLogException(__LINE__);
    return false;
  }
  std::stable_sort(m_presets.begin(), m_presets.end(),
                   [](const SPreset& a, const SPreset& b) { return a.strName.Collate(b.strName) < 0; });
  return true;
}

bool CRenamer::ReadPresets(CRKFile* stream) {
  unsigned short version = 0;
  *stream >> version;
  return RenamerReadRecords(stream, kRenamerMinPreset, m_presets);
}

bool CRenamer::StorePresets() const {
  CRKMemFile stream(false, kRenamerStreamSize, kRenamerStreamSize);
  if (!StorePresets(&stream)) return false;
  stream.Rewind();
  return VXSettingsStore::Instance()->SetFileU(kPresetsKey, &stream);
}

bool CRenamer::LoadPresets() {
  CRKMemFile stream(false, kRenamerStreamSize, kRenamerStreamSize);
  if (!VXSettingsStore::Instance()->GetFileU(kPresetsKey, &stream)) return false;
  stream.Rewind();
  return LoadPresets(&stream);
}
