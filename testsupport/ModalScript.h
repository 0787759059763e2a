#pragma once
// Drives a modal loop (a dialog's, a prompt's) from inside it: the step runs
// as a message posted to a hidden window, so it runs inside the loop of
// whatever is modal at that moment, and again as the next message until it
// says it is done. A step that waits for its dialog answers false while the
// dialog is not up yet.
#include <functional>

#include "ui/AfxWin.h"

namespace testsupport {

class ModalScript : public CWnd {
 public:
  static constexpr UINT kStep = WM_APP + 41;
  std::function<bool()> step;
  // Posts the first run of the step; call it right before the modal run.
  void Start() {
    if (!m_hWnd) CreateEx(0, nullptr, u"modal script", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    PostMessage(kStep);
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != kStep) return CWnd::WindowProc(message, wParam, lParam);
    if (!step()) PostMessage(kStep);
    return 0;
  }
};

}  // namespace testsupport
