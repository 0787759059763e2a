#pragma once
// Windows that carry the toolkit's command bars: the site base over any
// window class (a CWnd, a CFrameWnd, the resize dialog), the frame base
// over CFrameWnd and the toolkit's frame CXTPFrameWnd. The site owns its
// command bars from InitCommandBars until it is destroyed; its layout
// places the bars on the four sides first (CXTPCommandBars::RecalcLayout)
// and gives the rest to the framework's bars and pane (RepositionBars);
// keys are offered to the bars' controls before the window's own handling
// and commands reach the window through the framework's routing.
#include <memory>

#include "ui/AfxWin.h"
#include "ui/Export.h"
#include "ui/XTPCommandBars.h"

// The toolkit's hook of a frame's non-client area; here it keeps its flag
// only (the desktop's window manager draws every frame).
class UIP_API CXTPCommandBarsFrameHook {
 public:
  static BOOL m_bAllowDwm;
};

// The class name the main frame registers for itself.
#define XTP_MAINFRAME_CLASSNAME u"XTPMainFrame"

// Registers a window class of the name (the standard class's procedure)
// with the class style and icon, its background the face colour
// (COLOR_3DFACE); TRUE when it exists afterwards.
UIP_API BOOL XTPRegisterWndClass(LPCWSTR lpszClassName, UINT nClassStyle, HICON hIcon = nullptr);

template <class Base>
class CXTPCommandBarsSiteBase : public Base {
 public:
  // A dialog's template and parent, or any other base's arguments.
  using Base::Base;
  ~CXTPCommandBarsSiteBase() override = default;

  // Makes the command bars of the class (CXTPCommandBars or one derived
  // from it) with this window as their site. FALSE when they exist or the
  // class makes none.
  virtual BOOL InitCommandBars(const CRuntimeClass* pCommandBarsClass = RUNTIME_CLASS(CXTPCommandBars)) {
    if (m_pCommandBars || !pCommandBarsClass || !pCommandBarsClass->IsDerivedFrom(RUNTIME_CLASS(CXTPCommandBars)))
      return FALSE;
    CObject* made = pCommandBarsClass->CreateObject();
    if (!made) return FALSE;
    m_pCommandBars.reset(static_cast<CXTPCommandBars*>(made));
    m_pCommandBars->SetSite(this);
    return TRUE;
  }
  CXTPCommandBars* GetCommandBars() const { return m_pCommandBars.get(); }

  // The command bars take their strips first, then the framework's bars
  // and the left-over pane share the rest.
  void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlags = 0, LPRECT lpRectParam = nullptr,
                      LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE) {
    if (!m_pCommandBars || !this->m_hWnd) {
      Base::RepositionBars(nIDFirst, nIDLast, nIDLeftOver, nFlags, lpRectParam, lpRectClient, bStretch);
      return;
    }
    CRect rest;
    if (lpRectClient)
      rest = *lpRectClient;
    else
      this->GetClientRect(&rest);
    m_pCommandBars->RecalcLayout(&rest, nFlags == reposQuery);
    Base::RepositionBars(nIDFirst, nIDLast, nIDLeftOver, nFlags, lpRectParam, &rest, bStretch);
  }

  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (m_pCommandBars && m_pCommandBars->PreTranslateFrameMessage(pMsg)) return TRUE;
    return Base::PreTranslateMessage(pMsg);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SIZE && m_pCommandBars && !this->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
      // A site that is no frame lays its bars out itself; a frame's
      // RecalcLayout does it.
      const LRESULT result = Base::WindowProc(message, wParam, lParam);
      RepositionBars(0, 0xFFFF, 0);
      return result;
    }
    if (message == WM_NCDESTROY) {
      // The bars are children that went with the window: the command
      // bars go with it too.
      const LRESULT result = Base::WindowProc(message, wParam, lParam);
      m_pCommandBars.reset();
      return result;
    }
    return Base::WindowProc(message, wParam, lParam);
  }

  std::unique_ptr<CXTPCommandBars> m_pCommandBars;
};

template <class Base>
class CXTPFrameWndBase : public CXTPCommandBarsSiteBase<Base> {
 public:
  // Lays the command bars and the framework's bars out, then the pane.
  void RecalcLayout(BOOL bNotify = TRUE) override {
    (void)bNotify;
    if (this->m_hWnd) this->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault);
  }
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    return Base::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SIZE && this->GetCommandBars()) {
      const LRESULT result = CXTPCommandBarsSiteBase<Base>::WindowProc(message, wParam, lParam);
      RecalcLayout();
      return result;
    }
    return CXTPCommandBarsSiteBase<Base>::WindowProc(message, wParam, lParam);
  }
};

class UIP_API CXTPFrameWnd : public CXTPFrameWndBase<CFrameWnd> {
  DECLARE_DYNAMIC(CXTPFrameWnd)
};
