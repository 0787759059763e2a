#pragma once
// CRKPaneFormViewBase: the base of the small filter forms inside the tree
// panes of the database view, a resource-driven, resizable form view
// whose controls take their texts from the resource manager through the
// dialog id. The form and its static controls paint in the panel colours
// of the preferences (1000 the background, 1010 the text); CFFBButton, the
// form's button class, paints in the same colours and keeps the theme's
// text colour while 1010 holds no colour (-1).
//
// GUI thread only. The resource manager is borrowed and outlives the
// form; the form belongs to whoever made it (its pane) and goes after its
// window.
//
// Error rule: nothing here throws; a template that is not among the
// program's resources has an empty size.
#include "resources/VXRMFormView.h"
#include "ui/ToolkitControls.h"
#include "win32/WinString.h"

class VXResManager;

class CRKPaneFormViewBase : public VXRMFormView {
 public:
  // The buttons of the forms: push buttons and check boxes.
  class CFFBButton : public CXTPButton {
   public:
    // Preference 1010, or the theme's standard text colour while it holds -1.
    COLORREF GetButtonTextColor() override;
    // Preference 1000.
    COLORREF GetButtonBackColor() override;
  };

  CRKPaneFormViewBase(UINT nTemplateID, VXResManager* pResManager, const CString& strDialogID, CWnd* pParent);
  ~CRKPaneFormViewBase() override;

  // ---- the virtual operations, in their slot order
  // Creates the form as the parent's visible child, with an empty
  // rectangle and the template id as its control id.
  virtual BOOL CreateInPane(CWnd* pParent);
  // The template's size in pixels; empty when the program has no such
  // template.
  virtual CSize GetTemplateSize();
  // A new background brush of preference 1000 in place of the old one.
  virtual void UpdateBrush();
  // ----

  UINT GetTemplateID() const { return m_nTemplateID; }
  HBRUSH GetBackgroundBrush() const { return static_cast<HBRUSH>(m_brBackground.GetSafeHandle()); }

 protected:
  void OnSize(UINT nType, int cx, int cy);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  CBrush m_brBackground;
  UINT m_nTemplateID;
};
