// The rating, label and state icons section (see RKControlPanelRLI.h).
#include "src/app/mdpanel/RKControlPanelRLI.h"

#include <algorithm>

#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "src/app/application/AppEvent.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlIcons.h"
#include "src/app/mdpanel/RKControlIconsWnd.h"
#include "src/app/mdpanel/RKControlRating.h"
#include "src/app/resmanager/RKResManager.h"
#include "win32/Crt.h"

namespace {

// Shows the rating, label and state icons of the chosen files in three rows and writes back what
// the user changed. OnCreate makes the rows, which are later found by their control ids.
// LoadValues fills them from the container's display values, and StoreValues puts modified ratings
// and labels back there while the icons store themselves. Engine and settings events reach
// OnAppEvent, which either rebuilds the label swatches and the layout or loads the values again.
constexpr int kRLIEngineEvent = 15, kRLISettingsEvent = 3;
constexpr UINT kRLICollectionRecalculated = 400, kRLILabelSet = 602, kRLIRatingSet = 603;

// The first value of the tag, unless there is none or it differs between
// the files.
bool RLISharedText(VXMetabase::CTagValues& values, UINT tag, CString& text) {
  std::vector<VXMetabase::STagValue> list;
  // A tag id of 0 is refused before the values are asked. On false, text keeps its old content, so
  // callers choose their own default.
  if (!tag || !values.GetValue(tag, list) || list.empty() || (list.front().flags & VXMetabase::eValuePartial))
    return false;
  text = list.front().value.Value();
  return true;
}

void RLIPut(VXMetabase::CTagValues& values, UINT tag, const CString& text, const CString& language) {
  VXMetabase::STagValue value(tag);
  value.value = VXLangString(language, text);
  // An empty text is stored with the update mark as well, which is how a removed label reaches the
  // values.
  value.flags = VXMetabase::eValueUpdate;
  values.SetValue(value, true);
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKControlPanelRLI, CRKControlPanel)
ON_WM_CREATE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

int CRKControlPanelRLI::AddRow(CRKMBControl* pControl, const char16_t* pszLabelID, int y) {
  AddControl(pControl);
  CRKResManager* resources = CRKResManager::Instance();
  pControl->SetLabel(resources ? resources->GetString(pszLabelID) : CString());
  CRect client;
  GetClientRect(&client);
  pControl->SetPos(CPoint(0, y));
  pControl->SetSize(CSize(client.Width(), pControl->GetLineSize().cy));
  pControl->Layout();
  // The height lets the caller place the next row: a rating row of 24 at 0 puts the label row at
  // 24. RecalcLayout later shifts the rows below the caption.
  return pControl->GetRect().Height();
}

int CRKControlPanelRLI::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKControlPanel::OnCreate(lpCreateStruct) == -1) return -1;
  SetMenuButton(false);
  auto* rating = new CRKControlRating(this);
  rating->SetRating(0);
  int y = AddRow(rating, u"VXR_MDCONTAINER_PANEL_RLI_RATING", 0);
  auto* label = new CRKControlLabel(this);
  label->SetLabelText(CString());
  label->SetRows(8);
  // The items must exist before AddRow, because the row's line height follows from the number of
  // swatches.
  label->BuildItems();
  y += AddRow(label, u"VXR_MDCONTAINER_PANEL_RLI_LABEL", y);
  AddRow(new CRKControlIcons(this), u"VXR_MDCONTAINER_PANEL_RLI_ICONS", y);
  return 0;
}

CRKControlRating* CRKControlPanelRLI::GetRating() const {
  // Null when no row has this id or the one found is of another type, so callers test the result.
  return dynamic_cast<CRKControlRating*>(FindControl(CRKControlRating::kControlID));
}
CRKControlLabel* CRKControlPanelRLI::GetLabel() const {
  return dynamic_cast<CRKControlLabel*>(FindControl(CRKControlLabel::kControlID));
}
CRKControlIcons* CRKControlPanelRLI::GetIcons() const {
  return dynamic_cast<CRKControlIcons*>(FindControl(CRKControlIcons::kControlID));
}

void CRKControlPanelRLI::OnLButtonDown(UINT nFlags, CPoint point) {
  CRKControlPanel::OnLButtonDown(nFlags, point);
  SetFocus();
}

