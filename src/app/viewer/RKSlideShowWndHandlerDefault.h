#pragma once
// CRKSlideShowWndHandlerDefault: the slide handler that draws through GDI
// and the image layer. It keeps the last slide a transition showed in a
// 24-bit back buffer of the client's size; transitions are loops on the GUI
// thread that draw frame after frame through a client DC, 10 ms apart:
// time 0 copies the slide at once, kind 0 cuts after the transition time,
// kind 20 fades the old slide to black and the new one back from it, every
// other kind cross-fades. A slide that is not ready is waited for by the
// window (with the wait cursor); one that never comes leaves the back
// buffer as it was and is painted as missing. The Direct2D handler
// (RKSlideShowWndHandlerDirect2D.h) extends it with its own transitions.
//
// GUI thread only; nothing throws.
#include <functional>
#include <memory>

#include "src/app/viewer/RKSlideShowWndHandler.h"

class VXPIP;

class CRKSlideShowWndHandlerDefault : public CRKSlideShowWndHandler {
 public:
  explicit CRKSlideShowWndHandlerDefault(CRKSlideShowWnd* pWnd);
  ~CRKSlideShowWndHandlerDefault() override;

  bool Initialise() override { return true; }
  void OnSize() override;
  void Start() override;
  void Paint(CDC& dc) override;
  void ShowSlide(int index, bool immediate) override;

  // The easing of every animation: 6x^5 - 15x^4 + 10x^3 (x not clamped).
  static double Ease(double x);
  const VXPIP* GetBackBuffer() const { return m_pBack.get(); }

  // Every frame a transition draws, with the picture it blitted, goes to
  // the observer while it lives.
  struct SFrame {
    int kind;   // the transition
    int phase;  // 0 a cross-fade; 1 fading out, 2 fading in
    int step;   // the new slide's alpha (cross-fade), or how many per cent darker the slide is (fade)
    const VXPIP* picture;
  };
  class FramesForTesting {
   public:
    explicit FramesForTesting(std::function<void(const SFrame&)> observer);
    ~FramesForTesting();
    FramesForTesting(const FramesForTesting&) = delete;
    FramesForTesting& operator=(const FramesForTesting&) = delete;
  };

 protected:
  // The slide copied into the back buffer, then the transition time waited.
  void Cut(int index, DWORD duration);
  // What every ShowSlide ends with: the index current, the loader woken,
  // the title and the window painted.
  void EndShowSlide(int index);
  void FillBackground();

  std::unique_ptr<VXPIP> m_pBack;
  std::unique_ptr<VXPIP> m_pScratch;

 private:
  void CrossFade(int index, DWORD duration, int kind);
  void Fade(int index, DWORD duration);
  // One brightness phase of Fade: h from 0 to 100 over the duration.
  void FadePhase(const VXPIP& source, DWORD duration, bool in);
  void ShowFrame(const VXPIP& picture, const SFrame& frame);
};
