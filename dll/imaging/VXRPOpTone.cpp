/*
 * Applies tone and colour corrections to a picture, each held by an operation with its own
 * parameters. Apply first asks the base class, then in most operations returns true early when the
 * parameters mean no change, and otherwise passes them to VXPIP, VXColor or a pixel iterator.
 * Store writes a version word and the parameters; Load resets them through CopyParameters and
 * reads them back in the same order, so the two must change together. Clone builds a new object,
 * which sets its own ID, and copies the parameters into it.
 */
#include "imaging/VXRPOpTone.h"

#include <algorithm>
#include <cmath>

#include "base/RKFile.h"
#include "base/VXBlob.h"
#include "imaging/VXColor.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPRenderIterators.h"
#include "imaging/VXPIPTintIterator.h"

// ---- HSV adjust

VXRPOpHSVAdjust::VXRPOpHSVAdjust() : m_nHue(0), m_nSaturation(0), m_nValue(0) { m_nID = 200; }
VXRPOpHSVAdjust::~VXRPOpHSVAdjust() = default;

bool VXRPOpHSVAdjust::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  // The no-change test comes before the null test, so a neutral adjustment succeeds without a
  // picture once the base call has accepted it.
  if (m_nHue == 0 && m_nSaturation == 0 && m_nValue == 0) return true;
  return image && image->AdjustHSV(m_nHue, m_nSaturation, m_nValue);
}

bool VXRPOpHSVAdjust::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_nHue << m_nSaturation << m_nValue; });
}

bool VXRPOpHSVAdjust::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    // A temporary with the constructor's defaults supplies the reset, so the defaults are kept in
    // one place and old values do not linger if a read below stops early.
    CopyParameters(VXRPOpHSVAdjust());
    WORD version = 0;
    *file >> version >> m_nHue >> m_nSaturation >> m_nValue;
  });
}

// m_nID is left out, as the constructor has already set it. A new parameter has to be added here
// too, or Clone and the reset in Load would miss it.
void VXRPOpHSVAdjust::CopyParameters(const VXRPOpHSVAdjust& other) {
  m_nHue = other.m_nHue;
  m_nSaturation = other.m_nSaturation;
  m_nValue = other.m_nValue;
}

VXRenderPipelineOperation* VXRPOpHSVAdjust::Clone() {
  auto* c = new VXRPOpHSVAdjust;
  c->CopyParameters(*this);
  return c;
}

// ---- RGB adjust

VXRPOpRGBAdjust::VXRPOpRGBAdjust() : m_nRed(0), m_nGreen(0), m_nBlue(0) { m_nID = 1500; }
VXRPOpRGBAdjust::~VXRPOpRGBAdjust() = default;

bool VXRPOpRGBAdjust::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  if (m_nRed == 0 && m_nGreen == 0 && m_nBlue == 0) return true;
  return image && image->AdjustRGB(m_nRed, m_nGreen, m_nBlue);
}

bool VXRPOpRGBAdjust::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_nRed << m_nGreen << m_nBlue; });
}

bool VXRPOpRGBAdjust::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpRGBAdjust());
    WORD version = 0;
    *file >> version >> m_nRed >> m_nGreen >> m_nBlue;
  });
}

void VXRPOpRGBAdjust::CopyParameters(const VXRPOpRGBAdjust& other) {
  m_nRed = other.m_nRed;
  m_nGreen = other.m_nGreen;
  m_nBlue = other.m_nBlue;
}

VXRenderPipelineOperation* VXRPOpRGBAdjust::Clone() {
  auto* c = new VXRPOpRGBAdjust;
  c->CopyParameters(*this);
  return c;
}

// ---- brightness

VXRPOpBrightness::VXRPOpBrightness() : m_nBrightness(0) { m_nID = 700; }
VXRPOpBrightness::~VXRPOpBrightness() = default;

bool VXRPOpBrightness::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  if (m_nBrightness == 0) return true;
  return image && image->AdjustBrightness(m_nBrightness);
}

bool VXRPOpBrightness::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_nBrightness; });
}

bool VXRPOpBrightness::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpBrightness());
    WORD version = 0;
    *file >> version >> m_nBrightness;
  });
}

