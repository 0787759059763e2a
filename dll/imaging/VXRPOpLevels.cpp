/*
 * Adjusts tonal levels from four rows of three percentages: row 0 for all channels together and
 * rows 1 to 3 for one channel each. Apply turns the percentages into sample values for the
 * picture's depth, then runs the master row and the channel rows as separate passes. A row of 0,
 * 50, 100 is neutral, and a pass with only neutral rows is skipped.
 */
#include "imaging/VXRPOpLevels.h"

#include <algorithm>
#include <cmath>

#include "base/RKFile.h"
#include "imaging/VXPIP.h"

namespace {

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
  const double scale = deep ? 65536.0 : 256.0;
  const double full = deep ? 65535.0 : 255.0;
  auto level = [&](short percent) {
    // Scaling by 256 puts 50 percent at 128, but 100 percent would give 256, so the clamp brings
    // it to 255. Deep pictures get 32768 and 65535. Negative percentages end at 0.
    return static_cast<unsigned short>(std::clamp(std::floor(percent * scale / 100.0), 0.0, full));
  };
  bool result = true;
  if (master) {
    const short* t = m_nLevels[0];
    // The master row is passed three times, once for each channel.
    result = image->AdjustLevels(level(t[0]), level(t[1]), level(t[2]), level(t[0]), level(t[1]), level(t[2]),
                                 level(t[0]), level(t[1]), level(t[2]));
    if (!result) return false;
  }
  if (channels) {
    const short(*l)[3] = m_nLevels;
    // Works on the output of the master pass; if this fails, the master change is already in the
    // picture.
    result = image->AdjustLevels(level(l[1][0]), level(l[1][1]), level(l[1][2]), level(l[2][0]), level(l[2][1]),
                                 level(l[2][2]), level(l[3][0]), level(l[3][1]), level(l[3][2]));
  }
  return result;
}

bool VXRPOpLevels::Store(CRKFile* file) {
  return StoreWithBase(file, [&] {
    *file << WORD(1);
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
  // The four rows of three lie next to each other in memory, so they are copied as 12 values in a
  // single run.
  std::copy(&other.m_nLevels[0][0], &other.m_nLevels[0][0] + 12, &m_nLevels[0][0]);
}

VXRenderPipelineOperation* VXRPOpLevels::Clone() {
  auto* c = new VXRPOpLevels;
  c->CopyParameters(*this);
  return c;
}

