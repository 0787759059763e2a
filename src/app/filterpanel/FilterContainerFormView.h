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
  // ----
  // See CFilterContainerPanel::IsFilterUsable.
  virtual bool IsFilterUsable() { return true; }

  UINT GetTemplateID() const { return m_templateId; }
  CFilterContainerPanel* GetHostingPanel() const { return m_panel; }
  // The palette of the hosting panel's container (defaults without one).
  const SFilterContainerPalette& Palette() const;

  // The flat image buttons of the forms: the dialog's button of that id
  // subclassed, its image one cell of a resource strip, its help text, the
  // container's colours. The reset button is also sized to its image (its
  // top and right edges kept). False when the button is missing.
  bool SetupResetButton(CRKFCButton& button, int id);
  bool SetupFilterResetButton(CRKFCButton& button, int id);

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
