// CRKControlKeyMapper, CRKControlComboBox and its combo window (see
// RKControlComboBox.h).
#include "src/app/mdpanel/RKControlComboBox.h"

#include "gui/RKPaintManager.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "ui/WinUser.h"
#include "win32/Crt.h"

namespace {

// The edges the in-place list loses, so that it sits flat in its row.
constexpr DWORD kControlComboBoxEdges = 0x00020000 /* static edge */ | 0x00000100 /* window edge */ | WS_EX_CLIENTEDGE;

// Measuring, drawing and the combo window all take their font from here, so the row's height and
// text agree whether the list is open or closed.
CRKPaintManager::EFontType ControlComboBoxFont() {
  return static_cast<CRKPaintManager::EFontType>(CRKControlComboBox::kValueFont);
}

}  // namespace

// An index that is not mapped and one mapped to an empty key give the same result, and StoreValue
// treats both as no key.
CString CRKControlKeyMapper::GetKey(int nItemIndex) const {
  const auto found = m_keys.find(nItemIndex);
  return found == m_keys.end() ? CString() : found->second;
}

// ---- the combo window
BEGIN_MESSAGE_MAP(CRKControlComboBox::CCB, CXTPComboBox)
ON_CONTROL_REFLECT(CBN_SELCHANGE, OnSelChange)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

void CRKControlComboBox::CCB::OnSelChange() {
  if (!m_pControl) return;
  // The change is reported ahead of the commit, so the panel knows of the new choice before the
  // edit is closed off.
  m_pControl->NotifyPanel(eMsgChanged);
  m_pControl->NotifyPanel(eMsgCommit, true);
}

HBRUSH CRKControlComboBox::CCB::CtlColor(CDC* pDC, UINT) {
  if (!m_pControl) return nullptr;
  pDC->SetBkColor(m_pControl->GetBackColor());
  pDC->SetTextColor(m_pControl->GetTextColor());
  CBrush* brush = m_pControl->GetBackBrush();
  // The brush stays with the control; only its handle is passed on, and a missing brush gives
  // null.
  return brush ? static_cast<HBRUSH>(brush->GetSafeHandle()) : nullptr;
}

void CRKControlComboBox::CCB::OnKillFocus(CWnd* pNewWnd) {
  CXTPComboBox::OnKillFocus(pNewWnd);
  if (m_pControl) m_pControl->NotifyPanel(eMsgCommit, true);
}

void CRKControlComboBox::CCB::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CXTPComboBox::OnKeyDown(nChar, nRepCnt, nFlags);
  // Every key has gone through the base class by now; only Tab goes further. GetKeyState is
  // negative while Shift is held, so Shift+Tab passes 3 and Tab alone passes 2.
  if (nChar != VK_TAB || !m_pControl) return;
  if (CRKControlContainerWnd* container = m_pControl->GetContainer())
    container->MoveFocus(GetKeyState(VK_SHIFT) < 0 ? 3 : 2);
}

// Without DLGC_WANTTAB, dialog key handling would use Tab itself and OnKeyDown would not see it.
UINT CRKControlComboBox::CCB::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; }
// ----

CRKControlComboBox::CRKControlComboBox(CRKControlPanel* pPanel, int nControlID, const SControlDef* pDef, DWORD)
    : CRKMBControl(pPanel, nControlID, pDef) {}

// The window is closed while the control still exists, because the window's handlers call back
// through m_pControl.
CRKControlComboBox::~CRKControlComboBox() { EndEdit(true); }

bool CRKControlComboBox::OnRButtonDown(UINT, CPoint point) { return TrackReadOnlyMenu(point); }

// BeginEdit and DrawBackground use m_rcValue as it was last set here, so this must run before them
// and again when the row or the label width changes. With the row at 0 and a label width of 100,
// the value part starts at 102 and, once shrunk, at 104.
void CRKControlComboBox::Layout() {
  const CRKControlContainerWnd* container = GetContainer();
  m_rcValue = GetRect();
  m_rcValue.left += (container ? container->GetLabelWidth() : 0) + 2;
  m_rcValue.DeflateRect(2, 2);
  if (m_pCombo && m_pCombo->GetSafeHwnd()) m_pCombo->MoveWindow(m_rcValue);
}

