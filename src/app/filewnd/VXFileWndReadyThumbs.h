#pragma once
// VXFileWndReadyThumbs: the thumbnails of the page shown and of the pages
// next to it in the form a paint copies straight into the window's 32-bit
// surface: 32-bit rows, every pixel opaque, at the size the engine's
// thumbnail cache prepared for the cell, its settings applied. The cache
// keeps its thumbnails at 24 bits (a third less memory), and a paint that
// drew them from there converted every cell's pixels each time.
//
// Each ready thumbnail is made from one entry of the engine's cache and
// keeps that entry's stamp: it is drawn only while the cache's key still
// holds the entry of that stamp, so a thumbnail stored anew, one prepared
// again (other settings, a rotation) or a key of another cell size never
// shows a ready one made before.
//
// Bounded by count (three pages' cells), the least recently used going
// first. The user-interface thread's alone.
#include <cstddef>
#include <map>
#include <tuple>
#include <vector>

#include "win32/Geometry.h"
#include "win32/WinTypes.h"

class CDC;
class VXPIP;

// One thumbnail ready to copy: top-down rows of width x height pixels, alpha 255.
struct VXFileWndReadyThumb {
  int nWidth = 0, nHeight = 0;
  std::vector<DWORD> pixels;
  // The top left width x height of it to (x, y) of the DC, pixel for pixel.
  bool Draw(CDC* dc, int x, int y, int width, int height) const;
};

class VXFileWndReadyThumbs {
 public:
  static constexpr size_t kMinCapacity = 16;

  // At least kMinCapacity; the least recently used go at once when more are held.
  void SetCapacity(size_t count);
  size_t Capacity() const { return m_capacity; }
  size_t Count() const { return m_entries.size(); }
  // The key's ready thumbnail when it was made from the cache's entry of
  // that stamp; null for none or one made from another entry.
  const VXFileWndReadyThumb* Find(UINT fileId, const CSize& size, DWORD flags, ULONGLONG stamp);
  // Made from the cache's entry of the stamp (an image every pixel of which
  // is opaque), in place of what the key held; null when the image is not
  // a 24- or 32-bit opaque one.
  const VXFileWndReadyThumb* Make(UINT fileId, const CSize& size, DWORD flags, ULONGLONG stamp, const VXPIP& image);
  void Clear() { m_entries.clear(); }

 private:
  // File, width, height and the relation bit, as the cache's key.
  using SKey = std::tuple<UINT, LONG, LONG, DWORD>;
  struct SEntry {
    ULONGLONG stamp = 0;
    ULONGLONG lastUse = 0;
    VXFileWndReadyThumb ready;
  };
  static SKey KeyOf(UINT fileId, const CSize& size, DWORD flags) { return {fileId, size.cx, size.cy, flags & 1}; }
  void Shrink();

  std::map<SKey, SEntry> m_entries;
  size_t m_capacity = kMinCapacity;
  ULONGLONG m_uses = 0;  // counts the finds and makes: the order of use
};