void VXRPOpBrightness::CopyParameters(const VXRPOpBrightness& other) {
  m_nBrightness = other.m_nBrightness;
}

VXRenderPipelineOperation* VXRPOpBrightness::Clone() {
  auto* c = new VXRPOpBrightness;
  c->CopyParameters(*this);
  return c;
}

// ---- contrast

VXRPOpContrast::VXRPOpContrast() : m_nContrast(0) { m_nID = 600; }
VXRPOpContrast::~VXRPOpContrast() = default;

bool VXRPOpContrast::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  if (m_nContrast == 0) return true;
  return image && image->AdjustContrast(m_nContrast);
}

bool VXRPOpContrast::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_nContrast; });
}

bool VXRPOpContrast::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpContrast());
    WORD version = 0;
    *file >> version >> m_nContrast;
  });
}

void VXRPOpContrast::CopyParameters(const VXRPOpContrast& other) {
  m_nContrast = other.m_nContrast;
}

VXRenderPipelineOperation* VXRPOpContrast::Clone() {
  auto* c = new VXRPOpContrast;
  c->CopyParameters(*this);
  return c;
}

// ---- levels

namespace {

// The neutral setting in percent: black 0, midtone 50, white 100 for the master and the three
// channels. RPOpToneIsNeutralTriple tests for these same numbers, so both must change together, or
// untouched levels would no longer be skipped.
void RPOpToneDefaultLevels(short levels[4][3]) {
  for (int i = 0; i < 4; ++i) {
    levels[i][0] = 0;
    levels[i][1] = 50;
    levels[i][2] = 100;
  }
}

bool RPOpToneIsNeutralTriple(const short triple[3]) { return triple[0] == 0 && triple[1] == 50 && triple[2] == 100; }

}  // namespace

VXRPOpLevels::VXRPOpLevels() {
  m_nID = 500;
  RPOpToneDefaultLevels(m_nLevels);
}
VXRPOpLevels::~VXRPOpLevels() = default;

// Makes two passes at most: the master triple on all channels, then the separate channel triples
// on that result. A neutral pass is left out, and when both are neutral AdjustLevels is not
// called.
bool VXRPOpLevels::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  const bool master = !RPOpToneIsNeutralTriple(m_nLevels[0]);
  const bool channels = !RPOpToneIsNeutralTriple(m_nLevels[1]) || !RPOpToneIsNeutralTriple(m_nLevels[2]) ||
                        !RPOpToneIsNeutralTriple(m_nLevels[3]);
  if (!master && !channels) return true;
  if (!image) return false;
  // AdjustLevels works on the samples' own scale, so a 16-bit channel takes
  // its percentages of 65535.
  // A 32-bit picture is 8 bits a channel plus its mask.
  const bool deep = image->IsGray() ? image->BPP() > 8 : image->BPP() >= 48;
  // The scale is one more than the top sample, so that 50 percent falls on a whole middle value:
  // 50 * 256 / 100 = 128, or 32768 at 16 bits.
  const double scale = deep ? 65536.0 : 256.0;
  const double full = deep ? 65535.0 : 255.0;
  // 100 percent gives 256 or 65536, one past the top, so the clamp brings it to 255 or 65535;
  // negative percentages end at 0. Without the clamp 65536 would not fit an unsigned short.
  auto level = [&](short percent) {
    return static_cast<unsigned short>(std::clamp(std::floor(percent * scale / 100.0), 0.0, full));
  };
  bool result = true;
  if (master) {
    const short* t = m_nLevels[0];
    result = image->AdjustLevels(level(t[0]), level(t[1]), level(t[2]), level(t[0]), level(t[1]), level(t[2]),
                                 level(t[0]), level(t[1]), level(t[2]));
    // The channel pass must not run on a picture the master pass failed on.
    if (!result) return false;
  }
  if (channels) {
    const short(*l)[3] = m_nLevels;
    // Rows 1 to 3 go in together, so a channel still at 0, 50, 100 is passed as 0, 128, 255 at 8
    // bits.
    result = image->AdjustLevels(level(l[1][0]), level(l[1][1]), level(l[1][2]), level(l[2][0]), level(l[2][1]),
                                 level(l[2][2]), level(l[3][0]), level(l[3][1]), level(l[3][2]));
  }
  return result;
}

