#pragma once
// The non-destructive transforms of one file: rotations, a mirror, a flip
// and at most one crop, applied in list order to every picture made from the
// file (thumbnails, cache and viewer images, exports). The file on disk is
// never changed; the engine stores the list per file.
//
// Stored form (little-endian, CRKFile's widths): word version (5), dword
// count, then per step word step version (1), int kind, int unit, dword
// flags, and seven floats: angle, x1, y1, x2, y2, extra1, extra2 (42 bytes a
// step, 6 + 42 x count in all).
#include <list>

#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

class CRKFile;
class VXPIP;

class RKENGINE_API CRKFileTransform5 {
 public:
  struct STransform {
    enum EType : int {
      eRotate = 10,
      eMirror = 20,  // left and right exchanged
      eFlip = 30,    // upside down
      eCrop = 40,
    };
    // Bit 0 of the flags: the step is kept but skipped. Bit 1 belongs to the
    // metadata store, as do the unit of a crop taken from metadata and the
    // two extra numbers; this class only carries them.
    enum : DWORD { eFlagDisabled = 1 };

    EType m_eType = eRotate;
    int m_nUnit = 0;
    DWORD m_nFlags = 0;
    float m_fAngle = 0.0f;  // a rotation's degrees; a crop frame's angle
    float m_fX1 = 0.0f, m_fY1 = 0.0f, m_fX2 = 1.0f, m_fY2 = 1.0f;  // a crop's corners, fractions
    float m_fExtra1 = 0.0f, m_fExtra2 = 0.0f;

    bool IsEnabled() const { return (m_nFlags & eFlagDisabled) == 0; }
  };
  typedef std::list<STransform> TransformList;

  CRKFileTransform5() = default;
  CRKFileTransform5(const CRKFileTransform5& other) = default;
  CRKFileTransform5& operator=(const CRKFileTransform5& other) = default;
  virtual ~CRKFileTransform5();

  TransformList& Transforms() { return m_Transforms; }
  const TransformList& Transforms() const { return m_Transforms; }

  bool HasEnabled() const;
  // With replace: rotations go, and mirror and flip too when the angle is 0;
  // crops stay. An angle of exactly 0 appends nothing (so 0 with replace
  // resets rotation, mirror and flip and keeps the crop).
  void Rotate(float fAngle, bool bReplace);
  // With replace, earlier steps of the kind go first; then one is appended.
  void Mirror(bool bReplace);
  void Flip(bool bReplace);
  // True when a crop was removed.
  bool RemoveCrop();
  // Replaces any crop; the crop goes to the front, before every other step.
  void Crop(const STransform& crop);
  // The first crop step (true), or the end of the list (false).
  bool GetCrop(TransformList::iterator& position);
  bool GetCrop(TransformList::const_iterator& position) const;

  // False when the stream fails; nothing is thrown. Load reads every step
  // that was stored; a stream that ends before its count of steps is a
  // failed load that keeps the steps read up to there.
  bool Store(CRKFile& file) const;
  bool Load(CRKFile& file);

  // The enabled steps, in order, through the picture's geometry: a rotation
  // whose angle, truncated towards zero, is a multiple of 90 turns by that
  // whole number, any other one by the exact angle with transparent corners.
  // False without a picture (or of no size), or when the image layer throws.
  bool Apply(VXPIP& image) const;

 private:
  void RemoveKind(STransform::EType eType);

  TransformList m_Transforms;
};
