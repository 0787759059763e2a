#pragma once
// The library's image window: a child window that shows one image. It keeps
// the image as loaded (the source), runs it through a render pipeline of
// adjustment operations into the display image and draws that into its
// client area. The owner creates it as a child, configures it through
// SConfig and the setters and hears from it through the registered message
// "VXPIPWndMsg" (wParam the code, lParam an SMsgParams record).
//
// m_Lock guards the images and the pipeline; it is recursive, so the
// window's own paths nest it. The loader and the render worker are shared
// with the threads that run them: a thread still busy when the window goes
// keeps them alive until it ends.
//
// Navigation, the mouse tools, linked windows and the owner's services live
// in VXPIPWndNavigation.cpp, VXPIPWndTools.cpp and VXPIPWndServices.cpp; the
// crop frame in VXPIPWndCrop.h, the status bar in VXPIPWndStatusBar.h.
// Error rule: services answer bool and leave their output at 0 without a
// picture or outside it; nothing throws.
#include <memory>
#include <vector>

#include "base/VXBlob.h"
#include "win32/OleDateTime.h"
#include "base/VXDelegate.h"
#include "gdi/Vfw.h"
#include "gui/RKGuiExport.h"
#include "imaging/VXPIP.h"
#include "ui/AfxWin.h"
#include "win32/AfxMt.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;
class CTZLLogfile;
class VXPILoaderDelegate;
class VXPIP;
class VXRenderPipeline;
class VXRenderPipelineOperation;
class VXPIPWnd;
class VXPIPWndCrop;
class VXPIPWndGadget;
class VXPIPWndStatusBar;

// The render worker: never started, it is the handle through which loading,
// clearing and destruction abort a pipeline run.
class RKGUI_API VXPIPWndRenderDelegate : public VXDelegate {
 public:
  // The pipeline is shared so that the worker may outlive the window.
  VXPIPWndRenderDelegate(VXPIPWnd* pWnd, std::shared_ptr<VXRenderPipeline> pipeline);
  DWORD Invoke() override;
  void Kill() override;

 private:
  VXPIPWnd* m_pWnd;
  std::shared_ptr<VXRenderPipeline> m_pPipeline;
};

class RKGUI_API VXPIPWnd : public CWnd {
 public:
  // Scale-mode flags.
  enum EScaleMode : ULONG {
    FitToWindow = 1,
    CenterImage = 2,
    EnlargeSmall = 4,
    NoScrollBars = 8,
    KeepPosition = 16,
  };
  static constexpr ULONG kDefaultScaleMode = FitToWindow | CenterImage | NoScrollBars | KeepPosition;
  enum EGadgetPosition : int { NoPosition = 0, TopLeft = 1, TopRight = 2, BottomLeft = 3, BottomRight = 4 };
  enum ETool : int { ToolPan = 1, ToolZoom = 2, ToolCrop = 3, ToolColorPicker = 4 };
  enum ELinkMsg : int { LinkScroll = 0, LinkScale = 1, LinkFit = 2 };
  // Stored with a hint; no value is interpreted.
  enum EShowHintPosition : int {};
  // The notification codes (wParam of "VXPIPWndMsg").
  enum EMsg : int {
    MsgLButtonDown = 0,
    MsgLButtonUp = 1,
    MsgRButtonDown = 2,
    MsgRButtonUp = 3,
    MsgMouseMove = 4,
    MsgScaleChanged = 5,
    MsgScrolled = 6,
    MsgCropApplied = 7,
    MsgPipelineApplied = 8,
    MsgLoadingStarted = 9,
    MsgLoadingAborted = 10,
    MsgImageShown = 11,
    MsgColorPickerStarted = 12,
    MsgColorPicked = 13,
    MsgColorPickerEnded = 14,
    MsgEscape = 15,
    MsgStatusBarSize = 16,
    MsgStatusBarRating = 17,
    MsgStatusBarBookmark = 18,
    MsgFocusGained = 19,
    MsgFocusLost = 20,
  };
  // The operation ids of the pipeline, in their order.
  enum EOperationId : int {
    OpRotate = 900,
    OpCrop = 1200,
    OpColorManagement = 400,
    OpAutoEnhance = 1300,
    OpHSV = 200,
    OpRGB = 1500,
    OpWhiteBalance = 800,
    OpLevels = 500,
    OpExposure = 1600,
    OpBrightness = 700,
    OpContrast = 600,
    OpGrayscale = 1700,
    OpTint = 1400,
    OpNoiseRemoval = 1800,
    OpUSM = 300,
    OpClipping = 1000,
  };

