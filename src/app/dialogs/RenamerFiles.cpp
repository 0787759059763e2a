// CRenamer (Renamer.h): the renamer object with its variable context, the
// file records of a run, the global counter and step, and the look-ups of
// a preset by its id; the preset records and their storage are in
// Renamer.cpp.
#include <algorithm>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKFavorite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/Renamer.h"
#include "src/app/settings/RKVarContext.h"

namespace {

constexpr UINT kRenamerFilesStreamSize = 64;
constexpr int kRenamerFilesTrackLevel = 50;
// The engine's file context, the application's and the renamer's.
constexpr DWORD kRenamerFilesContextMask =
    CRKVarContext::eContextEngine | CRKVarContext::eContextApp | CRKVarContext::eContextRenamer;

}  // namespace

CRenamer::CRenamer(CRKEngine5* pEngine, CWnd* pParent)
    : m_pEngine(pEngine),
      m_pParent(pParent),
      m_varContext(std::make_unique<CRKVarContext>(pEngine, kRenamerFilesContextMask)) {}

CRenamer::~CRenamer() = default;

void CRenamer::SFileRec::Reset(UINT fileId) {
  nFileId = fileId;
  strPath.Empty();
  nSpare = 0;
  ResetForRun();
  nStatus = 0;
}

void CRenamer::SFileRec::ResetForRun() {
  strNewName.Empty();
  copies.clear();
  nStatus = nFileId != 0 ? kStatusNewName : kStatusNoLocation;
  nCopyId = 0;
  nInsertPos = -1;
  nUniqueWidth = 1;
  strUniquePrefix.Empty();
  dwCopyFlags = dwCopyRelationDef = dwMoveFlags = dwMoveRelationDef = 0;
  bCollision = false;
}

void CRenamer::SetVarContextForTesting(std::unique_ptr<CRKVarContext> context) { m_varContext = std::move(context); }

bool CRenamer::LoadGlobals(CRKFile* stream) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), kRenamerFilesTrackLevel, u"CRenamer::LoadGlobals(CRKFile*)",
                                  __LINE__, RK_SOURCE_FILE);
  return Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    // Read whole before either changes, so that a value cut short keeps both.
    WORD version = 0;
    __int64 start = 0;
    __int64 step = 0;
    *stream >> version >> start >> step;
    SetSequence(start, step);
    return true;
  });
}

bool CRenamer::StoreGlobals(CRKFile* stream) const {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), kRenamerFilesTrackLevel,
                                  u"CRenamer::StoreGlobals(CRKFile*)", __LINE__, RK_SOURCE_FILE);
  return Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    *stream << kGlobalsVersion << m_nSequenceStart << m_nSequenceStep;
    return true;
  });
}

bool CRenamer::LoadGlobals() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), kRenamerFilesTrackLevel, u"CRenamer::LoadGlobals", __LINE__,
                                  RK_SOURCE_FILE);
  return Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    CRKMemFile stream(false, kRenamerFilesStreamSize, kRenamerFilesStreamSize);
    if (!VXSettingsStore::Instance()->GetFileU(kGlobalsKey, &stream)) return false;
    stream.Rewind();
    return LoadGlobals(&stream);
  });
}

bool CRenamer::StoreGlobals() const {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), kRenamerFilesTrackLevel, u"CRenamer::StoreGlobals", __LINE__,
                                  RK_SOURCE_FILE);
  return Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    CRKMemFile stream(false, kRenamerFilesStreamSize, kRenamerFilesStreamSize);
    if (!StoreGlobals(&stream)) return false;
    stream.Rewind();
    return VXSettingsStore::Instance()->SetFileU(kGlobalsKey, &stream);
  });
}

// Favourites and the renamer task keep a preset's id, and a script's name
// is looked up by the caller: only the exact id finds a preset, so two
// presets whose names differ in case are never taken for each other.
const CRenamer::SPreset* CRenamer::FindPreset(const CString& strID) const {
  if (strID.IsEmpty()) return nullptr;
  const auto found =
      std::find_if(m_presets.begin(), m_presets.end(), [&](const SPreset& p) { return p.strID == strID; });
  return found == m_presets.end() ? nullptr : &*found;
}

bool CRenamer::GetPreset(const CString& strID, SPreset& preset) const {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), kRenamerFilesTrackLevel, u"CRenamer::GetPreset", __LINE__,
                                  RK_SOURCE_FILE);
  const SPreset* found = FindPreset(strID);
  if (!found) return false;
  preset = *found;
  return true;
}

bool CRenamer::IsFavoriteValid(const CRKFavoriteSet* set, const CRKFavorite* favorite, DWORD_PTR value) {
  (void)set;
  if (!favorite || favorite->Data().Type != CRKFavorite::eTypeRenamerPreset) return true;
  // Without a renamer nothing says which presets exist: the favourite stays.
  const auto* renamer = reinterpret_cast<const CRenamer*>(value);
  if (!renamer) return true;
  const std::vector<CString>& texts = favorite->Data().Names;
  return !texts.empty() && renamer->FindPreset(texts.front()) != nullptr;
}
