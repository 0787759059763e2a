// CRKPlayerWndMCI and its render window: opening, playing and stopping the
// media, the cover thumbnail, the per-container settings and the end of
// playback (see RKPlayerWndMCI.h; the control form is in
// RKPlayerWndMCIFormView.cpp).
#include "src/app/viewer/RKPlayerWndMCI.h"

#include <algorithm>

#include "engine/caches/ThumbCache.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXMCI.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/viewer/RKPlayerWndContainer.h"
#include "ui/WinUser.h"

namespace {

// Plays one media file at a time through a VXMCI that draws into m_render, with a control form
// below it. OnCreate builds the render window, the media object and the form in that order, and
// OnDestroy saves the settings and takes them down. Load prepares the windows and the cover but
// opens the file only under auto-play; otherwise the first Play does so through Open. The form
// reads m_bOpenedOnce, m_bError and the media's state to set its buttons, so the player calls
// UpdateControls after changing them.
CThumbCache* PlayerMCIThumbCache() {
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine ? engine->ThumbCache() : nullptr;
}

}  // namespace

// ---- the render window

BEGIN_MESSAGE_MAP(CRKPlayerWndMCI::CRenderWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CRKPlayerWndMCI::CRenderWnd::CRenderWnd(CRKPlayerWndMCI* pPlayer)
    : m_pPlayer(pPlayer), m_pThumb(std::make_unique<VXPIP>()) {}

CRKPlayerWndMCI::CRenderWnd::~CRenderWnd() = default;

// Replaces the object, so a reference taken earlier from GetThumbnail is no longer valid. The new
// one holds no picture, and OnPaint then leaves the window black.
void CRKPlayerWndMCI::CRenderWnd::ClearThumbnail() { m_pThumb = std::make_unique<VXPIP>(); }

BOOL CRKPlayerWndMCI::CRenderWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKPlayerWndMCI::CRenderWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, RGB(0, 0, 0));
  // A video covers the cover: the frames come on their own.
  const VXMCI* media = m_pPlayer->GetMCI();
  // Open media with a width counts as video. Audio reports no width, so its cover is still drawn.
  const bool video = media && media->IsOpen() && media->OriginalSize().cx > 0;
  if (m_pThumb->Width() <= 0 || video) return;
  // Centres the cover, e.g. a 200 pixel wide one in a 640 pixel window at x = 220. A cover larger
  // than the window starts at 0 and is cut to the window's size below.
  const int x = std::max(0, (client.Width() - m_pThumb->Width()) / 2);
  const int y = std::max(0, (client.Height() - m_pThumb->Height()) / 2);
  m_pThumb->AlphaBlend(&dc, x, y, std::min(m_pThumb->Width(), client.Width()),
                       std::min(m_pThumb->Height(), client.Height()), 0, 0, 255, true);
}

// ---- the player

BEGIN_MESSAGE_MAP(CRKPlayerWndMCI, CRKPlayerWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_REGISTERED_MESSAGE(VXMCI::REGMSG, OnMCINotify)
END_MESSAGE_MAP()

CRKPlayerWndMCI::CRKPlayerWndMCI(CRKPlayerWndContainer* pContainer) : CRKPlayerWnd(pContainer), m_render(this) {}

// The window has to go while this is still a CRKPlayerWndMCI: in a base destructor the messages
// would no longer reach this class's OnDestroy, and the settings would not be written.
CRKPlayerWndMCI::~CRKPlayerWndMCI() {
  if (m_hWnd) DestroyWindow();
}

CString CRKPlayerWndMCI::SettingKey(const char16_t* pszPattern) const {
  CString key;
  // A container named "preview" gives "dlg.mciwnd.preview.auto" for kAutoKey, so containers with
  // different names keep separate settings.
  key.Format(pszPattern, m_pContainer ? m_pContainer->GetName().GetString() : u"");
  return key;
}

DWORD CRKPlayerWndMCI::HeldVolume(int nStored) {
  // Clamped as a signed number before the conversion: -5 becomes 0, where a direct cast would make
  // it a huge DWORD. 1500 becomes 1000 and 640 stays.
  return DWORD(std::clamp(nStored, 0, int(kMaxVolume)));
}

int CRKPlayerWndMCI::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKPlayerWnd::OnCreate(lpCreateStruct) == -1) return -1;
  // Comes before the media object, which is handed this window to draw into. A return of -1 makes
  // the creation fail, and the container then drops the player.
  if (!m_render.CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 0, 0), this, kRenderID)) return -1;
  m_pMCI = std::make_unique<VXMCI>(COrvidaApp::CurrentLog(), this, &m_render);
  m_pForm = std::make_unique<CRKPlayerWndMCIFormView>(this);
  if (!m_pForm->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kFormID)) {
    m_pForm.reset();
    return -1;
  }
  VXSettingsStore* settings = VXSettingsStore::Instance();
  m_bAutoPlay = settings && settings->GetBoolU(SettingKey(kAutoKey), false);
  // A damaged value must not reach the device as it stands.
  const int stored = settings ? settings->GetInt32U(SettingKey(kVolumeKey), int(kMaxVolume)) : int(kMaxVolume);
  // Set before OnInitialUpdate, which places the volume trackbar from the media's volume.
  m_pMCI->SetVolume(HeldVolume(stored));
  // Called by hand, as this form is created directly and not by a frame window that would send its
  // first update.
  m_pForm->OnInitialUpdate();
  Layout();
  return 0;
}

