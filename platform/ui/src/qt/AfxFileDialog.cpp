// MFC's CFileDialog over GetOpenFileNameW and GetSaveFileNameW
// (ui/AfxDlgs.h): MFC's filter text, the answer's buffer and the names read
// from it.
#include <cstdint>
#include <vector>

#include "ui/AfxDlgs.h"

namespace {

// Room for a multi-selection of many files, as MFC's callers give it.
constexpr size_t kFileDialogBufferChars = 64 * 1024;

}  // namespace

// A parent may be a child control, so its top-level window becomes the owner. With neither a
// parent nor a main window that has a handle, the dialog has no owner.
HWND CCommonDialog::OwnerOfCommonDialog() const {
  CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
  return parent && parent->m_hWnd ? GetAncestor(parent->m_hWnd, GA_ROOT) : nullptr;
}

// m_ofn holds bare pointers into m_strDefExt, m_strFilter and m_fileBuffer. Changing or resizing
// one of these later means setting its pointer again.
CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog), m_fileBuffer(kFileDialogBufferChars, u'\0') {
  m_ofn.lStructSize = sizeof(m_ofn);
  // OFN_EXPLORER makes a multiple selection come back separated by NULs, the form Chosen() reads.
  m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
  m_ofn.nFilterIndex = 1;
  if (lpszDefExt) {
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  if (lpszFilter) {
    // MFC's "Name|*.a||" is Windows' "Name\0*.a\0\0".
    m_strFilter = lpszFilter;
    // SetAt keeps the length, so the loop runs on past the NULs it writes. "Text|*.txt" becomes
    // "Text\0*.txt"; the NUL appended below and the string's own terminator then make the closing
    // pair.
    for (int k = 0; k < m_strFilter.GetLength(); ++k)
      if (m_strFilter[k] == u'|') m_strFilter.SetAt(k, u'\0');
    // One NUL more ends the list also when the closing "||" was left off.
    m_strFilter.AppendChar(u'\0');
    m_ofn.lpstrFilter = m_strFilter;
  }
  if (lpszFileName) {
    const CString name(lpszFileName);
    // One place less than the buffer holds keeps a final NUL, as the buffer starts zeroed.
    const int n = std::min<int>(name.GetLength(), static_cast<int>(m_fileBuffer.size()) - 1);
    for (int k = 0; k < n; ++k) m_fileBuffer[static_cast<size_t>(k)] = name[k];
  }
  m_ofn.lpstrFile = m_fileBuffer.data();
  m_ofn.nMaxFile = static_cast<DWORD>(m_fileBuffer.size());
}

INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = OwnerOfCommonDialog();
  const BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameW(&m_ofn) : GetSaveFileNameW(&m_ofn);
  // A cancel or a failure would otherwise leave the suggested name in the buffer, and Chosen()
  // would report it as an answer.
  if (!chosen && m_ofn.lpstrFile && m_ofn.nMaxFile) m_ofn.lpstrFile[0] = u'\0';
  return chosen ? IDOK : IDCANCEL;
}

// One file is stored as "C:\a\x.txt\0\0". Several are stored as "C:\a\0x.txt\0y.txt\0\0", which
// gives "C:\a\x.txt" and "C:\a\y.txt". What follows the first NUL tells the two forms apart.
std::vector<CString> CFileDialog::Chosen() const {
  std::vector<CString> out;
  const WCHAR* at = m_ofn.lpstrFile;
  if (!at || !*at) return out;
  const CString first(at);
  at += first.GetLength() + 1;
  if (!*at) return {first};
  // The folder, then each name.
  CString folder = first;
  if (folder.Right(1) != u"\\") folder += u"\\";
  while (*at) {
    const CString name(at);
    out.push_back(folder + name);
    at += name.GetLength() + 1;
  }
  return out;
}

CString CFileDialog::GetPathName() const {
  const auto chosen = Chosen();
  return chosen.empty() ? CString() : chosen.front();
}

CString CFileDialog::GetFileName() const {
  const CString path = GetPathName();
  return path.Mid(path.ReverseFind(u'\\') + 1);
}

CString CFileDialog::GetFileExt() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind(u'.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}

// "C:\a\x.txt" has its last backslash at 4 and gives "C:\a"; "C:\x.txt" has it at 2 and gives
// "C:\".
CString CFileDialog::GetFolderPath() const {
  const CString path = GetPathName();
  const int cut = path.ReverseFind(u'\\');
  if (cut < 0) return CString();
  // A root keeps its backslash ("C:\").
  return cut == 2 ? path.Left(3) : path.Left(cut);
}

POSITION CFileDialog::GetStartPosition() const {
  return Chosen().empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<uintptr_t>(1));
}

// A position is the file's index plus one, so that null can mean the end. With two files, position
// 1 returns index 0 and moves to 2; position 2 returns index 1 and becomes null. Each call reads
// the buffer afresh, so it must not change during the walk.
CString CFileDialog::GetNextPathName(POSITION& pos) const {
  const auto chosen = Chosen();
  const size_t index = static_cast<size_t>(reinterpret_cast<uintptr_t>(pos)) - 1;
  if (!pos || index >= chosen.size()) {
    pos = nullptr;
    return CString();
  }
  pos = index + 1 < chosen.size() ? reinterpret_cast<POSITION>(static_cast<uintptr_t>(index + 2)) : nullptr;
  return chosen[index];
}
