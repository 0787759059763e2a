#pragma once
// The toolkit's property grid, our own window drawn through the drawing
// layer: categories holding rows of caption and value, shown in a view
// (CXTPPropertyGridView, a child of the grid) above a help pane that shows
// the selected row's caption and description.
//
// Rows: a category and every row may hold child rows; a collapsed one hides
// them. The view lists the shown rows in the sort order (categorized: the
// categories with their rows; alphabetical: the categories' rows by
// caption, no categories; none: the categories' rows as added). Only the
// rows in the window are painted; the vertical scroll position is a row
// index. A row is one text line high unless SetHeight or
// SetMultiLinesCount says otherwise.
//
// Editing: a click on the selected row's value, Enter or F2 opens the
// grid's in-place edit (CXTPPropertyGridInplaceEdit, a CEdit) over the
// value. Enter and leaving the edit commit, Escape restores the value. A
// commit asks the row's OnAfterEdit, which may refuse the text; one of a
// changed text then calls the row's OnValueChanged, which stores the
// value and tells the owner XTP_PGN_ITEMVALUE_CHANGED: one notification per
// committed change, none for an unchanged text or an Escape. A row with
// xtpGridItemHasComboButton shows a drop-down button at its value's right
// while selected; pressing it calls the row's OnInplaceButtonDown, which
// asks the owner XTP_PGN_INPLACEBUTTONDOWN first (a non-zero answer takes
// it over), else opens the list of the row's constraints
// (CXTPPropertyGridInplaceList, below the value); a choice there commits
// like Enter.
//
// Notifications reach the owner (SetOwner, else the parent) as
// XTPWM_PROPERTYGRID_NOTIFY with the code in wParam and the row (for
// XTP_PGN_INPLACEBUTTONDOWN the button) in lParam, through the virtual
// SendNotifyMessage.
//
// Ownership: the grid owns its categories and rows from AddCategory,
// InsertCategory and AddChildItem on. A row removed (Remove, ResetContent)
// while its editor is open closes the editor without committing. A row
// removed while the grid is telling its owner something stays alive until
// that notification returns, so the row's own call that sent it can end;
// the grid names it in no later notification.
//
// All of it runs on the grid's thread. Error rule: members that take a row
// answer FALSE or null when it is none of this grid's; nothing else fails
// once the window exists.
#include <memory>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/XTPMarkup.h"
#include "ui/AfxCmn.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"
#include "ui/WinCtrls.h"
#include "win32/WinString.h"

class CXTPPropertyGrid;
class CXTPPropertyGridItem;
class CXTPPropertyGridView;
class CXTPPropertyGridInplaceEdit;
class CXTPPropertyGridInplaceList;

// ---- the notification and its codes
#define XTPWM_PROPERTYGRID_NOTIFY 10975
#define XTP_PGN_SORTORDER_CHANGED 1
#define XTP_PGN_SELECTION_CHANGED 2
#define XTP_PGN_ITEMVALUE_CHANGED 3
#define XTP_PGN_EDIT_CHANGED 4
#define XTP_PGN_INPLACEBUTTONDOWN 5

// The ids of the buttons the flags make.
#define XTP_ID_PROPERTYGRID_COMBOBUTTON 100
#define XTP_ID_PROPERTYGRID_EXPANDBUTTON 101

enum XTPPropertyGridSortOrder {
  xtpGridSortCategorized = 0,
  xtpGridSortAlphabetical = 1,
  xtpGridSortNoSort = 2,
};

enum XTPPropertyGridItemFlags {
  xtpGridItemHasEdit = 1,
  xtpGridItemHasComboButton = 2,
  xtpGridItemHasExpandButton = 4,
};

// ---- a row's choice list
class UIP_API CXTPPropertyGridItemConstraint {
 public:
  CString m_strConstraint;
  DWORD_PTR m_dwData = 0;
  int GetIndex() const { return m_nIndex; }

 private:
  friend class CXTPPropertyGridItemConstraints;
  int m_nIndex = -1;
};

class UIP_API CXTPPropertyGridItemConstraints {
 public:
  // The entry's index, at the end of the list.
  int AddConstraint(LPCWSTR lpszConstraint, DWORD_PTR dwData = 0);
  int GetCount() const { return static_cast<int>(m_items.size()); }
  // The entry's text; empty for an index out of the list.
  CString GetAt(int nIndex) const;
  CXTPPropertyGridItemConstraint* GetConstraintAt(int nIndex) const;
  // The index of the entry of this text; -1 for none.
  int FindConstraint(LPCWSTR lpszConstraint) const;
  void RemoveAll();
  // The entry the value shows (-1: none); the row keeps it current.
  int GetCurrent() const { return m_nCurrent; }
  void SetCurrent(int nIndex) { m_nCurrent = nIndex; }

