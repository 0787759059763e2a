#pragma once
// MFC's common dialogs over the Win32 forms of ui/CommDlg.h (the toolkit's
// widgets-based dialogs, in the GUI library orvuiqt): CFileDialog.
//
// DoModal answers IDOK or IDCANCEL; after IDCANCEL (a cancel, a close, a
// choice without a Windows path) every name is empty. Filters are MFC's
// text "Name|*.a;*.b|Other|*.c||".
//
// Error rule: DoModal answers IDCANCEL for a failure too;
// CommDlgExtendedError tells which.
#include <vector>

#include "ui/AfxWin.h"
#include "ui/CommDlg.h"
#include "ui/Gui.h"

// MFC's opaque place in a list.
#ifndef ORVIDA_AFX_POSITION
#define ORVIDA_AFX_POSITION
struct AfxListPosition;
typedef AfxListPosition* POSITION;
#endif

class UIQT_API CCommonDialog : public CDialog {
 public:
  explicit CCommonDialog(CWnd* pParentWnd) : CDialog() { m_pParentWnd = pParentWnd; }

 protected:
  // The owner the dialog is modal to: the parent's top-level window, else
  // the main window's.
  HWND OwnerOfCommonDialog() const;
};

class UIQT_API CFileDialog : public CCommonDialog {
 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);

  INT_PTR DoModal() override;

  // The whole path of the (first) file chosen.
  CString GetPathName() const;
  // Its name with the extension, its extension without the dot, its name
  // without the extension.
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  // The folder of the files chosen, without a trailing backslash (a root
  // keeps its backslash).
  CString GetFolderPath() const;
  // Walks the files chosen: null after the last.
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& pos) const;

  // The record handed to GetOpenFileNameW/GetSaveFileNameW; the program
  // may set lpstrInitialDir, lpstrTitle, nFilterIndex and Flags before
  // DoModal.
  OPENFILENAMEW m_ofn{};
  BOOL m_bOpenFileDialog;

 private:
  // The paths chosen, in Windows form.
  std::vector<CString> Chosen() const;
  CString m_strFilter;
  CString m_strDefExt;
  std::vector<WCHAR> m_fileBuffer;
};
