#pragma once
// CRKSlideShowWndHandlerDirect2D: the slide handler that draws the
// transitions through a Direct2D window render target, at the desktop's
// resolution (the target has ceil(client x DPI / 96) pixels a side), and
// everything else as the GDI handler it extends: painting, the back buffer,
// time 0 and the cut. Per transition both slides become premultiplied
// 32-bit bitmaps of the target (the back buffer before and after the next
// slide is copied into it); then frame after frame, 10 ms apart: kind 10
// cross-fades, 20 fades out to the background colour and in again, 1000 to
// 1030 slide the next slide in from the left, right, top or bottom over the
// current one, 1100 to 1130 push the current one out moving right, left,
// down or up; any other kind cuts at once.
//
// A target lost at EndDraw (D2DERR_RECREATE_TARGET) ends the animation at
// once: the device resources are dropped and never drawn with again, the
// next slide is shown as every transition ends (it is in the back buffer
// already), and the next transition makes them anew. A failed resize
// drops them the same way.
//
// GUI thread only. Error rule: every Direct2D and imaging failure is logged
// ("D2D Failure: %X (%s)") with the source "RKSlideShowWndHandlerDirect2D";
// only Initialise answers it (false fails the window's creation); a
// transition whose bitmaps cannot be made is skipped.
#include <functional>

#include "gdi/D2D1.h"
#include "imgsdk/Wincodec.h"
#include "src/app/viewer/RKSlideShowWndHandlerDefault.h"

class CRKSlideShowWndHandlerDirect2D : public CRKSlideShowWndHandlerDefault {
 public:
  explicit CRKSlideShowWndHandlerDirect2D(CRKSlideShowWnd* pWnd);
  ~CRKSlideShowWndHandlerDirect2D() override;

  bool Initialise() override;
  void OnSize() override;
  void ShowSlide(int index, bool immediate) override;

  // Null while the device resources are dropped.
  ID2D1HwndRenderTarget* GetRenderTarget() const { return m_pRenderTarget.GetInterfacePtr(); }
  // The target's size in pixels for the window's client area now.
  D2D1_SIZE_U TargetPixelSize() const;

  // Every frame drawn, after its EndDraw, goes to the observer while it lives.
  struct SFrame {
    int kind;
    int phase;       // 0 one phase; 1 fading out, 2 fading in
    double eased;    // the eased progress drawn, held at 1
    HRESULT drawn;   // what EndDraw answered
  };
  class FramesForTesting {
   public:
    explicit FramesForTesting(std::function<void(const SFrame&)> observer);
    ~FramesForTesting();
    FramesForTesting(const FramesForTesting&) = delete;
    FramesForTesting& operator=(const FramesForTesting&) = delete;
  };

 private:
  HRESULT CreateDeviceResources();
  void DiscardDeviceResources();
  // The picture as a premultiplied bitmap of the target, alpha filled with 255.
  bool ImageToBitmap(VXPIP& picture, ID2D1BitmapPtr& target);
  // The two bitmaps of a transition to the slide; false skips the transition.
  bool PrepareTransition(int index);
  void Animate(int kind, DWORD duration);
  // Frames over the span until the eased progress reaches 1: draw(p) between
  // BeginDraw and EndDraw; false when the target was lost (or failed).
  bool RunFrames(int kind, int phase, double span, const std::function<void(double)>& draw);
  void LogFailure(HRESULT hr, int line) const;

  ID2D1FactoryPtr m_pFactory;
  IWICImagingFactoryPtr m_pImagingFactory;
  ID2D1HwndRenderTargetPtr m_pRenderTarget;
  ID2D1BitmapPtr m_pCurrentBitmap;
  ID2D1BitmapPtr m_pNextBitmap;
};