 private:
  std::vector<std::unique_ptr<CXTPPropertyGridItemConstraint>> m_items;
  int m_nCurrent = -1;
};

// ---- a row's buttons at its value's right
class UIP_API CXTPPropertyGridInplaceButton {
 public:
  CXTPPropertyGridInplaceButton(UINT nID, CXTPPropertyGridItem* pItem) : m_nID(nID), m_pItem(pItem) {}
  UINT GetID() const { return m_nID; }
  CXTPPropertyGridItem* GetItem() const { return m_pItem; }

 private:
  UINT m_nID;
  CXTPPropertyGridItem* m_pItem;
};

class UIP_API CXTPPropertyGridInplaceButtons {
 public:
  int GetCount() const { return static_cast<int>(m_buttons.size()); }
  CXTPPropertyGridInplaceButton* GetAt(int nIndex) const;
  CXTPPropertyGridInplaceButton* Find(UINT nID) const;

 private:
  friend class CXTPPropertyGridItem;
  std::vector<std::unique_ptr<CXTPPropertyGridInplaceButton>> m_buttons;
};

// ---- a number row's spin button and slider, shown while the row is
// selected; each step commits the number like an edit. Each control hears
// PreSubclassWindow once its window is made.
class UIP_API CXTPPropertyGridInplaceRange {
 public:
  void SetMin(int nMin) { m_nMin = nMin; }
  void SetMax(int nMax) { m_nMax = nMax; }
  int GetMin() const { return m_nMin; }
  int GetMax() const { return m_nMax; }
  CXTPPropertyGridItem* GetItem() const { return m_pItem; }

 private:
  friend class CXTPPropertyGridItem;
  int m_nMin = 0;
  int m_nMax = 100;
  CXTPPropertyGridItem* m_pItem = nullptr;
};

class UIP_API CXTPPropertyGridInplaceSpinButton : public CSpinButtonCtrl, public CXTPPropertyGridInplaceRange {};

class UIP_API CXTPPropertyGridInplaceSlider : public CSliderCtrl, public CXTPPropertyGridInplaceRange {};

// ---- rows
class UIP_API CXTPPropertyGridItems {
 public:
  int GetCount() const { return static_cast<int>(m_items.size()); }
  CXTPPropertyGridItem* GetAt(int nIndex) const;
  // The first row of this caption or id among these rows and theirs.
  CXTPPropertyGridItem* FindItem(LPCWSTR lpszCaption) const;
  CXTPPropertyGridItem* FindItem(UINT nID) const;

 private:
  friend class CXTPPropertyGridItem;
  friend class CXTPPropertyGrid;
  std::vector<std::unique_ptr<CXTPPropertyGridItem>> m_items;
};

class UIP_API CXTPPropertyGridItem : public CCmdTarget {
 public:
  explicit CXTPPropertyGridItem(LPCWSTR lpszCaption, LPCWSTR lpszValue = u"");
  explicit CXTPPropertyGridItem(UINT nID, LPCWSTR lpszValue = u"");
  ~CXTPPropertyGridItem() override;
  CXTPPropertyGridItem(const CXTPPropertyGridItem&) = delete;
  CXTPPropertyGridItem& operator=(const CXTPPropertyGridItem&) = delete;

