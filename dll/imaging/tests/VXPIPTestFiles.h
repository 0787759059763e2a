#pragma once
// What the load and save tests share: a patterned picture, pixel
// comparisons, the text of a log file and the output of command-line tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "imaging/VXPIP.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"

namespace vxpiptest {

// A 24-bit picture of 6 x 4 blocks in 24 colours (few enough for a palette
// to hold every one), each channel apart from the others; at the default
// size every block is one 16 x 16 JPEG unit, so a lossy save errs little.
inline bool MakePattern(VXPIP& pip, int width = 96, int height = 64) {
  std::vector<BYTE> samples;
  samples.reserve(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int block = (x * 6 / width) + 6 * (y * 4 / height);
      samples.push_back(BYTE(block * 10 + 5));
      samples.push_back(BYTE(250 - block * 9));
      samples.push_back(BYTE((block * 77) % 256));
    }
  VXBlob blob;
  blob.Create(UINT(samples.size()), samples.data());
  return pip.SetImage16(blob, width, height, 24);
}

// The largest difference of one channel between two pictures of one size,
// 256 when the sizes differ (16-bit channels compare by their high bytes).
inline int MaxDifference(const VXPIP& a, const VXPIP& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return 256;
  int most = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      COLORREF p = COLORREF(0), q = COLORREF(0);
      if (!a.GetPixelColor(CPoint(x, y), p) || !b.GetPixelColor(CPoint(x, y), q)) return 256;
      for (int shift : {0, 8, 16}) {
        const int u = (ULONG(p) >> shift) & 0xFF, v = (ULONG(q) >> shift) & 0xFF;
        most = std::max(most, std::abs(u - v));
      }
    }
  return most;
}

// The log's text as UTF-8.
inline std::string LogText(CTZLLogfile& log, const testsupport::TestFolder& folder, const std::string& name) {
  log.Flush();
  return testsupport::LogTextOf(folder.Read(name));
}

}  // namespace vxpiptest
