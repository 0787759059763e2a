#pragma once
// VXPIPWndStatusBar: the strip along the bottom of the image window. From
// left to right: an activity spinner, two indicator icons, a blinking
// file-operation icon, the image size with crop size and zoom, a rating
// panel on the colour label, a bookmark icon, a free text and, at the right
// end, a progress bar. A left click is told to the window's owner through
// the window's notifications (16 size area, 17 rating panel, 18 bookmark
// panel, 0 anywhere else).
//
// Threads: everything runs on the window's thread but the animation thread
// (idle priority, every 100 ms), which advances the spinner and the blink
// and invalidates the one cell that changed; the window's thread repaints
// it from the same state. The flags the two threads share are atomics, and
// each bar counts its own blink ticks on its own thread. Destruction waits
// until the thread has ended (it wakes every 100 ms, so this is prompt):
// nothing it reads is freed under it.
// Error rule: setters store and invalidate, nothing fails; a bar without a
// window or without its strips draws what it can. Nothing throws.
#include <atomic>
#include <memory>

#include "gui/Locale.h"
#include "gui/RKGuiExport.h"
#include "ui/AfxCmn.h"
#include "ui/AfxWin.h"
#include "win32/AfxMt.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinThread.h"
#include "win32/WinTypes.h"

class VXPIP;
class VXPIPWnd;

class RKGUI_API VXPIPWndStatusBar : public CWnd {
 public:
  static constexpr COLORREF kLineColor = COLORREF(0x766A61);
  static constexpr COLORREF kGradientColor = COLORREF(0x534B44);
  static constexpr COLORREF kBackColor = COLORREF(0x302B27);
  static constexpr COLORREF kTextColor = COLORREF(0xC0C0C0);
  // The library's icon strips (PNG resources, cells of 16 x 16).
  static constexpr UINT kIconsResource = 12021;
  static constexpr UINT kSpinnerResource = 12020;
  static constexpr int kIconSize = 16;
  static constexpr int kSpinnerFrames = 8;
  // Cells of the icon strip.
  enum EIcon : int { IconGear = 0, IconJar = 1, IconPicture = 2, IconFloppy = 3, IconDrive = 4 };
  static constexpr UINT kProgressId = 100;
  static constexpr int kProgressMaxWidth = 200;
  static constexpr DWORD kAnimateMs = 100;
  // Ticks of the animation between two flips of the file-operation icon.
  static constexpr int kBlinkTicks = 5;
  static constexpr int kLabelWidth = 80;
  static constexpr int kBookmarkWidth = 20;
  static constexpr int kDimAlpha = 64;
  static constexpr int kRankDimAlpha = 128;
  static const char16_t kFileOperationText[];
  static const char16_t kWorkingText[];

  // Loads the strips and starts the animation thread; the window is made by
  // Create as a child of the image window.
  explicit VXPIPWndStatusBar(VXPIPWnd* pWnd);
  ~VXPIPWndStatusBar() override;
  VXPIPWndStatusBar(const VXPIPWndStatusBar&) = delete;
  VXPIPWndStatusBar& operator=(const VXPIPWndStatusBar&) = delete;

  void SetText(const CString& text, UINT format);
  const CString& GetText() const { return m_Text; }
  void SetWorking(bool bWorking);
  void SetCallerIndicator(bool bSet);
  void SetReducedIndicator(bool bSet);
  void SetFileOperation(bool bRunning);
  void ShowProgress(bool bShow);
  // Clamped to 0-100.
  void SetProgress(int percent);
  void SetRank(int rank);
  void SetLabel(int label, COLORREF color);
  void SetBookmark(bool bSet);
  void ShowLabelPanel(bool bShow);
  void ShowBookmarkPanel(bool bShow);
  // Icon cell n: left n x 20 + 4, 20 wide, the client's height.
  CRect GetCellRect(int n) const;

