#pragma once
// CRKControlKWCurrentEditor: the keyword input line of the keywords window.
// From left to right: the 22-pixel edit-mode icon, the edit (CInnerEdit,
// an auto-complete edit), the text-mode toggle (202) and the apply button
// (200). Typed keywords are assigned on Enter or Apply, split at the
// keyword separators; in text mode the edit is multi-line and holds every
// current keyword, and applying replaces them with the text's (an empty
// text removes every keyword).
//
// The auto-complete list is ranked from candidates that the worker
// CKWCEInnerEditDelegate ("CKWCEInnerEditDelegate") lists from every
// element path of the thesaurus entry "VKW" on its own thread, holding the
// thesaurus's keyword lock while it reads; the list it hands over is its
// own copy, swapped in under the edit's lock. The worker runs when the
// edit is made and again 250 ms after a thesaurus change, and only while
// the keywords panel has auto-complete on (panel flag 0x4000).
//
// User-interface thread only, apart from the worker. The keywords window
// owns the editor and outlives it; the editor owns its edit, the edit its
// worker, which it stops and awaits before it goes. The editor's window
// text and keys stand for its edit's. Nothing here throws; the worker
// logs what fails (source "RKControlKWCurrentEditor") and ends.
#include <atomic>
#include <memory>
#include <vector>

#include "base/VXDelegate.h"
#include "gui/VXAutoCompleteEdit.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "ui/ToolkitControls.h"
#include "win32/AfxMt.h"

class CRKControlKeywordsWnd;
class CXTPToolTipContext;
class VXRMHotKeyManager;
class VXThesaurus;
struct SAppEvent;

class CRKControlKWCurrentEditor : public CRKCommandBarsSiteBase {
 public:
  static constexpr UINT kIDEdit = 100, kIDApply = 200, kIDToggle = 202;
  static constexpr int kIconWidth = 22;
  // Posted by the edit on Escape in text mode: the owner leaves text mode.
  static constexpr UINT kMsgLeaveTextMode = WM_APP + 1;
  // The keywords panel's flag of the auto-complete list.
  static constexpr DWORD kPanelAutoComplete = 0x4000;
  static constexpr UINT_PTR kTimerRestart = 5;
  static constexpr UINT kRestartDelay = 250;
  // The engine's thesaurus events that restart the worker.
  static constexpr UINT kThesaurusEventGroup = 5000;
  static constexpr const char16_t* kLogSource = u"RKControlKWCurrentEditor";
  static constexpr const char16_t* kCueText = u"VXR_MDCONTAINER_PANEL_KW_EDIT_CUE";
  static constexpr const char16_t* kTipToggle = u"VXR_MDCONTAINER_PANEL_KW_EDIT_BTN_TOGGLE";
  static constexpr const char16_t* kTipApply = u"VXR_MDCONTAINER_PANEL_KW_EDIT_BTN_APPLY";
  static constexpr const char16_t* kTipReadOnly = u"VXR_MDCONTAINER_PANEL_TT_EDITMODE_READONLY";
  static constexpr const char16_t* kTipInactive = u"VXR_MDCONTAINER_PANEL_TT_EDITMODE_INACTIVE";
  // The edit's menu and commands (the query by the resource file's number
  // of ID_MDCONTAINER_PANEL_KW_QUERY, next and previous file the panels').
  static constexpr LONG kMenuEdit = 40134;
  static constexpr UINT kCmdQuery = 45909, kCmdNextFile = 45877, kCmdPrevFile = 45878, kCmdCopy = 57634,
                        kCmdCut = 57635, kCmdPaste = 57637, kCmdPasteSpecial = 57639, kCmdSelectAll = 57642,
                        kCmdUndo = 57643;

  // One auto-complete candidate.
  struct SSuggestItem {
    CString strUpperName;
    CString strElemID;
    CString strPath;
    CString strUpperPath;
    bool bSynonym = false;
  };
  using CSuggestItems = std::vector<SSuggestItem>;

  class CInnerEdit;

  // The worker that lists the candidates for its edit.
  class CKWCEInnerEditDelegate : public VXDelegate {
   public:
    explicit CKWCEInnerEditDelegate(CInnerEdit* pEdit);
    ~CKWCEInnerEditDelegate() override;
    // Stops a run under way and, with bWait, waits for its thread.
    void Stop(bool bWait);
    // Stops and awaits a run, then starts one over the thesaurus in the
    // language and with the separator; false when the thread did not start.
    bool Start(VXThesaurus* pThesaurus, const CString& strLanguage, const CString& strSeparator);
    // Runs started and runs that handed their list over.
    ULONG StartedRuns() const { return m_nStarted.load(); }
    ULONG FinishedRuns() const { return m_nFinished.load(); }
    DWORD Invoke() override;
    // The candidates of the thesaurus, in path order; stops early (false) when told to.
    bool ListCandidates(CSuggestItems& items);