  void SetCaption(LPCWSTR lpszCaption);
  CString GetCaption() const { return m_strCaption; }
  UINT GetID() const { return m_nID; }
  void SetID(UINT nID) { m_nID = nID; }
  // Stores the value (and the current constraint of that text) and repaints;
  // tells nobody.
  virtual void SetValue(CString strValue);
  virtual CString GetValue() const { return m_strValue; }
  void SetDescription(LPCWSTR lpszDescription);
  CString GetDescription() const { return m_strDescription; }
  void SetReadOnly(BOOL bReadOnly = TRUE);
  virtual BOOL GetReadOnly() const { return m_bReadOnly; }
  // xtpGridItemHasEdit | xtpGridItemHasComboButton | xtpGridItemHasExpandButton:
  // the buttons follow the flags.
  void SetFlags(UINT nFlags);
  UINT GetFlags() const { return m_nFlags; }
  CXTPPropertyGridItemConstraints* GetConstraints() { return &m_constraints; }
  // TRUE: the value is one of the constraints, chosen from their list only.
  void SetConstraintEdit(BOOL bConstraintEdit) { m_bConstraintEdit = bConstraintEdit; }
  BOOL GetConstraintEdit() const { return m_bConstraintEdit; }
  // How many entries the constraints' list shows before it scrolls (8
  // unless set; at least 1).
  void SetDropDownItemCount(int nCount);
  int GetDropDownItemCount() const { return m_nDropDownItems; }
  CXTPPropertyGridInplaceButtons* GetInplaceButtons() { return &m_buttons; }
  // The row's spin button or slider (made once, the row keeps it).
  CXTPPropertyGridInplaceSpinButton* AddSpinButton();
  CXTPPropertyGridInplaceSlider* AddSliderControl();
  // A program's own spin button or slider, which the row owns from the
  // call on (replacing one it had); null makes the toolkit's.
  CXTPPropertyGridInplaceSpinButton* AddSpinButton(CXTPPropertyGridInplaceSpinButton* pSpin);
  CXTPPropertyGridInplaceSlider* AddSliderControl(CXTPPropertyGridInplaceSlider* pSlider);
  CXTPPropertyGridInplaceSpinButton* GetSpinButton() const { return m_pSpin.get(); }
  CXTPPropertyGridInplaceSlider* GetSlider() const { return m_pSlider.get(); }

  // ---- children
  // The row added under this one (null for a row already placed).
  CXTPPropertyGridItem* AddChildItem(CXTPPropertyGridItem* pItem);
  CXTPPropertyGridItems* GetChilds() { return &m_childs; }
  BOOL HasChilds() const { return m_childs.GetCount() > 0; }
  void Expand();
  void Collapse();
  BOOL IsExpanded() const { return m_bExpanded; }
  CXTPPropertyGridItem* GetParentItem() const { return m_pParent; }
  virtual BOOL IsCategory() const { return FALSE; }
  // A hidden row is not shown, nor its children.
  virtual void SetVisible(BOOL bVisible);
  BOOL IsVisible() const { return m_bVisible; }
  // Takes the row (and its children) out of its grid and frees it.
  void Remove();

  void SetItemData(DWORD_PTR dwData) { m_dwData = dwData; }
  DWORD_PTR GetItemData() const { return m_dwData; }
  // The row's height in pixels (0: one text line), or its lines of text.
  void SetHeight(int nHeight);
  int GetHeight() const { return m_nHeight; }
  void SetMultiLinesCount(int nCount);
  int GetMultiLinesCount() const { return m_nLines; }
  // A masked value (a password) is drawn as one mask character per
  // character, and edited in a masked edit that starts with the value; 0
  // shows it plainly (the default).
  void SetPasswordMask(WCHAR chMask = u'*');
  WCHAR GetPasswordMask() const { return m_chPasswordMask; }

  // ---- in its grid
  CXTPPropertyGrid* GetGrid() const { return m_pGrid; }
  void Select();
  BOOL IsSelected() const;
  void EnsureVisible();
  // In the view's client area; empty while the row is not shown.
  CRect GetItemRect() const;
  virtual CRect GetValueRect() const;
  // The part of a value rectangle left of the buttons, spin button and
  // slider: where the value's text and its edit go.
  CRect TextRect(const CRect& rcValue) const;
  // The depth under its category (the category's indent added).
  int GetIndent() const;

