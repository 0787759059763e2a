// CRKDXWndPreview: construction, the cache window, loading with the
// annotations, the zoom commands, keys and mouse. The annotations and the
// navigation overlay are drawn in RKDXWndPreviewOverlay.cpp.
#include "src/app/viewer/RKDXWndPreview.h"

#include <algorithm>
#include <iterator>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/ViewPaneFileWndContainerPreviewDX.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Memory.h"

namespace {

using Pane = CViewPaneFileWndContainerPreviewDX;

// Must stay ascending: ZoomInFrom takes the first larger step and ZoomOutFrom walks the table
// backwards.
constexpr float kPreviewZoomSteps[] = {0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 6.0f, 8.0f};
// Float steps are compared with room for rounding.
constexpr float kPreviewZoomSlack = 0.0001f;
// The automatic cache window, and the smallest face font the annotations take.
constexpr UINT kPreviewAutoMin = 5, kPreviewAutoMax = 10;
constexpr int kPreviewMinFaceFont = 5;

COrvidaApp* PreviewWndApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Null without an application, its settings or the property, so callers test the result and fall
// back to a default.
VXProperty* PreviewWndSetting(int id) {
  COrvidaApp* app = PreviewWndApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  return settings ? settings->VXPGetProperty(id) : nullptr;
}

// Zero means the automatic window. A missing property and a negative value both end as 0.
int PreviewWndCacheSetting() {
  VXProperty* property = PreviewWndSetting(CAppSettings::ePrefViewerPreloaderMax);
  return property ? int(std::max<__int64>(0, property->GetInt())) : 0;
}

bool PreviewWndShowsAnnotations() {
  VXProperty* property = PreviewWndSetting(CAppSettings::ePrefPreviewShowAnno);
  return property && property->GetBool();
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKDXWndPreview, CRKDXWnd)
ON_WM_CREATE()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_CONTEXTMENU()
ON_COMMAND(eCmdFit, OnFit)
ON_COMMAND_RANGE(eCmdZoom100, eCmdZoom10, OnZoom)
ON_COMMAND(eCmdZoomIn, OnZoomIn)
ON_COMMAND(eCmdZoomOut, OnZoomOut)
ON_COMMAND(eCmdFitOrActual, OnFitOrActual)
ON_COMMAND(eCmdToggleAnnotations, OnToggleAnnotations)
ON_UPDATE_COMMAND_UI(eCmdToggleAnnotations, OnUpdateToggleAnnotations)
END_MESSAGE_MAP()

CString CRKDXWndPreview::VXAnnoC::GetDefaultText(VXAnnoObject*) { return u"?"; }

CRKDXWndPreview::CRKDXWndPreview(CViewPaneFileWndContainerPreviewDX* owner)
    : m_owner(owner),
      m_annotations(std::make_unique<VXAnnoC>(this)),
      m_hotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  // Sizes below the minimum are raised, so a setting of 3 gives 5; without the property the
  // annotations keep their own default.
  if (VXProperty* faceFont = PreviewWndSetting(CAppSettings::ePrefViewerFaceFontSize))
    m_annotations->Properties().FaceFontSize = float(std::max<__int64>(kPreviewMinFaceFont, faceFont->GetInt()));
  ApplyCacheWindowSetting();
}

CRKDXWndPreview::~CRKDXWndPreview() = default;

// The hot keys are loaded only once the base window stands; -1 makes the creation fail.
int CRKDXWndPreview::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKDXWnd::OnCreate(lpCreateStruct) == -1) return -1;
  m_hotKeys->LoadAccelFromMenu(kMenu, false);
  return 0;
}

// Hot keys see a message before the window does, so a key translated here does not reach
// OnKeyDown.
BOOL CRKDXWndPreview::PreTranslateMessage(MSG* pMsg) {
  if (m_hotKeys->TranslateAcceleratorW(this, pMsg, true, false, nullptr)) return TRUE;
  return CRKDXWnd::PreTranslateMessage(pMsg);
}

// ---- the cache window

void CRKDXWndPreview::ApplyCacheWindowSetting() {
  // A setting of the user fixes the maximum and lets the count go down to 1: with a setting of 3 a
  // count of 5 becomes 3, while with 8 it stays 5. Zero takes the automatic range of 5 to 10.
  const UINT setting = UINT(PreviewWndCacheSetting());
  if (setting != 0) {
    m_preloadMin = 1;
    m_preloadMax = setting;
    m_preloadCount = std::max(1u, std::min(setting, m_preloadCount));
    return;
  }
  m_preloadMin = kPreviewAutoMin;
  m_preloadMax = kPreviewAutoMax;
  m_preloadCount = std::clamp(m_preloadCount, kPreviewAutoMin, kPreviewAutoMax);
}