  // ---- what the bar shows, as the last paint laid it out
  // "6,000 x 4,000 | 25.0%": the source's full size, the crop and the zoom;
  // empty while the source holds no pixels.
  CString SizeText() const;
  // The free text as drawn: the file operation's, the working text or m_Text.
  CString FreeText() const;
  const CRect& SizeRect() const { return m_SizeRect; }
  const CRect& LabelRect() const { return m_LabelRect; }
  const CRect& BookmarkRect() const { return m_BookmarkRect; }
  int ProgressWidth() const { return m_nProgressWidth; }
  int Progress() const { return m_nProgress; }
  bool ProgressShown() const { return m_bProgressShown; }
  CProgressCtrl& ProgressBar() { return m_Progress; }
  int SpinnerFrame() const { return m_nSpinnerFrame.load(); }
  int FileOpPhase() const { return m_nFileOpPhase.load(); }
  bool IsWorking() const { return m_bWorking.load(); }
  bool IsFileOperation() const { return m_bFileOperation.load(); }
  int Rank() const { return m_nRank; }
  // The animation thread is running.
  bool ThreadRunning() const;

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnPrintClient(CDC* pDC, UINT nFlags);
  void OnSize(UINT nType, int cx, int cy);
  void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  // One step of the animation, on the animation thread.
  void Animate();

 private:
  static UINT AnimationThread(LPVOID self);
  void AnimationLoop();
  void StartThread();
  // Invalidates the bar's rectangle; nothing without a window (any thread).
  void InvalidateBar(const CRect* rect) const;
  // The whole bar into one buffer, then one copy onto the DC.
  void DoPaint(CDC* pDC);
  // The steps of a paint, each onto the buffer of the client rectangle.
  void PaintBackground(CDC* dc, const CRect& client) const;
  void PaintIcons(CDC* dc) const;
  // Returns the right edge of the size area.
  int PaintSize(CDC* dc, const CRect& client);
  int PaintLabelPanel(CDC* dc, const CRect& client, int left);
  int PaintBookmarkPanel(CDC* dc, const CRect& client, int left);
  void PaintFreeText(CDC* dc, const CRect& client, int left) const;
  static void PaintSeparator(CDC* dc, const CRect& client, int x);
  // Cell n of a strip at x on the icon row.
  void PaintCell(CDC* dc, const VXPIP* strip, int cell, int x, int y, int alpha) const;

  VXPIPWnd* m_pWnd;
  std::unique_ptr<VXPIP> m_pIcons;
  std::unique_ptr<VXPIP> m_pSpinner;
  std::unique_ptr<VXPIP> m_pPanelIcons;
  CLocale m_Locale;
  // Written by the animation thread, or by the window's thread as a state
  // starts; read by both.
  std::atomic<int> m_nSpinnerFrame{0};
  std::atomic<int> m_nFileOpPhase{0};
  // Written by the window's thread, read by the animation thread.
  std::atomic<bool> m_bWorking{false};
  std::atomic<bool> m_bFileOperation{false};
  std::atomic<HWND> m_hWndAnimated{nullptr};
  // Only the animation thread counts them.
  int m_nBlinkTicks = 0;
  bool m_bCallerFlag = false;
  bool m_bReduced = false;
  bool m_bProgressShown = false;
  int m_nProgress = 0;
  int m_nProgressWidth = kProgressMaxWidth;
  CProgressCtrl m_Progress;
  std::unique_ptr<CWinThread> m_pThread;
  CEvent m_StopEvent{FALSE, FALSE};
  CEvent m_FinishedEvent{FALSE, FALSE};
  std::atomic<bool> m_bThreadRunning{false};
  CString m_Text;
  UINT m_nTextFormat = 0;
  int m_nIconTop = 1;
  CRect m_SizeRect;
  bool m_bShowLabelPanel = true;
  int m_nRank = 0;
  int m_nLabel = 0;
  COLORREF m_LabelColor = COLORREF(0x0000FF);
  int m_nLabelWidth = kLabelWidth;
  CRect m_LabelRect;
  bool m_bShowBookmarkPanel = true;
  bool m_bBookmark = false;
  int m_nBookmarkWidth = kBookmarkWidth;
  CRect m_BookmarkRect;
};
