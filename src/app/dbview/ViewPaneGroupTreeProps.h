#pragma once
// CViewPaneGroupTreeProps: the properties sub-pane (0xF100301) of the
// category tree pane: the properties of the tree's focused category in a
// property grid (control id 1000), edited in place and written through the
// engine, each write after an undo record (a category task put on the
// application's undo stack). Sealed, colour coding, both colours, no
// calculation and the assign action apply to every selected category and
// the focused one; the other edits to the shown category alone. For the
// keywords root the grid also shows and edits the first level of its
// data-driven definition.
//
// Properties (container 0, object-property templates of the resource file
// under "objectproperties.category.*", the grid options in the second flag
// word): 5 calculation failed, 10 name, 20 description, 30 alias target,
// 35 aliases of it, 40 sealed, 50 colour coding, 60 text colour, 61 back
// colour, 80 formula, 85 data-driven, 88 not recalculated automatically,
// 90 no calculation, 100 assign action; 500 keep empty levels, 1000 auto
// group, 1100 start and length ("2,4"), 1400 hierarchy separators (";"
// between them, "~" makes the next character plain).
//
// Engine events changing the shown category (10000/501, 5600/103) reload
// it 250 ms later through timer 1, never while an in-place button's dialog
// is open; a refused write reloads it at once.
//
// Layout record (CViewPaneGridBase; per user, the live workspace's key
// "views.database.panes.layout.groups.props").
//
// GUI thread only. Error rule: a refused write is logged and shown with
// the category's name, its undo record is taken off again and the grid
// shows what the engine holds; text the validator refuses never reaches
// the engine; an unknown category leaves the values as they were; event
// reactions log what they catch and swallow it.
#include <vector>

#include "base/VXPropertyHandler.h"
#include "src/app/dbview/ViewPaneGridBase.h"
#include "src/app/dbview/ViewPaneGroupTree.h"

class CRKEngine5;
class CRKGroup5;

class CViewPaneGroupTreeProps : public CViewPaneGridBase, public VXPropertyHandler, public CViewPaneGroupTreeNodeView {
 public:
  static constexpr int kPaneId = CViewPaneGroupTree::kPropsPaneId;
  enum EProperty : int {
    ePropError = 5,
    ePropName = 10,
    ePropComment = 20,
    ePropAlias = 30,
    ePropAliasList = 35,
    ePropSealed = 40,
    ePropColorCoded = 50,
    ePropTextColor = 60,
    ePropBackColor = 61,
    ePropFormula = 80,
    ePropDataDriven = 85,
    ePropDataDrivenManual = 88,
    ePropNoCalc = 90,
    ePropAssignAction = 100,
    ePropLevelKeepEmpty = 500,
    ePropLevelAutoGroup = 1000,
    ePropLevelStartLength = 1100,
    ePropLevelHierSeps = 1400,
  };
  // The change masks the engine passes on in its category-changed event.
  enum : UINT { eMaskFormula = 8, eMaskDescription = 64, eMaskFlags = 128, eMaskColors = 512, eMaskColorMode = 640 };
  // Flag bits of a category the pane reads beside CRKGroup5's own.
  enum : DWORD { eFlagTextColor = 0x1000, eFlagBackColor = 0x2000 };
  enum : UINT_PTR { eTimerReload = 1 };
  static constexpr UINT kReloadDelay = 250;
  static constexpr const char16_t* kLayoutKey = u"views.database.panes.layout.groups.props";
  // The data-driven definition was stored: group 5600, code 103.
  static constexpr UINT kEventGroupData = 5600, kEventGroupDataStored = 103;

  CViewPaneGroupTreeProps(CViewPaneGroupTreeCtrl* pTree, CViewWndClientBase* pClient);
  ~CViewPaneGroupTreeProps() override;

  // ---- the virtual operations overridden
  int OnAppEvent(const SAppEvent& event) override;
  void StoreWorkspaceData() override { OnStoreWorkspaceData(); }
  void ShowNode(const CDBGroupTree::NodePtr& node) override { ShowCategory(node); }
  // ----

  // The node's category, or (null) the grid hidden and disabled.
  void ShowCategory(const CDBGroupTree::NodePtr& node);
  // Writes the row's new value, by its property id.
  void ApplyChange(VXPropertyXTPGridItem* pItem);
  // The in-place button of 30, 80 or 85.
  void OnInPlaceButton(VXPropertyXTPGridItem* pItem);
  // The validator's rules (PGTPGridValidatorGTP): false refuses the text.
  bool ValidateText(VXPropertyXTPGridItem* pItem, const CString& strText);
  bool IsEditableRow(VXPropertyXTPGridItem* pItem) const;