void CRKDXWndPreview::ApplyAutomaticCacheWindow() {
  // The user's setting wins over the memory load. LoadFile calls this each time, so the automatic
  // window follows the memory from file to file.
  if (PreviewWndCacheSetting() != 0) return;
  MEMORYSTATUSEX status{};
  // The call fails unless the size is filled in first, and a failure would count as plenty of
  // memory here.
  status.dwLength = sizeof(status);
  // Unknown memory counts as plenty: the window is only a read-ahead.
  const bool low = ::GlobalMemoryStatusEx(&status) && status.dwMemoryLoad >= kHighMemoryLoad;
  if (low) {
    // Equal bounds leave the count no range to adapt in.
    m_preloadMin = m_preloadMax = m_preloadCount = 1;
    return;
  }
  m_preloadMin = kPreviewAutoMin;
  m_preloadMax = kPreviewAutoMax;
  // Also the way back from low memory: the count of 1 is lifted to 5 at the next load.
  m_preloadCount = std::clamp(m_preloadCount, kPreviewAutoMin, kPreviewAutoMax);
}

// ---- loading

bool CRKDXWndPreview::LoadFile(UINT fileId) {
  // Emptied before anything can fail, so the last file's annotations never stay over a new one.
  // The base's retry timer calls this virtual method too, so a retry reads the annotations again.
  m_annotations->Clear();
  m_annotationsLoaded = false;
  ApplyAutomaticCacheWindow();
  if (!CRKDXWnd::LoadFile(fileId)) return false;
  if (fileId != 0 && PreviewWndShowsAnnotations()) LoadAnnotations(fileId);
  return true;
}

void CRKDXWndPreview::LoadAnnotations(UINT fileId) {
  COrvidaApp* app = PreviewWndApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (!engine) return;
  // A failed read leaves the flag false, and switching the annotations on again then makes another
  // attempt.
  m_annotationsLoaded = engine->AnnoManager().GetContainer(fileId, *m_annotations, 0);
}

// ---- zoom

float CRKDXWndPreview::ZoomInFrom(float zoom) {
  if (zoom >= kMaxZoom) return zoom;
  for (const float step : kPreviewZoomSteps)
    if (step > zoom + kPreviewZoomSlack) return step;
  return zoom;
}

// The mirror of ZoomInFrom: 0.3 gives 0.25, and 0.1 comes back unchanged because no step lies
// below it.
float CRKDXWndPreview::ZoomOutFrom(float zoom) {
  if (zoom < kMinZoom) return zoom;
  for (auto step = std::rbegin(kPreviewZoomSteps); step != std::rend(kPreviewZoomSteps); ++step)
    if (*step < zoom - kPreviewZoomSlack) return *step;
  return zoom;
}

void CRKDXWndPreview::OnFit() { SetFit(true); }

void CRKDXWndPreview::OnZoom(UINT nID) {
  static constexpr float kZooms[] = {1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 0.25f, 0.1f};
  // The command ids must run in the order of kZooms: the fifth has index 4 and gives 0.5. An id
  // below the first would wrap to a huge unsigned index and fail the size test.
  const UINT index = nID - eCmdZoom100;
  if (index < std::size(kZooms)) SetZoom(kZooms[index], nullptr);
}

void CRKDXWndPreview::OnZoomIn() {
  const float zoom = ZoomInFrom(GetZoom());
  if (zoom != GetZoom()) SetZoom(zoom, nullptr);
}

void CRKDXWndPreview::OnZoomOut() {
  const float zoom = ZoomOutFrom(GetZoom());
  if (zoom != GetZoom()) SetZoom(zoom, nullptr);
}

void CRKDXWndPreview::OnFitOrActual() {
  if (!GetFit()) return SetFit(true);
  // Fitted again first, so that 100 % starts from the whole image.
  UpdateLayout();
  SetZoom(1.0f, nullptr);
}

void CRKDXWndPreview::OnToggleAnnotations() {
  if (VXProperty* property = PreviewWndSetting(CAppSettings::ePrefPreviewShowAnno)) {
    // Switching off keeps what was read, so switching on again for the same file needs no second
    // read.
    property->SetBool(!property->GetBool());
    // Annotations switched on are read for the file shown.
    if (property->GetBool() && !m_annotationsLoaded && GetCurrentId()) LoadAnnotations(GetCurrentId());
  }
  Invalidate(FALSE);
}

void CRKDXWndPreview::OnUpdateToggleAnnotations(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(PreviewWndShowsAnnotations() ? 1 : 0);
}

// ---- keys and mouse

