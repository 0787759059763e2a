// The icon table: icon files loaded in seven sizes through LoadImageW, and
// their handles by size. The bitmap table is in VXRMBitmapTable.cpp.
#include <memory>

#include "gdi/CommCtrl.h"
#include "resources/VXRMBitmapTable.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"

namespace {

// An item with its icons, destroyed together.
struct IconTableItemDeleter {
  void operator()(VXRMIconTable::SIconItem* item) const {
    for (HICON& icon : item->Handles)
      if (icon) DestroyIcon(icon);
    delete item;
  }
};
typedef std::unique_ptr<VXRMIconTable::SIconItem, IconTableItemDeleter> IconTableItemPtr;

// The width and height of each slot, in EIconSize order.
void IconTableSize(int slot, int& cx, int& cy) {
  static constexpr int kSquare[] = {16, 24, 32, 48, 128, 256};
  if (slot == VXRMIconTable::eIconSizeSystem) {
    cx = GetSystemMetrics(SM_CXICON);
    cy = GetSystemMetrics(SM_CYICON);
    return;
  }
  cx = cy = kSquare[slot];
}

}  // namespace

VXRMIconTable::~VXRMIconTable() { Clear(); }

bool VXRMIconTable::Add(LONG nID, const CString& strResID, const CString& strFile) {
  IconTableItemPtr item(new SIconItem);
  bool any = false;
  for (int slot = 0; slot < kIconSizes; ++slot) {
    int cx = 0, cy = 0;
    IconTableSize(slot, cx, cy);
    item->Handles[slot] = static_cast<HICON>(
        LoadImageW(nullptr, strFile.GetString(), IMAGE_ICON, cx, cy, LR_LOADFROMFILE | LR_COPYFROMRESOURCE));
    any = any || item->Handles[slot] != nullptr;
  }
  if (!any) return false;
  item->ResID = strResID;
  // The first item of a number stays; the new one goes with its icons.
  if (m_mapIcons.emplace(nID, item.get()).second) item.release();
  return true;
}

void VXRMIconTable::Clear() {
  for (auto& [number, item] : m_mapIcons) IconTableItemPtr freed(item);
  m_mapIcons.clear();
}

bool VXRMIconTable::GetIcon(LONG nID, EIconSize eSize, HICON& icon) const {
  icon = nullptr;
  const auto found = m_mapIcons.find(nID);
  if (found == m_mapIcons.end() || eSize < eIconSize16 || eSize > eIconSizeSystem) return false;
  icon = found->second->Handles[eSize];
  return icon != nullptr;
}

LONG VXRMIconTable::MapResID(const CString& strResID) const {
  for (const auto& [number, item] : m_mapIcons)
    if (item->ResID == strResID) return number;
  return -1;
}