  const CDBGroupTree::NodePtr& GetShownNode() const { return m_node; }
  // Whether the in-place button of the row opens a dialog: the category
  // selector of 30 does; the formula (80) and data-driven (85) dialogs are
  // not built yet, and 35 has none, so those rows show no button.
  static bool HasInPlaceDialog(int nPropertyId);

  // Parsers of the keyword-level texts: false for a text of another form.
  static bool ParseStartLength(const CString& strText, int& nStart, int& nLength);
  static bool ParseHierSeps(const CString& strText, std::vector<CString>& separators);
  static CString FormatHierSeps(const std::vector<CString>& separators);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  // ---- the templates and the display (ViewPaneGroupTreeProps.cpp)
  void AddCategoryTemplate(VXPropertySchema::EType eType, int nId, const char16_t* pszResId, DWORD dwOptions);
  void SetRow(int nId, bool bReadOnly, bool bHidden);
  void ShowValues(const CRKGroup5& group, CRKEngine5& engine);
  void ShowAliases(const CRKGroup5& group, CRKEngine5& engine, bool bReadOnlyDb);
  void ShowColors(const CRKGroup5& group, bool bReadOnlyDb, bool bColorAllowed);
  void ShowDataDriven(const CRKGroup5& group, CRKEngine5& engine, bool bReadOnlyDb);
  void ShowKeywordLevel(const CRKGroup5& group, CRKEngine5& engine, bool bReadOnlyDb);
  void Reload(UINT nDelay);

  // ---- the changes (ViewPaneGroupTreePropsChange.cpp)
  std::vector<UINT> Targets() const;
  // The undo record of the category, kept on the undo stack; false when it
  // could not be made (the category is then left alone).
  bool RecordUndo(UINT nId);
  // A refused write: the undo record off again, the reload started.
  void Refused();
  void ShowRefusal(DWORD dwResult, UINT nId);
  // Each target whose record the change alters is written with the mask;
  // stopAtRefusal ends the walk at the first refusal.
  template <typename Change>
  DWORD WalkTargets(UINT nMask, bool bStopAtRefusal, Change&& change);
  DWORD ChangeName(VXProperty& property);
  DWORD ChangeDescription(VXProperty& property);
  DWORD ChangeAlias(VXProperty& property);
  DWORD ChangeFormula(VXProperty& property);
  DWORD ChangeFlag(VXProperty& property, DWORD dwFlag, bool bStopAtRefusal);
  DWORD ChangeColorMode(VXProperty& property);
  DWORD ChangeColor(VXProperty& property, DWORD dwFlag, bool bBack);
  DWORD ChangeAssignAction(VXProperty& property);
  void ChangeKeywordLevel(int nId, VXProperty& property);
  // The category selector for the alias target (the in-place button of 30).
  void PickAlias(VXPropertyXTPGridItem* pItem);

  CDBGroupTree::NodePtr m_node;
  CString m_strStartLengthSep = u",";
  CString m_strHierSepListSep = u";";
  WORD m_wEscape = u'~';
  CViewPaneGroupTreeCtrl* m_pTree;  // not owned
  // Set for the whole press of an in-place button: no reload meanwhile.
  bool m_bInPlaceButton = false;
};

// The rule of the pane's grid: the formula parsed before it is taken, the
// keyword level's texts in their forms, the data-driven row only through
// its button.
class PGTPGridValidatorGTP : public VXPropertyXTPGridValidator {
 public:
  PGTPGridValidatorGTP(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer, CViewPaneGroupTreeProps* pPane)
      : VXPropertyXTPGridValidator(pGrid, pContainer), m_pPane(pPane) {}

  bool Validate(VXPropertyXTPGridItem* pItem, const CString& strText) override {
    return m_pPane->ValidateText(pItem, strText);
  }
  bool CanEdit(VXPropertyXTPGridItem* pItem) override { return m_pPane->IsEditableRow(pItem); }
  // A colour row without a value has no colour of its own.
  bool TakesEmptyAsNoValue(VXPropertyXTPGridItem* pItem) override {
    return pItem->GetID() == CViewPaneGroupTreeProps::ePropTextColor ||
           pItem->GetID() == CViewPaneGroupTreeProps::ePropBackColor;
  }

 private:
  CViewPaneGroupTreeProps* m_pPane;
};
