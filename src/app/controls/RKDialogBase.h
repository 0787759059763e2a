#pragma once
// CRKDialogBase: the base of every dialog of the main program. It gives all
// of them, without code in each, the texts of the program's resource
// manager, the user-interface font, the tip window's colours and margins
// of the settings, a help context while the window exists, the resource
// manager's modal flag while DoModal runs, and a window placement kept per
// dialog in the settings store and restored on a visible monitor.
//
// A dialog that wants its placement kept sets m_strPlacementKey (for
// example "dlg.coach") and m_bStorePlacement in its constructor, and calls
// LoadWindowPlacement at the end of its OnInitDialog. The stored value
// ("dialogs.base.wp." + key, per user and machine) holds the version word
// 1, the template's width and height in pixels, the placement's length 44
// and the 44-byte placement record; a value stored for another template
// size is ignored, so a changed layout opens at its default position.
//
// The GUI thread only. Error rule: reading and writing a placement log
// every exception in the program's log and go on; the dialog then opens
// where its template puts it. Nothing else throws.
#include "resources/VXRMDialog.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CWnd;

// Moves a placement's normal position wholly onto a visible monitor (the
// one nearest to it, keeping its size where it fits), then pulls its edges
// back to the virtual screen. A placement on a monitor that was detached
// would otherwise open off the screen.
void RKMoveOntoVisibleMonitor(CWnd* pWnd, WINDOWPLACEMENT& placement);

class CRKDialogBase : public VXRMDialog {
 public:
  static constexpr const char16_t* kPlacementKeyPrefix = u"dialogs.base.wp.";
  static constexpr unsigned short kPlacementVersion = 1;
  static constexpr int kPlacementLength = 44;

  // With the program's resource manager (CRKResManager::Instance).
  CRKDialogBase(UINT nTemplateID, const CString& strResManagerID, CWnd* pParent = nullptr);
  ~CRKDialogBase() override;

  BOOL OnInitDialog() override;
  // Runs the dialog modally with the resource manager's modal flag set;
  // the flag is cleared however the run ends.
  INT_PTR DoModal() override;

  // The template's size in pixels among the program's dialog resources;
  // 0 x 0 when it is not found.
  virtual CSize GetTemplateSize();
  virtual void LoadWindowPlacement();
  virtual void StoreWindowPlacement();

  // The dialog text whose key is the code in decimal ("10", "200"); the
  // text under "0" when the dialog has none for it. A result list shows a
  // status code through it, so a code added later still reads as a text.
  // Reads the dialog's record, which OnInitDialog fills.
  CString GetCodeText(int nCode) const;

  CString m_strPlacementKey;
  bool m_bStorePlacement = false;

 protected:
  // The place of the template's control nID in client coordinates, for a
  // window made in its stead; the control itself is destroyed. rcDefault
  // without such a control.
  CRect TakeControlPlace(int nID, const CRect& rcDefault);
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyLook();
  bool m_bContextPushed = false;
};
