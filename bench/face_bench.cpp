// Face detection: loading the five cascades Debian ships (what each face
// operation pays once) and one search of the test picture prepared as the
// detector prepares it (300 pixels wide, grey, turned), against decoding
// that JPEG, in one run.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "imaging/VXPIP.h"
#include "testsupport/OwnProgram.h"
#include "vision/VXFaceDetect.h"
#include "win32/Paths.h"

namespace {

// The order matters at the front: BM_FaceDetectPrepared takes entry 0 as its frontal cascade,
// while the loading benchmark goes through the whole list.
const char* const kFaceBenchCascades[] = {"haarcascade_frontalface_default.xml", "haarcascade_frontalface_alt.xml",
                                          "haarcascade_profileface.xml", "haarcascade_eye.xml",
                                          "haarcascade_eye_tree_eyeglasses.xml"};

CString FaceBenchCascade(const char* name) {
  return CString(plat::ToWindowsPath(std::string("/usr/share/opencv4/haarcascades/") + name).value_or(u"").c_str());
}

// The file is read on the first call and kept in memory, so later decodes involve no disk access.
// A file that cannot be opened gives an empty string without an error here; the callers check the
// decode instead.
const std::string& FaceBenchJpeg() {
  static const std::string bytes = [] {
    std::ifstream in(testsupport::OwnProgramFolder() + "/testdata/faces.jpg", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  return bytes;
}

bool FaceBenchDecode(VXPIP& pip) {
  const std::string& jpeg = FaceBenchJpeg();
  return pip.LoadData(reinterpret_cast<const BYTE*>(jpeg.data()), ULONG(jpeg.size()), 0, 0, 0,
                      VXPIP::eResampleSmooth, "jpg");
}

void BM_FaceJpegDecode(benchmark::State& state) {
  for (auto _ : state) {
    VXPIP pip;
    if (!FaceBenchDecode(pip)) state.SkipWithError("the test picture did not decode");
    // Using the width keeps the compiler from treating the decoded picture as unused.
    benchmark::DoNotOptimize(pip.Width());
  }
}
BENCHMARK(BM_FaceJpegDecode)->Unit(benchmark::kMillisecond);

void BM_FaceCascadesLoad(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* name : kFaceBenchCascades) {
      // A new detector for every cascade, so no pass can profit from one that is already loaded.
      VXFaceDetect detect;
      if (!detect.LoadCascade(FaceBenchCascade(name))) state.SkipWithError(name);
    }
  }
}
BENCHMARK(BM_FaceCascadesLoad)->Unit(benchmark::kMillisecond);

void BM_FaceDetectPrepared(benchmark::State& state) {
  VXFaceDetect frontal;
  VXPIP pip;
  // The steps run from left to right on the same picture and stop at the first failure. All of
  // this happens before the loop, so only the search is timed.
  if (!frontal.LoadCascade(FaceBenchCascade(kFaceBenchCascades[0])) || !FaceBenchDecode(pip) ||
      !pip.Resize(300, 205, VXPIP::eResampleNearest, true) || !pip.GrayScale() || !pip.AutoContrast(0.005) ||
      !pip.Flip()) {
    state.SkipWithError("no cascade or picture");
    return;
  }
  for (auto _ : state) {
    std::vector<VXFaceDetect::SFaceDescriptor> faces;
    // The expected count belongs to this picture and this preparation; a search that gets faster
    // by missing a face fails here instead of showing a better time. Changing the picture or its
    // size means checking the number again.
    if (!frontal.DetectFaces(&pip, faces, true, 0) || faces.size() != 2) state.SkipWithError("not two faces");
  }
}
BENCHMARK(BM_FaceDetectPrepared)->Unit(benchmark::kMillisecond);

}  // namespace
