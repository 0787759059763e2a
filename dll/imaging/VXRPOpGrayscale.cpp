/*
 * Turns a picture grey in one of four ways chosen by the mode. Two are single calls on the
 * picture, one rebuilds it from its LAB lightness, and one mixes the channels by percentages
 * through an iterator.
 */
#include "imaging/VXRPOpGrayscale.h"

#include "base/RKFile.h"
#include "base/VXBlob.h"
#include "imaging/VXColor.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPRenderIterators.h"

VXRPOpGrayscale::VXRPOpGrayscale() : m_nMode(0), m_dOpacity(100.0), m_nRed(40), m_nGreen(30), m_nBlue(30) {
  m_nID = 1700;
}
VXRPOpGrayscale::~VXRPOpGrayscale() = default;

bool VXRPOpGrayscale::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  // An unknown mode leaves the picture alone and counts as success.
  if (m_nMode < 0 || m_nMode > 3) return true;
  if (!image) return false;
  switch (m_nMode) {
    case 0:
      return image->GrayScale();
    case 1:
      return image->AdjustHSV(0, -100, 0);
    case 2: {
      VXBlob lightness;
      VXColor colour;
      // The depth must be noted before SetImage16 makes the picture 16-bit grey; a 24-bit picture
      // is then raised to 24 again.
      const int bits = image->BPP();
      if (!colour.ToLAB16(image, &lightness, nullptr, nullptr)) return false;
      if (!image->SetImage16(lightness, image->Width(), image->Height(), 16)) return false;
      if (!image->IncreaseBPP(BYTE(bits))) return false;
      if (m_dOpacity > 0.0) {
        // Multiplying the picture with a copy of itself darkens the midtones, more so at higher
        // opacity. The conversion to int drops fractions, so 62.5 blends at 62.
        VXPIP copy(*image);
        return image->Blend(copy, VXPIP::eBlendMultiply, int(m_dOpacity));
      }
      return true;
    }
    default: {
      // The initial shares of 40, 30 and 30 add up to 100 percent.
      VXPIPGreyMixIterator walk(image, m_nRed, m_nGreen, m_nBlue);
      return walk.ProcessPixels();
    }
  }
}

bool VXRPOpGrayscale::Store(CRKFile* file) {
  return StoreWithBase(file,
                       [&] { *file << WORD(1) << m_nMode << m_dOpacity << m_nRed << m_nGreen << m_nBlue; });
}

bool VXRPOpGrayscale::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpGrayscale());
    WORD version = 0;
    *file >> version >> m_nMode >> m_dOpacity >> m_nRed >> m_nGreen >> m_nBlue;
  });
}

void VXRPOpGrayscale::CopyParameters(const VXRPOpGrayscale& other) {
  m_nMode = other.m_nMode;
  m_dOpacity = other.m_dOpacity;
  m_nRed = other.m_nRed;
  m_nGreen = other.m_nGreen;
  m_nBlue = other.m_nBlue;
}

VXRenderPipelineOperation* VXRPOpGrayscale::Clone() {
  auto* c = new VXRPOpGrayscale;
  c->CopyParameters(*this);
  return c;
}
