#pragma once
// VXPropertyXTPGrid: the property grid that shows and edits property
// containers (base/VXPropertyContainer.h), one row per property whose
// schema is neither internal nor hidden, caption and help from the schema's
// name and description, the value as the property's own text. One
// container is shown flat (a category without indent, container order
// kept); several get one category each, named after the container. Within
// a container the schemas' groups become headings ahead of the group-less
// rows, and an array property gets one child row per element ("[1]"...).
// An edit is parsed back into the property (text that is not a value of
// its kind is refused and the row keeps its value), then the owner hears
// XTPWM_PROPERTYGRID_NOTIFY as the toolkit grid tells it; on a value change
// (code 3) the property's modified flag is set first.
//
// Validators are kept one per container id: the containers a dialog edits
// are copies of the caller's and share their ids. Registering the same
// validator again keeps it; another for the same id replaces and deletes
// the first.
//
// The owner sets the copy mode (ID_EDIT_COPY, from a menu or the grid's own
// hot key: 1 copies the selected row as caption, a tab and value, 2 its
// value alone, 0 disables the command), the colour mode (0 the theme's
// colours, 1 the dark and 2 the light panel colours of the settings) and
// the application context that the grid makes current whenever it or its
// view takes the keyboard focus. A masked row (a password) is never copied.
// The help area starts 100 pixels high.
//
// The grid's view is the toolkit's own window, not a list box: the list
// styles callers pass to Create (0x120) are accepted and kept, nothing more.
//
// Template flags of the second word as the grid reads them: 0x2 masked
// (never copied), 0x4 read-only, 0x1 the in-place edit scrolls vertically,
// 0x40 and 0x80 the schema's own text and background colour (its first
// and second extra value), 0x400 an integer 0 to 100 drawn as a percentage
// bar, 0x100 and 0x200 an in-place slider or spin button over the integer
// range, 0x8000 an in-place button whose press the owner hears as code 5
// (XTP_PGN_INPLACEBUTTONDOWN) and then the grid's delegate, 0x20000 the
// combo button alone, its press the delegate's too; 0x4000 and 0x40000 rows
// whose choices are auto-complete words; 0x2000 and 0x10000 rows whose
// height follows their width. The rows by type: VXPropertyXTPGridItem.h.
//
// Ownership: the containers are the caller's and must outlive the rows
// shown from them (until the next LoadContainers or ResetContent); the
// grid owns its validators, its delegate and its hot keys.
//
// GUI thread only. Error rule: a row that is not one of this grid's
// property rows answers null or false; nothing throws.
#include <map>
#include <memory>
#include <vector>

#include "src/app/preferences/VXPropertyGridAutoCompleteEdit.h"
#include "src/app/preferences/VXPropertyXTPGridItem.h"
#include "ui/XTPPropertyGrid.h"

class VXPIP;
class VXImageSelectorPopup;
class VXProperty;
class VXPropertyContainer;
class VXPropertySchemaContainer;
class VXRMHotKeyManager;
class CXTPToolTipContext;

// The rule for the rows of one container: what may be edited and shown,
// and what follows a change.
class VXPropertyXTPGridValidator {
 public:
  VXPropertyXTPGridValidator(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer)
      : m_pGrid(pGrid), m_pContainer(pContainer) {}
  virtual ~VXPropertyXTPGridValidator() = default;

  // The text typed into the row, before it is parsed: false refuses it
  // (the row keeps its value).
  virtual bool Validate(VXPropertyXTPGridItem* pItem, const CString& strText) {
    (void)pItem;
    (void)strText;
    return true;
  }
  // After the row's property took a new value.
  virtual void OnValueChanged(VXPropertyXTPGridItem* pItem) { (void)pItem; }
  virtual bool CanEdit(VXPropertyXTPGridItem* pItem) { return !IsReadOnly(pItem); }
  // The template's read-only flag (0x4).
  virtual bool IsReadOnly(VXPropertyXTPGridItem* pItem);
  // False for a row whose schema is internal (0x1) or hidden (0x100).
  virtual bool IsVisible(VXPropertyXTPGridItem* pItem);
  // The grid asks after every notification and every fill.
  virtual void Refresh() {}
  // Whether an empty text gives the row's property no value (rather than
  // being refused as a text of the wrong kind).
  virtual bool TakesEmptyAsNoValue(VXPropertyXTPGridItem* pItem) {
    (void)pItem;
    return false;
  }

  VXPropertyXTPGrid* GetGrid() const { return m_pGrid; }
  VXPropertyContainer* GetContainer() const { return m_pContainer; }

 private:
  VXPropertyXTPGrid* m_pGrid;
  VXPropertyContainer* m_pContainer;
};

// What a button press hands the delegate; nothing reads it back.
struct VXPropertyGridButtonRecord {
  int nNumber = 0;
  void* pData = nullptr;
  CString strFirst;
  CString strSecond;
};

// The owner's answer to a row's expand (0) or combo (1) button: true
// repaints the grid and ends the press, false lets the row's own action run.
class VXPropertyGridDelegateBase {
 public:
  virtual ~VXPropertyGridDelegateBase() = default;
  virtual bool OnButton(int nButton, VXPropertyXTPGridItem* pItem, VXPropertyGridButtonRecord* pRecord) = 0;
};

