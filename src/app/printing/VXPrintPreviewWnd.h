#pragma once
// VXPrintPreviewWnd: the child window that shows the laid-out pages of a
// print template, rows x columns at a time, fitted into the window or at a
// zoom with scroll bars. It owns its print engine (VXPrintWndEngine, which
// reports the render to the window's owner) and a screen render context.
// Pages are rendered when first drawn into bitmaps kept per position until
// the next relayout; relayouts after a resize, a move or a document event
// wait for timer 2, so a burst of them costs one. The class is split by area:
// the window, navigation, layout and refresh (VXPrintPreviewWnd.cpp) and
// painting (VXPrintPreviewWndPaint.cpp).
//
// Threads: everything runs on the window's thread except the engine's
// page-image reports, which come from its loader threads: they only queue
// the page under the refresh lock and post one private message to the
// window when the queue was empty; the window starts its refresh timer on
// its own thread (timers belong to the thread of their window). The window
// stops its engine's loaders before its slots and refresh list go.
//
// The owner (the print designer) hands the window the files to lay out; the
// window reports to its owner window with the registered message
// "VXPrintPreviewWndMsg" (sent): wParam 0 a render begins (lParam the pages
// to render), 1 a page is about to be rendered (lParam its counter + 1),
// 2 the render ended, 3 a relayout (lParam first page + 1).
//
// Error rule: a page that fails to render is logged (source
// "VXPrintPreviewWnd") and left empty; nothing throws out of the window.
#include <memory>
#include <vector>

#include "base/VXCriticalSection.h"
#include "src/app/printing/VXPrintEngine.h"
#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitmap;
class CDC;
class VXGUIOffScreenDC;
class VXPERenderContext;
class VXPrintTemplateDocument;
class VXPrintTemplatePage;

class VXPrintPreviewWnd : public CWnd {
 public:
  // What the window needs of the object that drives it.
  class IOwner {
   public:
    virtual ~IOwner() = default;
    // The files the next layout is made of.
    virtual VXPrintEngine::SFileSource GetFileSource() const = 0;
  };

  // One position of the screen.
  struct SPreviewPage {
    float PageWidth = 0.0f;  // in the document's template unit
    float PageHeight = 0.0f;
    CRect Rect;              // in layout pixels
    int Index = 0;           // within the screen
    std::unique_ptr<CBitmap> Bitmap;
    bool Placeholder = false;  // drawn grey, not rendered
  };

  // The engine that reports its render to the window.
  class VXPrintWndEngine : public VXPrintEngine {
   public:
    VXPrintWndEngine(CTZLLogfile* log, VXPrintPreviewWnd* window);
    ~VXPrintWndEngine() override;
    void OnRenderBegin(VXPERenderContext* context) override;
    void OnRenderPage(VXPERenderContext* context) override;
    void OnRenderEnd(VXPERenderContext* context) override;
    // On a loader thread.
    void OnImageLoaded(UINT fileId, const CString& file, UINT cookie) override;

   protected:
    VXPrintPreviewWnd* m_window;
  };

  enum ENavigate : int {
    eNavFirst = 0, eNavLast = 1, eNavPrevious = 2, eNavNext = 3, eNavPreviousRow = 4, eNavNextRow = 5,
    eNavPreviousScreen = 6, eNavNextScreen = 7,
  };
  enum ETimer : UINT_PTR { eTimerRelayout = 2, eTimerRepaint = 3, eTimerRefresh = 4 };
  enum ENotify : WPARAM { eNotifyRenderBegin = 0, eNotifyRenderPage = 1, eNotifyRenderEnd = 2, eNotifyLayout = 3 };
  static constexpr int kContextId = 253756178;
  static constexpr COLORREF kPlaceholderColor = RGB(200, 200, 200);
  static constexpr UINT kSizeDelay = 500, kMoveDelay = 200, kRepaintDelay = 500, kRefreshInterval = 50;

  // The registered message sent to the owner window.
  static UINT NotifyMessage();

  VXPrintPreviewWnd(IOwner* owner, bool layoutAll);
  ~VXPrintPreviewWnd() override;

