#pragma once
// CFilterContainerFormView: the base of the filter forms that sit in a
// filter panel below its caption. It creates the form inside its panel,
// reports its template's size for the panel's layout, gives the form and
// its controls the filter container's colours, and defines the operations
// through which the panel moves values between the form and its filter.
// CFCFVButton and CFCFVCheckListBox are its controls in those colours.
//
// The form never becomes the main frame's active view, and clears it as it
// is destroyed, so that closing the filter panel leaves no dangling view.
//
// User-interface thread only. The hosting panel outlives the form; the form
// deletes itself with its window, as views do. Error rule: nothing throws;
// a template that is not among the program's resources has the size (0, 0).
#include "resources/VXRMFormView.h"
#include "src/app/mdpanel/RKCheckListBoxBase.h"
#include "ui/ToolkitControls.h"
#include "win32/WinString.h"

class CFilterContainerPanel;
class CRKFCButton;
struct SAppEvent;
struct SFilterContainerPalette;

class CFilterContainerFormView : public VXRMFormView {
 public:
  class CFCFVButton : public CXTPButton {
   public:
    // The container's text colour, or its disabled text colour while the
    // parent form is disabled; the theme's standard colour for -1.
    COLORREF GetButtonTextColor() override;
    COLORREF GetButtonBackColor() override;
  };

  // Must be a child of a CFilterContainerFormView: it finds its colours
  // through its parent form.
  class CFCFVCheckListBox : public CRKCheckListBoxBase {
   public:
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    COLORREF GetBackColor() override;
    // ---- added, in their slot order
    virtual COLORREF GetItemTextColor(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual bool IsItemBold(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void GetItemText(LPDRAWITEMSTRUCT lpDrawItemStruct, CString& text);
    // ----
    // What DrawItem draws over the entry's background (back, already
    // filled into work); the lists with more than a text replace it.
    virtual void DrawItemContent(LPDRAWITEMSTRUCT lpDrawItemStruct, CDC* dc, const CRect& work, COLORREF back);

   protected:
    const SFilterContainerPalette& Palette() const;
  };

  CFilterContainerFormView(UINT templateId, const CString& dialogId, CFilterContainerPanel* panel);
  ~CFilterContainerFormView() override;

  // ---- the virtual operations, in their slot order
  // The form's window as a visible child of the panel, with the template
  // id as its control id.
  virtual bool CreateForm(CFilterContainerPanel* panel);
  virtual CSize GetTemplateSize();
  virtual void LoadFromQuery() {}
  virtual void ApplyToQuery() {}
  virtual void OnPanelExpanded(bool expanded) { (void)expanded; }
  virtual void OnAppEvent(const SAppEvent& event) { (void)event; }
  // The image buttons of the forms, each subclassed first: a cell of a
  // resource strip as the picture (reset: strip 11, cell 0; filter reset:
  // strip 10, cell 1; find previous and next: strip 10, cells 6 and 7;
  // menu: strip 10, cell 8; those of strip 10 a little
  // paler), the control help as tip and the container's colours. The reset
  // button keeps its top and right edges and takes the size of its picture
  // plus 8. A missing strip leaves the face without a picture.
  virtual void SetupResetButton(CRKFCButton& button);
  virtual void SetupFilterResetButton(CRKFCButton& button);
  virtual void SetupFindButton(CRKFCButton& button, bool previous);
  virtual void SetupMenuButton(CRKFCButton& button);
  // ----
  // See CFilterContainerPanel::IsFilterUsable.
  virtual bool IsFilterUsable() { return true; }

  UINT GetTemplateID() const { return m_templateId; }
  CFilterContainerPanel* GetHostingPanel() const { return m_panel; }
  // The palette of the hosting panel's container (defaults without one).
  const SFilterContainerPalette& Palette() const;


 protected:
  int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  void OnDestroy();
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  UINT m_templateId;
  CFilterContainerPanel* m_panel;
};
