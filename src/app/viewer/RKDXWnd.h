#pragma once
// CRKDXWnd: the child window that shows one image of a list of file ids
// through its own Direct2D image cache (RKDXCacheManager.h), presented by a
// swap chain of its own on the cache's device. It opens in fit mode (never
// enlarging), zooms about the mouse from 0.1 to 8.0, pans by dragging
// without running off the image, shows the image at 100 % while the button
// is held, and keeps the cache filled ahead in the direction the user moves.
// What happens goes to the parent as "CRKDXWndMsg" (code in wParam), so the
// parent decides what the next and previous files are. The viewer's image
// areas and the file window's preview derive from it.
//
// Threads: the UI thread only; the loader's results arrive as posted
// "CRKDXCacheManagerMsg" messages. An item of the cache is used only between
// a Lookup that answers 2 and the unlock that follows in the same call.
//
// Error rule: LoadFile answers false only when the device resources cannot
// be made; everything else ends in a state the frame shows. COM errors are
// kept (SetLastError) and logged; nothing here throws to its caller.
#include <memory>
#include <vector>

#include "gdi/D2D1.h"
#include "gdi/DWrite.h"
#include "gdi/DXGI.h"
#include "gui/MultiMonitor.h"
#include "src/app/viewer/RKDXCacheManager.h"
#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CDC;
class _com_error;

class CRKDXWnd : public CWnd {
 public:
  // The display states.
  enum EState : int {
    eStateNone = 0,
    eStateReady = 1,
    eStateLoading = 2,
    eStateBusy = 3,
    eStateProtected = 4,
    eStateOffline = 5,
    eStateError = 6,
  };
  // wParam of "CRKDXWndMsg" to the parent.
  enum ENotify : int {
    eNotifyButtonHeld = 0,
    eNotifyButtonUp = 1,
    eNotifyZoom = 3,
    eNotifyFocusGained = 4,
    eNotifyFocusLost = 5,
    eNotifyPan = 6,
    eNotifyLoaded = 8,
    eNotifyPrevious = 9,
    eNotifyNext = 10,
    eNotifyEscape = 11,
    eNotifySpace = 12,
    eNotifyTab = 13,
  };
  // eTimerFineFrame: the frame drawn in full quality once the size has
  // held still (an id above the derived windows' own).
  enum ETimer : UINT_PTR { eTimerZoomLabel = 1, eTimerClickDelay = 2, eTimerRetry = 3, eTimerFineFrame = 20 };
  // How long a new size must hold before the picture is drawn finely.
  static constexpr UINT kFineFrameDelayMs = 100;
  static constexpr float kMinZoom = 0.1f;
  static constexpr float kMaxZoom = 8.0f;

  struct SDXWndNotify {
    CRKDXWnd* sender = nullptr;
    int value1 = 0;  // the mouse x, or the fit flag
    int value2 = 0;  // the mouse y
    float zoom = 0.0f;
    int reserved1 = 0, reserved2 = 0;
  };

  CRKDXWnd();
  ~CRKDXWnd() override;

  // ---- operations (virtual in their slot order)
  virtual void Clear();
  virtual bool LoadFile(UINT fileId);
  virtual void SetFileList(const std::vector<UINT>& fileIds, bool clearCache);
  virtual void SetFit(bool fit);
  // point: client coordinates to zoom about, or null for the client centre.
  virtual void SetZoom(float zoom, const CPoint* point);
  virtual void Render(CDC* dc);
  virtual void OnDrawGdi(CDC* dc);
  virtual LRESULT OnCacheNotify(WPARAM code, LPARAM value);
  virtual void SetTemporaryActualSize(bool on);
  virtual void BeginDrag();
  virtual void OnResize();
  virtual void OnImageLoaded();

  void RemoveFromCache(UINT fileId);
  void SetScrollPos(CPoint pan);
  void UpdateLayout();
  float SnapZoom(float oldZoom, float newZoom) const;
  bool WantsClickZoom();
  // forward and distance of a move from one id to another.
  void GetDirection(UINT oldId, UINT newId, bool& forward, int& distance) const;
  void Preload(bool forward);
  void CheckMonitor();
  bool InitFactories();
  bool InitD2D();
  bool CreateDeviceResources();
  void DiscardDeviceResources();
  void SetLastError(const _com_error* error);
  // The information overlay's text for the current item, empty without one.
  CString GetInformationText();
  // The image pixel under the mouse pointer (rotation not counted).
  CPoint GetImagePointAtCursor();
  void NotifyParent(int code, SDXWndNotify* record);
  // Whether the current file is a protected one while protected files are hidden.
  bool IsProtectedHidden() const;
  // Such a file gets the lock in the middle, at full opacity; false (and
  // nothing drawn) for any other.
  bool DrawProtectionBadge(CDC* dc);