void CRKDXWndPreview::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (m_owner && m_owner->IsNavigationOn()) {
    switch (nChar) {
      case VK_HOME: m_owner->GoStackHome(); break;
      case VK_LEFT: m_owner->Navigate(false, false); break;
      case VK_RIGHT: m_owner->Navigate(true, false); break;
      default: break;
    }
  }
  // Runs whether navigation is on or off, so Escape, Tab and the zoom keys work in both cases.
  CRKDXWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CRKDXWndPreview::OnLButtonDown(UINT nFlags, CPoint point) {
  // Any press stops the owner's load timer, also one that misses the navigation areas.
  if (m_owner) m_owner->KillLoadTimer();
  // The image window's own handling takes the focus where it runs.
  if (IsDragging() || !m_owner || !m_owner->IsNavigationOn()) return CRKDXWnd::OnLButtonDown(nFlags, point);
  const int hit = m_owner->HitTest(point);
  if (hit == Pane::eHitNone) return CRKDXWnd::OnLButtonDown(nFlags, point);
  // The base handler, which otherwise takes the focus, is not run for a press on a navigation
  // area.
  SetFocus();
  ClickNavigation(hit, point);
}

// In the calls to Navigate the first argument is true for a step to the next file, the second for
// a step within the family.
void CRKDXWndPreview::ClickNavigation(int hit, CPoint point) {
  switch (hit) {
    case Pane::eHitPrevious: return m_owner->Navigate(false, false);
    case Pane::eHitNext: return m_owner->Navigate(true, false);
    case Pane::eHitMenu: {
      // The press is in client coordinates, while ShowMenu takes a screen position as
      // OnContextMenu gets it.
      POINT screen{point.x, point.y};
      ::ClientToScreen(GetSafeHwnd(), &screen);
      return ShowMenu(CPoint(screen.x, screen.y));
    }
    case Pane::eHitNextInFamily: return m_owner->Navigate(true, true);
    case Pane::eHitPreviousInFamily: return m_owner->Navigate(false, true);
    case Pane::eHitStackHomeLeft:
    case Pane::eHitStackHomeRight: m_owner->GoStackHome(); return;
    default: return;
  }
}

void CRKDXWndPreview::OnLButtonDblClk(UINT nFlags, CPoint point) {
  if (m_owner && m_owner->IsNavigationOn()) {
    const Pane::SNavigationRects& areas = m_owner->GetNavigationRects();
    // A quick second click on an arrow arrives as a double click; passed on, it would switch
    // between fit and 100 %.
    if (areas.previous.PtInRect(point) || areas.next.PtInRect(point)) return;
  }
  CRKDXWnd::OnLButtonDblClk(nFlags, point);
}

void CRKDXWndPreview::OnMouseMove(UINT nFlags, CPoint point) {
  // The base goes first because it does the panning; while a drag lasts, the areas below are kept
  // from lighting up.
  CRKDXWnd::OnMouseMove(nFlags, point);
  if (!m_owner || !m_owner->IsNavigationOn()) return;
  if (IsDragging()) {
    if (m_owner->IsHot()) {
      m_owner->SetHot(false);
      Invalidate(FALSE);
    }
    return;
  }
  const int hit = m_owner->HitTest(point);
  const bool hot = hit != Pane::eHitNone;
  // Compared before the new values are stored, so a move within one area causes no repaint from
  // here.
  if (hot != m_owner->IsHot() || hit != m_lastHit) Invalidate(FALSE);
  m_owner->SetHot(hot);
  m_lastHit = hit;
  if (hot) {
    // Windows drops the request once it has sent WM_MOUSELEAVE, so it is made anew at each move
    // over an area.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = GetSafeHwnd();
    ::TrackMouseEvent(&track);
  }
}

void CRKDXWndPreview::OnMouseLeave() {
  if (!m_owner || !m_owner->IsNavigationOn()) return;
  m_owner->SetHot(false);
  m_lastHit = Pane::eHitNone;
  Invalidate(FALSE);
}

void CRKDXWndPreview::OnContextMenu(CWnd*, CPoint point) {
  SetFocus();
  // A menu called up from the keyboard comes with the point (-1, -1) and is placed at the mouse
  // pointer instead.
  if (point.x == -1 && point.y == -1) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    point = CPoint(cursor.x, cursor.y);
  }
  ShowMenu(point);
}

void CRKDXWndPreview::ShowMenu(CPoint screen) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  // Without an owner the menu is still shown, with null for the command bars.
  CXTPCommandBars* bars = m_owner ? m_owner->GetCommandBars() : nullptr;
  resources->TrackPopupMenu(kMenu, bars, nullptr, TPM_RIGHTBUTTON, this, 0, screen.x, screen.y);
}
