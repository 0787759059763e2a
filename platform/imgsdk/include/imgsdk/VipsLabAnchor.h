#pragma once
// The benchmarks' anchor for the Lab planes: libvips' own conversion of the
// same pixels between 8-bit sRGB and its 16-bit Lab form, in memory, with
// nothing of ours in between. Only the benchmarks link it
// (platform_imaging_anchor); nothing in the system uses it.
#include <cstdint>
#include <vector>

namespace plat::img {

// width x height pixels of 8-bit R, G, B to libvips' 16-bit Lab (L, a, b
// per pixel). False when libvips fails.
bool AnchorSrgbToLab16(const uint8_t* rgb, int width, int height, std::vector<int16_t>& lab);
// And back to 8-bit R, G, B.
bool AnchorLab16ToSrgb(const int16_t* lab, int width, int height, std::vector<uint8_t>& rgb);

}  // namespace plat::img