  // ---- what a program's row overrides
  // A committed text: stores it through SetValue and tells the owner.
  virtual void OnValueChanged(CString strValue);
  // TRUE: the row's editor may open (by default: it is not read-only).
  virtual BOOL OnRequestEdit();
  // The in-place edit's styles (ES_...).
  virtual DWORD GetEditStyle() const;
  // The text of a committed edit before it is compared and stored: FALSE
  // refuses it (a validator's answer), and the row keeps its value.
  virtual BOOL OnAfterEdit(CString& strValue);
  // An edit that ended without a commit (Escape, a list given up; a
  // program's dialog cancelled).
  virtual void OnCancelEdit();
  // A press on one of the row's buttons.
  virtual void OnInplaceButtonDown(CXTPPropertyGridInplaceButton* pButton);
  // TRUE: the row drew its value itself in rcValue.
  virtual BOOL OnDrawItemValue(CDC& dc, CRect rcValue);
  // One entry of the constraints' list in rc.
  virtual void OnDrawItemConstraint(CDC* pDC, CXTPPropertyGridItemConstraint* pConstraint, CRect rc, BOOL bSelected);
  // The text the view shows and the edit starts with.
  virtual CString GetViewValue() { return GetValue(); }
  // The text the edit committed, made the row's value.
  virtual void SetValueText(CString strValue) { SetValue(strValue); }
  // The edit that opens over the value: the grid's own unless a program's
  // row gives one of its own (which must outlive the open edit).
  virtual CXTPPropertyGridInplaceEdit& GetInplaceEdit();
  virtual void OnSelect();
  virtual void OnDeselect();
  virtual BOOL OnLButtonDblClk(UINT nFlags, CPoint point);
  // TRUE: the row took the key.
  virtual BOOL OnKeyDown(UINT nChar);

 protected:
  CString m_strCaption;
  CString m_strValue;
  CString m_strDescription;

 private:
  friend class CXTPPropertyGrid;
  friend class CXTPPropertyGridItemCategory;
  friend class CXTPPropertyGridPaintManager;
  // A text of the row as last measured in its paint manager's font.
  struct TextExtent {
    CString strText;
    int cx = -1;
    int nFontGeneration = 0;
    HFONT hFont = nullptr;
  };
  TextExtent m_captionExtent;
  TextExtent m_valueExtent;
  void Attach(CXTPPropertyGrid* pGrid, CXTPPropertyGridItem* pParent);
  void RebuildButtons();
  // The spin button and slider over the value while selected, else none.
  void PlaceInplaceControls(bool bShow);
  std::unique_ptr<CXTPPropertyGridInplaceSpinButton> m_pSpin;
  std::unique_ptr<CXTPPropertyGridInplaceSlider> m_pSlider;
  UINT m_nID = 0;
  UINT m_nFlags = xtpGridItemHasEdit;
  BOOL m_bReadOnly = FALSE;
  BOOL m_bConstraintEdit = FALSE;
  BOOL m_bExpanded = FALSE;
  BOOL m_bVisible = TRUE;
  DWORD_PTR m_dwData = 0;
  int m_nHeight = 0;
  int m_nLines = 1;
  WCHAR m_chPasswordMask = 0;
  int m_nDropDownItems = 8;
  CXTPPropertyGridItemConstraints m_constraints;
  CXTPPropertyGridInplaceButtons m_buttons;
  CXTPPropertyGridItems m_childs;
  CXTPPropertyGridItem* m_pParent = nullptr;
  CXTPPropertyGrid* m_pGrid = nullptr;
};

// A category: a caption row, expanded from the start, that holds rows.
class UIP_API CXTPPropertyGridItemCategory : public CXTPPropertyGridItem {
 public:
  explicit CXTPPropertyGridItemCategory(LPCWSTR lpszCaption);
  explicit CXTPPropertyGridItemCategory(UINT nID);
  BOOL IsCategory() const override { return TRUE; }
  // The indent of the category's rows: 0 and up, or -1 for rows level with
  // the category (no indent).
  void SetIndent(int nIndent) { m_nIndent = nIndent; }
  int GetIndentLevel() const { return m_nIndent; }

 private:
  int m_nIndent = 0;
};

