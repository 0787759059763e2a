#include "plugincore/VXSplitPath.h"

#include <vector>

#include "win32/CrtFile.h"
#include "win32/FileApi.h"

namespace {

// The absolute form of the path at any length; the path itself when it has none.
CString SplitPathFullPath(const CString& path) {
  std::vector<char16_t> buffer(MAX_PATH);
  DWORD length = GetFullPathNameW(path, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (length >= buffer.size()) {
    buffer.resize(length);
    length = GetFullPathNameW(path, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length >= buffer.size()) length = 0;
  }
  return length ? CString(buffer.data(), static_cast<int>(length)) : path;
}

CString SplitPathExtensionOf(const CString& name) {
  const int dot = name.ReverseFind(u'.');
  return dot < 0 ? CString() : name.Mid(dot);
}

}  // namespace

void VXSplitPath(const CString& path, CString& extension) {
  extension.Empty();
  CString full = SplitPathFullPath(path);
  full.Trim();
  if (full.Left(2) != u"\\\\") {
    // Buffers as long as the path, so that deep folders keep their extension.
    const size_t size = static_cast<size_t>(full.GetLength()) + 1;
    std::vector<char16_t> drive(3), dir(size), name(size), ext(size);
    if (_wsplitpath_s(full, drive.data(), drive.size(), dir.data(), dir.size(), name.data(), name.size(), ext.data(),
                      ext.size()) == 0)
      extension = ext.data();
    return;
  }
  // The root of a network path runs to the fourth backslash: \\server\share\.
  int root = 1;
  for (int count = 2; count < 4 && root >= 0; ++count) root = full.Find(u'\\', root + 1);
  const CString rest = root < 0 ? CString() : full.Mid(root + 1);
  CString name;
  const int last = rest.ReverseFind(u'\\');
  if (last >= 0) {
    name = rest.Mid(last + 1);
  } else if (!rest.IsEmpty()) {
    // Asked of the file system: the current directory is the process's, in
    // use by other threads.
    const DWORD attributes = GetFileAttributesW(full);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) name = rest;
  }
  extension = SplitPathExtensionOf(name);
}
