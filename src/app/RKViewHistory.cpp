// CRKViewHistory: the entries, stepping back, the menu and the stored form.
#include "src/app/RKViewHistory.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/OrvidaApp.h"
#include "ui/AfxWin.h"

namespace {

// Written once ahead of the list and again ahead of each entry. The stream is read by position
// alone, so Store and Load must keep the same order of fields.
constexpr WORD kViewHistoryVersion = 1;
constexpr UINT kViewHistoryGrowth = 4096;

// Does nothing when the application is not a COrvidaApp or has no log, so a history also works
// without them.
void ViewHistoryLog(bool error, const CString& text, int line) {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CTZLLogfile* log = app ? app->GetLog() : nullptr;
  if (!log) return;
  if (error)
    log->AddError(text.GetString(), line, RK_SOURCE_FILE);
  else
    log->AddInformal(text.GetString(), 2, line, RK_SOURCE_FILE);
}

}  // namespace

CString CRKViewHistory::FormatEntry(const SEntry& entry) const { return entry.m_strKey; }

// Commands follow the list's order: with nFirstCommand 100 the third entry gets 102, so a command
// minus nFirstCommand is the entry's index. An empty history adds nothing and still gives true.
bool CRKViewHistory::AppendToMenu(CMenu* pMenu, UINT nFirstCommand) const {
  if (!pMenu) return false;
  UINT id = nFirstCommand;
  for (const SEntry& entry : m_entries) pMenu->AppendMenu(MF_STRING, id++, FormatEntry(entry).GetString());
  return true;
}

// Keys are unique. A known key only becomes the current entry: it keeps its place, and the number
// and caption passed in are dropped.
void CRKViewHistory::Add(const SEntry& entry) {
  const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                  [&entry](const SEntry& e) { return e.m_strKey == entry.m_strKey; });
  if (found != m_entries.end()) {
    m_nCurrent = static_cast<int>(found - m_entries.begin());
    return;
  }
  // Makes room by dropping the oldest at the end: with a maximum of 3, adding D to C, B, A leaves
  // D, C, B. The maximum must be at least 1.
  if (m_entries.size() >= m_nMaximum) m_entries.resize(m_nMaximum - 1);
  m_entries.insert(m_entries.begin(), entry);
  m_nCurrent = 0;
}

void CRKViewHistory::Remove(const SEntry& entry) {
  const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                  [&entry](const SEntry& e) { return e.m_strKey == entry.m_strKey; });
  if (found == m_entries.end()) return;
  m_entries.erase(found);
  // Keeps the index inside the shorter list: at 2 of three entries it becomes 1. An emptied list
  // gets -1.
  m_nCurrent = m_entries.empty() ? -1 : std::min(m_nCurrent, static_cast<int>(m_entries.size()) - 1);
}

// New entries go in at the front, so a step back counts the index up. At the last entry it gives
// false and leaves the caller's entry as it was; from -1 the first step gives entry 0.
bool CRKViewHistory::Back(SEntry& entry) {
  if (m_entries.empty() || m_nCurrent >= static_cast<int>(m_entries.size()) - 1) return false;
  entry = m_entries[static_cast<size_t>(++m_nCurrent)];
  return true;
}

bool CRKViewHistory::Store(LPCWSTR pszKey) const {
  ViewHistoryLog(false, u"CRKViewHistory::Store", __LINE__);
  try {
    CRKMemFile file(false, kViewHistoryGrowth, kViewHistoryGrowth);
    file << kViewHistoryVersion << static_cast<DWORD>(m_entries.size());
    for (const SEntry& entry : m_entries) file << kViewHistoryVersion << entry.m_strKey << entry.m_nNumber << entry.m_strCaption;
    file << static_cast<int>(m_nCurrent);
    // Writing left the position at the end of the data.
    file.Seek(0, CRKFile::eSeekBegin);
    if (VXSettingsStore::DBIDInstance()->SetFileUM(pszKey, &file)) return true;
    ViewHistoryLog(true, u"CRKViewHistory::Store: the history was not stored.", __LINE__);
  } catch (const CRKException& e) {
    ViewHistoryLog(true, CString(u"CRKViewHistory::Store: ") + CString(e.GetErrorMessage().c_str()), __LINE__);
  }
  return false;
}

bool CRKViewHistory::Load(LPCWSTR pszKey) {
  ViewHistoryLog(false, u"CRKViewHistory::Load", __LINE__);
  CRKMemFile file(false, kViewHistoryGrowth, kViewHistoryGrowth);
  // Cleared before the lookup, so a key that cannot be fetched leaves an empty history and not the
  // previous one.
  Clear();
  if (!VXSettingsStore::DBIDInstance()->GetFileUM(pszKey, &file)) return false;
  try {
    file.Seek(0, CRKFile::eSeekBegin);
    WORD version = 0;
    file >> version;
    // Each entry takes at least its version, two string lengths and its number.
    const DWORD count = file.ReadCount(sizeof(WORD) + sizeof(DWORD));
    for (DWORD i = 0; i < count; ++i) {
      SEntry entry;
      file >> version >> entry.m_strKey >> entry.m_nNumber >> entry.m_strCaption;
      m_entries.push_back(entry);
    }
    int current = -1;
    file >> current;
    // A damaged index must never address an entry.
    m_nCurrent = current >= -1 && current < static_cast<int>(m_entries.size()) ? current : -1;
    return true;
  } catch (const CRKException& e) {
    // Entries read before the error go too: a damaged record gives no history rather than part of
    // one.
    Clear();
    ViewHistoryLog(true, CString(u"CRKViewHistory::Load: ") + CString(e.GetErrorMessage().c_str()), __LINE__);
    return false;
  }
}

void CRKViewHistory::Clear() {
  m_entries.clear();
  m_nCurrent = -1;
}