// ---- the in-place edit over the edited row's value
class UIP_API CXTPPropertyGridInplaceEdit : public CEdit {
 public:
  CXTPPropertyGridInplaceEdit();
  ~CXTPPropertyGridInplaceEdit() override;
  CXTPPropertyGridItem* GetItem() const { return m_pItem; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CXTPPropertyGrid;
  CXTPPropertyGrid* m_pGrid = nullptr;
  CXTPPropertyGridItem* m_pItem = nullptr;
  bool m_bMultiLine = false;
};

// ---- the drop-down list of a row's constraints, over the row's value
// while it is open. The grid has one of its own; a program's list (one with
// tips over its entries, say) derives from it and is installed with
// SetInplaceList. Enter or a click on an entry commits it, Escape or
// leaving the list gives up. The row draws each entry (its
// OnDrawItemConstraint) in the paint manager's text font.
class UIP_API CXTPPropertyGridInplaceList : public CListBox {
 public:
  CXTPPropertyGridInplaceList();
  ~CXTPPropertyGridInplaceList() override;
  // The row the list is open for; null while it is closed.
  CXTPPropertyGridItem* GetItem() const { return m_pItem; }
  CXTPPropertyGrid* GetGrid() const { return m_pGrid; }
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CXTPPropertyGrid;
  CXTPPropertyGrid* m_pGrid = nullptr;
  CXTPPropertyGridItem* m_pItem = nullptr;
};

// ---- the view of the rows
class UIP_API CXTPPropertyGridView : public CWnd {
 public:
  CXTPPropertyGridView();
  ~CXTPPropertyGridView() override;
  CXTPPropertyGrid* GetPropertyGrid() const { return m_pGrid; }
  // The shown rows, top to bottom (the scrolled-away ones included).
  int GetCount() const { return static_cast<int>(m_rows.size()); }
  CXTPPropertyGridItem* GetItem(int nIndex) const;
  int GetTopIndex() const { return m_nTopRow; }
  void SetTopIndex(int nIndex);
  // The row under a point of the client area; null for none.
  CXTPPropertyGridItem* ItemFromPoint(CPoint point) const;
  // The divider between captions and values, in pixels from the left.
  int GetDividerPos() const { return m_nDivider; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CXTPPropertyGrid;
  friend class CXTPPropertyGridItem;
  LRESULT OnMouse(UINT message, WPARAM wParam, CPoint point);
  LRESULT OnKey(UINT nChar);
  bool IsOverDivider(CPoint point) const;
  void MoveDivider(int x);
  void Paint(CDC* pDC);
  void UpdateScrollBar();
  int RowHeight(const CXTPPropertyGridItem* pItem) const;
  int IndexOf(const CXTPPropertyGridItem* pItem) const;
  int RowTop(int nIndex) const;
  int VisibleRows() const;
  // The top row that shows the row of that index whole at the bottom (or
  // at the top when it is higher than the view).
  int TopRowShowing(int nIndex) const;
  CRect ButtonRect(const CRect& rcValue) const;
  CXTPPropertyGrid* m_pGrid = nullptr;
  std::vector<CXTPPropertyGridItem*> m_rows;
  int m_nTopRow = 0;
  int m_nDivider = 120;
  // The pointer holds the divider from a press on it to the release.
  bool m_bDraggingDivider = false;
};

// ---- painting: what the grid draws, overridable by a program's theme
class UIP_API CXTPPropertyGridPaintManager {
 public:
  explicit CXTPPropertyGridPaintManager(CXTPPropertyGrid* pGrid);
  virtual ~CXTPPropertyGridPaintManager();
  virtual void RefreshMetrics();
  virtual void FillPropertyGridView(CDC* pDC, CRect rcClient);
  virtual void DrawItem(CDC* pDC, CXTPPropertyGridItem* pItem, CRect rcItem, int nDivider);
  virtual void DrawCategory(CDC* pDC, CXTPPropertyGridItemCategory* pCategory, CRect rcItem);
  virtual void DrawHelpPane(CDC* pDC, CRect rcHelp, CXTPPropertyGridItem* pItem);
  virtual void DrawInplaceButton(CDC* pDC, CXTPPropertyGridInplaceButton* pButton, CRect rcButton);
  // The text colour, back colour and font of a row that is not a category,
  // for its caption (bValuePart FALSE) or its value: by default the view's
  // text colour (the read-only one for a read-only row), the view's back
  // colour and the text font.
  virtual COLORREF GetItemTextColor(CXTPPropertyGridItem* pItem, BOOL bValuePart);
  virtual COLORREF GetItemBackColor(CXTPPropertyGridItem* pItem, BOOL bValuePart);
  virtual HFONT GetItemFont(CXTPPropertyGridItem* pItem, BOOL bValuePart);
  HFONT GetTextFont() const;
  HFONT GetBoldFont() const;

  COLORREF m_clrFace = RGB(212, 208, 200);
  COLORREF m_clrLine = RGB(212, 208, 200);
  COLORREF m_clrBack = RGB(255, 255, 255);
  COLORREF m_clrFore = RGB(0, 0, 0);
  COLORREF m_clrReadOnlyFore = RGB(128, 128, 128);
  COLORREF m_clrCategoryFore = RGB(128, 128, 128);
  COLORREF m_clrHighlight = RGB(10, 36, 106);
  COLORREF m_clrHighlightText = RGB(255, 255, 255);
  COLORREF m_clrHelpBack = RGB(212, 208, 200);
  COLORREF m_clrHelpFore = RGB(0, 0, 0);

