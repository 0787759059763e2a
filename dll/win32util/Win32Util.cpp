#include "win32util/Win32Util.h"

#include <vector>

#include "win32/Crt.h"
#include "win32/FileApi.h"

namespace Win32Util {

namespace {

std::u16string TrimWhite(const std::u16string& s) {
  size_t b = 0, e = s.size();
  while (b < e && iswspace(s[b])) ++b;
  while (e > b && iswspace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

void SplitName(const std::u16string& namePart, std::u16string* name, std::u16string* extension) {
  const size_t dot = namePart.rfind(u'.');
  if (dot == std::u16string::npos) {
    if (name) *name = namePart;
    if (extension) extension->clear();
  } else {
    if (name) *name = namePart.substr(0, dot);
    if (extension) *extension = namePart.substr(dot);
  }
}

}  // namespace

bool IsUNCPath(const std::u16string& path) {
  size_t i = 0;
  while (i < path.size() && iswspace(path[i])) ++i;
  return path.size() >= i + 2 && path[i] == u'\\' && path[i + 1] == u'\\';
}

std::u16string FullPath(const std::u16string& path) {
  std::vector<char16_t> buffer(MAX_PATH);
  DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  if (n >= buffer.size()) {
    // Longer than the usual limit: ask again with the size Windows reported.
    buffer.resize(n);
    n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  }
  if (n == 0 || n >= buffer.size()) return path;
  return std::u16string(buffer.data(), n);
}

void AppendSlash(std::u16string& path) {
  if (path.empty() || path.back() == u'\\' || path.back() == u'/') return;
  path += path.find(u'/') != std::u16string::npos ? u'/' : u'\\';
}

bool FileExists(const std::u16string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::u16string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(FullPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void SplitPath(const std::u16string& path, std::u16string* drive, std::u16string* folder, std::u16string* name,
               std::u16string* extension) {
  const std::u16string full = TrimWhite(FullPath(path));
  if (!IsUNCPath(full)) {
    // Buffers as large as the path, so long parts are never cut or refused.
    const size_t size = full.size() + 1;
    std::vector<char16_t> d(_MAX_DRIVE), f(size), n(size), e(size);
    if (::_wsplitpath_s(full.c_str(), d.data(), d.size(), f.data(), size, n.data(), size, e.data(), size) != 0) {
      d[0] = f[0] = n[0] = e[0] = 0;
    }
    if (drive) *drive = d.data();
    if (folder) *folder = f.data();
    if (name) *name = n.data();
    if (extension) *extension = e.data();
    return;
  }

  // \\server\share\ is the drive of a UNC path.
  size_t end = std::u16string::npos;
  int seen = 0;
  for (size_t i = 0; i < full.size(); ++i) {
    if (full[i] == u'\\' && ++seen == 4) {
      end = i + 1;
      break;
    }
  }
  const std::u16string d = end == std::u16string::npos ? full : full.substr(0, end);
  const std::u16string rest = end == std::u16string::npos ? std::u16string() : full.substr(end);
  std::u16string f, namePart;
  const size_t last = rest.rfind(u'\\');
  if (last != std::u16string::npos) {
    f = rest.substr(0, last);
    namePart = rest.substr(last + 1);
  } else if (!rest.empty() && FolderExists(d + rest)) {
    f = rest;
  } else {
    namePart = rest;
  }
  if (drive) *drive = d;
  if (folder) *folder = f;
  SplitName(namePart, name, extension);
}

bool GetFreeDiskSpace(const std::u16string& path, ULONGLONG& freeBytes) {
  std::u16string root;
  SplitPath(FullPath(path), &root, nullptr, nullptr, nullptr);
  AppendSlash(root);

  // A drive root here is not one volume: folders below it can be other mounts.
  // Ask for the nearest existing folder of the path, which lies on the
  // volume that will hold it, and fall back to the root.
  std::u16string probe = TrimWhite(FullPath(path));
  while (probe.size() > root.size() && !FolderExists(probe)) {
    const size_t sep = probe.find_last_of(u'\\', probe.size() - 2);
    if (sep == std::u16string::npos || sep + 1 < root.size()) break;
    probe.resize(sep + 1);
  }
  if (probe.size() <= root.size() || !FolderExists(probe)) probe = root;

  ULARGE_INTEGER available;
  if (::GetDiskFreeSpaceExW(probe.c_str(), &available, nullptr, nullptr)) {
    freeBytes = available.QuadPart;
    return true;
  }
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (::GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
    freeBytes = static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector * freeClusters;
    return true;
  }
  return false;
}

}  // namespace Win32Util
