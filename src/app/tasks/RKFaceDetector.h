#pragma once
// CRKFaceDetector: the face search of the annotation tasks over the vision
// library. It loads the cascades once from a folder (the program's data
// folder + "data\ov", links to Debian's opencv-data), prepares each picture
// the same way (at most 300 pixels a side, grey, contrast stretched, turned
// so that its pixel memory runs from the top) and asks the three face
// cascades in turn until one finds a face. The three eye cascades are loaded
// beside them for later use; no operation asks them.
//
// One detector per operation, on the user-interface thread.
//
// Error rule: DetectFaces answers false for no face and for a search that
// could not run; HasFaceCascade tells the two apart before a run. A cascade
// file that is missing is logged once, at construction.
#include <array>
#include <memory>
#include <vector>

#include "vision/VXFaceDetect.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;
class VXPIP;

class CRKFaceDetector {
 public:
  static constexpr int kFaceCascades = 3;
  static constexpr int kEyeCascades = 3;
  // The prepared picture's longer side.
  static constexpr int kMaxSide = 300;
  static constexpr int kDetectionParam = 3;
  // The cascade files, faces in the order they are asked.
  static const std::array<const char16_t*, kFaceCascades + kEyeCascades>& CascadeFiles();

  // A backslash is appended to the folder unless present.
  explicit CRKFaceDetector(const CString& strCascadeFolder, CTZLLogfile* pLog = nullptr);
  virtual ~CRKFaceDetector();
  CRKFaceDetector(const CRKFaceDetector&) = delete;
  CRKFaceDetector& operator=(const CRKFaceDetector&) = delete;

  // True when at least one face cascade loaded.
  bool HasFaceCascade() const;
  // The faces of the first cascade that finds any, as fractions of the
  // picture, top-down; the picture itself is not changed.
  bool DetectFaces(VXPIP* pImage, std::vector<VXFaceDetect::SFaceDescriptor>& faces);

  // A picture whose longer side passes 300 pixels brought down to 300, the
  // sides kept in proportion; false only when a resize failed.
  static bool FitForDetection(VXPIP& image, int nResample);

  const CString& CascadeFolder() const { return m_strCascadeFolder; }

  // How often each face cascade was asked, and how often it found a face.
  DWORD m_nAttempts[kFaceCascades] = {};
  DWORD m_nHits[kFaceCascades] = {};

 private:
  bool Prepare(VXPIP& copy) const;

  CString m_strCascadeFolder;
  std::unique_ptr<VXFaceDetect> m_faceCascades[kFaceCascades];
  std::unique_ptr<VXFaceDetect> m_eyeCascades[kEyeCascades];
  int m_nDetectionParam = kDetectionParam;
};
