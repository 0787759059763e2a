#pragma once
// CFVFolderFilter: the filter form of the folder tree, in its filter
// sub-pane (template 135). The user types a filter text (with a match
// mode from the drop-down menu) and ticks boxes that hide kinds of
// folders; 500 ms after the last key stroke, or at once for a box or a
// mode, the form hands its filter record to the folders tree pane. A find
// text jumps to the next matching item the same way. Both texts keep a
// history of the last 20 per workspace in the user's settings, most recent
// first, without duplicates (exact comparison) and without empty texts.
//
// The tree pane is the owner of the form's parent pane (the parent itself
// while that pane has no owner).
//
// CFVGroupFilter (FVGroupFilter.h), the category tree's form, is the same
// form over other data: its template, its text combo, its boxes, its
// history keys and the tree it reaches are the hooks below.
//
// GUI thread only. Error rule: nothing throws; a missing history reads as
// empty, a find without a text beeps, a form without its tree pane applies
// nothing.
#include <memory>
#include <span>
#include <vector>

#include "src/app/panes/RKPaneFormViewBase.h"
#include "win32/WinString.h"

struct STreeFilter;

class CFVFolderFilter : public CRKPaneFormViewBase {
 public:
  static constexpr UINT kTemplateId = 135;
  static constexpr const char16_t* kDialogId = u"VXRMDLG_DBCLIENT_FOLDERS_TREE_FILTER";
  enum EControl : UINT {
    eFilterText = 1313,
    eModeButton = 1023,
    eFindText = 1018,
    eFindBackward = 1024,
    eFindForward = 1025,
    eHideOffline = 1019,
    eHideNetwork = 1020,
    eHideCdDvd = 1022,
    eHideEmpty = 1021,
    eUseComment = 1046,
    eHideNonEmpty = 1026,
    eShowChildren = 1047,
  };
  enum ECommand : UINT {
    eCmdClear = 45391,        // ID_CMD_FILTER_CLEAR
    eCmdDeleteHistory = 45392,  // ID_CMD_FILTER_DELETEHISTORY
    eCmdStartsWith = 45393,   // ID_CMD_FILTER_STARTSWITH
    eCmdEndsWith = 45394,     // ID_CMD_FILTER_ENDSWITH
    eCmdContains = 45395,     // ID_CMD_FILTER_CONTAINS
    eCmdRegExp = 45396,       // ID_CMD_FILTER_REGEX
  };
  enum ETimer : UINT_PTR { eTimerApply = 1, eTimerFind = 2 };
  static constexpr ULONGLONG kTypingPause = 500;
  static constexpr size_t kHistoryMaximum = 20;
  static constexpr LONG kModeMenu = 40066;  // VXR_MENU_TREE_FILTER
  static constexpr const char16_t* kHistoryKey = u"panels.filter.folder.history";
  static constexpr const char16_t* kFindHistoryKey = u"panels.filter.folder.findhistory";

  // A box of the form and the bit it sets in the record.
  struct SCheck {
    UINT id;
    DWORD flag;
  };

  explicit CFVFolderFilter(CWnd* pParent);
  ~CFVFolderFilter() override;

  void OnInitialUpdate() override;

  const STreeFilter& Filter() const { return *m_pFilter; }
  // The list with the text in front: an equal entry removed, the list cut
  // to the maximum; an empty text leaves it as it is.
  static std::vector<CString> PushHistory(std::vector<CString> history, const CString& strText);
  // Whether the text is a regular expression the tree can use.
  static bool PatternCompiles(const CString& strPattern);

 protected:
  CFVFolderFilter(UINT nTemplateId, const CString& strDialogId, CWnd* pParent, std::shared_ptr<STreeFilter> pFilter);

  // ---- what differs between the forms
  virtual std::span<const SCheck> Checks() const;
  virtual UINT FilterTextId() const { return eFilterText; }
  virtual const char16_t* HistoryKey() const { return kHistoryKey; }
  virtual const char16_t* FindHistoryKey() const { return kFindHistoryKey; }
  // The tree's current filter into the record (OnInitialUpdate).
  virtual void TakeTreeFilter();
  // The record to the tree pane.
  virtual void ApplyToTree();
  virtual void FindInTree(const CString& strText, bool bForward);
  // A find-history entry chosen: a find here.
  virtual void OnFindSelChange();
  // ----

  // The tree pane: the owner of the parent pane, else the parent.
  CWnd* TreePane() const;
  STreeFilter& Record() { return *m_pFilter; }
  void ArmTimer(ETimer timer, UINT nDelay);
  void DoFind(bool bForward);

  BOOL OnInitDialog() override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  void OnModeDropDown();
  void OnFilterEditChange();
  void OnFindEditChange();
  void OnBoxClicked();
  void OnFilterSelChange();
  void OnFindSelChangeMsg();
  void OnHideEmptyClicked();
  void OnHideNonEmptyClicked();
  void OnFindBackward();
  void OnFindForward();
  void OnModeStartsWith();
  void OnModeEndsWith();
  void OnModeContains();
  void OnModeRegExp();
  void OnUpdateMode(CCmdUI* pCmdUI);
  void OnClear();
  void OnDeleteHistory();
  void OnUpdateAlways(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void ChooseMode(int nMode);
  // After the typing pause: false while the user still types.
  bool TypingDone() const;
  void RunApplyTimer();
  void RunFindTimer();
  // The text put into the stored history and the combo refilled from it.
  void RememberText(UINT nComboId, const char16_t* pszKey, const CString& strText);
  void FillCombo(UINT nComboId, const char16_t* pszKey);
  CString ComboText(UINT nComboId) const;
  DWORD CheckedFlags() const;
  void ExcludeOther(UINT nClicked, UINT nOther);

  std::vector<std::unique_ptr<CFFBButton>> m_buttons;
  // Shared so that the category record is deleted as what it is.
  std::shared_ptr<STreeFilter> m_pFilter;
  ULONGLONG m_nLastKeyTime = 0;
};
