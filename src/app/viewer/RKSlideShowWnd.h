#pragma once
// CRKSlideShowWnd: the slide show of the database view. The view makes it
// a child (control id 200) that it owns and starts it over a list of file
// ids with the file to begin with; the window then goes full screen or
// framed as its options say, plays, pauses and stops, steps by keys, wheel,
// clicks and commands, and shows the slides its loader
// (CRKSlideShowWndLoaderDel, a worker) prepares ahead at screen size
// through its slide handler (CRKSlideShowWndHandler: the Direct2D one
// unless the no-Direct2D option asks for GDI); its control ribbon
// (CRKSlideShowRibbon, control id 1000) slides in at the bottom edge when
// the pointer reaches it or a show opens paused. It keeps its options
// in "slideshow.settings" and the placements of its framed and full-screen
// windows in "slideshow.wp.0" and "slideshow.wp.1".
//
// It tells its owner through the registered message "CRKSlideShowWndMsg";
// wParam 0 asks the owner to end the show (posted when the window goes).
//
// Threads: everything runs on the GUI thread but the loader. The loader
// and the window share the slide cache and its size under the cache lock
// only; the slide list changes only while the loader is stopped; the loader
// reads the options from a copy it takes under the cache lock each round
// (CopyOptions), since the window's commands change them during a show.
// The current index is atomic.
//
// Parts: RKSlideShowWnd.cpp (life, start, play, commands),
// RKSlideShowWndInput.cpp (keys, wheel, clicks, pointer, the ribbon, timers),
// RKSlideShowWndPlacement.cpp (layout, full screen, placements),
// RKSlideShowWndCache.cpp (the slide cache and the engine's file events).
//
// Error rule: failures of the settings, the cache and full screen are
// logged with the source "RKSlideShowWnd" and the show goes on; only the
// window's creation fails (a handler that does not initialise).
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/settings/RKVarParserContextSlideShow.h"
#include "src/app/viewer/RKSlideShow.h"
#include "ui/AfxWin.h"
#include "win32/AfxMt.h"

class CRKEngine5;
class CRKSlideShowRibbon;
class CRKSlideShowWndHandler;
class CRKSlideShowWndLoaderDel;
class VXEvent;
class VXPIP;
class VXRMHotKeyManager;
struct SAppEvent;
namespace plat::ui {
struct WindowMapPart;
}

class CRKSlideShowWnd : public CRKCommandBarsSiteBase, public CRKVarParserContextSlideShow::ISlideShow {
 public:
  enum EState : int { eStateStopped = 0, eStatePaused = 1, eStatePlaying = 2, eStateNotStarted = 3 };
  enum ECommand : UINT {
    ID_SLIDESHOW_PLAY = 45971,
    ID_SLIDESHOW_PAUSE = 45972,
    ID_SLIDESHOW_STOP = 45973,
    ID_SLIDESHOW_REWIND = 45974,
    ID_SLIDESHOW_END = 45975,
    ID_SLIDESHOW_CONFIGURE = 45976,
    ID_SLIDESHOW_EXIT = 45977,
    ID_SLIDESHOW_TOGGLEFULLSCREEN = 45978,
    ID_SLIDESHOW_TOGGLETEXT = 45979,
    ID_SLIDESHOW_GOTOFOLDER = 45980,
  };
  enum ETimer : UINT_PTR {
    eTimerTick = 1,
    eTimerRibbonHide = 2,
    eTimerLayout = 3,
    eTimerRibbonShow = 4,
    eTimerShowTarget = 5,
    eTimerPositionBar = 6,
    eTimerPlay = 7,
    eTimerKeepAwake = 8,
  };
  // The context menu and its accelerators.
  static constexpr UINT kContextMenu = 40169;
  // The commands whose keys the window's own dispatcher takes before
  // anything else sees them; the others reach it through the command
  // bars' accelerators of the context menu.
  static constexpr UINT kHotKeyCommands[] = {ID_SLIDESHOW_PLAY,      ID_SLIDESHOW_PAUSE,
                                             ID_SLIDESHOW_STOP,      ID_SLIDESHOW_REWIND,
                                             ID_SLIDESHOW_CONFIGURE, ID_SLIDESHOW_EXIT,
                                             ID_SLIDESHOW_TOGGLEFULLSCREEN, ID_SLIDESHOW_TOGGLETEXT};
  // The program settings' page of the slide show.
  static constexpr int kPreferencesPage = 16;
  // The application context while the show has the focus.
  static constexpr DWORD kAppContext = 0xF200221;
  // Idle input after which the pointer goes.
  static constexpr ULONGLONG kPointerIdle = 2000;

