/*
 * Wraps one common-controls image list handle that the object owns: Create fills it, the
 * destructor or DeleteImageList releases it, and a second Create is refused until then.
 */
#include "gdi/AfxImageList.h"

CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  if (m_hImageList) return FALSE;
  m_hImageList = ::ImageList_Create(cx, cy, nFlags, nInitial, nGrow);
  return m_hImageList != nullptr;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
  return ::ImageList_Add(m_hImageList, pbmImage ? static_cast<HBITMAP>(*pbmImage) : nullptr,
                         pbmMask ? static_cast<HBITMAP>(*pbmMask) : nullptr);
}

int CImageList::GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  HIMAGELIST list = m_hImageList;
  // Cleared before the destroy call, so a repeated delete, such as the destructor's, returns FALSE
  // early.
  m_hImageList = nullptr;
  return ::ImageList_Destroy(list);
}
