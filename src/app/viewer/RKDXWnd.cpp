// CRKDXWnd: creation, loading, the file list and preloading, layout, zoom
// and fit. Input is in RKDXWndInput.cpp, frames in RKDXWndRender.cpp.
#include "src/app/viewer/RKDXWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "com/ComError.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "gui/MultiMonitor.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/viewer/RKDXCacheManagerLoaderDelegate.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

// The cache's notices, as the message map needs a variable.
const UINT kDXWndCacheMessage = RKDXCacheManagerMessage();

CTZLLogfile* DXWndLog() { return COrvidaApp::CurrentLog(); }

COrvidaApp* DXWndApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Loads slower than this shrink the preload count again.
constexpr DWORD kSlowLoadMs = 3000;
// Loads further apart than this start the pace anew.
constexpr DWORD kPaceResetMs = 10000;

}  // namespace

BEGIN_MESSAGE_MAP(CRKDXWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_EXITSIZEMOVE()
ON_WM_WINDOWPOSCHANGED()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_KEYDOWN()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_REGISTERED_MESSAGE(kDXWndCacheMessage, OnCacheMessage)
END_MESSAGE_MAP()

UINT CRKDXWnd::Message() {
  static const UINT message = OrvidaRegisteredMessage(EOrvidaMessage::eCRKDXWndMsg);
  return message;
}

CRKDXWnd::CRKDXWnd() {
  // 0 adapts between 5 and 25 files; any other n preloads up to n (1: none).
  int setting = 0;
  if (COrvidaApp* app = DXWndApp())
    if (CAppSettings* settings = app->GetAppSettings())
      if (VXProperty* property = settings->VXPGetProperty(CAppSettings::ePrefViewerPreloaderMax))
        setting = int(std::clamp<__int64>(property->GetInt(), 0, 25));
  m_preloadMin = setting == 0 ? 5 : 1;
  m_preloadMax = setting == 0 ? 25 : UINT(setting);
  m_preloadCount = m_preloadMin;
}

void CRKDXWnd::SetPreloadRange(UINT minimum, UINT maximum) {
  m_preloadMin = std::max(1u, minimum);
  m_preloadMax = std::max({1u, maximum, m_preloadMin});
  m_preloadCount = std::clamp(m_preloadCount, m_preloadMin, m_preloadMax);
}

CRKDXWnd::~CRKDXWnd() {
  try {
    m_cache.reset();
  } catch (...) {
    if (CTZLLogfile* log = DXWndLog()) log->AddCurrentException(__LINE__, u"RKDXWnd");
  }
  m_writeFactory = nullptr;
  m_targetBitmap = nullptr;
  m_swapChain = nullptr;
}

// ---- notifications

void CRKDXWnd::NotifyParent(int code, SDXWndNotify* record) {
  const HWND hwnd = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  if (!hwnd || !::IsWindow(hwnd)) return;
  if (record)
    ::SendMessageW(hwnd, Message(), WPARAM(code), reinterpret_cast<LPARAM>(record));
  else
    ::PostMessageW(hwnd, Message(), WPARAM(code), 0);
}

// ---- creation and end

int CRKDXWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CheckMonitor();
  m_cache = std::make_unique<CRKDXCacheManager>(this, m_useEmbeddedPreview, m_minPreviewSize);
  if (!m_cache->Start())
    if (CTZLLogfile* log = DXWndLog()) log->AddError(m_cache->GetLastErrorText().GetString(), __LINE__, u"RKDXWnd");
  InitD2D();
  UpdateLayout();
  return 0;
}

void CRKDXWnd::OnDestroy() {
  ::KillTimer(m_hWnd, eTimerClickDelay);
  ::KillTimer(m_hWnd, eTimerRetry);
  ::KillTimer(m_hWnd, eTimerFineFrame);
  if (m_cache) m_cache->Stop();
  CWnd::OnDestroy();
}

BOOL CRKDXWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKDXWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // The next frame makes a swap chain of the new size.
  DiscardDeviceResources();
  // A picture already shown is drafted at the new size at once and drawn
  // finely when the size holds: a mode switch or a drag of the frame is
  // not held up by scaling every pixel of a large picture again.
  if (m_state == eStateReady && m_hWnd && cx > 0 && cy > 0) {
    m_draftFrame = true;
    ::SetTimer(m_hWnd, eTimerFineFrame, kFineFrameDelayMs, nullptr);
  }
  OnResize();
}

