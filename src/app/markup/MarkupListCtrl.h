#pragma once
// CMarkupListCtrl and CMarkupComboCtrl: owner-drawn list and combo boxes
// whose items are markup texts, each control the markup context of its own
// items, with variable item heights measured from the markup against the
// control's client width (narrower control, taller wrapped items).
//
// Each item's data word is an SMarkupItem that the owner allocates with
// new, fills (MarkupItemCreate does the usual part) and adds as the item's
// data (LB_ADDSTRING / CB_ADDSTRING of the record: the controls keep no
// strings); the control frees it when the item is deleted, also when the
// window goes. An item without a parsed element is neither drawn nor
// measured. Sorted controls order items by their sort texts when both have
// one, else by their markup texts, in the locale's collation.
//
// User-interface thread only; nothing here fails towards its caller.
#include "gdi/XTPMarkup.h"
#include "ui/ToolkitControls.h"
#include "win32/WinString.h"

struct SMarkupItem {
  LONG nValue1 = 0;
  LONG nValue2 = 0;
  CString strSortText;
  CString strMarkup;
  // Parsed by pContext; owned (released when the record is freed).
  CXTPMarkupUIElement* pElement = nullptr;
  CXTPMarkupContext* pContext = nullptr;
};

// A new record of the context with the markup parsed (the element null
// when it does not parse).
SMarkupItem* MarkupItemCreate(CXTPMarkupContext* pContext, const CString& strMarkup, const CString& strSortText = {});

class CMarkupListCtrl : public CXTPListBox, public CXTPMarkupContext {
 public:
  CMarkupListCtrl() = default;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;
  void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct) override;
  // After the owner changed the record's markup and element: the item's
  // height measured again and the control redrawn (only redrawn when no
  // item holds the record).
  void UpdateItem(SMarkupItem* pItem);

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnLButtonDown(UINT nFlags, CPoint point);

  DECLARE_MESSAGE_MAP()
};

class CMarkupComboCtrl : public CXTPComboBox, public CXTPMarkupContext {
 public:
  CMarkupComboCtrl() = default;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) override;
  void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct) override;

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnLButtonDown(UINT nFlags, CPoint point);

  DECLARE_MESSAGE_MAP()
};