  struct RKGUI_API SConfig {
    SConfig();
    SConfig(const SConfig&) = default;
    SConfig(SConfig&&) = default;
    SConfig& operator=(const SConfig&) = default;
    SConfig& operator=(SConfig&&) = default;
    bool operator==(const SConfig&) const = default;

    void Reset();
    // The stored form: the version word 1, then the fields in their order.
    // A damaged record reads within the setters' ranges: loupe scale 1 to 5,
    // loupe size 100 to 800, grid sizes at least 1, an unknown enumeration
    // value or transition as its default. False when the stream fails
    // within the fields (those read before keep their new values); a failure
    // on the version word reaches the caller.
    bool Load(CRKFile* pFile);
    bool Store(CRKFile* pFile) const;
    static CString GetDefaultTextOverlayExpression();

    int navigatorPosition;
    int histogramPosition;
    bool alphaBackground;
    COLORREF backgroundColor;
    COLORREF cropShadeColor;
    BYTE cropShadeAlpha;
    int reserved1;
    bool previewFirst;
    bool useLowResImage;
    bool reserved2;
    CSize loaderSize;
    int transition;
    ULONG reserved3;
    int tool;
    bool linkedWindows;
    bool showLoupe;
    int loupeShape;
    int loupeSize;
    double loupeScale;
    CString textOverlayExpr;
    bool showTextOverlay;
    CRect textOverlayMargins;
    COLORREF textOverlayColor;
    COLORREF textOverlayBackColor;
    BYTE textOverlayBackAlpha;
    BYTE textOverlayAlpha;
    bool colorManagement;
    bool loaderOption1;
    bool loaderOption2;
    bool showGrid;
    CSize gridSize;
    COLORREF gridColor;
    bool showClipping;
    bool grayscale;
    bool autoEnhance;
    bool sharpen;
    int sharpenStrength;

   private:
    void ReadFields(CRKFile* pFile);
    void WriteFields(CRKFile* pFile) const;
  };

  // The record of every notification; fields a code does not set are zero.
  struct SMsgParams {
    VXPIPWnd* pWnd = nullptr;
    int x = 0;
    int y = 0;
    double value = 0.0;
    double value2 = 0.0;
    COLORREF color = COLORREF(0);
  };

  struct SColorMatrixItem {
    COLORREF color = COLORREF(0);
    bool valid = false;
  };

  // Holds the window's lock while it lives; owners change operation
  // settings only through one. With bUpdate the window re-renders when the
  // accessor goes. A null window: nothing locked, no operations.
  class RKGUI_API RenderPipelineAccessor {
   public:
    RenderPipelineAccessor(VXPIPWnd* pWnd, bool bUpdate);
    ~RenderPipelineAccessor();
    RenderPipelineAccessor(const RenderPipelineAccessor&) = delete;
    // Copies both members and touches no lock.
    RenderPipelineAccessor& operator=(const RenderPipelineAccessor& other);

    VXRenderPipeline* Pipeline() const;
    // bTouch stamps the operation's update time.
    VXRenderPipelineOperation* GetOperation(int id, bool bTouch) const;

   private:
    bool m_bUpdate;
    VXPIPWnd* m_pWnd;
  };

  // The id of the registered message "VXPIPWndMsg", and of "VXGadgetMsg"
  // for the gadgets.
  static const UINT m_RegMsg;
  static const UINT m_GadgetMsg;
  // The loupe's limits.
  static constexpr int kLoupeSizeMin = 100;
  static constexpr int kLoupeSizeMax = 800;
  static constexpr double kLoupeScaleMin = 1.0;
  static constexpr double kLoupeScaleMax = 5.0;
  // A NaN fails both comparisons and takes the lower bound.
  static double LimitLoupeScale(double scale) {
    return scale >= kLoupeScaleMin ? (scale < kLoupeScaleMax ? scale : kLoupeScaleMax) : kLoupeScaleMin;
  }
  // Bounded waits for the threads when the window goes.
  static constexpr DWORD kThreadStopWaitMs = 60000;
  static constexpr DWORD kRenderWorkerWaitMs = 5000;
  // The gadgets' ids.
  enum EGadgetId : UINT { GadgetNavigator = 100, GadgetHistogram = 101, GadgetTextOverlay = 102 };
  // Where a gadget goes in the image area.
  struct SGadgetPlace {
    bool visible = false;
    CRect rect;
    bool operator==(const SGadgetPlace&) const = default;
  };

