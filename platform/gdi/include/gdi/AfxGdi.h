#pragma once
// The MFC drawing classes over the GDI calls: CGdiObject owns its handle
// (the destructor deletes it unless detached), CDC owns its DC the same way.
// SelectObject(CBitmap*) hands back the wrapper of the previous bitmap: the
// attached CBitmap when one wraps that handle, else a wrapper kept by the
// CDC until it is deleted (MFC's temporary objects).
#include <memory>
#include <vector>

#include "gdi/GdiExport.h"
#include "gdi/WinGdi.h"

class CDC;

class GDIP_API CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ m_hObject = nullptr;

  operator HGDIOBJ() const { return m_hObject; }
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  // FALSE when a handle is already attached or hObject is NULL.
  BOOL Attach(HGDIOBJ hObject);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  int GetObject(int nCount, LPVOID lpObject) const;
  // The attached wrapper of a handle, or nullptr.
  static CGdiObject* FromHandlePermanent(HGDIOBJ hObject);
};

class GDIP_API CBitmap : public CGdiObject {
 public:
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
  int GetBitmap(BITMAP* pBitMap);
};

class GDIP_API CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;

  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL Attach(HDC hDC);
  HDC Detach();
  BOOL DeleteDC();

  CBitmap* SelectObject(CBitmap* pBitmap);
  HGDIOBJ SelectObject(HGDIOBJ hObject);

  int GetDeviceCaps(int nIndex) const;
  BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
  BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                  int nSrcHeight, DWORD dwRop);
  BOOL AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                  int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend);

 private:
  std::vector<std::unique_ptr<CBitmap>> m_temporaries;
};
