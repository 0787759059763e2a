#pragma once
// VXPropertyXTPGrid: the property grid that shows and edits property
// containers (base/VXPropertyContainer.h), one row per property whose
// template is not hidden, caption and help from the template's name and
// description, the value as the property's own text. One container is
// shown flat; several get one category each, named after the container.
// An edit is parsed back into the property (text that is not a value of
// its kind is refused and the row keeps its value), then the owner hears
// XTPWM_PROPERTYGRID_NOTIFY as the toolkit grid tells it.
//
// The owner sets the copy mode (ID_EDIT_COPY: 1 copies the selected row as
// caption, a tab and value, 2 its value alone, 0 leaves the command to
// others), the colour scheme (1: the dark panel colours) and the
// application context that the grid makes current whenever it or its view
// takes the keyboard focus. The help area starts 100 pixels high.
//
// Template flags of the second word as the grid reads them: 0x4 read-only,
// 0x1 the in-place edit scrolls vertically, 0x400 an integer 0 to 100
// drawn as a percentage bar, 0x8000 an in-place button whose press the
// owner hears as code 5 (XTP_PGN_INPLACEBUTTONDOWN); the thumbnail (0x2000)
// and the highlight (0x40) stay on the template for the grid's later
// drawing.
//
// Ownership: the containers are the caller's and must outlive the rows
// shown from them (until the next LoadContainers or ResetContent); the
// grid owns its validators.
//
// GUI thread only. Error rule: a row that is not one of this grid's
// property rows answers null or false; nothing throws.
#include <memory>
#include <vector>

#include "ui/XTPPropertyGrid.h"

class VXProperty;
class VXPropertyContainer;
class VXPropertyXTPGrid;

// One row: the property it shows and the container it belongs to.
class VXPropertyXTPGridItem : public CXTPPropertyGridItem {
 public:
  VXPropertyXTPGridItem(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer, VXProperty* pProperty);

  VXProperty* GetProperty() const { return m_pProperty; }
  VXPropertyContainer* GetContainer() const { return m_pContainer; }
  // The template's second flags word (0 without a template).
  DWORD GetTemplateOptions() const;
  // The validator's word on an empty text (see TakesEmptyAsNoValue below).
  bool TakesEmptyAsNoValue();

  BOOL OnRequestEdit() override;
  BOOL OnAfterEdit(CString& strValue) override;
  void OnValueChanged(CString strValue) override;
  DWORD GetEditStyle() const override;
  // A percentage row (0x400) draws its value as a bar over the value's
  // width with the number in it.
  BOOL OnDrawItemValue(CDC& dc, CRect rcValue) override;

 private:
  VXPropertyXTPGrid* m_pOwnerGrid;
  VXPropertyContainer* m_pContainer;
  VXProperty* m_pProperty;
};

// The rule for the rows of one container: what may be edited, and what
// follows a change.
class VXPropertyXTPGridValidator {
 public:
  VXPropertyXTPGridValidator(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer)
      : m_pGrid(pGrid), m_pContainer(pContainer) {}
  virtual ~VXPropertyXTPGridValidator() = default;

  virtual bool CanEdit(VXPropertyXTPGridItem* pItem) { return !IsReadOnly(pItem); }
  // The text typed into the row, before it is parsed: false refuses it
  // (the row keeps its value).
  virtual bool Validate(VXPropertyXTPGridItem* pItem, const CString& strText) {
    (void)pItem;
    (void)strText;
    return true;
  }
  // Whether an empty text gives the row's property no value (rather than
  // being refused as a text of the wrong kind).
  virtual bool TakesEmptyAsNoValue(VXPropertyXTPGridItem* pItem) {
    (void)pItem;
    return false;
  }
  // The template's read-only flag (0x4).
  virtual bool IsReadOnly(VXPropertyXTPGridItem* pItem);
  // After the row's property took a new value.
  virtual void OnValueChanged(VXPropertyXTPGridItem* pItem) { (void)pItem; }

  VXPropertyXTPGrid* GetGrid() const { return m_pGrid; }
  VXPropertyContainer* GetContainer() const { return m_pContainer; }

 private:
  VXPropertyXTPGrid* m_pGrid;
  VXPropertyContainer* m_pContainer;
};

class VXPropertyXTPGrid : public CXTPPropertyGrid {
 public:
  enum ECopyMode : int { eCopyNone = 0, eCopyCaptionAndValue = 1, eCopyValue = 2 };
  enum EColorScheme : int { eSchemeDefault = 0, eSchemeDark = 1 };
  static constexpr int kDefaultHelpHeight = 100;
  // The template options the grid reads.
  static constexpr DWORD kOptionMultiline = 0x1, kOptionReadOnly = 0x4, kOptionHighlight = 0x40,
                         kOptionPercentBar = 0x400, kOptionThumbnail = 0x2000, kOptionButton = 0x8000;

  VXPropertyXTPGrid();
  ~VXPropertyXTPGrid() override;

  // A child window of the parent.
  BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwListStyle = 0) override;

  void SetCopyMode(int nMode) { m_nCopyMode = nMode; }
  int GetCopyMode() const { return m_nCopyMode; }
  void SetColorScheme(int nScheme, bool bRepaint);
  int GetColorScheme() const { return m_nColorScheme; }
  void SetAppContext(int nContext) { m_nAppContext = nContext; }
  int GetAppContext() const { return m_nAppContext; }

  // Refills the grid: the rows of a lone container flat, else one category
  // per container in order.
  void LoadContainers(const std::vector<VXPropertyContainer*>& containers);
  // The grid owns the validator; it rules the rows of its container.
  void AddValidator(VXPropertyXTPGridValidator* pValidator);
  VXPropertyXTPGridValidator* GetValidator(const VXPropertyContainer* pContainer) const;
  // The first property row of the template id; null for none.
  VXPropertyXTPGridItem* FindItemByID(int nPropertyId) const;
  // The row shows its property's current value again.
  void UpdateItemValue(CXTPPropertyGridItem* pItem);
  // The selected row to the clipboard as the copy mode says; false when
  // nothing was copied.
  bool CopySelected();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

  // The property's text as the grid shows it.
  static CString ValueText(const VXProperty& property);

 protected:
  CXTPPropertyGridView* CreateView() const override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend class VXPropertyXTPGridFocusView;
  void ApplyAppContext();
  void AddRows(CXTPPropertyGridItem* pCategory, VXPropertyContainer* pContainer);

  int m_nCopyMode = eCopyNone;
  int m_nColorScheme = eSchemeDefault;
  int m_nAppContext = 0;
  std::vector<std::unique_ptr<VXPropertyXTPGridValidator>> m_validators;
};