  VXPIPWnd();
  ~VXPIPWnd() override;
  VXPIPWnd(const VXPIPWnd&) = delete;
  VXPIPWnd& operator=(const VXPIPWnd&) = delete;

  void SetLogFile(CTZLLogfile* pLog) { m_pLog = pLog; }
  const SConfig& Config() const { return m_Config; }
  // Applies a copy; needs the window (it reaches the loader and the pipeline).
  void SetConfig(const SConfig& config);
  // The sharpening step of the display: operation 300 from the strength and
  // the scale.
  void ApplyUSMConfig();
  // Re-renders the display image now (nothing while the loader works) and
  // notifies code 8; bRebuildCache drops the phase-1 result.
  void UpdateRenderPipeline(bool bRebuildCache);
  // The same under the window lock (the render worker's work).
  void UpdateRenderPipelineMT();

  // The source (bFromSource) or the display image to the clipboard; false
  // without that image.
  virtual bool CopyToClipboard(bool bFromSource);
  // Saved by the image layer with the format and options as given.
  virtual bool SaveImage(bool bFromSource, const CString& path, VXPIP::EFormat format, bool flag, int quality,
                         double value, bool jpegFlag);
  // Shows a copy of a ready image at once; the result of the copy.
  virtual bool LoadImageW(const VXPIP& image, BYTE flag);
  // Queues the file for the loader (a window-sized preview first when the
  // configuration asks); always true.
  virtual bool LoadImageW(const CString& path, WORD page, BYTE flag);
  // The loader's current file again; false when there is none.
  virtual bool Reload(bool bFull);
  // Rebuilds the display image from the source.
  void PrepareProxy();
  // Stops work and fills the display image with the background colour, or
  // empties it.
  void Clear();
  void Reset();
  void UpdateLayout();
  // The client rectangle less the status bar.
  CRect GetImageRect() const;
  const CRect& SourceRect() const { return m_SourceRect; }
  // The number of the latest load request.
  int LoadRequest() const { return m_nLoadRequest; }
  bool FastRender() const { return m_bFastRender; }
  const COleDateTime& CacheTime() const { return m_CacheTime; }
  // The place the last layout gave the gadget of the id (navigator,
  // histogram, text overlay); hidden for any other id.
  SGadgetPlace GadgetPlace(UINT id) const;
  // The gadget of the id; null for any other id or before OnCreate.
  VXPIPWndGadget* GetGadget(UINT id) const;
  // The status bar; null before OnCreate.
  VXPIPWndStatusBar* StatusBar() const { return m_pStatusBar.get(); }
  // The display-image pixel under a client point; false, the point
  // unchanged, outside the render rectangle.
  bool MouseCoordsToImageCoord(CPoint& point) const;
  // The one mapping between client points and display-image pixels, fitted
  // or zoomed, for any point (the crop frame's too): the render rectangle's
  // corner shows the origin, one image pixel is ViewScale() client pixels.
  double ViewScale() const;
  CPoint ViewOrigin() const;
  CPoint ClientToImage(CPoint client) const;
  CPoint ImageToClient(CPoint image) const;

  // ---- navigation
  // The zoom steps ZoomIn and ZoomOut walk, ascending.
  static constexpr int kZoomStepCount = 36;
  static const double kZoomSteps[kZoomStepCount];
  // Positions in client pixels of the scaled image (origin x scale); a
  // negative one leaves its axis as it is.
  void ScrollPos(int x, int y, bool bNotify, bool bUpdateLinked);
  // The image point under the image area's centre stays there.
  void SetScale(double scale, bool bLinkScroll, bool bLinkScale);
  void SetScaleMode(ULONG flags);
  void SetFitToWindow(bool bFit);
  void ZoomIn();
  void ZoomOut();
  // Old minus new origin of the last scroll.
  CPoint ScrollDelta() const { return CPoint(m_ScrollDelta[0], m_ScrollDelta[1]); }

