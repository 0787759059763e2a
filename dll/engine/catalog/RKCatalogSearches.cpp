// Folders and files found by regular expression: patterns compiled ignoring
// case, folders matched by their Windows path without trailing backslash or
// by the POSIX path a person sees of it (so a pattern of either form finds
// them), files by their name as stored or as shown.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXRegExp.h"
#include "engine/catalog/RKCatalog.h"
#include "win32/Paths.h"

namespace {

constexpr UINT kSearchesBitGrowth = 32;

// False for a pattern that does not compile; an empty one matches nothing, so it is refused too.
bool SearchesCompile(VXRegExp& expression, LPCWSTR pattern) {
  return expression.SetPattern(pattern, false) == VXRegExp::RePatternSet && expression.PatternValid();
}

bool SearchesFolderMatches(const VXRegExp& expression, const CRKFolder5& folder) {
  CString path(folder.URI().WindowsPath());
  VXFileSystem::RemoveBackslash(path);
  if (expression.Match(path.GetString()) == VXRegExp::ReMatch) return true;
  std::u16string shown = plat::DisplayPath(path.view());
  if (shown.size() > 1 && shown.back() == u'/') shown.pop_back();
  return expression.Match(shown.c_str()) == VXRegExp::ReMatch;
}

bool SearchesNameMatches(const VXRegExp& expression, const CString& name) {
  if (expression.Match(name.GetString()) == VXRegExp::ReMatch) return true;
  return plat::HasNameEscapes(name.view()) &&
         expression.Match(plat::DisplayPath(name.view()).c_str()) == VXRegExp::ReMatch;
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
    if (SearchesNameMatches(expression, file.Properties().Name)) files.Set(id, kSearchesBitGrowth);
  return eResultSuccess;
}
