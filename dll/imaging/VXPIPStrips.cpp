// Strips of equal items side by side: single items, image lists and icons.
#include <algorithm>

#include "base/TZLLogfile.h"
#include "gdi/AfxGdi.h"
#include "gdi/AfxImageList.h"
#include "gdi/CommCtrl.h"
#include "imaging/VXPIP.h"

bool VXPIP::GetSlice(int index, int itemWidth, VXPIP& out) const {
  try {
    if (!NeedImage()) return false;
    // A width below 1 asks for the object's own item width; if that is below 1 too, the check
    // below refuses it.
    if (itemWidth < 1) itemWidth = m_nItemWidth;
    // The product is 64-bit so that a large index cannot overflow before it is compared with
    // Width(); past that check it fits an int again.
    const long long left = (long long)index * itemWidth;
    if (itemWidth < 1 || index < 0 || left >= Width()) {
      SetLastError(eErrorArgument, u"the item lies outside the strip");
      return false;
    }
    // A copy cut down keeps the strip's depth, mask and profile.
    if (!out.Copy(*this)) return false;
    // The rectangle must be set before Crop, which cuts to it: item 2 at width 32 covers x from 64
    // up to 96.
    const bool cut = out.SetOpRect(CRect(int(left), 0, int(left) + itemWidth, Height()), 0) && out.Crop();
    // Runs whether or not the cut worked, so out does not keep the rectangle.
    out.ClearOpRect();
    return cut;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::CreateImageList(CImageList* list, int itemWidth, int itemHeight, int firstItem, int row, int count) {
  try {
    if (!list) return false;
    // The old images go before any check of the picture, so a later failure does not bring them
    // back.
    list->DeleteImageList();
    if (!NeedImage()) return false;
    // Each item is itemWidth wide: a width below 1 would divide by 0 or cut nothing.
    if (itemWidth < 1) {
      SetLastError(eErrorArgument, u"the item width must be at least 1");
      return false;
    }
    // A count of 0 takes the whole items that fit the width: 100 pixels at width 32 give 3.
    if (count == 0) count = Width() / itemWidth;
    const int height = std::min(Height(), itemHeight);
    if (!list->Create(itemWidth, height, ILC_COLOR32 | ILC_MASK, count, 1)) {
      SetLastError(eErrorBitmap, u"the image list could not be created");
      return false;
    }
    for (int i = 0; i < count; ++i) {
      const int left = (firstItem + i) * itemWidth, top = row * itemHeight;
      VXPIP item(m_pLog);
      item.Unload();
      // A failure here leaves the items added so far in the caller's list.
      if (!item.Copy(*this, CRect(left, top, left + itemWidth, top + height))) return false;
      item.SetPreMultiplyAlpha(false);
      CBitmap bitmap;
      if (!item.GetBitmap(bitmap, nullptr, 32) || list->Add(&bitmap, nullptr) < 0) {
        SetLastError(eErrorBitmap, u"an image could not be added to the list");
        return false;
      }
    }
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::CreateIcon(HICON& icon, int itemWidth, int itemHeight, int firstItem, int row) {
  icon = nullptr;
  try {
    // The zero defaults are settled here because CreateImageList refuses a width of 0.
    if (itemHeight == 0) itemHeight = Height();
    if (itemWidth == 0) itemWidth = m_nItemWidth;
    CImageList list;
    if (!CreateImageList(&list, itemWidth, itemHeight, firstItem, row, 1)) return false;
    // The icon is a new object that outlives the local list; the caller must release it with
    // DestroyIcon.
    icon = ::ImageList_GetIcon(list, 0, ILD_NORMAL);
    return icon != nullptr;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}
