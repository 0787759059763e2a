#pragma once
// CFilterContainerWnd: the filter panel of a file window's filter side pane
// (control id 2000). It owns the active query the panels edit, keeps the
// saved filter sets of the engine's query manager, shows one collapsible
// panel per shown panel kind (the filter manager first), runs the checked
// sets as a chain on its worker and tells the file window through
// "CFilterContainerWndMsg" (codes 0 first build, 1 run started, 2 run
// ended, 3 run cancelled, 5 pause toggled or closed, 6 invert toggled).
//
// The parts of the class: FilterContainerWnd.cpp (construction, window,
// panels, layout, painting, messages), FilterContainerWndRun.cpp (a change
// in a panel, the run and its end, cancel), FilterContainerWndSettings.cpp
// (the stored settings and the panel list), FilterContainerWndCommands.cpp
// (the tool bar's commands and the saved filter sets).
//
// Panel list stream ("filterpanel.settings.panels"), little-endian: WORD
// version 1, DWORD count, then per entry WORD 1, int panel id, int shown.
// Unknown ids are skipped; a stream that ends early or holds an entry of
// another version keeps the entries read so far and is logged.
//
// What always holds:
// - Everything runs on the user-interface thread; the worker only reads
//   its own copies of the sets and file sets (CFilterContainerWndDelegate).
// - A run ends only by its own end message: the result of a cancelled or
//   replaced run is never taken (the worker's run number).
// - Saving under a name several stored sets share replaces one of them (the
//   selected one, else the first in stored order) after one question.
// - The worker is stopped and waited for before the panels, the active
//   query or the saved sets go.
//
// Error rule: failures of the stored settings, of panels and of cancels
// are logged with the source name "FilterContainerWnd"; nothing throws.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "engine/query/RKQueryBase.h"
#include "src/app/filewnd/ViewPaneFileWndContainerFilter.h"
#include "src/app/filterpanel/FilterContainerBase.h"

class CFCPFilterManager;
class CFilterContainerWndDelegate;
class CRKEngine5;
class CRKMemFile;
class CXTPControlProgress;
class VXFileWndContainerBase;
class VXRMHotKeyManager;

class CFilterContainerWnd : public CViewPaneFileWndContainerFilter::Panel, public CFilterContainerBase {
 public:
  typedef CRKQueryBase::CResultSet CResultSet;

  static constexpr UINT kControlId = 2000;
  static constexpr UINT kManagerControlId = 900;
  static constexpr UINT kToolBarMenu = 40142;
  static constexpr UINT kToolBarId = 0xE800;
  static constexpr UINT kProgressId = 2000;
  static constexpr int kProgressWidth = 48;
  // Timers: 1 run soon, 2 run once the changes rest, 3 progress, 4 build,
  // 5 the panels disabled under a run that lasts.
  static constexpr UINT_PTR kTimerRun = 1, kTimerRunAfterChanges = 2, kTimerProgress = 3, kTimerBuild = 4,
                            kTimerDisablePanels = 5;
  static constexpr UINT kRunDelayMs = 500, kProgressEveryMs = 1000, kBuildDelayMs = 500, kShowOneDelayMs = 100,
                        kUpdateRunDelayMs = 1000, kDisablePanelsDelayMs = 150;
  static constexpr int kScrollLine = 8;
  static constexpr WORD kPanelListVersion = 1;
  // The codes of "CFilterContainerWndMsg".
  enum ECode : int {
    eCodeFirstLoad = 0,
    eCodeRunStarted = 1,
    eCodeRunEnded = 2,
    eCodeCancelled = 3,
    eCodeRefresh = 4,
    eCodePause = 5,
    eCodeInvert = 6
  };
  // The record lParam of code 2 points to.
  struct SRunEnd {
    int Success;
    int DurationMs;
  };
  // The commands of the tool bar and its configure menu.
  enum ECommand : UINT {
    eCmdEnable = 45920,
    eCmdAuto = 45921,
    eCmdApply = 45922,
    eCmdClear = 45924,
    eCmdLoad = 45925,
    eCmdSave = 45926,
    eCmdRename = 45927,
    eCmdDelete = 45928,
    eCmdConfigure = 45929,
    eCmdClearActive = 45930,
    eCmdInvert = 45931,
    eCmdShowAll = 45932,
    eCmdShowNone = 45933,
    eCmdShowFirst = 45935,
    eCmdShowLast = 45954
  };
  // The settings' suffixes.
  static constexpr const char16_t* kKeyAutoApply = u"filterpanel.settings.autoapply";
  static constexpr const char16_t* kKeyPaused = u"filterpanel.settings.paused";
  static constexpr const char16_t* kKeyInverted = u"filterpanel.settings.inverted";
  static constexpr const char16_t* kKeyActiveFilters = u"filterpanel.settings.activefilters";
  static constexpr const char16_t* kKeyActiveQuery = u"filterpanel.settings.activeq";
  static constexpr const char16_t* kKeyPanels = u"filterpanel.settings.panels";

