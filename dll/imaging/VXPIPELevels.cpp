/*
 * Holds three levels as percentages and turns them into 0 to 255 values for one in-place
 * adjustment; a missing or empty picture is skipped.
 */
#include "imaging/VXPIPELevels.h"

#include "imaging/VXPIP.h"

namespace {

enum ELevelsProperty : int {
  kLevelsShadow = 100,
  kLevelsMidtone = 200,
  kLevelsHighlight = 300,
};

}  // namespace

VXPIPELevels::VXPIPELevels() {
  m_nFlags = 0;
  AddIntProperty(kLevelsShadow, u"imageffects.levels.shadow", 0, 0, 100, true);
  AddIntProperty(kLevelsMidtone, u"imageffects.levels.midtone", 50, 0, 100, true);
  AddIntProperty(kLevelsHighlight, u"imageffects.levels.highlight", 100, 0, 100, true);
}

std::shared_ptr<VXPIPELevels> VXPIPELevels::CreateInstance() { return std::make_shared<VXPIPELevels>(); }

void VXPIPELevels::GetInfo(SInfo& info) { FillInfo(eLevels, info); }

void VXPIPELevels::Apply(VXPIP* image) {
  if (!image || !image->HasImage()) return;
  // Multiplying before the integer division keeps the precision: midtone 50 becomes 50 * 255 / 100
  // = 127, while 50 / 100 first would give 0.
  image->AdjustLevels((unsigned short)(IntValue(kLevelsShadow) * 255 / 100), int(IntValue(kLevelsMidtone) * 255 / 100),
                      (unsigned short)(IntValue(kLevelsHighlight) * 255 / 100));
}
