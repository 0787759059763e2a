/*
 * Sharpens a picture with an unsharp mask, either on the picture itself or on its lightness alone.
 * The lightness path splits the picture into 16-bit LAB planes, sharpens the first as a picture of
 * its own and joins it again with the other two. No setting is treated as neutral, so the mask
 * runs with the default values too.
 */
#include "imaging/VXRPOpUSM.h"

#include "base/RKFile.h"
#include "base/VXBlob.h"
#include "imaging/VXColor.h"
#include "imaging/VXPIP.h"

VXRPOpUSM::VXRPOpUSM() : m_nMode(0), m_dRadius(1.0), m_nAmount(100), m_nThreshold(1) { m_nID = 300; }
VXRPOpUSM::~VXRPOpUSM() = default;

bool VXRPOpUSM::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  if (!image) return false;
  if (m_nMode == 0) return image->UnsharpMask(m_dRadius, m_nAmount, m_nThreshold, false);
  // Mode 1 goes on below; an unknown mode fails rather than being skipped.
  if (m_nMode != 1) return false;
  VXColor colour;
  VXBlob lightness, a, b;
  if (!colour.ToLAB16(image, &lightness, &a, &b)) return false;
  VXPIP plane;
  if (!plane.SetImage16(lightness, image->Width(), image->Height(), 16)) return false;
  if (!plane.UnsharpMask(m_dRadius, m_nAmount, m_nThreshold, false)) return false;
  VXBlob sharpened;
  if (!plane.GetImage16(sharpened)) return false;
  // The other two planes go back just as they were split off, which keeps the sharpening out of
  // the colour.
  return colour.FromLAB16(image, image->Width(), image->Height(), sharpened, a, b);
}

bool VXRPOpUSM::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_nMode << m_dRadius << m_nAmount << m_nThreshold; });
}

bool VXRPOpUSM::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpUSM());
    WORD version = 0;
    *file >> version >> m_nMode >> m_dRadius >> m_nAmount >> m_nThreshold;
  });
}

void VXRPOpUSM::CopyParameters(const VXRPOpUSM& other) {
  m_nMode = other.m_nMode;
  m_dRadius = other.m_dRadius;
  m_nAmount = other.m_nAmount;
  m_nThreshold = other.m_nThreshold;
}

VXRenderPipelineOperation* VXRPOpUSM::Clone() {
  auto* c = new VXRPOpUSM;
  c->CopyParameters(*this);
  return c;
}