  // ---- tools
  void SetTool(int tool);
  // Back to the tool before the last SetTool (pan when none); true when
  // there was one.
  bool SetLastTool();
  // The applied crop's rectangle; false while no crop is applied.
  bool GetCropRect(CRect& rect) const;
  void ResetCrop();

  // ---- linked windows (not owned): they follow this window's scroll,
  // scale and fit while linking is enabled and Ctrl is up. A window going
  // leaves every list it is in.
  void AddLinkedWindow(VXPIPWnd* pWnd);
  void RemoveLinkedWindow(VXPIPWnd* pWnd);
  bool IsLinkedWindow(const VXPIPWnd* pWnd) const;
  void ClearLinkedWindows();
  void EnableLinkedWindows(bool bEnable) { m_Config.linkedWindows = bEnable; }

  // ---- the hint: kept and faded, not drawn
  void ShowHint(const CString& text, EShowHintPosition position, DWORD elapse);
  void HideHint();
  BYTE HintAlpha() const { return m_nHintAlpha; }

  // ---- services
  bool GetPixelColor(CPoint point, COLORREF& color) const;
  // 5 x 5 entries row by row from (x - 1, y - 1).
  bool GetPixelColorMatrix(CPoint point, SColorMatrixItem (&items)[25]) const;
  // The four tables in the image layer's order (red, green, blue, luminance).
  void GetHistogram(VXBlob*& red, VXBlob*& green, VXBlob*& blue, VXBlob*& luminance);

  // ---- settings
  void SetBkColor(COLORREF color) { m_Config.backgroundColor = color; }
  void ShowGrid(bool bShow);
  void ShowLoupe(bool bShow) { m_Config.showLoupe = bShow; }
  void SetLoupeScale(double scale);
  void SetLoupeSize(int size);
  void SetUseLowResImage(bool bUse) { m_Config.useLowResImage = bUse; }
  void SetShowHistogram(EGadgetPosition position);
  void SetShowNavigator(EGadgetPosition position);
  void SetShowTextOverlay(bool bShow);
  void SetTextOverlayText(const CString& text);
  void SetShowStatusBar(bool bShow);
  // ---- status-bar values: nothing while there is no status bar
  void SetStatusBarText(const CString& text, UINT format);
  CString GetStatusBarText() const;
  void SetBookmark(bool bSet);
  void SetLabel(int label, COLORREF color);
  void SetRank(int rank);
  void ShowBookmarkPanel(bool bShow);
  void ShowLabelPanel(bool bShow);

  BOOL PreTranslateMessage(MSG* pMsg) override;

  VXPIP* PIP() const { return m_pDisplay; }
  VXPIP* Source() { return m_pSource; }
  const VXPIP* Source() const { return m_pSource; }
  const CRect& RenderRect() const { return m_RenderRect; }
  const CPoint& RenderOrigin() const { return m_RenderOrigin; }
  double GetScale() const { return m_Scale; }
  ULONG GetScaleMode() const { return m_nScaleMode; }
  bool GetFitToWindow() const { return (m_nScaleMode & FitToWindow) != 0; }
  COLORREF GetBkColor() const { return m_Config.backgroundColor; }
  double GetLoupeScale() const { return m_Config.loupeScale; }
  int GetLoupeSize() const { return m_Config.loupeSize; }
  bool GetShowLoupe() const { return m_Config.showLoupe; }
  int GetTool() const { return m_Config.tool; }
  bool GetUseLowResImage() const { return m_Config.useLowResImage; }
  bool LinkedWindowsEnabled() const { return m_Config.linkedWindows; }
  bool ShowHistogram() const { return m_Config.histogramPosition != NoPosition; }
  bool ShowNavigator() const { return m_Config.navigatorPosition != NoPosition; }
  bool ShowStatusBar() const { return m_bShowStatusBar; }
  bool ShowTextOverlay() const { return m_Config.showTextOverlay; }
  const CString& TextOverlayExpr() const { return m_Config.textOverlayExpr; }
  VXPIPWndCrop* CropWnd() const { return m_pCropWnd; }
  HDRAWDIB DrawDibHandle() const { return m_hDrawDib; }
  VXRenderPipelineOperation* GetRotateOp() const;
  VXPILoaderDelegate* Loader() const { return m_pLoader.get(); }

