// The keywords row of the keywords section (see RKControlKeywords.h).
#include "src/app/mdpanel/RKControlKeywords.h"

#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "gdi/AfxGdi.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"

namespace {

using KeywordsTemplateItem = VXMDTemplate::SDataItem;

// Label left, at the top of the row, no state icon.
constexpr DWORD kKeywordsRowFlags = CRKControlBase::eFlagLabelLeft | CRKControlBase::eFlagLabelTop |
                                    CRKControlBase::eFlagNoStateIcon;

}  // namespace

// The window object is made in the initialiser list, so m_pWnd is set for the whole life of the
// row and the methods below test only its handle. The CreateWnd call at the end may fail because
// the panel has no window yet; Layout tries again.
CRKControlKeywords::CRKControlKeywords(CRKControlPanel* pPanel, int nControlID)
    : CRKMBControl(pPanel, nControlID, nullptr), m_pWnd(std::make_unique<CRKControlKeywordsWnd>(this)) {
  if (VXMetabase* store = GetMetabase()) {
    m_def.nTagID = store->GetTagOid(mbslot::kSubject);
    m_def.strTagKey = store->GetTagKey(m_def.nTagID);
  }
  ModifyFlags(0, kKeywordsRowFlags);
  CreateWnd();
}

CRKControlKeywords::~CRKControlKeywords() {
  // The window goes while its object and this row still exist, since its handlers reach back
  // through the row to the container.
  if (m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->DestroyWindow();
}

bool CRKControlKeywords::CreateWnd() {
  // Calling this again is harmless: an existing window counts as success. The 10 by 10 rectangle
  // is only a start, as Layout gives the window its place.
  if (m_pWnd->GetSafeHwnd()) return true;
  if (!m_pPanel || !m_pPanel->GetSafeHwnd()) return false;
  return m_pWnd->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 10, 10), m_pPanel,
                          static_cast<UINT>(m_nControlID)) != FALSE;
}

BOOL CRKControlKeywords::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The keywords window is asked first and the row's base class gets what it leaves unhandled.
  if (m_pWnd && m_pWnd->GetSafeHwnd() && m_pWnd->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return CRKMBControl::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CRKControlKeywords::OnAppEvent(const SAppEvent& event) {
  CRKMBControl::OnAppEvent(event);
  if (m_pWnd->GetSafeHwnd()) m_pWnd->OnAppEvent(event);
}

void CRKControlKeywords::Layout() {
  CRKControlBase::Layout();
  if (!CreateWnd()) return;
  CRect rect = GetRect();
  rect.DeflateRect(2, 2);
  int label = 0;
  if (m_pPanel && m_pPanel->GetSafeHwnd() && !GetLabel().IsEmpty()) {
    CClientDC dc(m_pPanel);
    // DrawDecorations is called here for the height it returns: the window starts that far below
    // the row's top, so that it does not cover the label.
    label = DrawDecorations(&dc);
  }
  rect.top += label;
  m_pWnd->MoveWindow(&rect, TRUE);
  m_pWnd->RecalcLayout();
}

CSize CRKControlKeywords::GetLineSize() { return CSize(100, m_pWnd->GetContentHeight()); }

void CRKControlKeywords::LoadValue() {
  m_pWnd->LoadKeywords();
  m_bLoaded = true;
}

bool CRKControlKeywords::StoreValue() {
  if (m_nEditState != eEditChanged) return false;
  CRKControlContainerWnd* container = GetContainer();
  VXMetabase::CTagValues* values = container ? container->GetDisplayValues() : nullptr;
  VXMetabase* store = GetMetabase();
  if (!values || !store) return true;
  const std::vector<SKWEntry>& entries = m_pWnd->GetCurrent()->Entries();
  VXMetabase::STag tag;
  // A tag the store cannot describe is treated as repeatable, which writes the changed entries
  // singly instead of replacing the whole value.
  const bool repeatable = !store->GetTag(m_def.nTagID, tag, nullptr, false) || tag.IsRepeatable();
  const CString language = container->GetDisplayLanguage();
  if (!repeatable) {
    // The old value is dropped before the list is looked at, so an empty list or a leading synonym
    // leaves the tag without a value.
    values->RemoveValues(m_def.nTagID, false, nullptr);
    if (entries.empty() || (entries.front().nDisplay & SKWEntry::eDisplaySynonym)) return true;
    VXMetabase::STagValue value(m_def.nTagID);
    value.value = VXLangString(language, entries.front().strText);
    value.flags = VXMetabase::eValueUpdate;
    values->SetValue(value, true);
    return true;
  }
  const bool all = m_pWnd->GetEditor()->GetEditModeMark();
  for (const SKWEntry& entry : entries) {
    // With "sea" untouched, "sky" added and "fog" removed, "sky" is written as an update and "fog"
    // as a delete, while "sea" is skipped. When the editor's mark mode is on, "sea" is written as
    // an update too.
    if (entry.nState == 0 && !all) continue;
    VXMetabase::STagValue value(m_def.nTagID);
    value.value = VXLangString(language, entry.strText);
    value.flags = (entry.nState & SKWEntry::eStateRemove) ? VXMetabase::eValueDelete : VXMetabase::eValueUpdate;
    values->AddValue(value, true, false);
  }
  return true;
}

bool CRKControlKeywords::ToTemplate(VXMDTemplate* pTemplate) {
  if (!pTemplate) return true;
  KeywordsTemplateItem item;
  item.Type = static_cast<KeywordsTemplateItem::EType>(kTemplateKeywords);
  item.TagOid = m_def.nTagID;
  const CString language = GetContainer() ? GetContainer()->GetDisplayLanguage() : CString();
  for (const SKWEntry& entry : m_pWnd->GetCurrent()->Entries()) item.Values.emplace_back(language, entry.strText);
  pTemplate->SetItem(item);
  return true;
}

bool CRKControlKeywords::FromTemplate(VXMDTemplate* pTemplate) {
  if (!pTemplate) return true;
  VXMDTemplate::CData::const_iterator position;
  if (!pTemplate->GetItem(position, static_cast<KeywordsTemplateItem::EType>(kTemplateKeywords), 0)) return true;
  std::vector<SKWEntry> entries;
  // Each template keyword comes in with eStateSet, because StoreValue passes over entries whose
  // state is 0.
  for (const VXLangString& value : position->Values) entries.push_back({0, SKWEntry::eStateSet, value.Value()});
  m_pWnd->GetCurrent()->SetEntries(std::move(entries));
  m_pWnd->GetCurrent()->Refresh(true);
  // StoreValue returns at once unless the row is in this state, so the template's keywords would
  // otherwise stay on screen only.
  SetEditState(eEditChanged);
  return true;
}

void CRKControlKeywords::DrawBackground(CDC* pDC) {
  CRKControlBase::DrawBackground(pDC);
  if (m_bFocusMark) DrawFocusRect(pDC);
  DrawDecorations(pDC);
  if (m_pWnd->GetSafeHwnd()) m_pWnd->Invalidate(FALSE);
}

bool CRKControlKeywords::BeginEdit() {
  if (CRKControlKWCurrentEditor* editor = m_pWnd->GetEditor(); editor && editor->GetSafeHwnd()) editor->SetFocus();
  return true;
}