void CRKPlayerWndMCI::OnDestroy() {
  if (m_pMCI) {
    // The volume is read from the media object, so saving has to precede its reset.
    if (VXSettingsStore* settings = VXSettingsStore::Instance()) {
      settings->SetBoolU(SettingKey(kAutoKey), m_bAutoPlay);
      settings->SetInt32U(SettingKey(kVolumeKey), int(m_pMCI->Volume()));
    }
    Stop();
    m_pMCI->Close();
  }
  // The form goes before the media object it queries, and that one before the render window it
  // draws into.
  if (m_pForm && m_pForm->m_hWnd) m_pForm->DestroyWindow();
  m_pForm.reset();
  m_pMCI.reset();
  if (m_render.m_hWnd) m_render.DestroyWindow();
  CRKPlayerWnd::OnDestroy();
}

void CRKPlayerWndMCI::OnSize(UINT nType, int cx, int cy) {
  CRKPlayerWnd::OnSize(nType, cx, cy);
  Layout();
}

void CRKPlayerWndMCI::Layout() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  int formTop = client.bottom;
  if (m_pForm && m_pForm->m_hWnd) {
    const CSize size = m_pForm->GetTotalSize();
    // In an 800 by 600 client a form of 500 by 60 goes to left 150, top 540, and the render window
    // gets 800 by 540. A form wider than the client starts at 0.
    const int left = std::max(0, int(client.left + (client.Width() - size.cx) / 2));
    formTop = client.bottom - size.cy;
    m_pForm->MoveWindow(left, formTop, size.cx, size.cy);
  }
  // A client lower than the form makes formTop negative; the height is then held at 0.
  if (m_render.m_hWnd) m_render.MoveWindow(client.left, client.top, client.Width(), std::max(0, int(formTop - client.top)));
  // Moving the render window does not move the picture by itself; the media is given its new area
  // here.
  SetVideoRect();
}

void CRKPlayerWndMCI::SetVideoRect() {
  if (!m_pMCI || !m_pMCI->IsOpen() || !m_render.m_hWnd) return;
  CRect area;
  m_render.GetClientRect(&area);
  m_pMCI->SetRect(area);
}

void CRKPlayerWndMCI::FetchThumbnail() {
  CThumbCache* thumbs = PlayerMCIThumbCache();
  // Id 0 stands for no file, so there is no cover to look up.
  if (!thumbs || !m_nFileId || !m_render.m_hWnd) return;
  CRect area;
  m_render.GetClientRect(&area);
  // The cover is requested at the render window's size, so Layout must have run before; an empty
  // area asks for nothing.
  if (area.IsRectEmpty()) return;
  if (thumbs->Get(m_nFileId, area.Size(), m_render.GetThumbnail(), 0, nullptr)) m_render.ShowWindow(SW_SHOW);
}

bool CRKPlayerWndMCI::Load(const CString& strPath, UINT nFileId) {
  Unload();
  CRKPlayerWnd::Load(strPath, nFileId);
  // m_bError is cleared here and not in Unload, so each load gets one new try at opening.
  m_bOpenedOnce = m_bError = false;
  if (m_pForm && m_pForm->m_hWnd) {
    m_pForm->EnableWindow(TRUE);
    m_pForm->ShowWindow(SW_SHOW);
  }
  m_render.ClearThumbnail();
  Layout();
  FetchThumbnail();
  // Without auto-play the answer is true although the file has not been opened yet; a file that
  // cannot be opened shows up at the first Play.
  bool result = true;
  if (m_bAutoPlay) {
    // Paints the controls now, since opening the media may hold up the message loop.
    if (m_pForm && m_pForm->m_hWnd) m_pForm->UpdateWindow();
    result = Open();
    if (result) Play();
  }
  if (m_pForm && m_pForm->m_hWnd) m_pForm->UpdateControls();
  if (m_render.m_hWnd) m_render.Invalidate();
  Invalidate();
  return result;
}

