#pragma once
// CRKControlEditor: the tag control for every text, number, date and time
// tag and for repeatable tags: the value shown as a display text (numbers
// grouped, dates as today / yesterday / the locale's short date, "several
// values" where the chosen files differ) and edited in place. While edited
// it owns three windows over its value: the inner window that carries the
// command bars and takes the editor's commands (CInnerWnd), the edit box
// with validation and thesaurus completion (CRKControlEditorEdit, its list
// CCETreeWnd with CCETree) and the drop-down button of the menu with the
// recent values and the date shortcuts.
//
// Storing writes the value text into the display values: repeatable tags
// split at the store's value separator, numbers and coordinates with their
// raw forms; every committed value becomes the first recent value of the
// tag's thesaurus history (the entry is made for a tag without one).
//
// User-interface thread only. The inner window may outlive its editor by
// the time its drop-down menu stays open; it is detached then.
#include <map>
#include <memory>

#include "engine/metabase/VXThesaurus.h"
#include "src/app/mdpanel/RKControlEdit.h"
#include "src/app/mdpanel/RKControlEditBaseTree.h"
#include "src/app/mdpanel/RKControlEditBaseTreeWnd.h"
#include "src/app/mdpanel/RKMBControl.h"

class CXTPButton;
class CXTPCommandBars;
class VXRMHotKeyManager;

class CRKControlEditor : public CRKMBControl {
 public:
  // Control flags the editor sets.
  static constexpr DWORD kFlagRepeatable = 0x800, kFlagSeveral = 0x1000;
  static constexpr int kValueFont = 17;
  static constexpr UINT kInnerID = 100;
  // Commands of the inner window.
  enum : UINT {
    eCmdEditCopy = 57634,
    eCmdEditCut = 57635,
    eCmdEditPaste = 57637,
    eCmdEditSelectAll = 57642,
    eCmdEditUndo = 57643,
    eCmdQuery = 45773,
    eCmdOpenMenu = 45808,
    eCmdThesOpen = 45809,
    eCmdThesAdd = 45810,
    eCmdCopyValue = 45811,
    eCmdCopyTagName = 45812,
    eCmdCopyAsVariable = 45813,
    eCmdSelDate = 45815,
    eCmdSelDateToday = 45816,
    eCmdSelDateYesterday,
    eCmdSelDateTomorrow,
    eCmdSelDateNow,
    eCmdSelDateNoon,
    eCmdSelDateMidnight,
    eCmdSelDateTodayNow,
    eCmdSelDateTodayNoon,
    eCmdSelDateTodayMidnight,  // 45824
    eCmdRecentFirst = 45825,
    eCmdRecentLast = 45844,
    eCmdRecentReset = 45845,
  };
  static constexpr LONG kDropDownMenu = 40130, kContextMenu = 40131;
  static constexpr int kRecentShown = 20, kRecentLength = 200, kRecentCut = 197;

  class CInnerWnd;

  // The edit box of the editor.
  class CRKControlEditorEdit : public CRKControlEdit {
   public:
    explicit CRKControlEditorEdit(CRKControlEditor* pEditor);
    ~CRKControlEditorEdit() override;

    // The data type the text is validated for (0: none); the current text is put back.
    void SetDataType(int nDataType);
    int GetDataType() const { return m_nDataType; }
    // The window text as it is to be stored; false when it is no valid value.
    bool GetValidatedText(CString& strText);
    // Each checks the text and leaves it in its stored form.
    static bool IsValidTime(CString& strText);
    static bool IsValidDate(CString& strText);
    static bool IsValidDateTime(CString& strText);

    void SetCommitOnFocusLoss(bool bOn) { m_bCommitOnFocusLoss = bOn; }
    bool GetCommitOnFocusLoss() const { return m_bCommitOnFocusLoss; }
    void SetSuppressChanges(bool bOn) { m_bSuppressChanges = bOn; }
    void SetSeveralValues(bool bOn) { m_bSeveralValues = bOn; }
    CRKControlEditor* GetEditor() const { return m_pEditor; }
    void Detach() { m_pEditor = nullptr; }
    const CString& GetCompletionWord() const { return m_strCompletionWord; }

    void CreateDropDown() override;
    bool FillDropDown(const CString& strWord) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

   protected:
    UINT OnGetDlgCode();
    void OnChange();
    LRESULT OnDropDownMsg(WPARAM wParam, LPARAM lParam);
    void OnKillFocus(CWnd* pNewWnd);
    void OnDestroy();
    void OnSetFocus(CWnd* pOldWnd);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnContextMenu(CWnd* pWnd, CPoint point);

   private:
    CRKControlEditor* m_pEditor;
    int m_nDataType = 0;
    bool m_bCommitOnFocusLoss = true;
    std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
    CString m_strCompletionWord;
    bool m_bSeveralValues = false;
    bool m_bSuppressChanges = false;
    DECLARE_MESSAGE_MAP()
  };

  class CCETree;
  // The completion list's pop-up.
  class CCETreeWnd : public CRKControlEditBaseTreeWnd {
   public:
    explicit CCETreeWnd(CRKControlEditorEdit* pEdit) : CRKControlEditBaseTreeWnd(pEdit) {}
    CCETree* GetCETree() const;

   protected:
    std::unique_ptr<CRKControlEditBaseTree> MakeTree() override;
  };

