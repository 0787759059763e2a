// CRKPlayerWndMCIFormView: the media player's control form and its glyph
// buttons (see RKPlayerWndMCI.h).
#include <algorithm>

#include "gui/RKPaintManager.h"
#include "plugincore/VXMCI.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKPlayerWndContainer.h"
#include "src/app/viewer/RKPlayerWndMCI.h"
#include "gdi/WinGdi.h"
#include "ui/AfxDialog.h"
#include "ui/CommonCtrls.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

// ---- the glyph buttons

BEGIN_MESSAGE_MAP(CRKPlayerWndMCIFormView::CBtn, CButton)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

const char16_t* CRKPlayerWndMCIFormView::CBtn::Glyph(int nKind) {
  static const char16_t* const glyphs[] = {u"4", u"<", u";", u"\u00B2"};
  // Kinds outside 0 to 3 give an empty string, so the button shows no glyph and the table is not
  // read past its end.
  return nKind >= 0 && nKind < 4 ? glyphs[nKind] : u"";
}

// The toolkit draws the button; the glyph goes over it at post-paint.
void CRKPlayerWndMCIFormView::CBtn::OnCustomDraw(tagNMHDR* pNMHDR, LRESULT* pResult) {
  // The cast holds because NMCUSTOMDRAW begins with its NMHDR.
  auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(pNMHDR);
  *pResult = CDRF_DODEFAULT;
  // The post-paint notice is sent only if it is asked for at this stage; without this answer the
  // glyph would not be drawn.
  if (draw->dwDrawStage == CDDS_PREPAINT) {
    *pResult = CDRF_NOTIFYPOSTPAINT;
    return;
  }
  if (draw->dwDrawStage != CDDS_POSTPAINT) return;
  CDC dc;
  dc.Attach(draw->hdc);
  CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontSymbols, CRect(draw->rc), Glyph(m_nKind),
                                        ::GetSysColor(COLOR_BTNTEXT), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The device context belongs to the control. Left attached, it would be deleted by the CDC
  // destructor.
  dc.Detach();
}

// ---- the form

BEGIN_MESSAGE_MAP(CRKPlayerWndMCIFormView, VXRMFormView)
ON_BN_CLICKED(CRKPlayerWndMCIFormView::eIdPlay, OnPlay)
ON_BN_CLICKED(CRKPlayerWndMCIFormView::eIdStop, OnStop)
ON_BN_CLICKED(CRKPlayerWndMCIFormView::eIdPause, OnPause)
ON_BN_CLICKED(CRKPlayerWndMCIFormView::eIdAuto, OnAuto)
ON_WM_HSCROLL()
ON_WM_TIMER()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CRKPlayerWndMCIFormView::CRKPlayerWndMCIFormView(CRKPlayerWndMCI* pPlayer)
    : VXRMFormView(kTemplateID, CRKResManager::Instance(), kDialogID), m_pPlayer(pPlayer) {}

CRKPlayerWndMCIFormView::~CRKPlayerWndMCIFormView() = default;

void CRKPlayerWndMCIFormView::DoDataExchange(CDataExchange* pDX) {
  // DDX_Control ties each member to its window by id. Until then the members have no m_hWnd, which
  // is why UpdateControls tests it for each control.
  VXRMFormView::DoDataExchange(pDX);
  DDX_Control(pDX, eIdPlay, m_play);
  DDX_Control(pDX, eIdStop, m_stop);
  DDX_Control(pDX, eIdPause, m_pause);
  DDX_Control(pDX, eIdAuto, m_auto);
  DDX_Control(pDX, eIdPosition, m_position);
  DDX_Control(pDX, eIdVolume, m_volume);
  DDX_Control(pDX, eIdTime, m_time);
}

