#pragma once
// What the effect tests share beyond the stream helpers of the property
// tests: the bytes whatever a function writes into a memory file.
#include <algorithm>

#include "base/RKMemFile.h"
#include "dll/base/tests/PropertyTestSupport.h"
#include "dll/base/tests/StreamTestSupport.h"

namespace effecttest {

using streamtest::Bytes;
using streamtest::Fill;
using Writer = proptest::ByteWriter;

template <typename Write>
Bytes Written(Write&& write) {
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  write(f);
  return streamtest::Contents(f);
}

}  // namespace effecttest

#include <cstdlib>
#include <string>

#include "VXPIPOpsTestPictures.h"
#include "imaging/VXPIP.h"

namespace effecttest {

constexpr int kSceneWidth = 1200;
constexpr int kSceneHeight = 800;

// The scene the effects are applied to: a colour gradient with a fine
// pattern, so blurs and edge masks have something to work on.
inline COLORREF SceneColour(int x, int y) {
  const int stripe = ((x / 6 + y / 6) % 2) * 40;
  return RGB((x * 200 / kSceneWidth + stripe) % 256, (y * 180 / kSceneHeight + 30 + stripe) % 256,
             (120 + stripe + (x + y) % 32) % 256);
}

inline bool Scene(VXPIP& pip) { return vxpipops::Draw(pip, kSceneWidth, kSceneHeight, SceneColour); }

// Mean of the three channels.
inline int Level(COLORREF c) { return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3; }

// How far the picture moved from the other at (x, y): the largest channel difference.
inline int Change(const VXPIP& a, const VXPIP& b, int x, int y) {
  const COLORREF p = vxpipops::Pixel(a, x, y);
  const COLORREF q = vxpipops::Pixel(b, x, y);
  return std::max({std::abs(GetRValue(p) - GetRValue(q)), std::abs(GetGValue(p) - GetGValue(q)),
                   std::abs(GetBValue(p) - GetBValue(q))});
}

}  // namespace effecttest
