#pragma once
// A window that scrolls as the file window does, for the scroll-bar tests:
// each WM_HSCROLL and WM_VSCROLL is recorded with what SIF_TRACKPOS answers
// at that moment; the codes move the position (the page, or 10 without
// one), the thumb's codes take SIF_TRACKPOS, never the 16-bit word.
#include <vector>

#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"

namespace controltest {

struct ScrollBarHeard {
  UINT message;
  UINT code;
  UINT word;
  int trackPos;
  CScrollBar* bar;
  bool operator==(const ScrollBarHeard&) const = default;
};

// Scrolls as the file window does: the codes move the position, the thumb's
// codes take SIF_TRACKPOS (never the 16-bit word).
class ScrollBarProbe : public CWnd {
 public:
  std::vector<ScrollBarHeard> heard;

 protected:
  void OnVScroll(UINT code, UINT word, CScrollBar* bar) { Scroll(WM_VSCROLL, code, word, bar); }
  void OnHScroll(UINT code, UINT word, CScrollBar* bar) { Scroll(WM_HSCROLL, code, word, bar); }
  DECLARE_MESSAGE_MAP()

 private:
  void Scroll(UINT message, UINT code, UINT word, CScrollBar* bar) {
    HWND target = bar ? bar->m_hWnd : m_hWnd;
    const int which = bar ? SB_CTL : (message == WM_VSCROLL ? SB_VERT : SB_HORZ);
    SCROLLINFO info{sizeof(info), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(target, which, &info);
    heard.push_back({message, code, word, info.nTrackPos, bar});
    int pos = info.nPos;
    const int page = static_cast<int>(info.nPage ? info.nPage : 10);
    switch (code) {
      case SB_LINEUP: pos -= 1; break;
      case SB_LINEDOWN: pos += 1; break;
      case SB_PAGEUP: pos -= page; break;
      case SB_PAGEDOWN: pos += page; break;
      case SB_TOP: pos = info.nMin; break;
      case SB_BOTTOM: pos = info.nMax; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: pos = info.nTrackPos; break;
      default: return;
    }
    ::SetScrollPos(target, which, pos, TRUE);
  }
};


}  // namespace controltest

// The map is defined here: one test file of each test program includes it.
BEGIN_MESSAGE_MAP(controltest::ScrollBarProbe, CWnd)
  ON_WM_VSCROLL()
  ON_WM_HSCROLL()
END_MESSAGE_MAP()
