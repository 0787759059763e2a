/*
 * Decides whether a folder may be emptied, and separately empties one into the trash. The refusal
 * goes through its checks in order and returns the first reason that applies, so an empty answer
 * means that each check passed. The emptying repeats none of these checks. Source files and
 * special folders are compared through one normalised path key, while the catalogue is asked with
 * a regular expression built from the folder's path.
 */
#include "src/app/fileops/OutputFolders.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "src/app/fileops/ShownPaths.h"
#include "win32/Shell.h"

namespace {

// Paths as the file layer compares them: absolute, without a closing
// backslash, ignoring case.
CString OutputFolderKey(const CString& path) {
  CString key = VXFileSystem::FullPath(path);
  VXFileSystem::RemoveBackslash(key);
  key.MakeUpper();
  return key;
}

// The path is the folder or lies in it.
bool OutputFolderHolds(const CString& folder, const CString& path) {
  const CString f = OutputFolderKey(folder), p = OutputFolderKey(path);
  // The character after the prefix has to be a backslash: "C:\TMP2\A.JPG" starts with "C:\TMP" but
  // has '2' at index 6, so that folder does not hold it.
  return p == f || (p.GetLength() > f.GetLength() && p.Left(f.GetLength()) == f && p[f.GetLength()] == u'\\');
}

// A pattern that matches the folder's path and everything below it.
CString OutputFolderBelowPattern(const CString& folder) {
  CString pattern = u"^";
  CString form = folder;
  VXFileSystem::RemoveBackslash(form);
  for (char16_t c : std::u16string_view(form.GetString())) {
    // Escapes what a regular expression would read as syntax: "C:\a.b" becomes ^C:\\a\.b(\\.*)?$,
    // which does not match "C:\aXb".
    if (std::u16string_view(u"\\^$.|?*+()[]{}").find(c) != std::u16string_view::npos) pattern += u'\\';
    pattern += c;
  }
  // A catalogue folder's path may or may not end in a backslash.
  pattern += u"(\\\\.*)?$";
  return pattern;
}

}  // namespace

CString RKOutputFolderRefusal(const CString& folder, CRKEngine5* catalogue, const std::vector<CString>& sources) {
  CString bare = VXFileSystem::FullPath(folder);
  VXFileSystem::RemoveBackslash(bare);
  CString target = bare;
  VXFileSystem::AppendBackslash(target);
  // The parent of "C:\tmp" is "C:\"; a closing backslash would make it the folder itself.
  if (target.GetLength() <= 3 || VXFileSystem::GetPathFromFileName(bare).GetLength() <= 3)
    return u"it is a drive's root or a folder right below one";
  if (VXFileSystem::IsUNCPath(target)) return u"it is a share";
  for (const CString& source : sources)
    if (!source.IsEmpty() && OutputFolderHolds(target, source)) return u"it holds the source file " + ShownPath(source);
  for (int csidl :
       {CSIDL_PROFILE, CSIDL_PERSONAL, CSIDL_MYPICTURES, CSIDL_MYMUSIC, CSIDL_MYVIDEO, CSIDL_DESKTOPDIRECTORY}) {
    CString special;
    // Only a target at or above the special folder is refused; a subfolder of the pictures folder
    // passes this check.
    if (VXFileSystem::GetSpecialFolder(nullptr, csidl, special) && !special.IsEmpty() &&
        OutputFolderHolds(target, special))
      return csidl == CSIDL_PROFILE ? CString(u"it holds the home folder") : u"it holds the folder " + ShownPath(special);
  }
  if (catalogue && catalogue->IsOpen()) {
    std::vector<UINT> held;
    catalogue->FindFoldersRegEx(OutputFolderBelowPattern(target), held, 0, true);
    if (!held.empty()) return u"it holds a catalogued folder";
  }
  return CString();
}

bool RKEmptyOutputFolder(const CString& folder, CTZLLogfile* log) {
  CString base = folder;
  VXFileSystem::AppendBackslash(base);
  try {
    VXFileSystem files;
    VXFSFolder listing;
    files.ScanFolder(base, VXFSFolder::LoadRecursive | VXFSFolder::SkipFolderLinks, {u"*.*"}, false, listing, 1);
    bool all = true;
    // The delete call stands before "&& all", so one failure does not keep the remaining entries
    // from being tried.
    for (const auto& file : listing.Files()) all = VXFileSystem::DeleteFileW(base + file.Name(), true) && all;
    for (const auto& sub : listing.Subfolders()) all = VXFileSystem::DeleteFolder(base + sub.Name(), true) && all;
    if (!all && log)
      log->AddError(u"Not everything in the output folder could be moved to the trash: " + base, __LINE__,
                    RK_SOURCE_FILE);
    return all;
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}
