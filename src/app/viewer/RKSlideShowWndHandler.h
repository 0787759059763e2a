#pragma once
// CRKSlideShowWndHandler: what draws the slides of the slide-show window
// and animates the change from one to the next. The window makes one in
// OnCreate and keeps it until it is destroyed; the handler takes the
// prepared slides from the window (GetSlide, CopySlide), which waits for
// the loader when a slide is not ready. GUI thread only.
#include "win32/Afx.h"
#include "win32/Message.h"
#include "win32/WinTypes.h"

class CDC;
class CRKSlideShowWnd;

class CRKSlideShowWndHandler : public CObject {
 public:
  explicit CRKSlideShowWndHandler(CRKSlideShowWnd* pWnd) : m_pWnd(pWnd) {}
  ~CRKSlideShowWndHandler() override = default;
  CRKSlideShowWndHandler(const CRKSlideShowWndHandler&) = delete;
  CRKSlideShowWndHandler& operator=(const CRKSlideShowWndHandler&) = delete;

  // False makes the window's creation fail.
  virtual bool Initialise() = 0;
  virtual void OnDisplayChange(WPARAM, LPARAM) {}
  virtual void OnSize() {}
  virtual void Start() { m_nPlayState = 2; }
  virtual void Pause() { m_nPlayState = 1; }
  virtual void Stop() { m_nPlayState = 0; }
  virtual void Tick(int) {}
  virtual void Paint(CDC&) {}
  // Makes the slide current: with immediate at once, otherwise through the
  // transition the options name.
  virtual void ShowSlide(int, bool) {}

  // 0 stopped, 1 paused, 2 playing.
  int GetPlayState() const { return m_nPlayState; }

 protected:
  CRKSlideShowWnd* m_pWnd;
  int m_nPlayState = 0;
};
