#pragma once
// CGroupFormulaWnd: the formula window, the editor of one formula
// category's formula, hosted by the formula dialog. A static splitter puts
// a task panel on the left and the formula editor (CGroupFormulaEditorWnd)
// on the right. The panel's groups, one open at a time: formula elements
// (0, links of the formula item table), folders (1), categories (2) and
// collections (3), each of the last three holding a picker tree that is
// filled the first time its group opens. A click on a link or a picked
// item inserts its fragment at the editor's caret; a picked name the
// formula language cannot carry is refused with a message instead.
//
// The group open when the window goes is kept per user and machine
// ("dlg.groupfrm.lasttabsel") and opened again, with its picker loaded, by
// the next window. The window never checks the formula: GetFormula gives
// the editor's text to the dialog, which has the engine parse it.
//
// GUI thread only. Error rule: a category that cannot be read leaves the
// editor empty; a folder or category the engine cannot give inserts
// nothing; the edited category itself and a collection formulas cannot
// name beep; nothing throws.
#include <memory>

#include "ui/XTPCommandBarsFrame.h"
#include "ui/XTPSplitter.h"
#include "ui/XTPTaskPanel.h"

class CGroupFormulaEditorWnd;
class CGFWFolderTree;
class CGFWGroupTree;
class CGFWCollectionTree;
class CRKEngine5;
typedef struct _TREEITEM* HTREEITEM;

class CGroupFormulaWnd : public CXTPFrameWnd {
 public:
  static constexpr const char16_t* kLastGroupKey = u"dlg.groupfrm.lasttabsel";
  static constexpr const char16_t* kDialogId = u"VXRMDLG_GROUP_FORMULA";
  enum EGroup : UINT { eGroupFormulas = 0, eGroupFolders = 1, eGroupCategories = 2, eGroupCollections = 3 };
  static constexpr UINT kFolderTreeId = 1000, kGroupTreeId = 1001, kCollectionTreeId = 1002;
  static constexpr LONG kIconsBitmap = 47;

  // One link of the formula elements.
  struct SFormulaItem {
    UINT Id;
    const char16_t* Caption;
    int Icon;
    const char16_t* Text;
    bool Quoted;
    const char16_t* TooltipKey;  // empty: no tool tip
    // The text a click inserts.
    CString Inserted() const;
  };
  static const SFormulaItem kFormulaItems[];
  static const int kFormulaItemCount;

  class CGFWTaskPanel : public CXTPTaskPanel {};

  explicit CGroupFormulaWnd(UINT nGroupId);
  ~CGroupFormulaWnd() override;

  CString GetFormula() const;
  UINT GetGroupId() const { return m_nGroupId; }

  // The fragments of picked items (the pickers' clicks come here).
  void InsertFolder(HTREEITEM hItem);
  void InsertGroup(HTREEITEM hItem);
  void InsertCollection(HTREEITEM hItem);

  CGFWTaskPanel& GetTaskPanel() { return m_taskPanel; }
  CGroupFormulaEditorWnd* GetEditorWnd() const { return m_pEditor.get(); }
  CGFWFolderTree* GetFolderTree() const { return m_pFolderTree.get(); }
  CGFWGroupTree* GetGroupTree() const { return m_pGroupTree.get(); }
  CGFWCollectionTree* GetCollectionTree() const { return m_pCollectionTree.get(); }
  bool IsPickerLoaded(UINT nGroup) const;
  int GetBeepCountForTesting() const { return m_nBeeps; }

  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // The collections formulas name by their invariant names (else by their
  // display names); false for one they cannot name.
  static bool NamesCollection(int id, bool& invariant);

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  LRESULT OnTaskPanelNotify(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CRKEngine5* Engine() const;
  void Beep();
  void SetUpIcons();
  void AddFormulaGroup();
  void AddPickerGroups();
  // The picker's window as its group's control item, owned by this window.
  void AddPickerItem(CXTPTaskPanelGroup* group, CWnd& tree);
  CXTPTaskPanelGroup* AddGroup(UINT nId, const char16_t* captionKey, const char16_t* tooltipKey);
  void LoadPicker(UINT nGroup);
  void LoadFormula();
  // The operand goes in; an empty one was refused for the named object.
  void InsertOperand(const CString& operand, const CString& name);

  const UINT m_nGroupId;
  CXTPSplitterWnd m_splitter;
  CGFWTaskPanel m_taskPanel;
  std::unique_ptr<CGroupFormulaEditorWnd> m_pEditor;
  std::unique_ptr<CGFWFolderTree> m_pFolderTree;
  std::unique_ptr<CGFWGroupTree> m_pGroupTree;
  std::unique_ptr<CGFWCollectionTree> m_pCollectionTree;
  int m_nBeeps = 0;
};
