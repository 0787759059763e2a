// CRKSlideShowWndHandlerDirect2D: the transitions drawn through a Direct2D
// window render target; painting and the back buffer are the GDI handler's.
#include "src/app/viewer/RKSlideShowWndHandlerDirect2D.h"

#include <algorithm>
#include <cmath>

#include "base/TZLLogfile.h"
#include "com/ComError.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "ui/AfxWin.h"
#include "win32/ShellLink.h"
#include "win32/Sync.h"

namespace {

constexpr const char16_t* kHandlerDirect2DSource = u"RKSlideShowWndHandlerDirect2D";
constexpr DWORD kHandlerDirect2DFrameSleep = 10;

std::function<void(const CRKSlideShowWndHandlerDirect2D::SFrame&)>& HandlerDirect2DFrameObserver() {
  static std::function<void(const CRKSlideShowWndHandlerDirect2D::SFrame&)> observer;
  return observer;
}

// Throws a failed call's result, as every Direct2D and imaging call here does.
void HandlerDirect2DCheck(HRESULT hr) {
  if (FAILED(hr)) throw _com_error(hr);
}

// Scales each channel from 0..255 to 0..1, so 51 becomes 0.2; the alpha is fixed at opaque.
D2D1_COLOR_F HandlerDirect2DColour(COLORREF colour) {
  return D2D1::ColorF(GetRValue(colour) / 255.0f, GetGValue(colour) / 255.0f, GetBValue(colour) / 255.0f, 1.0f);
}

}  // namespace

CRKSlideShowWndHandlerDirect2D::FramesForTesting::FramesForTesting(std::function<void(const SFrame&)> observer) {
  HandlerDirect2DFrameObserver() = std::move(observer);
}

CRKSlideShowWndHandlerDirect2D::FramesForTesting::~FramesForTesting() { HandlerDirect2DFrameObserver() = nullptr; }

CRKSlideShowWndHandlerDirect2D::CRKSlideShowWndHandlerDirect2D(CRKSlideShowWnd* pWnd)
    : CRKSlideShowWndHandlerDefault(pWnd) {}

CRKSlideShowWndHandlerDirect2D::~CRKSlideShowWndHandlerDirect2D() { DiscardDeviceResources(); }

void CRKSlideShowWndHandlerDirect2D::LogFailure(HRESULT hr, int line) const {
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  // Without a log the failure is dropped silently; the callers' control flow does not depend on it
  // being written.
  if (!log) return;
  CString text;
  text.Format(u"D2D Failure: %X (%s)", static_cast<DWORD>(hr), _com_error(hr).ErrorMessage().GetString());
  log->AddError(text, line, kHandlerDirect2DSource);
}

bool CRKSlideShowWndHandlerDirect2D::Initialise() {
  ID2D1Factory* factory = nullptr;
  HRESULT hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, IID_ID2D1Factory, nullptr,
                                 reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) {
    LogFailure(hr, __LINE__);
    return false;
  }
  // Attach takes over the reference the create call returned, without adding another.
  m_pFactory.Attach(factory);
  IWICImagingFactory* imaging = nullptr;
  hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_ALL, IID_IWICImagingFactory,
                        reinterpret_cast<LPVOID*>(&imaging));
  if (FAILED(hr)) {
    LogFailure(hr, __LINE__);
    return false;
  }
  m_pImagingFactory.Attach(imaging);
  // The target is made here once so that a failure can still stop the window's creation. Later
  // calls of CreateDeviceResources only replace a target that was dropped.
  hr = CreateDeviceResources();
  if (FAILED(hr)) LogFailure(hr, __LINE__);
  return SUCCEEDED(hr);
}

