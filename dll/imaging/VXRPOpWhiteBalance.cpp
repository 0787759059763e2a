/*
 * Corrects a picture's white by colour temperature: the temperature is turned into a colour, and
 * that colour is set as the picture's white point. The mode chooses where the temperature comes
 * from. Load resets the fields to the constructor's defaults before reading them in Store's order.
 */
#include "imaging/VXRPOpWhiteBalance.h"

#include "base/RKFile.h"
#include "imaging/VXColor.h"
#include "imaging/VXPIP.h"

VXRPOpWhiteBalance::VXRPOpWhiteBalance()
    : m_nTemperatureMode(-1), m_nCustomTemperature(5500), m_nColorPoint{0, 0, 0}, m_bColorPointSet{false, false, false} {
  m_nID = 800;
}
VXRPOpWhiteBalance::~VXRPOpWhiteBalance() = default;

bool VXRPOpWhiteBalance::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  // -1, the default, means no correction and succeeds before the picture is tested for null.
  if (m_nTemperatureMode == -1) return true;
  // -2 takes the custom temperature, 5500 unless changed; any other mode is the temperature
  // itself, so mode 4000 looks up 4000.
  const int kelvin = m_nTemperatureMode == -2 ? m_nCustomTemperature : m_nTemperatureMode;
  COLORREF colour = COLORREF(0);
  // A temperature the table does not hold leaves no colour to map.
  if (!VXColor::RGBFromTemperature(kelvin, colour)) return false;
  return image && image->SetColorPoint(VXPIP::eColorPointWhite, colour);
}

bool VXRPOpWhiteBalance::Store(CRKFile* file) {
  return StoreWithBase(file, [&] {
    *file << WORD(1) << m_nTemperatureMode << m_nCustomTemperature;
    for (int i = 0; i < 3; ++i) *file << static_cast<unsigned int>(m_nColorPoint[i]) << m_bColorPointSet[i];
  });
}

bool VXRPOpWhiteBalance::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpWhiteBalance());
    WORD version = 0;
    *file >> version >> m_nTemperatureMode >> m_nCustomTemperature;
    for (int i = 0; i < 3; ++i) {
      // Read through a local of the type Store casts to, so both sides use the same width.
      unsigned int v = 0;
      *file >> v >> m_bColorPointSet[i];
      m_nColorPoint[i] = v;
    }
  });
}

void VXRPOpWhiteBalance::CopyParameters(const VXRPOpWhiteBalance& other) {
  m_nTemperatureMode = other.m_nTemperatureMode;
  m_nCustomTemperature = other.m_nCustomTemperature;
  for (int i = 0; i < 3; ++i) {
    m_nColorPoint[i] = other.m_nColorPoint[i];
    m_bColorPointSet[i] = other.m_bColorPointSet[i];
  }
}

VXRenderPipelineOperation* VXRPOpWhiteBalance::Clone() {
  auto* c = new VXRPOpWhiteBalance;
  c->CopyParameters(*this);
  return c;
}

