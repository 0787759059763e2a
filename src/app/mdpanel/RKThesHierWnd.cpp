// The thesaurus picker of the keywords window (see RKThesHierWnd.h).
#include "src/app/mdpanel/RKThesHierWnd.h"

#include <algorithm>
#include <functional>

#include "base/VXEvent.h"
#include "engine/metabase/VXThesaurus.h"
#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

constexpr int kThesHierEngineEvent = 15;
constexpr UINT kThesHierThesaurusEvents = 5000;

}  // namespace

BEGIN_MESSAGE_MAP(CRKThesHierWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

BOOL CRKThesHierWnd::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, nullptr, u"", dwStyle, rect, pParentWnd, nID);
}

VXThesaurus* CRKThesHierWnd::Thesaurus() const {
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  return container ? container->GetThesaurus() : nullptr;
}

void CRKThesHierWnd::SetKeywords(const std::vector<SKeyword>& keywords) {
  m_keywords = keywords;
  UpdateMarks();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

CString CRKThesHierWnd::ElemPath(const CString& strElemID) const {
  VXThesaurus* thesaurus = Thesaurus();
  CString path;
  if (!thesaurus || !m_pOwner ||
      !thesaurus->GetElemPath(strElemID, path, m_pOwner->Language(), m_pOwner->HierarchySeparator(), true, true))
    return CString();
  return path;
}

void CRKThesHierWnd::UpdateMarks() {
  m_marks.clear();
  VXThesaurus* thesaurus = Thesaurus();
  if (!thesaurus || !m_pOwner) return;
  const CString language = m_pOwner->Language(), separator = m_pOwner->HierarchySeparator();
  for (const SKeyword& keyword : m_keywords) {
    VXThesaurus::SElement* element = nullptr;
    bool synonym = false;
    // A keyword that is a synonym checks nothing.
    if (!thesaurus->LookupKeyword(keyword.strText, element, synonym, false, false, language, separator, true, true,
                                  true) ||
        synonym || !element)
      continue;
    // Carried by all files outweighs some, some outweighs removed.
    const auto [at, added] = m_marks.emplace(element->ID, keyword.nMark);
    if (!added && (keyword.nMark == SKeyword::eMarkAll ||
                   (at->second == SKeyword::eMarkRemoved && keyword.nMark == SKeyword::eMarkSome)))
      at->second = keyword.nMark;
  }
}

std::vector<CRKThesHierWnd::SRow> CRKThesHierWnd::Rows() const {
  std::vector<SRow> rows;
  VXThesaurus* thesaurus = Thesaurus();
  VXThesaurus::STEntry* entry = nullptr;
  if (!thesaurus || !thesaurus->GetEntry(VXThesaurus::VIRTUAL_KEYWORDS, entry) || !entry) return rows;
  const CString language = m_pOwner ? m_pOwner->Language() : CString();
  const std::function<void(const std::vector<VXThesaurus::SElement>&, int)> add =
      [&](const std::vector<VXThesaurus::SElement>& elements, int level) {
        for (const VXThesaurus::SElement& element : elements) {
          SRow row;
          row.strID = element.ID;
          size_t index = 0;
          if (VXThesaurus::FindByLang(element.Names, language, index))
            row.strText = element.Names[index].Value();
          else if (!element.Names.empty())
            row.strText = element.Names.front().Value();
          if (element.Group()) row.strText = u"[" + row.strText + u"]";
          row.nLevel = level;
          row.bChildren = !element.Elements.empty();
          row.bExpanded = row.bChildren && IsExpanded(element.ID);
          const auto mark = m_marks.find(element.ID);
          row.nMark = mark == m_marks.end() ? -1 : mark->second;
          rows.push_back(row);
          if (row.bExpanded) add(element.Elements, level + 1);
        }
      };
  add(entry->Elements, 0);
  return rows;
}

CRect CRKThesHierWnd::RowRect(int nRow) const {
  CRect client;
  GetClientRect(&client);
  const int top = (nRow - m_nTopRow) * kRowHeight;
  return CRect(client.left, top, client.right, top + kRowHeight);
}

CRect CRKThesHierWnd::BoxRect(const SRow& row, int nRow) const {
  const CRect line = RowRect(nRow);
  const int left = line.left + 4 + row.nLevel * kIndent;
  const int top = line.top + (kRowHeight - kBoxSize) / 2;
  return CRect(left, top, left + kBoxSize, top + kBoxSize);
}

CRect CRKThesHierWnd::CheckRect(const SRow& row, int nRow) const {
  const CRect box = BoxRect(row, nRow);
  const int top = RowRect(nRow).top + (kRowHeight - kCheckSize) / 2;
  return CRect(box.right + 4, top, box.right + 4 + kCheckSize, top + kCheckSize);
}

void CRKThesHierWnd::Expand(const CString& strElemID, bool bExpand) {
  if (bExpand)
    m_expanded.insert(strElemID);
  else
    m_expanded.erase(strElemID);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

bool CRKThesHierWnd::SelectElem(const CString& strElemID, int /*nReserved*/) {
  VXThesaurus* thesaurus = Thesaurus();
  VXThesaurus::SElement* element = nullptr;
  if (!thesaurus || strElemID.IsEmpty() || !thesaurus->GetElem(strElemID, element) || !element) return false;
  m_strSelected = strElemID;
  // Its parents open so that the element shows.
  for (CString parent = element->ParentID; !parent.IsEmpty();) {
    m_expanded.insert(parent);
    VXThesaurus::SElement* up = nullptr;
    if (!thesaurus->GetElem(parent, up) || !up) break;
    parent = up->ParentID;
  }
  if (GetSafeHwnd()) {
    const std::vector<SRow> rows = Rows();
    const auto at = std::find_if(rows.begin(), rows.end(), [&](const SRow& row) { return row.strID == strElemID; });
    CRect client;
    GetClientRect(&client);
    const int visible = std::max(1, client.Height() / kRowHeight);
    const int index = static_cast<int>(at - rows.begin());
    if (at != rows.end() && (index < m_nTopRow || index >= m_nTopRow + visible))
      m_nTopRow = std::max(0, index - visible / 2);
    Invalidate(FALSE);
  }
  return true;
}

bool CRKThesHierWnd::GetSelectedElem(CString& strElemID) const {
  VXThesaurus::SElement* element = nullptr;
  VXThesaurus* thesaurus = Thesaurus();
  // An element that went meanwhile is no selection.
  if (m_strSelected.IsEmpty() || !thesaurus || !thesaurus->GetElem(m_strSelected, element)) {
    strElemID.Empty();
    return false;
  }
  strElemID = m_strSelected;
  return true;
}

void CRKThesHierWnd::OnAppEvent(const SAppEvent& event) {
  // A changed thesaurus may stand for other elements of the keywords now.
  if (event.m_nType == kThesHierEngineEvent && event.m_pEvent && event.m_pEvent->Major() == kThesHierThesaurusEvents)
    UpdateMarks();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

BOOL CRKThesHierWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKThesHierWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
  const COLORREF back = container ? container->GetPalette().crControlBackground : RGB(255, 255, 255);
  const COLORREF text = container ? container->GetPalette().crControlText : RGB(0, 0, 0);
  const COLORREF selectedBack = container ? container->GetPalette().crBackgroundSelected : RGB(0, 0, 128);
  const COLORREF selectedText = container ? container->GetPalette().crHighlight : RGB(255, 255, 255);
  dc.FillSolidRect(&client, back);
  const std::vector<SRow> rows = Rows();
  for (int k = m_nTopRow; k < static_cast<int>(rows.size()); ++k) {
    const SRow& row = rows[static_cast<size_t>(k)];
    const CRect line = RowRect(k);
    if (line.top >= client.bottom) break;
    const CRect check = CheckRect(row, k);
    const bool selected = row.strID == m_strSelected;
    CRect label(check.right + 4, line.top, line.right - 2, line.bottom);
    if (selected) dc.FillSolidRect(&label, selectedBack);
    const COLORREF ink = selected ? selectedText : text;
    if (row.bChildren) {
      const CRect box = BoxRect(row, k);
      dc.Draw3dRect(&box, text, text);
      const int midY = box.top + box.Height() / 2, midX = box.left + box.Width() / 2;
      dc.FillSolidRect(CRect(box.left + 2, midY, box.right - 2, midY + 1), text);
      if (!row.bExpanded) dc.FillSolidRect(CRect(midX, box.top + 2, midX + 1, box.bottom - 2), text);
    }
    dc.FillSolidRect(&check, back);
    dc.Draw3dRect(&check, text, text);
    CRect inner = check;
    inner.DeflateRect(3, 3);
    if (row.nMark == SKeyword::eMarkAll)
      dc.FillSolidRect(&inner, text);
    else if (row.nMark == SKeyword::eMarkSome)
      dc.FillSolidRect(CRect(inner.left, inner.top + inner.Height() / 2, inner.right, inner.bottom), text);
    CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, CRect(label.left + 2, label.top, label.right, label.bottom),
                                          row.strText, ink,
                                          DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

void CRKThesHierWnd::OnLButtonDown(UINT /*nFlags*/, CPoint point) {
  const std::vector<SRow> rows = Rows();
  const int index = point.y / kRowHeight + m_nTopRow;
  if (index < 0 || index >= static_cast<int>(rows.size())) return;
  const SRow& row = rows[static_cast<size_t>(index)];
  if (row.bChildren && BoxRect(row, index).PtInRect(point)) {
    Expand(row.strID, !row.bExpanded);
    return;
  }
  const CRect check = CheckRect(row, index);
  if (check.PtInRect(point)) {
    const CRKControlContainerWnd* container = m_pOwner ? m_pOwner->GetContainer() : nullptr;
    VXThesaurus* thesaurus = Thesaurus();
    VXThesaurus::SElement* element = nullptr;
    const CString path = ElemPath(row.strID);
    if (!m_pOwner || !thesaurus || !thesaurus->GetElem(row.strID, element) || path.IsEmpty() ||
        (container && container->IsReadOnly())) {
      ::MessageBeep(MB_OK);
      return;
    }
    if (row.nMark == SKeyword::eMarkAll)
      m_pOwner->RemoveKeyword(path);
    else
      m_pOwner->AddKeywords(path, true, element);
    return;
  }
  if (point.x >= check.right) {
    m_strSelected = row.strID;
    Invalidate(FALSE);
  }
}

BOOL CRKThesHierWnd::OnMouseWheel(UINT /*nFlags*/, short zDelta, CPoint /*pt*/) {
  const int rows = static_cast<int>(Rows().size());
  const int notches = zDelta / WHEEL_DELTA;
  const int top = std::clamp(m_nTopRow - notches * 3, 0, std::max(0, rows - 1));
  if (top != m_nTopRow) {
    m_nTopRow = top;
    Invalidate(FALSE);
  }
  return TRUE;
}
