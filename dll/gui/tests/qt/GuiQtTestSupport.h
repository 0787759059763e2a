#pragma once
// What the library's tests on the offscreen platform share: the toolkit
// started, the GUI thread's messages handled until a condition holds, an
// owner with an image window as its 600 x 400 child, and the client area
// (or a child's) painted into a picture.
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

// The image area is the whole 600 x 400 client: the status bar is hidden
// unless it is asked for.
inline bool CreateChild(VXPIPWnd& wnd, CWnd& owner, bool withStatusBar = false) {
  if (!wnd.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 400), &owner, 1)) return false;
  if (!withStatusBar) {
    wnd.SetShowStatusBar(false);
    wnd.UpdateLayout();
  }
  return true;
}

// The toolkit, the owner and the window as its child.
inline bool Open(CWnd& owner, VXPIPWnd& wnd) { return StartGui() && CreateOwner(owner) && CreateChild(wnd, owner); }

// What WM_PRINTCLIENT paints, in a picture of the client's size.
inline VXPIP PaintClient(CWnd& wnd) {
  CRect client;
  wnd.GetClientRect(&client);
  VXPIP target;
  if (!target.Create(client.Width(), client.Height(), 24, COLORREF(0))) return target;
  HDC hdc = target.GetPIPDC();
  ::SendMessageW(wnd.m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hdc), 0);
  target.ReleasePIPDC(hdc);
  return target;
}

// A picture whose pixel (x, y) is the colour (x mod 256, y mod 256, 0x40),
// so that every pixel tells where it came from.
inline VXPIP Gradient(int width, int height) {
  VXPIP pip;
  if (!pip.Create(width, height, 24, COLORREF(0))) return pip;
  VXBlob red, green, blue;
  if (!pip.GetImageChannels(&red, &green, &blue, nullptr)) return pip;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t i = static_cast<size_t>(y) * width + x;
      red.Buffer()[i] = static_cast<BYTE>(x % 256);
      green.Buffer()[i] = static_cast<BYTE>(y % 256);
      blue.Buffer()[i] = 0x40;
    }
  pip.SetImageChannels(&red, &green, &blue, nullptr, true);
  return pip;
}

// The colour of Gradient's pixel (x, y).
inline COLORREF GradientColor(int x, int y) { return RGB(x % 256, y % 256, 0x40); }

}  // namespace guiqttest
