// CRKSlideShowWndHandlerDefault: the slides and their transitions drawn
// through GDI and the image layer.
#include "src/app/viewer/RKSlideShowWndHandlerDefault.h"

#include <algorithm>
#include <cmath>

#include "imaging/VXPIP.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "ui/AfxWin.h"
#include "win32/Sync.h"

namespace {

// The missing-slide picture of the resource manager.
constexpr LONG kHandlerDefaultMissingBitmap = 12;
constexpr DWORD kHandlerDefaultFrameSleep = 10;
// A cut has nothing to draw while it waits, so it polls coarsely: a transition time of 250 ms ends
// after the third sleep, at about 300 ms.
constexpr DWORD kHandlerDefaultCutStep = 100;

std::function<void(const CRKSlideShowWndHandlerDefault::SFrame&)>& HandlerDefaultFrameObserver() {
  // One slot shared by all handlers. A second FramesForTesting replaces the first one's observer,
  // and the first of the two to be destroyed empties the slot for both.
  static std::function<void(const CRKSlideShowWndHandlerDefault::SFrame&)> observer;
  return observer;
}

CSize HandlerDefaultClientSize(CRKSlideShowWnd* wnd) {
  CRect client;
  if (wnd && wnd->m_hWnd) wnd->GetClientRect(&client);
  return client.Size();
}

}  // namespace

CRKSlideShowWndHandlerDefault::FramesForTesting::FramesForTesting(std::function<void(const SFrame&)> observer) {
  HandlerDefaultFrameObserver() = std::move(observer);
}

CRKSlideShowWndHandlerDefault::FramesForTesting::~FramesForTesting() { HandlerDefaultFrameObserver() = nullptr; }

CRKSlideShowWndHandlerDefault::CRKSlideShowWndHandlerDefault(CRKSlideShowWnd* pWnd)
    : CRKSlideShowWndHandler(pWnd), m_pBack(std::make_unique<VXPIP>()), m_pScratch(std::make_unique<VXPIP>()) {}

CRKSlideShowWndHandlerDefault::~CRKSlideShowWndHandlerDefault() = default;

// Flat at both ends: Ease(0) is 0, Ease(0.25) about 0.10, Ease(0.5) is 0.5 and Ease(1) is 1.
// Beyond 1 it keeps growing, so callers clamp the result.
double CRKSlideShowWndHandlerDefault::Ease(double x) { return x * x * x * (x * (x * 6 - 15) + 10); }

void CRKSlideShowWndHandlerDefault::FillBackground() {
  const CSize size = HandlerDefaultClientSize(m_pWnd);
  const COLORREF background = m_pWnd->Settings().m_options.m_crBackground;
  // A buffer that already fits is only refilled. With an empty client area neither branch runs and
  // the buffer stays as it was, possibly without an image.
  if (m_pBack->HasImage() && m_pBack->Width() == size.cx && m_pBack->Height() == size.cy)
    m_pBack->Fill(background);
  else if (size.cx > 0 && size.cy > 0)
    m_pBack->Create(size.cx, size.cy, 24, background);
}

void CRKSlideShowWndHandlerDefault::OnSize() { FillBackground(); }

void CRKSlideShowWndHandlerDefault::Start() {
  CRKSlideShowWndHandler::Start();
  FillBackground();
}

void CRKSlideShowWndHandlerDefault::Paint(CDC& dc) {
  // Draws the window's current slide and not the back buffer, so the current index has to be set
  // before a paint is asked for.
  const VXPIP* slide = m_pWnd->GetSlide(m_pWnd->GetCurrentIndex());
  if (slide && slide->HasImage() && slide->Width() > 0) {
    slide->BitBlt(&dc, 0, 0, slide->Width(), slide->Height(), 0, 0);
    return;
  }
  if (m_pWnd->GetState() == CRKSlideShowWnd::eStateNotStarted) return;
  VXPIP* missing = nullptr;
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources || !resources->GetBitmap(kHandlerDefaultMissingBitmap, missing) || !missing) return;
  const CSize client = HandlerDefaultClientSize(m_pWnd);
  // A picture larger than the client gets a negative origin and is cropped equally on both sides:
  // 1000 wide in a client of 800 starts at -100.
  missing->AlphaBlend(&dc, (client.cx - missing->Width()) / 2, (client.cy - missing->Height()) / 2, 255, true);
}

void CRKSlideShowWndHandlerDefault::ShowFrame(const VXPIP& picture, const SFrame& frame) {
  {
    CClientDC dc(m_pWnd);
    picture.BitBlt(&dc, 0, 0, picture.Width(), picture.Height(), 0, 0);
  }
  if (const auto& observer = HandlerDefaultFrameObserver()) observer(frame);
  ::Sleep(kHandlerDefaultFrameSleep);
}