void CRKDXWnd::OnResize() {
  {
    CClientDC dc(this);
    Render(&dc);
  }
  UpdateLayout();
  Invalidate(FALSE);
  CheckMonitor();
}

void CRKDXWnd::OnExitSizeMove() {
  CWnd::OnExitSizeMove();
  CheckMonitor();
}

void CRKDXWnd::OnWindowPosChanged(WINDOWPOS* lpwndpos) {
  CWnd::OnWindowPosChanged(lpwndpos);
  CheckMonitor();
}

void CRKDXWnd::OnPaint() {
  CPaintDC dc(this);
  Render(&dc);
}

void CRKDXWnd::CheckMonitor() {
  const HMONITOR monitor = m_monitors.GetMonitorFromWindow(GetSafeHwnd());
  if (monitor != m_monitor && m_monitor && m_cache) {
    // Every image is converted again for the new display's profile.
    CClientDC dc(this);
    m_dpiX = dc.GetDeviceCaps(LOGPIXELSX);
    m_dpiY = dc.GetDeviceCaps(LOGPIXELSY);
    m_cache->ClearCache();
  }
  m_monitor = monitor;
}

LRESULT CRKDXWnd::OnCacheMessage(WPARAM wParam, LPARAM lParam) { return OnCacheNotify(wParam, lParam); }

LRESULT CRKDXWnd::OnCacheNotify(WPARAM code, LPARAM value) {
  switch (code) {
    case CRKDXCacheManager::eNotifyLoaded:
      if (UINT(value) == m_currentId) OnImageLoaded();
      if (m_cache && m_cache->GetLoader()) m_averageDecodeTime = m_cache->GetLoader()->GetAverageLoadTime();
      Invalidate(FALSE);
      break;
    // The cache's statistics are read as they are drawn (RenderStatistics).
    case CRKDXCacheManager::eNotifyMakingCacheImage:
    case CRKDXCacheManager::eNotifyPurged: Invalidate(FALSE); break;
    default: break;
  }
  return 0;
}

// ---- the file list, loading and preloading

void CRKDXWnd::Clear() {
  SetLastError(nullptr);
  m_currentId = 0;
  m_state = eStateNone;
  if (m_cache) m_cache->ClearCache();
  Invalidate(FALSE);
}

void CRKDXWnd::SetFileList(const std::vector<UINT>& fileIds, bool clearCache) {
  m_fileList = fileIds;
  if (m_currentId && std::find(m_fileList.begin(), m_fileList.end(), m_currentId) == m_fileList.end())
    m_fileList.insert(m_fileList.begin(), m_currentId);
  if (clearCache && m_cache) m_cache->ClearCache();
}

void CRKDXWnd::RemoveFromCache(UINT fileId) {
  if (!m_cache) return;
  if (fileId)
    m_cache->Remove(fileId);
  else
    m_cache->ClearCache();
}

size_t CRKDXWnd::FindInList(UINT fileId) const {
  const size_t count = m_fileList.size();
  // The files a step reaches lie beside the last one found (a grid moves
  // by a row or a page); look there first.
  constexpr size_t kNear = 32;
  const size_t hint = std::min(m_listHint, count);
  const size_t from = hint > kNear ? hint - kNear : 0, to = std::min(count, hint + kNear + 1);
  for (size_t i = from; i < to; ++i)
    if (m_fileList[i] == fileId) return m_listHint = i;
  const auto at = std::find(m_fileList.begin(), m_fileList.end(), fileId);
  if (at == m_fileList.end()) return count;
  return m_listHint = size_t(at - m_fileList.begin());
}

void CRKDXWnd::GetDirection(UINT oldId, UINT newId, bool& forward, int& distance) const {
  forward = true;
  distance = 0;
  if (oldId == newId) return;
  const size_t oldAt = FindInList(oldId);
  if (oldAt == m_fileList.size()) return;
  const size_t newAt = FindInList(newId);
  if (newAt != m_fileList.size()) distance = int(newAt) - int(oldAt);
  // A jump of more than two positions keeps reading ahead: users jump back
  // to look again and then go on forward.
  forward = std::abs(distance) > 2 || distance > 0;
}

