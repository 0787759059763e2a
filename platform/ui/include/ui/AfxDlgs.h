#pragma once
// MFC's common dialogs over the Win32 forms of ui/CommDlg.h and
// ui/ColorFontDialogs.h (the toolkit's widgets-based dialogs, in the GUI
// library orvuiqt): CFileDialog, CFolderPickerDialog (the shell's folder
// dialog), CColorDialog and CFontDialog.
//
// DoModal answers IDOK or IDCANCEL; after IDCANCEL (a cancel, a close, a
// choice without a Windows path) every name is empty. Filters are MFC's
// text "Name|*.a;*.b|Other|*.c||".
//
// Error rule: DoModal answers IDCANCEL for a failure too;
// CommDlgExtendedError tells which.
#include <vector>

#include "ui/AfxWin.h"
#include "ui/ColorFontDialogs.h"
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

// A folder chosen through the shell's folder dialog (SHBrowseForFolderW),
// starting at lpszFolder; GetPathName and GetFolderPath answer it.
class UIQT_API CFolderPickerDialog : public CFileDialog {
 public:
  explicit CFolderPickerDialog(LPCTSTR lpszFolder = nullptr, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr,
                               DWORD dwSize = 0);
  INT_PTR DoModal() override;
  CString GetFolderPath() const { return GetPathName(); }

 private:
  CString m_strInitialFolder;
};

// The colour dialog: m_cc is ChooseColorW's record, its custom colours the
// process's 16 (kept between runs, as MFC keeps them).
class UIQT_API CColorDialog : public CCommonDialog {
 public:
  explicit CColorDialog(COLORREF clrInit = COLORREF{}, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_cc.rgbResult; }
  void SetCurrentColor(COLORREF clr) { m_cc.rgbResult = clr; }
  // The process's custom colours (16).
  static COLORREF* GetSavedCustomColors();
  CHOOSECOLORW m_cc{};
};

// The font dialog: m_cf is ChooseFontW's record over m_lf.
class UIQT_API CFontDialog : public CCommonDialog {
 public:
  explicit CFontDialog(LPLOGFONTW lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                       CDC* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  void GetCurrentFont(LPLOGFONTW lplf) const { *lplf = m_lf; }
  CString GetFaceName() const { return CString(m_lf.lfFaceName); }
  // Tenths of a point.
  int GetSize() const { return m_cf.iPointSize; }
  COLORREF GetColor() const { return m_cf.rgbColors; }
  int GetWeight() const { return static_cast<int>(m_lf.lfWeight); }
  BOOL IsBold() const { return m_lf.lfWeight >= 600; }
  BOOL IsItalic() const { return m_lf.lfItalic != 0; }
  BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
  BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
  CHOOSEFONTW m_cf{};
  LOGFONTW m_lf{};
};
