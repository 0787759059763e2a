#pragma once
// MFC's image list over the image-list calls; the destructor destroys the
// list it holds.
#include "gdi/AfxGdi.h"
#include "gdi/CommCtrl.h"

class GDIP_API CImageList {
 public:
  CImageList() = default;
  virtual ~CImageList();
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  HIMAGELIST m_hImageList = nullptr;

  operator HIMAGELIST() const { return m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  // FALSE when a list is held already or ImageList_Create fails.
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  // ImageList_Add with the bitmaps' handles (no mask when pbmMask is null).
  int Add(CBitmap* pbmImage, CBitmap* pbmMask);
  int GetImageCount() const;
  BOOL DeleteImageList();
};