void CRKDXWnd::GrowPreloadCount() {
  if (m_preloadCount >= m_preloadMax) return;
  const float pace = float(m_loadIntervalSum) / float(std::max<UINT>(1, m_loadCount));
  if (pace > m_averageDecodeTime) m_preloadCount = std::min(m_preloadMax, m_preloadCount + 1);
}

bool CRKDXWnd::LoadFile(UINT fileId) {
  CTZLogfileMethodTracker tracker(DXWndLog(), 5, u"CRKDXWnd::LoadFile", __LINE__, RK_SOURCE_FILE);
  try {
    if (!m_swapChain && !CreateDeviceResources()) return false;
    SetLastError(nullptr);
    const DWORD now = GetTickCount();
    const DWORD interval = m_lastLoadTick ? now - m_lastLoadTick : 0;
    m_loadIntervalSum += interval;
    ++m_loadCount;
    if (m_loadCount > 5 || interval > kPaceResetMs) {
      m_loadIntervalSum = interval;
      m_loadCount = 1;
    }
    m_lastLoadTick = now;

    GetDirection(m_currentId, fileId, m_forward, m_distance);
    m_currentId = fileId;
    if (UINT(std::abs(m_distance)) >= m_preloadCount && m_cache) m_cache->ClearPreloadQueue();

    m_state = eStateNone;
    const COrvidaApp* app = DXWndApp();
    CRKEngine5* engine = m_cache ? m_cache->GetEngine() : nullptr;
    if (app && !app->AreProtectedFilesShown() && engine && engine->CollectionManager().GetFileProtection(fileId)) {
      m_state = eStateProtected;
      Invalidate(FALSE);
      return true;
    }
    if (!m_cache) return true;
    CRKDXCacheManager::ItemPtr item;
    switch (m_cache->Lookup(m_currentId, this, item, true)) {
      case CRKDXCacheManager::eLookupNoItem:
        m_cache->Add(true, std::make_shared<CRKDXCacheManager::SCacheItem>(m_currentId, m_monitor, GetSafeHwnd()));
        m_state = eStateLoading;
        break;
      case CRKDXCacheManager::eLookupLoaded:
        item->Unlock();
        m_state = eStateReady;
        OnImageLoaded();
        break;
      case CRKDXCacheManager::eLookupFailed:
      case CRKDXCacheManager::eLookupError:
        m_state = eStateError;
        Invalidate(FALSE);
        break;
      case CRKDXCacheManager::eLookupQueued:
        m_state = eStateLoading;
        GrowPreloadCount();
        Invalidate(FALSE);
        break;
      case CRKDXCacheManager::eLookupBusy:
        m_state = eStateBusy;
        GrowPreloadCount();
        Invalidate(FALSE);
        ::SetTimer(m_hWnd, eTimerRetry, 200, nullptr);
        break;
      case CRKDXCacheManager::eLookupMissing:
        m_state = eStateOffline;
        Invalidate(FALSE);
        break;
      default: m_state = eStateNone; break;
    }
  } catch (const _com_error& e) {
    SetLastError(&e);
  } catch (...) {
    if (CTZLLogfile* log = DXWndLog()) log->AddCurrentException(__LINE__, u"RKDXWnd");
  }
  return true;
}

