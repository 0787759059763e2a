#pragma once
// The parent of the common controls' tests: records what its controls tell
// it (WM_HSCROLL and WM_VSCROLL codes with the word and the control,
// UDN_DELTAPOS with the position and delta asked, TCN_SELCHANGING and
// TCN_SELCHANGE) and answers as told (veto: keep the position or the tab;
// delta: change the step).
#include <optional>
#include <vector>

#include "ui/AfxWin.h"
#include "ui/CommonCtrls.h"
#include "ui/Mouse.h"

namespace controltest {

struct CommonHeard {
  UINT message;
  UINT code;
  int word;
  HWND from;
  int pos = 0;
  int delta = 0;
  bool operator==(const CommonHeard&) const = default;
};

class CommonControlsParent : public CWnd {
 public:
  std::vector<CommonHeard> heard;
  bool veto = false;
  std::optional<int> delta;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_HSCROLL || message == WM_VSCROLL)
      heard.push_back({message, LOWORD(wParam), static_cast<short>(HIWORD(wParam)), reinterpret_cast<HWND>(lParam)});
    if (message == WM_NOTIFY) {
      auto* note = reinterpret_cast<NMUPDOWN*>(lParam);
      if (note->hdr.code == TCN_SELCHANGING || note->hdr.code == TCN_SELCHANGE) {
        heard.push_back({WM_NOTIFY, note->hdr.code, 0, note->hdr.hwndFrom});
        if (note->hdr.code == TCN_SELCHANGING && veto) return 1;
        // Reflected to the control's own map first, as MFC does.
        return CWnd::WindowProc(message, wParam, lParam);
      }
      if (note->hdr.code == UDN_DELTAPOS) {
        heard.push_back({WM_NOTIFY, note->hdr.code, 0, note->hdr.hwndFrom, note->iPos, note->iDelta});
        if (delta) note->iDelta = *delta;
        return veto ? 1 : 0;
      }
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

}  // namespace controltest