  virtual void LoadTemplate(const std::shared_ptr<VXPrintTemplateDocument>& document);
  virtual void SetGrid(int rows, int columns);
  // False when the command would not move the view; moves unless queryOnly.
  virtual bool Navigate(int command, bool queryOnly);
  virtual void GoToTemplatePage(const std::shared_ptr<VXPrintTemplatePage>& page);
  virtual void GoToPage(int index);
  virtual void PrepareDC(CDC* dc);
  virtual void Draw(CDC* dc);
  virtual void OnLayoutHook() {}
  virtual void OnDrawHook() {}
  // Drawn last over the pages; the base keeps the DC's state.
  virtual void DrawOverlay(CDC* dc);
  virtual void CreateEngine();
  virtual void CreateRenderContext();
  virtual void UpdateScrollBars(bool keepPositions);
  virtual void RecalcLayout(bool keepScrollPositions);
  virtual void DrawPage(CDC* dc, SPreviewPage& slot);
  virtual void OnPageDrawn(CDC* dc, SPreviewPage& slot) {
    (void)dc;
    (void)slot;
  }

  void SetSoftProofProfile(const CString& path);
  void EnableSoftProof(bool on);
  // A document event of the designer: 4 and 6 refresh the variables, 10, 14
  // and 15 ask for a relayout.
  void OnTemplateEvent(int kind);
  void GetResolution(int& x, int& y) const;
  int GetPagesPerScreen() const;
  bool FindLayoutPage(const std::shared_ptr<VXPrintTemplatePage>& page, int& index) const;

  // The owner sets these, then asks for a relayout.
  void SetFitToWindow(bool fit) { m_fitToWindow = fit; }
  void SetZoom(int percent) { m_zoom = percent; }
  void SetExtraRenderFlags(DWORD flags) { m_extraRenderFlags = flags; }
  void SetOwnerWindow(HWND owner) { m_ownerWindow = owner; }

  int GetFirstPage() const { return m_firstPage; }
  int GetRows() const { return m_rows; }
  int GetColumns() const { return m_columns; }
  bool IsFitToWindow() const { return m_fitToWindow; }
  int GetZoom() const { return m_zoom; }
  bool IsSoftProofing() const { return m_softProof; }
  bool IsDrawingAborted() const { return m_drawingAborted; }
  CSize GetLayoutSize() const { return {m_layoutWidth, m_layoutHeight}; }
  CPoint GetViewportOrigin() const { return m_viewportOrigin; }
  CPoint GetScrollPositions() const { return {m_scrollX, m_scrollY}; }
  const std::vector<SPreviewPage>& GetSlots() const { return m_slots; }
  VXPrintWndEngine* GetEngine() const { return m_engine.get(); }
  VXPERenderContext* GetRenderContext() const { return m_context.get(); }
  // A rectangle of the layout on the client area as the last PrepareDC
  // mapped it (what the DC's LPtoDP gave then).
  CRect LayoutToClient(const CRect& rect) const;

  // Called by the engine on a loader thread: the page (1-based layout
  // position) is to be drawn again.
  void QueuePageRefresh(UINT page);
  // Sends the notification to the owner window.
  void Notify(WPARAM code, LPARAM value);

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  UINT OnGetDlgCode();
  DECLARE_MESSAGE_MAP()

 private:
  // Navigate's target for the command, before it is bounded.
  int NavigateTarget(int command) const;
  // The first page GoToPage makes of an index: the last screen stays full.
  int BoundFirstPage(int index) const;
  void Scroll(int bar, UINT code);
  void RefreshOnePage();
  void ClearRefreshList();
  void ProofSettingsChanged();
  bool EscapePending() const;
  void RenderSlot(CDC* dc, SPreviewPage& slot);
  // The isotropic mapping of the layout onto the viewport extent at the origin.
  void MapLayout(HDC hdc, CPoint origin) const;
  int ScreenDpi(int index) const;

  IOwner* m_owner;
  bool m_layoutAll;
  std::vector<SPreviewPage> m_slots;
  CRect m_spacing{10, 10, 10, 10};  // left and top margins, horizontal and vertical gaps
  int m_columns = 1;
  int m_rows = 1;
  int m_firstPage = 0;
  int m_layoutWidth = 1;
  int m_layoutHeight = 1;
  int m_scaledWidth = 1;
  int m_scaledHeight = 1;
  bool m_fitToWindow = true;
  int m_zoom = 100;
  CPoint m_viewportOrigin;
  CSize m_viewportExtent{1, 1};  // as PrepareDC asked for it, before the isotropic rule
  int m_scrollX = 0;
  int m_scrollY = 0;
  COLORREF m_background = RGB(128, 128, 128);
  std::unique_ptr<VXPERenderContext> m_context;
  std::unique_ptr<VXPrintWndEngine> m_engine;
  bool m_softProof = false;
  CString m_proofProfile;
  DWORD m_extraRenderFlags = 0;
  bool m_drawingAborted = false;
  VXCriticalSection m_refreshLock;
  std::vector<UINT> m_refreshList;
  HWND m_ownerWindow = nullptr;
  std::unique_ptr<VXGUIOffScreenDC> m_paintBuffer;
};
