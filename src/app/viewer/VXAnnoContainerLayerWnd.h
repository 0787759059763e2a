#pragma once
// VXAnnoContainerLayerWnd: the top window of the annotation panel
// (VXAnnoContainerWnd.h). Its check list shows the container of the shown
// image (row 0) and one row per layer, in the container's order. A row's
// check box shows or hides the container or its layer; the selected row is
// the container's active layer (the container row stands for the first
// layer), where the gallery puts new objects and the layer commands act.
// Visibility is no undo step: it changes the container directly.
//
// The list's rows and the layer ids always agree: row i holds item data i,
// the index of its layer id (the empty text for the container row).
//
// User-interface thread only. Error rule: without a container every
// handler does nothing and the list is empty; a row whose layer is gone
// changes nothing (a selection still tells the panel); SelectLayer answers
// -1 for an id the list does not hold.
#include <vector>

#include "src/app/mdpanel/RKCheckListBoxBase.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"

class VXAnnoContainerLayerWnd : public VXAnnoContainerBaseWnd {
 public:
  static constexpr UINT kListId = 100;
  // WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED |
  // LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT.
  static constexpr DWORD kListStyle = 0x50200151;
  // How the selected row is kept across a refill.
  enum EKeep : bool { eNewSelection = false, eKeepSelection = true };

  // The check list: rows drawn in the panel's dark colours, names as they
  // are (an ampersand is no mnemonic), every text dimmed while disabled.
  class CLB : public CRKCheckListBoxBase {
   public:
    static constexpr int kIndent = 2;
    static constexpr int kFrameShade = 32;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    COLORREF GetBackColor() override;
    COLORREF GetItemTextColor(int nItem);
    // The row whose box the user changed last (-1: none); the call forgets it.
    int TakeToggledRow();

   protected:
    // A click on a row's check box selects that row first and notes it:
    // the selection then moves on (the container row stands for the first
    // layer), and the check must still act on the row that was clicked.
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

   private:
    COLORREF RowBackColor(const DRAWITEMSTRUCT& item) const;
    bool Usable() const;
    int m_nToggledRow = -1;
  };

  explicit VXAnnoContainerLayerWnd(VXAnnoContainerWnd* pOwner);
  ~VXAnnoContainerLayerWnd() override;

  void ApplyColors() override;
  void OnContainerChanged() override;
  void OnActiveLayerChanged() override;
  void OnAppEvent(const SAppEvent& event) override;

  void FillList(EKeep keep);
  // Selects the layer's row and makes it the active layer; the row, or -1.
  int SelectLayer(const CString& strLayerId, bool bNotify);

  CLB& GetList() { return m_list; }
  const std::vector<CString>& GetLayerIds() const { return m_layerIds; }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  void OnSelChange();
  void OnCheckChange();
  DECLARE_MESSAGE_MAP()

 private:
  VXAnnoContainer* Container() const;
  VXAnnoLayer* LayerOfRow(int nRow) const;
  void Notify(ENotice notice);

  CLB m_list;
  std::vector<CString> m_layerIds;
};
