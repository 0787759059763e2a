#pragma once
// CRKPropertySheetBase: the base of every property sheet of the main
// program: the toolkit's sheet with a window placement kept per sheet in
// the settings store ("psheets.base.wp." + key, per user and machine) as
// exactly the 44-byte placement record, restored on a visible monitor. A
// value of any other length is ignored and the sheet opens at its default
// position. Sheets push no help context and leave the modal flag alone.
//
// A sheet that wants its placement kept sets m_strPlacementKey and
// m_bStorePlacement in its constructor and calls LoadWindowPlacement in
// its OnInitDialog.
//
// The GUI thread only. Error rule: as CRKDialogBase's (src/app/controls/RKDialogBase.h).
#include "ui/XTPPropertySheet.h"
#include "win32/WinString.h"

class CRKPropertySheetBase : public CXTPPropertySheet {
 public:
  static constexpr const char16_t* kPlacementKeyPrefix = u"psheets.base.wp.";

  explicit CRKPropertySheetBase(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CRKPropertySheetBase(LPCWSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CRKPropertySheetBase() override;

  // The toolkit's initialisation only.
  BOOL OnInitDialog() override;

  virtual void LoadWindowPlacement();
  virtual void StoreWindowPlacement();

  CString m_strPlacementKey;
  bool m_bStorePlacement = false;

 protected:
  void OnDestroy();
  DECLARE_MESSAGE_MAP()
};