D2D1_SIZE_U CRKSlideShowWndHandlerDirect2D::TargetPixelSize() const {
  CRect client;
  if (m_pWnd && m_pWnd->m_hWnd) m_pWnd->GetClientRect(&client);
  FLOAT dpiX = 96.0f, dpiY = 96.0f;
  if (m_pFactory) m_pFactory->GetDesktopDpi(&dpiX, &dpiY);
  // A window not yet placed has no area; the target has a pixel at least.
  const auto side = [](int length, FLOAT dpi) { return UINT32(std::max(1.0, std::ceil(length * dpi / 96.0))); };
  // Drawing coordinates are in units of 1/96 inch, so the pixel size grows with the DPI: a client
  // 801 wide at 144 DPI gives 801 x 1.5 = 1201.5, rounded up to 1202. An empty client gives 1 x 1.
  return D2D1::SizeU(side(client.Width(), dpiX), side(client.Height(), dpiY));
}

HRESULT CRKSlideShowWndHandlerDirect2D::CreateDeviceResources() {
  // Safe to call before every transition: an existing target is kept, and one is made only after
  // DiscardDeviceResources or at the start.
  if (m_pRenderTarget) return S_OK;
  if (!m_pFactory || !m_pWnd || !m_pWnd->m_hWnd) return E_POINTER;
  return m_pFactory->CreateHwndRenderTarget(
      D2D1::RenderTargetProperties(),
      D2D1::HwndRenderTargetProperties(m_pWnd->m_hWnd, TargetPixelSize(), D2D1_PRESENT_OPTIONS_NONE),
      &m_pRenderTarget);
}

void CRKSlideShowWndHandlerDirect2D::DiscardDeviceResources() {
  // The bitmaps were made by the render target and cannot be used with another, so all three go
  // together. The factories stay, which is what lets CreateDeviceResources build a new target
  // without Initialise.
  m_pCurrentBitmap = nullptr;
  m_pNextBitmap = nullptr;
  m_pRenderTarget = nullptr;
}

void CRKSlideShowWndHandlerDirect2D::OnSize() {
  // The back buffer is refilled first and whatever happens to the target, since the cut and the
  // transitions' first picture rely on it.
  CRKSlideShowWndHandlerDefault::OnSize();
  if (!m_pRenderTarget) return;
  const HRESULT hr = m_pRenderTarget->Resize(TargetPixelSize());
  if (SUCCEEDED(hr)) return;
  LogFailure(hr, __LINE__);
  // A target of the wrong size is not kept. The next transition finds it null and makes one for
  // the new client size.
  DiscardDeviceResources();
  m_pWnd->InvalidateRect(nullptr, FALSE);
}

bool CRKSlideShowWndHandlerDirect2D::ImageToBitmap(VXPIP& picture, ID2D1BitmapPtr& target) {
  // Cleared first, so that a failure on the way leaves null and not the bitmap of an earlier
  // transition.
  target = nullptr;
  try {
    // Works on the caller's picture itself, which is the back buffer. With alpha 255 everywhere
    // the premultiplied colours equal the plain ones and the slide is opaque.
    picture.SetPreMultiplyAlpha(true);
    picture.FillAlphaMask(255);
    CBitmap bitmap;
    // GetBitmap answers only a bool, so its failure is turned into E_FAIL to go through the same
    // catch as the others.
    if (!picture.GetBitmap(bitmap, nullptr, 0)) HandlerDirect2DCheck(E_FAIL);
    IWICBitmapPtr copy;
    HandlerDirect2DCheck(
        m_pImagingFactory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapUsePremultipliedAlpha, &copy));
    IWICFormatConverterPtr converter;
    HandlerDirect2DCheck(m_pImagingFactory->CreateFormatConverter(&converter));
    // The render target takes premultiplied BGRA, so whatever layout the imaging bitmap has is
    // converted before the upload.
    HandlerDirect2DCheck(converter->Initialize(copy, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                               0.0, WICBitmapPaletteTypeMedianCut));
    HandlerDirect2DCheck(m_pRenderTarget->CreateBitmapFromWicBitmap(converter, &target));
    return true;
  } catch (const _com_error& e) {
    LogFailure(e.Error(), __LINE__);
  }
  return false;
}

