#pragma once
// CPPMDPanelCustom: the layout editor's page of one custom panel (a panel of
// tags): its caption, when it shows, and its list of tag controls with each
// control's caption, description, height, colours, switches, its numeric
// or text highlight and up to three display conditions. Tags come in
// through the tag selector (several at once; a tag already in the panel
// moves to the end with the default options), as does each condition's tag
// (one). The page edits a working copy of the panel: the details shown
// belong to the current tag and reach the copy when the selection changes,
// before tags are added and when the page is left (GetPanelData, which also
// puts the controls into the list's order). The details of a removed
// control are never stored.
//
// Sound forms kept here: a low bound above the high one stores both as the
// low one; a bound that is no number is not set (the locale's parser reads
// any text as a number, so the text is checked first); a condition whose
// operator entry has item data 0 is stored without a tag; an empty caption
// keeps the caption the panel had when its node was shown.
//
// GUI thread only. Error rule: as CPPMDPanelBase's; the page never refuses
// to be left.
#include <memory>
#include <vector>

#include "src/app/markup/MarkupListCtrl.h"
#include "src/app/mdpanel/PPMDPanelBase.h"
#include "ui/AfxCmn.h"
#include "ui/ToolkitControls.h"
#include "ui/XTPColorPicker.h"

class CBitmap;
class VXMetabase;

class CPPMDPanelCustom : public CPPMDPanelBase {
 public:
  static constexpr UINT kTemplateID = 207;
  enum : int {
    kIDCaption = 1061, kIDTags = 1062, kIDAdd = 1023, kIDRemove = 1024, kIDUp = 1065, kIDDown = 1066,
    kIDTagCaption = 1067, kIDTagDescription = 1381, kIDHideIfEmpty = 1100, kIDFullWidth = 1099, kIDVScroll = 1101,
    kIDRaw = 1107, kIDNumberFormat = 1108, kIDHeightLabel = 1252, kIDHeight = 1068, kIDHeightSpin = 1069,
    kIDFitToContent = 1102, kIDTextColourOn = 1103, kIDTextColour = 1070, kIDBackColourOn = 1104,
    kIDBackColour = 1033, kIDHighlightNone = 1071, kIDHighlightNumber = 1072, kIDHighlightText = 1074,
    kIDLowBound = 1075, kIDHighBound = 1076, kIDRuleOperator = 1077, kIDRuleText = 1078,
    kIDHighlightTextColourOn = 1105, kIDHighlightTextColour = 1073, kIDHighlightBackColourOn = 1106,
    kIDHighlightBackColour = 1034,
  };
  // Each condition's tag field, operator combo, value edit and link radios
  // (the first condition has no link).
  struct SConditionIDs {
    int tag, op, value, andRadio, orRadio;
  };
  static constexpr SConditionIDs kConditionIDs[3] = {
      {1082, 1083, 1084, 0, 0}, {1085, 1086, 1087, 1088, 1089}, {1090, 1091, 1092, 1093, 1094}};
  // The browse edit's notification of its button.
  static constexpr UINT kBrowseNotify = 10051;
  static constexpr int kBrowseStyle = 16;
  static constexpr DWORD kPickerStyle = 0x107;
  static constexpr LONG kButtonBitmap = 87;
  static constexpr int kMinHeight = 1, kMaxHeight = 99;
  static constexpr UINT kListFormat = 9, kListFallbackFormat = 10, kCaptionFormat = 1, kCaptionFallbackFormat = 2;

  // The tag list: Ctrl+Up and Ctrl+Down move, Delete removes.
  class CLBTags : public CMarkupListCtrl {
   public:
    explicit CLBTags(CPPMDPanelCustom* page) : m_page(page) {}

   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

   private:
    CPPMDPanelCustom* m_page;
  };

  // A condition's tag field: its button asks the page (kBrowseNotify).
  class CConditionTagEdit : public CXTPBrowseEdit {
   public:
    void OnBrowse() override;
  };

  explicit CPPMDPanelCustom(VXResManager* pResManager);
  ~CPPMDPanelCustom() override;

  BOOL OnInitDialog() override;
  bool SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) override;
  bool GetPanelData(SLayoutTreeItem* pNode, SPanelDef& panel) override;

  // ---- what the controls do
  void OnAddTags();
  void OnRemoveTag();
  void OnMoveTagUp();
  void OnMoveTagDown();
  void OnTagSelChange();
  void BrowseConditionTag(int row);
  void OnFitToContent();
  // ----

  const SPanelDef& GetWorkingCopy() const { return m_workingCopy; }
  UINT GetCurrentTag() const { return m_currentTag; }
  CListBox& GetTagList() { return m_wndTags; }
  // The tag ids of the list, in its order.
  std::vector<UINT> ListedTags() const;
  // The image of a tag's media kind (the tag selector's list icons).
  static LONG TagImage(UINT category);

 protected:
  void OnUpdateRemove(CCmdUI* pCmdUI);
  void OnUpdateUp(CCmdUI* pCmdUI);
  void OnUpdateDown(CCmdUI* pCmdUI);
  void OnBrowseCondition0();
  void OnBrowseCondition1();
  void OnBrowseCondition2();
  void OnHighlightChanged();
  DECLARE_MESSAGE_MAP()

 private:
  VXMetabase* Store() const;
  void SetButtonPictures();
  void FillTagList(bool keepSelection);
  void AddTagListItem(UINT tag, const CString& name, LONG image);
  void SelectTag(UINT tag);
  UINT SelectedTag() const;
  SControlDef* FindControl(UINT tag);
  void ResetControlDetails();
  void LoadControlDetails(UINT tag);
  void StoreControlDetails(UINT tag);
  void LoadConditions(const SControlDef& control);
  void StoreConditions(SControlDef& control);
  void UpdateEnabling();
  CString CaptionName(UINT tag) const;
  // The selector's choice (empty after Cancel), with the modal flag set meanwhile.
  std::vector<UINT> ChooseTags(bool multiple);

  SPanelDef m_workingCopy;
  UINT m_currentTag = 0;
  CLBTags m_wndTags;
  CSpinButtonCtrl m_wndHeightSpin;
  CXTPColorPicker m_wndTextColour, m_wndBackColour, m_wndHighlightTextColour, m_wndHighlightBackColour;
  CConditionTagEdit m_wndConditionTags[3];
  std::vector<std::unique_ptr<CBitmap>> m_buttonBitmaps;
};
