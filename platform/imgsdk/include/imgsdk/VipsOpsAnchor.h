#pragma once
// The benchmarks' anchor: resize, blur and unsharp mask done by libvips
// called directly on 8-bit RGB pixels in memory, with the same operations
// and settings the imaging layer's operations use, so that a benchmark
// measures what the pixel store's passes add. Built only for the
// benchmarks (platform_imaging_anchor); nothing in the system uses it.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat::img::anchor {

// The result's bytes in libvips' own buffer.
struct AnchorFree {
  void operator()(uint8_t* bytes) const;
};
using AnchorBytes = std::unique_ptr<uint8_t, AnchorFree>;
struct AnchorResult {
  AnchorBytes bytes;
  size_t size = 0;
};

// rgb: width x height x 3 bytes, top-down rows; out receives the result in
// the same layout. False when libvips fails.
bool AnchorResize(const uint8_t* rgb, int width, int height, int newWidth, int newHeight, AnchorResult& out);
bool AnchorBlur(const uint8_t* rgb, int width, int height, double sigma, AnchorResult& out);
bool AnchorUnsharp(const uint8_t* rgb, int width, int height, double sigma, double amount, AnchorResult& out);

// ---- the floor of a render pass: the pixels copied by libvips into a new
// buffer in memory
bool AnchorCopy(const uint8_t* rgb, int width, int height, AnchorResult& out);

}  // namespace plat::img::anchor
