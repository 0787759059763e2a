#pragma once
// CDlgVarSel: the variable browser every template editor opens. Page 0 of
// its tab control is a tree of every variable of the caller's contexts
// (the mask of CRKVarContext), coloured by context, the category variables
// (schema ids 47 to 256) under "root_cat" and the attribute variables
// ("File.AT.set.attribute" of the file sets) under "root_attr"; the tip of
// a variable is its value for the sample file and its description. Page 1
// is the recent list ("dialogs.varsel.lru" per database, most recent first,
// at most kMaxRecent). A choice goes into the selection edit as "{name}";
// after IDOK the caller reads m_strSelection (braces kept) and the recent
// list holds the name first.
//
// The sample file is the given id, else the focused, the first selected
// or the lowest shown file of the main frame's active file window, else the
// catalogue's lowest id (ChooseSampleFile).
//
// GUI thread only. Error rule: without an engine the tree holds only its two
// roots and the tips are empty; a damaged or longer recent list is read to
// its first kMaxRecent names; nothing throws; a template that cannot be made
// ends DoModal with -1.
#include <memory>
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "src/app/controls/RKListBox.h"
#include "ui/XTPTabControl.h"
#include "ui/WinCtrls.h"
#include "ui/XTPTreeCtrl.h"
#include "win32/WinString.h"

class CRKEngine5;
class CRKVarContext;
class VXFileWnd;


class CDlgVarSel : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1284;
  static constexpr int kIDTabPlace = 1004, kIDSelectionLabel = 1228, kIDSelection = 1226, kIDTagSel = 1006,
                       kIDClearRecent = 1007, kIDCopy = 1129;
  static constexpr int kIDTab = 500, kIDTree = 1225, kIDRecent = 501;
  static constexpr size_t kMaxRecent = 50;
  static constexpr const char16_t* kKeyRecent = u"dialogs.varsel.lru";
  // The schema ids of the category variables, under the first root.
  static constexpr LONG kFirstCategorySchema = 47, kLastCategorySchema = 256;
  // The attribute sets whose attributes are file variables.
  static constexpr int kFileSetClass = 10;
  // The contexts' item colours, in cycle order.
  static constexpr COLORREF kContextColours[5] = {COLORREF(0x00A0000A), COLORREF(0x000A00A0), COLORREF(0x00731473),
                                                  COLORREF(0x007D5FD2), COLORREF(0x00008000)};

  // The tab control holds the tree and the recent list; what they tell it
  // goes on to the dialog.
  class CTab : public CXTPTabControl {
   protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  };

  // nMask: the contexts (CRKVarContext's flags); strPlacementKey: where the
  // window's place is kept ("dlg.varbrowser").
  CDlgVarSel(UINT nFileId, CWnd* pParent, DWORD nMask, const CString& strPlacementKey);
  ~CDlgVarSel() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The first id the order gives: the given one; the window's focused
  // file, its first selected one, its lowest shown one; the catalogue's
  // lowest. 0 without any.
  static UINT ChooseSampleFile(UINT nGiven, const VXFileWnd* pFileWnd, CRKEngine5* pEngine);

  // After IDOK: the selection as the edit held it (with its braces).
  CString m_strSelection;
  const CString& GetVariable() const { return m_strSelection; }

  UINT GetSampleFile() const { return m_nSampleFile; }
  CRKVarContext* GetVarContext() const { return m_pVarContext.get(); }
  CXTPTreeCtrl& GetTree() { return m_wndTree; }
  CRKListBox& GetRecentList() { return m_wndRecent; }
  CTab& GetTab() { return m_wndTab; }
  // The tip the tree would show for the item.
  CString GetInfoTip(HTREEITEM hItem) const;
  // The browser whose modal run is going on, or null.
  static CDlgVarSel* RunningForTesting();

 protected:
  void OnDestroy();
  void OnTreeSelChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnTreeDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnTreeInfoTip(NMHDR* pNMHDR, LRESULT* pResult);
  void OnRecentSelChange();
  void OnRecentDblClk();
  void OnTagSel();
  void OnClearRecent();
  void OnCopy();
  void OnUpdateOK(CCmdUI* pCmdUI);
  void OnUpdateClearRecent(CCmdUI* pCmdUI);
  void OnUpdateCopy(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  // A tree item's variable: its name and its schema's description.
  struct SVariable {
    CString strName;
    CString strDescription;
  };

  void CreateTab();
  void CreateTree();
  void FillTree();
  void FillContextVariables(HTREEITEM hCategories);
  void FillAttributeVariables(HTREEITEM hAttributes, COLORREF colour);
  HTREEITEM AddVariable(const CString& strName, const CString& strDescription, HTREEITEM hParent, COLORREF colour);
  void CreateRecentList();
  void SetAnchors();
  void Choose(const CString& strName);
  CRKEngine5* Engine() const;

  UINT m_nSampleFile = 0;
  std::unique_ptr<CRKVarContext> m_pVarContext;
  CTab m_wndTab;
  CXTPTreeCtrl m_wndTree;
  CRKListBox m_wndRecent;
  std::vector<SVariable> m_variables;
};
