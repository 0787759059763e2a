#pragma once
// A memory DC bound to a picture: callers draw into the picture with
// ordinary GDI calls on the DC and write the result back with Update,
// PIP(true) or Flush(false). What is not written back is dropped when the
// DC is flushed with true or destroyed.
//
// The DC holds the picture's straight colours: a picture whose colours are
// pre-multiplied only when drawn (its flag) is bound without that, so a
// round trip leaves semi-transparent pixels as they were.
#include "gdi/AfxGdi.h"
#include "imaging/VXPIFExport.h"

class VXPIP;

class VXPIF_API VXPIPDC : public CDC {
 public:
  // Binds the image at once when one is given (see Attach).
  explicit VXPIPDC(VXPIP* image = nullptr, CDC* reference = nullptr, bool keep = true);
  ~VXPIPDC() override;
  VXPIPDC(const VXPIPDC&) = delete;
  VXPIPDC& operator=(const VXPIPDC&) = delete;

  // Drops a previous binding (Flush(true)), then selects the picture's
  // bitmap into a memory DC compatible with the reference (the screen when
  // null). keep: writing back keeps the picture's alpha mask and ICC
  // profile. False for a null image, without picture or when the DC or the
  // bitmap cannot be made.
  bool Attach(VXPIP* image, CDC* reference, bool keep);
  // Unless skipped, Update; then the DC and the bitmap are deleted.
  void Flush(bool skipWriteBack);
  // The picture is reloaded from what was drawn so far; the DC stays bound.
  void Update();
  // The bound image (not owned), after Update when asked.
  VXPIP* PIP(bool update);

 private:
  CBitmap m_Bitmap;
  VXPIP* m_pImage = nullptr;
  CGdiObject* m_pOldBitmap = nullptr;
  bool m_bKeep = true;
};