  // The completion tree: the thesaurus entry's elements whose names begin
  // with the typed word, and the paths to them.
  class CCETree : public CRKControlEditBaseTree {
   public:
    struct SItem {
      int nKind = 1;
      CString strEntry;
      CString strElementText;
      CString strKey;
      CString strLanguage;
      CString strName;
      CString strNameText;
    };
    explicit CCETree(CCETreeWnd* pWnd) : CRKControlEditBaseTree(pWnd), m_pTreeWnd(pWnd) {}
    // Adds the element under the parent; false when a key waiting in the
    // edit box's queue stopped it. The count: items beginning with the word.
    bool AddElement(HTREEITEM hParent, const VXThesaurus::STEntry& entry, const VXThesaurus::SElement& element,
                    int& nCount, CRKControlEditorEdit* pEdit, const CString& strWord);
    // The item, its children and their records.
    void RemoveItem(HTREEITEM hItem);
    void DeleteAllRecords();
    const SItem* Record(HTREEITEM hItem) const;
    // Every item's record in tree order (for the tests and the shown texts).
    size_t RecordCount() const { return m_items.size(); }

   private:
    CCETreeWnd* m_pTreeWnd;
    std::map<HTREEITEM, SItem> m_items;
  };

  CRKControlEditor(CRKControlPanel* pPanel, int nControlID, const SControlDef* pDef, DWORD nEditStyle);
  ~CRKControlEditor() override;

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  bool OnRButtonDown(UINT nFlags, CPoint point) override;
  void Layout() override;
  CSize GetLineSize() override;
  bool HasEditState() override { return true; }
  CRect GetValueRect() override { return m_rcButton; }
  void LoadValue() override;
  bool StoreValue() override;
  bool ToTemplate(VXMDTemplate* pTemplate) override;
  bool FromTemplate(VXMDTemplate* pTemplate) override;
  bool GetValueText(CString& strText) override;
  void DrawBackground(CDC* pDC) override;
  bool BeginEdit() override;
  void EndEdit(bool bCancel) override;
  bool SetValueText(const CString& strText) override;
  // The text the row paints.
  virtual CString GetDisplayText();

  // Line breaks become CR LF; while editing the box gets the text, without
  // committing on the focus loss this causes unless bKeepCommit.
  void SetText(const CString& strText, bool bKeepCommit);
  void SetValues(const std::vector<VXMetabase::STagValue>& values);
  void CreateEditWindows();
  void DestroyEditWindows(bool bCancel);

  // The text the commands act on: the box's while it exists, else the value text.
  CString GetCurrentText() const;
  const CString& GetText() const { return m_strValue; }
  bool HasSeveralValues() const { return m_bSeveral; }
  CRKControlEditorEdit* GetEdit() const { return m_pEdit.get(); }
  CInnerWnd* GetInner() const { return m_pInner; }
  CXTPButton* GetButton() const { return m_pButton.get(); }
  DWORD GetEditStyle() const { return m_nEditStyle; }
  // The tag's data type, 0 when it cannot be read.
  UINT GetDataType();
  VXThesaurus* GetThesaurus() const;
  // Changes and commits reported to the panel.
  void Notify(WPARAM nCode, bool bSend = false) { NotifyPanel(nCode, bSend); }
  // Called when the inner window goes away on its own.
  void InnerGone() { m_pInner = nullptr; }

 private:
  CString Joined(const std::vector<VXMetabase::STagValue>& values) const;
  static CString WithCRLF(const CString& strText);
  void UpdateHighlight(const std::vector<VXMetabase::STagValue>& values);
  void StoreHistory();

  DWORD m_nEditStyle;
  CString m_strValue;
  CString m_strDisplay;
  bool m_bSeveral = false;
  CInnerWnd* m_pInner = nullptr;  // deletes itself when it outlives the edit
  std::unique_ptr<CRKControlEditorEdit> m_pEdit;
  std::unique_ptr<CXTPButton> m_pButton;
  CBitmap m_bmButton;
  CRect m_rcValue;
  CRect m_rcButton;
};

// The window over the edited value that carries the command bars and takes
// the editor's commands; it may outlive the edit while its menu is open.
class CRKControlEditor::CInnerWnd : public CWnd {
 public:
  explicit CInnerWnd(CRKControlEditor* pEditor);
  ~CInnerWnd() override;

  // The drop-down menu as it is shown: resource menu 40130 with the date
  // items of the tag's data type and the recent values on top.
  bool BuildDropDownMenu(CMenu& menu);
  // Makes the picked date or time text of a date shortcut and takes it.
  void TakeDateShortcut(UINT nID);
  bool IsInMenu() const { return m_bInMenu; }
  // The edit ended while the menu is open: the window closes after it.
  void DetachFromEditor();
  CRKControlEditor* GetEditor() const { return m_pEditor; }
  CXTPCommandBars* GetCommandBars() const { return m_pCommandBars; }

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  void PostNcDestroy() override;
  BOOL OnEraseBkgnd(CDC* pDC);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

 private:
  bool HandleCommand(UINT nID);
  bool IsEnabled(UINT nID);
  void OpenMenu();
  void TakeRecent(int nIndex);
  void ResetRecent();
  void AddToThesaurus();
  void RequestDate();

  CRKControlEditor* m_pEditor;
  CXTPCommandBars* m_pCommandBars = nullptr;
  bool m_bInMenu = false;
  bool m_bDeleteWhenClosed = false;
  DECLARE_MESSAGE_MAP()
};
