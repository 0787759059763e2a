#include "imaging/VXPIPIPTC.h"

#include "imgsdk/ImagingMeta.h"

namespace img = plat::img;

VXPIPIPTC::VXPIPIPTC(VXPIP* image, ULONG handle) : m_pImage(image) { Assign(handle); }

VXPIPIPTC::~VXPIPIPTC() { Delete(); }

bool VXPIPIPTC::Create() {
  Delete();
  m_nHandle = img::NewMeta(img::MetaKind::IPTC);
  return m_nHandle != 0;
}

void VXPIPIPTC::Delete() {
  if (m_nHandle) img::DestroyMeta(m_nHandle);
  m_nHandle = 0;
}

void VXPIPIPTC::Assign(ULONG handle) {
  Delete();
  m_nHandle = handle;
}
