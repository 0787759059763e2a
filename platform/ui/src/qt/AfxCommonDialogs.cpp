// MFC's and the toolkit's folder, colour and font dialogs over
// SHBrowseForFolderW, ChooseColorW and ChooseFontW (ui/AfxDlgs.h,
// ui/XTPBrowseDialog.h). CFileDialog is in AfxFileDialog.cpp.
#include <algorithm>

#include "ui/AfxDlgs.h"
#include "ui/XTPBrowseDialog.h"
#include "win32/Shell.h"

namespace {

// The callback that starts the folder dialog at its folder.
int CALLBACK CommonDialogsStartAt(HWND hwnd, UINT uMsg, LPARAM, LPARAM lpData) {
  // lpData is the lParam that CommonDialogsBrowse sets. TRUE tells the dialog that it is a path
  // string, not an item list; zero leaves the dialog at its default folder.
  if (uMsg == BFFM_INITIALIZED && lpData) SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, lpData);
  return 0;
}

// The folder the user chose through the shell's dialog, or false.
bool CommonDialogsBrowse(HWND owner, const CString& title, const CString& start, UINT flags, CString* chosen) {
  BROWSEINFOW info{};
  WCHAR display[MAX_PATH] = {};
  info.hwndOwner = owner;
  info.pszDisplayName = display;
  info.lpszTitle = title.IsEmpty() ? nullptr : static_cast<LPCWSTR>(title);
  info.ulFlags = flags;
  info.lpfn = CommonDialogsStartAt;
  info.lParam = start.IsEmpty() ? 0 : reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(start));
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  if (!list) return false;
  WCHAR path[MAX_PATH] = {};
  const BOOL named = SHGetPathFromIDListW(list, path);
  // The shell allocates the list and the caller frees it. Freeing it before named is tested covers
  // both ways out. An item with no file system path then counts as a cancel, and *chosen stays
  // untouched.
  CoTaskMemFree(list);
  if (!named) return false;
  *chosen = path;
  return true;
}

// ChooseColorW reads sixteen custom colours here and writes the user's changes back. Dialogs that
// keep this array share them for as long as the process runs.
COLORREF g_commonDialogsCustomColors[16] = {
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
    RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};

}  // namespace

// ---- folders

CFolderPickerDialog::CFolderPickerDialog(LPCTSTR lpszFolder, DWORD dwFlags, CWnd* pParentWnd, DWORD)
    : CFileDialog(TRUE, nullptr, nullptr, dwFlags, nullptr, pParentWnd) {
  if (lpszFolder) m_strInitialFolder = lpszFolder;
}

// The folder goes into CFileDialog's own buffer, so GetPathName and the other readers work on it
// as on a chosen file.
INT_PTR CFolderPickerDialog::DoModal() {
  CString chosen;
  if (m_ofn.lpstrFile && m_ofn.nMaxFile) m_ofn.lpstrFile[0] = u'\0';
  // A folder set in m_ofn by the caller wins over the constructor's.
  const CString start = m_ofn.lpstrInitialDir ? CString(m_ofn.lpstrInitialDir) : m_strInitialFolder;
  const CString title = m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle) : CString();
  if (!CommonDialogsBrowse(OwnerOfCommonDialog(), title, start, BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE, &chosen))
    return IDCANCEL;
  // Two places are kept for the two NULs below: with 65536 places, at most 65534 characters are
  // copied. Chosen() takes the second NUL as the end of the list, so the folder reads back as one
  // path.
  const int n = std::min<int>(chosen.GetLength(), static_cast<int>(m_ofn.nMaxFile) - 2);
  for (int k = 0; k < n; ++k) m_ofn.lpstrFile[k] = chosen[k];
  m_ofn.lpstrFile[n] = u'\0';
  m_ofn.lpstrFile[n + 1] = u'\0';
  return IDOK;
}

CXTPBrowseDialog::CXTPBrowseDialog(CWnd* pParent) : m_pParent(pParent) {}

// m_strSelPath is both the starting folder and the answer; a cancel leaves it as it was.
INT_PTR CXTPBrowseDialog::DoModal() {
  CWnd* parent = m_pParent ? m_pParent : AfxGetMainWnd();
  HWND owner = parent && parent->m_hWnd ? GetAncestor(parent->m_hWnd, GA_ROOT) : nullptr;
  CString chosen;
  if (!CommonDialogsBrowse(owner, m_strTitle, m_strSelPath, m_ulFlags, &chosen)) return IDCANCEL;
  m_strSelPath = chosen;
  return IDOK;
}

// ---- colours

COLORREF* CColorDialog::GetSavedCustomColors() { return g_commonDialogsCustomColors; }

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd) {
  m_cc.lStructSize = sizeof(m_cc);
  m_cc.lpCustColors = GetSavedCustomColors();
  // Zero is also black, so a black clrInit sets no flag here; DoModal adds it before the dialog
  // opens.
  m_cc.Flags = dwFlags | (clrInit != COLORREF{} ? CC_RGBINIT : 0);
  m_cc.rgbResult = clrInit;
}

INT_PTR CColorDialog::DoModal() {
  m_cc.hwndOwner = OwnerOfCommonDialog();
  // The colour set (SetCurrentColor) is where it starts, black included.
  m_cc.Flags |= CC_RGBINIT;
  return ChooseColorW(&m_cc) ? IDOK : IDCANCEL;
}

CXTPColorDialog::CXTPColorDialog(COLORREF clrNew, COLORREF clrCurrent, DWORD dwFlags, CWnd* pWndParent)
    : CColorDialog(clrNew, dwFlags | CC_FULLOPEN, pWndParent), m_clrCurrent(clrCurrent) {}

// ---- fonts

CFontDialog::CFontDialog(LPLOGFONTW lplfInitial, DWORD dwFlags, CDC*, CWnd* pParentWnd) : CCommonDialog(pParentWnd) {
  m_cf.lStructSize = sizeof(m_cf);
  m_cf.lpLogFont = &m_lf;
  m_cf.Flags = dwFlags;
  if (lplfInitial) {
    // The dialog works on this copy, so the caller's LOGFONTW is not written to. Without the flag
    // on the next line ChooseFontW would ignore the copy's values.
    m_lf = *lplfInitial;
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
}

INT_PTR CFontDialog::DoModal() {
  m_cf.hwndOwner = OwnerOfCommonDialog();
  m_cf.lpLogFont = &m_lf;
  return ChooseFontW(&m_cf) ? IDOK : IDCANCEL;
}
