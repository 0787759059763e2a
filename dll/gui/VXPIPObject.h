#pragma once
// Point objects of the image window: one point on an image in image
// pixels, with an integer tag the owner assigns and an enabled flag, cloned
// and stored through the base library's file stream. VXPIPAnnotationBase
// marks a point object as the base of an annotation; it adds no fields.
//
// Stored form: the 16-bit version word 1, the tag as a 32-bit integer, x
// and y as 8-byte doubles, the enabled flag as one byte, little-endian.
// Error rule: Store and Load answer true; a stream error propagates to the
// caller as the stream's exception.
#include "gui/RKGuiExport.h"
#include "win32/CmdTarget.h"

class CRKFile;

class RKGUI_API VXPIPObject : public CCmdTarget {
  DECLARE_DYNCREATE(VXPIPObject)

 public:
  VXPIPObject();
  VXPIPObject(const VXPIPObject& other);
  VXPIPObject& operator=(const VXPIPObject& other);
  ~VXPIPObject() override;

  // A new object of the same class with the same fields; null when memory
  // runs out. The caller owns it.
  virtual VXPIPObject* Clone() const;
  virtual bool Store(CRKFile* pFile) const;
  // The version word is read and not checked.
  virtual bool Load(CRKFile* pFile);
  virtual void SetTag(int nTag);
  virtual void GetPosition(double& x, double& y) const;
  // The bounds of a point: left = right = x, top = bottom = y.
  virtual void GetBounds(double& left, double& top, double& right, double& bottom) const;
  virtual bool IsEnabled() const;
  // Nothing here.
  virtual void Notify(LPARAM lParam);

  int m_nTag = 0;
  double m_X = 0;
  double m_Y = 0;
  bool m_bEnabled = true;

 protected:
  DECLARE_MESSAGE_MAP()
};

class RKGUI_API VXPIPAnnotationBase : public VXPIPObject {
  DECLARE_DYNCREATE(VXPIPAnnotationBase)

 public:
  VXPIPAnnotationBase();
  VXPIPAnnotationBase(const VXPIPAnnotationBase& other);
  VXPIPAnnotationBase& operator=(const VXPIPAnnotationBase& other);
  ~VXPIPAnnotationBase() override;

  VXPIPObject* Clone() const override;
  void Notify(LPARAM lParam) override;
};