  // ---- read access for derived windows and tests
  CRKDXCacheManager* GetCache() const { return m_cache.get(); }
  int GetState() const { return m_state; }
  UINT GetCurrentId() const { return m_currentId; }
  const std::vector<UINT>& GetFileList() const { return m_fileList; }
  float GetZoom() const { return m_zoom; }
  bool GetFit() const { return m_fit; }
  CPoint GetPan() const { return CPoint(m_panX, m_panY); }
  D2D1_POINT_2F GetOrigin() const { return m_origin; }
  D2D1_SIZE_F GetDrawSize() const { return m_drawSize; }
  D2D1_SIZE_F GetImageSize() const { return m_imageSize; }
  // Whether the frames are drawn quickly (the nearest pixels) until the
  // new size has held still.
  bool IsDraftFrame() const { return m_draftFrame; }
  UINT GetPreloadCount() const { return m_preloadCount; }
  UINT GetPreloadMinimum() const { return m_preloadMin; }
  UINT GetPreloadMaximum() const { return m_preloadMax; }
  // The range the preload count adapts in (maximum at least 1, at least
  // the minimum); the count is clamped into it.
  void SetPreloadRange(UINT minimum, UINT maximum);
  bool GetForward() const { return m_forward; }
  float GetAverageDecodeTime() const { return m_averageDecodeTime; }
  bool GetTemporaryActualSize() const { return m_temporaryActualSize; }
  bool IsDragging() const { return m_dragging; }
  IDXGISwapChain1* GetSwapChain() const { return m_swapChain; }
  HRESULT GetLastErrorCode() const { return m_lastErrorCode; }
  CString GetLastErrorText() const { return m_lastErrorText; }

  // ---- settings of derived windows
  void SetShowInformation(bool show) { m_showInformation = show; }
  void SetShowFocusFrame(bool show) { m_showFocusFrame = show; }
  void SetKeyboardZoom(bool on) { m_keyboardZoom = on; }
  void SetRotation(float degrees) { m_rotation = degrees; }
  void SetDim(bool dim) { m_dim = dim; }
  void SetGreyscale(bool greyscale) { m_greyscale = greyscale; }
  // Before creation: handed to the cache when OnCreate makes it.
  void SetUseEmbeddedPreview(bool use, UINT minimumSize) {
    m_useEmbeddedPreview = use;
    m_minPreviewSize = minimumSize;
  }
  void SetGdiCompatible(bool on) { m_gdiCompatible = on; }

  // The registered message of the notifications.
  static UINT Message();

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnExitSizeMove();
  void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  void OnPaint();
  void OnMouseMove(UINT nFlags, CPoint point);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnTimer(UINT_PTR nIDEvent);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  LRESULT OnCacheMessage(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  // The steps of Render (RKDXWndRender.cpp).
  void RenderFrame(ID2D1DeviceContext* context, const CRect& client);
  void RenderImage(ID2D1DeviceContext* context, CRKDXCacheManager::SCacheItem& item, const CRect& client);
  void RenderInformation(ID2D1DeviceContext* context, CRKDXCacheManager::SCacheItem& item, const CRect& client);
  CString InformationText(CRKDXCacheManager::SCacheItem& item);
  void RenderStatus(ID2D1DeviceContext* context, const CRect& client);
  void RenderStatistics(ID2D1DeviceContext* context, const CRect& client);
  void RenderGdi();
  // The adapted preload count when the user reached a file that is not ready.
  void GrowPreloadCount();
  CPoint CursorInClient();
  // The item Lookup gives when it answers 2 (locked), else null.
  CRKDXCacheManager::ItemPtr LoadedItem();

  std::unique_ptr<CRKDXCacheManager> m_cache;
  bool m_reserved = false;
  bool m_useEmbeddedPreview = false;
  UINT m_minPreviewSize = 2000;
  bool m_showInformation = false;
  bool m_showFocusFrame = false;
  bool m_keyboardZoom = true;
  HMONITOR m_monitor = nullptr;
  // Looked up at every move (a grid's step moves most of its windows): the
  // monitor functions are bound once for the window.
  CMultiMonitor m_monitors;
  int m_state = eStateNone;
  UINT m_currentId = 0;
  std::vector<UINT> m_fileList;
  // Where the last file looked up in m_fileList stood: a step finds the
  // next file beside it without walking a large list (FindInList).
  mutable size_t m_listHint = 0;
  // The index of the file in m_fileList, or its size when absent.
  size_t FindInList(UINT fileId) const;
  D2D1_SIZE_F m_imageSize{0, 0};
  CString m_lastErrorText;
  HRESULT m_lastErrorCode = S_OK;
  int m_panX = 0, m_panY = 0;
  D2D1_POINT_2F m_origin{0, 0};
  D2D1_SIZE_F m_drawSize{0, 0};
  bool m_dragging = false;
  CPoint m_lastPoint{0, 0};
  float m_dragStartZoom = 1.0f;
  DWORD m_wheelZoomTick = 0;
  bool m_temporaryActualSize = false;
  float m_savedZoom = 1.0f;
  bool m_savedFit = true;
  CPoint m_savedPan{0, 0};
  float m_zoom = 1.0f;
  float m_rotation = 0.0f;
  bool m_fit = true;
  bool m_dim = false;
  bool m_greyscale = false;
  int m_dpiX = 96, m_dpiY = 96;
  IDXGISwapChain1Ptr m_swapChain;
  ID2D1Bitmap1Ptr m_targetBitmap;
  IDWriteFactoryPtr m_writeFactory;
  bool m_gdiCompatible = false;
  UINT m_preloadCount = 5, m_preloadMin = 5, m_preloadMax = 25;
  CRKDXCacheManager::SCacheStats m_cacheStats;
  UINT m_loadCount = 0;
  DWORD m_loadIntervalSum = 0;
  DWORD m_lastLoadTick = 0;
  bool m_forward = true;
  int m_distance = 0;
  float m_averageDecodeTime = 0.0f;
  // Whether the window had the focus before the last press.
  bool m_hadFocus = false;
  // A shown picture at a new size: scaling all its pixels finely takes
  // long, so the frames are drafts until the fine-frame timer.
  bool m_draftFrame = false;
};