  // The window's slide cache: a file's prepared slide, or an empty picture
  // for one that is drawn as missing.
  using SlideHolder = std::unique_ptr<VXPIP>;
  using SlideCache = std::map<UINT, SlideHolder>;

  // "CRKSlideShowWndMsg".
  static UINT OwnerMessage();
  // Deletes the stored placements of both windows.
  static void ResetWindowPlacements();
  // "slideshow.wp." and the full-screen bit.
  static CString PlacementKey(bool fullScreen);

  CRKSlideShowWnd();
  ~CRKSlideShowWnd() override;

  BOOL Create(CWnd* pParent, UINT nID);
  // The show over these files (those the engine can locate, in their order)
  // from the last occurrence of nStart (the first slide when absent); a
  // non-zero nOptions opens it paused whatever the options say. True.
  bool Start(const std::vector<UINT>& fileIds, UINT nStart, int nOptions);
  // The ids and values of the last Start as given.
  const std::vector<UINT>& GetFiles() const { return m_files; }
  UINT GetStart() const { return m_nStart; }
  int GetOptions() const { return m_nOptions; }
  bool IsTopMost() const { return m_bTopMost; }
  virtual void OnAppEvent(const SAppEvent& event);
  // Asks the owner to end the show.
  void AskOwnerToClose();

  // ---- the show
  void Play();
  void Pause();
  void Stop();
  // Shows the slide (its index becomes current): with a transition, or at
  // once (the caller has made it current already).
  void ShowSlide(int index, bool immediate);
  int GetState() const { return m_nState; }
  int GetCurrentIndex() const { return m_nCurrent.load(); }
  // The handler makes the slide it showed current.
  void SetCurrentIndex(int index) { m_nCurrent.store(index); }
  int GetSlideCount() const override { return int(m_settings.m_slides.size()); }
  // The options and the slides; change the options only on the GUI thread.
  CRKSlideShow& Settings() { return m_settings; }
  const CRKSlideShow& Settings() const { return m_settings; }
  // The options as they are now, taken under the cache lock.
  CRKSlideShow::SOptions CopyOptions() const;
  CRKSlideShowWndHandler* GetHandler() const { return m_pHandler.get(); }
  CRKSlideShowWndLoaderDel& GetLoader() { return *m_pLoader; }
  bool IsPositionBarShown() const { return m_bPositionBar; }
  BYTE GetPositionBarAlpha() const { return m_nPositionBarAlpha; }
  void UpdateTitle();
  // The whole client through an off-screen picture: the handler's slide,
  // the position bar while it is shown and the show not playing.
  void Paint(CDC& dc);
  void RecalcLayout(bool delay, bool showCurrent);
  void SetFullScreen(bool on);
  bool IsFullScreen() const { return m_settings.m_options.Has(CRKSlideShow::eFlagFullScreen); }
  void SavePlacement();
  void RestorePlacement();
  // Whether the pointer is hidden now (what WM_SETCURSOR decides).
  bool IsPointerHidden() const;
  const VXRMHotKeyManager* GetHotKeys() const { return m_pHotKeys.get(); }
  bool IsContextMenuOpen() const { return m_bContextMenu; }

  // ---- the control ribbon (RKSlideShowWndInput.cpp)
  // Updates its buttons and slides it in over the ribbon rectangle.
  void ShowRibbon();
  // Slides it out (only while it is shown).
  void HideRibbon();
  bool IsRibbonShown() const { return m_bRibbonShown; }
  CRKSlideShowRibbon* GetRibbon() const { return m_pRibbon.get(); }
  const CRect& GetRibbonRect() const { return m_rcRibbon; }