bool CRKSlideShowWndHandlerDirect2D::PrepareTransition(int index) {
  const HRESULT hr = CreateDeviceResources();
  if (FAILED(hr)) {
    LogFailure(hr, __LINE__);
    return false;
  }
  if (!m_pBack->HasImage()) FillBackground();
  // The order matters: the old slide is turned into a bitmap before CopySlide overwrites the same
  // back buffer. If the first conversion fails, the slide is not copied at all.
  if (!ImageToBitmap(*m_pBack, m_pCurrentBitmap) || !m_pWnd->CopySlide(*m_pBack, index)) return false;
  return ImageToBitmap(*m_pBack, m_pNextBitmap);
}

void CRKSlideShowWndHandlerDirect2D::ShowSlide(int index, bool immediate) {
  const CRKSlideShow::SOptions& options = m_pWnd->Settings().m_options;
  const DWORD duration = options.m_dwTransitionTime;
  // These cases need no render target. The base class runs EndShowSlide itself when it is not
  // immediate, so returning here keeps that from happening twice.
  if (immediate || duration == 0 || options.m_nTransition == CRKSlideShow::eTransitionCut) {
    CRKSlideShowWndHandlerDefault::ShowSlide(index, immediate);
    return;
  }
  if (PrepareTransition(index)) Animate(options.m_nTransition, duration);
  // Reached whether the animation ran, broke off or was skipped, so the slide change takes effect
  // in each case.
  EndShowSlide(index);
}

bool CRKSlideShowWndHandlerDirect2D::RunFrames(int kind, int phase, double span,
                                                const std::function<void(double)>& draw) {
  // Each call has its own clock, so the second phase of a fade gets its full span however long the
  // first one took. The span must be above 0, which ShowSlide ensures by sending time 0 elsewhere.
  const ULONGLONG start = ::GetTickCount64();
  for (;;) {
    // A late frame passes the end: what it draws is held at the end.
    const double eased = std::min(Ease(double(::GetTickCount64() - start) / span), 1.0);
    m_pRenderTarget->BeginDraw();
    // The transform stays on the target between frames, and drawAt leaves its last translation
    // there. The cross-fade sets none of its own and would be drawn displaced without this reset.
    m_pRenderTarget->SetTransform(D2D1::IdentityMatrix());
    draw(eased);
    const HRESULT hr = m_pRenderTarget->EndDraw();
    // Told before the result is examined, so a frame that lost the target or failed is reported
    // too.
    if (const auto& observer = HandlerDirect2DFrameObserver()) observer(SFrame{kind, phase, eased, hr});
    if (hr == D2DERR_RECREATE_TARGET) {
      // From here the member pointers are null, and raw copies of them held by Animate must not be
      // used again.
      DiscardDeviceResources();
      return false;
    }
    if (FAILED(hr)) {
      LogFailure(hr, __LINE__);
      return false;
    }
    ::Sleep(kHandlerDirect2DFrameSleep);
    // Tested after drawing, so a run that succeeds has shown the end state once, even if the first
    // frame already came late.
    if (eased >= 1.0) return true;
  }
}