void CRKControlPanelRLI::LoadValues(bool bKeepEditStates) {
  CRKControlRating* rating = GetRating();
  CRKControlLabel* label = GetLabel();
  CRKControlIcons* icons = GetIcons();
  // All three rows are needed; with one missing, nothing is loaded and the edit states stay as
  // they were.
  if (!rating || !label || !icons) return;
  // Reloads after engine events pass true, so a row the user has changed stays marked for
  // StoreValues.
  if (!bKeepEditStates) ResetEditStates();
  CRKControlContainerWnd* container = GetContainer();
  VXMetabase::CTagValues* values = container ? container->GetDisplayValues() : nullptr;
  VXMetabase* store = container ? container->GetMetabase() : nullptr;
  if (values && store) {
    CString text;
    // Text that is no number counts as 0, like a missing or differing rating. The text "7" becomes
    // 7 here and 5 by the clamp below.
    const int shown = RLISharedText(*values, store->GetTagOid(mbslot::kRating), text) ? static_cast<int>(_wtol(text)) : 0;
    // A rejected file's -1 shows as rejected; 6 and more as 5.
    rating->SetRating(std::clamp(shown, CRKControlRating::kRejected, CRKControlRating::kMaxRating));
    // Setting the rating or label this way leaves the edit state alone, so loading does not make a
    // row count as modified.
    label->SetLabelText(RLISharedText(*values, store->GetTagOid(mbslot::kLabel), text) ? text : CString());
    icons->LoadValue();
  }
  // Applied even when there were no values to load; without a container the rows can be edited.
  const bool readOnly = container && container->IsReadOnly();
  for (CRKMBControl* row : {static_cast<CRKMBControl*>(rating), static_cast<CRKMBControl*>(label),
                            static_cast<CRKMBControl*>(icons)})
    row->ModifyFlags(CRKControlBase::eFlagReadOnly, readOnly ? DWORD{CRKControlBase::eFlagReadOnly} : 0u);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

bool CRKControlPanelRLI::StoreValues() {
  if (!IsModified()) return true;
  CRKControlContainerWnd* container = GetContainer();
  VXMetabase::CTagValues* values = container ? container->GetDisplayValues() : nullptr;
  VXMetabase* store = container ? container->GetMetabase() : nullptr;
  CRKControlRating* rating = GetRating();
  CRKControlLabel* label = GetLabel();
  CRKControlIcons* icons = GetIcons();
  if (values && store) {
    const CString language;
    // An untouched row must not be written: it may show none because the files differ, and storing
    // that would overwrite their separate values.
    if (rating && rating->IsModified()) {
      CString text;
      // A taken back rating is written as "0" and a rejected one as its negative number.
      text.Format(u"%ld", static_cast<LONG>(rating->GetRating()));
      RLIPut(*values, store->GetTagOid(mbslot::kRating), text, language);
    }
    if (label && label->IsModified()) RLIPut(*values, store->GetTagOid(mbslot::kLabel), label->GetLabelText(), language);
  }
  // Outside the test above, as the icons do not go through the display values fetched here.
  if (icons && icons->IsModified()) icons->StoreValue();
  return true;
}

bool CRKControlPanelRLI::ToTemplate(VXMDTemplate& tpl) {
  // Just the icons take part in templates; rating and label are not handed over.
  if (CRKControlIcons* icons = GetIcons()) icons->ToTemplate(&tpl);
  return true;
}

bool CRKControlPanelRLI::FromTemplate(const VXMDTemplate& tpl) {
  // The icons read the template without changing it.
  if (CRKControlIcons* icons = GetIcons()) icons->FromTemplate(const_cast<VXMDTemplate*>(&tpl));
  if (GetSafeHwnd()) Invalidate(FALSE);
  return true;
}

void CRKControlPanelRLI::OnAppEvent(const SAppEvent& event) {
  CRKControlPanel::OnAppEvent(event);
  // The event pointer is tested before Minor is read, since an event of this type may come without
  // one.
  const bool labelsChanged = event.m_nType == kRLIEngineEvent && event.m_pEvent &&
                             event.m_pEvent->Minor() == CRKEngine5::kEventLabelDefs;
  if (event.m_nType == kRLISettingsEvent || labelsChanged) {
    // Changed label definitions and icon sizes show at once.
    if (CRKControlLabel* label = GetLabel()) {
      // Also picks the swatch size anew from the icon size, so it has to run before the line
      // height is asked for.
      label->BuildItems();
      // More labels may need another row of swatches.
      label->SetSize(CSize(label->GetRect().Width(), label->GetLineSize().cy));
    }
    // The section settles its rows first, and then the container can arrange its sections by the
    // new heights.
    RecalcLayout();
    if (CRKControlContainerWnd* container = GetContainer(); container && container->GetSafeHwnd())
      container->RecalcLayout(true);
    if (GetSafeHwnd()) Invalidate(FALSE);
  } else if (event.m_nType == kRLIEngineEvent && event.m_pEvent) {
    const UINT code = event.m_pEvent->Minor();
    // These codes concern values, not definitions, so the rows are reloaded without a new layout.
    if (code == kRLICollectionRecalculated || code == kRLILabelSet || code == kRLIRatingSet) LoadValues(true);
  }
}

LRESULT CRKControlPanelRLI::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == CRKControlIconsWnd::NotifyMessage()) {
    if (wParam == 1)
      if (CRKControlIcons* icons = GetIcons()) {
        icons->SetEditState(CRKControlBase::eEditChanged);
        // Posted rather than sent, so the icons window finishes its own handling before the panel
        // reacts. The edit state is set first and is already in place by then.
        PostMessage(CRKMBControl::ControlMessage(), 0, static_cast<LPARAM>(icons->GetControlID()));
      }
    // Other wParam values of this message end here too and do not reach the base.
    return 0;
  }
  return CRKControlPanel::WindowProc(message, wParam, lParam);
}
