#pragma once
// The toolkit's folder and colour dialogs, in the GUI library orvuiqt:
// CXTPBrowseDialog over the shell's folder dialog (SHBrowseForFolderW,
// started at its selected path through the callback's BFFM_SETSELECTIONW),
// CXTPColorDialog over ChooseColorW (the toolkit's dialog has its palette
// page beside the custom colours). DoModal answers IDOK or IDCANCEL; after
// IDCANCEL the selection is what it was before.
#include "ui/AfxDlgs.h"
#include "win32/Shell.h"

class UIQT_API CXTPBrowseDialog {
 public:
  explicit CXTPBrowseDialog(CWnd* pParent = nullptr);
  void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
  // The folder the dialog starts at, and after IDOK the one chosen.
  void SetSelPath(LPCTSTR lpszSelPath) { m_strSelPath = lpszSelPath; }
  CString GetSelPath() const { return m_strSelPath; }
  // BIF_ flags; BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE unless set.
  void SetOptions(UINT ulFlags) { m_ulFlags = ulFlags; }
  INT_PTR DoModal();

 private:
  CWnd* m_pParent;
  CString m_strTitle;
  CString m_strSelPath;
  UINT m_ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
};

class UIQT_API CXTPColorDialog : public CColorDialog {
 public:
  // The new colour the dialog starts at; the current one it replaces.
  CXTPColorDialog(COLORREF clrNew, COLORREF clrCurrent, DWORD dwFlags = 0, CWnd* pWndParent = nullptr);
  COLORREF GetCurrentColor() const { return m_clrCurrent; }

 private:
  COLORREF m_clrCurrent;
};
