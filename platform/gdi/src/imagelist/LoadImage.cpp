// Icons loaded from ICO files (LoadImageW) and icons put into image lists
// (ImageList_ReplaceIcon).
#include <fstream>
#include <iterator>
#include <vector>

#include "imagelist/IconFile.h"
#include "imagelist/ImageLists.h"
#include "objects/GdiObjects.h"
#include "ui/WinCtrls.h"
#include "win32/Paths.h"
#include "win32/Resource.h"
#include "win32/WinError.h"

namespace {

// Larger files are refused before they are read: the largest icon file of
// 256 x 256 entries in every depth stays far below it.
constexpr std::streamoff kLoadImageLargestFile = 16 * 1024 * 1024;

// The file's bytes; false (with the last error) when it cannot be read.
bool LoadImageReadFile(LPCWSTR name, std::vector<uint8_t>& bytes) {
  const auto posix = plat::ToPosixPath(name);
  std::ifstream in;
  if (posix) in.open(*posix, std::ios::binary | std::ios::ate);
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kLoadImageLargestFile) {
    SetLastError(ERROR_INVALID_DATA);
    return false;
  }
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return true;
}

// The bytes of the module's icon resource; false (with the last error) when it has none.
bool LoadImageReadResource(HINSTANCE module, LPCWSTR name, std::vector<uint8_t>& bytes) {
  HRSRC found = FindResourceW(module, name, RT_GROUP_ICON);
  const auto* data = found ? static_cast<const uint8_t*>(LockResource(LoadResource(module, found))) : nullptr;
  if (!data) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  bytes.assign(data, data + SizeofResource(module, found));
  return true;
}

}  // namespace

HANDLE LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (type != IMAGE_ICON || !name || cx < 0 || cy < 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (fuLoad & LR_DEFAULTSIZE) {
    if (cx == 0) cx = GetSystemMetrics(SM_CXICON);
    if (cy == 0) cy = GetSystemMetrics(SM_CYICON);
  }
  std::vector<uint8_t> bytes;
  if ((fuLoad & LR_LOADFROMFILE) ? !LoadImageReadFile(name, bytes) : !LoadImageReadResource(hInst, name, bytes))
    return nullptr;
  auto picture = plat::gdi::ReadIconFile(bytes.data(), bytes.size(), cx, cy);
  if (!picture) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  auto icon = std::make_shared<plat::gdi::Icon>();
  icon->picture = std::move(*picture);
  icon->xHotspot = static_cast<DWORD>(icon->picture.width / 2);
  icon->yHotspot = static_cast<DWORD>(icon->picture.height / 2);
  return static_cast<HANDLE>(plat::gdi::ObjectTable::Get().Add(std::move(icon)));
}

int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
  auto list = plat::gdi::ObjectTable::Get().FindImageList(himl);
  if (!list) return -1;
  auto icon = plat::gdi::ObjectTable::Get().FindIcon(hicon);
  if (!icon) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return -1;
  }
  plat::gdi::MaskedPixels image = plat::gdi::StretchMaskedPixels(icon->picture, list->cx, list->cy);
  // Only an ILC_COLOR32 list keeps the alpha byte, as ImageList_Add does.
  if ((list->flags & ~static_cast<UINT>(ILC_MASK)) != ILC_COLOR32)
    for (uint32_t& pixel : image.pixels) pixel &= 0xFFFFFF;
  if (!(list->flags & ILC_MASK)) image.mask.assign(image.mask.size(), 0);
  std::lock_guard guard(list->lock);
  if (i == -1) {
    list->images.push_back(std::move(image));
    return static_cast<int>(list->images.size()) - 1;
  }
  if (i < 0 || static_cast<size_t>(i) >= list->images.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  list->images[static_cast<size_t>(i)] = std::move(image);
  return i;
}
