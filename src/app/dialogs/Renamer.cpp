// CRenamer (Renamer.h): its operations and presets, new presets, the stored
// form of the preset list and what storing it sets off; the renamer object,
// its globals and the look-ups are in RenamerFiles.cpp.
#include "src/app/dialogs/Renamer.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"

namespace {

constexpr UINT kRenamerStreamSize = 4096;
// The smallest records a stream can hold, so that a count is checked
// against the bytes left: an empty string is its marker and length.
constexpr UINT kRenamerEmptyString = 8;
constexpr UINT kRenamerMinOperation = 2 + kRenamerEmptyString + 4 + 4 + 2 * kRenamerEmptyString + 4 + 4;
constexpr UINT kRenamerMinPreset = 2 + 3 * kRenamerEmptyString + 4;

constexpr int kRenamerTrackLevel = 50;

// The separator the default unique number follows.
constexpr const char16_t* kRenamerDefaultSeparator = u"-";

// A new GUID text for a preset or an operation; empty when none could be
// made, so that no id is ever shared with the record it was reset from.
CString RenamerNewID() {
  CString id;
  VXGUID::GenerateGUID(id, false, false);
  return id;
}

void RenamerWarn(const char16_t* text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddWarning(text, 1, line, RK_SOURCE_FILE);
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

void CRenamer::LogCurrentException(int line, const char16_t* file) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, file);
}

void CRenamer::SPreset::Reset(bool defaults) {
  strID = RenamerNewID();
  strName.Empty();
  strSortDef.Empty();
  operations.clear();
  if (!defaults) return;
  SOperation name(SOperation::eTypeOriginalName);
  name.strID = RenamerNewID();
  operations.push_back(name);
  SOperation unique(SOperation::eTypeUniqueNumber);
  unique.strID = RenamerNewID();
  unique.nNumber1 = 1;
  unique.strText = kRenamerDefaultSeparator;
  operations.push_back(unique);
}

bool CRenamer::SPreset::HasProjectCode() const {
  return std::any_of(operations.begin(), operations.end(),
                     [](const SOperation& operation) { return operation.nType == SOperation::eTypeProjectCode; });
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
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), kRenamerTrackLevel, u"CRenamer::StorePresets(CRKFile*)",
                                  __LINE__, RK_SOURCE_FILE);
  return Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    *stream << static_cast<unsigned short>(kListVersion) << static_cast<unsigned int>(m_presets.size());
    return std::all_of(m_presets.begin(), m_presets.end(),
                       [stream](const SPreset& preset) { return preset.Store(stream); });
  });
}

bool CRenamer::LoadPresets(CRKFile* stream) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), kRenamerTrackLevel, u"CRenamer::LoadPresets(CRKFile*)",
                                  __LINE__, RK_SOURCE_FILE);
  m_presets.clear();
  if (!Guarded(__LINE__, RK_SOURCE_FILE, [&] { return ReadPresets(stream); })) return false;
  std::stable_sort(m_presets.begin(), m_presets.end(),
                   [](const SPreset& a, const SPreset& b) { return a.strName.Collate(b.strName) < 0; });
  return true;
}

bool CRenamer::ReadPresets(CRKFile* stream) {
  unsigned short version = 0;
  *stream >> version;
  return RenamerReadRecords(stream, kRenamerMinPreset, m_presets);
}

bool CRenamer::StorePresets() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), kRenamerTrackLevel, u"CRenamer::StorePresets", __LINE__,
                                  RK_SOURCE_FILE);
  const bool stored = Guarded(__LINE__, RK_SOURCE_FILE, [&] { return KeepUnreadablePresets() && WritePresets(); });
  if (stored) ValidateFavorites();
  // The favourites window and the preset menus reload whatever the store answered.
  Guarded(__LINE__, RK_SOURCE_FILE, [] {
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    if (app) app->DispatchAppEvent(SAppEvent(eAppEventRenamePresetsStored, 0, 0), false);
    return true;
  });
  return stored;
}

bool CRenamer::WritePresets() {
  CRKMemFile stream(false, kRenamerStreamSize, kRenamerStreamSize);
  if (!StorePresets(&stream)) return false;
  stream.Rewind();
  return VXSettingsStore::Instance()->SetFileU(kPresetsKey, &stream);
}

// The list read half-way is about to replace the value it came from, which
// would lose the presets that could not be read: their bytes go aside
// first, unless an earlier damaged value is there already.
bool CRenamer::KeepUnreadablePresets() {
  if (!m_bUnreadableWaiting) return true;
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (store->HasU(kUnreadablePresetsKey)) {
    RenamerWarn(u"The rename presets under \"renamer.presets\" could not be read; \"renamer.presets.unreadable\" "
                u"already holds an earlier damaged value, so the newer damaged value was not kept",
                __LINE__);
  } else {
    CRKMemFile copy(false, kRenamerStreamSize, kRenamerStreamSize);
    copy.Attach(m_unreadablePresets.data(), static_cast<UINT>(m_unreadablePresets.size()));
    if (!store->SetFileU(kUnreadablePresetsKey, &copy)) {
      if (CTZLLogfile* log = COrvidaApp::CurrentLog())
        log->AddError(u"The unreadable rename presets could not be kept aside; the presets are not stored", __LINE__,
                      RK_SOURCE_FILE);
      return false;
    }
    RenamerWarn(u"The rename presets under \"renamer.presets\" could not be read; their bytes are kept under "
                u"\"renamer.presets.unreadable\"",
                __LINE__);
  }
  m_bUnreadableWaiting = false;
  m_bUnreadableHandled = true;
  m_unreadablePresets.clear();
  return true;
}

void CRenamer::ValidateFavorites() {
  if (!m_pEngine || !m_pEngine->IsOpen()) return;
  Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    m_pEngine->ValidateFavoriteSets(&CRenamer::IsFavoriteValid, reinterpret_cast<DWORD_PTR>(this));
    return true;
  });
}

bool CRenamer::LoadPresets() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), kRenamerTrackLevel, u"CRenamer::LoadPresets", __LINE__,
                                  RK_SOURCE_FILE);
  return Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    CRKMemFile stream(false, kRenamerStreamSize, kRenamerStreamSize);
    if (!VXSettingsStore::Instance()->GetFileU(kPresetsKey, &stream)) return false;
    stream.Rewind();
    if (LoadPresets(&stream)) {
      m_bUnreadableWaiting = false;
      m_unreadablePresets.clear();
      return true;
    }
    if (!m_bUnreadableHandled) {
      const BYTE* bytes = stream.GetBuffer();
      m_unreadablePresets.assign(bytes, bytes + stream.GetFileSize());
      m_bUnreadableWaiting = true;
    }
    return false;
  });
}
