// 8-bit sRGB to 16-bit Lab planes and back through one LittleCMS transform
// per call, shared by a few worker threads (the library keeps no state of a
// running transform in the transform itself).
#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "imgsdk/ImagingLab.h"
#include "lab/LabHandles.h"

namespace plat::img {

namespace {

// 16-bit Lab, one plane after the other (the library names no such type).
constexpr cmsUInt32Number kLabPlanesFormat = COLORSPACE_SH(PT_Lab) | CHANNELS_SH(3) | BYTES_SH(2) | PLANAR_SH(1);

// Pixels one step of the way back converts at once.
constexpr size_t kLabPlanesChunk = 16384;

// sRGB (in the given layout) to Lab (the other layout). The way there uses
// the library's precalculated table; the way back does not: across the
// gamut's edges that table moves 8-bit colours by up to 42 levels on a
// round trip (0, 250, 243 comes back as 42, 250, 243), the full calculation
// by at most 1.
lab::Transform LabPlanesMakeTransform(cmsUInt32Number rgbFormat, cmsUInt32Number labFormat, bool reverse) {
  lab::Profile srgb(cmsCreate_sRGBProfile());
  lab::Profile labProfile(cmsCreateLab2Profile(cmsD50_xyY()));
  if (!srgb || !labProfile) return nullptr;
  if (reverse)
    return lab::Transform(cmsCreateTransform(labProfile.get(), labFormat, srgb.get(), rgbFormat,
                                             INTENT_ABSOLUTE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE));
  return lab::Transform(
      cmsCreateTransform(srgb.get(), rgbFormat, labProfile.get(), labFormat, INTENT_ABSOLUTE_COLORIMETRIC, 0));
}

// Runs work(begin, end) over [0, count) in slices on up to four threads;
// counts below minimumSlice x 2 stay on the calling thread.
template <typename Work>
void LabPlanesInSlices(size_t count, size_t minimumSlice, const Work& work) {
  const size_t threads =
      std::min<size_t>({4, std::max(1u, std::thread::hardware_concurrency()), std::max<size_t>(1, count / minimumSlice)});
  if (threads <= 1) {
    work(size_t(0), count);
    return;
  }
  std::vector<std::thread> workers;
  workers.reserve(threads - 1);
  const size_t slice = (count + threads - 1) / threads;
  for (size_t t = 1; t < threads; ++t) {
    const size_t begin = std::min(count, t * slice), end = std::min(count, begin + slice);
    workers.emplace_back([&work, begin, end] { work(begin, end); });
  }
  work(size_t(0), std::min(count, slice));
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

bool BgrRowsToLab16Planes(const BYTE* firstRow, ptrdiff_t rowStride, int width, int height, int bytesPerPixel,
                          BYTE* L, BYTE* a, BYTE* b) {
  if (!firstRow || width < 0 || height < 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) return false;
  if (std::abs(rowStride) < ptrdiff_t(width) * bytesPerPixel && height > 1) return false;
  lab::Transform transform =
      LabPlanesMakeTransform(bytesPerPixel == 4 ? TYPE_BGRA_8 : TYPE_BGR_8, kLabPlanesFormat, false);
  if (!transform) return false;
  if (width == 0 || height == 0) return true;
  const size_t planeRowBytes = size_t(width) * 2;
  BYTE* planes[3] = {L, a, b};
  LabPlanesInSlices(size_t(height), std::max<size_t>(1, kLabPlanesChunk / size_t(width)), [&](size_t from, size_t to) {
    // One row of planar output, then each plane's part copied where it belongs.
    std::vector<BYTE> out(planeRowBytes * 3);
    for (size_t row = from; row < to; ++row) {
      const BYTE* in = firstRow + ptrdiff_t(row) * rowStride;
      cmsDoTransformLineStride(transform.get(), in, out.data(), cmsUInt32Number(width), 1,
                               cmsUInt32Number(size_t(width) * bytesPerPixel), cmsUInt32Number(planeRowBytes * 3), 0,
                               cmsUInt32Number(planeRowBytes));
      for (int k = 0; k < 3; ++k) {
        if (planes[k])
          std::memcpy(planes[k] + row * planeRowBytes, out.data() + k * planeRowBytes, planeRowBytes);
      }
    }
  });
  return true;
}

bool Lab16PlanesToRgb(const BYTE* L, const BYTE* a, const BYTE* b, size_t pixels, BYTE* rgb) {
  if (!L || !a || !b || !rgb) return false;
  lab::Transform transform = LabPlanesMakeTransform(TYPE_RGB_8, kLabPlanesFormat, true);
  if (!transform) return false;
  LabPlanesInSlices(pixels, kLabPlanesChunk, [&](size_t from, size_t to) {
    std::vector<BYTE> in(std::min(to - from, kLabPlanesChunk) * 6);
    for (size_t done = from; done < to;) {
      const size_t n = std::min(to - done, kLabPlanesChunk);
      const size_t planeBytes = n * 2;
      std::memcpy(in.data(), L + done * 2, planeBytes);
      std::memcpy(in.data() + planeBytes, a + done * 2, planeBytes);
      std::memcpy(in.data() + 2 * planeBytes, b + done * 2, planeBytes);
      cmsDoTransformLineStride(transform.get(), in.data(), rgb + done * 3, cmsUInt32Number(n), 1,
                               cmsUInt32Number(planeBytes * 3), cmsUInt32Number(n * 3), cmsUInt32Number(planeBytes), 0);
      done += n;
    }
  });
  return true;
}

}  // namespace plat::img