  // Sends "VXPIPWndMsg" to a live parent; nothing without one.
  void DoSend(EMsg code, SMsgParams& params);

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  LRESULT OnPaletteChanged(WPARAM wParam, LPARAM lParam);
  LRESULT OnThreadMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnGadgetMessage(WPARAM wParam, LPARAM lParam);
  LRESULT OnPIPWndMessage(WPARAM wParam, LPARAM lParam);
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  void OnCancelMode();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  void OnTimer(UINT_PTR nIDEvent);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

  void InnerSetFitToWindow(bool bFit, bool bUpdateLinked);
  // Posts the change to the linked windows (enabled, Ctrl up).
  void UpdateLinkedWindows(ELinkMsg code);
  // The cursor of the tool at the current message's point; false, the
  // arrow set, outside the image area.
  bool SetCursorForTool();
  // The crop frame's corners into the crop operation, applied.
  void EndCrop(bool bApply);
  // The position a scroll-bar request asks for on the bar; -1 for none.
  int ScrollRequest(int bar, UINT code, UINT thumb) const;
  // The zoom rectangle's end: zooms in (out with Alt) when it is long enough.
  void ZoomToRect();
  void ClipCursorToRender();
  void ReleaseCursorClip();
  void ReleaseMouse();
  // Tells the owner the code with the client point.
  void NotifyPoint(EMsg code, CPoint point);
  // Sends WM_SETCURSOR to the window as a move over its client area would.
  void SendSetCursor(UINT message);
  HCURSOR ToolCursor(UINT id) const;
  // The window joins the live windows as it is made; going, it leaves them
  // and every live window's linked list.
  void JoinLiveWindows();
  void LeaveLinkedWindows();

  // Stops a thread within the wait; one still running after it keeps its
  // objects (the worker and what it reaches, keepAlive) until it has ended.
  static void StopWorker(std::shared_ptr<VXDelegate> worker, std::shared_ptr<CWnd> keepAlive, DWORD milliseconds);
  // Stops the loader, frees the records of its messages still queued and
  // closes the window it notifies.
  void StopLoader();
  // Removes the loader's messages queued for this window, freeing their records.
  void RemoveLoaderMessages();
  void AbortRendering();
  // The rotate operation without steps, disabled.
  void ResetRotation();
  // Asks the loader for the file at the preview size or in full.
  void EnqueueLoad(const CString& path, int page, bool bPreview);
  void ApplyPipeline();
  // The checkerboard under the display image, the result made the display
  // image (nothing without a checkerboard).
  void ComposeOverAlphaBk();
  // A failed load: the file type's icon at the client size on the
  // background, else an empty picture, shown.
  void ShowFileIcon();
  std::vector<BYTE> PrepareOperationsKey() const;
  void CalcRects();
  void CalcScrollBars(bool bResetOrigin);
  // The status bar's height: 0 while it is hidden or missing.
  int CalcStatusBar();
  // The status bar's file operation, progress, reduced and caller
  // indicators all off, as a load ends.
  void StatusBarLoadEnded();
  // Places the navigator, histogram and text overlay; with bRefresh the
  // gadgets refresh themselves first.
  void LayoutGadgets(bool bRefresh);
  // Gives every gadget its place and visibility from the last layout.
  void ApplyGadgetPlaces(bool bRefresh);
  void CreateAlphaBk();
  void OnSize(UINT nType, int cx, int cy);
  // The background and the visible part of the display image in the render
  // rectangle, drawn into one memory DC and copied to the target.
  void DoPaint(CDC* pDC);
  // Lines of one pixel in the grid colour every grid step of image pixels,
  // staying on the same image pixels while the view scrolls.
  void DrawGrid(CDC* pDC);
  // The part of the display image around the cursor (client point),
  // magnified in a round or square loupe.
  void DrawLoupe(CDC* pDC, CPoint cursor);
  // The loupe is wanted: the source holds pixels, it is switched on, a
  // left-button drag runs with the left button down, Shift up and no space-bar pan.
  bool LoupeWanted() const;
  // The zoom rectangle, inverted so that drawing it twice erases it; null
  // draws on the window's own DC.
  void DrawZoomRect(CDC* pDC);
  // The hint is kept but not drawn.
  void DrawHint(CDC* pDC);
  // The source rectangle of the image into the target rectangle, smoothly
  // stretched; false when nothing could be drawn.
  bool DrawImage(CDC* pDC, VXPIP& image, const CRect& target, const CRect& source);
  // Draws the image into the picture with the placement it has on screen.
  void CreateBlendingImage(VXPIP& target, VXPIP& image);
  // The seven frames from the old to the new picture, each shown at once.
  void CrossFade(const VXPIP& oldPicture, const VXPIP& newPicture);
  // Copies one frame of a cross-fade to the client area.
  virtual void ShowFadeFrame(const VXPIP& frame);
  void OnPaint();
  void OnPrintClient(CDC* pDC, UINT nFlags);

