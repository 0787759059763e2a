#pragma once
// A face detector over one trained cascade file (OpenCV's Haar cascade XML,
// as Debian's opencv-data ships them). The caller prepares the picture (grey,
// small, contrast stretched) and reads the picture's pixel memory in the
// order it lies, first memory row first: a DIB that runs from the bottom up
// must be flipped first to be searched upright.
//
// One thread at a time per detector; detectors on different threads share
// nothing.
//
// Error rule: LoadCascade and DetectFaces answer false on failure and never
// throw; a detector whose cascade did not load finds nothing and says so.
#include <memory>
#include <vector>

#include "vision/VXVisionExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXPIP;

class VXVISION_API VXFaceDetect {
 public:
  // A face as fractions of the picture's width and height, rows counted in
  // memory order: the rectangle of VXAnnoRegion::CreateFace is (left, top,
  // right - left, bottom - top).
  struct SFaceDescriptor {
    float left = 0;
    float right = 0;
    float top = 0;
    float bottom = 0;
  };

  VXFaceDetect();
  virtual ~VXFaceDetect();
  VXFaceDetect(const VXFaceDetect&) = delete;
  VXFaceDetect& operator=(const VXFaceDetect&) = delete;

  // Windows path of a cascade file; false (and nothing loaded) for a file
  // that is missing or holds no cascade.
  bool LoadCascade(const CString& path);
  bool IsLoaded() const;

  // Appends the faces found in the picture of 8, 24 or 32 bits. skipKnown:
  // a face whose centre lies inside one already in the list is left out, so
  // that several cascades asked in turn do not list a face twice. index
  // names the cascade in the caller's order; it does not change the search.
  // False without a loaded cascade or a readable picture; true, with nothing
  // appended, when the picture holds no face.
  virtual bool DetectFaces(VXPIP* image, std::vector<SFaceDescriptor>& faces, bool skipKnown, ULONG index);

  // How many overlapping hits a face needs before it counts (3 by default):
  // higher finds fewer faces and fewer false ones.
  int m_nDetectionParam = 3;

 private:
  struct SCascade;
  std::unique_ptr<SCascade> m_cascade;
};
