#pragma once
// A session that ends with the test, and byte readers for DIB layouts.
#include <cstring>
#include <vector>

#include "imgsdk/ImagingSdk.h"
#include "win32/Gdi.h"

namespace imaging_test {

class OwnedSession {
 public:
  OwnedSession() : m_id(plat::img::NewSession()) {}
  explicit OwnedSession(plat::img::Session id) : m_id(id) {}
  ~OwnedSession() {
    if (m_id) plat::img::DestroySession(m_id);
  }
  OwnedSession(const OwnedSession&) = delete;
  OwnedSession& operator=(const OwnedSession&) = delete;
  operator plat::img::Session() const { return m_id; }

 private:
  plat::img::Session m_id;
};

inline BITMAPINFOHEADER HeaderOf(const std::vector<BYTE>& dib) {
  BITMAPINFOHEADER header{};
  if (dib.size() >= sizeof header) std::memcpy(&header, dib.data(), sizeof header);
  return header;
}

// Loads 8-bit RGB samples (top-down) as a 24-bit picture.
inline bool LoadRgb(plat::img::Session session, int width, int height, const std::vector<BYTE>& rgb) {
  return plat::img::LoadSamples(session, rgb.data(), rgb.size(), width, height, 24) == 1;
}

}  // namespace imaging_test