bool CRKPlayerWndMCI::Open() {
  // Later calls in the same load repeat the first answer without touching the device.
  if (m_bOpenedOnce) return !m_bError;
  if (!m_pMCI) return false;
  if (m_pMCI->IsOpen()) m_pMCI->Close();
  m_bOpenedOnce = true;
  m_bError = !m_pMCI->Open(m_strPath);
  if (!m_bError) {
    SetVideoRect();
    m_render.ShowWindow(SW_SHOW);
    m_render.EnableWindow(TRUE);
  } else {
    // Hiding the render window uncovers the player's own surface, where OnPaint writes the error
    // text.
    m_render.ShowWindow(SW_HIDE);
    m_render.EnableWindow(FALSE);
  }
  Invalidate();
  return !m_bError;
}

bool CRKPlayerWndMCI::Play() {
  if (!m_bOpenedOnce) Open();
  bool played = false;
  if (m_pMCI && m_pMCI->IsOpen()) {
    if (m_pMCI->IsPlaying()) {
      // Media that is paused still counts as playing, so Play resumes it there. If it is already
      // running, nothing happens and the answer is false.
      played = m_pMCI->IsPaused() && m_pMCI->Resume();
    } else if (m_pMCI->Play()) {
      played = true;
      // Called for a fresh start only: it resets the trackbar to 0, which would lose the place on
      // a resume.
      if (m_pForm) m_pForm->OnPlayStarted();
    }
  }
  if (m_pForm && m_pForm->m_hWnd) m_pForm->UpdateControls();
  Invalidate();
  return played;
}

bool CRKPlayerWndMCI::Stop() {
  if (!m_pMCI || !m_pMCI->IsOpen() || !m_pMCI->IsPlaying()) return false;
  m_pMCI->Stop();
  if (m_pForm && m_pForm->m_hWnd) {
    // Comes before UpdatePosition because it also ends a drag, and UpdatePosition does nothing
    // while one is under way.
    m_pForm->KillPlayTimers();
    m_pForm->UpdatePosition();
    m_pForm->UpdateControls();
    m_pForm->Invalidate();
  }
  return true;
}

bool CRKPlayerWndMCI::Unload() {
  // Lets the next Open try again, and comes before Stop so that the form's update already sees an
  // untried file.
  m_bOpenedOnce = false;
  Stop();
  if (m_pMCI && m_pMCI->IsOpen()) m_pMCI->Close();
  if (m_render.m_hWnd) {
    m_render.ShowWindow(SW_HIDE);
    m_render.EnableWindow(FALSE);
  }
  if (m_pForm && m_pForm->m_hWnd) {
    m_pForm->EnableWindow(FALSE);
    m_pForm->ShowWindow(SW_HIDE);
  }
  return CRKPlayerWnd::Unload();
}

// The end of the media: back to its start, ready to play again.
LRESULT CRKPlayerWndMCI::OnMCINotify(WPARAM wParam, LPARAM) {
  if (wParam != 0 || !m_pMCI) return 0;
  // Rewound before the form is refreshed, so that the trackbar and the time are read from the
  // start position.
  m_pMCI->SeekToBegin();
  if (m_pForm && m_pForm->m_hWnd) {
    m_pForm->KillPlayTimers();
    m_pForm->UpdatePosition();
    m_pForm->UpdateControls();
    m_pForm->Invalidate();
  }
  return 0;
}

BOOL CRKPlayerWndMCI::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKPlayerWndMCI::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const COLORREF background = m_pContainer ? m_pContainer->GetBackgroundColor() : CRKPlayerWndContainer::kBackground;
  dc.FillSolidRect(&client, background);
  // The text comes from the form's resources, hence the test for the form as well as for the
  // error.
  if (!m_bError || !m_pForm) return;
  CString text;
  m_pForm->GetResData().GetTextData(u"err_generic", text);
  const COLORREF color = m_pContainer ? m_pContainer->GetTextColor() : CRKPlayerWndContainer::kText;
  CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, client, text.GetString(), color,
                                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

HBRUSH CRKPlayerWndMCI::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  if (!m_pContainer) return CRKPlayerWnd::OnCtlColor(pDC, pWnd, nCtlColor);
  pDC->SetBkColor(m_pContainer->GetBackgroundColor());
  pDC->SetTextColor(m_pContainer->GetTextColor());
  // The brush stays the container's property; the container owns this player and so outlives its
  // use.
  return m_pContainer->GetBackgroundBrush();
}
