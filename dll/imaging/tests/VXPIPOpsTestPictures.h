#pragma once
// What the image-operation tests share: pictures drawn from a function,
// pixel and mask readers, and the results written as PNG files for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "imaging/VXPIP.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace vxpipops {

using Colour = std::function<COLORREF(int x, int y)>;

// A 24-bit picture (48 with sixteen) of the colours; 16-bit samples are the
// 8-bit values times 257.
inline bool Draw(VXPIP& pip, int width, int height, const Colour& colour, bool sixteen = false) {
  std::vector<BYTE> samples;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const COLORREF c = colour(x, y);
      for (BYTE v : {GetRValue(c), GetGValue(c), GetBValue(c)}) {
        samples.push_back(v);
        if (sixteen) samples.push_back(v);  // v * 257 in either byte order
      }
    }
  VXBlob blob;
  blob.Create(UINT(samples.size()), samples.data());
  return pip.SetImage16(blob, width, height, sixteen ? 48 : 24);
}

// A mask from a function of the position.
inline bool DrawMask(VXPIP& pip, const std::function<BYTE(int x, int y)>& value) {
  VXBlob mask;
  mask.Create(UINT(pip.Width() * pip.Height()));
  for (int y = 0; y < pip.Height(); ++y)
    for (int x = 0; x < pip.Width(); ++x) mask.Buffer()[y * pip.Width() + x] = value(x, y);
  return pip.SetAlphaMask(mask);
}

inline COLORREF Pixel(const VXPIP& pip, int x, int y) {
  COLORREF c = COLORREF(0xFFFFFFFF);
  EXPECT_TRUE(pip.GetPixelColor(CPoint(x, y), c)) << x << "," << y;
  return c;
}

// The mask value at (x, y); -1 without mask.
inline int MaskAt(const VXPIP& pip, int x, int y) {
  VXBlob mask;
  if (!pip.GetAlphaMask(mask)) return -1;
  return mask.Buffer()[size_t(y) * size_t(pip.Width()) + size_t(x)];
}

inline std::vector<BYTE> Samples(const VXPIP& pip) {
  VXBlob blob;
  EXPECT_TRUE(pip.GetImage16(blob));
  return std::vector<BYTE>(blob.Buffer(), blob.Buffer() + blob.Size());
}

// Writes the picture as PNG into the folder (and, when ORVIDA_TEST_LOOK_DIR
// names a folder, a copy there to look at after the run) and reads it back.
inline void Look(const VXPIP& pip, const testsupport::TestFolder& folder, const std::string& name) {
  VXPIP copy(pip);
  const CString file(folder.Win(std::u16string(name.begin(), name.end()) + u".png").c_str());
  ASSERT_TRUE(copy.Save(file, VXPIP::eFormatPNG, false, 90, 0.1, true)) << name;
  VXPIP back;
  ASSERT_TRUE(back.Load(file));
  EXPECT_EQ(back.Width(), pip.Width());
  EXPECT_EQ(back.Height(), pip.Height());
  if (const char* dir = std::getenv("ORVIDA_TEST_LOOK_DIR"); dir && *dir) {
    std::error_code ec;
    std::filesystem::copy_file(folder.Posix(name + ".png"), std::filesystem::path(dir) / (name + ".png"),
                               std::filesystem::copy_options::overwrite_existing, ec);
  }
}

}  // namespace vxpipops
