// The current keywords list and the keyword editor of the keywords window
// (see RKControlKWCurrent.h).
#include "src/app/mdpanel/RKControlKWCurrent.h"

#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "ui/WinUser.h"

BEGIN_MESSAGE_MAP(CRKControlKWCurrent, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CRKControlKWCurrent::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, nullptr, u"", dwStyle, rect, pParentWnd, nID);
}

void CRKControlKWCurrent::Refresh(bool /*bRecalc*/) {
  if (GetSafeHwnd()) Invalidate(FALSE);
}

std::vector<const SKWEntry*> CRKControlKWCurrent::VisibleEntries() const {
  CString filter = m_strFilter;
  filter.MakeUpper();
  std::vector<const SKWEntry*> out;
  for (const SKWEntry& entry : m_entries) {
    CString text = entry.strText;
    text.MakeUpper();
    if (filter.IsEmpty() || text.Find(filter) >= 0) out.push_back(&entry);
  }
  return out;
}

void CRKControlKWCurrent::OnAppEvent(const SAppEvent& /*event*/) { Refresh(false); }

BOOL CRKControlKWCurrent::OnEraseBkgnd(CDC*) { return TRUE; }

// One row per shown keyword: partial ones dimmed, synonyms in the
// highlight colour, those marked for removal struck through.
void CRKControlKWCurrent::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  const COLORREF back = container ? container->GetPalette().crControlBackground : RGB(255, 255, 255);
  const COLORREF text = container ? container->GetPalette().crControlText : RGB(0, 0, 0);
  const COLORREF dimmed = container ? container->GetPalette().crTextDimmed : RGB(128, 128, 128);
  const COLORREF synonym = container ? container->GetPalette().crHighlight : RGB(0, 0, 128);
  dc.FillSolidRect(&client, back);
  CRKPaintManager& paint = CRKPaintManager::Instance();
  int y = 1;
  for (const SKWEntry* entry : VisibleEntries()) {
    const bool partial = (entry->nDisplay & SKWEntry::eDisplayPartial) != 0;
    const COLORREF colour = (entry->nDisplay & SKWEntry::eDisplaySynonym) ? synonym : (partial ? dimmed : text);
    CRect row(client.left + 4, y, client.right - 2, y + kRowHeight);
    paint.DrawTextW(&dc, CRKPaintManager::FontNormal, row, entry->strText,
                    colour, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (entry->nState & SKWEntry::eStateRemove) {
      const CSize extent = paint.GetTextWidth(entry->strText, CRKPaintManager::FontNormal, DT_SINGLELINE, &dc);
      CRect strike(row.left, row.CenterPoint().y, row.left + extent.cx, row.CenterPoint().y + 1);
      dc.FillSolidRect(&strike, text);
    }
    y += kRowHeight;
    if (y >= client.bottom) break;
  }
}

// ---- the editor

CString CRKControlKWCurrentEditor::GetText() const {
  CString text;
  if (GetSafeHwnd()) GetWindowText(text);
  return text;
}

void CRKControlKWCurrentEditor::SetText(const CString& strText) {
  if (!GetSafeHwnd()) return;
  SetWindowText(strText);
  SetModify(FALSE);
}

void CRKControlKWCurrentEditor::SetEditorReadOnly(bool bReadOnly) {
  m_bReadOnly = bReadOnly;
  if (GetSafeHwnd()) SetReadOnly(bReadOnly ? TRUE : FALSE);
}

void CRKControlKWCurrentEditor::OnAppEvent(const SAppEvent& /*event*/) {
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CRKControlKWCurrentEditor::Commit() {
  if (!m_pOwner || m_bReadOnly) return;
  const CString text = GetText();
  const bool textMode = m_bTextMode;
  if (textMode) m_pOwner->RemoveAllKeywords();
  m_pOwner->AddKeywords(text, true, nullptr);
  SetText(CString());
  if (textMode) m_pOwner->ToggleTextMode();
  m_pOwner->UpdateFilter();
}

LRESULT CRKControlKWCurrentEditor::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    Commit();
    return 0;
  }
  if (message == WM_CHAR && (wParam == u'\r' || wParam == u'\n')) return 0;
  return CEdit::WindowProc(message, wParam, lParam);
}
