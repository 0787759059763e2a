#pragma once
// VXFileWndHeaderCtrl: the column header of the file window's grid layout,
// the toolkit's header as it is. The window creates it as its child 501
// and fills, freezes and sizes its columns itself.
#include "ui/XTPHeaderCtrl.h"

class VXFileWndHeaderCtrl : public CXTPHeaderCtrl {
 public:
  static constexpr UINT kControlId = 501;
  // A visible child with buttons (0x50000004).
  static constexpr DWORD kStyle = 0x50000004;
  // The header over the parent's client width; false when it could not be made.
  bool CreateFor(CWnd* pParent);
};
