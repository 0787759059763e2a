#pragma once
// CViewPaneFileWndKeywords: the keywords side pane (0xF200209), the frame
// around a metadata panel container of the keywords kind that shows and
// edits the keywords of exactly the files selected in the file window it
// follows. Above the container a tool bar offers save, reload, templates,
// the thesaurus manager, keyword propagation, the text size and the
// options of the keywords layout; a busy overlay covers the container
// while a shown file waits for the engine.
//
// Typed keywords are never dropped: every path that moves the container to
// other files or ends the pane (new files, a focus change while an update
// is owed, the database closing, the window's end) first ends the edit and
// writes it (CommitEdits). A write the database refuses keeps the edit in
// the container and the files it belongs to, tells the user, and leaves an
// update owed, so the next chance tries again.
//
// Files wait for visibility: a hidden pane commits, forgets its files and
// notes that it owes an update; showing, activating, expanding or focusing
// it fetches the file window's current selection and focus.
//
// With option bit 8192 of the keywords layout a commit also adds the new
// keywords to the thesaurus under the entry of the freely entered
// keywords, as one undoable task.
//
// GUI thread only. Error rule: without a container every container step is
// skipped; a task that does not run is deleted, its messages its own;
// nothing throws.
#include <functional>
#include <memory>
#include <vector>

#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"

class CDlgRKTextinput;
class CDlgThesMgr;
class CRKBusyOverlayWnd;
class CRKControlContainerWnd;
class CXTPPopupBar;
class CXTPToolBar;
class VXRMHotKeyManager;

class CViewPaneFileWndKeywords : public CViewPaneFileWndContainerBase {
 public:
  static constexpr UINT kPaneID = VXFileWndPane::ePaneKeywords;
  static constexpr int kFocusContext = 0xF200201;
  static constexpr UINT kIDContainer = 1000, kIDOverlay = 1002, kToolBarID = 0xE800;
  static constexpr UINT_PTR kTimerOverlay = 3, kTimerLayout = 4;
  static constexpr UINT kOverlayDelay = 500, kLayoutDelay = 500, kReloadDelay = 200;
  static constexpr int kContainerKind = 10;
  static constexpr int kMinFontPoints = 6, kMaxFontPoints = 24;
  static constexpr int kMaxTemplates = 30;
  static constexpr LONG kToolBarMenu = 40118;   // ID_MENU_KWCONTAINER_TOOLBAR
  static constexpr LONG kOptionsMenu = 40119;   // ID_MENU_KWCONTAINER_OPTIONS
  static constexpr LONG kTemplateMenu = 40120;  // ID_MENU_MDCONTAINER_MDTEMPLATE_DROPDOWN
  static constexpr const char16_t* kLayoutName = u"keywords";
  static constexpr const char16_t* kSavePromptKey = u"mdcontainer.saveprompt";
  enum ECommand : UINT {
    eCmdFontIncrease = 45764,    // ID_MDCONTAINER_LAYOUT_FONTINC
    eCmdFontDecrease = 45765,    // ID_MDCONTAINER_LAYOUT_FONTDEC
    eCmdThesaurus = 45769,       // ID_MDCONTAINER_OPEN_THESAURUS
    eCmdSave = 45771,            // ID_MDCONTAINER_SAVE
    eCmdReload = 45772,          // ID_MDCONTAINER_CANCEL
    eCmdTemplates = 45775,       // ID_MDTEMPLATE_COMMANDS
    eCmdTemplateSaveAs = 45776,  // ID_MDTEMPLATE_SAVEAS
    eCmdTemplateEdit = 45777,    // ID_MDTEMPLATE_EDIT
    eCmdTemplateApply1 = 45778,  // ID_MDTEMPLATE_APPLY_1 ... _30 (45807)
    eCmdTemplateApplyLast = eCmdTemplateApply1 + kMaxTemplates - 1,
    eCmdOptions = 45846,         // ID_KWCONTAINER_OPTIONS (the split button)
    eCmdOptCurrent = 45847,      // bits 16 and 256
    eCmdOptList = 45848,         // bits 32 and 512 (checked while 32 is clear)
    eCmdOptFavorites = 45849,    // bit 1024
    eCmdOptHierarchy = 46250,    // bit 2048
    eCmdOptHistory = 46251,      // bit 4096
    eCmdOptThesaurus = 46252,    // bit 8192: new keywords join the thesaurus
    eCmdOptSynonyms = 46253,     // bit 16384
    eCmdPropagate = 46254,       // ID_KWCONTAINER_PROPAGATE
    eCmdCopy = 57634,            // ID_EDIT_COPY
    eCmdPaste = 57637,           // ID_EDIT_PASTE
  };
  static constexpr DWORD kOptThesaurus = 8192;
  // The application event of changed fonts (every metadata pane lays out).
  static constexpr int kEventFontsChanged = 7;

  // The container maker of tests; without one the pane makes the keywords
  // container of the open database (none without a database).
  using ContainerMaker = std::function<std::unique_ptr<CRKControlContainerWnd>()>;
  static ContainerMaker SetContainerMakerForTesting(ContainerMaker maker);