CSize CRKControlComboBox::GetLineSize() {
  if (m_pCombo && m_pCombo->GetSafeHwnd()) {
    // The height of the selection field is remembered, so the row keeps its height after the list
    // closes. Until a first edit the font height stands in: a height of 15 gives a row of 25, a
    // measured field of 18 gives 28.
    m_nItemHeight = m_pCombo->GetItemHeight(-1);
  } else if (m_nItemHeight <= 0) {
    const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(ControlComboBoxFont());
    return CSize(0, (tm ? tm->tmHeight : 0) + 10);
  }
  return CSize(0, m_nItemHeight + 10);
}

void CRKControlComboBox::LoadValue() {
  // Cleared before the early returns, so that a tag that is not found shows neither old text nor
  // an old highlight.
  m_bHighlighted = false;
  m_strShown.Empty();
  ModifyFlags(kFlagHidden, 0);
  VXMetabase* metabase = GetMetabase();
  VXMetabase::STag tag;
  if (!metabase || !metabase->GetTag(m_def.nTagID, tag, nullptr, true)) return;
  SetTagInfo(tag.flags, metabase->GetTagKey(m_def.nTagID));
  UpdateReadOnly(tag.flags);
  CRKControlContainerWnd* container = GetContainer();
  const VXMetabase::CTagValues* values = container->GetDisplayValues();
  if (values) {
    std::vector<VXMetabase::STagValue> list;
    // A tag without values stays at 0, which in the builders' lists is the empty item.
    m_nSelected = 0;
    if (values->GetValue(m_def.nTagID, list) && !list.empty()) {
      const VXMetabase::STagValue* matched = nullptr;
      // The selected index counts the items up to the match; without one it
      // ends past the list, so that the opened list selects nothing.
      for (const SItem& item : m_items) {
        // Only the first value is compared. With the items "", Red and Blue, a first value of Blue
        // stops at 2, while Green runs through to 3.
        if (item.strText == list.front().value.Value()) {
          m_strShown = item.strText;
          matched = &list.front();
          break;
        }
        ++m_nSelected;
      }
      // Without a matching item text all values are joined, for example "Red;Green"; once the
      // first value matches, the others are not shown.
      if (m_strShown.IsEmpty()) {
        const CString separator = container->GetValueSeparator();
        for (size_t k = 0; k < list.size(); ++k) {
          if (k) m_strShown += separator;
          m_strShown += list[k].value.Value();
        }
      }
      // Only a value that matched an item can be highlighted; joined text is not tested.
      if (matched) {
        const CString text = ValueTextOf(*matched);
        const bool low = (m_def.nFlags & SControlDef::eFlagLowBound) != 0;
        const bool high = (m_def.nFlags & SControlDef::eFlagHighBound) != 0;
        if (low || high) {
          // Text that does not start with a number counts as 0 in the comparison.
          const __int64 n = static_cast<__int64>(static_cast<int>(_wtol(text.GetString())));
          // Both bounds are exclusive: with 10 and 20, the values 11 to 19 are highlighted, 10 and
          // 20 are not. A bound also takes precedence over a text rule.
          m_bHighlighted = low && high ? (m_def.nLowBound < n && n < m_def.nHighBound)
                                       : low ? n > m_def.nLowBound : n < m_def.nHighBound;
        } else if (m_def.nFlags & SControlDef::eFlagTextRule) {
          m_bHighlighted = MatchControlRule(text, m_def.rule.nCompare, m_def.rule.strCompare);
        }
      }
      // The conditions are evaluated only for a tag with values; without values, merely having
      // conditions hides the row.
      if (IsHiddenByConditions()) ModifyFlags(0, kFlagHidden);
    } else if (HasConditions() || (m_def.nFlags & SControlDef::eFlagHideEmpty)) {
      ModifyFlags(0, kFlagHidden);
    }
  }
  if (m_pCombo && m_pCombo->GetSafeHwnd()) m_pCombo->SetCurSel(m_nSelected);
}

