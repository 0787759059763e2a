// The bitmap table: strips loaded through the image layer, scaled, given
// their item width and transparent colour, and handed out as images,
// bitmaps and image lists. The icon table is in VXRMIconTable.cpp.
#include "resources/VXRMBitmapTable.h"

#include <memory>

#include "gdi/AfxGdi.h"
#include "gdi/AfxImageList.h"
#include "gdi/CommCtrl.h"
#include "imaging/VXPIP.h"

namespace {

// An item with its image, freed together.
struct BitmapTableItemDeleter {
  void operator()(VXRMBitmapTable::SBitmapItem* item) const {
    delete item->Image;
    delete item;
  }
};
typedef std::unique_ptr<VXRMBitmapTable::SBitmapItem, BitmapTableItemDeleter> BitmapTableItemPtr;

int BitmapTableItemWidth(VXPIP& image, int nItemWidth) { return nItemWidth < 0 ? image.Height() : nItemWidth; }

// The strip's image, loaded and scaled; null when it cannot be loaded. The
// image layer's exceptions (COM, MFC or any other) count as a failed load.
VXPIP* BitmapTableLoadImage(const CString& strFile, int nScale) {
  try {
    auto image = std::make_unique<VXPIP>(nullptr, false);
    if (!image->Load(strFile, 0, 0)) return nullptr;
    if (nScale != 100) image->Resize(static_cast<double>(nScale), VXPIP::eResampleSmooth, true);
    return image.release();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

VXRMBitmapTable::~VXRMBitmapTable() { Clear(); }

bool VXRMBitmapTable::Add(LONG nID, const CString& strResID, const CString& strFile, int nItemWidth, int nScale) {
  VXPIP* image = BitmapTableLoadImage(strFile, nScale);
  if (!image) return false;
  BitmapTableItemPtr item(new SBitmapItem);
  item->Image = image;
  item->FileName = strFile;
  image->ItemWidth() = BitmapTableItemWidth(*image, nItemWidth);
  item->ResID = strResID;
  item->Scale = nScale;
  // The first item of a number stays.
  if (m_mapBitmaps.emplace(nID, item.get()).second) item.release();
  return true;
}

bool VXRMBitmapTable::Add(LONG nID, const CString& strResID, const CString& strFile, ULONG transparentColor,
                          int nItemWidth, int nScale) {
  // A strip with a transparent colour is never scaled: resampling would
  // blend the colour into its neighbours.
  if (!Add(nID, strResID, strFile, nItemWidth, 100)) return false;
  SBitmapItem* item = m_mapBitmaps.at(nID);
  item->Image->SetTransparentColorInfo(static_cast<COLORREF>(transparentColor), 0);
  item->Image->ItemWidth() = BitmapTableItemWidth(*item->Image, nItemWidth);
  item->Scale = nScale;
  return true;
}

void VXRMBitmapTable::Clear() {
  for (auto& [number, item] : m_mapBitmaps) BitmapTableItemPtr freed(item);
  m_mapBitmaps.clear();
}

bool VXRMBitmapTable::GetBitmap(LONG nID, VXPIP*& image) const {
  image = nullptr;
  const auto found = m_mapBitmaps.find(nID);
  if (found == m_mapBitmaps.end()) return false;
  image = found->second->Image;
  return true;
}

bool VXRMBitmapTable::GetBitmap(LONG nID, CBitmap& bitmap) {
  VXPIP* image = nullptr;
  // A failed conversion is a failure: the caller would draw an empty bitmap.
  return GetBitmap(nID, image) && image->GetBitmap(bitmap, nullptr, 0);
}

bool VXRMBitmapTable::GetBitmapFileName(LONG nID, CString& strFileName) const {
  strFileName.Empty();
  const auto found = m_mapBitmaps.find(nID);
  if (found == m_mapBitmaps.end()) return false;
  strFileName = found->second->FileName;
  return true;
}

// The image layer's CreateImageList converts every picture on its own; the
// strip converted once (32-bit, without pre-multiplied alpha) and cut by the
// list gives the same pictures at a fraction of the cost, which the picture
// list of hundreds of commands pays.
bool VXRMBitmapTable::GetImageList(LONG nID, CImageList& list) const {
  list.DeleteImageList();
  VXPIP* image = nullptr;
  if (!GetBitmap(nID, image)) return false;
  const int itemWidth = image->ItemWidth();
  // A strip without an item width has no pictures to count.
  if (itemWidth < 1) return false;
  const int count = image->Width() / itemWidth;
  CBitmap bitmap;
  try {
    VXPIP strip(*image);
    if (strip.BPP() != 32 && !strip.IncreaseBPP(32)) return false;
    // Raising the depth settles the pre-multiplication anew, so the flag is
    // cleared after it: the pictures keep their straight colours.
    strip.SetPreMultiplyAlpha(false);
    if (!strip.GetBitmap(bitmap, nullptr, 0)) return false;
  } catch (...) {
    return false;
  }
  if (!list.Create(itemWidth, image->Height(), ILC_COLOR32 | ILC_MASK, count, 1)) return false;
  if (count > 0 && list.Add(&bitmap, nullptr) < 0) {
    list.DeleteImageList();
    return false;
  }
  return true;
}

LONG VXRMBitmapTable::MapResID(const CString& strResID) const {
  for (const auto& [number, item] : m_mapBitmaps)
    if (item->ResID == strResID) return number;
  return -1;
}
