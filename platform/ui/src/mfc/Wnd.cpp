#include <algorithm>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "ui/AfxWin.h"

CWnd::CWnd() = default;

CWnd::~CWnd() {
  while (!m_dcs.empty()) ReleaseDC(m_dcs.back().get());
  if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

BOOL CWnd::Attach(HWND hWndNew) {
  if (m_hWnd || !::IsWindow(hWndNew)) return FALSE;
  m_hWnd = hWndNew;
  return TRUE;
}

HWND CWnd::Detach() {
  while (!m_dcs.empty()) ReleaseDC(m_dcs.back().get());
  HWND h = m_hWnd;
  m_hWnd = nullptr;
  return h;
}

void CWnd::GetClientRect(LPRECT lpRect) const {
  if (lpRect && !::GetClientRect(m_hWnd, lpRect)) *lpRect = RECT{0, 0, 0, 0};
}

CDC* CWnd::GetDC() {
  HDC hdc = m_hWnd ? ::GetDC(m_hWnd) : nullptr;
  if (!hdc) return nullptr;
  auto dc = std::make_unique<CDC>();
  dc->Attach(hdc);
  m_dcs.push_back(std::move(dc));
  return m_dcs.back().get();
}

int CWnd::ReleaseDC(CDC* pDC) {
  auto it = std::find_if(m_dcs.begin(), m_dcs.end(), [&](const std::unique_ptr<CDC>& dc) { return dc.get() == pDC; });
  if (it == m_dcs.end()) return 0;
  // The wrapper must not delete a window's DC: it is released instead.
  const int released = ::ReleaseDC(m_hWnd, (*it)->Detach());
  m_dcs.erase(it);
  return released;
}