bool CRKControlComboBox::StoreValue() {
  // False means that there was no edit to store. The later exits return true even where nothing is
  // written, so true does not prove a write.
  if (m_nEditState != eEditChanged && m_nEditState != eEditKept) return false;
  CRKControlContainerWnd* container = GetContainer();
  VXMetabase::CTagValues* values = container ? container->GetDisplayValues() : nullptr;
  if (!values) return true;
  VXMetabase* metabase = GetMetabase();
  VXMetabase::STag tag;
  if (!metabase || !metabase->GetTag(m_def.nTagID, tag, nullptr, true)) return true;
  // A selection the list does not hold chose nothing.
  if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_items.size())) return true;
  const SItem& item = m_items[static_cast<size_t>(m_nSelected)];
  const CString language = container->GetDisplayLanguage();
  std::vector<VXMetabase::STagValue> present;
  const bool hasValues = values->GetValue(m_def.nTagID, present) && !present.empty();
  // Both tests are needed: an empty first item whose index is not -1 must not delete the values,
  // and falls through to the key lookup.
  if (hasValues && m_nSelected == 0 && item.nIndex == -1) {
    values->DeleteValues(m_def.nTagID, true, nullptr);
    return true;
  }
  const CString key = GetKey(item.nIndex);
  // The choice goes from list position to item index to key to value name. An empty key is not
  // looked up and counts as not found.
  const auto found = key.IsEmpty() ? tag.valueNames.end() : tag.valueNames.find(key);
  // A key the list does not know replaces no value; the empty item on a tag
  // without values leaves it without.
  if (found == tag.valueNames.end() && (hasValues || key.IsEmpty())) return true;
  VXMetabase::STagValue value(m_def.nTagID);
  // An unknown key gets this far only when the tag has no values, and then the shown text is
  // stored. A known key stores the name found for the display language.
  value.value = VXLangString(language, found != tag.valueNames.end()
                                           ? VXLangString::FindByLang(found->second, language, true, u"")
                                           : m_strShown.GetString());
  // A kept edit is written too, but without the update mark.
  if (m_nEditState == eEditChanged) value.flags = VXMetabase::eValueUpdate;
  values->SetValue(value, true);
  return true;
}

bool CRKControlComboBox::GetValueText(CString& strText) {
  strText = m_strShown;
  return true;
}

void CRKControlComboBox::DrawBackground(CDC* pDC) {
  CRKControlBase::DrawBackground(pDC);
  DrawFocusRect(pDC);
  DrawDecorations(pDC);
  if (!pDC) return;
  if (m_pCombo && m_pCombo->GetSafeHwnd()) {
    // An open combo window covers the value part and paints itself, so drawing the text here as
    // well would be wasted.
    m_pCombo->Invalidate();
    return;
  }
  pDC->FillSolidRect(m_rcValue, GetBackColor());
  CRect text = m_rcValue;
  text.left += 3;
  CRKPaintManager::Instance().DrawTextW(pDC, ControlComboBoxFont(), text, m_strShown, GetTextColor(),
                                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

bool CRKControlComboBox::BeginEdit() {
  // A second call first closes the open list, which takes over its selection for the new one.
  if (m_pCombo) EndEdit(false);
  if (!m_pPanel || !m_pPanel->GetSafeHwnd()) return false;
  auto combo = std::make_unique<CCB>(this);
  // The window becomes m_pCombo only after it is created and filled, so a failure here leaves no
  // half-made editor behind.
  if (!combo->Create(kComboStyle | m_nExtraStyles, m_rcValue, m_pPanel, static_cast<UINT>(GetControlID()))) return false;
  combo->ModifyStyle(WS_BORDER, 0);
  combo->ModifyStyleEx(kControlComboBoxEdges, 0);
  combo->SetFont(CRKPaintManager::Instance().GetFont(ControlComboBoxFont()));
  combo->SetTheme(7);
  // The style has no sorting, so the window keeps the order of m_items and m_nSelected can serve
  // as an index into both.
  for (const SItem& item : m_items) {
    const int at = combo->AddString(item.strText);
    if (at >= 0) combo->SetItemData(at, static_cast<DWORD_PTR>(static_cast<LONG_PTR>(item.nIndex)));
  }
  m_pCombo = std::move(combo);
  m_pCombo->SetCurSel(m_nSelected);
  // Focus comes last, because its messages run at once and their handlers should find the combo
  // stored and its selection set.
  m_pCombo->SetFocus();
  return true;
}

void CRKControlComboBox::EndEdit(bool) {
  if (!m_pCombo) return;
  // The pointer is moved out first: destroying the focused window can run OnKillFocus and lead
  // back here, and a nested call must find nothing left to close.
  std::unique_ptr<CCB> combo = std::move(m_pCombo);
  if (combo->GetSafeHwnd()) {
    // Selection and text must be read before the window is destroyed. A list without a selection
    // gives -1, which StoreValue turns away by its range check.
    m_nSelected = combo->GetCurSel();
    // The list closed without a selection keeps what was shown.
    if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_items.size())) combo->GetWindowText(m_strShown);
    combo->DestroyWindow();
  }
}
