// Folders and files found by regular expression: patterns compiled ignoring
// case, folders matched by their Windows path without trailing backslash,
// files by their name.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXRegExp.h"
#include "engine/catalog/RKCatalog.h"

namespace {

constexpr UINT kSearchesBitGrowth = 32;

// False for a pattern that does not compile; an empty one matches nothing, so it is refused too.
bool SearchesCompile(VXRegExp& expression, LPCWSTR pattern) {
  return expression.SetPattern(pattern, false) == VXRegExp::RePatternSet && expression.PatternValid();
}

bool SearchesFolderMatches(const VXRegExp& expression, const CRKFolder5& folder) {
  CString path(folder.URI().WindowsPath());
  VXFileSystem::RemoveBackslash(path);
  return expression.Match(path.GetString()) == VXRegExp::ReMatch;
}

}  // namespace

DWORD CRKCatalog::FindFoldersRegEx(LPCWSTR pattern, std::vector<UINT>& folders, bool recursive, UINT folderId) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::FindFoldersRegEx", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_cs, TRUE);
  folders.clear();
  VXRegExp expression;
  if (!SearchesCompile(expression, pattern)) return eResultBadPattern;
  std::vector<UINT> candidates;
  if (folderId != 0) {
    const DWORD listed = GetFolderChildren(folderId, candidates, recursive);
    if (listed != eResultSuccess) return listed;
  } else {
    GetFolders(candidates);
  }
  for (UINT id : candidates) {
    const CRKFolder5* folder = GetFolder(id);
    if (folder && SearchesFolderMatches(expression, *folder)) folders.push_back(id);
  }
  return eResultSuccess;
}

DWORD CRKCatalog::RegExFolder(LPCWSTR pattern, CBitVector& files, bool recursive) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::RegExFolder", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_cs, TRUE);
  files.Reset();
  VXRegExp expression;
  if (!SearchesCompile(expression, pattern)) return eResultBadPattern;
  for (const auto& [id, folder] : m_folders) {
    if (!SearchesFolderMatches(expression, folder)) continue;
    if (recursive) {
      // A sub-folder that is missing ends only its own branch.
      _RecurseFolder(id, files);
    } else {
      for (UINT file : folder.Files()) files.Set(file, kSearchesBitGrowth);
    }
  }
  return eResultSuccess;
}

DWORD CRKCatalog::RegExFile(LPCWSTR pattern, CBitVector& files) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::RegExFile", __LINE__, RK_SOURCE_FILE);
  CSingleLock lock(&m_cs, TRUE);
  files.Reset();
  VXRegExp expression;
  if (!SearchesCompile(expression, pattern)) return eResultBadPattern;
  for (const auto& [id, file] : m_files)
    if (expression.Match(file.Properties().Name.GetString()) == VXRegExp::ReMatch) files.Set(id, kSearchesBitGrowth);
  return eResultSuccess;
}