void CRKPlayerWndMCIFormView::OnInitialUpdate() {
  VXRMFormView::OnInitialUpdate();
  m_play.SetKind(0);
  m_stop.SetKind(1);
  m_pause.SetKind(2);
  m_auto.SetKind(3);
  const VXMCI* media = m_pPlayer->GetMCI();
  // The range is set before the position: a trackbar holds its position to the range, and the
  // default one ends at 100, so a volume of 640 would be cut.
  m_volume.SetRange(0, int(CRKPlayerWndMCI::kMaxVolume));
  m_volume.SetPos(media ? int(media->Volume()) : int(CRKPlayerWndMCI::kMaxVolume));
  m_volume.SetTicFreq(100);
  AddControlHelp(eIdPosition, u"#l_pos");
  AddControlHelp(eIdVolume, u"#l_vol");
  UpdateControls();
}

CRKPlayerWndMCIFormView::CBtn& CRKPlayerWndMCIFormView::GetButton(UINT nID) {
  switch (nID) {
    case eIdStop: return m_stop;
    case eIdPause: return m_pause;
    case eIdAuto: return m_auto;
    // An id that is not one of the other three buttons gives the play button, so the answer is
    // always a valid reference.
    default: return m_play;
  }
}

void CRKPlayerWndMCIFormView::UpdateControls() {
  if (!m_hWnd) return;
  const VXMCI* media = m_pPlayer->GetMCI();
  const bool open = media && media->IsOpen();
  const bool playing = open && media->IsPlaying();
  const auto enable = [](CWnd& control, bool on) {
    if (control.m_hWnd) control.EnableWindow(on ? TRUE : FALSE);
  };
  // Play is open to a file not yet tried, and to an opened one that is not playing. After a failed
  // open it stays off, and paused media is continued with the pause button, as it still counts as
  // playing.
  enable(m_play, !m_pPlayer->HasError() && (!m_pPlayer->IsOpenTried() || (open && !playing)));
  enable(m_stop, playing);
  enable(m_pause, playing);
  // playing is true only with a media object, so the pointer needs no test of its own.
  if (m_pause.m_hWnd) m_pause.SetCheck(playing && media->IsPaused() ? BST_CHECKED : BST_UNCHECKED);
  enable(m_auto, true);
  if (m_auto.m_hWnd) m_auto.SetCheck(m_pPlayer->IsAutoPlay() ? BST_CHECKED : BST_UNCHECKED);
  enable(m_position, playing);
  enable(m_volume, true);
}

void CRKPlayerWndMCIFormView::KillPlayTimers() {
  if (!m_hWnd) return;
  for (UINT_PTR timer : {kTimerPosition, kTimerSeek, kTimerVolume}) ::KillTimer(m_hWnd, timer);
  // The seek timer is what normally ends a drag. With it killed, the flag must be cleared here or
  // the position display would stay frozen.
  m_bDragging = false;
}

void CRKPlayerWndMCIFormView::OnPlayStarted() {
  if (!m_hWnd) return;
  VXMCI* media = m_pPlayer->GetMCI();
  // A range of 0 marks the length as unknown and drops that of the file before; UpdatePosition
  // keeps asking while the maximum is 0.
  m_position.SetRange(0, 0);
  SpanLength();
  m_position.SetPos(0);
  if (media) m_volume.SetPos(int(media->Volume()));
  UpdatePosition();
  ::SetTimer(m_hWnd, kTimerPosition, kPositionEvery, nullptr);
}

// Some streams (MP3 without a header of its length) tell their length only
// once they play a while: until then the range is asked for again.
void CRKPlayerWndMCIFormView::SpanLength() {
  VXMCI* media = m_pPlayer->GetMCI();
  DWORD length = 0;
  if (!media || !media->GetLength(length) || length == 0) return;
  // The length is in milliseconds, the trackbar in seconds: 245000 gives a range of 0 to 245 with
  // a tick every 24 seconds. For 8000 the tick division yields 0, which is raised to 1.
  m_position.SetRange(0, int(length / 1000));
  m_position.SetTicFreq(std::max(1, int(length / 10000)));
}