  // The text prompt of the filter set commands: caption and prompt ids and
  // the initial text in, the entered text out; false when cancelled.
  using NamePrompt = std::function<bool(const CString& captionId, const CString& promptId, CString& text)>;
  // A yes-or-no question by its message id; true for yes.
  using Question = std::function<bool(const CString& messageId)>;

  CFilterContainerWnd(int settingsIndex, CRKEngine5* engine);
  ~CFilterContainerWnd() override;

  BOOL Create(CWnd* parent);

  // ---- the virtual operations, in their slot order
  virtual void LoadPanelsFromQuery();
  virtual void ApplyPanelsToQuery();
  bool IsAutoApplyActive() override;
  bool RunFilter() override;
  int OnAppEvent(const SAppEvent& event) override;
  void StoreSettings() override;
  void RecalcLayout(bool keepScrollPosition) override;
  // ----

  void SetFileWindow(VXFileWndContainerBase* container);
  void SetOriginalsAndScope(const CBitVector* originals, const CBitVector* scope) override;
  void RefreshFromFileWindow();
  void CancelFilter(bool notify) override;
  bool IsFilterActive() override;
  void EnablePanels(bool enable);
  void ApplyColors();
  void LoadSettings();
  void SaveSettings();
  void SavePanelList();
  void LoadPanelList();
  void ShowPanel(int panelId, bool show);
  void ShowAllPanels(bool show);

  // ---- the saved filter sets and the switches (FilterContainerWndCommands.cpp)
  void OnLoadFilterSet();
  void OnSaveFilterSet();
  void OnRenameFilterSet();
  void OnDeleteFilterSet();
  void OnClearActiveFilter();
  void OnTogglePause();
  void OnToggleInvert();
  void OnToggleAutoApply();
  // Enabled and checked as the tool bar shows the command; false for a
  // command that is not the container's.
  bool GetCommandState(UINT id, bool& enabled, bool& checked);

  // ---- what the panels and the file window read
  CWnd* GetContainerWnd() override { return this; }
  const SFilterContainerPalette& GetPalette() const override { return m_palette; }
  CRKQuery* GetActiveQuery() override { return m_activeQuery.get(); }
  CRKQueryStack& GetSavedFilterSets() override;
  const CBitVector& GetOriginals() const override { return m_originals; }
  const CBitVector& GetScope() const override { return m_scope; }
  bool IsPaused() const override { return m_paused; }
  CString GetSettingsKey(const CString& key) const override;
  ULONG GetEventSender() const override { return m_eventSender; }
  void OnPanelChanged(CFilterContainerPanel* panel) override;
  void OnPanelEnabled(CFilterContainerPanel* panel) override;
  bool IsFilterPaused() const override { return m_paused; }
  bool IsFilterInverted() const override { return m_inverted; }
  bool IsFilterRunning() const override { return m_running; }
  bool IsFilterCancelRequested() const override { return m_cancelRequested; }
  bool FilterRequiresOriginals() const override;
  bool ServesContainer(const VXFileWndContainerBase* container) const override {
    return container && container == m_fileWindow && HasFileWindow();
  }
  const CResultSet* GetFilterResult() const override { return m_resultValid ? &m_result : nullptr; }

  // ---- what the pane calls
  void SetContainer(VXFileWndContainerBase* container) override { SetFileWindow(container); }
  void UpdateColors() override { ApplyColors(); }

  int GetSettingsIndex() const override { return m_settingsIndex; }
  const std::map<int, bool>& GetPanelList() const { return m_panelList; }
  const std::vector<CFilterContainerPanel*>& GetPanels() const { return m_panels; }
  CFCPFilterManager* GetFilterManager() const { return m_filterManager; }
  bool IsAutoApply() const { return m_autoApply; }
  bool IsBuilding() const { return m_building; }
  bool IsFirstLoadReported() const { return m_firstLoadReported; }
  int GetContentHeight() const { return m_contentHeight; }
  CFilterContainerWndDelegate& GetWorker() { return *m_worker; }

