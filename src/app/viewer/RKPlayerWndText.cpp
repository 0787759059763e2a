// CRKPlayerWndText: the text player's edit and its loading (see
// RKPlayerWndText.h).
#include "src/app/viewer/RKPlayerWndText.h"

#include "base/RKFile.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWndGuard.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// Shows a text file in a read-only edit that covers the player window. OnCreate makes the edit,
// OnSize and OnSetFocus pass size and focus on to it, and Load and Unload change its text inside
// FileWndGuardedStep. The edit has no window before OnCreate has run, so the other methods test
// m_edit.m_hWnd first.
constexpr const char16_t* kPlayerTextSource = u"RKPlayerWndText";

}  // namespace

BEGIN_MESSAGE_MAP(CRKPlayerWndText, CRKPlayerWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

int CRKPlayerWndText::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKPlayerWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_edit.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_MULTILINE, CRect(0, 0, 0, 0), this,
                     kEditID))
    return -1;
  CRKPaintManager& paint = CRKPaintManager::Instance();
  m_edit.SetFont(paint.GetFont(CRKPaintManager::FontFixed));
  // Four characters of the font, in dialog units (four to a base unit).
  const TEXTMETRICW* metrics = paint.GetFontMetrics(CRKPaintManager::FontFixed);
  const int baseUnit = LOWORD(GetDialogBaseUnits());
  // Multiplying before dividing keeps the integer division exact for longer: an average width of 8
  // pixels and a base unit of 8 give 4 * 8 * 4 / 8 = 16 units.
  if (metrics && baseUnit > 0) m_edit.SetTabStops(4 * int(metrics->tmAveCharWidth) * 4 / baseUnit);
  return 0;
}

void CRKPlayerWndText::OnSize(UINT nType, int cx, int cy) {
  CRKPlayerWnd::OnSize(nType, cx, cy);
  if (m_edit.m_hWnd) m_edit.MoveWindow(0, 0, cx, cy);
}

void CRKPlayerWndText::OnSetFocus(CWnd* pOldWnd) {
  CRKPlayerWnd::OnSetFocus(pOldWnd);
  if (m_edit.m_hWnd) m_edit.SetFocus();
}

CString CRKPlayerWndText::ShownText(const CString& strText) {
  // Searching from index 1 keeps feed - 1 a valid index. The first feed found decides for the
  // whole text: "a\nb" is converted, "a\r\nb\nc" is returned as it is.
  const int feed = strText.Find(u'\n', 1);
  if (feed < 1 || strText[feed - 1] == u'\r') return strText;
  CString shown = strText;
  shown.Replace(u"\n", u"\r\n");
  return shown;
}

bool CRKPlayerWndText::Load(const CString& strPath, UINT nFileId) {
  return FileWndGuardedStep(__LINE__, kPlayerTextSource, [&] {
    if (m_edit.m_hWnd) m_edit.SetWindowText(u"");
    CRKPlayerWnd::Load(strPath, nFileId);
    CString text;
    // This leaves only the lambda; the edit was emptied above, so no text of the previous file
    // remains.
    if (!CRKFile::ReadTextFile(strPath.GetString(), text, kMaxBytes, true)) return;
    if (m_edit.m_hWnd) m_edit.SetWindowText(ShownText(text));
  });
}

bool CRKPlayerWndText::Unload() {
  return FileWndGuardedStep(__LINE__, kPlayerTextSource, [&] {
    if (m_edit.m_hWnd) m_edit.SetWindowText(u"");
    // The edit is no view of the frame: the frame's active view (another
    // window's, which routes the program's commands) stays.
    CRKPlayerWnd::Unload();
  });
}