  CTZLLogfile* m_pLog = nullptr;
  std::unique_ptr<VXPIPWndStatusBar> m_pStatusBar;
  bool m_bShowStatusBar = true;
  int m_nStatusBarHeight = 0;
  CCriticalSection m_Lock;
  int m_bFinalImage = 0;
  bool m_bFastRender = false;
  std::shared_ptr<VXDelegate> m_pRenderDelegate;
  VXPIP* m_pDisplay = nullptr;
  VXPIP* m_pAlphaBk = nullptr;
  VXPIP* m_pSource = nullptr;
  VXPIP* m_pCache = nullptr;
  COleDateTime m_CacheTime;
  // The stored form of the enabled phase-1 operations the cache was made
  // with: update times have whole seconds, so two changes within one second
  // are told apart by their settings.
  std::vector<BYTE> m_CacheKey;
  VXBlob m_Histogram[4];
  bool m_bHistogramValid = false;
  // Shared with the render worker's holder: the worker aborts through it.
  std::shared_ptr<VXRenderPipeline> m_pPipeline;
  HDRAWDIB m_hDrawDib = nullptr;
  BYTE m_bCallerFlag = 0;
  SConfig m_Config;
  int m_nMouseState = 0;
  CPoint m_DragStart;
  CPoint m_DragOrigin;
  int m_ScrollDelta[2] = {0, 0};
  int m_nSpacePanTool = 0;
  CRect m_ZoomRect;
  CRect m_RenderRect;
  ULONG m_nScaleMode = kDefaultScaleMode;
  double m_Scale = 1.0;
  CPoint m_RenderOrigin;
  CRect m_SourceRect;
  // The navigator, histogram and text overlay, in their id order.
  std::vector<std::unique_ptr<VXPIPWndGadget>> m_Gadgets;
  CString m_HintText;
  DWORD m_nHintElapse = 0;
  BYTE m_nHintAlpha = 0;
  int m_nHintPosition = 0;
  std::shared_ptr<VXPILoaderDelegate> m_pLoader;
  // The hidden child the loader notifies: it passes the loader's messages
  // to this window, and once it is destroyed the loader posts nothing more,
  // even when its thread outlives the window.
  std::shared_ptr<CWnd> m_pLoaderRelay;
  VXPIPWndCrop* m_pCropWnd = nullptr;
  bool m_bCursorClipped = false;
  bool m_bCaptured = false;
  int m_nPrevTool = 0;
  std::vector<VXPIPWnd*> m_LinkedWindows;
  int m_nLoadRequest = 0;
  // The places of the navigator, histogram and text overlay.
  SGadgetPlace m_GadgetPlaces[3];

  friend class VXPIPWndRenderDelegate;
  friend class VXPIPWndCrop;
  friend class VXPIPWndStopWaitForTesting;
};

// While it lives, windows wait this long for their loader and render worker
// when they go, in place of the bounded waits above.
class RKGUI_API VXPIPWndStopWaitForTesting {
 public:
  explicit VXPIPWndStopWaitForTesting(DWORD milliseconds);
  ~VXPIPWndStopWaitForTesting();
  VXPIPWndStopWaitForTesting(const VXPIPWndStopWaitForTesting&) = delete;
  VXPIPWndStopWaitForTesting& operator=(const VXPIPWndStopWaitForTesting&) = delete;
};
