#pragma once
// CFCPFilterManager: the first panel of the filter panel. Its form
// (CFVFCFilterManager) lists the active query, then the saved filter sets,
// each with a check box: the checked entries form the chain the container
// runs (the saved sets in list order, then the active query). Its height is
// dragged with a splitter at its bottom (at least 50 pixels) and kept per
// workspace and container ("panels.filter.mgrheight"). A saved set added,
// deleted or renamed by another filter panel refills the list with the same
// set selected; a change by the own container does not.
//
// User-interface thread only. The listed sets belong to the container and
// stay valid until it reloads them, which it does before a refill. Error
// rule: a missing form or list answers empty; nothing throws.
#include <memory>
#include <vector>

#include "src/app/filterpanel/FilterContainerFormView.h"
#include "src/app/filterpanel/FilterContainerPanel.h"

class CFCPFilterManager;
class CRKQuery;
class CSplitterTrackerWnd;

class CFVFCFilterManager : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 230;
  static constexpr UINT kListId = 1094;

  class CCLB : public CFilterContainerFormView::CFCFVCheckListBox {
   public:
    COLORREF GetItemTextColor(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    bool IsItemBold(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    COLORREF m_accent = RGB(255, 160, 0);
  };

  explicit CFVFCFilterManager(CFCPFilterManager* panel);
  ~CFVFCFilterManager() override;

  // Entry 0 the active query (checked), then the saved sets unchecked; the
  // set of that GUID is selected, else the entry selected before (clamped).
  void FillList(const CString* guidToSelect);
  CString GetCaption(bool enabled) const;
  CCLB& List() { return m_list; }
  // The ID of the selected entry's set as the list was filled: read without
  // the entry's pointer, which the container's reload of its sets has freed
  // by the time an event of another panel arrives.
  CString SelectedID() const;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CFCPFilterManager* m_manager;
  CCLB m_list;
  std::vector<CString> m_ids;  // per entry, as filled
};

class CFCPFilterManager : public CFilterContainerPanel {
 public:
  static constexpr int kPanelId = 0;
  static constexpr int kMinStoredHeight = 50;
  static constexpr int kSplitterHeight = 8;
  static constexpr UINT kSplitterId = 200;
  static constexpr const char16_t* kHeightKey = u"panels.filter.mgrheight";

  explicit CFCPFilterManager(CFilterContainerBase* container);
  ~CFCPFilterManager() override;

  void RecalcLayout() override;
  CSize GetSize() override;
  void SaveSettings() override;
  void LoadSettings() override;
  void OnAppEvent(const SAppEvent& event) override;
  void SetEnabled(bool enabled) override;

  void GetCheckedFilterSets(std::vector<CRKQuery*>& sets);
  bool HasActiveFilters();
  void CheckFilterSets(const std::vector<CString>& guids);
  CRKQuery* GetSelectedFilterSet();
  void Refill(const CString* guidToSelect);
  void UpdateCaption(bool enabled);

  CFVFCFilterManager* GetForm() const { return m_form; }
  int GetStoredHeight() const { return m_storedHeight; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  bool HasList() const;

  CFVFCFilterManager* m_form = nullptr;  // deletes itself with its window
  std::unique_ptr<CSplitterTrackerWnd> m_splitter;
  int m_storedHeight = 0;
};
