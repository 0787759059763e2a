#pragma once
// The benchmarks' anchor: libvips' icc_transform called directly on 8-bit
// RGB pixels in memory, so a benchmark can set the SDK's conversion against
// it in the same run. Only the benchmarks link it
// (platform_imaging_anchor); nothing in the system uses it.
#include <cstddef>
#include <vector>

namespace plat::img {

// width x height RGB samples from the input profile's space into the output
// profile's (POSIX paths of ICC files), perceptual, 8 bits out; false on a failure.
bool AnchorIccTransform(const unsigned char* rgb, int width, int height, const char* inputProfile,
                        const char* outputProfile, std::vector<unsigned char>& out);

}  // namespace plat::img