bool VXRPOpLevels::Store(CRKFile* file) {
  return StoreWithBase(file, [&] {
    *file << WORD(1);
    // Twelve shorts, row by row; the loops in Load must walk the array in the same order.
    for (auto& triple : m_nLevels)
      for (short v : triple) *file << v;
  });
}

bool VXRPOpLevels::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpLevels());
    WORD version = 0;
    *file >> version;
    for (auto& triple : m_nLevels)
      for (short& v : triple) *file >> v;
  });
}

void VXRPOpLevels::CopyParameters(const VXRPOpLevels& other) {
  // The 4 by 3 array is contiguous, so it is copied as one run of 12 values; the count must follow
  // the array's size.
  std::copy(&other.m_nLevels[0][0], &other.m_nLevels[0][0] + 12, &m_nLevels[0][0]);
}

VXRenderPipelineOperation* VXRPOpLevels::Clone() {
  auto* c = new VXRPOpLevels;
  c->CopyParameters(*this);
  return c;
}

// ---- white balance

VXRPOpWhiteBalance::VXRPOpWhiteBalance()
    : m_nTemperatureMode(-1), m_nCustomTemperature(5500), m_nColorPoint{0, 0, 0}, m_bColorPointSet{false, false, false} {
  m_nID = 800;
}
VXRPOpWhiteBalance::~VXRPOpWhiteBalance() = default;

bool VXRPOpWhiteBalance::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  if (m_nTemperatureMode == -1) return true;
  // Mode -1 has already returned. -2 selects the custom temperature, and any other value is itself
  // the temperature: mode 6500 looks up 6500, while mode -2 with the default custom value looks up
  // 5500.
  const int kelvin = m_nTemperatureMode == -2 ? m_nCustomTemperature : m_nTemperatureMode;
  COLORREF colour = COLORREF(0);
  // A temperature the table does not hold leaves no colour to map.
  if (!VXColor::RGBFromTemperature(kelvin, colour)) return false;
  return image && image->SetColorPoint(VXPIP::eColorPointWhite, colour);
}

bool VXRPOpWhiteBalance::Store(CRKFile* file) {
  return StoreWithBase(file, [&] {
    *file << WORD(1) << m_nTemperatureMode << m_nCustomTemperature;
    // Colour and flag alternate in the stream: colour 0, flag 0, colour 1, flag 1 and so on.
    for (int i = 0; i < 3; ++i) *file << static_cast<unsigned int>(m_nColorPoint[i]) << m_bColorPointSet[i];
  });
}

bool VXRPOpWhiteBalance::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpWhiteBalance());
    WORD version = 0;
    *file >> version >> m_nTemperatureMode >> m_nCustomTemperature;
    for (int i = 0; i < 3; ++i) {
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

// ---- automatic enhancement

VXRPOpAutoEnhance::VXRPOpAutoEnhance() : m_nFlags(0), m_dClip(0.01), m_nSaturation(10) { m_nID = 1300; }
VXRPOpAutoEnhance::~VXRPOpAutoEnhance() = default;

bool VXRPOpAutoEnhance::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  // Here a null picture is a success whatever the flags are.
  if (!image) return true;
  // Best effort: a picture the enhancement cannot improve is still shown.
  if (m_nFlags & eAutoLevels) image->AutoLevel(m_dClip);
  // Runs after AutoLevel, so the saturation change applies to colours that have already been
  // levelled; the zeros ask for no shift of hue or value. With the default flags of 0 neither step
  // runs.
  if (m_nFlags & eSaturationBoost) image->AdjustHSV(0, m_nSaturation, 0);
  return true;
}

bool VXRPOpAutoEnhance::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << static_cast<unsigned int>(m_nFlags) << m_dClip << m_nSaturation; });
}

bool VXRPOpAutoEnhance::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpAutoEnhance());
    WORD version = 0;
    unsigned int flags = 0;
    *file >> version >> flags >> m_dClip >> m_nSaturation;
    m_nFlags = flags;
  });
}

