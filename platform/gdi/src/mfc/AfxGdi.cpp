#include "gdi/AfxGdi.h"

#include <mutex>
#include <unordered_map>

namespace {

// Handles to the wrappers attached to them.
struct AfxGdiPermanentMap {
  std::mutex lock;
  std::unordered_map<HGDIOBJ, CGdiObject*> objects;
};

AfxGdiPermanentMap& AfxGdiPermanent() {
  static AfxGdiPermanentMap* map = new AfxGdiPermanentMap();
  return *map;
}

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (m_hObject || !hObject) return FALSE;
  m_hObject = hObject;
  auto& map = AfxGdiPermanent();
  std::lock_guard guard(map.lock);
  map.objects[hObject] = this;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  if (h) {
    auto& map = AfxGdiPermanent();
    std::lock_guard guard(map.lock);
    auto it = map.objects.find(h);
    if (it != map.objects.end() && it->second == this) map.objects.erase(it);
  }
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectW(m_hObject, nCount, lpObject); }

CGdiObject* CGdiObject::FromHandlePermanent(HGDIOBJ hObject) {
  auto& map = AfxGdiPermanent();
  std::lock_guard guard(map.lock);
  auto it = map.objects.find(hObject);
  return it == map.objects.end() ? nullptr : it->second;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) { return GetObject(sizeof(BITMAP), pBitMap); }

CDC::CDC() = default;

CDC::~CDC() {
  if (m_hDC) ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr)); }

BOOL CDC::Attach(HDC hDC) {
  if (m_hDC || !hDC) return FALSE;
  m_hDC = m_hAttribDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  // Temporary wrappers never own their handles.
  for (auto& temporary : m_temporaries) temporary->Detach();
  m_temporaries.clear();
  return h;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  HGDIOBJ previous = ::SelectObject(m_hDC, pBitmap ? pBitmap->m_hObject : nullptr);
  if (!previous) return nullptr;
  if (auto* permanent = dynamic_cast<CBitmap*>(CGdiObject::FromHandlePermanent(previous))) return permanent;
  auto temporary = std::make_unique<CBitmap>();
  // Not through Attach: a temporary must not stand for the handle in the permanent map.
  temporary->m_hObject = previous;
  m_temporaries.push_back(std::move(temporary));
  return m_temporaries.back().get();
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return hObject ? ::SelectObject(m_hDC, hObject) : nullptr; }

int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC, nIndex); }

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
  return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop) {
  return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, nSrcWidth,
                      nSrcHeight, dwRop);
}

BOOL CDC::AlphaBlend(int xDest, int yDest, int nDestWidth, int nDestHeight, CDC* pSrcDC, int xSrc, int ySrc,
                     int nSrcWidth, int nSrcHeight, BLENDFUNCTION blend) {
  return ::AlphaBlend(m_hDC, xDest, yDest, nDestWidth, nDestHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc,
                      nSrcWidth, nSrcHeight, blend);
}