  // The options word with the mask toggled: any bit of it set clears all
  // of them, else all are set.
  static DWORD ToggledOptions(DWORD nOptions, DWORD nMask);
  // The option bits a command toggles (0 for none).
  static DWORD OptionMask(UINT nID);
  // The font size after one step from the current one; 0 when the step
  // would leave 6 to 24 points.
  static int SteppedFontSize(int nCurrent, int nStep);

  CViewPaneFileWndKeywords();
  ~CViewPaneFileWndKeywords() override;

  // ---- files and edits
  // Commits the edits; hidden: forgets the files and owes an update;
  // visible: the files into the container and the busy state follows.
  // A failed commit keeps the container on its files.
  void PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  // The file window's notice (mask bit 1), hidden or not.
  void SetFiles(const std::vector<UINT>& selected, const CRKCatFile5* file, int extra) override;
  // Ends the in-place edit and writes a modified container, then (bit
  // 8192) the new keywords into the thesaurus. False when the write was
  // refused: the edits stay and the user has been told.
  bool CommitEdits();
  // The save command: the save question when it applies, then the commit.
  void OnSave();

  // ---- the options word of the keywords layout
  DWORD GetOptions() const;
  // Toggles the mask, stores the layouts and selects "keywords" again.
  void ToggleOption(DWORD nMask);
  // Selects "keywords", storing the container's own layout under that
  // name first when the stored list has none.
  bool SelectKeywordsLayout();

  // ---- commands
  void OnFontIncrease();
  void OnFontDecrease();
  // The thesaurus manager on the freely entered keywords' entry.
  void OnThesaurusManager();
  CDlgThesMgr* ThesaurusManagerForTesting() const { return m_pThesMgr; }
  bool IsThesaurusManagerOpen() const { return m_pThesMgr != nullptr; }
  // The index-th template (below 0: the first) applied to the pane's files.
  bool OnTemplateApply(int nIndex);
  void OnTemplateSaveAs();
  CDlgRKTextinput* NameDialogForTesting() const { return m_pNameDialog; }
  // After the confirmation, the keywords the hierarchy implies added to
  // the file window's selected files.
  bool OnPropagate();
  void FillTemplatePopup(CXTPPopupBar* pPopup);
  bool IsCommandEnabled(UINT nID);
  bool IsCommandChecked(UINT nID) const;

  // ---- state
  CRKControlContainerWnd* GetContainer() const { return m_pContainer.get(); }
  const std::vector<UINT>& GetFileIds() const { return m_fileIds; }
  UINT GetFocusedFileId() const { return m_nFocusedFileId; }
  bool IsBusy() const { return m_bBusy; }
  CRKBusyOverlayWnd* GetOverlay() const { return m_pOverlay.get(); }
  CXTPToolBar* GetToolBar() const;

  // ---- side-pane operations
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  void OnPaneShown() override;
  void SetState(int nState) override;
  int OnAppEvent(const SAppEvent& event) override;
  void StoreLayout() override;
  void Reload() override;
  // Refresh-and-focus: the current files passed, the first editable
  // control edited.
  bool StartEditing() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void RecalcLayout();

 protected:
  UINT HostedControlID() const override { return 0; }
  void CreateHosted() override {}
  void OnFocusPending() override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  LRESULT OnInitCommandsPopup(WPARAM wParam, LPARAM lParam);
  void OnCommandCopy();
  void OnCommandPaste();
  void OnCommandReload();
  void OnCommandPreferences();
  void OnCommandSplit();
  void OnCommandOption(UINT nID);
  void OnCommandTemplateApply(UINT nID);
  void OnCommandThesaurus();
  void OnCommandPropagate();
  void OnUpdateCommand(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void CreateToolBar();
  // The container's selection and focus passed when they differ from the
  // pane's (bWithFocused: the focused file added to the list).
  void PassIfChanged(bool bWithFocused);
  bool IsFileBusy(UINT nFileId, bool bPendingLocks) const;
  bool ShownFilesBusy() const;
  void OnOverlayTimer();
  void FontStep(int nStep);
  void AddNewKeywordsToThesaurus(const std::vector<CString>& keywords);
  bool IsWritable() const;

  UINT m_nFocusedFileId = 0;
  std::unique_ptr<CRKBusyOverlayWnd> m_pOverlay;
  std::unique_ptr<CRKControlContainerWnd> m_pContainer;
  std::vector<UINT> m_fileIds;
  bool m_bBusy = true;
  std::unique_ptr<VXRMHotKeyManager> m_pPaneHotKeys;
  // A commit runs: its messages' modal loops must not start another.
  bool m_bCommitting = false;
  bool m_bDestroying = false;
  // False once the pane is gone: a modal loop may run the program's close.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  CDlgRKTextinput* m_pNameDialog = nullptr;
  CDlgThesMgr* m_pThesMgr = nullptr;
};
