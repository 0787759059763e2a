#pragma once
// MFC's window class over the window layer, as far as the system uses it so
// far: the handle, the client rectangle and the window's device contexts.
// It lives in a library of its own (orvuiwnd) above the drawing layer,
// since its DCs are the drawing layer's.
//
// A CWnd owns the window attached to it: the destructor destroys a window
// still attached (Detach first to keep it). DCs handed out by GetDC stay
// valid until ReleaseDC or the CWnd's destruction, which releases them.
#include <memory>
#include <vector>

#include "ui/Export.h"
#include "ui/WinUser.h"
#include "win32/Geometry.h"

class CDC;

class UIP_API CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;

  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }
  // FALSE when a window is already attached or hWnd is no live window.
  BOOL Attach(HWND hWndNew);
  HWND Detach();

  void GetClientRect(LPRECT lpRect) const;
  // A DC of the window's client area, or nullptr.
  CDC* GetDC();
  // 1 when the DC was one of this window's and is released, else 0.
  int ReleaseDC(CDC* pDC);

 private:
  std::vector<std::unique_ptr<CDC>> m_dcs;
};
