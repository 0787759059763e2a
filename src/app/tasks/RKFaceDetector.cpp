// CRKFaceDetector (RKFaceDetector.h): the cascades of one operation and the
// preparation of its pictures.
#include "src/app/tasks/RKFaceDetector.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "imaging/VXPIP.h"

namespace {

constexpr double kFaceDetectorContrastClip = 0.005;

}  // namespace

const std::array<const char16_t*, CRKFaceDetector::kFaceCascades + CRKFaceDetector::kEyeCascades>&
CRKFaceDetector::CascadeFiles() {
  static const std::array<const char16_t*, kFaceCascades + kEyeCascades> files = {
      u"haarcascade_frontalface_default.xml", u"haarcascade_frontalface_alt.xml",
      u"haarcascade_profileface.xml",         u"haarcascade_eye.xml",
      u"haarcascade_mcs_eyepair_small.xml",   u"haarcascade_eye_tree_eyeglasses.xml"};
  return files;
}

CRKFaceDetector::CRKFaceDetector(const CString& strCascadeFolder, CTZLLogfile* pLog)
    : m_strCascadeFolder(strCascadeFolder) {
  if (m_strCascadeFolder.IsEmpty() || m_strCascadeFolder[m_strCascadeFolder.GetLength() - 1] != u'\\')
    m_strCascadeFolder += u'\\';
  for (int i = 0; i < kFaceCascades + kEyeCascades; ++i) {
    auto cascade = std::make_unique<VXFaceDetect>();
    const CString path = m_strCascadeFolder + CascadeFiles()[size_t(i)];
    // A cascade that is not there stays empty and finds nothing; the log
    // names it, since a run without faces looks the same as one without a detector.
    if (!cascade->LoadCascade(path) && pLog)
      pLog->AddWarning((CString(u"Face detection cascade not loaded: ") + path).GetString(), 0, __LINE__,
                       RK_SOURCE_FILE);
    if (i < kFaceCascades)
      m_faceCascades[i] = std::move(cascade);
    else
      m_eyeCascades[i - kFaceCascades] = std::move(cascade);
  }
}

CRKFaceDetector::~CRKFaceDetector() = default;

bool CRKFaceDetector::HasFaceCascade() const {
  return std::any_of(std::begin(m_faceCascades), std::end(m_faceCascades),
                     [](const std::unique_ptr<VXFaceDetect>& c) { return c && c->IsLoaded(); });
}

// The sides are kept in proportion: a face squeezed to another aspect is
// one the cascades were not trained on.
bool CRKFaceDetector::FitForDetection(VXPIP& image, int nResample) {
  const int width = image.Width(), height = image.Height();
  if (width <= 0 || height <= 0) return false;
  if (std::max(width, height) <= kMaxSide) return true;
  const double scale = double(kMaxSide) / double(std::max(width, height));
  return image.Resize(std::max(1, int(width * scale + 0.5)), std::max(1, int(height * scale + 0.5)),
                      static_cast<VXPIP::EResampleType>(nResample), true);
}

// The DIB runs from the bottom up; the detector reads it in memory order.
bool CRKFaceDetector::Prepare(VXPIP& copy) const {
  return FitForDetection(copy, VXPIP::eResampleNearest) && copy.GrayScale() &&
         copy.AutoContrast(kFaceDetectorContrastClip) && copy.Flip();
}

bool CRKFaceDetector::DetectFaces(VXPIP* pImage, std::vector<VXFaceDetect::SFaceDescriptor>& faces) {
  if (!pImage || !pImage->HasImage()) return false;
  VXPIP copy(*pImage);
  if (!Prepare(copy)) return false;
  bool found = false;
  for (int i = 0; i < kFaceCascades; ++i) {
    ++m_nAttempts[i];
    m_faceCascades[i]->m_nDetectionParam = m_nDetectionParam;
    found = m_faceCascades[i]->DetectFaces(&copy, faces, true, ULONG(i)) && !faces.empty();
    if (found) {
      ++m_nHits[i];
      break;
    }
  }
  return found;
}
