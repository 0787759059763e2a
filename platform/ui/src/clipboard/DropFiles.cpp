// DROPFILES blocks (ui/DropFiles.h): built in one place; read by the
// shell's reader (win32/ShellDrop.h), which checks every offset and length
// against the block's size.
#include "ui/DropFiles.h"

#include <algorithm>
#include <cstring>

namespace {

// The paths of a locked handle's block.
std::optional<std::vector<std::u16string>> DropFilesOfHandle(HDROP hDrop) {
  // Gives nullopt for a null handle, a failed lock or a block the reader rejects.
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
  // Starts at 1 for the extra NUL that ends the list. Paths of 2 and 3 characters need 1 + 3 + 4 =
  // 8 units after the header.
  size_t units = 1;
  for (const std::u16string& p : paths) units += p.size() + 1;
  const size_t size = sizeof(DROPFILES) + units * sizeof(char16_t);
  // GHND zeroes the block, so the NULs after the paths and the list are already there and the loop
  // below only steps over them.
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
  return plat::ReadDropFileList(data, size);
}

}  // namespace plat::ui

// Reads the whole list afresh on each call. Index 0xFFFFFFFF asks for the number of paths, and a
// null buffer for a path's length without its NUL.
UINT DragQueryFileW(HDROP hDrop, UINT iFile, LPWSTR lpszFile, UINT cch) {
  const auto paths = DropFilesOfHandle(hDrop);
  if (!paths) return 0;
  if (iFile == 0xFFFFFFFF) return static_cast<UINT>(paths->size());
  if (iFile >= paths->size()) return 0;
  const std::u16string& path = (*paths)[iFile];
  if (!lpszFile) return static_cast<UINT>(path.size());
  // Must come before cch - 1, which would wrap round at zero. With cch 4, a path of 10 characters
  // is cut to 3 plus the NUL, and 3 is returned.
  if (cch == 0) return 0;
  const size_t copied = std::min<size_t>(path.size(), cch - 1);
  std::memcpy(lpszFile, path.data(), copied * sizeof(char16_t));
  lpszFile[copied] = 0;
  return static_cast<UINT>(copied);
}
