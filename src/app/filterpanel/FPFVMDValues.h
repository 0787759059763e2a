#pragma once
// CFPFVMDValues: the form of a metadata value panel (template 2261,
// "VXRMDLG_FILTERPANEL_MDVALUES") and CFCPMDValues, its panel (panel ids
// 1300 to 1304, key "MDVAL"), each bound to one values filter of the
// container's query (CRKQueryMDValues, filter id 1700 plus the panel
// index). The user picks a tag; the worker reads its values, and the form
// lists those the container's files carry, each with the number of such
// files, in a three-state list: checked values are included, values in the
// third state excluded. Values chosen earlier that no shown file carries are
// listed last with the count 0.
//
// The tags picked last (at most 20, per container and panel) are kept in
// the database's settings store under "dlg.filter.values.taglru.%d.%d".
//
// User-interface thread only; the worker's result arrives as its posted
// message. Error rule: a query without the filter leaves the form as it is;
// a tag of more than 10000 values shows a popup and changes no filter;
// nothing throws.
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "engine/query/RKQueryMetadata.h"
#include "src/app/filterpanel/FPFVCountedList.h"
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "src/app/markup/MarkupListCtrl.h"
#include "win32/WinString.h"

class CFPFVMDValuesDelegate;
class CRKBusyOverlayWnd;
class CRKEngine5;
class CRKFCButton;

class CFPFVMDValues : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 2261;
  enum EControl : int {
    eTagCombo = 1045,
    eBrowse = 1104,
    eModeAny = 1084,
    eModeAll = 1085,
    eModeNonEmpty = 1086,
    eInvert = 1043,
    eValues = 1044,
    eFilterText = 1101,
    eFilterReset = 1079,
    eCounts = 1046,
    eReset = 1078,
    eOverlay = 1002,
  };
  static constexpr UINT_PTR kRefreshTimer = 1, kCountsTimer = 2;
  static constexpr UINT kTypingDelayMs = 500, kMetadataDelayMs = 2000;
  static constexpr size_t kRecentTags = 20;
  static constexpr UINT kDroppedWidth = 200;
  // Engine events of group 10000: metadata values set, deleted or written back.
  static constexpr UINT kMetadataEventGroup = 10000;

  class CCLB : public CFPFVCountedList {};

  CFPFVMDValues(CFilterContainerPanel* panel, int valueIndex);
  ~CFPFVMDValues() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;
  void OnPanelExpanded(bool expanded) override;
  void OnAppEvent(const SAppEvent& event) override;
  bool IsFilterUsable() override;

  // The item of the tag combo (at the end for a position below 0); its
  // index. An image id of 0 or more takes the template with the image.
  int AddTagItem(const CString& text, UINT tag, int imageId, int position);
  // The tag first under the empty entry, selected; a new tag clears the
  // old tag's chosen values through the next refresh.
  void SelectTag(UINT tag);
  void RefreshValues(bool force);
  // The list's check states merged into the parameters' values.
  void MergeCheckStates(CRKQueryMDValues::SParams& params);
  void UpdateCountsText();
  void OnReset();
  void OnBrowseTag();

  int GetValueIndex() const { return m_valueIndex; }
  UINT GetCurrentTag() const { return m_currentTag; }
  UINT GetSelectedTag() const;
  bool IsRunning() const { return m_running; }
  bool IsRefreshPending() const { return m_pendingRefresh; }
  CCLB& GetValueList() { return m_values; }
  CMarkupComboCtrl& GetTagCombo() { return m_tagCombo; }
  CRKBusyOverlayWnd* GetOverlay() const { return m_overlay.get(); }
  CFPFVMDValuesDelegate* GetWorker() const { return m_worker.get(); }
  // The settings key of the recent tags, "dlg.filter.values.taglru.%d.%d".
  CString RecentTagsKey() const;
  // The tag ids of the combo items that go into the recent list, in order.
  std::vector<UINT> RecentTags() const;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CRKQueryMDValues* Filter() const;
  CRKEngine5* Engine() const;
  void FillTagCombo();
  void StartWorker(UINT tag);
  void StopWorker();
  void SetTagCaption(UINT tag);
  void SetModified();
  void OnValuesReady(WPARAM wParam, LPARAM lParam);
  void ShowTooMany();
  void RebuildList();
  void OnValueCheckChange();
  void RememberChecks();
  void OnFilterTextChanged();
  CString FilterText() const;
  int FindTagItem(UINT tag) const;
  UINT TagOfItem(int index) const;

  int m_valueIndex;
  CMarkupComboCtrl m_tagCombo;
  CCLB m_values;
  std::unique_ptr<CRKFCButton> m_resetButton;
  std::unique_ptr<CRKFCButton> m_filterResetButton;
  std::unique_ptr<CRKBusyOverlayWnd> m_overlay;
  std::unique_ptr<CFPFVMDValuesDelegate> m_worker;
  bool m_running = false;
  UINT m_currentTag = 0;
  CBitVector m_scope;
  bool m_pendingRefresh = false;
};

class CFCPMDValues : public CFilterContainerFormPanel {
 public:
  static constexpr int kFirstPanelId = 1300;
  static constexpr int kFirstFilterId = 1700;
  static constexpr int kPanelCount = 5;

  CFCPMDValues(CFilterContainerBase* container, int valueIndex);

  CFPFVMDValues* GetValuesForm() const;
  int GetValueIndex() const { return m_valueIndex; }

  void SetExpanded(bool expand) override;
  void SetEnabled(bool enabled) override;
  void OnAppEvent(const SAppEvent& event) override;

 protected:
  CFilterContainerFormView* NewForm() override;

 private:
  int m_valueIndex;
};