void CRKSlideShowWndHandlerDirect2D::Animate(int kind, DWORD duration) {
  // Plain pointers without a reference of their own: they hold only as long as the members do,
  // that is until RunFrames returns false for a lost target.
  ID2D1HwndRenderTarget* target = m_pRenderTarget;
  ID2D1Bitmap* current = m_pCurrentBitmap;
  ID2D1Bitmap* next = m_pNextBitmap;
  const D2D1_SIZE_F size = current->GetSize();
  const auto drawAt = [target](ID2D1Bitmap* bitmap, FLOAT x, FLOAT y, FLOAT opacity) {
    target->SetTransform(D2D1::TranslationMatrix(x, y));
    target->DrawBitmap(bitmap, nullptr, opacity, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
  };
  const COLORREF background = m_pWnd->Settings().m_options.m_crBackground;
  const FLOAT w = size.width, h = size.height;
  switch (kind) {
    case CRKSlideShow::eTransitionCrossFade: {
      const D2D1_SIZE_F area = target->GetSize();
      // Centred on the target: a slide 800 wide on a target 1000 wide spans 100 to 900. Both
      // slides use the rectangle taken from the current one's size.
      const D2D1_RECT_F to = D2D1::RectF((area.width - w) / 2, (area.height - h) / 2, (area.width + w) / 2,
                                         (area.height + h) / 2);
      // The current slide whole, the next over it by p: the next at p and
      // the current at 1 - p over it would mix in what the target held.
      RunFrames(kind, 0, duration, [&](double p) {
        target->DrawBitmap(current, &to, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
        target->DrawBitmap(next, &to, FLOAT(p), D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
      });
      break;
    }
    case CRKSlideShow::eTransitionFade:
      // Half the time to fade out, half to fade in. When the first half fails the second must not
      // run, as the target and bitmaps it would draw with may be gone.
      if (!RunFrames(kind, 1, duration * 0.5, [&](double p) {
            target->Clear(HandlerDirect2DColour(background));
            drawAt(current, 0, 0, FLOAT(1 - p));
          }))
        break;
      RunFrames(kind, 2, duration * 0.5, [&](double p) {
        target->Clear(HandlerDirect2DColour(background));
        drawAt(next, 0, 0, FLOAT(p));
      });
      break;
    case CRKSlideShow::eTransitionSlideFromLeft:
    case CRKSlideShow::eTransitionSlideFromRight:
    case CRKSlideShow::eTransitionSlideFromTop:
    case CRKSlideShow::eTransitionSlideFromBottom:
      RunFrames(kind, 0, duration, [&](double p) {
        // The offset runs from 0 to the full side. From the left with w = 800 and p = 0.25, the
        // next slide is at 200 - 800 = -600, showing its right-hand 200 units over the resting
        // current slide.
        const FLOAT ow = FLOAT(p) * w, oh = FLOAT(p) * h;
        drawAt(current, 0, 0, 1);
        if (kind == CRKSlideShow::eTransitionSlideFromLeft) drawAt(next, ow - w, 0, 1);
        if (kind == CRKSlideShow::eTransitionSlideFromRight) drawAt(next, w - ow, 0, 1);
        if (kind == CRKSlideShow::eTransitionSlideFromTop) drawAt(next, 0, oh - h, 1);
        if (kind == CRKSlideShow::eTransitionSlideFromBottom) drawAt(next, 0, h - oh, 1);
      });
      break;
    case CRKSlideShow::eTransitionPushRight:
    case CRKSlideShow::eTransitionPushLeft:
    case CRKSlideShow::eTransitionPushDown:
    case CRKSlideShow::eTransitionPushUp:
      RunFrames(kind, 0, duration, [&](double p) {
        // Both slides move by the same amount and stay edge to edge. Pushing left with w = 800 and
        // p = 0.25 puts the next slide at 600 and the current one at -200.
        const FLOAT uw = FLOAT(p) * w, uh = FLOAT(p) * h;
        if (kind == CRKSlideShow::eTransitionPushRight) drawAt(next, uw - w, 0, 1), drawAt(current, uw, 0, 1);
        if (kind == CRKSlideShow::eTransitionPushLeft) drawAt(next, w - uw, 0, 1), drawAt(current, -uw, 0, 1);
        if (kind == CRKSlideShow::eTransitionPushDown) drawAt(next, 0, uh - h, 1), drawAt(current, 0, uh, 1);
        if (kind == CRKSlideShow::eTransitionPushUp) drawAt(next, 0, h - uh, 1), drawAt(current, 0, -uh, 1);
      });
      break;
    default:
      // Any other kind cuts: the next slide is in the back buffer already.
      break;
  }
  // The bitmaps are made again for the next transition.
  m_pCurrentBitmap = nullptr;
  m_pNextBitmap = nullptr;
}
