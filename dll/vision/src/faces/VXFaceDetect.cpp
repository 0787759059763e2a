// VXFaceDetect (VXFaceDetect.h): OpenCV's cascade classifier on the
// picture's own pixel memory, wrapped, not copied.
#include "vision/VXFaceDetect.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "imaging/VXPIP.h"
#include "win32/Paths.h"

namespace {

// Faces smaller than this many pixels of the prepared picture are noise.
constexpr int kFaceDetectMinSide = 16;
constexpr double kFaceDetectScaleStep = 1.1;

// The picture's memory as grey rows in memory order; empty when it cannot be read.
cv::Mat FaceDetectGrey(VXPIP& image) {
  const BITMAPINFO* info = image.GetDIBBitmapInfo();
  BYTE* pixels = image.GetDIBBitsPtr();
  const int width = image.Width(), height = image.Height();
  if (!info || !pixels || width <= 0 || height <= 0 || info->bmiHeader.biWidth != width ||
      std::abs(info->bmiHeader.biHeight) != height)
    return {};
  const int bits = info->bmiHeader.biBitCount;
  if (bits != 8 && bits != 24 && bits != 32) return {};
  const size_t stride = (size_t(width) * size_t(bits / 8) + 3) / 4 * 4;
  const cv::Mat view(height, width, bits == 8 ? CV_8UC1 : bits == 24 ? CV_8UC3 : CV_8UC4, pixels, stride);
  cv::Mat grey;
  if (bits == 8)
    grey = view;
  else
    cv::cvtColor(view, grey, bits == 24 ? cv::COLOR_BGR2GRAY : cv::COLOR_BGRA2GRAY);
  return grey;
}

bool FaceDetectInside(const VXFaceDetect::SFaceDescriptor& known, float x, float y) {
  return x >= known.left && x <= known.right && y >= known.top && y <= known.bottom;
}

}  // namespace

struct VXFaceDetect::SCascade {
  cv::CascadeClassifier classifier;
};

VXFaceDetect::VXFaceDetect() = default;
VXFaceDetect::~VXFaceDetect() = default;

bool VXFaceDetect::LoadCascade(const CString& path) {
  m_cascade.reset();
  try {
    const std::optional<std::string> posix = plat::ToPosixPath(std::u16string(path.GetString()));
    if (!posix) return false;
    auto cascade = std::make_unique<SCascade>();
    // An XML file without a cascade loads as an empty classifier, which
    // would find nothing without saying why: it counts as not loaded.
    if (!cascade->classifier.load(*posix) || cascade->classifier.empty()) return false;
    m_cascade = std::move(cascade);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool VXFaceDetect::IsLoaded() const { return m_cascade != nullptr; }

bool VXFaceDetect::DetectFaces(VXPIP* image, std::vector<SFaceDescriptor>& faces, bool skipKnown, ULONG) {
  if (!m_cascade || !image || !image->HasImage()) return false;
  try {
    const cv::Mat grey = FaceDetectGrey(*image);
    if (grey.empty()) return false;
    std::vector<cv::Rect> found;
    m_cascade->classifier.detectMultiScale(grey, found, kFaceDetectScaleStep, std::max(0, m_nDetectionParam), 0,
                                           cv::Size(kFaceDetectMinSide, kFaceDetectMinSide));
    const size_t known = faces.size();
    for (const cv::Rect& r : found) {
      SFaceDescriptor face;
      face.left = float(r.x) / float(grey.cols);
      face.right = float(r.x + r.width) / float(grey.cols);
      face.top = float(r.y) / float(grey.rows);
      face.bottom = float(r.y + r.height) / float(grey.rows);
      const float cx = (face.left + face.right) / 2, cy = (face.top + face.bottom) / 2;
      bool seen = false;
      for (size_t k = 0; skipKnown && !seen && k < known; ++k) seen = FaceDetectInside(faces[k], cx, cy);
      if (!seen) faces.push_back(face);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
