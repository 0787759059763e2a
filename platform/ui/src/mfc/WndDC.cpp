// The DCs of a window that live as long as their objects: CPaintDC,
// CClientDC, CWindowDC.
#include "gdi/WindowPaint.h"
#include "ui/AfxWin.h"

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->GetSafeHwnd() : nullptr) {
  if (HDC hdc = ::BeginPaint(m_hWnd, &m_ps)) Attach(hdc);
}

CPaintDC::~CPaintDC() {
  Detach();
  ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->GetSafeHwnd() : nullptr) {
  if (HDC hdc = ::GetDC(m_hWnd)) Attach(hdc);
}

CClientDC::~CClientDC() {
  if (HDC hdc = Detach()) ::ReleaseDC(m_hWnd, hdc);
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd ? pWnd->GetSafeHwnd() : nullptr) {
  if (HDC hdc = ::GetDC(m_hWnd)) Attach(hdc);
}

CWindowDC::~CWindowDC() {
  if (HDC hdc = Detach()) ::ReleaseDC(m_hWnd, hdc);
}
