// CRKViewHistory: the entries, stepping back, the menu and the stored form.
#include "src/app/workspaces/RKViewHistory.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/AfxWin.h"

namespace {

// Keeps a list of visited places with the newest at index 0, and m_nCurrent as the position in it,
// where -1 means none. Add and Back move that position, while Remove keeps it within the list.
// Store and Load carry both the list and the position through a memory file into the settings
// store, so the two must write and read the fields in exactly the same order.
constexpr WORD kViewHistoryVersion = 1;
constexpr UINT kViewHistoryGrowth = 4096;

}  // namespace

CString CRKViewHistory::FormatEntry(const SEntry& entry) const { return entry.m_strKey; }

bool CRKViewHistory::AppendToMenu(CMenu* pMenu, UINT nFirstCommand) const {
  if (!pMenu) return false;
  // Command numbers follow the list order: with 100 as the first, three entries get 100, 101 and
  // 102, so a chosen number minus the first is the entry's index.
  UINT id = nFirstCommand;
  for (const SEntry& entry : m_entries) pMenu->AppendMenu(MF_STRING, id++, FormatEntry(entry).GetString());
  return true;
}

void CRKViewHistory::Add(const SEntry& entry) {
  const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                  [&entry](const SEntry& e) { return e.m_strKey == entry.m_strKey; });
  // A known key moves the position and leaves the order as it is, so keys stay unique in the list.
  if (found != m_entries.end()) {
    m_nCurrent = static_cast<int>(found - m_entries.begin());
    return;
  }
  // Makes room before the insertion: with a maximum of 3 and 3 entries, the list is cut to 2 and
  // grows back to 3. It also trims a list left longer by a lowered maximum. SetMaximum keeps the
  // maximum at 1 or more, so the subtraction cannot wrap.
  if (m_entries.size() >= m_nMaximum) m_entries.resize(m_nMaximum - 1);
  m_entries.insert(m_entries.begin(), entry);
  m_nCurrent = 0;
}

void CRKViewHistory::Remove(const SEntry& entry) {
  const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                  [&entry](const SEntry& e) { return e.m_strKey == entry.m_strKey; });
  if (found == m_entries.end()) return;
  m_entries.erase(found);
  // Of three entries with index 2 current, removing one leaves two and the index becomes 1.
  // Removing the last one gives -1.
  m_nCurrent = m_entries.empty() ? -1 : std::min(m_nCurrent, static_cast<int>(m_entries.size()) - 1);
}

bool CRKViewHistory::Back(SEntry& entry) {
  // With three entries and index 0, two calls give indexes 1 and 2 and the third answers false,
  // leaving entry unchanged. From -1 the first step lands on index 0.
  if (m_entries.empty() || m_nCurrent >= static_cast<int>(m_entries.size()) - 1) return false;
  entry = m_entries[static_cast<size_t>(++m_nCurrent)];
  return true;
}

bool CRKViewHistory::Store(LPCWSTR pszKey) const {
  COrvidaApp::LogToProgram(false, u"CRKViewHistory::Store", __LINE__, RK_SOURCE_FILE);
  try {
    CRKMemFile file(false, kViewHistoryGrowth, kViewHistoryGrowth);
    file << kViewHistoryVersion << static_cast<DWORD>(m_entries.size());
    for (const SEntry& entry : m_entries)
      file << kViewHistoryVersion << entry.m_strKey << entry.m_nNumber << entry.m_strCaption;
    file << static_cast<int>(m_nCurrent);
    // Writing leaves the position at the end, so it goes back to the start before the settings
    // store takes the file.
    file.Seek(0, CRKFile::eSeekBegin);
    if (VXSettingsStore::DBIDInstance()->SetFileUM(pszKey, &file)) return true;
    COrvidaApp::LogToProgram(true, u"CRKViewHistory::Store: the history was not stored.", __LINE__, RK_SOURCE_FILE);
  } catch (const CRKException& e) {
    COrvidaApp::LogToProgram(true, CString(u"CRKViewHistory::Store: ") + CString(e.GetErrorMessage().c_str()), __LINE__,
                             RK_SOURCE_FILE);
  }
  return false;
}

bool CRKViewHistory::Load(LPCWSTR pszKey) {
  COrvidaApp::LogToProgram(false, u"CRKViewHistory::Load", __LINE__, RK_SOURCE_FILE);
  CRKMemFile file(false, kViewHistoryGrowth, kViewHistoryGrowth);
  // Emptied first, so that a key with no stored value leaves an empty history and not the previous
  // one.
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
    // Drops the entries already read before the stream failed, so a half-read history is never
    // kept.
    Clear();
    COrvidaApp::LogToProgram(true, CString(u"CRKViewHistory::Load: ") + CString(e.GetErrorMessage().c_str()), __LINE__,
                             RK_SOURCE_FILE);
    return false;
  }
}

void CRKViewHistory::Clear() {
  m_entries.clear();
  m_nCurrent = -1;
}
