#pragma once
// The drop-down list of the auto-complete edit: an owner-drawn pop-up list
// whose items (at most three lines each) are primary hits (item data 1,
// the text colour) or secondary hits (0, the dimmer colour), drawn in the
// edit's colours. It tells its edit what the user chose by posting REGMSG.
#include "gui/RKGuiExport.h"
#include "ui/AfxCtrls.h"

class VXAutoCompleteEdit;

class RKGUI_API VXAutoCompleteListBox : public CListBox {
 public:
  // Posted to the edit: wParam 0 accepts the item whose index is lParam,
  // wParam 1 cancels.
  static constexpr UINT REGMSG = WM_APP + 1;
  enum : WPARAM { kAccept = 0, kCancel = 1 };
  // The item data of the two kinds of hits.
  enum : DWORD_PTR { kSecondaryHit = 0, kPrimaryHit = 1 };

  explicit VXAutoCompleteListBox(VXAutoCompleteEdit* pEdit);

  // Adds the text and gives the item the height of its text laid out in
  // the edit's width in the interface font, at most three lines; its index.
  int AddItem(CDC* pDC, const CString& text);
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  // The edit's background and text colours, and its background brush.
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

 protected:
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnLButtonDown(UINT nFlags, CPoint point);
  UINT OnGetDlgCode();
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

 private:
  void PostToEdit(WPARAM wParam, LPARAM lParam);
  VXAutoCompleteEdit* m_pEdit;
};