  // The dialogs of the filter set commands, answered by the test; null
  // gives back the real ones. While a question is set, messages are only
  // recorded.
  void SetNamePromptForTesting(NamePrompt prompt) { m_namePromptForTesting = std::move(prompt); }
  void SetQuestionForTesting(Question question) { m_questionForTesting = std::move(question); }
  // The Ctrl key as OnDeleteFilterSet reads it: -1 the keyboard's, 0 up, 1 down.
  void SetCtrlDownForTesting(int down) { m_ctrlDownForTesting = down; }
  // The messages the container showed, by id ("VXR_MSG_FILTERPANEL_NOORIGINALS").
  const std::vector<CString>& ShownMessagesForTesting() const { return m_shownMessages; }
  // The rest a change waits before its run, in place of kRunDelayMs, for a
  // test that runs one filter after another; answers the wait it replaced.
  static UINT SetRunDelayForTesting(UINT ms);

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnTimer(UINT_PTR nIDEvent);
  void OnPaint();
  void OnPrintClient(CDC* pDC, UINT nFlags);
  BOOL OnEraseBkgnd(CDC* pDC);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnLButtonDown(UINT nFlags, CPoint point);
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  DECLARE_MESSAGE_MAP()

 private:
  static UINT RunDelay();
  // ---- the window's steps
  void CreateToolBar();
  void BuildPanels();
  void DestroyPanels();
  CFilterContainerPanel* MakePanel(int panelId);
  void ScrollTo(int position);
  void PlacePanels(int top);
  void Paint(CDC* pDC);
  // ---- the run
  void OnFilterDone(WPARAM wParam, LPARAM lParam);
  void OnProgressTimer();
  void ShowProgress(bool show);
  void SetApplyIcon(UINT iconCommand);
  bool CanAutoRun(const CFilterContainerPanel* panel) const;
  void ApplyPanelChange(CFilterContainerPanel* panel, bool atOnce);
  void RecomputeFilterActive();
  void LoadActiveFilterSets();
  bool ReadActiveQuery(CRKMemFile& file);
  void ReloadSavedSets();
  // ---- the file window
  bool HasFileWindow() const;
  HWND FileWindowHwnd() const;
  void SendToFileWindow(int code, LPARAM value);
  void PostToFileWindow(int code, LPARAM value);
  void GetSelection(CBitVector& files, bool withFocused) const;
  // ---- the commands' pieces
  bool PromptName(const CString& captionId, const CString& promptId, CString& text);
  bool Ask(const CString& messageId);
  bool IsCtrlDown() const;
  void ShowMessage(const CString& messageId);
  void ShowInfoPopup(const CString& stringId, const CString& text);
  void RefillManager(const CString* guidToSelect);
  CRKQuery* FindSavedSet(const CString& guid);
  void OnInitConfigurePopup(LPARAM lParam);

  int m_settingsIndex;
  CRKEngine5* m_engine;
  std::map<int, bool> m_panelList;
  std::vector<CFilterContainerPanel*> m_panels;
  CFCPFilterManager* m_filterManager = nullptr;
  std::unique_ptr<CRKQuery> m_activeQuery;
  std::unique_ptr<CRKQueryStack> m_savedSets;
  bool m_savedSetsStale = false;
  CBitVector m_originals;
  CBitVector m_scope;
  CResultSet m_result;
  bool m_resultValid = false;
  std::unique_ptr<CFilterContainerWndDelegate> m_worker;
  ULONG m_run = 0;
  std::unique_ptr<VXRMHotKeyManager> m_hotKeys;
  VXFileWndContainerBase* m_fileWindow = nullptr;
  // The container's window as it was bound: its end ends the binding.
  HWND m_fileWindowHwnd = nullptr;
  bool m_autoApply = true;
  bool m_paused = false;
  bool m_inverted = false;
  bool m_running = false;
  bool m_cancelRequested = false;
  bool m_building = false;
  bool m_firstLoadReported = false;
  bool m_filterActive = false;
  ULONGLONG m_lastChange = 0;
  CRect m_layoutRect;
  int m_contentHeight = 0;
  int m_scrollPos = 0;
  bool m_applyIconAlternate = false;
  UINT m_nextPanelControlId = 0;
  ULONG m_eventSender;
  SFilterContainerPalette m_palette;
  CBrush m_baseBrush;
  CBrush m_panelBrush;
  CPen m_panelPen;
  CXTPControlProgress* m_progress = nullptr;

  NamePrompt m_namePromptForTesting;
  Question m_questionForTesting;
  int m_ctrlDownForTesting = -1;
  std::vector<CString> m_shownMessages;
};