 protected:
  // One line of a row's caption (bValue FALSE) or value in rc, vertically
  // centred, in the font: cut with an ellipsis only when it does not fit,
  // so that the drawing layer finds its laid-out text again whatever the
  // rectangle's width. The row keeps the text's width in that font.
  void DrawItemText(CDC* pDC, CXTPPropertyGridItem* pItem, BOOL bValue, const CString& text, CRect rc,
                    HFONT hFont);
  CXTPPropertyGrid* m_pGrid;
  CFont m_fontBold;

 private:
  void DrawItemCaption(CDC* pDC, CXTPPropertyGridItem* pItem, CRect rcCaption);
  void DrawItemValue(CDC* pDC, CXTPPropertyGridItem* pItem, CRect rcValue);
  // Tells the rows' measures in this paint manager's fonts from others'.
  int m_nFontGeneration;
};

// The Office XP look: flat, the categories and the help pane lighter.
class UIP_API CXTPPropertyGridOfficeXPTheme : public CXTPPropertyGridPaintManager {
 public:
  explicit CXTPPropertyGridOfficeXPTheme(CXTPPropertyGrid* pGrid);
  void RefreshMetrics() override;
};

enum XTPPropertyGridPaintTheme {
  xtpGridThemeDefault = 0,
  xtpGridThemeOfficeXP = 1,
};

// ---- the grid
class UIP_API CXTPPropertyGrid : public CWnd {
 public:
  // What BeginUpdate keeps for EndUpdate: the selected row's caption and the
  // scroll position, put back if that row is there again.
  struct UpdateContext {
    CString strSelected;
    int nTopRow = 0;
  };

  CXTPPropertyGrid();
  ~CXTPPropertyGrid() override;
  // nStyle: list styles for the view (LBS_...), kept for a program's view.
  virtual BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwListStyle = 0);

  // ---- content
  CXTPPropertyGridItem* AddCategory(LPCWSTR lpszCaption, CXTPPropertyGridItem* pCategory = nullptr);
  CXTPPropertyGridItem* AddCategory(UINT nID, CXTPPropertyGridItem* pCategory = nullptr);
  CXTPPropertyGridItem* InsertCategory(int nIndex, LPCWSTR lpszCaption, CXTPPropertyGridItem* pCategory = nullptr);
  CXTPPropertyGridItems* GetCategories() { return &m_categories; }
  CXTPPropertyGridItem* FindItem(LPCWSTR lpszCaption) const { return m_categories.FindItem(lpszCaption); }
  CXTPPropertyGridItem* FindItem(UINT nID) const { return m_categories.FindItem(nID); }
  void ResetContent();
  // Repaints and rebuilds the view only at the outermost EndUpdate.
  void BeginUpdate(UpdateContext& context);
  void EndUpdate(UpdateContext& context);
  BOOL IsUpdating() const { return m_nUpdateCount > 0; }

  // ---- view
  void SetPropertySort(XTPPropertyGridSortOrder sort);
  XTPPropertyGridSortOrder GetPropertySort() const { return m_sort; }
  void ShowHelp(BOOL bShow = TRUE);
  BOOL IsHelpVisible() const { return m_bHelpVisible; }
  void SetHelpHeight(int nHeight);
  int GetHelpHeight() const { return m_nHelpHeight; }
  // The divider as a share of the view's width (0.05 to 0.95).
  void SetViewDivider(double dDivider);
  double GetViewDivider() const { return m_dDivider; }
  // TRUE: the user moves the divider by dragging it (off at first); an
  // edit open then commits as at any press.
  void SetVariableSplitterPos(BOOL bVariable) { m_bVariableSplitterPos = bVariable; }
  BOOL GetVariableSplitterPos() const { return m_bVariableSplitterPos; }
  // The rows the view shows (those of collapsed rows not counted).
  int GetCount() const;
  // TRUE: rows of several lines take SetMultiLinesCount's lines.
  void SetVariableItemsHeight(BOOL bVariable = TRUE);
  BOOL IsVariableItemsHeight() const { return m_bVariableHeight; }
  CXTPPropertyGridItem* GetSelectedItem() const { return m_pSelected; }
  CXTPPropertyGridView& GetGridView() const { return *m_pView; }
  void Refresh();
  int GetItemHeight() const;
  // How many times the grid asked for a repaint, for the tests of updates.
  int RefreshCountForTesting() const { return m_nRefreshCount; }

