/*
 * Cuts a picture down to the upright box around four corner points. Apply uses only the corners;
 * the angle, aspect and frame values are just kept, copied and stored with them. A new operation
 * has all corners at the origin, which makes an empty box and so no crop.
 */
#include "imaging/VXRPOpCrop.h"

#include <algorithm>

#include "base/RKFile.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"

VXRPOpCrop::VXRPOpCrop()
    : m_dFrameAngle(0.0), m_nKeepAspect(0), m_nAspectWidth(3), m_nAspectHeight(2), m_nFrameValue(240) {
  m_nID = 1200;
  for (CPoint& p : m_Points) p = CPoint(0, 0);
}
VXRPOpCrop::~VXRPOpCrop() = default;

bool VXRPOpCrop::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  POINT corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = POINT{m_Points[i].x, m_Points[i].y};
  // The region serves only to find the corners' bounding box: (10,10), (110,10), (110,60), (10,60)
  // give a part 100 wide and 50 high. A tilted frame keeps its whole box.
  CRgn region;
  RECT box = {0, 0, 0, 0};
  if (region.CreatePolygonRgn(corners, 4, ALTERNATE)) region.GetRgnBox(&box);
  if (box.right <= box.left || box.bottom <= box.top) return true;
  if (!image) return false;
  VXPIP part;
  // The part is built separately, so a failed copy leaves the picture uncropped.
  if (!part.Copy(*image, CRect(box.left, box.top, box.right, box.bottom))) return false;
  image->Swap(part);
  return true;
}

bool VXRPOpCrop::Store(CRKFile* file) {
  return StoreWithBase(file, [&] {
    *file << WORD(1) << m_nKeepAspect << m_nAspectWidth << m_nAspectHeight << m_nFrameValue << int(4);
    for (const CPoint& p : m_Points) *file << int(p.x) << int(p.y);
    *file << m_dFrameAngle;
  });
}

bool VXRPOpCrop::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpCrop());
    WORD version = 0;
    int count = 0;
    *file >> version >> m_nKeepAspect >> m_nAspectWidth >> m_nAspectHeight >> m_nFrameValue >> count;
    // At most four corners are read into the fixed array. A smaller count leaves the rest at
    // (0,0), and a negative one reads none.
    for (int i = 0; i < std::min(count, 4); ++i) {
      int x = 0, y = 0;
      *file >> x >> y;
      m_Points[i] = CPoint(x, y);
    }
    *file >> m_dFrameAngle;
  });
}

void VXRPOpCrop::CopyParameters(const VXRPOpCrop& other) {
  std::copy(std::begin(other.m_Points), std::end(other.m_Points), m_Points);
  m_dFrameAngle = other.m_dFrameAngle;
  m_nKeepAspect = other.m_nKeepAspect;
  m_nAspectWidth = other.m_nAspectWidth;
  m_nAspectHeight = other.m_nAspectHeight;
  m_nFrameValue = other.m_nFrameValue;
}

VXRenderPipelineOperation* VXRPOpCrop::Clone() {
  auto* c = new VXRPOpCrop;
  c->CopyParameters(*this);
  return c;
}

