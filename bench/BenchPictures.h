#pragma once
// Pictures the image benchmarks share: smooth gradients with fine detail,
// so that neither blurring nor sharpening meets flat areas.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench_pictures {

// width x height x 3 bytes (R, G, B), top-down rows.
inline std::vector<uint8_t> GradientRGB(int width, int height) {
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
      p[0] = uint8_t(x * 255 / width);
      p[1] = uint8_t(y * 255 / height);
      p[2] = uint8_t((x * 7 + y * 13) % 256);
    }
  return rgb;
}

}  // namespace bench_pictures