void CRKPlayerWndMCIFormView::UpdatePosition() {
  VXMCI* media = m_pPlayer->GetMCI();
  // During a drag the thumb belongs to the user; setting it from the media would pull it out of
  // their hand.
  if (!m_hWnd || !media || !media->IsOpen() || m_bDragging) return;
  if (m_position.GetRangeMax() == 0) SpanLength();
  DWORD ms = 0;
  media->GetPosition(ms);
  const ULONG seconds = ms / 1000;
  m_position.SetPos(int(seconds));
  CString text;
  // 3725000 ms is 3725 seconds: hour 1, then 125 left over gives minute 2, and 3725 % 60 gives
  // second 5, shown as "01:02:05".
  text.Format(u"%02lu:%02lu:%02lu", ULONG(ms / 3600000), ULONG((seconds % 3600) / 60), ULONG(seconds % 60));
  m_time.SetWindowText(text);
}

void CRKPlayerWndMCIFormView::OnPlay() {
  // A fresh start has already set the position timer in OnPlayStarted. Setting the same id again
  // replaces that timer and does not add a second one.
  m_pPlayer->Play();
  ::SetTimer(m_hWnd, kTimerPosition, kPositionEvery, nullptr);
  UpdateControls();
}

void CRKPlayerWndMCIFormView::OnStop() {
  m_pPlayer->Stop();
  UpdateControls();
}

void CRKPlayerWndMCIFormView::OnPause() {
  if (VXMCI* media = m_pPlayer->GetMCI()) {
    // The media's state decides, not the button's check mark; UpdateControls then sets the mark to
    // match the outcome.
    if (media->IsPaused())
      media->Resume();
    else
      media->Pause();
  }
  UpdateControls();
}

void CRKPlayerWndMCIFormView::OnAuto() {
  // Changes the flag alone: the next Load acts on it, and the player saves it when its window is
  // destroyed.
  m_pPlayer->SetAutoPlay(m_auto.GetCheck() == BST_CHECKED);
}

// A move restarts its timer: only the last move of a burst acts.
void CRKPlayerWndMCIFormView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // Trackbars report their moves through WM_HSCROLL with their own window, so the handle tells
  // which of the two was moved.
  const HWND from = pScrollBar ? pScrollBar->GetSafeHwnd() : nullptr;
  if (from && from == m_position.m_hWnd) {
    // Holds off UpdatePosition until the seek is done; otherwise the one-second timer could put
    // the thumb back before the seek reads it.
    m_bDragging = true;
    ::SetTimer(m_hWnd, kTimerSeek, kAfterMove, nullptr);
  } else if (from && from == m_volume.m_hWnd) {
    ::SetTimer(m_hWnd, kTimerVolume, kAfterMove, nullptr);
  } else {
    VXRMFormView::OnHScroll(nSBCode, nPos, pScrollBar);
  }
}

void CRKPlayerWndMCIFormView::OnTimer(UINT_PTR nIDEvent) {
  VXMCI* media = m_pPlayer->GetMCI();
  switch (nIDEvent) {
    case kTimerPosition: UpdatePosition(); break;
    case kTimerSeek:
      ::KillTimer(m_hWnd, kTimerSeek);
      // Windows timers repeat, so this one is killed first to seek once. The trackbar's seconds
      // become milliseconds, 90 giving 90000.
      if (media) media->Seek(DWORD(m_position.GetPos()) * 1000);
      // Cleared before UpdatePosition, which returns at once while the flag is set.
      m_bDragging = false;
      UpdatePosition();
      break;
    case kTimerVolume:
      ::KillTimer(m_hWnd, kTimerVolume);
      // The trackbar's range is 0 to kMaxVolume, so its position goes to the media unconverted.
      if (media) media->SetVolume(DWORD(m_volume.GetPos()));
      break;
    default: VXRMFormView::OnTimer(nIDEvent);
  }
}

HBRUSH CRKPlayerWndMCIFormView::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  CRKPlayerWndContainer* container = m_pPlayer->GetContainer();
  if (!container) return VXRMFormView::OnCtlColor(pDC, pWnd, nCtlColor);
  pDC->SetBkColor(container->GetBackgroundColor());
  pDC->SetTextColor(container->GetTextColor());
  // Labels draw their text without a box of their own, over the brush returned below.
  if (nCtlColor == CTLCOLOR_STATIC) ::SetBkMode(pDC->GetSafeHdc(), TRANSPARENT);
  return container->GetBackgroundBrush();
}