template <class T>
class VXPropertyGridDelegate : public VXPropertyGridDelegateBase {
 public:
  using Handler = bool (T::*)(int, VXPropertyXTPGridItem*, VXPropertyGridButtonRecord*);
  VXPropertyGridDelegate(T* pOwner, Handler handler) : m_pOwner(pOwner), m_handler(handler) {}
  bool OnButton(int nButton, VXPropertyXTPGridItem* pItem, VXPropertyGridButtonRecord* pRecord) override {
    return (m_pOwner->*m_handler)(nButton, pItem, pRecord);
  }

 private:
  T* m_pOwner;
  Handler m_handler;
};

// Categories of a lone container: no caption row of their own, their rows
// level with the grid's left edge.
namespace VXPropertyXTPGridHelper {
class CNoIdentCat : public CXTPPropertyGridItemCategory {
 public:
  CNoIdentCat() : CXTPPropertyGridItemCategory(u"") { SetIndent(-1); }
};
}  // namespace VXPropertyXTPGridHelper

// The grid's view: makes the grid's context current when it takes the focus.
class VXPropertyXTPGridView : public CXTPPropertyGridView {
 public:
  explicit VXPropertyXTPGridView(const VXPropertyXTPGrid* pGrid) : m_pOwner(pGrid) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  const VXPropertyXTPGrid* m_pOwner;
};

// The drop-down list of a choice row: each entry's tool tip is its
// choice's description, the tips configured as the program's are.
class VXPropertyXTPGridInplaceList : public CXTPPropertyGridInplaceList {
 public:
  VXPropertyXTPGridInplaceList();
  ~VXPropertyXTPGridInplaceList() override;
  INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  CXTPToolTipContext* GetToolTipContext() const { return m_pToolTipContext.get(); }

 private:
  std::unique_ptr<CXTPToolTipContext> m_pToolTipContext;
};

// The grid's theme: group headings in the header colours and bold, rows
// with their schema's colours, the others by the colour mode.
class VXPropertyXTPGridPaintManager : public CXTPPropertyGridOfficeXPTheme {
 public:
  explicit VXPropertyXTPGridPaintManager(VXPropertyXTPGrid* pGrid);
  void FillPropertyGridView(CDC* pDC, CRect rcClient) override;
  COLORREF GetItemTextColor(CXTPPropertyGridItem* pItem, BOOL bValuePart) override;
  COLORREF GetItemBackColor(CXTPPropertyGridItem* pItem, BOOL bValuePart) override;
  HFONT GetItemFont(CXTPPropertyGridItem* pItem, BOOL bValuePart) override;

 private:
  VXPropertyXTPGrid* m_pOwnerGrid;
};

class VXPropertyXTPGrid : public CXTPPropertyGrid {
 public:
  enum ECopyMode : int { eCopyNone = 0, eCopyCaptionAndValue = 1, eCopyValue = 2 };
  enum EColorScheme : int { eSchemeDefault = 0, eSchemeDark = 1, eSchemeLight = 2 };
  static constexpr int kDefaultHelpHeight = 100;
  static constexpr int kDefaultCellSize = 32;
  // The id of the grid's own container (the header colours).
  static constexpr int kOwnContainerId = -1;
  // The template options the grid reads.
  static constexpr DWORD kOptionMultiline = 0x1, kOptionPassword = 0x2, kOptionReadOnly = 0x4,
                         kOptionHighlight = 0x40, kOptionBackColor = 0x80, kOptionSlider = 0x100,
                         kOptionSpinButton = 0x200, kOptionPercentBar = 0x400, kOptionThumbnail = 0x2000,
                         kOptionAutoComplete = 0x4000, kOptionButton = 0x8000, kOptionWordWrap = 0x10000,
                         kOptionComboButton = 0x20000, kOptionAutoCompleteWords = 0x40000;

  VXPropertyXTPGrid();
  ~VXPropertyXTPGrid() override;

