#pragma once
// CFPFVolders: the folders filter form (template 229,
// "VXRMDLG_FILTERPANEL_FOLDERS") and CFCPFolders, its panel (panel id 700,
// key "FOLDERS"), bound to the folders filter (CRKQueryFolders, filter id
// 1400) of the container's query. The database's folder tree with file
// counts within the container's scope; drives, media and folders marked to
// include or exclude, each with or without its sub-folders (tree states 4
// to 7, filter modes 1 to 4); a text search in the tree; reset.
//
// The filter names drives by name and media by their drive's name and
// serial, as the catalogue keeps them. A mark the tree cannot show now (a
// medium of a drive the tree shows without its media level, a node the
// tree does not show) is kept beside the tree, written back with the
// tree's marks and listed in the panel caption's tip; only a mark whose
// folder, drive or medium the catalogue no longer holds is dropped, as is
// an entry of an unknown mode. A kept mark goes onto the tree as soon as
// the tree shows its item.
//
// While the form loads (from construction to the end of OnInitDialog, in
// LoadFromQuery and from the start of its destruction) the tree's notices
// change nothing.
//
// User-interface thread only. Error rule: a query without the filter
// leaves the form as it is; nothing throws.
#include <memory>
#include <vector>

#include "engine/query/RKQueryCollections.h"
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "src/app/panes/RKFCButton.h"
#include "ui/AfxCtrls.h"

class CRKFolderTreeCtrl;

class CFPFVolders : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 229;
  enum EControl : int {
    eCtrlPlace = 1004,
    eCtrlTree = 1001,
    eCtrlSearch = 1101,
    eCtrlFindPrev = 1080,
    eCtrlFindNext = 1081,
    eCtrlReset = 1078,
  };
  static constexpr UINT_PTR kSearchTimer = 1;
  static constexpr UINT kSearchDelayMs = 500;

  explicit CFPFVolders(CFilterContainerPanel* panel);
  ~CFPFVolders() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;
  void OnAppEvent(const SAppEvent& event) override;

  void OnFindPrev();
  void OnFindNext();

  CRKFolderTreeCtrl* GetTree() const { return m_tree.get(); }
  bool IsLoading() const { return m_loading; }
  // The marks of the filter that the tree does not show now.
  const std::vector<CRKQueryFolders::SItem>& GetKeptMarks() const { return m_kept; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnTimer(UINT_PTR nIDEvent);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void SetUpControls();
  void CreateTree();
  // The mark onto the tree; false when the tree shows no item for it.
  bool ShowMark(const CRKQueryFolders::SItem& item);
  // Kept marks the tree shows by now go onto it; those the catalogue lost go.
  void SettleKeptMarks();
  void ShowKeptMarksInTip();
  void Modified();

  std::unique_ptr<CRKFolderTreeCtrl> m_tree;
  CStatic m_place;
  CRKFCButton m_btnReset, m_btnFindPrev, m_btnFindNext;
  CEdit m_search;
  std::vector<CRKQueryFolders::SItem> m_kept;
  bool m_loading = true;
};

class CFCPFolders : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 700;
  static constexpr int kFilterId = 1400;

  explicit CFCPFolders(CFilterContainerBase* container);

  CFPFVolders* GetFoldersForm() const;

 protected:
  CFilterContainerFormView* NewForm() override;
};
