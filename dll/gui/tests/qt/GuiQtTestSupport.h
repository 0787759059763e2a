#pragma once
// What the library's tests on the offscreen platform share: the toolkit
// started, the GUI thread's messages handled until a condition holds, an
// owner with an image window as its 600 x 400 child, and the client area
// painted into a picture.
#include <stdlib.h>

#include <functional>

#include "gui/VXPIPWnd.h"
#include "imaging/VXPIP.h"
#include "ui/AfxWin.h"
#include "testsupport/OffscreenGui.h"
#include "ui/Gui.h"

namespace guiqttest {

inline bool StartGui() { return testsupport::StartOffscreenGui("guiqt_tests"); }

using testsupport::PumpUntil;

inline bool CreateOwner(CWnd& owner) {
  return owner.CreateEx(0, nullptr, u"Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(40, 40, 680, 520),
                        nullptr, 0) != FALSE;
}

inline bool CreateChild(VXPIPWnd& wnd, CWnd& owner) {
  return wnd.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &owner, 1) != FALSE;
}

// The toolkit, the owner and the window as its child.
inline bool Open(CWnd& owner, VXPIPWnd& wnd) { return StartGui() && CreateOwner(owner) && CreateChild(wnd, owner); }

// What WM_PRINTCLIENT paints, in a picture of the client's size.
inline VXPIP PaintClient(VXPIPWnd& wnd) {
  CRect client;
  wnd.GetClientRect(&client);
  VXPIP target;
  if (!target.Create(client.Width(), client.Height(), 24, COLORREF(0))) return target;
  HDC hdc = target.GetPIPDC();
  ::SendMessageW(wnd.m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hdc), 0);
  target.ReleasePIPDC(hdc);
  return target;
}

}  // namespace guiqttest
