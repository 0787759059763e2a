#pragma once
// The toolkit's resizable dialog and form view over the resize layer
// (ui/XTPResize.h), and its dialog base for windows with command bars.
//
// CXTPResizeDialog: a CDialog (ui/AfxDialog.h) whose OnInitDialog starts
// the resize layer, so its template's size (its window's when it is made)
// is its smallest size, and puts the size grip in its corner; a top-level
// one becomes resizable (WS_THICKFRAME). Derived dialogs call its
// OnInitDialog first, then SetResize for their controls.
//
// CXTPResizeFormView: a CFormView (ui/AfxView.h) whose controls keep to
// their anchors while its window is larger than its template and which
// scrolls, its controls with it, while the window is smaller. It has no
// grip: it sits in a pane.
//
// CXTPDialogBase<Base>: Base (CDialog or a class of it) made with the
// template id and the parent, the base of dialogs with command bars. Its
// pre-translation hands keys other than Enter, Tab and Escape to a focused
// command-bar edit, then offers the command bars the frame's messages, then
// runs Base's; its messages go to the command bars first. A dialog has no
// command bars yet (they come with the command bars themselves), so both
// are Base's own: the class adds nothing to Base until then.
#include "ui/AfxDialog.h"
#include "ui/AfxView.h"
#include "ui/Export.h"
#include "ui/XTPResize.h"

class UIP_API CXTPResizeDialog : public CDialog, public CXTPResize {
  DECLARE_DYNAMIC(CXTPResizeDialog)

 public:
  CXTPResizeDialog();
  explicit CXTPResizeDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr, UINT nFlags = 0);
  explicit CXTPResizeDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr, UINT nFlags = 0);

  BOOL OnInitDialog() override;

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

class UIP_API CXTPResizeFormView : public CFormView, public CXTPResize {
  DECLARE_DYNAMIC(CXTPResizeFormView)

 public:
  explicit CXTPResizeFormView(UINT nID, UINT nFlags = 0);
  explicit CXTPResizeFormView(LPCWSTR lpszTemplateName, UINT nFlags = 0);

 protected:
  BOOL OnInitDialog() override;
  // The scrolled origin, and the larger of the window and the template.
  CRect LayoutArea() const override;
  void OnSize(UINT nType, int cx, int cy);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()
};

template <class Base>
class CXTPDialogBase : public Base {
 public:
  CXTPDialogBase() = default;
  explicit CXTPDialogBase(UINT nIDTemplate, CWnd* pParentWnd = nullptr) : Base(nIDTemplate, pParentWnd) {}
  explicit CXTPDialogBase(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr) : Base(lpszTemplateName, pParentWnd) {}
};
