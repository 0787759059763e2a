#pragma once
// CDlgHistoryEdit: the history event dialog's shared part, the display
// names of the event kinds and their images in the history image strip.
// The dialog window itself comes with the dialogs of the database.
//
// Any thread. Nothing here fails: a kind outside the table has no name.
#include "win32/WinString.h"

class CDlgHistoryEdit {
 public:
  // The kind's display name and image index; false (name and image left
  // alone) for a kind the table does not hold.
  static bool GetEventName(int nKind, CString& strName, int& nImage);
  // The resource id of a kind's name; null for a kind outside the table.
  static const char16_t* EventNameID(int nKind);
};