void CRKSlideShowWndHandlerDefault::ShowSlide(int index, bool immediate) {
  if (immediate) {
    // Called only for its wait, the result is dropped. The paint below draws the current index, so
    // the caller makes this index current beforehand.
    m_pWnd->GetSlide(index);
    CClientDC dc(m_pWnd);
    m_pWnd->Paint(dc);
    return;
  }
  const CRKSlideShow::SOptions& options = m_pWnd->Settings().m_options;
  const DWORD duration = options.m_dwTransitionTime;
  if (duration == 0)
    m_pWnd->CopySlide(*m_pBack, index);
  else if (options.m_nTransition == CRKSlideShow::eTransitionCut)
    Cut(index, duration);
  else if (options.m_nTransition == CRKSlideShow::eTransitionFade)
    Fade(index, duration);
  else
    CrossFade(index, duration, options.m_nTransition);
  EndShowSlide(index);
}

void CRKSlideShowWndHandlerDefault::EndShowSlide(int index) {
  // The index comes first because the title and the paint below depend on which slide is current.
  m_pWnd->SetCurrentIndex(index);
  m_pWnd->WakeLoader();
  m_pWnd->UpdateTitle();
  {
    CClientDC dc(m_pWnd);
    m_pWnd->Paint(dc);
  }
  m_pWnd->Invalidate(FALSE);
}

void CRKSlideShowWndHandlerDefault::Cut(int index, DWORD duration) {
  m_pWnd->CopySlide(*m_pBack, index);
  const ULONGLONG copied = ::GetTickCount64();
  while (::GetTickCount64() - copied < duration) ::Sleep(kHandlerDefaultCutStep);
}

void CRKSlideShowWndHandlerDefault::CrossFade(int index, DWORD duration, int kind) {
  if (!m_pBack->HasImage()) FillBackground();
  VXPIP old;
  // The old slide must be saved before CopySlide overwrites the back buffer. The copy is tested
  // after CopySlide, so the new slide arrives even when there is nothing to fade from.
  const bool kept = old.Copy(*m_pBack);
  if (!m_pWnd->CopySlide(*m_pBack, index) || !kept) return;
  // The clock starts after CopySlide, so time spent waiting for the loader does not shorten the
  // transition.
  const ULONGLONG start = ::GetTickCount64();
  // A frame that comes late passes the end: the last one drawn is always
  // the whole new slide.
  for (int last = -1; last < 255;) {
    // With a duration of 1000 ms, alpha is 26 at 250 ms and 127 at 500 ms. An unchanged alpha
    // would repeat the same frame, so the loop sleeps briefly and looks again.
    const int alpha = std::min(int(Ease(double(::GetTickCount64() - start) / duration) * 255), 255);
    if (alpha == last) {
      ::Sleep(1);
      continue;
    }
    last = alpha;
    // Each frame starts from the untouched old slide; blending onto the previous frame would add
    // up the new slide's share.
    m_pScratch->Copy(old);
    if (const HDC hdc = m_pScratch->GetPIPDC()) {
      CDC dc;
      dc.Attach(hdc);
      m_pBack->AlphaBlend(&dc, 0, 0, BYTE(std::max(alpha, 0)), false);
      dc.Detach();
      m_pScratch->ReleasePIPDC(hdc);
    }
    ShowFrame(*m_pScratch, SFrame{kind, 0, alpha, m_pScratch.get()});
  }
}

void CRKSlideShowWndHandlerDefault::FadePhase(const VXPIP& source, DWORD duration, bool in) {
  const ULONGLONG start = ::GetTickCount64();
  for (int last = -1; last < 100;) {
    // Each phase takes half the transition time: of 1000 ms, h reaches 50 after 250 ms and 100
    // after 500 ms.
    const int h = std::min(int(std::fabs(Ease(double(::GetTickCount64() - start) / (duration * 0.5)) * 100)), 100);
    if (h == last) {
      ::Sleep(1);
      continue;
    }
    last = h;
    const int darker = in ? 100 - h : h;
    m_pScratch->Copy(source);
    m_pScratch->AdjustBrightness(short(-darker));
    ShowFrame(*m_pScratch, SFrame{CRKSlideShow::eTransitionFade, in ? 2 : 1, darker, m_pScratch.get()});
  }
}

void CRKSlideShowWndHandlerDefault::Fade(int index, DWORD duration) {
  if (!m_pBack->HasImage()) FillBackground();
  FadePhase(*m_pBack, duration, false);
  // Copied between the phases, while the screen is dark. On failure the fade-in is dropped and
  // ShowSlide still goes on to EndShowSlide.
  if (!m_pWnd->CopySlide(*m_pBack, index)) return;
  FadePhase(*m_pBack, duration, true);
}