void VXRPOpAutoEnhance::CopyParameters(const VXRPOpAutoEnhance& other) {
  m_nFlags = other.m_nFlags;
  m_dClip = other.m_dClip;
  m_nSaturation = other.m_nSaturation;
}

VXRenderPipelineOperation* VXRPOpAutoEnhance::Clone() {
  auto* c = new VXRPOpAutoEnhance;
  c->CopyParameters(*this);
  return c;
}

// ---- tint

VXRPOpTint::VXRPOpTint() : m_Color(COLORREF(0x000099CC)), m_nStrength(0) { m_nID = 1400; }
VXRPOpTint::~VXRPOpTint() = default;

bool VXRPOpTint::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  // A negative strength is treated like 0 and leaves the picture alone.
  if (m_nStrength <= 0) return true;
  return image && image->Tint(m_Color, m_nStrength);
}

bool VXRPOpTint::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << static_cast<unsigned int>(m_Color) << m_nStrength; });
}

bool VXRPOpTint::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpTint());
    WORD version = 0;
    unsigned int colour = 0;
    *file >> version >> colour >> m_nStrength;
    m_Color = COLORREF(colour);
  });
}

void VXRPOpTint::CopyParameters(const VXRPOpTint& other) {
  m_Color = other.m_Color;
  m_nStrength = other.m_nStrength;
}

VXRenderPipelineOperation* VXRPOpTint::Clone() {
  auto* c = new VXRPOpTint;
  c->CopyParameters(*this);
  return c;
}

// ---- exposure

VXRPOpExposure::VXRPOpExposure() : m_dExposure(0.0) { m_nID = 1600; }
VXRPOpExposure::~VXRPOpExposure() = default;

bool VXRPOpExposure::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  if (m_dExposure == 0.0) return true;
  if (!image) return false;
  // Each unit of exposure doubles the factor: 1.0 gives 2, 2.0 gives 4 and -1.0 gives 0.5, so
  // negative settings still give a positive factor.
  VXPIPExposureIterator walk(image, std::pow(2.0, m_dExposure));
  return walk.ProcessPixels();
}

bool VXRPOpExposure::Store(CRKFile* file) {
  return StoreWithBase(file, [&] { *file << WORD(1) << m_dExposure; });
}

bool VXRPOpExposure::Load(CRKFile* file) {
  return LoadWithBase(file, [&] {
    CopyParameters(VXRPOpExposure());
    WORD version = 0;
    *file >> version >> m_dExposure;
  });
}

void VXRPOpExposure::CopyParameters(const VXRPOpExposure& other) {
  m_dExposure = other.m_dExposure;
}

VXRenderPipelineOperation* VXRPOpExposure::Clone() {
  auto* c = new VXRPOpExposure;
  c->CopyParameters(*this);
  return c;
}

// ---- grey scale

VXRPOpGrayscale::VXRPOpGrayscale() : m_nMode(0), m_dOpacity(100.0), m_nRed(40), m_nGreen(30), m_nBlue(30) {
  m_nID = 1700;
}
VXRPOpGrayscale::~VXRPOpGrayscale() = default;

bool VXRPOpGrayscale::Apply(VXPIP* image) {
  if (!VXRenderPipelineOperation::Apply(image)) return false;
  // A mode outside 0..3 is treated as no conversion and succeeds, so the default branch below
  // stands for mode 3.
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
      // The depth is noted now because SetImage16 below replaces the picture with a 16-bit
      // lightness plane; IncreaseBPP is then given this old depth.
      const int bits = image->BPP();
      if (!colour.ToLAB16(image, &lightness, nullptr, nullptr)) return false;
      if (!image->SetImage16(lightness, image->Width(), image->Height(), 16)) return false;
      if (!image->IncreaseBPP(BYTE(bits))) return false;
      if (m_dOpacity > 0.0) {
        // The blend needs a second picture, so it takes a copy of this one. Multiplying a mid grey
        // of 0.5 by itself gives 0.25, while black and white stay put. The opacity loses its
        // fraction: 62.7 is passed as 62.
        VXPIP copy(*image);
        return image->Blend(copy, VXPIP::eBlendMultiply, int(m_dOpacity));
      }
      return true;
    }
    default: {
      // The weights default to 40, 30 and 30, which add up to 100.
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
