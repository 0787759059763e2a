#pragma once
// VXFileWndElementNotice: what a cell's small element (rating stars, label
// spot, version and stack counters, icons) tells its file window through
// the group notice "Orvida_VXFileGroup_Notify" (VXFileWndGroup::NotifyMessage).
// A cell sends the notice (never posts it), so the record and the item it
// names live for the whole call; the window keeps no pointer past it.
// Codes 0 and 1 (a group expanded or collapsed) are posted with the group
// as lParam instead and may arrive after the group is gone.
//
// User-interface thread only. A plain record: nothing here throws.
#include "win32/WinTypes.h"

class VXFileWndGroup;
class VXFileWndItem;

class VXFileWndElementNotice {
 public:
  // wParam of the notice.
  enum ECode : int {
    eGroupExpanded = 0,
    eGroupCollapsed = 1,
    eInvalidate = 2,
    eInvalidateToo = 3,
    ePressed = 4,
    eReleased = 5,
    eClicked = 6,
    eClickedCapture = 7,
    eCaptureEnd = 8,
    eRatingToggle = 9,
    eRatingMenu = 10,
    eGroupItemNotify = 11,
    eVersionCounterHint = 12,
    eStackCounterHint = 13,
    eVersionCounter = 14,
    eStackCounter = 15,
  };
  // Kinds of the element's command that a release sends to the main frame.
  enum ECommandKind : int { eCommandNone = 0, eCommandFrame = 1, eCommandFrameToo = 2 };

  VXFileWndGroup* pGroup = nullptr;  // the cell's group (code 11: its key item is meant)
  VXFileWndItem* pItem = nullptr;
  int nElement = 0;
  int nButton = 1;  // 1 left, 2 right
  UINT nCommand = 0;
  int nCommandKind = eCommandNone;
  double dRating = 0.0;  // code 9: the rating the stars stand for
  bool bOver = false;    // code 5: the mouse is still over the icon
};
