// CRenamer (Renamer.h): the file records of a run, the global counter
// options and the look-up of a preset by name; the preset records are in
// Renamer.cpp.
#include <algorithm>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/Renamer.h"

namespace {

constexpr UINT kRenamerFilesStreamSize = 64;

void RenamerFilesLogException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
}

}  // namespace

void CRenamer::SFileRec::Reset(UINT fileId) {
  nFileId = fileId;
  strPath.Empty();
  strNewName.Empty();
  copies.clear();
  nStatus = 0;
  nCopyId = 0;
  nInsertPos = -1;
  nUniqueWidth = 0;
  bUniqueSeparator = true;
  dwCopyFlags = dwCopyRelationDef = dwMoveFlags = dwMoveRelationDef = 0;
  bCollision = false;
}

bool CRenamer::LoadGlobals() {
  try {
    CRKMemFile stream(false, kRenamerFilesStreamSize, kRenamerFilesStreamSize);
    if (!VXSettingsStore::Instance()->GetFileU(kGlobalsKey, &stream)) return false;
    stream.Rewind();
    WORD version = 0;
    __int64 start = 0;
    __int64 step = 0;
    stream >> version >> start >> step;
    SetSequence(start, step);
    return true;
  } catch (...) {
    RenamerFilesLogException(__LINE__);
  }
  return false;
}

bool CRenamer::StoreGlobals() const {
  try {
    CRKMemFile stream(false, kRenamerFilesStreamSize, kRenamerFilesStreamSize);
    stream << kGlobalsVersion << m_nSequenceStart << m_nSequenceStep;
    stream.Rewind();
    return VXSettingsStore::Instance()->SetFileU(kGlobalsKey, &stream);
  } catch (...) {
    RenamerFilesLogException(__LINE__);
  }
  return false;
}

bool CRenamer::GetPreset(const CString& strName, SPreset& preset) const {
  const auto found = std::find_if(m_presets.begin(), m_presets.end(),
                                  [&](const SPreset& p) { return p.strName.CompareNoCase(strName) == 0; });
  if (found == m_presets.end()) return false;
  preset = *found;
  return true;
}
