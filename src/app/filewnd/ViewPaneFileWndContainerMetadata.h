#pragma once
// CViewPaneFileWndContainerMetadata: the metadata side pane (0xF200201),
// the frame around the metadata panel (CRKControlContainerWnd) that shows
// and edits the tags of the chosen files of the file window it follows.
// The pane decides when the panel gets new files, which panel layout is
// active, shows the busy overlay while the engine still has work queued
// for the shown files, and carries a tool bar (layouts, templates, save,
// cancel, copy, paste, fonts, export, geocoding) and a search bar.
//
// Edits are never dropped silently: every change of files, a new
// container, the pane collapsing or closing, the database closing and the
// window's end first end the panel's edit and save a modified panel
// (CommitEdits), after the save question when background write-back is
// off and the question is still on: Yes writes the saved values into the
// files at once, No leaves them pending write-back in the catalogue.
//
// Files wait for visibility and settle first: a new selection reaches the
// panel 200 ms after the last one (timer 2); a hidden pane only notes it
// owes one and loads the container's current files when it is focused,
// shown, expanded or activated.
//
// The panel is made by the panel maker (none in the program until the
// panel's building part is there: the pane then shows its bars over an
// empty area); the pane owns it.
//
// Edit Layouts (45763) runs the layout editor (src/app/mdpanel/
// PSMDPanelLayout.h) over the stored layouts, stores its list after OK
// only, and then shows the layout shown before, or the default one when
// that name is gone.
//
// GUI thread only. Error rule: without a panel every panel operation is
// skipped; a task that cannot start is deleted and logged; nothing throws.
#include <functional>
#include <memory>
#include <vector>

#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"

class CDlgRKTextinput;
class CPSMDPanelLayout;
class CRKBusyOverlayWnd;
class CRKControlContainerWnd;
class CXTPControlComboBox;
class CXTPPopupBar;
class CXTPToolBar;
class VXRMHotKeyManager;

class CViewPaneFileWndContainerMetadata : public CViewPaneFileWndContainerBase {
 public:
  static constexpr UINT kPaneID = VXFileWndPane::ePaneMetadata;
  static constexpr const char16_t* kTitleID = u"VXR_PANEL_FILEWNDCONTAINER_METADATA";
  // Child ids, bars and timers.
  static constexpr UINT kIDPanel = 1000, kIDOverlay = 1002;
  static constexpr UINT kToolBarID = 0xE800, kSearchBarID = 0xE801;
  static constexpr UINT_PTR kTimerFind = 1, kTimerLoad = 2, kTimerOverlay = 3;
  static constexpr UINT kFindDelay = 250, kLoadDelay = 200, kOverlayDelay = 500;
  static constexpr int kMinFontPoints = 6, kMaxFontPoints = 24;
  static constexpr int kMaxTemplates = 30;
  static constexpr LONG kToolBarMenu = 40117;        // ID_MENU_MDCONTAINER_TOOLBAR
  static constexpr LONG kTemplateMenu = 40120;       // ID_MENU_MDCONTAINER_MDTEMPLATE_DROPDOWN
  static constexpr LONG kLayoutEditMenu = 40121;     // ID_MENU_MDCONTAINER_LAYOUT_EDIT
  static constexpr const char16_t* kLayoutKeySuffix = u"views.database.fwcontainer.layout.md";
  static constexpr const char16_t* kFindMRUKey = u"md.FindMRU";
  static constexpr const char16_t* kExportFolderKey = u"md.export.lastexportpath";
  static constexpr const char16_t* kSavePromptKey = u"mdcontainer.saveprompt";
  enum ECommand : UINT {
    eCmdSearchCombo = 45187,     // ID_CMD_SEARCHBAR_COMBO
    eCmdSearchToggle = 45188,    // ID_CMD_SEARCHBAR_TOGGLE
    eCmdSearchClose = 45189,     // ID_CMD_SEARCHBAR_CLOSE
    eCmdSearchPrevious = 45190,  // ID_CMD_SEARCHBAR_PREVIOUS
    eCmdSearchNext = 45191,      // ID_CMD_SEARCHBAR_NEXT
    eCmdLayoutSelect = 45762,    // ID_MDCONTAINER_LAYOUT_SELECT
    eCmdLayoutEdit = 45763,      // ID_MDCONTAINER_LAYOUT_EDIT
    eCmdFontIncrease = 45764,    // ID_MDCONTAINER_LAYOUT_FONTINC
    eCmdFontDecrease = 45765,    // ID_MDCONTAINER_LAYOUT_FONTDEC
    eCmdCopy = 45767,            // ID_MDCONTAINER_EDIT_COPY
    eCmdPaste = 45768,           // ID_MDCONTAINER_EDIT_PASTE
    eCmdThesaurus = 45769,       // ID_MDCONTAINER_OPEN_THESAURUS
    eCmdExportText = 45770,      // ID_MDCONTAINER_EXPORT_TEXT_ALL
    eCmdSave = 45771,            // ID_MDCONTAINER_SAVE
    eCmdCancel = 45772,          // ID_MDCONTAINER_CANCEL
    eCmdGeocode = 45774,         // ID_MDCONTAINER_GEOCODE
    eCmdTemplates = 45775,       // ID_MDTEMPLATE_COMMANDS
    eCmdTemplateSaveAs = 45776,  // ID_MDTEMPLATE_SAVEAS
    eCmdTemplateEdit = 45777,    // ID_MDTEMPLATE_EDIT
    eCmdTemplateApply1 = 45778,  // ID_MDTEMPLATE_APPLY_1 ... _30 (45807)
    eCmdTemplateApplyLast = eCmdTemplateApply1 + kMaxTemplates - 1,
  };
  // The application events the metadata panes send each other.
  static constexpr int kEventLayoutsChanged = 6, kEventFontsChanged = 7;
  // What saving a template under a name came to.
  enum ESaveAs { eSaveAsStored, eSaveAsCancelled, eSaveAsAskAgain, eSaveAsFailed };

