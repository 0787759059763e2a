// VXFileWndReadyThumbs: thumbnails kept ready to copy (see VXFileWndReadyThumbs.h).
#include "src/app/filewnd/VXFileWndReadyThumbs.h"

#include <algorithm>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "imaging/VXPIP.h"

bool VXFileWndReadyThumb::Draw(CDC* dc, int x, int y, int width, int height) const {
  if (!dc || !dc->GetSafeHdc() || nWidth <= 0 || nHeight <= 0) return false;
  width = std::min(width, nWidth);
  height = std::min(height, nHeight);
  if (width <= 0 || height <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = nWidth;
  info.bmiHeader.biHeight = -nHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // 32-bit rows whose alpha is already 255 go in as they are: one copy a row.
  return ::SetDIBitsToDevice(dc->GetSafeHdc(), x, y, DWORD(width), DWORD(height), 0, 0, 0, UINT(nHeight),
                             pixels.data(), &info, DIB_RGB_COLORS) == height;
}

void VXFileWndReadyThumbs::SetCapacity(size_t count) {
  m_capacity = std::max(count, kMinCapacity);
  Shrink();
}

const VXFileWndReadyThumb* VXFileWndReadyThumbs::Find(UINT fileId, const CSize& size, DWORD flags,
                                                      ULONGLONG stamp) {
  const auto it = m_entries.find(KeyOf(fileId, size, flags));
  if (it == m_entries.end() || it->second.stamp != stamp || stamp == 0) return nullptr;
  it->second.lastUse = ++m_uses;
  return &it->second.ready;
}

const VXFileWndReadyThumb* VXFileWndReadyThumbs::Make(UINT fileId, const CSize& size, DWORD flags, ULONGLONG stamp,
                                                      const VXPIP& image) {
  const SKey key = KeyOf(fileId, size, flags);
  const int width = image.Width(), height = image.Height();
  if (stamp == 0 || width <= 0 || height <= 0 || (image.BPP() != 24 && image.BPP() != 32)) {
    m_entries.erase(key);
    return nullptr;
  }
  // A stale one's rows are reused: the same cell size mostly needs the same room.
  SEntry& entry = m_entries[key];
  entry.stamp = 0;
  VXFileWndReadyThumb& ready = entry.ready;
  ready.pixels.resize(size_t(width) * size_t(height));
  ready.nWidth = width;
  ready.nHeight = height;
  // Known opaque: the cache found every pixel so when it prepared the entry.
  if (!image.CopyOpaqueInto(ready.pixels.data(), width, height, 0, 0, true)) {
    m_entries.erase(key);
    return nullptr;
  }
  entry.stamp = stamp;
  entry.lastUse = ++m_uses;
  const VXFileWndReadyThumb* made = &ready;
  Shrink();
  return made;
}

void VXFileWndReadyThumbs::Shrink() {
  while (m_entries.size() > m_capacity) {
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    m_entries.erase(oldest);
  }
}