void CRKDXWnd::OnImageLoaded() {
  Preload(m_forward);
  if (!m_cache) return;
  CRKDXCacheManager::ItemPtr item;
  const int answer = m_cache->Lookup(m_currentId, this, item, false);
  if (item)
    if (CTZLLogfile* log = DXWndLog())
      log->AddFormat(u"%s loaded in %lums. Result: %d", 10, __LINE__, RK_SOURCE_FILE, item->path.GetString(),
                     static_cast<UINT>(item->loadTime), answer);
  switch (answer) {
    case CRKDXCacheManager::eLookupLoaded: {
      m_state = eStateReady;
      m_imageSize = item->bitmap ? item->bitmap->GetSize() : D2D1_SIZE_F{0, 0};
      ID2D1DeviceContext* context = m_cache->GetDrawingContext();
      if (!m_fit && m_panX == 0 && m_panY == 0 && context) {
        const D2D1_SIZE_F target = context->GetSize();
        if (m_zoom * m_imageSize.width > target.width)
          m_panX = int((m_zoom * m_imageSize.width - target.width) / 2);
        if (m_zoom * m_imageSize.height > target.height)
          m_panY = int((m_zoom * m_imageSize.height - target.height) / 2);
      }
      if (item->loadTime > kSlowLoadMs && m_preloadCount > m_preloadMin) --m_preloadCount;
      item->Unlock();
      break;
    }
    default:
      m_imageSize = {0, 0};
      switch (answer) {
        case CRKDXCacheManager::eLookupFailed:
        case CRKDXCacheManager::eLookupError: m_state = eStateError; break;
        case CRKDXCacheManager::eLookupQueued: m_state = eStateLoading; break;
        case CRKDXCacheManager::eLookupBusy: m_state = eStateBusy; break;
        case CRKDXCacheManager::eLookupMissing: m_state = eStateOffline; break;
        case CRKDXCacheManager::eLookupNoItem: break;
        default: m_state = eStateNone; break;
      }
      break;
  }
  UpdateLayout();
  Invalidate(FALSE);
  NotifyParent(eNotifyLoaded, nullptr);
}

void CRKDXWnd::Preload(bool forward) {
  if (m_preloadCount <= 1 || !m_cache) return;
  size_t current = FindInList(m_currentId);
  if (current == m_fileList.size()) {
    if (!m_currentId) return;
    m_fileList.insert(m_fileList.begin(), m_currentId);
    current = 0;
  }
  const bool walkForward = forward || current == 0;
  UINT preloaded = 0;
  const auto visit = [&](size_t index) {
    const UINT id = m_fileList[index];
    CRKDXCacheManager::ItemPtr item;
    switch (m_cache->Lookup(id, this, item, false)) {
      case CRKDXCacheManager::eLookupLoaded: {
        const size_t apart = index > current ? index - current : current - index;
        // The neighbour is the likeliest next file: it must survive purges.
        if (apart == 1) item->Touch();
        item->Unlock();
        ++preloaded;
        break;
      }
      case CRKDXCacheManager::eLookupQueued: ++preloaded; break;
      case CRKDXCacheManager::eLookupNoItem:
        m_cache->Add(false, std::make_shared<CRKDXCacheManager::SCacheItem>(id, m_monitor, GetSafeHwnd()));
        ++preloaded;
        break;
      default: break;
    }
    return preloaded < m_preloadCount;
  };
  if (walkForward) {
    for (size_t i = current + 1; i < m_fileList.size(); ++i)
      if (!visit(i)) break;
  } else {
    for (size_t i = current; i-- > 0;)
      if (!visit(i)) break;
  }
}

// ---- layout, zoom and fit

CRKDXCacheManager::ItemPtr CRKDXWnd::LoadedItem() {
  CRKDXCacheManager::ItemPtr item;
  if (!m_cache) return nullptr;
  if (m_cache->Lookup(m_currentId, this, item, false) != CRKDXCacheManager::eLookupLoaded) return nullptr;
  if (!item->bitmap) {
    item->Unlock();
    return nullptr;
  }
  return item;
}

void CRKDXWnd::UpdateLayout() {
  ID2D1DeviceContext* context = m_cache ? m_cache->GetDrawingContext() : nullptr;
  CRKDXCacheManager::ItemPtr item = context && m_state == eStateReady ? LoadedItem() : nullptr;
  if (!item) {
    m_origin = {0, 0};
    m_drawSize = {0, 0};
    return;
  }
  const D2D1_SIZE_F size = item->bitmap->GetSize();
  item->Unlock();
  const float w = size.width, h = size.height;
  // The window's size: the target's while a frame is set up, else the client's.
  D2D1_SIZE_F window = context->GetSize();
  if (window.width <= 0 || window.height <= 0) {
    CRect client;
    GetClientRect(&client);
    window = {float(client.Width()), float(client.Height())};
  }
  const float W = window.width, H = window.height;
  m_origin = {0, 0};
  const int oldPanX = m_panX, oldPanY = m_panY;
  if (w > 0 && h > 0) {
    const float fitted = std::min({w, W, std::min(h, H) * w / h});
    if (m_fit) {
      m_panX = m_panY = 0;
      m_zoom = fitted / w;
    }
  }
  if (W > std::trunc(m_zoom * w)) m_origin.x = (W - m_zoom * w) / 2;
  if (H > std::trunc(m_zoom * h)) m_origin.y = (H - m_zoom * h) / 2;
  m_panX = std::min(m_panX, std::max(0, int(std::trunc(m_zoom * w - W))));
  m_panY = std::min(m_panY, std::max(0, int(std::trunc(m_zoom * h - H))));
  m_drawSize = {w, h};
  if (m_panX != oldPanX || m_panY != oldPanY) NotifyParent(eNotifyPan, nullptr);
}

