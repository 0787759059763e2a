// Strips of equal items side by side: single items, image lists and icons.
#include "base/TZLLogfile.h"
#include "imaging/VXPIP.h"

bool VXPIP::GetSlice(int index, int itemWidth, VXPIP& out) const {
  try {
    if (!NeedImage()) return false;
    if (itemWidth < 1) itemWidth = m_nItemWidth;
    const long long left = (long long)index * itemWidth;
    if (itemWidth < 1 || index < 0 || left >= Width()) {
      SetLastError(eErrorArgument, u"the item lies outside the strip");
      return false;
    }
    // A copy cut down keeps the strip's depth, mask and profile.
    if (!out.Copy(*this)) return false;
    const bool cut = out.SetOpRect(CRect(int(left), 0, int(left) + itemWidth, Height()), 0) && out.Crop();
    out.ClearOpRect();
    return cut;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}
