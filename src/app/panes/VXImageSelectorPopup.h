#pragma once
// VXImageSelectorPopup: an image selector grid in a small pop-up window
// with a thin border that closes when the user chooses, presses Tab or
// Escape, or activates another window, and hands the chosen item to its
// owner. The owner hears "VXImageSelectorPopupMsg": wParam 0 (lParam the
// pop-up) while the pop-up is being destroyed and its chosen item can still
// be read, then, posted, wParam 1 (lParam 0) after the pop-up has deleted
// itself and its grid.
//
// On the user-interface thread only. Error rule: Create answers FALSE when
// the window cannot be made; the caller then still owns the pop-up and the
// grid.
#include <memory>

#include "src/app/panes/VXImageSelectorWnd.h"
#include "ui/AfxWin.h"

class VXImageSelectorPopup : public CWnd {
 public:
  enum ENotify { eNotifyClosing = 0, eNotifyGone = 1 };
  static constexpr UINT kGridId = 1000;

  static UINT GetRegisteredMessage();

  VXImageSelectorPopup();
  ~VXImageSelectorPopup() override;

  // Takes the grid (deleted with the pop-up) and shows the pop-up at the
  // rectangle (screen coordinates), owned by pOwner.
  BOOL Create(CWnd* pOwner, VXImageSelectorWnd* pGrid, const CRect& rect);
  virtual void AddImage(VXImageSelectorWnd::SImage* pItem, bool bRecalcLayout);
  virtual void RecalcLayout(bool bKeepScrollPos);

  bool IsChosen() const { return m_bChosen; }
  // A copy of the chosen item, without its picture.
  const VXImageSelectorWnd::SImage& GetChosenItem() const { return m_chosen; }
  VXImageSelectorWnd* GetGrid() const { return m_pGrid.get(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  DECLARE_MESSAGE_MAP()

 private:
  void OnGridNotify(WPARAM code);

  CWnd* m_pOwner = nullptr;
  std::unique_ptr<VXImageSelectorWnd> m_pGrid;
  bool m_bSelfDelete = false;
  bool m_bResizable = false;
  VXImageSelectorWnd::SImage m_chosen;
  bool m_bChosen = false;
};