  // ---- the slide cache (RKSlideShowWndCache.cpp)
  // The slide's prepared picture, waiting at most 50 x 250 ms for the
  // loader; null when there is none (or the list is empty, or the show has
  // not started). The picture stays valid until the cache changes on the
  // GUI thread.
  VXPIP* GetSlide(int index);
  // Copies the slide's picture into the target (waiting as GetSlide);
  // false when it has none.
  bool CopySlide(VXPIP& target, int index);
  // Stops the loader, empties the cache and, with restart, starts the
  // loader again for the window's present size.
  void ResetCache(bool restart);
  // With keepEntry the file's entry stays with an empty picture (drawn as
  // missing, never prepared again); without, it goes.
  void DropSlide(UINT fileId, bool keepEntry);
  void WakeLoader();
  // Drops the slides of files the engine says changed.
  void OnEngineEvent(const VXEvent& event);
  // For the loader: every access to the cache and its size holds the lock.
  CCriticalSection& CacheLock() const { return m_cacheLock; }
  SlideCache& Cache() { return m_cache; }
  ULONGLONG& CacheSize() { return m_nCacheSize; }
  HMONITOR GetMonitor() const { return m_hMonitor.load(); }
  CRKEngine5* GetEngine() const;

  // How many rounds of 250 ms the window waits for a slide.
  static constexpr int kSlideWaitRounds = 50;
  // Shortens the wait for a slide while it lives (tests of the missing slide).
  class SlideWaitForTesting {
   public:
    explicit SlideWaitForTesting(DWORD roundMs);
    ~SlideWaitForTesting();
    SlideWaitForTesting(const SlideWaitForTesting&) = delete;
    SlideWaitForTesting& operator=(const SlideWaitForTesting&) = delete;
  };

 protected:
  BOOL PreTranslateMessage(MSG* pMsg) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnTimer(UINT_PTR nIDEvent);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnSetFocus(CWnd* pOldWnd);
  void OnCommandRange(UINT nID);
  void OnUpdateCommandRange(CCmdUI* pCmdUI);
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // ---- RKSlideShowWnd.cpp
  void CreateHandler();
  void CreateRibbon();
  void AdvanceTest();
  void Rewind();
  void End();
  void ToggleCaption();
  void Configure();
  void Exit();
  void GotoFolder();
  void KeepAwake();
  void FillSlides(const std::vector<UINT>& fileIds, UINT nStart, int& startIndex);
  void Shuffle();
  void StopLoader();
  void StartLoader();
  // The engine's background updates stay off while the show runs.
  void LockUpdateQueue();
  void LogException(int line) const;
  std::vector<plat::ui::WindowMapPart> MappedSlide() const;

  // ---- RKSlideShowWndInput.cpp
  // The step's target with the wrap rule; -1 (after a beep) past an end
  // without wrap.
  int StepTarget(int from, int delta) const;
  void NoteInput(UINT message, LPARAM lParam);
  // While the ribbon is shown: its buttons updated and it invalidated.
  void UpdateRibbon();
  // Whether the pointer lies inside the ribbon window.
  bool IsPointerInRibbon() const;
  void ShowPositionBar();
  void OnPositionBarTimer();
  void OnShowTargetTimer();
  bool IsMessageQueued(UINT message) const;
  void DrawPositionBar(CDC& dc, const CRect& client);

  // ---- RKSlideShowWndPlacement.cpp
  void DetermineMonitor();

  CRKSlideShow m_settings;
  std::atomic<int> m_nCurrent{0};
  int m_nTarget = 0;
  int m_nState = eStateNotStarted;
  bool m_bRestart = false;
  bool m_bSlideReady = true;
  ULONGLONG m_nSlideStart = 0;
  ULONGLONG m_nLastInput = 0;
  LPARAM m_lastMousePosition = -1;

  mutable CCriticalSection m_cacheLock;
  SlideCache m_cache;
  ULONGLONG m_nCacheSize = 0;
  std::unique_ptr<CRKSlideShowWndLoaderDel> m_pLoader;
  std::unique_ptr<CRKSlideShowWndHandler> m_pHandler;
  // Made with the window on the engine's queue, unlocked; null without an engine.
  std::unique_ptr<CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler> m_pEnabler;

  std::unique_ptr<CRKSlideShowRibbon> m_pRibbon;
  CRect m_rcRibbon;
  bool m_bRibbonShown = false;
  bool m_bOverRibbon = false;
  bool m_bContextMenu = false;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  bool m_bPositionBar = false;
  BYTE m_nPositionBarAlpha = 255;
  // The loader reads it while the window moves.
  std::atomic<HMONITOR> m_hMonitor{nullptr};
  CRect m_rcMonitor;
  WINDOWPLACEMENT m_savedPlacement{};
  bool m_bKeepingAwake = false;

  // The first slice's record of the last Start.
  std::vector<UINT> m_files;
  UINT m_nStart = 0;
  int m_nOptions = 0;
  bool m_bTopMost = false;
};
