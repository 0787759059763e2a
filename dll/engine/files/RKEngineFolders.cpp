// The folders of the catalogue through the engine: existence, counts, lists
// and lookups, each list wrapped so that an exception becomes a result code
// and a log entry.
#include <set>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "win32/Afx.h"
#include "win32/AfxMt.h"

// Answers questions about folders from m_catalog and stores nothing itself. Lists, record lookups
// and size sums run inside rk::EngineGuard, while the existence checks, counts and searches by
// pattern or name call the catalogue directly, so an exception there reaches the caller.
// GetFolderTopLevelParent and IsFolderChildOf add logic of their own, climbing parent ids and
// searching a child list.
bool CRKEngine5::FolderExists(UINT folder) const { return m_catalog->FolderExists(folder); }

bool CRKEngine5::FileExists(UINT file) const { return m_catalog->FileExists(file); }

bool CRKEngine5::GroupExists(UINT group) const { return m_catalog->GroupExists(group); }

UINT CRKEngine5::GetNumberOfFiles() const { return m_catalog->NumberOfFiles(); }

CBitVector CRKEngine5::UsedFileFormats() const { return m_catalog->UsedFileFormats(); }

DWORD CRKEngine5::GetFolders(std::vector<UINT>& folders) const {
  return rk::EngineGuard(&m_log, __LINE__, [&] { return m_catalog->GetFolders(folders); });
}

DWORD CRKEngine5::GetRootFolders(std::vector<UINT>& folders) const {
  return rk::EngineGuard(&m_log, __LINE__, [&] { return m_catalog->GetRootFolders(folders); });
}

DWORD CRKEngine5::GetTopFolders(std::vector<UINT>& folders, LPCWSTR server, ULONG serial) const {
  return rk::EngineGuard(&m_log, __LINE__,
                         [&] { return m_catalog->GetFolders(folders, true, server, static_cast<DWORD>(serial)); });
}

DWORD CRKEngine5::GetTopFolders(std::vector<UINT>& folders, LPCWSTR path, LPCWSTR mediumId) const {
  return rk::EngineGuard(&m_log, __LINE__, [&] { return m_catalog->GetFolders(folders, true, path, mediumId); });
}

// With a null out the record goes into a scratch object, so the call can serve as a mere check
// that the folder loads.
DWORD CRKEngine5::GetFolder(UINT folder, CRKFolder5* out) const {
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKFolder5 scratch;
    return m_catalog->LookupFolder(folder, out ? *out : scratch);
  });
}

DWORD CRKEngine5::GetFolderChildren(UINT folder, std::vector<UINT>& children) const {
  // The true asks for sub-folders at any depth, not just the direct children.
  return rk::EngineGuard(&m_log, __LINE__, [&] { return m_catalog->GetFolderChildren(folder, children, true); });
}

DWORD CRKEngine5::CalculateFolderFileSize(UINT folder, bool recursive, __int64& bytes, __int64& files,
                                          const CBitVector* only, CEvent* stop) const {
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    ULONGLONG size = 0;
    UINT count = 0;
    const DWORD result = m_catalog->CalculateFileSize(folder, recursive, size, count, only, stop);
    // Both outputs are written even when the result is an error code; only an exception leaves
    // them untouched.
    bytes = static_cast<__int64>(size);
    files = count;
    return result;
  });
}

DWORD CRKEngine5::FindFoldersRegEx(LPCWSTR pattern, std::vector<UINT>& folders, UINT folder, bool recursive) const {
  return m_catalog->FindFoldersRegEx(pattern, folders, recursive, folder);
}

DWORD CRKEngine5::GetFolderFlags(UINT folder) const {
  try {
    CRKFolder5 record;
    return m_catalog->LookupFolder(folder, record) == rk::kEngineSuccess ? record.Flags() : 0;
  } catch (...) {
    // An answer of 0 says as much as a log line would.
    return 0;
  }
}

// Climbs the parent ids to the folder that has none. With 9 below 4 and 4 below 1, folder 9 gives
// 1. A folder that is itself at the top gives 0, not its own id, and so does an unknown one.
UINT CRKEngine5::GetFolderTopLevelParent(UINT folder) const {
  CRKFolder5 record;
  if (m_catalog->LookupFolder(folder, record) != rk::kEngineSuccess || record.ParentFolder() == 0) return 0;
  // A damaged or hostile database may hold a parent chain that goes round.
  std::set<UINT> met{folder};
  UINT current = record.ParentFolder();
  for (;;) {
    // An id met twice means a loop: for 9, 4, 7, 4 the second 4 is refused and the answer is 0.
    if (!met.insert(current).second) return 0;
    if (m_catalog->LookupFolder(current, record) != rk::kEngineSuccess) return 0;
    if (record.ParentFolder() == 0) return current;
    current = record.ParentFolder();
  }
}

bool CRKEngine5::HasFolderFile(UINT folder, const CString& name) const {
  return m_catalog->HasFolderFile(folder, name);
}

bool CRKEngine5::IsFolderChildOf(UINT folder, UINT parent, bool anyDepth) const {
  std::vector<UINT> children;
  // A failed lookup of the parent's children reads as "not a child".
  if (m_catalog->GetFolderChildren(parent, children, anyDepth) != rk::kEngineSuccess) return false;
  for (UINT child : children)
    if (child == folder) return true;
  return false;
}