  // A child window of the parent, with the grid's theme and header colours.
  BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwListStyle = 0) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  void SetCopyMode(int nMode) { m_nCopyMode = nMode; }
  int GetCopyMode() const { return m_nCopyMode; }
  // The colour mode (EColorScheme); repaints when asked to.
  void SetColorScheme(int nScheme, bool bRepaint);
  int GetColorScheme() const { return m_nColorScheme; }
  void SetAppContext(int nContext) { m_nAppContext = nContext; }
  int GetAppContext() const { return m_nAppContext; }
  // The grid owns the delegate (replacing and deleting any earlier one).
  void SetDelegate(VXPropertyGridDelegateBase* pDelegate);
  VXPropertyGridDelegateBase* GetDelegate() const { return m_pDelegate.get(); }
  // True while a row's button action runs; a fill waits for its end.
  void SetBusy(bool bBusy) { m_bBusy = bBusy; }
  bool IsBusy() const { return m_bBusy; }
  // The header colours of group headings (own properties 0 and 1).
  COLORREF GetHeaderTextColor() const;
  COLORREF GetHeaderBackColor() const;
  // The image choices: a strip (or the chosen file's picture), the files
  // whose thumbnails stand in for the strip, one cell's size.
  VXPIP* GetImageSource() const { return m_pImageSource.get(); }
  std::vector<unsigned>& ImageIds() { return m_imageIds; }
  void SetCellSize(int cx, int cy) {
    m_nCellWidth = cx;
    m_nCellHeight = cy;
  }
  int GetCellWidth() const { return m_nCellWidth; }
  int GetCellHeight() const { return m_nCellHeight; }
  VXImageSelectorPopup*& ImagePopup() { return m_pImagePopup; }

  // Refills the grid from the containers (a lone one flat, else one
  // category each); bExpandAll opens every category and group heading.
  // Nothing happens without a window or while a row's button action runs.
  void LoadContainers(const std::vector<VXPropertyContainer*>& containers, bool bExpandAll = true);
  // The grid owns the validator; it rules the rows of every container of
  // its container's id.
  void AddValidator(VXPropertyXTPGridValidator* pValidator);
  VXPropertyXTPGridValidator* GetValidator(const VXPropertyContainer* pContainer) const;
  // Refresh on every validator, in container id order.
  void RefreshValidators();
  // The first property row of the template id, collapsed ones included;
  // null for none.
  VXPropertyXTPGridItem* FindItemByID(int nPropertyId) const;
  VXPropertyXTPGridItem* FindItemByIDUnder(CXTPPropertyGridItem* pItem, int nPropertyId) const;
  // The row shows its property's current value again.
  void UpdateItemValue(CXTPPropertyGridItem* pItem);
  // Focuses the grid and selects the row; with bEdit its editor opens with
  // the whole text selected.
  virtual void FocusItem(CXTPPropertyGridItem* pItem, bool bEdit);
  // The auto-complete hooks: a row's words are its schema's choice texts.
  virtual void GetAutoCompleteWords(VXPropertyXTPGridItem* pItem, std::vector<CString>& words);
  virtual bool HasAutoCompleteWords(VXPropertyXTPGridItem* pItem);
  virtual VXPropertyGridAutoCompleteEdit* GetAutoCompleteEdit();
  // The next shown row after the selected one whose caption holds (or,
  // bWhole, is) the text, searching again from the top at the end; the
  // found row is not selected.
  virtual CXTPPropertyGridItem* FindItemByCaption(const CString& strText, bool bMatchCase, bool bWhole);
  // Whether the selected row may go to the clipboard: a copy mode, a row
  // with a value, and not a masked one.
  bool CanCopySelected() const;
  // The selected row to the clipboard as the copy mode says; false when
  // nothing was copied.
  bool CopySelected();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  LRESULT SendNotifyMessage(WPARAM wParam, LPARAM lParam = 0) override;
  void Reposition(int cx, int cy) override;

  // The property's text as the grid shows it (one element, or all at -1).
  static CString ValueText(const VXProperty& property, int nElement = -1);

 protected:
  CXTPPropertyGridView* CreateView() const override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class VXPropertyXTPGridItem;
  void ApplyAppContext();
  // Rows that wrap their value or show images take the height of their
  // width (after a fill and a resize).
  void UpdateRowHeights();
  void AddRows(CXTPPropertyGridItem* pCategory, VXPropertyContainer* pContainer, bool bExpandAll);
  void SetupRow(VXPropertyXTPGridItem* pItem);
  // The delegate's answer to a row's button; true when it took the press.
  bool CallDelegate(VXPropertyXTPGridItem* pItem, CXTPPropertyGridInplaceButton* pButton);

  std::map<int, std::unique_ptr<VXPropertyXTPGridValidator>> m_validators;
  int m_nAppContext = 0;
  int m_nColorScheme = eSchemeDefault;
  VXImageSelectorPopup* m_pImagePopup = nullptr;
  std::unique_ptr<VXPIP> m_pImageSource;
  std::vector<unsigned> m_imageIds;
  int m_nCellWidth = kDefaultCellSize;
  int m_nCellHeight = kDefaultCellSize;
  std::unique_ptr<VXPropertyGridDelegateBase> m_pDelegate;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
  int m_nCopyMode = eCopyCaptionAndValue;
  bool m_bBusy = false;
  std::unique_ptr<VXPropertyGridAutoCompleteEdit> m_pAutoCompleteEdit;
  std::unique_ptr<VXPropertySchemaContainer> m_pOwnSchemas;
  std::unique_ptr<VXPropertyContainer> m_pOwnProperties;
  // A lone container's fill sets "no sorting"; a later fill of several
  // puts back the order the grid had before.
  bool m_bSortForced = false;
  XTPPropertyGridSortOrder m_sortBeforeForce = xtpGridSortCategorized;
  // The view the toolkit made through CreateView (it owns it); null before.
  mutable VXPropertyXTPGridView* m_pOwnView = nullptr;
  bool HasView() const;
  // The owner already heard of the button press the toolkit reports again.
  bool m_bButtonOwnerAsked = false;
};