  // The panel maker of tests; without one the pane makes the metadata
  // panel of the open database (none without a database).
  using PanelMaker = std::function<std::unique_ptr<CRKControlContainerWnd>()>;
  // Sets the maker and answers the one it replaces.
  static PanelMaker SetPanelMakerForTesting(PanelMaker maker);

  CViewPaneFileWndContainerMetadata();
  ~CViewPaneFileWndContainerMetadata() override;

  // ---- the pane's entry point and its steps
  // Commits the panel's edits, then (visible) takes the files and loads
  // them 200 ms later, or (hidden) only notes that it owes an update.
  void SetFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId);
  // The file window's notice (its mask bit 1) reaches SetFiles.
  void SetFiles(const std::vector<UINT>& selected, const CRKCatFile5* file, int extra) override;
  // Timer 2: the files into the panel when the pane is the one shown,
  // else an empty panel; then the busy overlay follows the shown files.
  void LoadFiles();
  // Ends the panel's edit, keeping the value, and saves a modified panel.
  void CommitEdits();
  // The save command; one at a time in the process.
  void OnSave();
  // ---- layouts
  void SelectStoredLayout();
  void FillLayoutCombo();
  bool ApplyLayout(LPCWSTR pszName);
  CString LayoutKey() const;
  // ---- fonts: the user font of the paint manager, 6 to 24 points.
  void OnFontIncrease();
  void OnFontDecrease();
  // ---- search
  void ShowSearchBar(bool bShow);
  void Find(bool bForward);
  bool IsSearchBarVisible() const;
  bool IsSearchRestart() const { return m_bSearchRestart; }
  // ---- templates
  // Steps 2 and 3 of saving the panel's values as a template of the name:
  // an existing name asks first (Yes keeps both, Cancel ends, No asks for
  // another name); an empty name asks for another.
  ESaveAs SaveTemplateAs(const CString& strName);
  // The save-as command: asks for a name (the text-input dialog, the
  // existing names as choices) until one is stored or the user cancels.
  void OnTemplateSaveAs();
  // The name dialog while it runs, else null.
  CDlgRKTextinput* NameDialogForTesting() const { return m_pNameDialog; }
  // The layout editor while it runs, else null.
  CPSMDPanelLayout* LayoutEditorForTesting() const { return m_pLayoutEditor; }
  // The index-th template of the engine's manager (below 0: the first)
  // applied to the chosen files as one undoable task.
  bool OnTemplateApply(int nIndex);
  // The template popup of the tool bar filled with the templates, at most 30.
  void FillTemplatePopup(CXTPPopupBar* pPopup);
  // ---- the busy overlay
  // A shown file waits for work of the engine.
  bool ShownFilesBusy();
  bool IsOverlayShown() const { return m_bOverlayShown; }
  CRKBusyOverlayWnd* GetOverlay() const { return m_pOverlay.get(); }

  // Whether a command applies now (the update handlers' answers).
  bool IsCommandEnabled(UINT nID);

  CRKControlContainerWnd* GetPanel() const { return m_pPanel.get(); }
  const std::vector<UINT>& GetSelectedFileIds() const { return m_selectedFileIds; }
  UINT GetFocusedFileId() const { return m_nFocusedFileId; }
  bool IsUpdatePending() const { return m_bPendingUpdate; }
  CXTPToolBar* GetToolBar() const;
  CXTPToolBar* GetSearchBar() const;
  CXTPControlComboBox* GetLayoutCombo() const;
  CXTPControlComboBox* GetSearchCombo() const;

  // ---- side-pane operations
  void OnPaneAction(XTP_DOCKINGPANE_ACTION* pAction) override;
  void OnPaneShown() override;
  void SetState(int nState) override;
  int OnAppEvent(const SAppEvent& event) override;
  void OnPaneClose() override;
  void StoreLayout() override;
  void Reload() override;
  void PassFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override;
  void SetFileWndContainer(VXFileWndContainerBase* pContainer) override;
  // The keyboard into the panel's first editable control; true.
  bool StartEditing() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void RecalcLayout();

 protected:
  UINT HostedControlID() const override { return 0; }
  void CreateHosted() override;
  void OnFocusPending() override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSetFocus(CWnd* pOldWnd);
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  LRESULT OnInitCommandsPopup(WPARAM wParam, LPARAM lParam);
  void OnLayoutSelChange();
  void OnLayoutEditChange();
  void OnSearchTextChanged();
  void OnCommandLayoutEdit();
  void OnCommandCopy();
  void OnCommandPaste();
  void OnCommandCancel();
  void OnCommandExportText();
  void OnCommandGeocode();
  void OnCommandPreferences();
  void OnCommandThesaurus();
  void OnCommandSearchToggle();
  void OnCommandSearchClose();
  void OnCommandSearchPrevious();
  void OnCommandSearchNext();
  void OnCommandTemplateApply(UINT nID);
  void OnUpdateCommand(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void CreateToolBar();
  void CreateSearchBar();
  void LoadHotKeys();
  // The container's selection and focus into the pane, then SetFiles.
  void AdoptCurrentFiles();
  // Asks the save question when it applies; false when the user said No.
  bool ConfirmSave();
  // The panel's edit into the catalogue and, when asked, its files.
  void SaveModified(bool bWriteNow);
  bool IsFileBusy(UINT nFileId, bool bPendingLocks);
  void ShowOverlay(bool bShow);
  void OnOverlayTimer();
  void OnFindTimer();
  void FontStep(int nStep);
  CString CurrentLayoutName() const;
  bool IsWritable() const;

  std::vector<UINT> m_selectedFileIds;
  UINT m_nFocusedFileId = 0;
  std::unique_ptr<CRKControlContainerWnd> m_pPanel;
  // False once the pane is gone: the save question's modal loop may run
  // the program's close, which destroys the pane under the question.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  std::unique_ptr<CRKBusyOverlayWnd> m_pOverlay;
  bool m_bOverlayShown = true;
  bool m_bSearchRestart = true;
  std::unique_ptr<VXRMHotKeyManager> m_pPaneHotKeys;
  bool m_bPendingUpdate = false;
  bool m_bLayoutComboReady = false;
  CDlgRKTextinput* m_pNameDialog = nullptr;
  CPSMDPanelLayout* m_pLayoutEditor = nullptr;
};