  // ---- look
  // TRUE: descriptions in the help pane are markup (gdi/XTPMarkup.h); one
  // that does not parse shows as plain text.
  void EnableMarkup(BOOL bEnable = TRUE);
  CXTPMarkupContext* GetMarkupContext() const { return m_pMarkupContext; }
  void SetTheme(XTPPropertyGridPaintTheme paintTheme);
  // The grid owns the paint manager from the call on.
  void SetCustomTheme(CXTPPropertyGridPaintManager* pPaintManager);
  CXTPPropertyGridPaintManager* GetPaintManager() const { return m_pPaintManager.get(); }
  void SetCustomColors(COLORREF clrHelpBack, COLORREF clrHelpFore, COLORREF clrViewLine, COLORREF clrViewBack,
                       COLORREF clrViewFore, COLORREF clrCategoryFore);

  // ---- editing
  // Opens the editor of the selected row (FALSE: none may open).
  BOOL EditSelectedItem();
  // Closes the editor; bCommit TRUE stores a changed text.
  void EndEditItem(BOOL bCommit);
  CXTPPropertyGridInplaceEdit* GetInplaceEdit() const;
  // The open drop-down list of constraints, null for none.
  CXTPPropertyGridInplaceList* GetInplaceList() const;
  // The list the rows' constraints drop down in from now on; the grid owns
  // it from the call on. A list open now closes without committing.
  void SetInplaceList(CXTPPropertyGridInplaceList* pInplaceList);

  // ---- what a program's grid overrides
  virtual LRESULT SendNotifyMessage(WPARAM wParam, LPARAM lParam = 0);
  virtual void Reposition(int cx, int cy);
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  virtual CXTPPropertyGridView* CreateView() const;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CXTPPropertyGridItem;
  friend class CXTPPropertyGridView;
  friend class CXTPPropertyGridInplaceEdit;
  friend class CXTPPropertyGridInplaceList;
  void OnItemAdded(CXTPPropertyGridItem* pItem);
  void OnItemRemoving(CXTPPropertyGridItem* pItem);
  void Dispose(std::unique_ptr<CXTPPropertyGridItem> pItem);
  void SelectItem(CXTPPropertyGridItem* pItem);
  void RebuildRows();
  void OnLayoutChanged();
  void PaintHelp(CDC* pDC);
  CRect HelpRect() const;
  bool OpenInplaceList(CXTPPropertyGridItem* pItem);
  void EndInplaceList(bool bCommit);
  void Commit(CXTPPropertyGridItem* pItem, const CString& text);
  void OnInplaceScroll(HWND hControl, UINT nCode);
  void PlaceSelectedControls();
  bool Owns(const CXTPPropertyGridItem* pItem) const;
  int LineHeight() const;

  CXTPPropertyGridItems m_categories;
  std::unique_ptr<CXTPPropertyGridView> m_pView;
  std::unique_ptr<CXTPPropertyGridPaintManager> m_pPaintManager;
  std::unique_ptr<CXTPPropertyGridInplaceEdit> m_pInplaceEdit;
  // The edit open now (the grid's own or a row's), null for none.
  CXTPPropertyGridInplaceEdit* m_pOpenEdit = nullptr;
  std::unique_ptr<CXTPPropertyGridInplaceList> m_pInplaceList;
  // Rows removed while a notification is out, freed once it returns.
  std::vector<std::unique_ptr<CXTPPropertyGridItem>> m_removed;
  CXTPPropertyGridItem* m_pSelected = nullptr;
  CXTPPropertyGridItem* m_pEditing = nullptr;
  XTPPropertyGridSortOrder m_sort = xtpGridSortCategorized;
  BOOL m_bHelpVisible = TRUE;
  BOOL m_bVariableHeight = FALSE;
  BOOL m_bVariableSplitterPos = FALSE;
  int m_nHelpHeight = 58;
  double m_dDivider = 0.5;
  int m_nUpdateCount = 0;
  int m_nNotifyDepth = 0;
  int m_nRefreshCount = 0;
  bool m_bEnding = false;
  mutable HDC m_hMeasureDC = nullptr;
  // The text font's line height, measured once per paint manager.
  mutable int m_nLineHeight = 0;
  CXTPMarkupContext* m_pMarkupContext = nullptr;
};
