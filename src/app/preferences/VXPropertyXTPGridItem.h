#pragma once
// VXPropertyXTPGridItem: one row of the property grid (VXPropertyXTPGrid.h),
// bound to one property of a container. The property's type and its
// schema's flag words give the row's caption, value text, help markup,
// buttons, drop-down entries, child rows (the parts of a point, rectangle
// or size), in-place slider or spin button, read-only state, height and
// drawing; an edit is parsed back into the property, and a button opens the
// editor of the type (colour, file, folder, font, check list, link).
//
// What always holds:
// - Text that is no value of the row's type is refused: the row and the
//   property keep what they had and the owner hears no change. An empty
//   text makes an optional property null (or any property whose validator
//   takes an empty text as no value).
// - A number that is not null is kept within the schema's minimum and
//   maximum, whether the schema is optional or not.
// - A link row opens its text only as a web or mail address or a document
//   (COrvidaApp::OpenURL); a program, a script or any other scheme is
//   refused.
// - Every button action asks the owner first (code 5); an answer of 1
//   takes the press over. The grid is busy (no refill) while the action runs.
//
// Ownership: the grid owns its rows; a row keeps pointers to its property,
// container and grid but owns none of them. GUI thread only. Error rule:
// nothing throws; a row without property does nothing of its own.
#include <vector>

#include "ui/XTPPropertyGrid.h"
#include "win32/WinString.h"

class VXProperty;
class VXPropertyContainer;
class VXPropertyXTPGrid;

// The in-place slider of a row whose schema asks for one: ticks every
// frequency steps once its window exists (none while negative).
class VXPropertyXTPGridSlider : public CXTPPropertyGridInplaceSlider {
 public:
  static constexpr int kRowTickFrequency = 5;
  void SetTickFrequency(int nFrequency);
  int GetTickFrequency() const { return m_nTickFrequency; }
  // Its window is made: the ticks.
  void PreSubclassWindow() override;

 private:
  int m_nTickFrequency = -1;
};

// The in-place spin button: the longer it is held, the larger its step.
class VXPropertyXTPGridSpinButton : public CXTPPropertyGridInplaceSpinButton {
 public:
  // Seconds held and the step from then on.
  struct SAccelStep {
    UINT nSeconds;
    UINT nIncrement;
  };
  static constexpr SAccelStep kAccelSteps[4] = {{0, 1}, {1, 5}, {2, 10}, {3, 100}};
  // Its window is made: the steps.
  void PreSubclassWindow() override;
};

// One row: the property it shows and the container it belongs to. The kind
// tells a property's own row from a group heading and from the child rows
// of a point, rectangle, size or array; an array child names its element.
class VXPropertyXTPGridItem : public CXTPPropertyGridItem {
 public:
  enum EKind : int {
    eKindProperty = 0,
    eKindGroup = 1,
    eKindPointX = 2,
    eKindPointY = 3,
    eKindRectLeft = 4,
    eKindRectTop = 5,
    eKindRectRight = 6,
    eKindRectBottom = 7,
    eKindSizeWidth = 8,
    eKindSizeHeight = 9,
    eKindArrayElement = 10,
  };
  // The drop-down of a choice row shows this many entries before it scrolls.
  static constexpr int kChoiceDropDownCount = 20;

  VXPropertyXTPGridItem(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer, VXProperty* pProperty,
                        int nKind = eKindProperty, int nElement = -1);

  VXProperty* GetProperty() const { return m_pProperty; }
  VXPropertyContainer* GetContainer() const { return m_pContainer; }
  VXPropertyXTPGrid* GetOwnerGrid() const { return m_pOwnerGrid; }
  int GetKind() const { return m_nKind; }
  // The element an array child shows; -1 for the others.
  int GetElement() const { return m_nElement; }
  // A part of a point, rectangle or size (kinds 2 to 9).
  bool IsComponent() const { return m_nKind >= eKindPointX && m_nKind <= eKindSizeHeight; }
  // The template's second flags word (0 without a template).
  DWORD GetTemplateOptions() const;
  // The validator's word on an empty text (see TakesEmptyAsNoValue of the
  // validator).
  bool TakesEmptyAsNoValue();
  // Whether the row's auto-complete words were gathered (GetAutoCompleteWords).
  bool AutoCompleteWordsLoaded() const { return m_bWordsLoaded; }
  void SetAutoCompleteWordsLoaded(bool bLoaded) { m_bWordsLoaded = bLoaded; }

  // Caption, help, value text, buttons, entries, child rows and read-only
  // state from the property and its schema; the grid calls it once the row
  // is placed (a point's row for its parts in turn).
  virtual void Setup();
  // The schema's description as the help pane's markup page.
  virtual CString GetDescriptionMarkup() const;
  // The row's height again for its width (word-wrapped and image rows).
  virtual void UpdateHeight();
  virtual void GetAutoCompleteWords(std::vector<CString>& words);
  virtual bool HasAutoCompleteWords();
  // The value wraps at the value's width (second word 0x10000).
  virtual void EnableWordWrap();
  // After a dialog changed the property: its text through OnAfterEdit and
  // OnValueChanged (the owner hears code 3), then a repaint.
  void CommitProperty();

  BOOL GetReadOnly() const override;
  // A colour row's text starts right of its swatch.
  CRect GetValueRect() const override;
  // The parts of a point, rectangle or size show the new value too.
  void SetValue(CString strValue) override;
  void OnValueChanged(CString strValue) override;
  BOOL OnDrawItemValue(CDC& dc, CRect rcValue) override;
  CXTPPropertyGridInplaceEdit& GetInplaceEdit() override;
  BOOL OnRequestEdit() override;
  BOOL OnAfterEdit(CString& strValue) override;
  DWORD GetEditStyle() const override;
  void SetVisible(BOOL bVisible) override;
  // A press on the row's button: the owner first (code 5), then the grid's
  // delegate, then the editor of the row's type.
  void OnInplaceButtonDown(CXTPPropertyGridInplaceButton* pButton) override;

 private:
  void SetupByType();
  void SetupBoolEntries();
  void SetupChoiceEntries();
  void SetupComponents(int nFirstKind, int nCount);
  void SetupTexts();
  void SetupEditors();
  // The text a component row shows: its number of element 0.
  CString ComponentText() const;
  // The row's own action for its type; false when the toolkit's is left.
  bool RunTypeAction(CXTPPropertyGridInplaceButton* pButton, bool& bOwnerAsked);
  bool AskOwner(CXTPPropertyGridInplaceButton* pButton, bool& bOwnerAsked);
  void OpenLink();
  void ChooseColour();
  void ChooseFile();
  void ChooseFolder();
  void ChooseFont();
  void ChooseItems();
  void DrawLink(CDC& dc, const CRect& rcValue);
  void DrawColour(CDC& dc, const CRect& rcValue);
  void DrawPercentage(CDC& dc, const CRect& rcValue);
  int TypeOf() const;
  CWnd* DialogParent() const;

  VXPropertyXTPGrid* m_pOwnerGrid;
  VXPropertyContainer* m_pContainer;
  VXProperty* m_pProperty;
  int m_nKind;
  int m_nElement;
  bool m_bWordsLoaded = false;
  // The value is drawn wrapped at the value's width.
  bool m_bWordWrap = false;
  // The commit of a dialog's choice, which the property holds already.
  bool m_bPropertySet = false;
};
