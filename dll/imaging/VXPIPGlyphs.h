#pragma once
// VXPIPGlyphs: small pictures (a window's stars, badges and state icons)
// kept ready for their unstretched blends with their alpha. A blend through
// VXPIP::AlphaBlend reads the picture's rows from its session and writes
// them as the blend takes them (multiplied by their alpha when the picture
// asks it) into a scratch section for every glyph it draws, which cost a
// cell of a dozen glyphs most of their drawing; here the pixels are written
// once, when the picture is added, into one section that holds every glyph
// side by side, and each blend is one copy out of it. Blend draws the same
// pixels as the picture's own AlphaBlend(dc, x, y, alpha, true).
//
// What is kept is a copy: a picture changed after Add draws as it was; the
// owner clears the set and adds its pictures again whenever it makes them
// anew. One thread at a time (the one that draws). Error rule: Add gives -1
// for a picture it cannot keep (no picture, not 24 or 32 bits with alpha),
// which the caller blends its own way; Blend gives false, nothing drawn,
// for an index not kept or a DC without a surface; nothing throws.
#include <memory>
#include <vector>

#include "imaging/VXPIFExport.h"
#include "win32/WinTypes.h"

class CDC;
class VXPIP;

class VXPIF_API VXPIPGlyphs {
 public:
  VXPIPGlyphs();
  ~VXPIPGlyphs();
  VXPIPGlyphs(const VXPIPGlyphs&) = delete;
  VXPIPGlyphs& operator=(const VXPIPGlyphs&) = delete;

  // The picture's pixels kept; its index, or -1.
  int Add(const VXPIP& picture);
  void Clear();
  int Count() const { return static_cast<int>(m_glyphs.size()); }
  // The glyph with its top left at (x, y), its own alpha times alpha / 255.
  bool Blend(CDC* dc, int index, int x, int y, BYTE alpha) const;

 private:
  struct SGlyph {
    int left, width, height;
  };
  struct SSurface;
  // The section of every glyph added, made again after an Add.
  bool Ready() const;

  std::vector<SGlyph> m_glyphs;
  std::vector<std::vector<DWORD>> m_pixels;  // each glyph's rows, top-down
  int m_nWidth = 0, m_nHeight = 0;
  mutable std::unique_ptr<SSurface> m_surface;
};