   private:
    CInnerEdit* m_pEdit;
    VXThesaurus* m_pThesaurus = nullptr;
    CString m_strLanguage;
    CString m_strSeparator;
    std::atomic<ULONG> m_nStarted{0};
    std::atomic<ULONG> m_nFinished{0};
  };

  class CInnerEdit : public VXAutoCompleteEdit {
   public:
    explicit CInnerEdit(CRKControlKWCurrentEditor* pEditor);
    ~CInnerEdit() override;
    // The drop list with a thin border.
    void CreateControl() override;
    void UpdateList(const CString& word) override;
    // The whole text is the word.
    bool ParseCurrentWord(int& nStart, int& nEnd, CString& word) override;
    // Nothing without auto-complete.
    void UpdateControl() override;
    // An entry was taken from the list: it is applied.
    void OnEditUpdate(const CString& item) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The ranked display paths for the word, in list order, each with its rank.
    std::vector<std::pair<int, CString>> RankedPaths(const CString& word);
    // The worker's list in place of the candidates (under the lock).
    void SetCandidates(CSuggestItems items);
    size_t CandidateCount();
    CKWCEInnerEditDelegate* GetWorker() const { return m_pWorker.get(); }
    // A thesaurus change: the worker is told to stop and restarted 250 ms later.
    void ScheduleRestart();
    // Stops and awaits the worker, then starts it when auto-complete is on.
    void RestartWorker();
    // Enter and Escape; true when the key was taken.
    bool HandleKey(UINT nKey);

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnCreate(LPCREATESTRUCTW lpCreateStruct);
    void OnDestroy();
    void OnTimer(UINT_PTR nIDEvent);
    void OnInnerChange();
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnQuery();
    void OnUpdateQuery(CCmdUI* pCmdUI);
    void OnEditCommand(UINT nID);
    void OnUpdateEditCommand(CCmdUI* pCmdUI);
    // The keyword paste dialog is not part of the program yet: the command
    // stays disabled, and without text on the clipboard it beeps.
    void OnPasteSpecial();
    void OnUpdatePasteSpecial(CCmdUI* pCmdUI);
    void OnNextFile();
    void OnPrevFile();
    DECLARE_MESSAGE_MAP()

   private:
    CRKControlKWCurrentEditor* m_pEditor;
    std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
    CCriticalSection m_csCandidates;
    CSuggestItems m_candidates;
    std::unique_ptr<CKWCEInnerEditDelegate> m_pWorker;
  };

  explicit CRKControlKWCurrentEditor(CRKControlKeywordsWnd* pOwner);
  ~CRKControlKWCurrentEditor() override;
  // Edit styles in the style stay the edit's business.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  CRKControlKeywordsWnd* GetOwner() const { return m_pOwner; }
  CInnerEdit* GetEdit() const { return m_pEdit.get(); }
  CXTPButton& GetApplyButton() { return m_btnApply; }
  CXTPButton& GetToggleButton() { return m_btnToggle; }
  // Makes the edit again, single or multi-line, keeping its text.
  void CreateEdit(bool bMultiLine);
  CString GetText() const;
  // Sets the text without marking the edit modified; with bSelect the edit
  // takes the focus and all of it is selected.
  void SetText(const CString& strText, bool bSelect = false);
  bool IsModified() const;
  void SetModified(bool bModified);
  void SetReadOnly(bool bReadOnly);
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetEditorReadOnly(bool bReadOnly) { SetReadOnly(bReadOnly); }
  bool IsEditorReadOnly() const { return m_bReadOnly; }
  // The owner's text mode: the edit is made multi-line or single-line again.
  void SetTextMode(bool bTextMode);
  bool IsTextMode() const { return m_bTextMode; }
  // On: writing keeps every keyword of the list, not only the changed ones.
  void SetEditModeMark(bool bOn) { m_bEditModeMark = bOn; }
  bool GetEditModeMark() const { return m_bEditModeMark; }
  bool IsIconPressed() const { return m_bIconPressed; }
  // Whether the keywords panel has auto-complete on.
  bool AutoCompleteOn() const;
  // Thesaurus events (engine group 5000, codes 100, 110, 120, 200) restart the worker.
  void OnAppEvent(const SAppEvent& event);
  // The text into the keywords window (see the file's opening).
  void Apply();
  // Enter: Apply, then the owner leaves text mode when it is in it.
  void Commit();
  // The tips: the edit-mode icon's (read-only or not) and the buttons'.
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Commands routed here (the keywords window offers them to the part with
  // the focus) go to the edit first.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnApply();
  void OnToggle();
  void OnEditChange();
  LRESULT OnLeaveTextMode(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void RecalcLayout();
  // The click on the edit-mode icon.
  void ToggleEditMode();

  CRKControlKeywordsWnd* m_pOwner;
  std::unique_ptr<CInnerEdit> m_pEdit;
  CXTPButton m_btnApply;
  CXTPButton m_btnToggle;
  std::unique_ptr<CXTPToolTipContext> m_pToolTips;
  bool m_bReadOnly = false;
  bool m_bTextMode = false;
  bool m_bIconPressed = false;
  bool m_bEditModeMark = false;
};
