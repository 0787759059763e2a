// CGroupWndConfig: the category panel's stored page entries.
#include "src/app/grouppanel/GroupWndConfig.h"

#include <algorithm>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/workspaces/RKWorkspaceManager.h"

namespace {

constexpr unsigned short kGroupWndConfigVersion = 1;
constexpr UINT kGroupWndConfigStreamSize = 4096;

// Call this only from inside a catch block, as it logs the exception being handled. The line is
// the caller's, so the log points at the failing operation.
void GroupWndConfigLogException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, CGroupWndConfig::kLogSource);
}

}  // namespace

CString CGroupWndConfig::StoreKey() { return CRKWorkspaceManager::MakeSettingsKey(0, kKeySuffix); }

void CGroupWndConfig::Clear() { m_entries.fill(SEntry()); }

void CGroupWndConfig::SetDefaults() {
  Clear();
  m_entries[0].bEnabled = true;
  if (CRKResManager* resources = CRKResManager::Instance())
    m_entries[0].strCaption = resources->GetString(u"VXR_GROUPPANEL_TABCAP_GROUPS");
}

void CGroupWndConfig::Read(CRKFile& stream) {
  Clear();
  unsigned short version = 0;
  int count = 0;
  // The variable types decide how many bytes are taken and must match Write: an unsigned short,
  // then an int. A count of 3 fills entries 0 to 2 and leaves the rest cleared; zero or a negative
  // count reads none.
  stream >> version >> count;
  // Entries beyond the seven a panel can show are never read.
  for (int i = 0; i < std::min(count, kEntries); ++i) {
    int enabled = 0;
    SEntry& entry = m_entries[static_cast<size_t>(i)];
    stream >> enabled >> entry.strPath >> entry.strCaption;
    entry.bEnabled = enabled != 0;
  }
}

void CGroupWndConfig::Write(CRKFile& stream) const {
  stream << kGroupWndConfigVersion << kEntries;
  // The flag is written as an int because Read takes an int; streaming the bool itself would shift
  // the fields after it.
  for (const SEntry& entry : m_entries) stream << (entry.bEnabled ? 1 : 0) << entry.strPath << entry.strCaption;
}

void CGroupWndConfig::Load() {
  try {
    CRKMemFile stream(false, kGroupWndConfigStreamSize, kGroupWndConfigStreamSize);
    if (!VXSettingsStore::DBIDInstance()->GetFileUM(StoreKey(), &stream)) {
      SetDefaults();
      return;
    }
    // Reading has to start at the beginning, wherever the store left the position after filling
    // the stream.
    stream.Rewind();
    Read(stream);
  } catch (...) {
    // A stream cut short must not leave half an entry list behind.
    GroupWndConfigLogException(__LINE__);
    SetDefaults();
  }
}

bool CGroupWndConfig::Save() const {
  try {
    CRKMemFile stream(false, kGroupWndConfigStreamSize, kGroupWndConfigStreamSize);
    Write(stream);
    stream.Rewind();
    // A refusal by the store and an exception are both logged and both end in false.
    if (VXSettingsStore::DBIDInstance()->SetFileUM(StoreKey(), &stream)) return true;
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddError(u"The category panel's configuration could not be stored", __LINE__, kLogSource);
  } catch (...) {
    GroupWndConfigLogException(__LINE__);
  }
  return false;
}
