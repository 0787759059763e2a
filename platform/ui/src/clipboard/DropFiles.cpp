// DROPFILES blocks (ui/DropFiles.h): built in one place, read with every
// offset and length checked against the block's size.
#include "ui/DropFiles.h"

#include <algorithm>
#include <cstring>

#include "win32/TextConv.h"

namespace {

// One NUL-terminated string of the list from pos, or nothing when it has no
// end inside the block.
std::optional<std::u16string> DropFilesWideAt(const BYTE* data, size_t size, size_t* pos) {
  std::u16string path;
  for (; *pos + 2 <= size; *pos += 2) {
    char16_t unit = 0;
    std::memcpy(&unit, data + *pos, 2);
    if (unit == 0) {
      *pos += 2;
      return path;
    }
    path.push_back(unit);
  }
  return std::nullopt;
}

std::optional<std::u16string> DropFilesAnsiAt(const BYTE* data, size_t size, size_t* pos) {
  const size_t start = *pos;
  while (*pos < size && data[*pos] != 0) ++*pos;
  if (*pos >= size) return std::nullopt;
  const int length = static_cast<int>(*pos - start);
  ++*pos;
  if (length == 0) return std::u16string();
  const auto* text = reinterpret_cast<const char*>(data + start);
  const int units = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::u16string path(static_cast<size_t>(units), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, length, path.data(), units);
  return path;
}

// The paths of a locked handle's block.
std::optional<std::vector<std::u16string>> DropFilesOfHandle(HDROP hDrop) {
  if (!hDrop) return std::nullopt;
  const SIZE_T size = GlobalSize(hDrop);
  const auto* data = static_cast<const BYTE*>(GlobalLock(hDrop));
  if (!data) return std::nullopt;
  auto paths = plat::ui::ReadDropFiles(data, size);
  GlobalUnlock(hDrop);
  return paths;
}

}  // namespace

namespace plat::ui {

HGLOBAL MakeDropFiles(const std::vector<std::u16string>& paths) {
  size_t units = 1;
  for (const std::u16string& p : paths) units += p.size() + 1;
  const size_t size = sizeof(DROPFILES) + units * sizeof(char16_t);
  HGLOBAL block = GlobalAlloc(GHND, size);
  auto* data = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  if (!data) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  header.fWide = TRUE;
  std::memcpy(data, &header, sizeof header);
  size_t pos = sizeof(DROPFILES);
  for (const std::u16string& p : paths) {
    std::memcpy(data + pos, p.data(), p.size() * sizeof(char16_t));
    pos += (p.size() + 1) * sizeof(char16_t);
  }
  GlobalUnlock(block);
  return block;
}

std::optional<std::vector<std::u16string>> ReadDropFiles(const BYTE* data, size_t size) {
  if (!data || size < sizeof(DROPFILES)) return std::nullopt;
  DROPFILES header{};
  std::memcpy(&header, data, sizeof header);
  size_t pos = header.pFiles;
  if (pos < sizeof(DROPFILES) || pos >= size) return std::nullopt;
  std::vector<std::u16string> paths;
  for (;;) {
    std::optional<std::u16string> path =
        header.fWide ? DropFilesWideAt(data, size, &pos) : DropFilesAnsiAt(data, size, &pos);
    if (!path) return std::nullopt;
    // The empty string is the list's end.
    if (path->empty()) return paths;
    paths.push_back(std::move(*path));
  }
}

}  // namespace plat::ui

UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch) {
  const auto paths = DropFilesOfHandle(hDrop);
  if (!paths) return 0;
  if (iFile == 0xFFFFFFFF) return static_cast<UINT>(paths->size());
  if (iFile >= paths->size()) return 0;
  const std::u16string& path = (*paths)[iFile];
  if (!lpszFile) return static_cast<UINT>(path.size());
  if (cch == 0) return 0;
  const size_t copied = std::min<size_t>(path.size(), cch - 1);
  std::memcpy(lpszFile, path.data(), copied * sizeof(char16_t));
  lpszFile[copied] = 0;
  return static_cast<UINT>(copied);
}