void CRKDXWnd::SetFit(bool fit) {
  if (fit == m_fit) return;
  m_fit = fit;
  Invalidate(FALSE);
  UpdateLayout();
  SDXWndNotify record{this, m_fit ? 1 : 0, 0, m_zoom};
  NotifyParent(eNotifyZoom, &record);
}

void CRKDXWnd::SetZoom(float zoom, const CPoint* point) {
  const float newZoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  m_fit = false;
  D2D1_POINT_2F anchor;
  if (point) {
    anchor = {float(point->x) - m_origin.x, float(point->y) - m_origin.y};
  } else {
    CRect client;
    GetClientRect(&client);
    anchor = {client.Width() / 2.0f, client.Height() / 2.0f};
  }
  // The image point under the anchor stays under it.
  const float r = m_zoom > 0 ? newZoom / m_zoom : 1.0f;
  m_panX = int(std::trunc(std::max(0.0f, r * m_panX - std::trunc(anchor.x - r * anchor.x + m_origin.x))));
  m_panY = int(std::trunc(std::max(0.0f, r * m_panY - std::trunc(anchor.y - r * anchor.y + m_origin.y))));
  m_zoom = newZoom;
  Invalidate(FALSE);
  UpdateLayout();
  SDXWndNotify record{this, m_fit ? 1 : 0, 0, m_zoom};
  NotifyParent(eNotifyZoom, &record);
}

float CRKDXWnd::SnapZoom(float oldZoom, float newZoom) const {
  const float rounded = std::floor(newZoom * 100.0f + 0.0001f) / 100.0f;
  for (const float stop : {0.25f, 0.5f, 1.0f, 1.25f, 1.5f, 2.0f})
    if ((oldZoom < stop && rounded > stop) || (oldZoom > stop && rounded < stop)) return stop;
  return rounded;
}

void CRKDXWnd::SetScrollPos(CPoint pan) {
  m_panX = std::clamp(int(pan.x), 0, std::max(0, int(m_imageSize.width)));
  m_panY = std::clamp(int(pan.y), 0, std::max(0, int(m_imageSize.height)));
  Invalidate(FALSE);
}

void CRKDXWnd::SetTemporaryActualSize(bool on) {
  if (on == m_temporaryActualSize) return;
  CPoint mouse = CursorInClient();
  if (on) {
    m_savedZoom = m_zoom;
    m_savedPan = CPoint(m_panX, m_panY);
    m_savedFit = m_fit;
    m_temporaryActualSize = true;
    SetZoom(1.0f, &mouse);
    return;
  }
  m_temporaryActualSize = false;
  if (m_savedFit) {
    SetFit(true);
  } else {
    SetZoom(m_savedZoom, &mouse);
    UpdateLayout();
  }
  m_panX = m_savedPan.x;
  m_panY = m_savedPan.y;
}

CPoint CRKDXWnd::CursorInClient() {
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(GetSafeHwnd(), &cursor);
  return CPoint(cursor.x, cursor.y);
}

CPoint CRKDXWnd::GetImagePointAtCursor() {
  const CPoint mouse = CursorInClient();
  const float zoom = m_zoom > 0 ? m_zoom : 1.0f;
  return CPoint(int((mouse.x - m_origin.x + m_panX) / zoom), int((mouse.y - m_origin.y + m_panY) / zoom));
}
