#pragma once
// The bitmap and icon tables of one load: the picture strips and icon files
// the resource file names, read from the files beside it. A strip is one
// image of equally wide pictures side by side (picture i at columns
// i x item width up to (i + 1) x item width, over the whole height; columns
// left over at the right are not used); an icon item holds one handle for
// each of seven sizes.
//
// Each table owns its items, their images and icon handles; pointers and
// handles handed out stay valid until the table is cleared (the next load,
// unless it keeps the bitmaps). No lock: the tables are written by the load
// and read afterwards on the same thread.
//
// Error rule: every call answers with bool (a number for MapResID) and never
// throws; a failed Add leaves the table as it was.
#include <map>

#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"
#include "win32/Shell.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitmap;
class CImageList;
class VXPIP;

class VXRESMGR_API VXRMBitmapTable : public CObject {
 public:
  struct SBitmapItem {
    CString ResID;
    // The full path of the file that was loaded.
    CString FileName;
    // Owned by the item; its ItemWidth is the width of one picture.
    VXPIP* Image = nullptr;
    // In percent, as the resource file gave it.
    int Scale = 100;
  };
  typedef std::map<LONG, SBitmapItem*> BitmapMap;

  VXRMBitmapTable() = default;
  VXRMBitmapTable(const VXRMBitmapTable&) = delete;
  VXRMBitmapTable& operator=(const VXRMBitmapTable&) = delete;
  ~VXRMBitmapTable() override;

  // Loads the strip, scaled to scale percent; an item width below 0 is the
  // (scaled) image's height, an explicit one is not scaled. A number already
  // in the table keeps its item (the result is still true).
  bool Add(LONG nID, const CString& strResID, const CString& strFile, int nItemWidth, int nScale);
  // The same unscaled, with the colour as the image's transparent colour;
  // the scale is only recorded.
  bool Add(LONG nID, const CString& strResID, const CString& strFile, ULONG transparentColor, int nItemWidth,
           int nScale);
  void Clear();
  // The item's image, owned by the table (null and false for an unknown number).
  bool GetBitmap(LONG nID, VXPIP*& image) const;
  // The image as a device-dependent bitmap for the screen; false for an
  // unknown number and when the conversion fails.
  bool GetBitmap(LONG nID, CBitmap& bitmap);
  bool GetBitmapFileName(LONG nID, CString& strFileName) const;
  // The strip cut into its pictures; the list's old image list is deleted first.
  bool GetImageList(LONG nID, CImageList& list) const;
  // The first number, in ascending order, whose item has the string id
  // (exact); -1 when none has.
  LONG MapResID(const CString& strResID) const;
  BitmapMap& Bitmaps() { return m_mapBitmaps; }
  const BitmapMap& Bitmaps() const { return m_mapBitmaps; }

 private:
  BitmapMap m_mapBitmaps;
};

class VXRESMGR_API VXRMIconTable : public CObject {
 public:
  enum EIconSize {
    eIconSize16 = 0,
    eIconSize24 = 1,
    eIconSize32 = 2,
    eIconSize48 = 3,
    eIconSize128 = 4,
    eIconSize256 = 5,
    // SM_CXICON x SM_CYICON
    eIconSizeSystem = 6,
  };
  static constexpr int kIconSizes = 7;
  struct SIconItem {
    CString ResID;
    // By EIconSize; a size that could not be made stays null.
    HICON Handles[kIconSizes] = {};
  };
  typedef std::map<LONG, SIconItem*> IconMap;

  VXRMIconTable() = default;
  VXRMIconTable(const VXRMIconTable&) = delete;
  VXRMIconTable& operator=(const VXRMIconTable&) = delete;
  ~VXRMIconTable() override;

  // Loads the icon file in all seven sizes; false when none can be made. A
  // number already in the table keeps its item (the result is still true).
  bool Add(LONG nID, const CString& strResID, const CString& strFile);
  // Destroys every icon and item.
  void Clear();
  // The handle of that size, owned by the table; false (and null) for an
  // unknown number, a size outside EIconSize or a slot that stayed null.
  bool GetIcon(LONG nID, EIconSize eSize, HICON& icon) const;
  LONG MapResID(const CString& strResID) const;
  IconMap& Icons() { return m_mapIcons; }
  const IconMap& Icons() const { return m_mapIcons; }

 private:
  IconMap m_mapIcons;
};
